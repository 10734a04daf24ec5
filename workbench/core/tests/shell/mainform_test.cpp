/*
 * Checks the main form's logic without a window. It covers command-line parsing, StartUp choosing
 * a configuration from the store or the arguments, window placement read from and stored into the
 * configuration, the page shell, close decisions, saving at close, and the log files. StartFixture
 * gives each test a temporary folder, a settings store under home/Vorne, a configuration file
 * reader/writer and scripted dialogs. ShellFixture builds a TPageShell whose factory makes
 * FakePages. Each FakePage writes every call into a shared Journal and reads its worker, run and
 * failure state from that Journal, so a test switches those maps to steer the shell and then
 * compares the recorded events.
 */
#include "tarv/shell/mainform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "testsupport/diskfull.h"
#include "testsupport/scripteddialogs.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using tarv::TMyActiveWindow;
using Lines = std::vector<std::string>;

// The screen is fixed at 1280 by 1024 and the credentials file lives in tmp. The error callback
// copies the errors pointer, so a list that is passed in has to outlive the returned TCfgFile;
// with no list, messages are dropped.
tarv::TCfgFile cfgfile(const testsupport::TempDir& tmp, Lines* errors = nullptr) {
  tarv::TCfgFileEnv env;
  env.ScreenWidth = 1280;
  env.ScreenHeight = 1024;
  env.CredentialsFile = tmp / "Tarv.credentials";
  env.ErrorDialog = [errors](const std::string& t) {
    if (errors) errors->push_back(t);
  };
  return tarv::TCfgFile(env);
}

// A configuration file whose description is name.
void writecfg(tarv::TCfgFile& f, const fs::path& file, const std::string& name) {
  // The size 600 by 600 and the simfile page differ from the defaults, so a later read shows
  // whether this file was really read. A failed ASSERT here leaves only this helper, not the
  // calling test.
  tarv::TMyCfgInfo c;
  c.CfgName = name;
  c.MainWinWidth = 600;
  c.MainWinHeight = 600;
  c.MainActiveWindow = TMyActiveWindow::AWSimFile;
  ASSERT_TRUE(f.WriteCfgFile(file, c));
}

// ---- Command line and start --------------------------------------------------------------------

TEST(MainFormStart, CommandLineWordsAndTheLastExistingFile) {
  testsupport::TempDir tmp;
  testsupport::writefile(tmp / "a.cfg", "");
  testsupport::writefile(tmp / "b.cfg", "");
  testsupport::writefile(tmp / "ALL", "");  // a lake word that names a file counts both ways
  fs::create_directories(tmp / "dir.cfg");
  struct Case {
    Lines args;
    std::string candidate;  // relative to tmp; empty: none
    bool stn, fcst, plot, pause;
    std::string lake;
  };
  // "./sub/../a.cfg" is expected as tmp/a.cfg although no sub folder exists, and a folder
  // (dir.cfg) gives no candidate. "ALL" names a file, so it is both the candidate and the lake.
  const std::vector<Case> cases = {
      {{}, "", false, false, false, false, "zzz"},
      {{"a.cfg"}, "a.cfg", false, false, false, false, "zzz"},
      {{"a.cfg", "b.cfg", "missing.cfg"}, "b.cfg", false, false, false, false, "zzz"},
      {{"b.cfg", "./sub/../a.cfg"}, "a.cfg", false, false, false, false, "zzz"},
      {{"dir.cfg"}, "", false, false, false, false, "zzz"},
      {{"autostn", "AutoFcst", "AUTOPLOT", "pauseerror"}, "", true, true, true, true, "zzz"},
      {{"AUTOSTNX", "auto", "sup"}, "", false, false, false, false, "SUP"},
      {{"ont", "Mic", "mhu"}, "", false, false, false, false, "MIC"},
      {{"a.cfg", "all"}, "a.cfg", false, false, false, false, "ALL"},
      {{"ALL"}, "ALL", false, false, false, false, "ALL"},
  };
  for (const Case& c : cases) {
    // Relative words are resolved against the temporary folder, not the working directory.
    const tarv::TCommandLine l = tarv::ParseCommandLine(c.args, tmp.path());
    const std::string want = c.candidate.empty() ? "" : (tmp / c.candidate).string();
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(l.ConfigCandidate, want) << joined;
    EXPECT_EQ(l.AutoStn, c.stn) << joined;
    EXPECT_EQ(l.AutoFcst, c.fcst) << joined;
    EXPECT_EQ(l.AutoPlot, c.plot) << joined;
    EXPECT_EQ(l.PauseOnError, c.pause) << joined;
    EXPECT_EQ(l.LakeToAutoPlot, c.lake) << joined;
    // Only the three automatic switches make AutoRun true; PAUSEERROR does not.
    EXPECT_EQ(l.AutoRun(), c.stn || c.fcst || c.plot) << joined;
  }
}

// The store's folder home/Vorne is not created here, so a test can see whether starting wrote
// anything. start may be called more than once; each call reuses the same g, f, store and dialogs,
// and a later call sees what earlier steps left in them.
struct StartFixture {
  testsupport::TempDir tmp;
  tarv::SettingsStore store{tmp / "home" / "Vorne" / "Tarv.ini"};
  tarv::TCfgFile f = cfgfile(tmp);
  tarv::TMyGlobal g;
  ScriptedDialogs dialogs;
  tarv::TStartup start(const Lines& args) { return tarv::StartUp(g, f, store, dialogs, args, tmp.path()); }
};

TEST(MainFormStart, WithoutArgumentsTheStoreNamesTheConfiguration) {
  StartFixture s;
  // Nothing in the store: nothing read, the configuration goes back at close.
  tarv::TStartup r = s.start({});
  // No arguments means HasArgs is false and the window stays open.
  EXPECT_FALSE(r.HasArgs);
  EXPECT_FALSE(r.CloseAtOnce);
  EXPECT_TRUE(s.g.ConfigFileName.empty());
  EXPECT_TRUE(s.g.SaveCfgAtClose);
  // No file read: every setting has its default (white graphs, not black).
  EXPECT_EQ(s.g.GlobalCfgInfo.MainWinWidth, 475);
  EXPECT_EQ(s.g.GlobalCfgInfo.PlotInfo.ColorDesk, 16777215);
  EXPECT_FALSE(fs::exists(s.store.file()));  // reading creates nothing

  // The store names an existing file: it is read.
  writecfg(s.f, s.tmp / "spring.cfg", "Spring");
  // The store now names spring.cfg, so the second start reads it and keeps saving at close,
  // because the name came from the store and not from the arguments.
  ASSERT_TRUE(s.store.setconfigfile((s.tmp / "spring.cfg").string()));
  r = s.start({});
  EXPECT_EQ(s.g.ConfigFileName, (s.tmp / "spring.cfg").string());
  EXPECT_EQ(s.g.GlobalCfgInfo.CfgName, "Spring");
  EXPECT_EQ(s.g.GlobalCfgInfo.MainActiveWindow, TMyActiveWindow::AWSimFile);
  EXPECT_TRUE(s.g.SaveCfgAtClose);
  // A good read shows no dialog.
  EXPECT_TRUE(s.dialogs.shown.empty());
}

TEST(MainFormStart, CommandLineConfigurationIsReadOverTheStoresAndMadeAbsolute) {
  StartFixture s;
  writecfg(s.f, s.tmp / "spring.cfg", "Spring");
  ASSERT_TRUE(s.store.setconfigfile((s.tmp / "spring.cfg").string()));
  fs::create_directories(s.tmp / "run");
  writecfg(s.f, s.tmp / "run" / "fall.cfg", "Fall");

  // "run/fall.cfg" is relative, and the start resolves it against tmp, so the global name is
  // absolute.
  const tarv::TStartup r = s.start({"run/fall.cfg"});
  EXPECT_TRUE(r.HasArgs);
  EXPECT_FALSE(r.CloseAtOnce);
  EXPECT_EQ(s.g.ConfigFileName, (s.tmp / "run" / "fall.cfg").string());
  EXPECT_TRUE(fs::path(s.g.ConfigFileName).is_absolute());
  EXPECT_EQ(s.g.GlobalCfgInfo.CfgName, "Fall");
  // Neither the file nor the store is written back at close.
  EXPECT_FALSE(s.g.SaveCfgAtClose);
  // SaveAtClose reports that nothing was saved, and the store still names spring.cfg, not
  // fall.cfg.
  EXPECT_FALSE(tarv::SaveAtClose(s.g, s.f, s.store));
  EXPECT_EQ(s.store.configfile(), (s.tmp / "spring.cfg").string());
}

TEST(MainFormStart, AutoPlotWithoutALakeTakesThePlotSettingsLake) {
  // The plot page writes its lake as the lake's short name ("Erie     "):
  // AUTOPLOT alone plots that lake, not the first of the list.
  struct Case {
    const char* plotlake;
    const char* code;
  } cases[] = {{"Erie     ", "ERI"}, {"st. clair", "STC"}, {"SUPERIOR", "SUP"}, {"Lake Erie", "xxx"}};
  for (const Case& c : cases) {
    StartFixture s;
    tarv::TMyCfgInfo cfg;
    cfg.CfgName = "Plots";
    cfg.PlotInfo.LakeName = c.plotlake;
    // The lake is taken from the configuration the store names, read
    // before the command line's.
    ASSERT_TRUE(s.f.WriteCfgFile(s.tmp / "plots.cfg", cfg));
    ASSERT_TRUE(s.store.setconfigfile((s.tmp / "plots.cfg").string()));
    // The file and AUTOPLOT are given without a lake word, so the lake has to come from the plot
    // settings.
    const tarv::TStartup r = s.start({"plots.cfg", "AUTOPLOT"});
    EXPECT_EQ(r.Cmd.LakeToAutoPlot, c.code) << c.plotlake;
    // The lake being plotted right now is the same code the command line ended with.
    EXPECT_EQ(r.LakePlottingNow, c.code) << c.plotlake;
  }
}

TEST(MainFormStart, ArgumentsWithoutAnExistingFileCloseAtOnce) {
  {
    StartFixture s;
    // The single argument names no existing file, so the start closes at once, turns saving off
    // and shows one message.
    const tarv::TStartup r = s.start({"nothing.cfg"});
    EXPECT_TRUE(r.CloseAtOnce);
    EXPECT_FALSE(s.g.SaveCfgAtClose);
    EXPECT_EQ(s.dialogs.shown,
              Lines{"message: Error attempting to run Tarv.\nNo valid configuration file specified."});
  }
  {
    // The automatic mode closes without a word.
    StartFixture s;
    // AUTOSTN with an empty store leaves no configuration to read, so this start also closes at
    // once.
    const tarv::TStartup r = s.start({"AUTOSTN"});
    EXPECT_TRUE(r.CloseAtOnce);
    EXPECT_TRUE(r.Cmd.AutoRun());
    EXPECT_FALSE(s.g.SaveCfgAtClose);
    EXPECT_TRUE(s.dialogs.shown.empty());
  }
}

// ---- Placement ----------------------------------------------------------------------------------

TEST(MainFormPlacement, FromTheConfigurationWithinTheWindowsLimits) {
  // Each case gives width, height, top panel and status bar, and the expected placement reads
  // left, top, width, height, state, status bar, then panel.
  struct Case {
    std::int32_t w, h, panel, bar;
    tarv::TPlacement want;
  };
  // The rows show the limits: width at least 475 and height at least 565; a panel outside 250 to
  // 999 becomes 0 (249 and 1000 both do); a negative status bar becomes 0. For example {400, 600,
  // 249, -3} gives 475 by 600 with 0 and 0.
  const std::vector<Case> cases = {
      {0, 0, 0, 0, {0, 0, 475, 565, tarv::TWindowState::wsNormal, 0, 0}},
      {800, 700, 300, 500, {0, 0, 800, 700, tarv::TWindowState::wsNormal, 500, 300}},
      {400, 600, 249, -3, {0, 0, 475, 600, tarv::TWindowState::wsNormal, 0, 0}},
      {700, 564, 250, 30, {0, 0, 700, 565, tarv::TWindowState::wsNormal, 30, 250}},
      {700, 1200, 999, 40, {0, 0, 700, 1200, tarv::TWindowState::wsNormal, 40, 999}},
      {700, 1200, 1000, 40, {0, 0, 700, 1200, tarv::TWindowState::wsNormal, 40, 0}},
  };
  for (const Case& c : cases) {
    tarv::TMyCfgInfo cfg;
    cfg.MainWinWidth = c.w;
    cfg.MainWinHeight = c.h;
    cfg.TopPanelHeight = c.panel;
    cfg.StatusBarMsgWidth = c.bar;
    EXPECT_EQ(tarv::PlacementFromCfg(cfg), c.want) << c.w << " " << c.h << " " << c.panel;
  }
}

TEST(MainFormPlacement, StoredPlacementAndLastPageComeBackThroughTheConfigurationFile) {
  testsupport::TempDir tmp;
  tarv::TCfgFile f = cfgfile(tmp);
  // The state is maximized, the status bar 420 and the panel 380, the values the key lines below
  // look for.
  const tarv::TPlacement p{30, 40, 900, 700, tarv::TWindowState::wsMaximized, 420, 380};
  // The file is rewritten on each pass, so the text read afterwards holds the last page, view.
  for (TMyActiveWindow page : {TMyActiveWindow::AWNone, TMyActiveWindow::AWStation, TMyActiveWindow::AWOutlook,
                               TMyActiveWindow::AWSimFile, TMyActiveWindow::AWForecast, TMyActiveWindow::AWView}) {
    tarv::TMyCfgInfo out;
    tarv::StorePlacement(out, p, page);
    ASSERT_TRUE(f.WriteCfgFile(tmp / "Tarv.CFG", out));
    tarv::TMyCfgInfo in;
    ASSERT_TRUE(f.ReadCfgFile(tmp / "Tarv.CFG", in));
    EXPECT_EQ(tarv::PlacementFromCfg(in), p);
    EXPECT_EQ(in.MainActiveWindow, page);
  }
  const std::string text = testsupport::readfile(tmp / "Tarv.CFG");
  // Each key sits on its own CRLF line, and the state is written as the word "maximized".
  for (const char* line : {"MainWinPosLeft=30\r\n", "MainWinPosTop=40\r\n", "MainWinWidth=900\r\n",
                           "MainWinHeight=700\r\n", "TopPanelHeight=380\r\n", "MainWinState=maximized\r\n",
                           "MainActiveWin=view\r\n", "StatBarMsgWidth=420\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST(MainFormPlacement, MovingTheSplitterKeepsThePageAreaAndSavesAtClose) {
  tarv::TMyGlobal g;
  g.SaveCfgAtClose = false;
  // 120 is below the lowest panel height and comes back as 250. The move also turns saving at
  // close back on.
  EXPECT_EQ(tarv::Splitter1Moved(g, 120), 250);
  EXPECT_EQ(g.GlobalCfgInfo.TopPanelHeight, 250);
  EXPECT_TRUE(g.SaveCfgAtClose);
  // 431 is within range and is kept as given.
  EXPECT_EQ(tarv::Splitter1Moved(g, 431), 431);
  EXPECT_EQ(g.GlobalCfgInfo.TopPanelHeight, 431);
}

// ---- Pages --------------------------------------------------------------------------------------

// A page that records what the shell does to it.
struct Journal {
  // Every FakePage call adds "<what> <kind>", for example "make simfile".
  Lines events;
  // running feeds WorkerRunning, timerrun only RunGoingOn, failed RunFailed, and plotgood GoodToGo
  // of the view page. Reading a kind that is not yet in a map inserts false.
  std::map<TMyActiveWindow, bool> running;
  std::map<TMyActiveWindow, bool> timerrun;  // a run on the page's own timer, no worker
  std::map<TMyActiveWindow, bool> failed;
  bool plotgood = true;
  // For these kinds the factory returns nullptr.
  std::vector<TMyActiveWindow> missing;  // kinds this build has no page for
};

// The words used in the event text; AWView logs as "view".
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

// Logs "make" when built and "free" when destroyed, so the journal shows exactly when the shell
// creates and deletes a page. The state getters look the Journal up on every call, so a test can
// change a page's state after the page was built.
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
  // Only the view page can refuse to be shown; every other kind is always good to go.
  bool GoodToGo() const override { return k_ != TMyActiveWindow::AWView || j_.plotgood; }
  bool RunFailed() const override { return j_.failed[k_]; }

 private:
  void log(const char* what) { j_.events.push_back(std::string(what) + " " + kindname(k_)); }
  Journal& j_;
  TMyActiveWindow k_;
};

// shell is declared after g, dialogs, j and log, so they are built before it. Its lambdas reach j
// and log through this.
struct ShellFixture {
  tarv::TMyGlobal g;
  ScriptedDialogs dialogs;
  Journal j;
  Lines log;
  // The factory returns nullptr for each kind in j.missing, and each other kind gets a FakePage.
  // The second lambda collects the shell's log lines in log.
  tarv::TPageShell shell{g, dialogs,
                         [this](TMyActiveWindow k) -> std::unique_ptr<tarv::TShellPage> {
                           for (TMyActiveWindow m : j.missing) {
                             if (m == k) return nullptr;
                           }
                           return std::make_unique<FakePage>(j, k);
                         },
                         [this](const std::string& l) { log.push_back(l); }};
  // Hands over the events so far and starts a new batch. The clear gives the moved-from vector a
  // known empty state.
  Lines take() {
    Lines e = std::move(j.events);
    j.events.clear();
    return e;
  }
};

TEST(MainFormPages, OpeningAPageClosesTheOtherAfterItsExitHandler) {
  ShellFixture s;
  EXPECT_EQ(s.shell.ActiveWin(), TMyActiveWindow::AWNone);
  tarv::TShellPage* sim = s.shell.Load(TMyActiveWindow::AWSimFile);
  ASSERT_NE(sim, nullptr);
  // A first Load makes the page and then shows it.
  EXPECT_EQ(s.take(), (Lines{"make simfile", "show simfile"}));
  // The same page again: shown, not made anew.
  EXPECT_EQ(s.shell.Load(TMyActiveWindow::AWSimFile), sim);
  EXPECT_EQ(s.take(), Lines{"show simfile"});
  s.shell.Load(TMyActiveWindow::AWStation);
  // The old page runs its exit handler, is hidden and freed before the new one is made and shown.
  EXPECT_EQ(s.take(), (Lines{"exit simfile", "hide simfile", "free simfile", "make stations", "show stations"}));
  EXPECT_EQ(s.shell.ActiveWin(), TMyActiveWindow::AWStation);
  EXPECT_EQ(s.shell.OpenPages(), 1u);
  EXPECT_EQ(s.shell.Page(TMyActiveWindow::AWSimFile), nullptr);
  // No page at all.
  s.shell.Load(TMyActiveWindow::AWNone);
  // Loading AWNone frees the shown page and opens nothing.
  EXPECT_EQ(s.take(), (Lines{"exit stations", "hide stations", "free stations"}));
  EXPECT_EQ(s.shell.OpenPages(), 0u);
}

TEST(MainFormPages, APageWhoseWorkerRunsIsKeptOutOfSightUntilItsWorkerEnds) {
  ShellFixture s;
  tarv::TShellPage* stn = s.shell.Load(TMyActiveWindow::AWStation);
  s.j.running[TMyActiveWindow::AWStation] = true;
  s.take();
  s.shell.Load(TMyActiveWindow::AWSimFile);
  // The station page's worker runs, so it is exited and hidden but not freed.
  EXPECT_EQ(s.take(), (Lines{"exit stations", "hide stations", "make simfile", "show simfile"}));
  EXPECT_EQ(s.shell.Page(TMyActiveWindow::AWStation), stn);
  EXPECT_EQ(s.shell.RunningWorker(), TMyActiveWindow::AWStation);
  // A page whose worker still runs survives Reap.
  s.shell.Reap();  // still running: kept
  EXPECT_TRUE(s.take().empty());
  // Back to the station page: the same page, its run in view.
  EXPECT_EQ(s.shell.Load(TMyActiveWindow::AWStation), stn);
  // The kept page comes back without a new "make", and simfile, with nothing running, is freed.
  EXPECT_EQ(s.take(), (Lines{"exit simfile", "hide simfile", "free simfile", "show stations"}));
  s.shell.Load(TMyActiveWindow::AWView);
  s.take();
  // The worker ends: the page goes at the next reaping.
  s.j.running[TMyActiveWindow::AWStation] = false;
  s.j.failed[TMyActiveWindow::AWStation] = true;
  EXPECT_TRUE(s.shell.OkToContinue);
  // Reap frees the hidden page whose worker has ended, and its failed run clears OkToContinue.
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
TEST(MainFormPages, APageKeepsItsRunAndItsOutcomeWhateverOpensMeanwhile) {
  ShellFixture s;
  s.shell.Load(TMyActiveWindow::AWView);
  s.j.timerrun[TMyActiveWindow::AWView] = true;
  s.take();
  s.shell.Load(TMyActiveWindow::AWSimFile);
  EXPECT_EQ(s.take(), (Lines{"exit view", "hide view", "make simfile", "show simfile"}));
  // A run on the page's own timer is not a worker, so no worker is reported running.
  EXPECT_EQ(s.shell.RunningWorker(), TMyActiveWindow::AWNone);
  EXPECT_TRUE(s.shell.MayStartWorker(TMyActiveWindow::AWForecast));
  s.shell.Reap();
  EXPECT_TRUE(s.take().empty());
  // Its run ends, failed: the page goes, its outcome stays.
  s.j.timerrun[TMyActiveWindow::AWView] = false;
  s.j.failed[TMyActiveWindow::AWView] = true;
  // The failure is not reported while the page still exists.
  EXPECT_FALSE(s.shell.FailedRunFreed(TMyActiveWindow::AWView));
  s.shell.Reap();
  EXPECT_EQ(s.take(), Lines{"free view"});
  EXPECT_TRUE(s.shell.FailedRunFreed(TMyActiveWindow::AWView));
  EXPECT_FALSE(s.shell.FailedRunFreed(TMyActiveWindow::AWStation));
  // A station page freed after a run that succeeded.
  s.shell.Load(TMyActiveWindow::AWStation);
  s.shell.Load(TMyActiveWindow::AWSimFile);
  // A station page freed after a run that did not fail reports no failure.
  EXPECT_FALSE(s.shell.FailedRunFreed(TMyActiveWindow::AWStation));
  // Another plot page, freed without a failure, does not make it forgotten.
  s.j.failed[TMyActiveWindow::AWView] = false;
  s.shell.Load(TMyActiveWindow::AWView);
  s.shell.Load(TMyActiveWindow::AWSimFile);
  // The failure of the first view page is still known after a second view page was freed without
  // one.
  EXPECT_TRUE(s.shell.FailedRunFreed(TMyActiveWindow::AWView));
}

TEST(MainFormPages, OneWorkerAtATime) {
  ShellFixture s;
  s.shell.Load(TMyActiveWindow::AWStation);
  // Nothing runs yet, so the station page may start its worker.
  EXPECT_TRUE(s.shell.MayStartWorker(TMyActiveWindow::AWStation));
  s.j.running[TMyActiveWindow::AWStation] = true;
  s.shell.Load(TMyActiveWindow::AWForecast);
  // A page may stop and start its own worker; another may not start one.
  EXPECT_TRUE(s.shell.MayStartWorker(TMyActiveWindow::AWStation));
  EXPECT_FALSE(s.shell.MayStartWorker(TMyActiveWindow::AWForecast));
  s.j.running[TMyActiveWindow::AWStation] = false;
  // Once the station worker ends, the forecast page may start.
  EXPECT_TRUE(s.shell.MayStartWorker(TMyActiveWindow::AWForecast));
  s.j.running[TMyActiveWindow::AWForecast] = true;
  s.shell.Reap();
  s.shell.Load(TMyActiveWindow::AWStation);
  // The forecast worker runs, so the station page is refused.
  EXPECT_FALSE(s.shell.MayStartWorker(TMyActiveWindow::AWStation));
  // One message for each refusal, in order; the wording depends on which kind asked and which kind
  // runs.
  EXPECT_EQ(s.dialogs.shown,
            (Lines{"message: The forecast programs cannot be started while station data are being processed.\n"
                   "Wait until that is finished.",
                   "message: Station data cannot be processed while the forecast programs are running.\n"
                   "Wait until they are finished."}));
  // Stopping asks every running worker.
  s.take();
  // The station worker has ended, so only the forecast page is stopped.
  s.shell.StopWorkers();
  EXPECT_EQ(s.take(), Lines{"stop forecast"});
}

TEST(MainFormPages, MissingAndUnshowablePages) {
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
  // The view page is made, found not good to go, freed, and the shell logs the reason.
  EXPECT_EQ(s.shell.Load(TMyActiveWindow::AWView), nullptr);
  EXPECT_EQ(s.take(), (Lines{"make view", "free view"}));
  EXPECT_EQ(s.log, Lines{"Cannot show plotting form!"});
  EXPECT_EQ(s.shell.OpenPages(), 0u);
}

TEST(MainFormPages, HandOverAndCloseNeverFreeAPageUnderItsWorker) {
  ShellFixture s;
  s.shell.Load(TMyActiveWindow::AWStation);
  s.j.running[TMyActiveWindow::AWStation] = true;
  s.shell.Load(TMyActiveWindow::AWSimFile);
  s.take();
  s.shell.ExitPages();
  s.shell.NewCfgInfo();
  // Both handlers reach every open page, the hidden station page included, in the order shown.
  EXPECT_EQ(s.take(), (Lines{"exit stations", "exit simfile", "newcfg stations", "newcfg simfile"}));
  // CloseAll returns false while the station worker runs; it frees simfile and keeps the station
  // page.
  EXPECT_FALSE(s.shell.CloseAll());
  EXPECT_EQ(s.take(), Lines{"free simfile"});
  EXPECT_NE(s.shell.Page(TMyActiveWindow::AWStation), nullptr);
  s.j.running[TMyActiveWindow::AWStation] = false;
  // With the worker ended, CloseAll frees the last page and returns true.
  EXPECT_TRUE(s.shell.CloseAll());
  EXPECT_EQ(s.take(), Lines{"free stations"});
}

// ---- Close --------------------------------------------------------------------------------------

TEST(MainFormClose, CloseRequestDecisions) {
  using A = tarv::TCloseAction;
  struct Case {
    bool autorun, oktoclose, worker;
    A want;
  };
  // Without automatic run, ok-to-close false refuses in both rows. With automatic run and no
  // worker the close goes ahead either way, and a running worker means stop and wait.
  for (const Case& c : std::vector<Case>{{false, true, false, A::Close},
                                         {false, true, true, A::StopAndWait},
                                         {false, false, true, A::Refuse},
                                         {false, false, false, A::Refuse},
                                         {true, false, true, A::StopAndWait},
                                         {true, true, false, A::Close},
                                         {true, false, false, A::Close}}) {
    // The flags print as digits in the failure message.
    EXPECT_EQ(tarv::CloseQueryAction(c.autorun, c.oktoclose, c.worker), c.want)
        << c.autorun << c.oktoclose << c.worker;
  }
}

TEST(MainFormClose, WithoutANamedFileTheConfigurationGoesToTheUsersFolder) {
  StartFixture s;
  s.start({});
  s.g.GlobalCfgInfo.CfgName = "Fresh";
  // With no name in the store, the save writes Tarv.CFG under home/Vorne and makes the store name
  // it.
  ASSERT_TRUE(tarv::SaveAtClose(s.g, s.f, s.store));
  const fs::path want = s.tmp / "home" / "Vorne" / "Tarv.CFG";
  EXPECT_EQ(tarv::DefaultConfigFile(s.store), want);
  EXPECT_EQ(s.g.ConfigFileName, want.string());
  EXPECT_TRUE(fs::exists(want));
  // The store holds "ConfigFile" only.
  EXPECT_EQ(testsupport::readlines(s.store.file()), (Lines{"[Tarv]", "ConfigFile=" + want.string()}));
  // And the next start reads it.
  tarv::TMyGlobal again;
  ScriptedDialogs d;
  // A fresh global state and dialogs read "Fresh" back through the store alone.
  tarv::StartUp(again, s.f, s.store, d, {}, s.tmp.path());
  EXPECT_EQ(again.ConfigFileName, want.string());
  EXPECT_EQ(again.GlobalCfgInfo.CfgName, "Fresh");
}

TEST(MainFormClose, TheNamedFileIsRewrittenAndAVanishedOneReplacedByTheDefault) {
  StartFixture s;
  writecfg(s.f, s.tmp / "spring.cfg", "Spring");
  ASSERT_TRUE(s.store.setconfigfile((s.tmp / "spring.cfg").string()));
  s.start({});
  s.g.GlobalCfgInfo.CfgName = "Spring 2";
  // The named file exists, so it is rewritten and the store keeps its name.
  ASSERT_TRUE(tarv::SaveAtClose(s.g, s.f, s.store));
  tarv::TMyCfgInfo back;
  ASSERT_TRUE(s.f.ReadCfgFile(s.tmp / "spring.cfg", back));
  EXPECT_EQ(back.CfgName, "Spring 2");
  EXPECT_EQ(s.store.configfile(), (s.tmp / "spring.cfg").string());

  // The file went away while the program ran: the default takes its place.
  fs::remove(s.tmp / "spring.cfg");
  // The named file is gone, so the save switches to the default file and still succeeds.
  ASSERT_TRUE(tarv::SaveAtClose(s.g, s.f, s.store));
  EXPECT_EQ(s.g.ConfigFileName, (s.tmp / "home" / "Vorne" / "Tarv.CFG").string());
  EXPECT_FALSE(fs::exists(s.tmp / "spring.cfg"));
  EXPECT_TRUE(fs::exists(s.g.ConfigFileName));

  // Nothing is written when the close must not save.
  s.g.SaveCfgAtClose = false;
  s.g.GlobalCfgInfo.CfgName = "Never";
  // With saving off, "Never" is not written and the file keeps "Spring 2".
  EXPECT_FALSE(tarv::SaveAtClose(s.g, s.f, s.store));
  ASSERT_TRUE(s.f.ReadCfgFile(s.g.ConfigFileName, back));
  EXPECT_EQ(back.CfgName, "Spring 2");
}

TEST(MainFormClose, LogFileAndLogPdfBesideTheConfiguration) {
  StartFixture s;
  s.g.ConfigFileName = (s.tmp / "run" / "fall.cfg").string();
  fs::create_directories(s.tmp / "run");
  // The log goes into run/, beside fall.cfg, with CRLF line ends.
  ASSERT_TRUE(tarv::WriteLogFile(s.g, s.store, {"first", "", "last"}));
  EXPECT_EQ(s.g.LogFileName, (s.tmp / "run" / "logfile.txt").string());
  EXPECT_EQ(testsupport::readfile(s.g.LogFileName), "first\r\n\r\nlast\r\n");
  EXPECT_EQ(tarv::LogPdfFile(s.g.ConfigFileName, s.store), s.tmp / "run" / "TarvLog.PDF");
  // Without a configuration name the PDF goes to the store's folder; a store with an empty path
  // gives an empty path.
  EXPECT_EQ(tarv::LogPdfFile("", s.store), s.tmp / "home" / "Vorne" / "TarvLog.PDF");
  EXPECT_EQ(tarv::LogPdfFile("", tarv::SettingsStore(fs::path())), fs::path());
}

// ---- The log as it grows -----------------------------------------------------------------------

// What WriteLogFile writes for the lines.
std::string crlf(const Lines& lines) {
  // Each line, the last included, ends in CRLF, and an empty list gives "".
  std::string t;
  for (const std::string& l : lines) t += l + "\r\n";
  return t;
}

TEST(MainFormLog, TheFileFollowsTheLinesBatchByBatch) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "logfile.txt";
  testsupport::writefile(file, "The previous run's log, longer than this one will be.\r\n");
  tarv::TLogLines log;
  tarv::TLogFile out;
  // Open empties the file holding the previous run's log.
  ASSERT_TRUE(out.Open(file));
  EXPECT_EQ(testsupport::readfile(file), "");  // the previous log is gone at once
  // Each step changes the lines, then the file takes them in one write.
  using Step = std::function<void()>;
  // The third step leaves {"first", "back"}: "x" comes and goes, "Subbasin 2" is deleted, and the
  // empty line is replaced. A later DeleteLast empties the lines, so the file must shrink to
  // nothing.
  const std::vector<std::pair<Step, Lines>> steps = {
      {[&] { log.Append("first"); log.Append(""); log.Append("Subbasin 1"); }, {"first", "", "Subbasin 1"}},
      {[&] { log.ReplaceLast("Subbasin 2"); }, {"first", "", "Subbasin 2"}},
      {[&] { log.Append("x"); log.DeleteLast(); log.DeleteLast(); log.ReplaceLast("back"); }, {"first", "back"}},
      {[&] {}, {"first", "back"}},
      {[&] { log.Clear(); log.Append("after the clear"); }, {"after the clear"}},
      {[&] { log.DeleteLast(); }, {}},
      {[&] { log.Append("again"); log.Append("and again"); }, {"again", "and again"}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].first();
    ASSERT_EQ(log.Lines(), steps[i].second) << "step " << i;
    ASSERT_TRUE(out.Write(log)) << "step " << i;
    EXPECT_EQ(testsupport::readfile(file), crlf(steps[i].second)) << "step " << i;
  }

  // A full disk: the file keeps whole lines, and the next write catches up.
  {
    // The limit is 10 bytes above the current 18, short of the 56 bytes needed with the
    // 36-character line and its CRLF.
    const testsupport::DiskFull full(static_cast<rlim_t>(fs::file_size(file) + 10));
    log.Append("a line that does not fit on the disk");
    EXPECT_FALSE(out.Write(log));
    EXPECT_EQ(testsupport::readfile(file), crlf({"again", "and again"}));
  }
  // Once the limit is gone, the same lines are written in full.
  EXPECT_TRUE(out.Write(log));
  EXPECT_EQ(testsupport::readfile(file), crlf({"again", "and again", "a line that does not fit on the disk"}));
}

TEST(MainFormLog, TheNewFileTakesThePlaceOfTheOldOneNeverThroughALink) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "logfile.txt", target = tmp / "elsewhere.txt";
  testsupport::writefile(target, "kept\r\n");
  fs::create_symlink(target, file);
  tarv::TLogLines log;
  log.Append("run");
  tarv::TLogFile out;
  ASSERT_TRUE(out.Open(file));
  ASSERT_TRUE(out.Write(log));
  // The link was replaced by a plain file, and its former target still reads "kept".
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(testsupport::readfile(file), "run\r\n");
  EXPECT_EQ(testsupport::readfile(target), "kept\r\n");
  out.Close();
  // A log the user made read-only is left as it is; other bits carry over.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  // The owner may not write, so Open fails and the contents stay.
  EXPECT_FALSE(out.Open(file));
  EXPECT_EQ(testsupport::readfile(file), "run\r\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  // Open empties the writable file and keeps its owner read and write bits exactly.
  ASSERT_TRUE(out.Open(file));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(testsupport::readfile(file), "");
}

}  // namespace
