// The program object over a headless window and pages that record what is
// done to them: the order of the start, the close request, the close and
// the reaping of pages whose runs have ended.
#include "tarv/shell/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/headlesswindow.h"
#include "shell/startfixture.h"
#include "testsupport/envvar.h"

namespace {

using namespace shelltest;

// A page whose worker runs while the test says so.
struct Pages {
  Lines events;
  std::map<TMyActiveWindow, bool> running;
};

class FakePage final : public tarv::TShellPage {
 public:
  FakePage(Pages& p, TMyActiveWindow k) : p_(p), k_(k) {}
  ~FakePage() override { log("free"); }
  bool WorkerRunning() const override { return p_.running[k_]; }
  void StopWorker() override { log("stop"); }
  void ExitPage() override { log("exit"); }

 private:
  void log(const char* what) { p_.events.push_back(std::string(what) + " " + std::to_string(static_cast<int>(k_))); }
  Pages& p_;
  TMyActiveWindow k_;
};

struct ProgramFixture {
  testsupport::TempDir tmp;
  testsupport::EnvVar creds{"TARV_CREDENTIALS_FILE", (tmp / "Tarv.credentials").string()};
  tarv::SettingsStore store{tmp / "home" / "Vorne" / "Tarv.ini"};
  fs::path cfg = tmp / "t" / "Tarv.CFG";
  Pages pages;
  HeadlessWindow window;
  tarv::Program program{{window, window.gui, window, nullptr,
                         [this](TMyActiveWindow k) { return std::make_unique<FakePage>(pages, k); }},
                        store};
  int closes = 0;

  ProgramFixture() {
    window.program = &program;
    program.SetOnClosed([this] { ++closes; });
    fs::create_directories(cfg.parent_path());
    tarv::TCfgFile f = cfgfile(tmp);
    writecfg(f, cfg, "Spring");
  }
  tarv::TMyCfgInfo readback() {
    tarv::TCfgFile f = cfgfile(tmp);
    tarv::TMyCfgInfo c;
    EXPECT_TRUE(f.ReadCfgFile(cfg, c));
    return c;
  }
};

// The start shows the window where the configuration placed it, with the
// page that was active last; the close writes where the window and the
// pages are back into the configuration the store names, once.
TEST(Program, StartPlacesTheWindowAndTheCloseWritesItBack) {
  ProgramFixture f;
  ASSERT_TRUE(f.store.setconfigfile(f.cfg.string()));
  ASSERT_TRUE(f.program.Start({}, f.tmp.path(), true));
  f.program.ShowPlaced();
  ASSERT_TRUE(f.window.placed.has_value());
  EXPECT_EQ(*f.window.placed, tarv::PlacementFromCfg(f.program.Global().GlobalCfgInfo.Window));
  EXPECT_EQ(f.window.opened, std::vector<TMyActiveWindow>{TMyActiveWindow::AWSimFile});

  f.program.LoadPage(TMyActiveWindow::AWStation);
  f.window.now = {30, 40, 700, 600, tarv::TWindowState::wsNormal, 300, 260};
  EXPECT_TRUE(f.program.CloseQuery());
  EXPECT_EQ(f.closes, 1);
  EXPECT_TRUE(f.program.Closed());
  // The open page's exit handler ran before it was freed.
  ASSERT_GE(f.pages.events.size(), 2u);
  EXPECT_EQ(Lines(f.pages.events.end() - 2, f.pages.events.end()), (Lines{"exit 1", "free 1"}));
  const tarv::TMyCfgInfo back = f.readback();
  EXPECT_EQ(tarv::PlacementFromCfg(back.Window), f.window.now);
  EXPECT_EQ(back.Window.MainActiveWindow, TMyActiveWindow::AWStation);
  // Closed once: a second request changes nothing.
  EXPECT_TRUE(f.program.CloseQuery());
  EXPECT_EQ(f.closes, 1);
}

// A close while a worker runs asks it to stop and waits; the program
// closes once the worker has ended and the page said so. While a station
// run may not be interrupted the close is refused.
TEST(Program, TheCloseWaitsForTheWorkerAndIsRefusedWhileAStationRunGoesOn) {
  ProgramFixture f;
  ASSERT_TRUE(f.program.Start({f.cfg.string()}, f.tmp.path(), true));
  f.program.ShowPlaced();
  f.program.LoadPage(TMyActiveWindow::AWForecast);
  f.pages.running[TMyActiveWindow::AWForecast] = true;

  f.program.Global().OkToClose = false;
  EXPECT_FALSE(f.program.CloseQuery());
  EXPECT_FALSE(f.program.ClosePending());
  EXPECT_EQ(f.program.LogLines().front(),
            "Dialog (message): Closing the form right now would be dangerous due to");

  f.program.Global().OkToClose = true;
  f.pages.events.clear();
  EXPECT_FALSE(f.program.CloseQuery());
  EXPECT_TRUE(f.program.ClosePending());
  EXPECT_EQ(f.pages.events, Lines{"stop 4"});
  // No other worker may start meanwhile.
  EXPECT_FALSE(f.program.MayStartWorker(TMyActiveWindow::AWStation));
  // The worker ends and its page says so: the close goes on.
  f.pages.running[TMyActiveWindow::AWForecast] = false;
  f.program.PageChanged();
  ASSERT_TRUE(f.window.rununtil([&f] { return f.closes == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(f.pages.events, (Lines{"stop 4", "exit 4", "free 4"}));
  // A configuration from the command line is not written back.
  EXPECT_EQ(f.readback().Dirs.CfgName, "Spring");
  EXPECT_FALSE(fs::exists(f.store.file()));
}

// An automatic run whose tree another run holds is told so, stays hidden,
// and closes with exit code 1 without touching the tree: the other run's
// log stays as it is.
TEST(Program, AnAutomaticRunOnABusyTreeClosesWithoutTouchingIt) {
  ProgramFixture f;
  testsupport::writefile(f.cfg.parent_path() / "logfile.txt", "the other run's log\r\n");
  tarv::TTreeLock other;
  long holder = 0;
  ASSERT_TRUE(other.Take(f.cfg.parent_path(), holder));
  EXPECT_FALSE(f.program.Start({"AUTOSTN", f.cfg.string()}, f.tmp.path(), false));
  EXPECT_TRUE(f.window.hidden);
  ASSERT_TRUE(f.window.rununtil([&f] { return f.closes == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(f.program.ExitCode(), 1);
  EXPECT_EQ(f.program.LogLines().front(), "Dialog (message): The lake tree of " + f.cfg.parent_path().string() +
                                             " is in use by another Tarv run (process " +
                                             std::to_string(::getpid()) + ").");
  EXPECT_EQ(testsupport::readfile(f.cfg.parent_path() / "logfile.txt"), "the other run's log\r\n");
  EXPECT_TRUE(f.pages.events.empty());
}

// The user closes the program while the automatic mode still has plot
// passes to make: the chain ends with the program, and no page is made
// after the close.
TEST(Program, TheAutomaticChainEndsWithTheProgram) {
  ProgramFixture f;
  testsupport::EnvVar tick{"TARV_AUTORUN_INTERVAL_MS", "5"};
  ASSERT_TRUE(f.program.Start({"AUTOPLOT", "ALL", f.cfg.string()}, f.tmp.path(), false));
  f.program.ShowPlaced();
  const auto plotpages = [&f] {
    return std::count(f.window.opened.begin(), f.window.opened.end(), TMyActiveWindow::AWView);
  };
  ASSERT_TRUE(f.window.rununtil([&] { return plotpages() == 1; }, std::chrono::seconds(10)));
  EXPECT_TRUE(f.program.CloseQuery());
  EXPECT_EQ(f.closes, 1);
  const std::size_t opened = f.window.opened.size();
  const Lines events = f.pages.events;
  // Time for the passes that were left: none runs.
  f.window.rununtil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(f.window.opened.size(), opened);
  EXPECT_EQ(f.pages.events, events);
  EXPECT_EQ(f.program.ExitCode(), 1);
}

}  // namespace
