// The plot page: the view of TPltFrame. On the left the lake, interval and
// data-type boxes and the buttons that send the current graph or all graphs
// of the lake to the printer, to WMF files or to BMP files (the hidden
// "WMF + BMP" button is the automatic mode's); on the right, beyond a
// splitter, the graph. The page's timer is a QTimer; its graphs go to the
// WMF writer, the BMP export and the printer (a PDF beside the graph files
// where no printer exists). Every event copies the controls into the model,
// runs the model's handler and shows the model's controls again.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "tarv/plots/plotframe.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;

namespace tarv {

class TGraphView;

class PlotFrameView final : public QWidget, private TGraphOutput, private TPageTimer {
 public:
  // Builds the page and loads the configured lake; GoodToGo tells whether
  // it can be shown.
  PlotFrameView(TMyGlobal& Global, StatusSender Send, QWidget* parent = nullptr);
  ~PlotFrameView() override;

  // Makes the page as the main window does: one that cannot be shown is
  // freed again with the log line "Cannot show plotting form!"; null then.
  static std::unique_ptr<PlotFrameView> Make(TMyGlobal& Global, StatusSender Send, QWidget* parent = nullptr);

  TPltFrame& model() { return *model_; }
  bool GoodToGo() const { return model_->GoodToGo; }
  TGraphView* graphview() const { return graph_; }

  // The automatic mode's entry: the lake whose code is Code (the first
  // listed lake when none has it), then every graph as WMF and BMP.
  void PlotAllOfLake(const std::string& Code);

 private:
  // TGraphOutput
  bool WriteGraphFile(const TGraphDescription& Graph, TGraphFileKind Kind, const std::string& FileName) override;
  bool PrintGraph(const TGraphDescription& Graph, bool WithDialog, const std::string& PdfFile) override;
  // TPageTimer
  void Start(int IntervalMs) override;
  void Stop() override;

  void build();
  void pull();
  void push();
  template <class F>
  void run(F&& event);

  StatusSender send_;
  QTimer timer_;
  std::unique_ptr<TPltFrame> model_;
  bool pushing_ = false;

  QSplitter* splitter_ = nullptr;
  QWidget* left_ = nullptr;
  QComboBox* lakes_ = nullptr;
  QComboBox* intervals_ = nullptr;
  QComboBox* types_ = nullptr;
  QPushButton* printone_ = nullptr;
  QPushButton* wmfone_ = nullptr;
  QPushButton* bmpone_ = nullptr;
  QPushButton* printall_ = nullptr;
  QPushButton* wmfall_ = nullptr;
  QPushButton* bmpall_ = nullptr;
  QPushButton* wmfbmp_ = nullptr;
  TGraphView* graph_ = nullptr;
};

}  // namespace tarv
