// The automatic mode in the main window: the pages as the chain drives them
// (through the page shell), the timer that steps the chain and the close
// timer that ends it.
#pragma once

#include <QTimer>
#include <memory>

#include "tarv/shell/autorun.h"

namespace tarv {

class MainWindow;

class AutoRunner final : public AutoPages {
 public:
  explicit AutoRunner(MainWindow& Main);
  ~AutoRunner() override;
  AutoRunner(const AutoRunner&) = delete;
  AutoRunner& operator=(const AutoRunner&) = delete;

  // Starts the chain's timer (AutoRunTimer).
  void start();
  // The program's exit code once the window has closed (see TAutoRun).
  int exitcode() const { return run_->ExitCode(); }

  // AutoPages
  void ProcessMessages() override;
  void StartStationData() override;
  void StartForecast() override;
  bool StartPlots(std::string_view Lake) override;
  bool StationDataSucceeded() const override;
  bool ForecastSucceeded() const override;
  bool PlotsSucceeded() const override;
  void Close() override;

 private:
  void tick();
  void closetick();
  bool succeeded(TMyActiveWindow Kind, bool StartFailed) const;

  MainWindow& main_;
  std::unique_ptr<TAutoRun> run_;
  QTimer autorun_;
  QTimer autoclose_;
  // A step whose page could not be made or has no such step.
  bool stnfailed_ = false;
  bool fcstfailed_ = false;
};

}  // namespace tarv
