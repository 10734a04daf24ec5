#include "pages.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "mainform.h"
#include "fcstframe.h"
#include "plotframe.h"
#include "simframe.h"
#include "stationframe.h"

namespace tarv {

// ---- The placeholder outlook page and the about box ---------------------------------------------

OtlkFormView::OtlkFormView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FormOtlk"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0, 128, 0));
  pal.setColor(QPalette::WindowText, QColor(255, 255, 0));
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("This is the outlook page/form"), this);
  label->setObjectName(QStringLiteral("Label1"));
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  layout->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
  layout->addStretch(1);
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox1"));
  setWindowTitle(QStringLiteral("About"));
  auto* layout = new QVBoxLayout(this);
  const auto add = [&](const char* name, const QString& text, bool bold = false) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    if (bold) {
      QFont f = l->font();
      f.setBold(true);
      f.setPointSizeF(f.pointSizeF() * 1.4);
      l->setFont(f);
    }
    layout->addWidget(l);
  };
  add("ProductName", QStringLiteral("Vorne Tarv"), true);
  add("Version", QStringLiteral("Version 1.0 for Linux"));
  add("Copyright", QStringLiteral("December 2026"));
  add("Comments", QStringLiteral("The forecast workbench for the basins of the Great Lakes: station data,\n"
                                 "provisional data, forecast runs and outlook plots."));
  add("Contact", QStringLiteral("Vorne forecasting group"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

// ---- The pages ----------------------------------------------------------------------------------

namespace {

void addtoarea(QWidget* Area, QWidget* page) {
  if (QLayout* l = Area->layout(); l != nullptr && l->indexOf(page) < 0) l->addWidget(page);
}

// A page in the main window: its view, whose model is the page as the
// shell sees it. The view is shown and hidden here; everything else goes to
// the model, through the view where the view must read or show the controls.
template <class View>
class ViewPage : public TShellPage {
 public:
  void SetVisible(bool v) override { view_->setVisible(v); }
  bool WorkerRunning() const override { return model().WorkerRunning(); }
  bool RunGoingOn() const override { return model().RunGoingOn(); }
  void StopWorker() override { model().StopWorker(); }
  void ExitPage() override { model().ExitPage(); }
  void NewCfgInfo() override { model().NewCfgInfo(); }
  bool GoodToGo() const override { return model().GoodToGo(); }
  bool RunFailed() const override { return model().RunFailed(); }
  bool AutoStep(std::string_view Lake) override { return model().AutoStep(Lake); }

 protected:
  const TShellPage& model() const { return view_->model(); }
  TShellPage& model() { return view_->model(); }
  std::unique_ptr<View> view_;
};

// The station-data page: the station-file and provisional-data workers run
// on it. It takes a new configuration by its handle (WM_NEWCFGFILE).
class StnPage final : public ViewPage<StnFrameView> {
 public:
  // Steps empty: the program's.
  StnPage(const PageContext& Ctx, QWidget* Area, TStnFrameSteps Steps) {
    view_ = std::make_unique<StnFrameView>(Ctx, std::move(Steps), Area);
    view_->hide();
  }
  // The view reads its controls first.
  void ExitPage() override { view_->SyncGlobalCfgInfoWithVisible(); }
  bool AutoStep(std::string_view) override { return view_->AutoStep(); }
};

// The SIMULATE page: settings only, no worker.
class SimPage final : public ViewPage<SimFileFrameView> {
 public:
  SimPage(const PageContext& Ctx, QWidget* Area) {
    view_ = std::make_unique<SimFileFrameView>(Ctx, TodayClock(), Area);
    view_->hide();
    addtoarea(Area, view_.get());
  }
  void ExitPage() override { view_->SyncGlobalCfgInfoWithVisible(); }
  // Its settings would otherwise go back over the new configuration.
  void NewCfgInfo() override { view_->UpdateWithNewCfgInfo(); }
};

// The plot page: its all-plots run goes on the page's timer (no worker).
class PlotPage final : public ViewPage<PlotFrameView> {
 public:
  PlotPage(const PageContext& Ctx, QWidget* Area) {
    view_ = std::make_unique<PlotFrameView>(Ctx, Area);
    view_->hide();
    addtoarea(Area, view_.get());
  }
  bool AutoStep(std::string_view Lake) override { return view_->PlotAllOfLake(Lake); }
  void NewCfgInfo() override { view_->NewCfgInfo(); }
};

// The forecast page: the forecast worker runs on it. It takes a new
// configuration by its handle (WM_NEWCFGFILE) and stores its choices into
// GlobalCfgInfo as they are made.
class FcstPage final : public ViewPage<FcstFrameView> {
 public:
  FcstPage(const PageContext& Ctx, TCfgFile& CfgFile, QWidget* Area) {
    view_ = std::make_unique<FcstFrameView>(Ctx, CfgFile, nullptr, Area);
    view_->hide();
  }
};

class OtlkPage final : public TShellPage {
 public:
  explicit OtlkPage(QWidget* Area) : view_(std::make_unique<OtlkFormView>(Area)) {
    view_->hide();
    addtoarea(Area, view_.get());
  }
  void SetVisible(bool v) override { view_->setVisible(v); }

 private:
  std::unique_ptr<OtlkFormView> view_;
};

}  // namespace

TPageKinds viewpages(MainWindow& Main, TStnFrameSteps StationSteps) {
  TPageKinds k;
  // The page area exists once the window is built: each maker finds it then.
  k.Station = [&Main, Steps = std::move(StationSteps)](Program& P) {
    return std::make_unique<StnPage>(P.Context(), Main.pagearea(), Steps);
  };
  k.Simulate = [&Main](Program& P) { return std::make_unique<SimPage>(P.Context(), Main.pagearea()); };
  k.Forecast = [&Main](Program& P) { return std::make_unique<FcstPage>(P.Context(), P.CfgFile(), Main.pagearea()); };
  k.Plot = [&Main](Program& P) { return std::make_unique<PlotPage>(P.Context(), Main.pagearea()); };
  k.Outlook = [&Main](Program&) { return std::make_unique<OtlkPage>(Main.pagearea()); };
  return k;
}

}  // namespace tarv
