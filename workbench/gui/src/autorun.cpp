#include "autorun.h"

#include <QApplication>

#include "mainform.h"

namespace tarv {

AutoRunner::AutoRunner(MainWindow& Main) : main_(Main) {
  run_ = std::make_unique<TAutoRun>(main_.global(), *this, main_.dialogs(), main_.startup());
  autorun_.setSingleShot(true);
  autorun_.setInterval(autoruninterval());
  autoclose_.setInterval(autocloseinterval());
  QObject::connect(&autorun_, &QTimer::timeout, [this] { tick(); });
  QObject::connect(&autoclose_, &QTimer::timeout, [this] { closetick(); });
}

AutoRunner::~AutoRunner() {
  autorun_.stop();
  autoclose_.stop();
}

void AutoRunner::start() { autorun_.start(); }

void AutoRunner::tick() {
  // The timer is off while the tick runs (single shot) and starts again
  // unless the close timer takes over.
  if (run_->Tick() == TAutoRun::TickResult::closing) {
    autoclose_.start();
  } else {
    autorun_.start();
  }
}

void AutoRunner::closetick() {
  if (run_->CloseTick()) autoclose_.stop();
}

void AutoRunner::ProcessMessages() { QApplication::processEvents(); }

void AutoRunner::StartStationData() {
  TShellPage* page = main_.openpage(TMyActiveWindow::AWStation);
  stnfailed_ = page == nullptr || !page->AutoStep({});
  if (stnfailed_) main_.global().FinishedProcessingStn = true;
}

void AutoRunner::StartForecast() {
  // The forecast page's step takes the configuration (its rows start as
  // "Create file") and presses its start button.
  TShellPage* page = main_.openpage(TMyActiveWindow::AWForecast);
  ProcessMessages();
  fcstfailed_ = page == nullptr || !page->AutoStep({});
  if (fcstfailed_) main_.global().FinishedProcessingFcst = true;
  ProcessMessages();
}

bool AutoRunner::StartPlots(std::string_view Lake) {
  TShellPage* page = main_.openpage(TMyActiveWindow::AWView);
  if (page == nullptr) return false;
  ProcessMessages();
  const bool started = page->AutoStep(Lake);
  ProcessMessages();
  return started;
}

bool AutoRunner::succeeded(TMyActiveWindow Kind, bool StartFailed) const {
  if (StartFailed) return false;
  const TShellPage* page = main_.shell().Page(Kind);
  return page == nullptr || !page->RunFailed();
}

bool AutoRunner::StationDataSucceeded() const { return succeeded(TMyActiveWindow::AWStation, stnfailed_); }
bool AutoRunner::ForecastSucceeded() const { return succeeded(TMyActiveWindow::AWForecast, fcstfailed_); }
bool AutoRunner::PlotsSucceeded() const { return succeeded(TMyActiveWindow::AWView, false); }

void AutoRunner::Close() { main_.close(); }

}  // namespace tarv
