// The automatic mode in the program's window on a two-lake demo tree: the
// station step from the tree's MCC file through both workers and the Drosk
// stand-in, the log written beside the configuration, the configuration
// and the settings store untouched, and the exit code; a failed station
// step skips the plots and ends with 1.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "demo/demotree.h"
#include "mainform.h"
#include "testsupport/envvar.h"
#include "testsupport/inchild.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

struct AutoTree {
  testsupport::TempDir tmp;
  testsupport::EnvVar creds{"TARV_CREDENTIALS_FILE", (tmp / "home" / "Tarv.credentials").string()};
  testsupport::EnvVar tick{"TARV_AUTORUN_INTERVAL_MS", "10"};
  tarv::SettingsStore store{tmp / "home" / "Vorne" / "Tarv.ini"};
  fs::path top = tmp / "t";
  fs::path cfg = top / tarv::DefaultConfigFileName;

  // years: the scenario years of the two-lake tree (a longer run with more).
  explicit AutoTree(int years = demo::twolakes().numyears) {
    demo::Settings s = demo::twolakes();
    s.numyears = years;
    demo::generate(top, s);
  }

  // Runs the program's window with these arguments until it has closed;
  // its exit code. meanwhile, when given, is called between events, as a
  // user would act while the program runs.
  int run(const std::vector<std::string>& args, Lines& log,
          const std::function<void(tarv::MainWindow&)>& meanwhile = nullptr) {
    tarv::MainWindow w(store);
    bool closed = false;
    w.setonclosed([&closed] { closed = true; });
    if (w.start(args)) w.showplaced();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (!closed && std::chrono::steady_clock::now() < end) {
      QApplication::processEvents(QEventLoop::AllEvents);
      if (meanwhile && !closed) meanwhile(w);
      QThread::msleep(1);
    }
    EXPECT_TRUE(closed);
    log = w.loglines();
    return w.exitcode();
  }
};

bool has(const Lines& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }

TEST(MainAuto, StationStepOnTheDemoTreeWritesTheLogAndEndsWithZero) {
  AutoTree t;
  const std::string before = testsupport::readfile(t.cfg);
  Lines log;
  EXPECT_EQ(t.run({"autostn", t.cfg.string()}, log), 0) << testing::PrintToString(log);
  EXPECT_TRUE(has(log, "Finished creating and sorting new station files."));
  EXPECT_TRUE(has(log, "Finished adding new station data to provisional databases."));
  // The log beside the configuration, line for line in CRLF.
  std::string want;
  for (const auto& l : log) want += l + "\r\n";
  EXPECT_EQ(testsupport::readfile(t.top / "logfile.txt"), want);
  // Both lakes got their stations' data.
  for (const char* f : {"SUP/PROVSNAL.SUP", "SUP/EPRVSNAL.SUP", "ERI/PROVSNAL.ERI", "ERI/EPRVSNAL.ERI"}) {
    EXPECT_FALSE(testsupport::readlines(t.top / f).empty()) << f;
  }
  // A configuration from the command line is not written back, nor is the store.
  EXPECT_EQ(testsupport::readfile(t.cfg), before);
  EXPECT_FALSE(fs::exists(t.store.file()));
}

TEST(MainAuto, AFailedStationStepSkipsThePlotsAndEndsWithOne) {
  AutoTree t;
  testsupport::writefile(t.top / "ERI" / "STANDIN.CFG", "FAIL=prvsnal_\r\n");
  Lines log;
  EXPECT_EQ(t.run({"AUTOSTN", "AUTOPLOT", "ALL", t.cfg.string()}, log), 1) << testing::PrintToString(log);
  for (const char* lake : {"SUP", "ERI"}) {
    for (const auto& e : fs::directory_iterator(t.top / lake)) {
      EXPECT_NE(e.path().extension(), ".WMF") << e.path();
    }
  }
  EXPECT_TRUE(fs::exists(t.top / "logfile.txt"));
}

// The graph files of a lake directory.
Lines graphs(const fs::path& dir) {
  Lines n;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".WMF" || ext == ".BMP") n.push_back(e.path().filename().string());
  }
  std::sort(n.begin(), n.end());
  return n;
}

TEST(MainAuto, TheWholeChainOnTwoLakes) {
  AutoTree t;
  const std::string before = testsupport::readfile(t.cfg);
  Lines log;
  EXPECT_EQ(t.run({"AUTOSTN", "AUTOFCST", "AUTOPLOT", "ALL", t.cfg.string()}, log), 0)
      << testing::PrintToString(log);
  for (const char* line : {"Finished creating and sorting new station files.",
                           "Finished adding new station data to provisional databases.", "Forecast programs finished."}) {
    EXPECT_TRUE(has(log, line)) << line;
  }
  for (const char* lake : {"SUP", "ERI"}) {
    const fs::path dir = t.top / lake;
    EXPECT_TRUE(fs::exists(dir / ("EVP" + std::string(lake) + ".ZIP"))) << lake;
    EXPECT_TRUE(fs::exists(dir / ("RUN" + std::string(lake) + ".ZIP"))) << lake;
    for (const char* table : {"OTLKYEAR.PRN", "OTLKMNTH.PRN", "OTLKQMON.PRN", "OTLKWKLY.PRN", "OTLKDALY.PRN"}) {
      ASSERT_TRUE(fs::exists(dir / table)) << lake << " " << table;
      EXPECT_EQ(demo::checktable(dir / table), Lines{}) << lake << " " << table;
    }
    const Lines g = graphs(dir);
    EXPECT_FALSE(g.empty()) << lake;
    EXPECT_EQ(std::count_if(g.begin(), g.end(), [](const std::string& n) { return n.ends_with(".WMF"); }) * 2,
              static_cast<long>(g.size()))
        << lake;
  }
  std::string want;
  for (const auto& l : log) want += l + "\r\n";
  EXPECT_EQ(testsupport::readfile(t.top / "logfile.txt"), want);
  EXPECT_EQ(testsupport::readfile(t.cfg), before);
  EXPECT_FALSE(fs::exists(t.store.file()));
}

// The user opens another page while the station step runs: the station
// page's failure is still the step's, so the forecast does not run and the
// program ends with 1.
TEST(MainAuto, AStepFailsWhateverBecomesOfItsPage) {
  AutoTree t;
  testsupport::writefile(t.top / "ERI" / "STANDIN.CFG", "FAIL=prvsnal_\r\n");
  bool switched = false;
  Lines log;
  EXPECT_EQ(t.run({"AUTOSTN", "AUTOFCST", t.cfg.string()}, log,
                  [&switched](tarv::MainWindow& w) {
                    if (switched || w.shell().RunningWorker() != tarv::TMyActiveWindow::AWStation) return;
                    w.loadpage(tarv::TMyActiveWindow::AWSimFile);
                    switched = true;
                  }),
            1)
      << testing::PrintToString(log);
  EXPECT_TRUE(switched);
  EXPECT_FALSE(has(log, "Forecast programs finished."));
  EXPECT_FALSE(has(log, "Forecast programs interrupted."));
  for (const char* lake : {"SUP", "ERI"}) EXPECT_FALSE(fs::exists(t.top / lake / "OTLKMNTH.PRN")) << lake;
}

// The user opens another page while the plot step writes its graphs: the
// graphs go on out of sight, every one is written, and the program ends.
TEST(MainAuto, APlotStepEndsWhateverBecomesOfItsPage) {
  AutoTree t;
  bool switched = false;
  Lines log;
  EXPECT_EQ(t.run({"AUTOFCST", "AUTOPLOT", "SUP", t.cfg.string()}, log,
                  [&switched, &t](tarv::MainWindow& w) {
                    // Once the plot page has written its first graph.
                    if (switched || w.shell().Page(tarv::TMyActiveWindow::AWView) == nullptr ||
                        graphs(t.top / "SUP").empty()) {
                      return;
                    }
                    w.loadpage(tarv::TMyActiveWindow::AWSimFile);
                    switched = true;
                  }),
            0)
      << testing::PrintToString(log);
  EXPECT_TRUE(switched);
  const Lines interrupted = graphs(t.top / "SUP");
  // The same graphs as a plot step that nobody disturbs.
  for (const std::string& g : interrupted) fs::remove(t.top / "SUP" / g);
  EXPECT_EQ(t.run({"AUTOPLOT", "SUP", t.cfg.string()}, log), 0) << testing::PrintToString(log);
  EXPECT_FALSE(interrupted.empty());
  EXPECT_EQ(interrupted, graphs(t.top / "SUP"));
}

TEST(MainAuto, AForecastFailureEndsWithOneAndNoGraphs) {
  AutoTree t;
  testsupport::writefile(t.top / "ERI" / "STANDIN.CFG", "FAIL=lumpstor_:3\r\n");
  Lines log;
  EXPECT_EQ(t.run({"AUTOFCST", "AUTOPLOT", "ALL", "PAUSEERROR", t.cfg.string()}, log), 1)
      << testing::PrintToString(log);
  EXPECT_TRUE(has(log, "Forecast programs interrupted."));
  EXPECT_EQ(graphs(t.top / "ERI"), Lines{});
  // The forecast's failure pauses before the close (nobody answers here:
  // the pause is logged and answered), the last lines of the log.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(Lines(log.end() - 2, log.end()),
            (Lines{"Dialog (message): Error in Tarv.  Pausing for you to see it.", "Dialog answer: OK"}));
  EXPECT_NE(testsupport::readfile(t.top / "logfile.txt").find("Pausing for you to see it."), std::string::npos);
}

TEST(MainAuto, AKilledRunLeavesItsLogSoFar) {
  AutoTree t(20);
  testsupport::EnvVar settings{"TARV_SETTINGS_FILE", t.store.file().string()};
  const fs::path logfile = t.top / "logfile.txt";
  testsupport::writefile(logfile, "The previous run.\r\n");
  const int pid = testsupport::startexecutable(fs::path(testsupport::bindir()) / "tarv",
                                               {"AUTOSTN", "AUTOFCST", t.cfg.string()}, t.top, t.tmp / "console.txt");
  ASSERT_GT(pid, 0);
  // Killed as a scheduler kills a run that takes too long: once the
  // forecast run is under way.
  std::string text;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (text.find("Processing basin : ") == std::string::npos && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    text = testsupport::readfile(logfile);
  }
  ::kill(pid, SIGKILL);
  EXPECT_EQ(testsupport::waitprogram(pid), -1) << "the run ended before it was killed";
  text = testsupport::readfile(logfile);
  // The run's own log, whole lines from its first, the station step's end
  // before the forecast's beginning.
  EXPECT_EQ(text.find("The previous run."), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\n"));
  const std::size_t stn = text.find("\r\nFinished creating and sorting new station files.\r\n");
  ASSERT_NE(stn, std::string::npos) << text;
  EXPECT_LT(text.find("Beginning to process station data...\r\n"), stn);
  EXPECT_LT(stn, text.find("\r\nProcessing basin : "));
  EXPECT_EQ(text.find("Forecast programs finished."), std::string::npos) << "the run ended before it was killed";
}

// A run whose address space is limited (ulimit -v, here set by prlimit)
// below what a run needs is refused at the start, the limit and the least a
// run needs named on standard error, with 1, before it locks or writes
// anything of the tree; and above that, runs as any other.
TEST(MainAuto, UnderTooSmallAnAddressSpaceARunIsRefusedBeforeItTouchesTheTree) {
  if (!testsupport::allocationfailurethrows()) GTEST_SKIP() << "a sanitizer's runtime needs an unbounded address space";
  AutoTree t;
  testsupport::EnvVar settings{"TARV_SETTINGS_FILE", t.store.file().string()};
  const fs::path tarv = fs::path(testsupport::bindir()) / "tarv", console = t.tmp / "console.txt";
  const std::string before = testsupport::readfile(t.cfg);
  // The run under a limit of mib MiB: its exit code.
  const auto run = [&](int mib, const std::vector<std::string>& steps) {
    std::vector<std::string> args{"--as=" + std::to_string(std::int64_t{mib} << 20), tarv.string()};
    args.insert(args.end(), steps.begin(), steps.end());
    args.push_back(t.cfg.string());
    return testsupport::runexecutable("/usr/bin/prlimit", args, t.top, console);
  };
  for (const int mib : {160, 380}) {
    const int rc = run(mib, {"AUTOSTN", "AUTOFCST"});
    EXPECT_EQ(rc, 1) << mib;
    EXPECT_NE(testsupport::readfile(console).find("tarv: Tarv cannot run with its address space limited to " +
                                                  std::to_string(mib) + " MB (ulimit -v " +
                                                  std::to_string(mib * 1024) +
                                                  "): a run needs at least 384 MB (ulimit -v 393216).\n"),
              std::string::npos)
        << testsupport::readfile(console);
    EXPECT_FALSE(fs::exists(t.top / "logfile.txt")) << mib;
    EXPECT_EQ(testsupport::readfile(t.cfg), before);
  }
  EXPECT_EQ(run(400, {"AUTOSTN"}), 0) << testsupport::readfile(console);
  EXPECT_NE(testsupport::readfile(t.top / "logfile.txt")
                .find("Finished adding new station data to provisional databases."),
            std::string::npos);
}

TEST(MainAuto, ASecondRunOnTheTreeIsToldWhoHoldsItAndTouchesNothing) {
  AutoTree t;
  testsupport::EnvVar settings{"TARV_SETTINGS_FILE", t.store.file().string()};
  const fs::path tarv = fs::path(testsupport::bindir()) / "tarv", logfile = t.top / "logfile.txt";
  const int first = testsupport::startexecutable(tarv, {"AUTOSTN", "AUTOFCST", t.cfg.string()}, t.top,
                                                 t.tmp / "first.txt");
  ASSERT_GT(first, 0);
  // The first run holds the tree once its log has begun; it is held still
  // while the second one tries.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (testsupport::readfile(logfile).empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(first, SIGSTOP);
  const std::string firstlog = testsupport::readfile(logfile);
  ASSERT_FALSE(firstlog.empty());

  EXPECT_EQ(testsupport::runexecutable(tarv, {"AUTOPLOT", "ALL", t.cfg.string()}, t.top, t.tmp / "second.txt"), 1);
  const std::string said = testsupport::readfile(t.tmp / "second.txt");
  EXPECT_NE(said.find("The lake tree of " + t.top.string() + " is in use by another Tarv run (process " +
                      std::to_string(first) + ")."),
            std::string::npos)
      << said;
  EXPECT_EQ(testsupport::readfile(logfile), firstlog);
  EXPECT_EQ(graphs(t.top / "SUP"), Lines{});

  // The kernel lets go of the tree when its run dies: the next run goes ahead.
  ::kill(first, SIGKILL);
  EXPECT_EQ(testsupport::waitprogram(first), -1);
  EXPECT_EQ(testsupport::runexecutable(tarv, {"AUTOSTN", t.cfg.string()}, t.top, t.tmp / "third.txt"), 0);
  EXPECT_NE(testsupport::readfile(logfile).find("Finished adding new station data to provisional databases."),
            std::string::npos);
}

TEST(MainAuto, AnInteractiveRunIsRefusedTheTreeWhileAnotherWritesInIt) {
  AutoTree t;
  tarv::TTreeLock other;
  tarv::TTreeRefusal refusal;
  ASSERT_TRUE(other.Take(t.top, refusal));
  tarv::MainWindow w(t.store);
  ASSERT_TRUE(w.start({t.cfg.string()}));
  EXPECT_FALSE(w.program().MayStartWorker(tarv::TMyActiveWindow::AWForecast));
  const Lines log = w.loglines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Dialog (message): The lake tree of " + t.top.string() +
                             " is in use by another Tarv run (process " + std::to_string(::getpid()) + ").");
  other.Release();
  EXPECT_TRUE(w.program().MayStartWorker(tarv::TMyActiveWindow::AWForecast));
}

// Without a configuration among the arguments nothing runs and nothing is
// written: the previous run's logfile.txt beside the configuration that
// the settings store names stays as it was, and standard error says why.
TEST(MainAuto, SwitchWithoutConfigurationClosesAndEndsWithOne) {
  AutoTree t;
  ASSERT_TRUE(t.store.setconfigfile(t.cfg.string()));
  const std::string store = testsupport::readfile(t.store.file());
  const std::string cfg = testsupport::readfile(t.cfg);
  testsupport::writefile(t.top / "logfile.txt", "the previous run's log\r\n");
  Lines log;
  testing::internal::CaptureStderr();
  EXPECT_EQ(t.run({"AUTOSTN", "nothing.cfg"}, log), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testsupport::readfile(t.top / "logfile.txt"), "the previous run's log\r\n");
  EXPECT_NE(err.find("Error attempting to run Tarv.\nNo valid configuration file specified.\n"
                     "None of the arguments names an existing file: nothing was run and nothing was written.\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(testsupport::readfile(t.store.file()), store);
  EXPECT_EQ(testsupport::readfile(t.cfg), cfg);
  EXPECT_EQ(log, Lines{});
}

}  // namespace
