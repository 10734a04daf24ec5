// The automatic mode that the command line's switches start (TStartup of
// the program's start): the chain that a timer steps through (station
// step, forecast step, the plots of one lake or of every lake, then
// closing), the error pause under PAUSEERROR and the program's exit code.
//
// The chain is a state machine stepped by the program's timer calls
// (Program, shell/program.h); it reaches the pages through AutoPages and the
// completion flags of TMyGlobal, which the pages set when their runs end.
// TShellAutoPages are the pages of a page shell, each step the page's own
// AutoStep: the main job needs no widgets. Everything here runs in the GUI
// thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tarv/runtime/dialogs.h"
#include "tarv/runtime/guithread.h"
#include "tarv/runtime/page.h"
#include "tarv/shell/pageshell.h"
#include "tarv/shell/startup.h"
#include "tarv/common/myglobal.h"

namespace tarv {

// Interval of the automatic mode's timer, and of the close timer.
inline constexpr int AutoRunIntervalMs = 2500;
inline constexpr int AutoCloseIntervalMs = 1000;

// The automatic mode's tick: AutoRunIntervalMs, or the positive number of
// milliseconds in TARV_AUTORUN_INTERVAL_MS (tests shorten the chain with it).
int autoruninterval();
// The close timer's interval: AutoCloseIntervalMs, or the shortened tick
// when TARV_AUTORUN_INTERVAL_MS is set and smaller.
int autocloseinterval();

// The pages as the automatic mode drives them. Each start opens its page
// (closing the others) and starts the run; the page sets the matching
// FinishedProcessing flag of TMyGlobal when the run ends, succeeded or not.
class AutoPages {
 public:
  virtual ~AutoPages() = default;
  // Lets queued messages (status texts) reach their views.
  virtual void ProcessMessages() = 0;
  // Station page, Go pressed.
  virtual void StartStationData() = 0;
  // Forecast page, the configuration taken, its start button pressed.
  virtual void StartForecast() = 0;
  // Plot page, the lake whose code is Lake (or the first of its list)
  // selected, every graph written as WMF and BMP. False when the plot page
  // cannot be shown (nothing started).
  virtual bool StartPlots(std::string_view Lake) = 0;
  // The success flags of the pages that are open; a closed page counts as
  // successful (its outcome was taken while it was open).
  virtual bool StationDataSucceeded() const = 0;
  virtual bool ForecastSucceeded() const = 0;
  virtual bool PlotsSucceeded() const = 0;
  // Closes the main window.
  virtual void Close() = 0;
};

// The pages of a page shell as the chain drives them. Each start opens its
// page through Open (the main window's loader: the others are closed) and
// runs the page's AutoStep between passes of the GUI thread's events; a
// page that cannot be opened or starts nothing counts as a finished,
// failed step. A closed page counts as successful.
class TShellAutoPages final : public AutoPages {
 public:
  using Opener = std::function<TShellPage*(TMyActiveWindow Kind)>;
  TShellAutoPages(TMyGlobal& Global, TPageShell& Shell, GuiThread& Gui, Opener Open,
                  std::function<void()> Close);

  void ProcessMessages() override { gui_.processevents(); }
  void StartStationData() override;
  void StartForecast() override;
  bool StartPlots(std::string_view Lake) override;
  bool StationDataSucceeded() const override { return succeeded(TMyActiveWindow::AWStation, stnfailed_); }
  bool ForecastSucceeded() const override { return succeeded(TMyActiveWindow::AWForecast, fcstfailed_); }
  bool PlotsSucceeded() const override { return succeeded(TMyActiveWindow::AWView, false); }
  void Close() override { close_(); }

 private:
  bool succeeded(TMyActiveWindow Kind, bool StartFailed) const;

  TMyGlobal& global_;
  TPageShell& shell_;
  GuiThread& gui_;
  Opener open_;
  std::function<void()> close_;
  // A step whose page could not be made or started nothing.
  bool stnfailed_ = false;
  bool fcstfailed_ = false;
};

// The chain. The program calls Tick on each tick of its timer and
// restarts the timer unless Tick says the close timer takes over; it then
// calls CloseTick on each tick of the close timer until it closes.
class TAutoRun {
 public:
  enum class TickResult { waiting, stepstarted, closing };

  TAutoRun(TMyGlobal& Global, AutoPages& pages, Dialogs& dialogs, const TStartup& start);

  TickResult Tick();
  // True when the window was closed (every step finished).
  bool CloseTick();

  // 0 when every step asked for ran and succeeded, 1 otherwise; once the
  // window is closed, the code as it stood when it closed.
  int ExitCode() const;

  bool OkToContinue() const { return OkToContinue_; }
  const std::string& LakePlottingNow() const { return LakePlottingNow_; }
  bool StepsLeft() const { return AutoStn_ || AutoFcst_ || AutoPlot_; }

 private:
  bool AllFinished() const;

  TMyGlobal& global_;
  AutoPages& pages_;
  Dialogs& dialogs_;
  bool AutoStn_;
  bool AutoFcst_;
  bool AutoPlot_;
  bool PauseOnError_;
  std::string LakeToAutoPlot_;
  std::string LakePlottingNow_;
  bool OkToContinue_ = true;
  bool StepFailed_ = false;
  bool Closed_ = false;
  int ExitCode_ = 1;
};

// The message of the error pause under PAUSEERROR.
inline constexpr std::string_view PauseErrorMessage = "Error in Tarv.  Pausing for you to see it.";
// Nobody answers dialogs: TARV_NONINTERACTIVE=1, or the automatic mode
// without a display.
bool unattended(bool AutoRun, bool HasDisplay);

}  // namespace tarv
