// The program object over a headless window and pages that record what is
// done to them: the order of the start, the close request, the close and
// the reaping of pages whose runs have ended.
#include "tarv/shell/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/headlesswindow.h"
#include "shell/startfixture.h"
#include "tarv/config/formcfgfile.h"
#include "tarv/forecast/fcstframe.h"
#include "tarv/forecast/simframe.h"
#include "tarv/plots/plotframe.h"
#include "tarv/runtime/statuswindow.h"
#include "tarv/runtime/worker.h"
#include "tarv/shell/pagemodels.h"
#include "testsupport/dates.h"
#include "testsupport/diskfull.h"
#include "testsupport/envvar.h"
#include "testsupport/lakefiles.h"
#include "testsupport/plotlake.h"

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

// Every kind's page a FakePage.
tarv::TPageKinds fakepages(Pages& p) {
  const auto fake = [&p](TMyActiveWindow k) {
    return [&p, k](tarv::Program&) -> std::unique_ptr<tarv::TShellPage> { return std::make_unique<FakePage>(p, k); };
  };
  return {fake(TMyActiveWindow::AWStation), fake(TMyActiveWindow::AWSimFile), fake(TMyActiveWindow::AWForecast),
          fake(TMyActiveWindow::AWView), fake(TMyActiveWindow::AWOutlook)};
}

struct ProgramFixture {
  testsupport::TempDir tmp;
  testsupport::EnvVar creds{"TARV_CREDENTIALS_FILE", (tmp / "Tarv.credentials").string()};
  tarv::SettingsStore store{tmp / "home" / "Vorne" / "Tarv.ini"};
  fs::path cfg = tmp / "t" / "Tarv.CFG";
  Pages pages;
  HeadlessWindow window;
  tarv::Program program{{window, window.gui, window, nullptr, fakepages(pages)}, store};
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
  // The configuration names these lake directories, Lake Superior's first.
  void lakes(const std::vector<fs::path>& dirs) {
    tarv::TMyCfgInfo c = readback();
    for (std::size_t k = 0; k < dirs.size(); ++k) c.Dirs.LakeDirs[static_cast<int>(k) + 1] = tarv::CfgPath(dirs[k].string());
    tarv::TCfgFile f = cfgfile(tmp);
    ASSERT_TRUE(f.WriteCfgFile(cfg, c));
  }
  bool logged(const std::string& line) const {
    const Lines& l = program.LogLines();
    return std::find(l.begin(), l.end(), line) != l.end();
  }
};

// The first line of what a run is told when another one holds Folder.
std::string busy(const fs::path& folder) {
  return "Dialog (message): The lake tree of " + folder.string() + " is in use by another Tarv run (process " +
         std::to_string(::getpid()) + ").";
}

// Another run's try at a folder: true when it got it (and let go).
bool othergets(const fs::path& folder) {
  tarv::TTreeLock other;
  tarv::TTreeRefusal r;
  return other.Take(folder, r);
}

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
  tarv::TTreeRefusal refusal;
  ASSERT_TRUE(other.Take(f.cfg.parent_path(), refusal));
  EXPECT_FALSE(f.program.Start({"AUTOSTN", f.cfg.string()}, f.tmp.path(), false));
  EXPECT_TRUE(f.window.hidden);
  ASSERT_TRUE(f.window.rununtil([&f] { return f.closes == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(f.program.ExitCode(), 1);
  EXPECT_EQ(f.program.LogLines().front(), busy(f.cfg.parent_path()));
  EXPECT_EQ(testsupport::readfile(f.cfg.parent_path() / "logfile.txt"), "the other run's log\r\n");
  EXPECT_TRUE(f.pages.events.empty());
}

// Two configurations in different folders that name one lake directory
// exclude each other: an automatic run of the second is told who holds the
// lake directory (its parent, which holds FORECAST.CFG) and closes with exit code 1, writing nothing; an
// interactive one starts no worker. Once the first has closed, the second's
// worker holds the lake directory while it runs, and lets go of it after.
TEST(Program, TwoConfigurationsNamingOneLakeDirectoryExcludeEachOther) {
  ProgramFixture a, b, c;
  const fs::path sup = a.tmp / "lakes" / "SUP";
  fs::create_directories(sup);
  for (ProgramFixture* f : {&a, &b, &c}) f->lakes({sup});
  ASSERT_TRUE(a.program.Start({"AUTOSTN", a.cfg.string()}, a.tmp.path(), false));

  EXPECT_FALSE(b.program.Start({"AUTOSTN", b.cfg.string()}, b.tmp.path(), false));
  ASSERT_TRUE(b.window.rununtil([&b] { return b.closes == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(b.program.ExitCode(), 1);
  // The lake directory's parent (FORECAST.CFG) comes first.
  EXPECT_EQ(b.program.LogLines().front(), busy(sup.parent_path()));
  EXPECT_FALSE(fs::exists(b.cfg.parent_path() / "logfile.txt"));

  ASSERT_TRUE(c.program.Start({c.cfg.string()}, c.tmp.path(), true));
  c.program.ShowPlaced();
  c.program.LoadPage(TMyActiveWindow::AWStation);
  EXPECT_FALSE(c.program.MayStartWorker(TMyActiveWindow::AWStation));
  EXPECT_EQ(c.program.LogLines().front(), busy(sup.parent_path()));

  ASSERT_TRUE(a.program.CloseQuery());
  ASSERT_TRUE(c.program.MayStartWorker(TMyActiveWindow::AWStation));
  c.pages.running[TMyActiveWindow::AWStation] = true;
  EXPECT_FALSE(othergets(sup));
  EXPECT_FALSE(othergets(c.cfg.parent_path()));
  c.pages.running[TMyActiveWindow::AWStation] = false;
  c.program.PageChanged();
  EXPECT_TRUE(c.window.rununtil([&sup] { return othergets(sup); }, std::chrono::seconds(10)));
}

// A folder the station step makes (a new destination of the station
// files, a new folder of the FTP download) is made before the lock is taken
// and held with the rest: of two configurations naming it, the second run
// is refused, automatic or interactive, although the folder did not exist.
TEST(Program, TwoConfigurationsNamingOneNewStationFolderExcludeEachOther) {
  for (const std::string source : {"mccfile", "ftp"}) {
    SCOPED_TRACE(source);
    ProgramFixture a, b, c;
    const fs::path made = a.tmp / "new" / "stn";
    for (ProgramFixture* f : {&a, &b, &c}) {
      tarv::TMyCfgInfo cfg = f->readback();
      cfg.Station.StnDatSrc = source;
      fs::create_directories(f->tmp / "stn");
      cfg.Station.StnDestDir = tarv::CfgPath(source == "ftp" ? (f->tmp / "stn").string() : made.string());
      cfg.Ftp.FTPEntries = cfg.Ftp.FTPEntryNum = 1;
      cfg.Ftp.FTPInfoArr[1].CfgName = "Daily";
      cfg.Ftp.FTPInfoArr[1].SaveAs = tarv::CfgPath(((source == "ftp" ? made : f->tmp / "dl") / "mcc.txt").string());
      tarv::TCfgFile file = cfgfile(f->tmp);
      ASSERT_TRUE(file.WriteCfgFile(f->cfg, cfg));
    }
    ASSERT_TRUE(a.program.Start({"AUTOSTN", a.cfg.string()}, a.tmp.path(), false));
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_FALSE(othergets(made));

    EXPECT_FALSE(b.program.Start({"AUTOSTN", b.cfg.string()}, b.tmp.path(), false));
    ASSERT_TRUE(b.window.rununtil([&b] { return b.closes == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(b.program.ExitCode(), 1);
    EXPECT_EQ(b.program.LogLines().front(), busy(made));

    ASSERT_TRUE(c.program.Start({c.cfg.string()}, c.tmp.path(), true));
    c.program.ShowPlaced();
    c.program.LoadPage(TMyActiveWindow::AWStation);
    EXPECT_FALSE(c.program.MayStartWorker(TMyActiveWindow::AWStation));
    EXPECT_EQ(c.program.LogLines().front(), busy(made));
    ASSERT_TRUE(a.program.CloseQuery());
  }
}

// The folder a configuration spells with blanks at its end is the folder
// the automatic run makes and locks: another configuration that spells it
// without them, or with more, is refused it.
TEST(Program, AStationFolderSpelledWithBlanksIsTheOneMadeAndLocked) {
  ProgramFixture a, b;
  const fs::path made = a.tmp / "new" / "stn";
  for (auto [f, blanks] : {std::pair{&a, " "}, std::pair{&b, "   "}}) {
    tarv::TMyCfgInfo cfg = f->readback();
    cfg.Station.StnDatSrc = "mccfile";
    cfg.Station.StnDestDir = tarv::CfgPath(made.string() + blanks);
    tarv::TCfgFile file = cfgfile(f->tmp);
    ASSERT_TRUE(file.WriteCfgFile(f->cfg, cfg));
  }
  ASSERT_TRUE(a.program.Start({"AUTOSTN", a.cfg.string()}, a.tmp.path(), false));
  EXPECT_EQ(a.program.Global().GlobalCfgInfo.Station.StnDestDir.Text(), made.string());
  EXPECT_TRUE(a.logged("Dialog (message): New directory " + made.string() + "/ was created."));
  EXPECT_EQ(std::distance(fs::directory_iterator(made.parent_path()), fs::directory_iterator()), 1);
  EXPECT_FALSE(othergets(made));
  EXPECT_FALSE(b.program.Start({"AUTOSTN", b.cfg.string()}, b.tmp.path(), false));
  ASSERT_TRUE(b.window.rununtil([&b] { return b.closes == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(b.program.LogLines().front(), busy(made));
  ASSERT_TRUE(a.program.CloseQuery());
}

// An automatic run refused its tree leaves nothing of its making: the
// folders it made for the station step go again, and it says nothing of
// them. Once the tree is free, a run makes them and says so.
TEST(Program, ARefusedAutomaticRunTakesBackTheFoldersItMade) {
  ProgramFixture a, b;
  const fs::path dest = a.tmp / "x" / "y" / "z";
  for (ProgramFixture* f : {&a, &b}) {
    tarv::TMyCfgInfo cfg = f->readback();
    cfg.Station.StnDatSrc = "mccfile";
    cfg.Station.StnDestDir = tarv::CfgPath(dest.string());
    tarv::TCfgFile file = cfgfile(f->tmp);
    ASSERT_TRUE(file.WriteCfgFile(f->cfg, cfg));
  }
  {
    tarv::TTreeLock other;
    tarv::TTreeRefusal refusal;
    ASSERT_TRUE(other.Take(a.cfg.parent_path(), refusal));
    EXPECT_FALSE(a.program.Start({"AUTOSTN", a.cfg.string()}, a.tmp.path(), false));
    ASSERT_TRUE(a.window.rununtil([&a] { return a.closes == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(a.program.ExitCode(), 1);
    EXPECT_FALSE(fs::exists(a.tmp / "x"));
    EXPECT_EQ(a.program.LogLines(), (Lines{busy(a.cfg.parent_path()),
                                           "Dialog (message): Nothing was done; wait until it is finished.",
                                           "Dialog answer: OK"}));
  }
  ASSERT_TRUE(b.program.Start({"AUTOSTN", b.cfg.string()}, b.tmp.path(), false));
  EXPECT_TRUE(fs::is_directory(dest));
  EXPECT_TRUE(b.logged("Dialog (message): New directory " + dest.string() + "/ was created."));
  ASSERT_TRUE(b.program.CloseQuery());
}

// The text of lines as standard error shows them.
std::string stderrlines(const Lines& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  return t;
}

// An automatic run whose logfile.txt cannot be made (a folder stands at its
// name) says so on standard error, naming the file and why, and its log
// goes on there, each line once: a dialog's lines, which a dialog nobody
// answers writes there itself, too.
TEST(Program, ALogFileThatCannotBeMadeIsToldAndTheLogGoesToStandardError) {
  ProgramFixture f;
  const fs::path log = f.cfg.parent_path() / "logfile.txt";
  fs::create_directory(log);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(f.program.Start({"AUTOSTN", f.cfg.string()}, f.tmp.path(), false));
  f.program.appendlogline("a status line");
  f.program.Dlgs().message("told");
  f.program.appendlogline("Subbasin 1");
  f.program.replacelastlogline("Subbasin 2");
  EXPECT_TRUE(f.program.CloseQuery());
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string told = "The log file " + log.string() + " cannot be written: " +
                           std::generic_category().message(EISDIR) + ". The log goes to standard error instead.";
  EXPECT_EQ(err, stderrlines({told, "a status line", "Dialog (message): told", "Dialog answer: OK", "Subbasin 1",
                              "Subbasin 2"}));
  EXPECT_EQ(f.program.LogLines(), (Lines{told, "a status line", "Dialog (message): told", "Dialog answer: OK",
                                         "Subbasin 2"}));
  EXPECT_TRUE(fs::is_directory(log));
}

// logfile.txt that can no longer be written (a full disk) is told on
// standard error with its reason; the lines it lacks, and every line after,
// go there. At the close the whole log is written once more.
TEST(Program, ALogFileThatCannotBeWrittenIsToldAndTheLogGoesToStandardError) {
  ProgramFixture f;
  const fs::path log = f.cfg.parent_path() / "logfile.txt";
  ASSERT_TRUE(f.program.Start({"AUTOSTN", f.cfg.string()}, f.tmp.path(), false));
  f.program.appendlogline(std::string(500, 'x'));
  ASSERT_TRUE(f.window.rununtil([&] { return fs::file_size(log) > 500; }, std::chrono::seconds(10)));
  const std::string told = "The log file " + log.string() + " cannot be written: " +
                           std::generic_category().message(EFBIG) + ". The log goes to standard error instead.";
  testing::internal::CaptureStderr();
  {
    const testsupport::DiskFull full(static_cast<rlim_t>(fs::file_size(log) + 5));
    f.program.appendlogline("a line the disk has no room for");
    ASSERT_TRUE(f.window.rununtil([&] { return f.logged(told); }, std::chrono::seconds(10)));
  }
  f.program.appendlogline("after");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), stderrlines({"a line the disk has no room for", told, "after"}));
  EXPECT_TRUE(f.program.CloseQuery());
  EXPECT_EQ(testsupport::readfile(log), testsupport::crlf(f.program.LogLines()));
}

// A tree whose lock cannot be taken is not written: an automatic run is
// told which folder and why, writes no log and ends with exit code 1; an
// interactive one starts no worker.
TEST(Program, ATreeThatCannotBeLockedIsNotWritten) {
  ProgramFixture a, b;
  const fs::path notafolder = a.tmp / "SUP";
  testsupport::writefile(notafolder, "a file\n");
  a.lakes({notafolder});
  b.lakes({notafolder});
  const std::string told = "Dialog (message): The lake tree of " + notafolder.string() + " cannot be locked: " +
                           std::generic_category().message(ENOTDIR) + ".";
  EXPECT_FALSE(a.program.Start({"AUTOSTN", a.cfg.string()}, a.tmp.path(), false));
  ASSERT_TRUE(a.window.rununtil([&a] { return a.closes == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(a.program.ExitCode(), 1);
  EXPECT_EQ(a.program.LogLines().front(), told);
  EXPECT_FALSE(fs::exists(a.cfg.parent_path() / "logfile.txt"));

  ASSERT_TRUE(b.program.Start({b.cfg.string()}, b.tmp.path(), true));
  b.program.ShowPlaced();
  EXPECT_FALSE(b.program.MayStartWorker(TMyActiveWindow::AWForecast));
  EXPECT_EQ(b.program.LogLines().front(), told);
}

// The graph output of the plot page: the calls it gets.
struct GraphFiles : tarv::TGraphOutput {
  Lines calls;
  bool WriteGraphFile(const tarv::TGraphDescription&, tarv::TGraphFileKind, const std::string& f) override {
    calls.push_back(f);
    return true;
  }
  bool CopyGraph(const tarv::TGraphDescription&, tarv::TGraphFileKind) override { return true; }
  bool PrintGraph(const tarv::TGraphDescription&, bool, const std::string& pdf) override {
    calls.push_back(pdf);
    return true;
  }
};

struct HandTimer : tarv::TPageTimer {
  bool on = false;
  void Start(int) override { on = true; }
  void Stop() override { on = false; }
};

// What a page writes itself waits for the tree: while another run holds a
// lake directory, the SIMULATE page's Create and the plot page's graph
// files, prints and exports write nothing and the user is told who holds
// it; once it is free they write, and an all-plots run holds the lake
// directory until its last graph.
TEST(Program, APagesOwnWritingIsRefusedWhileAnotherRunHoldsTheTree) {
  ProgramFixture f;
  auto stc = plotlake::SandorLake(plotlake::lakespec({15, 3, 2015}, 2));
  ASSERT_TRUE(stc.sandor({"month", "quiet"}));
  const fs::path sup = f.tmp / "SUP", stcdir = fs::path(stc.dir()).parent_path();
  testsupport::writesimlake(sup, "SUP", {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  f.lakes({sup, {}, {}, {}, stcdir});
  ASSERT_TRUE(f.program.Start({f.cfg.string()}, f.tmp.path(), true));
  f.program.ShowPlaced();
  tarv::TMyCfgInfo& cfg = f.program.Global().GlobalCfgInfo;
  cfg.Simulate.SimFileLakesOn[1] = true;
  cfg.Simulate.SimFileFcstStart = "EndOfProvisionalData";
  cfg.Simulate.SimFileOtlkStart = "MatchFcstStart";
  cfg.Simulate.SimFileFcstLen = 12;
  cfg.Plot.PlotInfo.NumHVals = 12;
  cfg.Plot.PlotInfo.LakeName = "St. Clair";
  const auto simpage = tarv::MakeSimulatePage(f.program.Context(), [] { return testsupport::seq(28, 2, 2014); });
  tarv::TSimFileFrame& sim = *simpage;
  GraphFiles out;
  HandTimer timer;
  const auto plotpage = tarv::MakePlotPage(f.program.Context(), out, timer);
  tarv::TPltFrame& plot = *plotpage;
  ASSERT_TRUE(plot.Loaded());

  // Another run of the configuration.
  tarv::TTreeLock other;
  tarv::TTreeRefusal r;
  const fs::path top = f.cfg.parent_path();
  ASSERT_TRUE(other.Take(top, r));
  sim.BtnCreateFileClick();
  EXPECT_FALSE(fs::exists(sup / "SIMULATE"));
  EXPECT_TRUE(f.logged(busy(top)));
  f.program.ClearLog();
  plot.BtnOnePlotClick(tarv::TPlotButton::BtnWmfOne);
  plot.BtnOnePlotClick(tarv::TPlotButton::BtnPrintOne);
  plot.BtnAllPlotsClick(tarv::TPlotButton::BtnBmpAll);
  EXPECT_FALSE(plot.ExportGraph({tarv::TGraphFileKind::PDF, false, "mine"}));
  EXPECT_FALSE(timer.on);
  EXPECT_EQ(out.calls, Lines{});
  EXPECT_FALSE(plot.PlotsSuccessful);
  EXPECT_EQ(std::count(f.program.LogLines().begin(), f.program.LogLines().end(), busy(top)), 4);

  other.Release();
  sim.BtnCreateFileClick();
  EXPECT_TRUE(fs::exists(sup / "SIMULATE"));
  EXPECT_TRUE(plot.ExportGraph({tarv::TGraphFileKind::PDF, false, "mine"}));
  EXPECT_EQ(out.calls, Lines{stc.dir() + "mine.PDF"});
  // The tree is let go once the writing is done.
  EXPECT_TRUE(othergets(sup));
  plot.BtnAllPlotsClick(tarv::TPlotButton::BtnWmfAll);
  ASSERT_TRUE(timer.on);
  EXPECT_FALSE(othergets(stcdir));
  for (int i = 0; timer.on && i < 1000; ++i) plot.PlotTimerTimer();
  EXPECT_EQ(out.calls.size(), 1 + plot.Controls.DataTypes.size());
  EXPECT_TRUE(othergets(stcdir));
}

// Each kind of page opens the page its own maker gives, with the program;
// a kind without a maker, and AWNone, open none.
TEST(Program, EachKindOpensThePageOfItsOwnMaker) {
  ProgramFixture f;
  std::vector<TMyActiveWindow> made;
  const auto maker = [&f, &made](TMyActiveWindow k) {
    return [&f, &made, k](tarv::Program& p) -> std::unique_ptr<tarv::TShellPage> {
      EXPECT_EQ(&p, &f.program);
      made.push_back(k);
      return std::make_unique<FakePage>(f.pages, k);
    };
  };
  f.program.Pages() = {maker(TMyActiveWindow::AWStation), maker(TMyActiveWindow::AWSimFile),
                       maker(TMyActiveWindow::AWForecast), maker(TMyActiveWindow::AWView), {}};
  ASSERT_TRUE(f.program.Start({f.cfg.string()}, f.tmp.path(), true));
  for (const TMyActiveWindow k : {TMyActiveWindow::AWStation, TMyActiveWindow::AWSimFile,
                                  TMyActiveWindow::AWForecast, TMyActiveWindow::AWView}) {
    made.clear();
    EXPECT_NE(f.program.OpenPage(k), nullptr) << static_cast<int>(k);
    EXPECT_EQ(made, std::vector<TMyActiveWindow>{k});
  }
  made.clear();
  EXPECT_EQ(f.program.OpenPage(TMyActiveWindow::AWOutlook), nullptr);
  EXPECT_EQ(f.program.OpenPage(TMyActiveWindow::AWNone), nullptr);
  EXPECT_EQ(made, std::vector<TMyActiveWindow>{});
}

// The views' stand-ins for the program's pages without widgets.
struct ModelHosts {
  struct Station final : tarv::TStnFrameHost {
    // The program whose log the page clears, as its view clears it.
    tarv::Program* program = nullptr;
    void SetCaption(std::string_view) override {}
    void SetStatusText(std::string_view) override {}
    void ClearLog() override {
      if (program != nullptr) program->ClearLog();
    }
    bool ShowFtpDialog(tarv::TFormFTP&) override { return false; }
  } station;
  GraphFiles graphs;
  HandTimer timer;
  tarv::TPageHosts hosts{station, {}, nullptr, graphs, timer, [] { return testsupport::seq(28, 2, 2014); }};
};

// The SIMULATE page the program opens is the one its maker gives: loaded
// from the configuration (its lakes, the provisional data's end and the
// forecast start, the outlook start, the length, the years), so that
// leaving it writes the configuration's settings back as they were.
TEST(Program, TheSimulatePageOpensLoadedFromTheConfiguration) {
  ProgramFixture f;
  const fs::path sup = f.tmp / "SUP";
  testsupport::writesimlake(sup, "SUP", {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  tarv::TMyCfgInfo cfg = f.readback();
  cfg.Dirs.LakeDirs[1] = tarv::CfgPath(sup.string());
  cfg.Simulate.SimFileLakesOn[1] = true;
  tarv::StoreFcstStart(cfg.Simulate, "EndOfProvisionalData");
  cfg.Simulate.SimFileOtlkStart = "04/03";
  cfg.Simulate.SimFileFcstLen = 18;
  // Of the 59 years the record offers (1948 to 2006), 1950 and 1990.
  cfg.Simulate.SimFileYearsToUse = std::string(59, 'N');
  cfg.Simulate.SimFileYearsToUse[1950 - 1948] = cfg.Simulate.SimFileYearsToUse[1990 - 1948] = 'Y';
  tarv::TCfgFile file = cfgfile(f.tmp);
  ASSERT_TRUE(file.WriteCfgFile(f.cfg, cfg));
  ModelHosts views;
  f.program.Pages() = tarv::ModelPages(views.hosts);
  ASSERT_TRUE(f.program.Start({f.cfg.string()}, f.tmp.path(), true));
  const tarv::CfgSimulate before = f.program.Global().GlobalCfgInfo.Simulate;

  auto* sim = dynamic_cast<tarv::TSimFileFrame*>(f.program.OpenPage(TMyActiveWindow::AWSimFile));
  ASSERT_NE(sim, nullptr);
  EXPECT_EQ(sim->Controls.ProvEndCaption, "At End of Provisional Data (06/01/2020)");
  EXPECT_EQ(sim->FStartDate, testsupport::seq(1, 6, 2020));
  EXPECT_TRUE(sim->Controls.LakeBoxes[1]);
  EXPECT_TRUE(sim->Controls.OtlkStartCustom);
  EXPECT_EQ(sim->Controls.OMon, 4);
  EXPECT_EQ(sim->Controls.ODay, 3);
  EXPECT_EQ(sim->Controls.FLen, 18);

  std::vector<std::int32_t> chosen;
  for (const tarv::TSimYearBox& b : sim->Controls.YearBoxes) {
    if (b.Checked) chosen.push_back(b.Year);
  }
  EXPECT_EQ(chosen, (std::vector<std::int32_t>{1950, 1990}));

  f.program.LoadPage(TMyActiveWindow::AWNone);
  EXPECT_EQ(f.program.Global().GlobalCfgInfo.Simulate, before);
}

// A forecast worker that sends Says to the page's status window and runs
// until it is asked to stop.
class StoppableWorker final : public tarv::TFcstWorker {
 public:
  StoppableWorker(tarv::GuiThread& gui, int& starts, Lines Says = {})
      : starts_(starts), says_(std::move(Says)), worker_(gui) {}
  bool Start(const tarv::TFcstRunRequest& Request, EndHandler onend) override {
    ++starts_;
    return worker_.start(
        [this, box = Request.EditBoxHandle](const std::atomic<bool>& terminated) {
          for (const std::string& line : says_) tarv::SendMemoMessage(box, line);
          while (!terminated) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [this, onend] { onend(!worker_.terminated()); });
  }
  void Terminate() override { worker_.terminate(); }
  std::string RunningDir() const override { return {}; }

 private:
  int& starts_;
  Lines says_;
  tarv::Worker worker_;
};

// Without widgets, as in the window, a page's run asks the program and the
// page tells the program when it has changed: the forecast page's Start is
// refused while another run holds the tree (and starts nothing), and a
// close that waits for the page's run goes on once the run has ended.
TEST(Program, APagesRunAsksTheProgramAndTellsItWhenItEnds) {
  ProgramFixture f;
  const fs::path sup = f.tmp / "lakes" / "SUP";
  fs::create_directories(sup);
  f.lakes({sup});
  int starts = 0;
  f.program.Pages().Forecast = [&starts](tarv::Program& p) {
    return tarv::MakeForecastPage(p.Context(), p.CfgFile(), nullptr,
                                  std::make_unique<StoppableWorker>(p.Gui(), starts));
  };
  ASSERT_TRUE(f.program.Start({f.cfg.string()}, f.tmp.path(), true));
  f.program.ShowPlaced();
  auto* page = dynamic_cast<tarv::TFcstFrame*>(f.program.OpenPage(TMyActiveWindow::AWForecast));
  ASSERT_NE(page, nullptr);
  // What the opening left to do is done: from here on only the page tells
  // the program that it changed.
  f.window.rununtil([] { return false; }, std::chrono::milliseconds(200));

  {
    tarv::TTreeLock other;
    tarv::TTreeRefusal r;
    ASSERT_TRUE(other.Take(sup, r));
    page->BtnDoFcstClick();
    EXPECT_EQ(page->State(), tarv::RunState::idle);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(f.logged(busy(sup)));
  }
  page->BtnDoFcstClick();
  ASSERT_EQ(page->State(), tarv::RunState::running);
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(f.program.CloseQuery());
  EXPECT_TRUE(f.program.ClosePending());
  EXPECT_TRUE(f.window.rununtil([&f] { return f.closes == 1; }, std::chrono::seconds(10)));
}

// The station page opens on a fresh log, but not while another page's run
// goes on: then the log is that run's record (in the window the only one,
// no logfile.txt is written), and it keeps every line from the run's start.
// Once the run has ended, the station page clears the log again.
TEST(Program, TheStationPageKeepsTheLogWhileAnotherPagesRunGoesOn) {
  ProgramFixture f;
  const fs::path sup = f.tmp / "lakes" / "SUP";
  fs::create_directories(sup);
  f.lakes({sup});
  ModelHosts views;
  views.station.program = &f.program;
  f.program.Pages() = tarv::ModelPages(views.hosts);
  int starts = 0;
  const Lines said{"Running the station data of Lake Superior", "Writing SIMULATE file", "Processing year 1965"};
  f.program.Pages().Forecast = [&starts, &said](tarv::Program& p) {
    return tarv::MakeForecastPage(p.Context(), p.CfgFile(), nullptr,
                                  std::make_unique<StoppableWorker>(p.Gui(), starts, said));
  };
  ASSERT_TRUE(f.program.Start({f.cfg.string()}, f.tmp.path(), true));
  f.program.ShowPlaced();
  f.program.appendlogline("before the forecast");
  auto* fcst = dynamic_cast<tarv::TFcstFrame*>(f.program.OpenPage(TMyActiveWindow::AWForecast));
  ASSERT_NE(fcst, nullptr);
  fcst->BtnDoFcstClick();
  ASSERT_EQ(starts, 1);
  ASSERT_TRUE(f.window.rununtil([&] { return f.logged(said.back()); }, std::chrono::seconds(10)));
  Lines kept = f.program.LogLines();
  ASSERT_TRUE(f.logged("before the forecast"));

  // Opened while the forecast runs: the log stays whole, and the run's
  // later lines follow it.
  ASSERT_NE(dynamic_cast<tarv::TStnFrame*>(f.program.OpenPage(TMyActiveWindow::AWStation)), nullptr);
  EXPECT_EQ(f.program.LogLines(), kept);
  f.program.appendlogline("Processing year 1966");
  kept.push_back("Processing year 1966");
  ASSERT_EQ(f.program.OpenPage(TMyActiveWindow::AWForecast), fcst);
  fcst->BtnDoFcstClick();
  ASSERT_TRUE(f.window.rununtil([&] { return fcst->State() == tarv::RunState::idle; }, std::chrono::seconds(10)));
  const Lines& after = f.program.LogLines();
  ASSERT_GT(after.size(), kept.size());
  EXPECT_EQ(Lines(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(kept.size())), kept);
  EXPECT_EQ(after.back(), "Forecast programs interrupted.");

  // No run goes on: the station page clears the log as it opens.
  ASSERT_NE(f.program.OpenPage(TMyActiveWindow::AWStation), nullptr);
  EXPECT_EQ(f.program.LogLines(), Lines{});
}

// A second hold while a first lives keeps the first's folders: the
// configuration saved during the plot page's all-plots export leaves the
// lake directories locked until the export ends.
TEST(Program, ASecondHoldKeepsTheFoldersOfTheFirst) {
  ProgramFixture f;
  const fs::path sup = f.tmp / "lakes" / "SUP";
  fs::create_directories(sup);
  f.lakes({sup});
  ASSERT_TRUE(f.program.Start({f.cfg.string()}, f.tmp.path(), true));
  f.program.ShowPlaced();
  std::unique_ptr<tarv::TreeHold> plots = f.program.HoldTree(sup);
  ASSERT_TRUE(plots);
  std::unique_ptr<tarv::TreeHold> save = f.program.HoldFolder(f.cfg.parent_path());
  ASSERT_TRUE(save);
  EXPECT_FALSE(othergets(sup));
  save.reset();
  EXPECT_FALSE(othergets(sup));
  EXPECT_FALSE(othergets(f.cfg.parent_path()));
  plots.reset();
  EXPECT_TRUE(othergets(sup));
}

// The configuration is saved only into a folder no other run writes in:
// the configuration dialog's Save and the close's writing are refused
// (the user told who holds it), and the file stays as it was.
TEST(Program, TheConfigurationIsNotSavedIntoATreeAnotherRunHolds) {
  ProgramFixture f;
  ASSERT_TRUE(f.store.setconfigfile(f.cfg.string()));
  ASSERT_TRUE(f.program.Start({}, f.tmp.path(), true));
  f.program.ShowPlaced();
  const std::string before = testsupport::readfile(f.cfg);
  tarv::TTreeLock other;
  tarv::TTreeRefusal r;
  ASSERT_TRUE(other.Take(f.cfg.parent_path(), r));

  tarv::TFormCFGFile dialog(f.program.Global(), f.program.Dlgs(), f.program.CfgFile(),
                            [&f](const fs::path& folder) { return f.program.HoldFolder(folder); });
  dialog.InitialLoad();
  dialog.EditCfgName("Summer");
  dialog.BtnSaveClick();
  EXPECT_TRUE(dialog.CfgInfoIsDirty);
  EXPECT_EQ(testsupport::readfile(f.cfg), before);
  EXPECT_TRUE(f.logged(busy(f.cfg.parent_path())));

  f.window.now = {30, 40, 700, 600, tarv::TWindowState::wsNormal, 300, 260};
  EXPECT_TRUE(f.program.CloseQuery());
  EXPECT_EQ(testsupport::readfile(f.cfg), before);
}

// Print Log without a printer: the painted log replaces the PDF file beside
// the configuration, named in the log, while no other run writes there;
// refused, nothing is painted or written; a log that could not be painted
// is an error dialog.
TEST(Program, PrintLogWithoutAPrinterWritesThePdfWhileTheFolderIsFree) {
  ProgramFixture f;
  ASSERT_TRUE(f.program.Start({f.cfg.string()}, f.tmp.path(), true));
  f.program.ShowPlaced();
  const fs::path pdf = f.program.LogPdfFile();
  ASSERT_EQ(pdf.parent_path(), f.cfg.parent_path());
  int painted = 0;
  const auto paint = [&painted](const Lines& lines) -> std::optional<std::string> {
    ++painted;
    return "%PDF-" + std::to_string(lines.size());
  };
  {
    tarv::TTreeLock other;
    tarv::TTreeRefusal r;
    ASSERT_TRUE(other.Take(pdf.parent_path(), r));
    EXPECT_FALSE(f.program.WriteLogPdf(paint));
    EXPECT_EQ(painted, 0);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_TRUE(f.logged(busy(pdf.parent_path())));
  }
  f.program.ClearLog();
  f.program.appendlogline("one line");
  ASSERT_TRUE(f.program.WriteLogPdf(paint));
  EXPECT_EQ(testsupport::readfile(pdf), "%PDF-1");
  EXPECT_EQ(f.program.LogLines().back(), "No printer found; log written to PDF file: " + pdf.string());
  EXPECT_FALSE(f.program.WriteLogPdf([](const Lines&) { return std::optional<std::string>(); }));
  EXPECT_EQ(testsupport::readfile(pdf), "%PDF-1");
  EXPECT_TRUE(f.logged("Dialog (error): The log could not be written to PDF file: " + pdf.string()));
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
