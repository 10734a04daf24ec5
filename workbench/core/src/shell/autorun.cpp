#include "tarv/shell/autorun.h"

#include <charconv>
#include <cstdlib>
#include <utility>

#include "basin/vorneutil_text.h"
#include "tarv/common/lakenames.h"

namespace tarv {

namespace {

// The positive number of milliseconds in TARV_AUTORUN_INTERVAL_MS; 0 when
// it is unset or not such a number.
int intervaloverride() {
  const char* v = std::getenv("TARV_AUTORUN_INTERVAL_MS");
  if (v == nullptr) return 0;
  std::string_view s(v);
  int n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size() || n <= 0) return 0;
  return n;
}

}  // namespace

int autoruninterval() {
  int n = intervaloverride();
  return n > 0 ? n : AutoRunIntervalMs;
}

int autocloseinterval() {
  int n = intervaloverride();
  return (n > 0 && n < AutoCloseIntervalMs) ? n : AutoCloseIntervalMs;
}

TAutoRun::TAutoRun(TMyGlobal& Global, AutoPages& pages, Dialogs& dialogs, const TStartup& start)
    : global_(Global),
      pages_(pages),
      dialogs_(dialogs),
      AutoStn_(start.Cmd.AutoStn),
      AutoFcst_(start.Cmd.AutoFcst),
      AutoPlot_(start.Cmd.AutoPlot),
      PauseOnError_(start.Cmd.PauseOnError),
      LakeToAutoPlot_(start.Cmd.LakeToAutoPlot),
      LakePlottingNow_(start.LakePlottingNow) {}

bool TAutoRun::AllFinished() const {
  return global_.FinishedProcessingStn && global_.FinishedProcessingFcst && global_.FinishedProcessingPlot;
}

TAutoRun::TickResult TAutoRun::Tick() {
  pages_.ProcessMessages();
  if (!AllFinished()) return TickResult::waiting;
  if (!pages_.StationDataSucceeded() || !pages_.ForecastSucceeded()) OkToContinue_ = false;
  // Each lake's graphs stand on their own: a failed plot pass fails the
  // step but lets the passes of the other lakes run.
  if (!pages_.PlotsSucceeded()) StepFailed_ = true;
  // The station or forecast step: started while the run may go on,
  // otherwise finished at once.
  const auto startstep = [this](std::atomic<bool>& finished, auto&& start) {
    finished = false;
    if (OkToContinue_) {
      start();
    } else {
      finished = true;
    }
    return TickResult::stepstarted;
  };
  if (AutoStn_) {
    AutoStn_ = false;
    return startstep(global_.FinishedProcessingStn, [this] { pages_.StartStationData(); });
  }
  if (AutoFcst_) {
    AutoFcst_ = false;
    return startstep(global_.FinishedProcessingFcst, [this] { pages_.StartForecast(); });
  }
  if (AutoPlot_) {
    AutoPlot_ = false;
    if (vorneutil::sametextnocase(LakeToAutoPlot_, AllLakesWord)) {
      AutoPlot_ = true;
      // The passes go through the lake words in their order, from the word
      // for all of them; the last lake's pass is the last pass.
      if (vorneutil::sametextnocase(LakePlottingNow_, AllLakesWord)) {
        LakePlottingNow_ = std::string(LakeWords.front());
      } else if (const int n = LakeCodeToLakeNum(LakePlottingNow_); n >= 1 && n < static_cast<int>(LakeWords.size())) {
        LakePlottingNow_ = std::string(LakeWords[static_cast<std::size_t>(n)]);
      }
      if (LakePlottingNow_ == LakeWords.back()) AutoPlot_ = false;
    }
    global_.FinishedProcessingPlot = false;
    if (OkToContinue_) {
      // A plot page made for this pass loads this pass's lake, not the
      // configured one, whose failure would otherwise stop every pass.
      if (const int n = LakeCodeToLakeNum(LakePlottingNow_); n > 0) {
        global_.GlobalCfgInfo.Plot.PlotInfo.LakeName = std::string(LakeName10[static_cast<std::size_t>(n)]);
      }
      if (!pages_.StartPlots(LakePlottingNow_)) {
        // No plot page: this pass counts as finished and the chain goes on,
        // but the plots asked for were not made.
        global_.FinishedProcessingPlot = true;
        StepFailed_ = true;
      }
    } else {
      global_.FinishedProcessingPlot = true;
    }
    return TickResult::stepstarted;
  }
  return TickResult::closing;
}

bool TAutoRun::CloseTick() {
  if (Closed_) return true;
  if (!AllFinished()) return false;
  if (PauseOnError_ && global_.ErrorCondition) dialogs_.message(PauseErrorMessage);
  ExitCode_ = ExitCode();
  Closed_ = true;
  pages_.Close();
  return true;
}

int TAutoRun::ExitCode() const {
  if (Closed_) return ExitCode_;
  if (StepsLeft() || !AllFinished() || !OkToContinue_ || StepFailed_) return 1;
  // The outcome of the last step, not yet looked at by a tick.
  if (!pages_.StationDataSucceeded() || !pages_.ForecastSucceeded() || !pages_.PlotsSucceeded()) {
    return 1;
  }
  return 0;
}

TShellAutoPages::TShellAutoPages(TMyGlobal& Global, TPageShell& Shell, GuiThread& Gui, Opener Open,
                                 std::function<void()> Close)
    : global_(Global), shell_(Shell), gui_(Gui), open_(std::move(Open)), close_(std::move(Close)) {}

void TShellAutoPages::StartStationData() {
  TShellPage* page = open_(TMyActiveWindow::AWStation);
  stnfailed_ = page == nullptr || !page->AutoStep({});
  if (stnfailed_) global_.FinishedProcessingStn = true;
}

void TShellAutoPages::StartForecast() {
  TShellPage* page = open_(TMyActiveWindow::AWForecast);
  ProcessMessages();
  fcstfailed_ = page == nullptr || !page->AutoStep({});
  if (fcstfailed_) global_.FinishedProcessingFcst = true;
  ProcessMessages();
}

bool TShellAutoPages::StartPlots(std::string_view Lake) {
  TShellPage* page = open_(TMyActiveWindow::AWView);
  if (page == nullptr) return false;
  ProcessMessages();
  const bool started = page->AutoStep(Lake);
  ProcessMessages();
  return started;
}

bool TShellAutoPages::succeeded(TMyActiveWindow Kind, bool StartFailed) const {
  if (StartFailed) return false;
  // The step's outcome whatever became of its page: a page freed after its
  // run (the user opened another) left its outcome with the shell.
  const TShellPage* page = shell_.Page(Kind);
  return !(page != nullptr && page->RunFailed()) && !shell_.FailedRunFreed(Kind);
}

bool unattended(bool AutoRun, bool HasDisplay) { return noninteractive() || (AutoRun && !HasDisplay); }

}  // namespace tarv
