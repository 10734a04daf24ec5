// The plot page: the view of TPltFrame. On the left the lake, interval and
// data-type boxes and the buttons that send the current graph or all graphs
// of the lake to the printer, to WMF files or to BMP files (the hidden
// "WMF + BMP" button is the automatic mode's); on the right, beyond a
// splitter, the graph, or, when the lake's data types cannot be listed,
// the model's notice of why (PlotNotice). The page's timer is a QTimer;
// its graphs go to the WMF writer, the BMP export and the printer (a PDF
// beside the graph files where no printer exists). Every event copies the
// controls into the model, runs the model's handler and shows the model's
// controls again (the round trip of pageview.h).
//
// The graph's pop-up menu opens the chart's windows over the page's model:
// the customisation dialog, the export dialog, the graph maximised, and the
// print dialog. Each window goes through the page's dialog runner: shown
// modally, or, with TARV_NONINTERACTIVE=1, written to the log and to
// standard error and answered with Cancel (Close for the maximised graph).
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphframe.h"
#include "pageview.h"
#include "tarv/plots/plotframe.h"

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QSplitter;

namespace tarv {

class PlotFrameView final : public QWidget, private TGraphOutput, private TPageTimer, private ModelView<PlotFrameView> {
 public:
  // Builds the page over the model as the program makes it and loads the
  // configured lake; GoodToGo tells whether it can be shown (the page
  // shell frees one that cannot, and says so).
  PlotFrameView(const PageContext& Ctx, QWidget* parent = nullptr);
  ~PlotFrameView() override;

  TPltFrame& model() { return *model_; }
  bool GoodToGo() const { return model_->GoodToGo(); }
  TGraphView* graphview() const { return graph_; }

  // A new configuration (TPltFrame::NewCfgInfo): the page shown again as
  // the model is built from it.
  void NewCfgInfo();

  // The automatic mode's step (TPltFrame::AutoStep): the lake whose code is
  // Code (the first listed lake when none has it), then every graph as WMF
  // and BMP. False when no run was started.
  bool PlotAllOfLake(std::string_view Code);

  // The entries of the graph's pop-up menu.
  void Customize();
  void Export();
  void Maximize();
  // Runs a window of the chart; true when it was accepted. Tests put their
  // own in place of the default.
  using DialogRunner = std::function<bool(QDialog& Dialog)>;
  void SetDialogRunner(DialogRunner Runner) { runner_ = std::move(Runner); }

 private:
  friend class ModelView<PlotFrameView>;
  // TGraphOutput
  bool WriteGraphFile(const TGraphDescription& Graph, TGraphFileKind Kind, const std::string& FileName) override;
  bool CopyGraph(const TGraphDescription& Graph, TGraphFileKind Kind) override;
  bool PrintGraph(const TGraphDescription& Graph, bool WithDialog, const std::string& PdfFile) override;
  // TPageTimer
  void Start(int IntervalMs) override;
  void Stop() override;

  void build();
  // The left panel at the width the model keeps.
  void placesplitter();
  void pull();
  void push();

  bool rundialog(QDialog& Dialog, const char* Answer);
  // Over the maximised graph while it is open.
  QWidget* dialogparent();
  // The pop-up menu's windows of the page's graph or of the maximised one.
  TGraphView::TActions chartactions(bool WithMaximize);

  StatusSender send_;
  DialogRunner runner_;
  QTimer timer_;
  std::unique_ptr<TPltFrame> model_;

  QSplitter* splitter_ = nullptr;
  QWidget* left_ = nullptr;
  QComboBox* lakes_ = nullptr;
  QComboBox* intervals_ = nullptr;
  QComboBox* types_ = nullptr;
  // The output buttons of the current plot and of all plots.
  std::vector<QPushButton*> onebuttons_;
  std::vector<QPushButton*> allbuttons_;
  TGraphView* graph_ = nullptr;
  QLabel* notice_ = nullptr;  // the model's notice, in place of the graph
  TGraphView* maximized_ = nullptr;  // while the graph is maximised
};

}  // namespace tarv
