#include "tarv/forecast/fcstframe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "testsupport/scripteddialogs.h"
#include "tarv/config/cfgfile.h"
#include "tarv/runtime/guithread.h"
#include "tarv/common/statussender.h"
#include "tarv/runtime/statuswindow.h"
#include "tarv/runtime/worker.h"
#include "testsupport/inchild.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using tarv::TFcstFrame;
using tarv::TFcstRunRequest;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;
using Lines = std::vector<std::string>;

namespace {

struct LogView final : tarv::StatusView {
  Lines log;
  int progress = -1;
  std::vector<int> progresses;  // every position the bar was given
  std::string statustext;
  std::size_t loglinecount() const override { return log.size(); }
  void appendlogline(std::string_view line) override { log.emplace_back(line); }
  void replacelastlogline(std::string_view line) override { log.back() = std::string(line); }
  void deletelastlogline() override { log.pop_back(); }
  void setprogress(int position) override {
    progress = position;
    progresses.push_back(position);
  }
  void setstatustext(std::string_view text) override { statustext = text; }
  void setcaption(std::string_view) override {}
};

// What the fake worker does and saw.
struct Script {
  std::vector<TFcstRunRequest> requests;
  int terminates = 0;
  bool startfails = false;
  // The run's body on the worker thread; its result is the ReturnFlag.
  std::function<bool(const TFcstRunRequest&, tarv::Shared<std::string>& dir,
                     const std::atomic<bool>& terminated)>
      body;
};

class FakeWorker final : public tarv::TFcstWorker {
 public:
  FakeWorker(tarv::GuiThread& gui, Script& s) : s_(s), worker_(gui) {}
  bool Start(const TFcstRunRequest& r, EndHandler onend) override {
    if (s_.startfails) return false;
    s_.requests.push_back(r);
    auto result = std::make_shared<std::atomic<bool>>(true);
    return worker_.start(
        [this, r, result](const std::atomic<bool>& t) {
          if (s_.body) *result = s_.body(r, dir_, t);
        },
        [onend, result] { onend(*result); });
  }
  void Terminate() override {
    ++s_.terminates;
    worker_.terminate();
  }
  std::string RunningDir() const override { return dir_.get(); }

 private:
  Script& s_;
  tarv::Shared<std::string> dir_;
  tarv::Worker worker_;  // after dir_: it ends before dir_ goes
};

// Marks each lake of the request as a worker does: "~P~" when it enters
// the lake, "~D~" when it ends.
bool markeach(const TFcstRunRequest& r, tarv::Shared<std::string>& dir, const std::atomic<bool>&) {
  for (int k = 1; k <= r.NumLakesToRun; ++k) {
    dir.set(r.LakeDirs[k].Text());
    const std::string name = r.LakeDirs[k].Path().parent_path().filename().string();
    tarv::SendMemoMessage(r.EditBoxHandle, "~P~" + name);
    tarv::SendMemoMessage(r.EditBoxHandle, "lake " + name);
    tarv::SendMemoMessage(r.EditBoxHandle, "~D~" + name);
  }
  return true;
}

// A forecast page over a temporary tree with lake directories named after
// the lakes' short names (Superior/, Erie/, ...) and a configuration file
// Tarv.CFG naming Superior and Erie only.
struct Page {
  TempDir tmp;
  tarv::TMyGlobal g;
  ScriptedDialogs dialogs;
  tarv::EventQueue gui;
  tarv::WindowMessages messages;
  LogView view;
  tarv::StatusDispatcher dispatcher{view, dialogs, nullptr};
  std::unique_ptr<tarv::TCfgFile> cfgfile;
  Lines mainmsgs;
  Script script;
  std::unique_ptr<TFcstFrame> page;

  Page() {
    tarv::TCfgFileEnv env;
    env.CredentialsFile = tmp / "Tarv.credentials";
    cfgfile = std::make_unique<tarv::TCfgFile>(env);
    tarv::TMyCfgInfo& c = g.GlobalCfgInfo;
    c.Dirs.CfgName = "two lakes";
    c.Dirs.LakeDirs[1] = tarv::CfgPath("  " + lake("Superior") + " ");
    c.Dirs.LakeDirs[6] = tarv::CfgPath(lake("Erie"));
    c.Forecast.FcsDoLake[1] = false;
    c.Forecast.FcsDoLake[6] = true;
    c.Forecast.SimFileSrc[1] = "use EXISTING";
    c.Forecast.SimFileSrc[6] = "Create file";
    c.Forecast.FcstColWidths = {50, 120, 200, 90, 80};
    g.ConfigFileName = (tmp / "Tarv.CFG").string();
    EXPECT_TRUE(cfgfile->WriteCfgFile(g.ConfigFileName, c));
    g.MainWindowHandle = messages.add([this](int m, std::intptr_t, std::intptr_t) {
      mainmsgs.push_back(std::to_string(m));
    });
    script.body = markeach;
  }
  ~Page() {
    page.reset();
    messages.remove(g.MainWindowHandle);
  }
  std::string lake(const std::string& name) {
    fs::create_directories(tmp / name);
    return (tmp / name).string() + "/";
  }
  tarv::PageContext context() {
    return {g, dialogs, gui, [this](const std::string& t) { dispatcher.EBHiddenChange(t); }, &messages};
  }
  void open() { page = std::make_unique<TFcstFrame>(context(), *cfgfile, std::make_unique<FakeWorker>(gui, script)); }
  const tarv::TFcstFrameControls& c() const { return page->Controls(); }
  Lines column(int col) const {
    Lines l;
    for (const tarv::TFcstRow& r : c().Rows) l.push_back(r.Cell(col));
    return l;
  }
  // Start, then the GUI thread's events until the run has ended.
  void run() {
    page->BtnDoFcstClick();
    gui.rununtil([this] { return g.FinishedProcessingFcst.load(); });
  }
};

TEST(FcstFrame, CreatedWithEveryConfiguredLakeSelectedForANewControlFile) {
  Page p;
  p.open();
  EXPECT_EQ(p.column(1), (Lines{"Lake Superior", "Lake Erie"}));
  EXPECT_EQ(p.column(2), (Lines{p.lake("Superior"), p.lake("Erie")}));
  // Whatever the configuration holds.
  EXPECT_EQ(p.column(0), (Lines{"Y", "Y"}));
  EXPECT_EQ(p.column(3), (Lines{"Create file", "Create file"}));
  EXPECT_EQ(p.column(4), (Lines{" ", " "}));
  EXPECT_FALSE(p.page->LocalCfg().Forecast.FcsDoLake[1]);
  EXPECT_EQ(p.page->LocalCfg().Forecast.SimFileSrc[1], "use EXISTING");
  EXPECT_EQ(p.c().BtnCaption, "Start Processing");
  EXPECT_EQ(p.c().BtnGlyph, "GOBTN");
  EXPECT_TRUE(p.c().BtnEnabled);
  EXPECT_TRUE(p.c().PanelEnabled);
  EXPECT_EQ(p.c().ColWidths, (std::array<std::int32_t, 5>{50, 120, 200, 90, 80}));
  EXPECT_TRUE(p.page->CfgDataIsValid());
  EXPECT_TRUE(p.page->ForecastSuccessful());
  EXPECT_EQ(p.g.FcstFrameHandle, p.page->Handle());
  EXPECT_TRUE(p.view.log.empty());

  p.page.reset();
  EXPECT_EQ(p.g.FcstFrameHandle, 0);
}

TEST(FcstFrame, NewConfigurationKeepsItsChoicesAndAnUnreadableOneCannotProcess) {
  Page p;
  p.open();
  ASSERT_TRUE(p.messages.SendMessage(p.g.FcstFrameHandle, tarv::WM_NEWCFGFILE));
  EXPECT_EQ(p.column(0), (Lines{"N", "Y"}));
  EXPECT_EQ(p.column(3), (Lines{"Use existing", "Create file"}));
  EXPECT_EQ(p.c().BtnCaption, "Start Processing");

  // The file is read again: a lake added there gets its row in lake order.
  tarv::TMyCfgInfo more = p.g.GlobalCfgInfo;
  more.Dirs.LakeDirs[3] = tarv::CfgPath(p.lake("Huron"));
  more.Forecast.FcsDoLake[3] = true;
  ASSERT_TRUE(p.cfgfile->WriteCfgFile(p.g.ConfigFileName, more));
  EXPECT_EQ(p.page->UpdateLocalCfgInfo(), 3);
  EXPECT_EQ(p.column(1), (Lines{"Lake Superior", "Lake Huron", "Lake Erie"}));

  fs::remove(p.g.ConfigFileName);
  ASSERT_TRUE(p.messages.SendMessage(p.g.FcstFrameHandle, tarv::WM_NEWCFGFILE));
  ASSERT_EQ(p.c().Rows.size(), 1U);
  EXPECT_EQ(p.c().Rows[0].LakeName, "No configuration file");
  EXPECT_EQ(p.c().Rows[0].Directory, "");
  EXPECT_EQ(p.c().Rows[0].ControlFile, "");
  EXPECT_EQ(p.c().BtnCaption, "Cannot Process");
  EXPECT_FALSE(p.c().BtnEnabled);
  EXPECT_FALSE(p.page->CfgDataIsValid());
  EXPECT_EQ(p.view.log, Lines{"Invalid configuration file specified"});
  // Nothing starts, nothing toggles.
  p.page->BtnDoFcstClick();
  p.page->GridClick(0, 1);
  EXPECT_TRUE(p.script.requests.empty());
  EXPECT_EQ(p.c().Rows[0].Process, "");
}

// The automatic mode's step: the rows follow the configuration (Superior
// off, Erie to a new control file) before Start; no step over a run going
// on, nor over a configuration that cannot be read.
TEST(FcstFrame, TheAutomaticStepTakesTheConfigurationThenStarts) {
  Page p;
  p.open();
  p.script.body = [&](const TFcstRunRequest& r, tarv::Shared<std::string>& dir, const std::atomic<bool>& t) {
    bool again = true;
    p.gui.invoke([&] { again = p.page->AutoStep({}); });
    EXPECT_FALSE(again);
    return markeach(r, dir, t);
  };
  p.g.FinishedProcessingFcst = false;
  ASSERT_TRUE(p.page->AutoStep({}));
  p.gui.rununtil([&p] { return p.g.FinishedProcessingFcst.load(); });
  ASSERT_EQ(p.script.requests.size(), 1U);
  EXPECT_EQ(p.script.requests[0].NumLakesToRun, 1);
  EXPECT_EQ(p.script.requests[0].LakeDirs[1].Text(), p.lake("Erie"));
  EXPECT_TRUE(p.script.requests[0].MakeSimFiles[1]);
  EXPECT_EQ(p.column(0), (Lines{"N", "Y"}));
  EXPECT_FALSE(p.page->RunFailed());

  fs::remove(p.g.ConfigFileName);
  EXPECT_FALSE(p.page->AutoStep({}));
  EXPECT_EQ(p.script.requests.size(), 1U);
}

TEST(FcstFrame, CreatedOverAnUnreadableConfiguration) {
  Page p;
  p.g.ConfigFileName = (p.tmp / "NONE.CFG").string();
  p.open();
  ASSERT_EQ(p.c().Rows.size(), 1U);
  EXPECT_EQ(p.c().Rows[0].LakeName, "No configuration file");
  EXPECT_EQ(p.c().BtnCaption, "Cannot Process");
  EXPECT_FALSE(p.c().BtnEnabled);
  EXPECT_EQ(p.view.log, Lines{"Invalid configuration file specified"});

  // A configuration handed over without any lake directory shows one empty row.
  tarv::TMyCfgInfo none;
  EXPECT_EQ(p.page->UpdateWithNewCfgInfo(none), 0);
}

// A configuration without any lake directory has nothing to run: one row
// that says so, unchecked, and a button that cannot start a run (which
// would run in the file system's root).
TEST(FcstFrame, WithoutALakeDirectoryNothingCanRun) {
  Page p;
  tarv::TMyCfgInfo none = p.g.GlobalCfgInfo;
  for (int i = 1; i <= 10; ++i) none.Dirs.LakeDirs[i] = {};
  none.Dirs.LakeDirs[2] = tarv::CfgPath("   ");  // blanks only: no directory either
  ASSERT_TRUE(p.cfgfile->WriteCfgFile(p.g.ConfigFileName, none));
  const auto nothingruns = [&p] {
    ASSERT_EQ(p.c().Rows.size(), 1U);
    EXPECT_EQ(p.c().Rows[0].LakeName, "No lake directory configured");
    EXPECT_EQ(p.c().Rows[0].Directory, "");
    EXPECT_EQ(p.c().Rows[0].Process, "");
    EXPECT_EQ(p.c().Rows[0].ControlFile, "");
    EXPECT_EQ(p.c().BtnCaption, "Cannot Process");
    EXPECT_FALSE(p.c().BtnEnabled);
    p.page->GridClick(0, 1);
    p.page->GridClick(3, 1);
    EXPECT_EQ(p.c().Rows[0].Process, "");
    EXPECT_FALSE(p.c().ComboVisible);
    p.page->BtnDoFcstClick();
    EXPECT_TRUE(p.script.requests.empty());
    EXPECT_TRUE(p.page->ForecastSuccessful());
  };
  p.open();
  nothingruns();
  ASSERT_TRUE(p.messages.SendMessage(p.g.FcstFrameHandle, tarv::WM_NEWCFGFILE));
  nothingruns();
  EXPECT_TRUE(p.page->CfgDataIsValid());
  EXPECT_TRUE(p.view.log.empty());
  // A directory configured again: its row runs.
  none.Dirs.LakeDirs[6] = tarv::CfgPath(p.lake("Erie"));
  ASSERT_TRUE(p.cfgfile->WriteCfgFile(p.g.ConfigFileName, none));
  ASSERT_TRUE(p.messages.SendMessage(p.g.FcstFrameHandle, tarv::WM_NEWCFGFILE));
  EXPECT_EQ(p.c().BtnCaption, "Start Processing");
  EXPECT_TRUE(p.c().BtnEnabled);
  p.run();
  ASSERT_EQ(p.script.requests.size(), 1U);
  EXPECT_EQ(p.script.requests[0].NumLakesToRun, 1);
  EXPECT_EQ(p.script.requests[0].LakeDirs[1].Text(), p.lake("Erie"));
}

// A lake selected for the forecast without a lake directory is named, and
// a run that forecasts none of the lakes asked for fails, whether other
// lakes have rows or none has.
TEST(FcstFrame, SelectedLakesWithoutADirectoryAreNamedAndARunOfNoLakeFails) {
  const std::string sup = "Lake Superior is selected for the forecast but has no lake directory (SUPDIR): it is not forecast.";
  const std::string ont = "Lake Ontario is selected for the forecast but has no lake directory (ONTDIR): it is not forecast.";
  const struct Case {
    const char* name;
    bool erie;  // Erie, which has a directory, is selected
    bool eriedir;
    Lines said;
    bool started;
    bool failed;
    bool supont = true;  // Superior and Ontario, without directories, are selected
  } cases[] = {
      {"the other lake not selected", false, true,
       {sup, ont, std::string(tarv::NoLakeForecast), "Forecast programs interrupted."}, true, true},
      // The step does not start (the automatic mode's failure).
      {"no lake has a directory", true, false,
       {sup, "Lake Erie is selected for the forecast but has no lake directory (ERIDIR): it is not forecast.", ont,
        std::string(tarv::NoLakeForecast)},
       false, false},
      {"the other lake runs", true, true, {sup, ont, "lake Erie", "Forecast programs finished."}, true, false},
      {"no lake selected", false, true, {std::string(tarv::NoLakeSelected), "Forecast programs interrupted."}, true,
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    tarv::TMyCfgInfo cfg = p.g.GlobalCfgInfo;
    cfg.Dirs.LakeDirs[1] = tarv::CfgPath("  ");
    cfg.Forecast.FcsDoLake[1] = cfg.Forecast.FcsDoLake[7] = c.supont;
    cfg.Forecast.FcsDoLake[6] = c.erie;
    if (!c.eriedir) cfg.Dirs.LakeDirs[6] = {};
    ASSERT_TRUE(p.cfgfile->WriteCfgFile(p.g.ConfigFileName, cfg));
    p.open();
    p.g.FinishedProcessingFcst = false;
    EXPECT_EQ(p.page->AutoStep({}), c.started);
    if (c.started) p.gui.rununtil([&p] { return p.g.FinishedProcessingFcst.load(); });
    Lines said;
    for (const std::string& l : p.view.log) {
      if (l.find("selected") != std::string::npos || l.starts_with("No lake") || l.starts_with("lake ") ||
          l.starts_with("Forecast programs")) {
        said.push_back(l);
      }
    }
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(p.page->RunFailed(), c.failed);
    EXPECT_EQ(p.script.requests.size(), c.started && !c.failed ? 1U : 0U);
  }
}

TEST(FcstFrame, LakeMarkersChangeTheNamedLakesRowsOnly) {
  struct Case {
    const char* text;
    Lines status;  // Superior, St. Clair, Erie
    Lines log;
  };
  const std::vector<Case> cases = {
      {"~P~Erie", {" ", " ", "Processing"}, {}},
      {"~d~  erie ", {" ", " ", "Done"}, {}},
      {"~E~Erie", {" ", " ", "Error"}, {}},
      {"~P~St. Clair", {" ", "Processing", " "}, {}},
      {"~P~Mic-Huron", {" ", " ", " "}, {}},
      {"~P~Lake Erie", {" ", " ", " "}, {}},
      // A marker after blanks reaches the dispatcher, which drops it.
      {"   ~P~Erie", {" ", " ", " "}, {}},
      {"  Running Lake Erie  ", {" ", " ", " "}, {"Running Lake Erie"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Page p;
    p.g.GlobalCfgInfo.Dirs.LakeDirs[5] = tarv::CfgPath(p.lake("StClair"));
    ASSERT_TRUE(p.cfgfile->WriteCfgFile(p.g.ConfigFileName, p.g.GlobalCfgInfo));
    p.open();
    tarv::SendMemoMessage(p.page->EditBoxHandle(), k.text);
    EXPECT_EQ(p.column(4), k.status);
    EXPECT_EQ(p.view.log, k.log);
  }
}

TEST(FcstFrame, RunHandsTheSelectedLakesToTheWorkerAndMarksThem) {
  Page p;
  p.open();
  writefile(fs::path(p.lake("Erie")) / "SIMULATE", "x\r\n");
  // Both rows "Use existing": Superior has no SIMULATE file and still gets one.
  p.page->GridClick(3, 1);
  p.page->ComboChoose("Use existing");
  p.page->GridClick(3, 2);
  p.page->ComboChoose("Use existing");
  p.g.GlobalCfgInfo.Dirs.CfgName = "edited, not saved";

  Lines during;
  p.script.body = [&](const TFcstRunRequest& r, tarv::Shared<std::string>& dir,
                      const std::atomic<bool>& t) {
    p.gui.invoke([&] {
      during = {p.c().BtnCaption, p.c().BtnGlyph, p.c().PanelEnabled ? "enabled" : "disabled",
                p.view.statustext, p.c().Rows[0].Status};
    });
    return markeach(r, dir, t);
  };
  p.page->ToggleCheckbox(0, 1);  // Superior off
  p.page->ToggleCheckbox(0, 1);  // and on again
  p.run();

  ASSERT_EQ(p.script.requests.size(), 1U);
  const TFcstRunRequest& r = p.script.requests[0];
  EXPECT_EQ(r.NumLakesToRun, 2);
  EXPECT_EQ(r.LakeDirs[1].Text(), p.lake("Superior"));
  EXPECT_EQ(r.LakeDirs[2].Text(), p.lake("Erie"));
  EXPECT_TRUE(r.MakeSimFiles[1]);
  EXPECT_FALSE(r.MakeSimFiles[2]);
  EXPECT_EQ(r.Dirs.CfgName, "edited, not saved");
  EXPECT_EQ(r.ConfigFileName, p.g.ConfigFileName);
  EXPECT_EQ(r.EditBoxHandle, p.page->EditBoxHandle());
  EXPECT_EQ(p.g.EditBoxHandle, p.page->EditBoxHandle());

  EXPECT_EQ(during, (Lines{"Stop Processing", "STOPBTN", "disabled", "Running selected forecasts...", " "}));
  EXPECT_EQ(p.column(4), (Lines{"Done", "Done"}));
  EXPECT_EQ(p.view.log, (Lines{"lake Superior", "lake Erie", "Forecast programs finished."}));
  EXPECT_EQ(p.view.progress, 0);
  EXPECT_EQ(p.view.statustext, "Select lake(s) to process");
  EXPECT_EQ(p.mainmsgs, (Lines{"2026", "2028", "2027", "2029"}));
  EXPECT_EQ(p.c().BtnCaption, "Start Processing");
  EXPECT_EQ(p.c().BtnGlyph, "GOBTN");
  EXPECT_TRUE(p.c().BtnEnabled);
  EXPECT_TRUE(p.c().PanelEnabled);
  EXPECT_TRUE(p.page->ForecastSuccessful());
  EXPECT_TRUE(p.g.FinishedProcessingFcst);

  // A second run without Erie, which failed: statuses start blank again.
  p.page->ToggleCheckbox(0, 2);
  p.script.body = [](const TFcstRunRequest& r, tarv::Shared<std::string>&, const std::atomic<bool>&) {
    tarv::SendMemoMessage(r.EditBoxHandle, "~P~Superior");
    tarv::SendMemoMessage(r.EditBoxHandle, "~E~Superior");
    return false;
  };
  p.run();
  ASSERT_EQ(p.script.requests.size(), 2U);
  EXPECT_EQ(p.script.requests[1].NumLakesToRun, 1);
  EXPECT_EQ(p.column(4), (Lines{"Error", " "}));
  EXPECT_EQ(p.view.log.back(), "Forecast programs interrupted.");
  EXPECT_FALSE(p.page->ForecastSuccessful());
  EXPECT_EQ(p.c().BtnCaption, "Start Processing");
}

TEST(FcstFrame, AWorkerThatCannotStartEndsTheRunInterrupted) {
  Page p;
  p.open();
  p.script.startfails = true;
  p.run();
  EXPECT_EQ(p.view.log, Lines{"Forecast programs interrupted."});
  EXPECT_FALSE(p.page->ForecastSuccessful());
  EXPECT_EQ(p.c().BtnCaption, "Start Processing");
  EXPECT_TRUE(p.c().PanelEnabled);
  EXPECT_EQ(p.mainmsgs, (Lines{"2026", "2028", "2027", "2029"}));
}

// The page stays busy until its end handler has returned: the main window
// frees no page before then.
TEST(FcstFrame, BusyUntilTheEndHandlerHasReturned) {
  Page p;
  p.open();
  std::vector<std::pair<bool, bool>> seen;  // Running, Busy while the end handler reports
  p.messages.remove(p.g.MainWindowHandle);
  p.g.MainWindowHandle = p.messages.add([&p, &seen](int m, std::intptr_t, std::intptr_t) {
    if (m == tarv::WM_ENABLEMENU) seen.emplace_back(p.page->Running(), p.page->Busy());
  });
  EXPECT_FALSE(p.page->Busy());
  p.run();
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}}));
  EXPECT_FALSE(p.page->Busy());
}

// The program refuses the start (another page's worker runs, or the tree
// is another run's): the page stays as it is.
TEST(FcstFrame, AStartTheProgramRefusesLeavesThePageAsItIs) {
  Page p;
  int asked = 0;
  tarv::PageContext ctx = p.context();
  ctx.MayStartRun = [&asked](tarv::TMyActiveWindow k) {
    EXPECT_EQ(k, tarv::TMyActiveWindow::AWForecast);
    ++asked;
    return false;
  };
  p.page = std::make_unique<TFcstFrame>(ctx, *p.cfgfile, std::make_unique<FakeWorker>(p.gui, p.script));
  p.page->BtnDoFcstClick();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(p.script.requests.empty());
  EXPECT_EQ(p.c().BtnCaption, "Start Processing");
  EXPECT_TRUE(p.c().PanelEnabled);
  EXPECT_TRUE(p.mainmsgs.empty());
  EXPECT_TRUE(p.view.log.empty());
  EXPECT_TRUE(p.g.FinishedProcessingFcst);
}

// Stop while the worker runs the second lake: CANCEL.INT goes into that
// lake's directory (as the worker says, whatever the shared DirToRunIn
// holds), the worker is asked to stop, and the run ends interrupted.
TEST(FcstFrame, StopWritesTheCancelMarkerWhereTheWorkerRuns) {
  struct Case {
    const char* name;
    bool writable;
  };
  for (const Case k : {Case{"lake directory", true}, Case{"directory gone", false}}) {
    SCOPED_TRACE(k.name);
    Page p;
    p.open();
    const std::string gone = (p.tmp / "gone").string() + "/";
    p.g.DirToRunIn.set(p.lake("Superior"));
    p.script.body = [&](const TFcstRunRequest& r, tarv::Shared<std::string>& dir,
                        const std::atomic<bool>& t) {
      dir.set(k.writable ? r.LakeDirs[2].Text() : gone);
      tarv::SendMemoMessage(r.EditBoxHandle, "~P~Erie");
      while (!t) std::this_thread::yield();
      return false;
    };
    p.page->BtnDoFcstClick();
    p.gui.rununtil([&] { return p.c().Rows[1].Status == "Processing"; });
    p.page->BtnDoFcstClick();
    EXPECT_EQ(p.c().BtnCaption, "Stopping...");
    EXPECT_FALSE(p.c().BtnEnabled);
    EXPECT_EQ(p.script.terminates, 1);
    EXPECT_FALSE(p.page->ForecastSuccessful());
    p.page->BtnDoFcstClick();  // nothing while stopping
    EXPECT_EQ(p.script.terminates, 1);
    p.gui.rununtil([&] { return p.g.FinishedProcessingFcst.load(); });

    EXPECT_FALSE(fs::exists(fs::path(p.lake("Superior")) / "CANCEL.INT"));
    if (k.writable) {
      EXPECT_EQ(readfile(fs::path(p.lake("Erie")) / "CANCEL.INT"),
                "The user has requested that you STOP!\r\n");
      EXPECT_EQ(p.view.log, Lines{"Forecast programs interrupted."});
    } else {
      EXPECT_EQ(p.view.log,
                (Lines{"Could not write " + gone + "CANCEL.INT; the forecast is asked to stop all the same.",
                       "Forecast programs interrupted."}));
    }
    EXPECT_EQ(p.c().BtnCaption, "Start Processing");
    EXPECT_TRUE(p.c().BtnEnabled);
    // The lake whose run was stopped does not stay "Processing".
    EXPECT_EQ(p.column(4), (Lines{" ", "Stopped"}));
  }
}

// The bar shows the lakes done of the lakes to run; within a lake, its own
// progress texts fill that lake's share and never set the bar back.
TEST(FcstFrame, ProgressCountsTheLakesAndTheirPasses) {
  Page p;
  p.open();
  p.script.body = [](const TFcstRunRequest& r, tarv::Shared<std::string>&, const std::atomic<bool>&) {
    for (const char* lake : {"Superior", "Erie"}) {
      tarv::SendMemoMessage(r.EditBoxHandle, std::string("~P~") + lake);
      for (const char* t : {"~%~50", "~%~0", "~%~40", "~%~100"}) tarv::SendMemoMessage(r.EditBoxHandle, t);
      tarv::SendMemoMessage(r.EditBoxHandle, std::string("~D~") + lake);
    }
    return true;
  };
  p.run();
  // Two lakes: Superior 0 to 50, Erie 50 to 100; half of a lake is a
  // quarter of the bar; the bar ends empty.
  EXPECT_EQ(p.view.progresses, (std::vector<int>{0, 25, 50, 50, 50, 75, 100, 100, 0}));
  EXPECT_EQ(p.column(4), (Lines{"Done", "Done"}));
}

// The page's choices reach GlobalCfgInfo without overwriting what other
// pages changed there and have not saved.
TEST(FcstFrame, ChoicesStoreOnlyThePagesFields) {
  Page p;
  p.open();
  tarv::TMyCfgInfo& cfg = p.g.GlobalCfgInfo;
  cfg.Station.StnSrcDir = tarv::CfgPath("/edited/by/the/station/page");
  cfg.Simulate.SimFileFcstLen = 7;
  cfg.Dirs.LakeDirs[2] = tarv::CfgPath("/edited/michigan");
  const tarv::TMyCfgInfo before = cfg;

  p.page->GridMouseUp({60, 130, 210, 95, 85});
  EXPECT_EQ(cfg.Forecast.FcstColWidths, (std::array<std::int32_t, 5>{60, 130, 210, 95, 85}));

  // A click in column 0 toggles: "Y" -> "N" -> "Y"; the space bar does it in
  // column 0 only.
  p.page->GridClick(0, 2);
  EXPECT_EQ(p.c().Rows[1].Process, "N");
  EXPECT_FALSE(cfg.Forecast.FcsDoLake[6]);
  EXPECT_TRUE(p.page->GridSpace(0, 2));
  EXPECT_EQ(p.c().Rows[1].Process, "Y");
  EXPECT_TRUE(cfg.Forecast.FcsDoLake[6]);
  EXPECT_FALSE(p.page->GridSpace(2, 2));
  EXPECT_EQ(p.c().Rows[1].Process, "Y");
  p.page->GridClick(0, 0);  // header row
  p.page->GridClick(1, 1);  // lake name
  EXPECT_FALSE(p.c().ComboVisible);

  // Column 3 shows the list over the cell with the cell's value.
  p.page->GridClick(3, 2);
  EXPECT_TRUE(p.c().ComboVisible);
  EXPECT_EQ(p.c().ComboRow, 2);
  EXPECT_EQ(p.c().ComboText, "Create file");
  EXPECT_EQ(p.c().ComboItems, (Lines{"Use existing", "Create file"}));
  p.page->ComboChoose("Use existing");
  EXPECT_FALSE(p.c().ComboVisible);
  EXPECT_TRUE(p.c().ComboItems.empty());
  EXPECT_EQ(p.c().Rows[1].ControlFile, "Use existing");
  EXPECT_EQ(cfg.Forecast.SimFileSrc[6], "Use existing");
  EXPECT_EQ(p.page->LocalCfg().Forecast.SimFileSrc[6], "Use existing");
  // Leaving the list (or resizing the page) keeps its text.
  p.page->GridClick(3, 1);
  p.page->FrameResize();
  EXPECT_FALSE(p.c().ComboVisible);
  EXPECT_EQ(cfg.Forecast.SimFileSrc[1], "Create file");

  // Only the page's fields changed; the widths were not taken back.
  tarv::TMyCfgInfo expected = before;
  expected.Forecast.FcstColWidths = {60, 130, 210, 95, 85};
  expected.Forecast.FcsDoLake = p.page->LocalCfg().Forecast.FcsDoLake;
  expected.Forecast.SimFileSrc = p.page->LocalCfg().Forecast.SimFileSrc;
  EXPECT_EQ(cfg.Station.StnSrcDir.Text(), "/edited/by/the/station/page");
  EXPECT_EQ(cfg.Simulate.SimFileFcstLen, 7);
  EXPECT_EQ(cfg.Dirs.LakeDirs[2].Text(), "/edited/michigan");
  EXPECT_EQ(cfg.Forecast.FcsDoLake, expected.Forecast.FcsDoLake);
  EXPECT_EQ(cfg.Forecast.SimFileSrc, expected.Forecast.SimFileSrc);
  EXPECT_EQ(cfg.Dirs.CfgName, before.Dirs.CfgName);
}

}  // namespace

namespace {

// The program's worker hands the run to TFcstPrvThread: the lake it is in
// and the run's result come back to the page.
TEST(FcstFrame, ProgramsWorkerReportsItsLakeAndResult) {
  TempDir tmp;
  tarv::TMyGlobal g;
  tarv::EventQueue gui;
  std::unique_ptr<tarv::TFcstWorker> w = tarv::FcstPrvThreadWorker(g, gui);
  EXPECT_EQ(w->RunningDir(), "");
  TFcstRunRequest r;
  r.NumLakesToRun = 1;
  r.LakeDirs[1] = tarv::CfgPath((tmp / "NOLAKE").string());  // no BSNNM: the lake cannot start
  bool ended = false;
  bool flag = true;
  ASSERT_TRUE(w->Start(r, [&](bool ReturnFlag) {
    ended = true;
    flag = ReturnFlag;
  }));
  EXPECT_FALSE(w->Start(r, [](bool) {}));  // one run at a time
  gui.rununtil([&] { return ended; });
  EXPECT_FALSE(flag);
  EXPECT_EQ(w->RunningDir(), (tmp / "NOLAKE").string() + "/");
}

// The program's worker without a thread (an address space too small for
// another stack, the kept stacks of ended threads taken by threads that
// wait): the run fails at once, and the page's status window gets why in
// an error dialog.
TEST(FcstFrame, ProgramsWorkerWithoutAThreadSaysWhy) {
  if (!testsupport::allocationfailurethrows()) GTEST_SKIP() << "this build's allocator ends the process instead";
  if (const std::string why = testsupport::unboundable(std::size_t{2} << 20); !why.empty()) GTEST_SKIP() << why;
  TempDir tmp;
  const testsupport::ChildOutcome o = testsupport::inchild(
      [&] {
        const testsupport::TakenThreads taken;
        tarv::TMyGlobal g;
        tarv::EventQueue gui;
        ScriptedDialogs dialogs;
        Lines got;
        tarv::StatusWindow box(gui, dialogs, [&](const std::string& t) { got.push_back(t); });
        std::unique_ptr<tarv::TFcstWorker> w = tarv::FcstPrvThreadWorker(g, gui);
        TFcstRunRequest r;
        r.NumLakesToRun = 1;
        r.LakeDirs[1] = tarv::CfgPath((tmp / "NOLAKE").string());
        r.EditBoxHandle = box.handle();
        bool ended = false;
        const bool started = w->Start(r, [&](bool) { ended = true; });
        std::string seen = started ? "started" : "refused";
        for (const std::string& t : got) seen += "|" + t;
        return seen + (ended ? "|ended" : "");
      },
      std::size_t{2} << 20);
  EXPECT_EQ(o.text,
            "refused|~!~The worker thread could not be started: Resource temporarily unavailable (too little memory, "
            "or a limit on threads or address space reached)");
}

}  // namespace
