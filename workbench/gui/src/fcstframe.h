// The forecast page: the view of TFcstFrame. A panel with the lake grid (a
// fixed header row with a hint per column, a check column and a control-file
// column whose cells open a drop-down list) above the Start / Stop button.
// Every event runs the model's handler and shows the model's controls
// again; the page's status texts go to the context's status sender through
// the model.
#pragma once

#include <QWidget>
#include <memory>

#include "tarv/config/cfgfile.h"
#include "tarv/forecast/fcstframe.h"

class QComboBox;
class QPushButton;
class QTableWidget;

namespace tarv {

class FcstFrameView final : public QWidget, public TFcstFrameHost {
 public:
  // The page over the model as the program makes it (with the program's
  // context), reading its rows from the configuration file named in the
  // context's state, in parent and its layout (the main window's page
  // area); Worker null: the program's forecast worker.
  FcstFrameView(const PageContext& Ctx, TCfgFile& CfgFile, std::unique_ptr<TFcstWorker> Worker = nullptr,
                QWidget* parent = nullptr);
  ~FcstFrameView() override;

  TFcstFrame& model() { return *model_; }

  // TFcstFrameHost
  void Changed() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void push();
  void applywidths();
  void widentofit();
  // The least width of a column: its sample text or its widest text, with
  // the column's margin.
  int neededwidth(int col) const;
  void layoutpage();
  template <class F>
  void run(F&& event);

  bool pushing_ = false;
  QWidget* panel_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QComboBox* combo_ = nullptr;
  QPushButton* button_ = nullptr;
  std::unique_ptr<TFcstFrame> model_;
};

}  // namespace tarv
