#include "tarv/shell/pageshell.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/scripteddialogs.h"

namespace {

using tarv::TMyActiveWindow;
using Lines = std::vector<std::string>;

// A page that records what the shell does to it.
struct Journal {
  Lines events;
  std::map<TMyActiveWindow, bool> running;
  std::map<TMyActiveWindow, bool> timerrun;  // a run on the page's own timer, no worker
  std::map<TMyActiveWindow, bool> failed;
  bool plotgood = true;
  std::vector<TMyActiveWindow> missing;  // kinds this build has no page for
};

const char* kindname(TMyActiveWindow k) {
  switch (k) {
    case TMyActiveWindow::AWNone: return "none";
    case TMyActiveWindow::AWStation: return "stations";
    case TMyActiveWindow::AWOutlook: return "outlooks";
    case TMyActiveWindow::AWSimFile: return "simfile";
    case TMyActiveWindow::AWForecast: return "forecast";
    case TMyActiveWindow::AWView: return "view";
  }
  return "?";
}

class FakePage final : public tarv::TShellPage {
 public:
  FakePage(Journal& j, TMyActiveWindow k) : j_(j), k_(k) { log("make"); }
  ~FakePage() override { log("free"); }
  void SetVisible(bool v) override { log(v ? "show" : "hide"); }
  bool WorkerRunning() const override { return j_.running[k_]; }
  bool RunGoingOn() const override { return j_.running[k_] || j_.timerrun[k_]; }
  void StopWorker() override { log("stop"); }
  void ExitPage() override { log("exit"); }
  void NewCfgInfo() override { log("newcfg"); }
  bool GoodToGo() const override { return k_ != TMyActiveWindow::AWView || j_.plotgood; }
  bool RunFailed() const override { return j_.failed[k_]; }

 private:
  void log(const char* what) { j_.events.push_back(std::string(what) + " " + kindname(k_)); }
  Journal& j_;
  TMyActiveWindow k_;
};

struct ShellFixture {
  tarv::TMyGlobal g;
  ScriptedDialogs dialogs;
  Journal j;
  Lines log;
  tarv::TPageShell shell{g, dialogs,
                         [this](TMyActiveWindow k) -> std::unique_ptr<tarv::TShellPage> {
                           for (TMyActiveWindow m : j.missing) {
                             if (m == k) return nullptr;
                           }
                           return std::make_unique<FakePage>(j, k);
                         },
                         [this](const std::string& l) { log.push_back(l); }};
  Lines take() {
    Lines e = std::move(j.events);
    j.events.clear();
    return e;
  }
};

TEST(PageShell, OpeningAPageClosesTheOtherAfterItsExitHandler) {
  ShellFixture s;
  EXPECT_EQ(s.shell.ActiveWin(), TMyActiveWindow::AWNone);
  tarv::TShellPage* sim = s.shell.Load(TMyActiveWindow::AWSimFile);
  ASSERT_NE(sim, nullptr);
  EXPECT_EQ(s.take(), (Lines{"make simfile", "show simfile"}));
  // The same page again: shown, not made anew.
  EXPECT_EQ(s.shell.Load(TMyActiveWindow::AWSimFile), sim);
  EXPECT_EQ(s.take(), Lines{"show simfile"});
  s.shell.Load(TMyActiveWindow::AWStation);
  EXPECT_EQ(s.take(), (Lines{"exit simfile", "hide simfile", "free simfile", "make stations", "show stations"}));
  EXPECT_EQ(s.shell.ActiveWin(), TMyActiveWindow::AWStation);
  EXPECT_EQ(s.shell.OpenPages(), 1u);
  EXPECT_EQ(s.shell.Page(TMyActiveWindow::AWSimFile), nullptr);
  // No page at all.
  s.shell.Load(TMyActiveWindow::AWNone);
  EXPECT_EQ(s.take(), (Lines{"exit stations", "hide stations", "free stations"}));
  EXPECT_EQ(s.shell.OpenPages(), 0u);
}

TEST(PageShell, APageWhoseWorkerRunsIsKeptOutOfSightUntilItsWorkerEnds) {
  ShellFixture s;
  tarv::TShellPage* stn = s.shell.Load(TMyActiveWindow::AWStation);
  s.j.running[TMyActiveWindow::AWStation] = true;
  s.take();
  s.shell.Load(TMyActiveWindow::AWSimFile);
  EXPECT_EQ(s.take(), (Lines{"exit stations", "hide stations", "make simfile", "show simfile"}));
  EXPECT_EQ(s.shell.Page(TMyActiveWindow::AWStation), stn);
  EXPECT_EQ(s.shell.RunningWorker(), TMyActiveWindow::AWStation);
  s.shell.Reap();  // still running: kept
  EXPECT_TRUE(s.take().empty());
  // Back to the station page: the same page, its run in view.
  EXPECT_EQ(s.shell.Load(TMyActiveWindow::AWStation), stn);
  EXPECT_EQ(s.take(), (Lines{"exit simfile", "hide simfile", "free simfile", "show stations"}));
  s.shell.Load(TMyActiveWindow::AWView);
  s.take();
  // The worker ends: the page goes at the next reaping.
  s.j.running[TMyActiveWindow::AWStation] = false;
  s.j.failed[TMyActiveWindow::AWStation] = true;
  EXPECT_TRUE(s.shell.OkToContinue);
  s.shell.Reap();
  EXPECT_EQ(s.take(), Lines{"free stations"});
  EXPECT_FALSE(s.shell.OkToContinue);  // its run failed
  EXPECT_EQ(s.shell.OpenPages(), 1u);
  // The shown page is never reaped.
  s.shell.Reap();
  EXPECT_TRUE(s.take().empty());
}

// A page whose run goes on without a worker (the plot page's graphs) is kept
// out of sight like a worker's page, without holding up other workers; a
// failed run of a freed page stays known to the shell, even after another
// page of its kind has come and gone.
TEST(PageShell, APageKeepsItsRunAndItsOutcomeWhateverOpensMeanwhile) {
  ShellFixture s;
  s.shell.Load(TMyActiveWindow::AWView);
  s.j.timerrun[TMyActiveWindow::AWView] = true;
  s.take();
  s.shell.Load(TMyActiveWindow::AWSimFile);
  EXPECT_EQ(s.take(), (Lines{"exit view", "hide view", "make simfile", "show simfile"}));
  EXPECT_EQ(s.shell.RunningWorker(), TMyActiveWindow::AWNone);
  EXPECT_TRUE(s.shell.MayStartWorker(TMyActiveWindow::AWForecast));
  s.shell.Reap();
  EXPECT_TRUE(s.take().empty());
  // Its run ends, failed: the page goes, its outcome stays.
  s.j.timerrun[TMyActiveWindow::AWView] = false;
  s.j.failed[TMyActiveWindow::AWView] = true;
  EXPECT_FALSE(s.shell.FailedRunFreed(TMyActiveWindow::AWView));
  s.shell.Reap();
  EXPECT_EQ(s.take(), Lines{"free view"});
  EXPECT_TRUE(s.shell.FailedRunFreed(TMyActiveWindow::AWView));
  EXPECT_FALSE(s.shell.FailedRunFreed(TMyActiveWindow::AWStation));
  // A station page freed after a run that succeeded.
  s.shell.Load(TMyActiveWindow::AWStation);
  s.shell.Load(TMyActiveWindow::AWSimFile);
  EXPECT_FALSE(s.shell.FailedRunFreed(TMyActiveWindow::AWStation));
  // Another plot page, freed without a failure, does not make it forgotten.
  s.j.failed[TMyActiveWindow::AWView] = false;
  s.shell.Load(TMyActiveWindow::AWView);
  s.shell.Load(TMyActiveWindow::AWSimFile);
  EXPECT_TRUE(s.shell.FailedRunFreed(TMyActiveWindow::AWView));
}

TEST(PageShell, OneWorkerAtATime) {
  ShellFixture s;
  s.shell.Load(TMyActiveWindow::AWStation);
  EXPECT_TRUE(s.shell.MayStartWorker(TMyActiveWindow::AWStation));
  s.j.running[TMyActiveWindow::AWStation] = true;
  s.shell.Load(TMyActiveWindow::AWForecast);
  // A page may stop and start its own worker; another may not start one.
  EXPECT_TRUE(s.shell.MayStartWorker(TMyActiveWindow::AWStation));
  EXPECT_FALSE(s.shell.MayStartWorker(TMyActiveWindow::AWForecast));
  s.j.running[TMyActiveWindow::AWStation] = false;
  EXPECT_TRUE(s.shell.MayStartWorker(TMyActiveWindow::AWForecast));
  s.j.running[TMyActiveWindow::AWForecast] = true;
  s.shell.Reap();
  s.shell.Load(TMyActiveWindow::AWStation);
  EXPECT_FALSE(s.shell.MayStartWorker(TMyActiveWindow::AWStation));
  EXPECT_EQ(s.dialogs.shown,
            (Lines{"message: The forecast programs cannot be started while station data are being processed.\n"
                   "Wait until that is finished.",
                   "message: Station data cannot be processed while the forecast programs are running.\n"
                   "Wait until they are finished."}));
  // Stopping asks every running worker.
  s.take();
  s.shell.StopWorkers();
  EXPECT_EQ(s.take(), Lines{"stop forecast"});
}

TEST(PageShell, MissingAndUnshowablePages) {
  ShellFixture s;
  s.j.missing = {TMyActiveWindow::AWForecast};
  s.shell.Load(TMyActiveWindow::AWSimFile);
  s.take();
  // A kind this build has no page for: the slot stays empty.
  EXPECT_EQ(s.shell.Load(TMyActiveWindow::AWForecast), nullptr);
  EXPECT_EQ(s.shell.ActiveWin(), TMyActiveWindow::AWForecast);
  EXPECT_EQ(s.take(), (Lines{"exit simfile", "hide simfile", "free simfile"}));
  // A plot page that cannot be shown is freed and logged.
  s.j.plotgood = false;
  EXPECT_EQ(s.shell.Load(TMyActiveWindow::AWView), nullptr);
  EXPECT_EQ(s.take(), (Lines{"make view", "free view"}));
  EXPECT_EQ(s.log, Lines{"Cannot show plotting form!"});
  EXPECT_EQ(s.shell.OpenPages(), 0u);
}

TEST(PageShell, HandOverAndCloseNeverFreeAPageUnderItsWorker) {
  ShellFixture s;
  s.shell.Load(TMyActiveWindow::AWStation);
  s.j.running[TMyActiveWindow::AWStation] = true;
  s.shell.Load(TMyActiveWindow::AWSimFile);
  s.take();
  s.shell.ExitPages();
  s.shell.NewCfgInfo();
  EXPECT_EQ(s.take(), (Lines{"exit stations", "exit simfile", "newcfg stations", "newcfg simfile"}));
  EXPECT_FALSE(s.shell.CloseAll());
  EXPECT_EQ(s.take(), Lines{"free simfile"});
  EXPECT_NE(s.shell.Page(TMyActiveWindow::AWStation), nullptr);
  s.j.running[TMyActiveWindow::AWStation] = false;
  EXPECT_TRUE(s.shell.CloseAll());
  EXPECT_EQ(s.take(), Lines{"free stations"});
}

}  // namespace
