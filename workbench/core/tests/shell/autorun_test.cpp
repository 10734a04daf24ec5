#include "tarv/shell/autorun.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/scripteddialogs.h"
#include "testsupport/envvar.h"

namespace {

using tarv::TAutoRun;
using tarv::TStartup;
using testsupport::EnvVar;

// Pages that record what the chain asks of them; a run ends when the test
// says so (it sets the page's FinishedProcessing flag as the page would).
class FakePages final : public tarv::AutoPages {
 public:
  explicit FakePages(tarv::TMyGlobal& g) : g_(g) {}
  std::vector<std::string> calls;
  bool stnok = true, fcstok = true, plotok = true;
  bool plotpageshown = true;

  void ProcessMessages() override {}
  void StartStationData() override { calls.push_back("station"); }
  void StartForecast() override { calls.push_back("forecast"); }
  bool StartPlots(std::string_view lake) override {
    calls.push_back("plots " + std::string(lake));
    plotlakes.push_back(g_.GlobalCfgInfo.Plot.PlotInfo.LakeName);
    return plotpageshown;
  }
  // The configured plot lake when each plot pass started.
  std::vector<std::string> plotlakes;
  bool StationDataSucceeded() const override { return stnok; }
  bool ForecastSucceeded() const override { return fcstok; }
  bool PlotsSucceeded() const override { return plotok; }
  void Close() override { calls.push_back("close"); }

  void finishall() {
    g_.FinishedProcessingStn = true;
    g_.FinishedProcessingFcst = true;
    g_.FinishedProcessingPlot = true;
  }

 private:
  tarv::TMyGlobal& g_;
};

// The start of a program whose arguments are these (after the
// configuration file): the switches and the lake of the first plot pass.
TStartup startwith(const std::vector<std::string>& args) {
  TStartup s;
  s.HasArgs = true;
  s.Cmd = tarv::ParseCommandLine(args, "/");
  if (s.Cmd.AutoPlot) s.LakePlottingNow = s.Cmd.LakeToAutoPlot;
  return s;
}

// TARV_AUTORUN_INTERVAL_MS sets the tick, and shortens the close interval
// but never lengthens it past the program's own (1000 ms).
TEST(AutoRun, TickIntervalFromTheEnvironment) {
  struct Case {
    std::optional<std::string> value;
    int tick, close;
  };
  const Case cases[] = {
      {std::nullopt, 2500, 1000}, {"20", 20, 20},       {"999", 999, 999},   {"1000", 1000, 1000},
      {"1001", 1001, 1000},       {"5000", 5000, 1000}, {"", 2500, 1000},    {"0", 2500, 1000},
      {"-5", 2500, 1000},         {"12x", 2500, 1000},  {"abc", 2500, 1000},
  };
  for (const Case& c : cases) {
    EnvVar e("TARV_AUTORUN_INTERVAL_MS", c.value);
    const std::string name = c.value.value_or("(unset)");
    EXPECT_EQ(tarv::autoruninterval(), c.tick) << name;
    EXPECT_EQ(tarv::autocloseinterval(), c.close) << name;
  }
}

TEST(AutoRun, StepsRunOneAfterAnotherThenClose) {
  tarv::TMyGlobal g;
  FakePages pages(g);
  ScriptedDialogs dialogs;
  TAutoRun run(g, pages, dialogs, startwith({"AUTOSTN", "AUTOFCST", "AUTOPLOT", "GEO"}));

  EXPECT_EQ(run.Tick(), TAutoRun::TickResult::stepstarted);
  EXPECT_FALSE(g.FinishedProcessingStn);
  // While the station run goes on, ticks only wait.
  EXPECT_EQ(run.Tick(), TAutoRun::TickResult::waiting);
  EXPECT_FALSE(run.CloseTick());
  pages.finishall();
  EXPECT_EQ(run.Tick(), TAutoRun::TickResult::stepstarted);
  EXPECT_FALSE(g.FinishedProcessingFcst);
  pages.finishall();
  EXPECT_EQ(run.Tick(), TAutoRun::TickResult::stepstarted);
  EXPECT_FALSE(g.FinishedProcessingPlot);
  EXPECT_EQ(run.ExitCode(), 1);  // plots still running
  pages.finishall();
  EXPECT_EQ(run.Tick(), TAutoRun::TickResult::closing);
  EXPECT_TRUE(run.CloseTick());
  EXPECT_EQ(pages.calls, (std::vector<std::string>{"station", "forecast", "plots GEO", "close"}));
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST(AutoRun, AllPlotsEveryLakeInOrder) {
  tarv::TMyGlobal g;
  FakePages pages(g);
  ScriptedDialogs dialogs;
  TAutoRun run(g, pages, dialogs, startwith({"autoplot", "all"}));
  int ticks = 0;
  while (run.Tick() != TAutoRun::TickResult::closing && ++ticks < 20) pages.finishall();
  EXPECT_EQ(pages.calls, (std::vector<std::string>{"plots SUP", "plots MIC", "plots HUR", "plots GEO",
                                                   "plots STC", "plots ERI", "plots ONT"}));
  EXPECT_TRUE(run.CloseTick());
  EXPECT_EQ(run.ExitCode(), 0);
}

// One lake whose graphs fail (its page not shown, or its run failed) leaves
// the other lakes' passes alone; the step still fails. Each pass's page is
// made for its own lake, not for the configured one.
TEST(AutoRun, AllPlotsGoOnPastALakeThatFails) {
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "run fails" : "page not shown");
    tarv::TMyGlobal g;
    g.GlobalCfgInfo.Plot.PlotInfo.LakeName = "Michigan ";
    FakePages pages(g);
    ScriptedDialogs dialogs;
    TAutoRun run(g, pages, dialogs, startwith({"AUTOPLOT", "ALL"}));
    int ticks = 0;
    while (ticks++ < 20) {
      // MIC's pass comes next: its page is not shown.
      pages.plotpageshown = !(pages.calls.size() == 1 && !shown);
      // The outcome of the pass that has just ended: MIC's failed, every
      // later lake's succeeded, so the failure must be remembered.
      pages.plotok = !(pages.calls.size() == 2 && shown);
      if (run.Tick() == TAutoRun::TickResult::closing) break;
      pages.finishall();
    }
    EXPECT_EQ(pages.calls, (std::vector<std::string>{"plots SUP", "plots MIC", "plots HUR", "plots GEO",
                                                     "plots STC", "plots ERI", "plots ONT"}));
    EXPECT_EQ(pages.plotlakes, (std::vector<std::string>{"Superior ", "Michigan ", "Huron    ", "Georgian ",
                                                         "St. Clair", "Erie     ", "Ontario  "}));
    EXPECT_TRUE(run.CloseTick());
    EXPECT_EQ(run.ExitCode(), 1);
  }
}

TEST(AutoRun, AFailedStepSkipsTheRestAndTheExitCodeSaysSo) {
  struct Case {
    const char* name;
    bool stnok, fcstok, plotshown;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"station fails", false, true, true, {"station", "close"}},
      {"forecast fails", true, false, true, {"station", "forecast", "close"}},
      {"no plot page", true, true, false, {"station", "forecast", "plots ERI", "close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tarv::TMyGlobal g;
    FakePages pages(g);
    ScriptedDialogs dialogs;
    TAutoRun run(g, pages, dialogs, startwith({"AUTOSTN", "AUTOFCST", "AUTOPLOT", "ERI"}));
    pages.plotpageshown = c.plotshown;
    int ticks = 0;
    while (ticks++ < 20) {
      auto r = run.Tick();
      if (r == TAutoRun::TickResult::closing) break;
      // The run that just started ends, with the page's outcome.
      if (pages.calls.size() == 1) pages.stnok = c.stnok;
      if (pages.calls.size() == 2) pages.fcstok = c.fcstok;
      pages.finishall();
    }
    EXPECT_TRUE(run.CloseTick());
    EXPECT_EQ(pages.calls, c.calls);
    // A plot page that cannot be shown lets the chain go on; the plots
    // asked for were still not made.
    EXPECT_EQ(run.ExitCode(), 1);
  }
}

TEST(AutoRun, PauseOnErrorOnlyAfterAForecastFailure) {
  for (bool error : {false, true}) {
    for (bool pause : {false, true}) {
      tarv::TMyGlobal g;
      FakePages pages(g);
      ScriptedDialogs dialogs;
      std::vector<std::string> args = {"AUTOFCST"};
      if (pause) args.push_back("PauseError");
      TAutoRun run(g, pages, dialogs, startwith(args));
      run.Tick();
      g.ErrorCondition = error;
      pages.fcstok = !error;
      pages.finishall();
      EXPECT_EQ(run.Tick(), TAutoRun::TickResult::closing);
      EXPECT_TRUE(run.CloseTick());
      std::vector<std::string> want;
      if (pause && error) want.push_back("message: Error in Tarv.  Pausing for you to see it.");
      EXPECT_EQ(dialogs.shown, want);
      EXPECT_EQ(run.ExitCode(), error ? 1 : 0);
    }
  }
}

TEST(AutoRun, UnattendedWithoutADisplayOrWhenAsked) {
  {
    EnvVar e("TARV_NONINTERACTIVE", std::nullopt);
    EXPECT_FALSE(tarv::unattended(false, false));
    EXPECT_FALSE(tarv::unattended(true, true));
    EXPECT_TRUE(tarv::unattended(true, false));
  }
  EnvVar e("TARV_NONINTERACTIVE", "1");
  EXPECT_TRUE(tarv::unattended(false, true));
}

}  // namespace

// The pages of a page shell: a step whose page starts nothing (or that
// cannot be made) is finished at once and fails, so the chain never waits
// for a run that did not start; a page's failed run fails its step.
TEST(ShellAutoPages, AStepThatStartsNothingFinishesAtOnceAndFails) {
  struct Page final : tarv::TShellPage {
    bool starts = false;
    bool failed = false;
    std::vector<std::string> lakes;
    bool RunFailed() const override { return failed; }
    bool AutoStep(std::string_view Lake) override {
      lakes.emplace_back(Lake);
      return starts;
    }
  };
  tarv::TMyGlobal g;
  ScriptedDialogs dialogs;
  tarv::EventQueue gui;
  std::map<tarv::TMyActiveWindow, Page*> made;
  tarv::TPageShell shell(
      g, dialogs,
      [&made](tarv::TMyActiveWindow k) -> std::unique_ptr<tarv::TShellPage> {
        if (k == tarv::TMyActiveWindow::AWView) return nullptr;
        auto p = std::make_unique<Page>();
        made[k] = p.get();
        return p;
      },
      {});
  bool closed = false;
  tarv::TShellAutoPages pages(g, shell, gui, [&shell](tarv::TMyActiveWindow k) { return shell.Load(k); },
                              [&closed] { closed = true; });

  g.FinishedProcessingStn = false;
  pages.StartStationData();
  EXPECT_TRUE(g.FinishedProcessingStn);
  EXPECT_FALSE(pages.StationDataSucceeded());

  made[tarv::TMyActiveWindow::AWStation]->starts = true;
  g.FinishedProcessingStn = false;
  pages.StartStationData();
  EXPECT_FALSE(g.FinishedProcessingStn);  // the page's run goes on
  EXPECT_TRUE(pages.StationDataSucceeded());
  made[tarv::TMyActiveWindow::AWStation]->failed = true;
  EXPECT_FALSE(pages.StationDataSucceeded());

  g.FinishedProcessingFcst = false;
  pages.StartForecast();  // the station page is closed, the forecast page starts nothing
  EXPECT_TRUE(g.FinishedProcessingFcst);
  EXPECT_FALSE(pages.ForecastSucceeded());
  EXPECT_EQ(shell.Page(tarv::TMyActiveWindow::AWStation), nullptr);

  EXPECT_FALSE(pages.StartPlots("SUP"));  // no plot page in this build
  EXPECT_TRUE(pages.PlotsSucceeded());
  pages.Close();
  EXPECT_TRUE(closed);
}
