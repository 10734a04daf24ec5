// The main window as the program's window: start, pages, one worker at a
// time, close, placement, the log's printing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSplitter>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mainform.h"
#include "pages.h"
#include "stationframe.h"
#include "demo/demotree.h"
#include "tarv/runtime/statuswindow.h"
#include "tarv/runtime/worker.h"
#include "testsupport/envvar.h"
#include "testsupport/tempdir.h"
#include "widgets.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using tarv::TMyActiveWindow;

// Handles the GUI thread's events until cond holds (false when it never
// did within a minute: the test then fails instead of hanging).
bool waitfor(const std::function<bool()>& cond) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(1);
  }
  return true;
}

bool haslog(const tarv::MainWindow& w, const std::string& line) {
  for (const std::string& l : w.loglines()) {
    if (l == line) return true;
  }
  return false;
}

using guitest::child;

void trigger(tarv::MainWindow& w, const char* action) {
  auto* a = w.findChild<QAction*>(QLatin1String(action));
  ASSERT_NE(a, nullptr) << action;
  a->trigger();
}

// The page views shown in the page area.
Lines shownpages(tarv::MainWindow& w) {
  Lines v;
  for (QWidget* c : w.pagearea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (c->isVisible()) v.push_back(c->objectName().toStdString());
  }
  return v;
}

// The station page's view in the page area (the view has no meta-object of
// its own: found by its C++ type).
tarv::StnFrameView* stnview(tarv::MainWindow& w) {
  for (QWidget* c : w.pagearea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (auto* v = dynamic_cast<tarv::StnFrameView*>(c)) return v;
  }
  return nullptr;
}

// A program tree: two lake folders, a station-file folder, the user's
// settings folder, and a configuration file that names them.
struct Tree {
  testsupport::TempDir tmp;
  testsupport::EnvVar creds{"TARV_CREDENTIALS_FILE", (tmp / "home" / "Tarv.credentials").string()};
  tarv::SettingsStore store{tmp / "home" / "Vorne" / "Tarv.ini"};
  fs::path cfg = tmp / "Tarv.CFG";

  Tree() {
    fs::create_directories(tmp / "SUP");
    fs::create_directories(tmp / "MIC");
    fs::create_directories(tmp / "src");
  }
  tarv::TMyCfgInfo config() const {
    tarv::TMyCfgInfo c;
    c.Dirs.CfgName = "Two lakes";
    c.Dirs.LakeDirs[1] = tarv::CfgPath((tmp / "SUP").string() + "/");
    c.Dirs.LakeDirs[2] = tarv::CfgPath((tmp / "MIC").string() + "/");
    c.Station.StnDatSrc = "existing";
    c.Station.StnSrcDir = tarv::CfgPath((tmp / "src").string() + "/");
    c.Station.StnDestDir = tarv::CfgPath((tmp / "src").string() + "/");
    c.Station.StnDoRun = true;
    c.Station.StnDoLake[1] = c.Station.StnDoLake[2] = true;
    c.Simulate.SimFileFcstLen = 12;
    c.Window.MainWinPosLeft = 30;
    c.Window.MainWinPosTop = 40;
    c.Window.MainWinWidth = 640;
    c.Window.MainWinHeight = 600;
    c.Window.TopPanelHeight = 300;
    c.Window.StatusBarMsgWidth = 350;
    c.Window.MainActiveWindow = TMyActiveWindow::AWSimFile;
    return c;
  }
  void writecfg(const fs::path& file, const tarv::TMyCfgInfo& c) {
    tarv::TCfgFileEnv env;
    env.ScreenWidth = 800;
    env.ScreenHeight = 600;
    tarv::TCfgFile f(env);
    ASSERT_TRUE(f.WriteCfgFile(file, c));
  }
  tarv::TMyCfgInfo readcfg(const fs::path& file) {
    tarv::TCfgFileEnv env;
    env.ScreenWidth = 800;
    env.ScreenHeight = 600;
    tarv::TCfgFile f(env);
    tarv::TMyCfgInfo c;
    EXPECT_TRUE(f.ReadCfgFile(file, c));
    return c;
  }
};

// A stand-in forecast page, for the page switches: its worker runs until it
// is asked to stop, and its end handler logs the forecast page's closing
// line. It records whether it was ever freed while its worker was busy.
struct FakeFcstRecord {
  bool freedunderworker = false;
  bool freed = false;
  int ends = 0;
};

class FakeFcstPage final : public tarv::TShellPage {
 public:
  FakeFcstPage(tarv::MainWindow& m, FakeFcstRecord& r)
      : main_(m),
        ctx_(m.pagecontext()),
        rec_(r),
        view_(new QWidget(m.pagearea())),
        box_(m.gui(), m.dialogs(), [&m](const std::string& t) { m.dispatcher().EBHiddenChange(t); }),
        worker_(m.gui()) {
    view_->setObjectName(QStringLiteral("FcstFrame"));
    view_->hide();
    m.pagearea()->layout()->addWidget(view_);
    m.global().FcstFrameHandle = 777;
  }
  ~FakeFcstPage() override {
    rec_.freed = true;
    rec_.freedunderworker = worker_.busy();
    delete view_;
  }
  // BtnDoFcstClick.
  bool start() {
    if (!ctx_.MayStartRun(TMyActiveWindow::AWForecast)) return false;
    main_.global().FinishedProcessingFcst = false;
    main_.global().EditBoxHandle = box_.handle();
    return worker_.start(
        [h = box_.handle()](const std::atomic<bool>& terminated) {
          tarv::SendMemoMessage(h, "Running selected forecasts...");
          while (!terminated) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [this] {
          ++rec_.ends;
          box_.ChangeViaWin(worker_.terminated() ? "Forecast programs interrupted." : "Forecast programs finished.");
          main_.global().FinishedProcessingFcst = true;
          ctx_.PageChanged();
        });
  }
  void SetVisible(bool v) override { view_->setVisible(v); }
  bool WorkerRunning() const override { return worker_.busy(); }
  void StopWorker() override { worker_.terminate(); }

 private:
  tarv::MainWindow& main_;
  // The program's page context: a page asks it whether its worker may
  // start, and tells it when its worker has ended.
  tarv::PageContext ctx_;
  FakeFcstRecord& rec_;
  QWidget* view_;
  tarv::StatusWindow box_;
  tarv::Worker worker_;
};

// The station page whose station step runs until it is asked to stop.
tarv::TStnFrameSteps blockingsteps(std::atomic<bool>& instep) {
  tarv::TStnFrameSteps s;
  s.StationStep = [&instep](const tarv::TMakeStnInfo&, std::int32_t h, tarv::Dialogs&, tarv::GuiThread&,
                            const std::atomic<bool>& terminated) {
    tarv::SendMemoMessage(h, "station step");
    instep = true;
    while (!terminated) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return false;
  };
  s.ProvisionalStep = [](const tarv::TAddPrvDataInfo&, std::int32_t, const std::atomic<bool>&) { return true; };
  return s;
}

// The program's pages, with the stand-in forecast page and a station page
// over blocking steps.
void fakepages(tarv::MainWindow& w, FakeFcstRecord& rec, std::atomic<bool>& instep,
               FakeFcstPage** fcst = nullptr) {
  tarv::TPageKinds pages = tarv::viewpages(w, blockingsteps(instep));
  pages.Forecast = [&w, &rec, fcst](tarv::Program&) {
    auto p = std::make_unique<FakeFcstPage>(w, rec);
    if (fcst) *fcst = p.get();
    return p;
  };
  w.pages() = std::move(pages);
}

}  // namespace

TEST(MainShell, StartsFromTheSettingsStoreWithPlacementAndLastPageAndWritesBackAtClose) {
  Tree t;
  t.writecfg(t.cfg, t.config());
  ASSERT_TRUE(t.store.setconfigfile(t.cfg.string()));
  {
    tarv::MainWindow w(t.store);
    ASSERT_TRUE(w.start({}));
    w.showplaced();
    QApplication::processEvents();
    EXPECT_EQ(w.global().ConfigFileName, t.cfg.string());
    EXPECT_TRUE(w.global().SaveCfgAtClose);
    EXPECT_EQ(w.pos(), QPoint(30, 40));
    EXPECT_EQ(w.size(), QSize(640, 600));
    EXPECT_EQ(w.pagearea()->height(), 300);
    EXPECT_EQ(w.placement().StatusBarWidth, 350);
    // The last page is open, its tool button marked.
    EXPECT_EQ(w.shell().ActiveWin(), TMyActiveWindow::AWSimFile);
    EXPECT_EQ(shownpages(w), Lines{"SimFileFrame"});
    EXPECT_TRUE(child<QToolButton>(w, "TBFcstSettings")->isChecked());
    EXPECT_FALSE(child<QToolButton>(w, "TBStation")->isChecked());

    // The user places the window anew and opens the station page.
    w.move(60, 70);
    w.resize(700, 580);
    QApplication::processEvents();
    trigger(w, "MM1_Stn_Add");
    EXPECT_TRUE(w.close());
  }
  const tarv::TMyCfgInfo back = t.readcfg(t.cfg);
  EXPECT_EQ(back.Dirs.CfgName, "Two lakes");
  EXPECT_EQ(back.Window.MainWinPosLeft, 60);
  EXPECT_EQ(back.Window.MainWinPosTop, 70);
  EXPECT_EQ(back.Window.MainWinWidth, 700);
  EXPECT_EQ(back.Window.MainWinHeight, 580);
  EXPECT_EQ(back.Window.MainActiveWindow, TMyActiveWindow::AWStation);
  EXPECT_GE(back.Window.TopPanelHeight, 250);
  // The store holds "ConfigFile" only.
  EXPECT_EQ(testsupport::readlines(t.store.file()), (Lines{"[Tarv]", "ConfigFile=" + t.cfg.string()}));

  // The next start opens where the last one ended.
  tarv::MainWindow again(t.store);
  ASSERT_TRUE(again.start({}));
  again.showplaced();
  QApplication::processEvents();
  EXPECT_EQ(again.pos(), QPoint(60, 70));
  EXPECT_EQ(again.size(), QSize(700, 580));
  EXPECT_EQ(again.pagearea()->height(), back.Window.TopPanelHeight);
  EXPECT_EQ(shownpages(again), Lines{"StnFrame"});
}

TEST(MainShell, CommandLineConfigurationIsMadeAbsoluteAndNotWrittenBack) {
  Tree t;
  t.writecfg(t.cfg, t.config());
  ASSERT_TRUE(t.store.setconfigfile(t.cfg.string()));
  fs::create_directories(t.tmp / "run");
  tarv::TMyCfgInfo fall = t.config();
  fall.Dirs.CfgName = "Fall";
  fall.Window.MainActiveWindow = TMyActiveWindow::AWOutlook;
  t.writecfg(t.tmp / "run" / "fall.cfg", fall);
  const std::string before = testsupport::readfile(t.tmp / "run" / "fall.cfg");
  const std::string storebefore = testsupport::readfile(t.store.file());
  {
    tarv::MainWindow w(t.store);
    ASSERT_TRUE(w.start({"run/fall.cfg"}));  // the test runs in tmp
    w.showplaced();
    QApplication::processEvents();
    EXPECT_EQ(w.global().ConfigFileName, (t.tmp / "run" / "fall.cfg").string());
    EXPECT_EQ(w.global().GlobalCfgInfo.Dirs.CfgName, "Fall");
    EXPECT_FALSE(w.global().SaveCfgAtClose);
    EXPECT_EQ(shownpages(w), Lines{"FormOtlk"});
    w.move(90, 90);
    trigger(w, "MM1_App_Exit");  // Exit closes like the window's button
    EXPECT_FALSE(w.isVisible());
  }
  EXPECT_EQ(testsupport::readfile(t.tmp / "run" / "fall.cfg"), before);
  EXPECT_EQ(testsupport::readfile(t.store.file()), storebefore);
}

TEST(MainShell, MovingTheSplitterWritesACommandLineConfigurationBackAtClose) {
  Tree t;
  t.writecfg(t.cfg, t.config());
  {
    tarv::MainWindow w(t.store);
    ASSERT_TRUE(w.start({t.cfg.string()}));
    w.showplaced();
    QApplication::processEvents();
    EXPECT_FALSE(w.global().SaveCfgAtClose);
    auto* split = child<QSplitter>(w, "Splitter1");
    ASSERT_NE(split, nullptr);
    const QList<int> sizes = split->sizes();
    split->setSizes({270, sizes[0] + sizes[1] - 270});
    emit split->splitterMoved(270, 1);
    EXPECT_TRUE(w.global().SaveCfgAtClose);
    EXPECT_EQ(w.global().GlobalCfgInfo.Window.TopPanelHeight, 270);
    EXPECT_TRUE(w.close());
  }
  EXPECT_EQ(t.readcfg(t.cfg).Window.TopPanelHeight, 270);
  EXPECT_EQ(t.store.configfile(), t.cfg.string());
}

TEST(MainShell, ArgumentsWithoutAConfigurationCloseTheHiddenWindowWritingNothing) {
  Tree t;
  tarv::MainWindow w(t.store);
  bool closed = false;
  w.setonclosed([&closed] { closed = true; });
  EXPECT_FALSE(w.start({"nothing.cfg"}));
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(haslog(w, "Dialog (message): Error attempting to run Tarv."));
  ASSERT_TRUE(waitfor([&closed] { return closed; }));
  EXPECT_FALSE(fs::exists(t.store.file()));
  EXPECT_FALSE(fs::exists(t.tmp / "home" / "Vorne" / "Tarv.CFG"));
}

TEST(MainShell, WithoutAnyConfigurationTheDefaultGoesToTheUsersFolder) {
  Tree t;
  {
    tarv::MainWindow w(t.store);
    ASSERT_TRUE(w.start({}));
    w.showplaced();
    QApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(475, 565));
    EXPECT_TRUE(shownpages(w).empty());
    EXPECT_TRUE(w.close());
  }
  const fs::path made = t.tmp / "home" / "Vorne" / "Tarv.CFG";
  EXPECT_TRUE(fs::exists(made));
  EXPECT_EQ(t.store.configfile(), made.string());
}

TEST(MainShell, EveryPageOpensFromMenuAndToolBarOneAtATime) {
  Tree t;
  t.writecfg(t.cfg, t.config());
  tarv::MainWindow w(t.store);
  ASSERT_TRUE(w.start({t.cfg.string()}));
  w.showplaced();
  QApplication::processEvents();
  struct Step {
    const char* how;  // an action or a tool button
    bool button;
    TMyActiveWindow kind;
    Lines shown;
  };
  const std::vector<Step> steps = {
      {"MM1_Stn_Add", false, TMyActiveWindow::AWStation, {"StnFrame"}},
      {"TBFcstSettings", true, TMyActiveWindow::AWSimFile, {"SimFileFrame"}},
      {"TBStation", true, TMyActiveWindow::AWStation, {"StnFrame"}},
      {"MM1_Fcst_Run", false, TMyActiveWindow::AWForecast, {"FcstFrame"}},
      {"TBPlots", true, TMyActiveWindow::AWView, {"PltFrame"}},
      // Disabled in the menu: nothing happens.
      {"MM1_Fcst_Settings", false, TMyActiveWindow::AWView, {"PltFrame"}},
      {"TBFcstSettings", true, TMyActiveWindow::AWSimFile, {"SimFileFrame"}},
      {"MM1_View_Plot", false, TMyActiveWindow::AWView, {"PltFrame"}},
      {"TBRunFcst", true, TMyActiveWindow::AWForecast, {"FcstFrame"}},
  };
  for (const Step& s : steps) {
    if (s.button) {
      child<QToolButton>(w, s.how)->click();
    } else {
      trigger(w, s.how);
    }
    QApplication::processEvents();
    EXPECT_EQ(w.shell().ActiveWin(), s.kind) << s.how;
    EXPECT_EQ(shownpages(w), s.shown) << s.how;
    // Only the shown page lives.
    EXPECT_EQ(w.pagearea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
              static_cast<qsizetype>(s.shown.size()))
        << s.how;
  }
  w.loadpage(TMyActiveWindow::AWOutlook);
  EXPECT_EQ(shownpages(w), Lines{"FormOtlk"});
  // Disabled as the menu shows them.
  EXPECT_FALSE(child<QToolButton>(w, "TBOutlooks")->isEnabled());
  EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("MM1_View_Tables"))->isEnabled());
  // Configuration dialog and about box: nobody to see them, logged.
  trigger(w, "MM1_App_CFG");
  EXPECT_TRUE(haslog(w, "Dialog (Configuration File): shown"));
  trigger(w, "MM1_Help_About");
  EXPECT_TRUE(haslog(w, "Dialog (About): Vorne Tarv"));
  // Clear Log.
  child<QPushButton>(w, "BtnClearLog")->click();
  EXPECT_TRUE(w.loglines().empty());
}

TEST(MainShell, NewConfigurationReachesTheOpenPages) {
  Tree t;
  t.writecfg(t.cfg, t.config());
  tarv::MainWindow w(t.store);
  ASSERT_TRUE(w.start({t.cfg.string()}));
  w.showplaced();
  QApplication::processEvents();
  // The SIMULATE page takes the new length and does not put its old one back.
  w.global().GlobalCfgInfo.Simulate.SimFileFcstLen = 24;
  w.handovercfg();
  w.loadpage(TMyActiveWindow::AWStation);
  EXPECT_EQ(w.global().GlobalCfgInfo.Simulate.SimFileFcstLen, 24);
  // The station page takes WM_NEWCFGFILE.
  fs::create_directories(t.tmp / "other");
  w.global().GlobalCfgInfo.Station.StnSrcDir = tarv::CfgPath((t.tmp / "other").string() + "/");
  w.handovercfg();
  auto* page = stnview(w);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->model().Controls().EBStnDir, (t.tmp / "other").string() + "/");
  w.loadpage(TMyActiveWindow::AWSimFile);
  EXPECT_EQ(w.global().GlobalCfgInfo.Station.StnSrcDir.Text(), (t.tmp / "other").string() + "/");
}

TEST(MainShell, PrintLogWritesAPdfBesideTheConfigurationAndNamesIt) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer exists here";
  Tree t;
  t.writecfg(t.cfg, t.config());
  tarv::MainWindow w(t.store);
  ASSERT_TRUE(w.start({t.cfg.string()}));
  w.showplaced();
  for (int i = 0; i < 150; ++i) w.appendlogline("Line " + std::to_string(i));  // more than a page
  const fs::path pdf = t.tmp / "TarvLog.PDF";
  {
    // Not while another run writes in the configuration's folder.
    tarv::TTreeLock other;
    tarv::TTreeRefusal r;
    ASSERT_TRUE(other.Take(t.tmp.path(), r));
    EXPECT_FALSE(w.printlog());
    EXPECT_FALSE(fs::exists(pdf));
    const Lines log = w.loglines();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Dialog (message): The lake tree of " + t.tmp.path().string() +
                            " is in use by another Tarv run (process " + std::to_string(::getpid()) + ")."),
              log.end());
  }
  child<QPushButton>(w, "BtnPrintLog")->click();
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(testsupport::readfile(pdf).substr(0, 5), "%PDF-");
  EXPECT_EQ(w.loglines().back(), "No printer found; log written to PDF file: " + pdf.string());
  // Printed again, the file is replaced whole.
  EXPECT_TRUE(w.printlog());
  EXPECT_EQ(testsupport::readfile(pdf).substr(0, 5), "%PDF-");
}

TEST(MainShell, AWorkerKeepsItsPageAliveAcrossSwitchesAndOnlyOneRuns) {
  Tree t;
  t.writecfg(t.cfg, t.config());
  tarv::MainWindow w(t.store);
  FakeFcstRecord rec;
  std::atomic<bool> instep{false};
  FakeFcstPage* fcst = nullptr;
  fakepages(w, rec, instep, &fcst);
  ASSERT_TRUE(w.start({t.cfg.string()}));
  w.showplaced();
  w.loadpage(TMyActiveWindow::AWStation);
  auto* stn = stnview(w);
  ASSERT_NE(stn, nullptr);
  child<QPushButton>(*stn, "GoBtn")->click();
  ASSERT_TRUE(waitfor([&instep] { return instep.load(); }));
  EXPECT_TRUE(stn->model().StnThreadRunning());

  // Away to the forecast page: the station page is kept out of sight.
  w.loadpage(TMyActiveWindow::AWForecast);
  EXPECT_EQ(shownpages(w), Lines{"FcstFrame"});
  EXPECT_EQ(stnview(w), stn);
  EXPECT_FALSE(stn->isVisible());
  // Its start is refused while the station data are processed.
  ASSERT_NE(fcst, nullptr);
  EXPECT_FALSE(fcst->start());
  EXPECT_TRUE(haslog(w, "Dialog (message): The forecast programs cannot be started while station data are "
                        "being processed."));
  // Closing now would be dangerous: refused.
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(haslog(w, "Dialog (message): Closing the form right now would be dangerous due to"));

  // Back to the station page: the same page, still running; Stop ends it.
  w.loadpage(TMyActiveWindow::AWStation);
  EXPECT_EQ(stnview(w), stn);
  EXPECT_TRUE(stn->isVisible());
  EXPECT_EQ(rec.ends, 0);
  EXPECT_TRUE(rec.freed);  // the idle forecast page went
  child<QPushButton>(*stn, "GoBtn")->click();
  ASSERT_TRUE(waitfor([stn] { return !stn->model().StnThreadRunning(); }));
  EXPECT_TRUE(haslog(w, "User requested CANCEL!!!"));

  // Now the forecast runs, and the station page's Go is refused.
  rec = FakeFcstRecord{};
  w.loadpage(TMyActiveWindow::AWForecast);
  ASSERT_TRUE(fcst->start());
  ASSERT_TRUE(waitfor([&w] { return haslog(w, "Running selected forecasts..."); }));
  w.loadpage(TMyActiveWindow::AWStation);
  stn = stnview(w);
  ASSERT_NE(stn, nullptr);
  // The station page, opened while the forecast runs, keeps its lines.
  EXPECT_TRUE(haslog(w, "Running selected forecasts..."));
  child<QPushButton>(*stn, "GoBtn")->click();
  EXPECT_FALSE(stn->model().StnThreadRunning());
  EXPECT_EQ(stn->model().Controls().GoBtnCaption, "Go");
  EXPECT_TRUE(haslog(w, "Dialog (message): Station data cannot be processed while the forecast programs are "
                        "running."));
  EXPECT_FALSE(rec.freed);  // the running forecast page is kept

  // Closing while the forecast runs: it is asked to stop, the window waits
  // with its events handled, and closes when the worker has ended.
  bool closed = false;
  w.setonclosed([&closed] { closed = true; });
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.closepending());
  ASSERT_TRUE(waitfor([&closed] { return closed; }));
  EXPECT_EQ(rec.ends, 1);
  EXPECT_TRUE(rec.freed);
  EXPECT_FALSE(rec.freedunderworker);
  EXPECT_TRUE(haslog(w, "Forecast programs interrupted."));
  EXPECT_FALSE(w.isVisible());
}

TEST(MainShell, AutomaticModeClosesWhileTheStationWorkerRunsAfterItStopped) {
  Tree t;
  t.writecfg(t.cfg, t.config());
  tarv::MainWindow w(t.store);
  FakeFcstRecord rec;
  std::atomic<bool> instep{false};
  fakepages(w, rec, instep);
  ASSERT_TRUE(w.start({"AUTOSTN", t.cfg.string()}));
  w.showplaced();
  w.loadpage(TMyActiveWindow::AWStation);
  auto* stn = stnview(w);
  ASSERT_NE(stn, nullptr);
  QPointer<tarv::StnFrameView> alive(stn);
  child<QPushButton>(*stn, "GoBtn")->click();
  ASSERT_TRUE(waitfor([&instep] { return instep.load(); }));
  bool closed = false;
  w.setonclosed([&closed] { closed = true; });
  EXPECT_FALSE(w.close());
  // Not freed while the worker runs; freed once it has ended and the window closed.
  EXPECT_FALSE(alive.isNull());
  ASSERT_TRUE(waitfor([&closed] { return closed; }));
  EXPECT_TRUE(alive.isNull());
  EXPECT_TRUE(haslog(w, "User requested CANCEL!!!"));
  // The automatic mode writes the log beside the configuration, and not the configuration.
  const Lines logged = testsupport::readlines(t.tmp / "logfile.txt");
  EXPECT_FALSE(logged.empty());
  EXPECT_EQ(logged, w.loglines());
  EXPECT_FALSE(fs::exists(t.store.file()));
}

// The forecast page and its worker on two lakes of a demo tree, over the
// real Kelvad2 and the stand-ins of Kelvad1 and Kelvad3: the window is
// closed as the first lake starts (the worker waits in its caption message).
TEST(MainShell, ClosingWhileTheForecastRunsOnTwoLakesStopsItAndFreesNothingUnderIt) {
  Tree t;
  const fs::path top = t.tmp / "t";
  demo::generate(top, demo::twolakes());
  tarv::TMyCfgInfo c = t.config();
  for (int i = 1; i <= 10; ++i) c.Dirs.LakeDirs[i] = {};
  c.Dirs.LakeDirs[1] = tarv::CfgPath((top / "SUP").string() + "/");
  c.Dirs.LakeDirs[6] = tarv::CfgPath((top / "ERI").string() + "/");
  c.Dirs.LakeDirs[9] = tarv::CfgPath((top / demo::leveldirname).string() + "/");
  c.Window.MainActiveWindow = TMyActiveWindow::AWForecast;
  t.writecfg(top / "Tarv.CFG", c);

  tarv::MainWindow w(t.store);
  ASSERT_TRUE(w.start({(top / "Tarv.CFG").string()}));
  w.showplaced();
  QApplication::processEvents();
  ASSERT_EQ(shownpages(w), Lines{"FcstFrame"});  // the last page
  QWidget* page = w.pagearea()->findChild<QWidget*>(QStringLiteral("FcstFrame"));
  ASSERT_NE(page, nullptr);
  QPointer<QWidget> alive(page);
  bool closed = false;
  bool asked = false;
  bool freedafterend = false;
  w.setonclosed([&closed] { closed = true; });
  QObject::connect(page, &QObject::destroyed, [&] { freedafterend = haslog(w, "Forecast programs interrupted."); });
  QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& title) {
    if (!asked && title.contains(QStringLiteral("Processing SUPERIOR"))) {
      asked = true;
      EXPECT_TRUE(w.shell().AnyWorkerRunning());
      EXPECT_FALSE(w.close());  // the worker is asked to stop; the window waits
      EXPECT_TRUE(w.closepending());
      EXPECT_FALSE(alive.isNull());
    }
  });
  child<QPushButton>(*page, "BtnDoFcst")->click();
  ASSERT_TRUE(waitfor([&closed] { return closed; })) << testing::PrintToString(w.loglines());
  EXPECT_TRUE(asked);
  EXPECT_TRUE(alive.isNull());
  EXPECT_TRUE(freedafterend);
  EXPECT_TRUE(haslog(w, "Forecast programs interrupted.")) << testing::PrintToString(w.loglines());
  // The run stopped in the first lake: the second never started.
  EXPECT_TRUE(haslog(w, "Processing basin : SUPERIOR"));
  for (const std::string& l : w.loglines()) EXPECT_EQ(l.find("ERIE"), std::string::npos) << l;
  EXPECT_FALSE(fs::exists(top / "ERI" / "OTLKMNTH.PRN"));
}
