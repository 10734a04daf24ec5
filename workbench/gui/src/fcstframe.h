// The forecast page: the view of TFcstFrame. A panel with the lake grid (a
// fixed header row with a hint per column, a check column and a control-file
// column whose cells open a drop-down list) above the Start / Stop button.
// Every event runs the model's handler and shows the model's controls
// again; the page's status texts go to the main window's dispatcher through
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

class MainWindow;

class FcstFrameView final : public QWidget, public TFcstFrameHost {
 public:
  // The page in the main window's page area over the model as the program
  // makes it, reading its rows from the configuration file named in
  // Global; Worker null: the program's forecast worker.
  FcstFrameView(MainWindow& Main, TMyGlobal& Global, TCfgFile& CfgFile,
                std::unique_ptr<TFcstWorker> Worker = nullptr);
  ~FcstFrameView() override;

  TFcstFrame& model() { return *model_; }

  // TFcstFrameHost
  void Changed() override;
  bool MayStartRun() override;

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

  MainWindow& main_;
  bool pushing_ = false;
  QWidget* panel_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QComboBox* combo_ = nullptr;
  QPushButton* button_ = nullptr;
  std::unique_ptr<TFcstFrame> model_;
};

}  // namespace tarv
