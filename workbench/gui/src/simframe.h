// The SIMULATE page: the view of TSimFileFrame. Four navigation labels and
// "Create" on the left, the four sub-pages (lakes, dates, scenario years,
// summary) on the right, each scrolling when the page is smaller than it.
// Dates are shown and typed as MM/dd/yyyy whatever the locale. Every event
// copies the controls into the model, runs the model's handler and shows
// the model's controls again.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "navlabel.h"
#include "pageview.h"
#include "tarv/forecast/simframe.h"

class QCheckBox;
class QLineEdit;
class QDateEdit;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;

namespace tarv {

class SimFileFrameView final : public QWidget, private ModelView<SimFileFrameView> {
 public:
  // The page over the model as the program makes it, loaded from
  // GlobalCfgInfo; Today empty: the system's clock.
  SimFileFrameView(const PageContext& Ctx, TodayClock Today = {}, QWidget* parent = nullptr);
  ~SimFileFrameView() override;

  TSimFileFrame& model() { return *model_; }
  // Loads the page from GlobalCfgInfo again (a new configuration).
  void UpdateWithNewCfgInfo();
  // Stores the page into GlobalCfgInfo (the focus left the page, or the
  // main window closes it).
  void SyncGlobalCfgInfoWithVisible();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ModelView<SimFileFrameView>;
  void build();
  void pull();
  void push();
  void rebuildyearboxes();
  // The year boxes in columns as tall as the page shows them.
  void placeyearboxes();
  // The lake codes of the summary in rows of this many.
  void placelakecodes(int columns);

  std::unique_ptr<TSimFileFrame> model_;

  std::array<NavLabel*, 4> navlabels_{};
  QPushButton* create_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  std::array<QCheckBox*, 7> lakeboxes_{};
  QRadioButton* provend_ = nullptr;
  QRadioButton* custom_ = nullptr;
  QDateEdit* picker_ = nullptr;
  QLineEdit* pickertext_ = nullptr;  // the picker's text
  QLabel* fcststartnotice_ = nullptr;
  QRadioButton* otlkmatch_ = nullptr;
  QRadioButton* otlkcustom_ = nullptr;
  QSpinBox* omon_ = nullptr;
  QSpinBox* oday_ = nullptr;
  QSpinBox* flen_ = nullptr;
  QScrollArea* yearsscroll_ = nullptr;
  QWidget* yearspage_ = nullptr;  // the year boxes, inside yearsscroll_
  int yearsheight_ = -1;          // the height they are placed for
  std::vector<QCheckBox*> yearboxes_;
  std::array<QLabel*, 9> lakelabels_{};
  QWidget* lakebox_ = nullptr;
  QGridLayout* lakegrid_ = nullptr;
  int lakecolumns_ = 0;
  QLabel* fcststart_ = nullptr;
  QLabel* histstart_ = nullptr;
  QLabel* fcstlength_ = nullptr;
  QLabel* scenyears_ = nullptr;
  QLabel* weights_ = nullptr;  // the years of the weights files
  QMetaObject::Connection focusconnection_;
};

}  // namespace tarv
