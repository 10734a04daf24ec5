/*
 * Tests for TStnFrame, the station page, which drive it through its click, change and exit
 * handlers and check its controls, the configuration in `g`, the log, the dialogs and the files on
 * disk. Each test builds a `Page`, which sets up a temporary tree, a configuration pointing into
 * it, a fake host, scripted dialogs, a GUI event queue and two fake steps that record their
 * inputs. The usual order of calls is: construct, `load()` to copy the configuration into the
 * controls, change controls, then `go()`. `go()` clicks Go and runs GUI events until
 * `FinishedProcessingStn` is set. Both the page and the tests read and write the same
 * `g.GlobalCfgInfo` and the same `Controls()` struct.
 */
#include "tarv/station/stationframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/scripteddialogs.h"
#include "tarv/config/cfgfile.h"
#include "tarv/config/credentials.h"
#include "tarv/runtime/guithread.h"
#include "tarv/shell/treelock.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using tarv::Answer;
using tarv::TStationFileSrc;
using tarv::TStnFrame;
using tarv::TStnPage;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;
using Lines = std::vector<std::string>;

namespace {

// A row of 54 '=' signs, which the page logs near the start of every run, as the expected logs
// below show.
const std::string Line54(54, '=');

// Host double that records every caption and status text in the order they arrive, counts log
// clears and hands the FTP dialog to the `ftp` function.
class FakeHost final : public tarv::TStnFrameHost {
 public:
  Lines captions;
  Lines statustexts;
  int logclears = 0;
  // By default the FTP dialog returns false, which the FTP test treats as Cancel.
  std::function<bool(tarv::TFormFTP&)> ftp = [](tarv::TFormFTP&) { return false; };
  void SetCaption(std::string_view c) override { captions.emplace_back(c); }
  void SetStatusText(std::string_view t) override { statustexts.emplace_back(t); }
  // Runs on each `ClearLog`; a test sets it in the `before` hook so that it is in place for the
  // clear that happens while the page is built.
  std::function<void()> onclear;
  void ClearLog() override {
    ++logclears;
    if (onclear) onclear();
  }
  bool ShowFtpDialog(tarv::TFormFTP& d) override { return ftp(d); }
};

// A station page over a temporary tree: lakes/<code>/ for the seven lakes,
// src/ (existing station files), stn/ (destination), with fake steps that
// record their inputs and report through the page's status window.
struct Page {
  TempDir tmp;
  tarv::TMyGlobal g;
  FakeHost host;
  ScriptedDialogs dialogs;
  tarv::EventQueue gui;
  tarv::WindowMessages messages;
  Lines log;       // every status text the page's window received
  Lines mainmsgs;  // requests the main window received
  // Called after each status text is logged; tests use it to click Go (Stop) at a chosen point in
  // a run.
  std::function<void(const std::string&)> onstatus;
  // Each step call appends a copy of the info it received, so `size()` is the number of calls.
  std::vector<tarv::TMakeStnInfo> stationcalls;
  std::vector<tarv::TAddPrvDataInfo> prvcalls;
  // What the station step returns when it is not stopped.
  bool stationresult = true;
  bool ignorestop = false;  // the station step finishes its work although asked to stop
  bool prvresult = true;
  std::function<void()> instationstep;  // runs on the worker before the step reports
  // The program's answer when the page asks to start a run.
  std::function<bool()> maystart = [] { return true; };
  // Made last in the constructor, so every field the steps and callbacks capture already exists;
  // it is held by pointer so the destructor can drop it first.
  std::unique_ptr<TStnFrame> page;

  // before: runs just before the page is made.
  explicit Page(const std::function<void(Page&)>& before = nullptr) {
    // Lakes are numbered 1 to 7, which matches the 1-based indexing of `LakeDirs`, `StnDoLake` and
    // `LakeCode`.
    for (int l = 1; l <= 7; ++l) fs::create_directories(lake(l));
    fs::create_directory(tmp / "src");
    fs::create_directory(tmp / "stn");
    tarv::TMyCfgInfo& c = g.GlobalCfgInfo;
    // Lake folders end in "/", the form a configuration file gives them.
    for (int l = 1; l <= 7; ++l) c.Dirs.LakeDirs[l] = tarv::CfgPath(lake(l).string() + "/");
    // Defaults: existing station files as the source, both models, and only lakes 1 and 2
    // selected.
    c.Station.StnDatSrc = "existing";
    c.Station.StnSrcDir = tarv::CfgPath((tmp / "src").string());
    c.Station.StnMCCFile = tarv::CfgPath((tmp / "IN.MCC").string());
    c.Station.StnDestDir = tarv::CfgPath((tmp / "stn").string() + "/");
    c.Station.StnDoRun = c.Station.StnDoEvap = true;
    c.Station.StnDoLake[1] = c.Station.StnDoLake[2] = true;
    c.Station.ZipDestDir = "station";
    // The main window's handler keeps each message number as a string, so tests can compare whole
    // lists.
    g.MainWindowHandle = messages.add([this](int m, std::intptr_t, std::intptr_t) {
      mainmsgs.push_back(std::to_string(m));
    });
    tarv::TStnFrameSteps steps;
    // Fake station step: it records its input, runs the test's hook, writes "station step" to the
    // page's status window through handle `h`, and returns `stationresult` unless stopped. For
    // example, with `stationresult` true, `terminated` true and `ignorestop` false it returns
    // false; with `ignorestop` true it returns true.
    steps.StationStep = [this](const tarv::TMakeStnInfo& info, std::int32_t h, tarv::Dialogs&,
                               tarv::GuiThread&, const std::atomic<bool>& terminated) {
      stationcalls.push_back(info);
      if (instationstep) instationstep();
      tarv::SendMemoMessage(h, "station step");
      return stationresult && (ignorestop || !terminated);
    };
    // Fake provisional step, the same as the station step except that a stop always makes it
    // return false.
    steps.ProvisionalStep = [this](const tarv::TAddPrvDataInfo& info, std::int32_t h,
                                   const std::atomic<bool>& terminated) {
      prvcalls.push_back(info);
      tarv::SendMemoMessage(h, "provisional step");
      return prvresult && !terminated;
    };
    // Context passed to the page. The status callback fills `log`, and the last callback is the
    // request to start a run, which must name the station window and returns whatever `maystart`
    // says.
    const tarv::PageContext ctx{g, dialogs, gui,
                                [this](const std::string& t) {
                                  log.push_back(t);
                                  if (onstatus) onstatus(t);
                                },
                                &messages,
                                {},
                                [this](tarv::TMyActiveWindow k) {
                                  EXPECT_EQ(k, tarv::TMyActiveWindow::AWStation);
                                  return maystart();
                                }};
    // Runs after the configuration is set but before the page exists, so a test can write a
    // credentials file or hook `onclear` before the constructor reads or clears anything.
    if (before) before(*this);
    // The page reads its FTP passwords from this file inside the temporary tree.
    page = std::make_unique<TStnFrame>(ctx, host, steps, tmp / "Tarv.credentials");
  }
  // The page goes first because the main window handler captures `this`, and that handler is
  // removed only after the page is gone.
  ~Page() {
    page.reset();
    messages.remove(g.MainWindowHandle);
  }
  // The folder of lake `l` is named by that lake's `LakeCode` entry.
  fs::path lake(int l) const { return tmp / "lakes" / std::string(tarv::LakeCode[static_cast<std::size_t>(l)]); }
  tarv::TStnFrameControls& c() { return page->Controls(); }

  // Copies `g.GlobalCfgInfo` into the page's controls; tests that set the configuration must call
  // this before they touch the controls.
  void load() { page->SyncVisibleWithGlobalCfgInfo(); }
  // Go, then the GUI thread's events until the run has ended.
  void go() {
    page->GoBtnClick();
    // A run that fails its checks also sets `FinishedProcessingStn` (see the checks test), so this
    // wait ends on every path.
    gui.rununtil([this] { return g.FinishedProcessingStn.load(); });
  }
  // Keeps only dialogs whose text starts with "error: " (`rfind` at position 0 is a prefix test),
  // with those 7 characters removed.
  Lines errors() const {
    Lines e;
    for (const std::string& s : dialogs.shown) {
      if (s.rfind("error: ", 0) == 0) e.push_back(s.substr(7));
    }
    return e;
  }
};

// The log line a run writes when a check fails.
const std::string Illegal = "The options you chose have been found to be illegal/unworkable.";

}  // namespace

TEST(StnFrame, CreatedIdleAndMirrorsTheConfiguration) {
  // Building the page sets its status once, clears the log once and records its handle in
  // `g.StnFrameHandle`.
  Page p;
  EXPECT_EQ(p.host.statustexts, Lines{"Choose options and press Go. [0]"});
  EXPECT_EQ(p.host.logclears, 1);
  EXPECT_EQ(p.g.StnFrameHandle, p.page->Handle());
  EXPECT_EQ(p.c().GoBtnCaption, "Go");
  EXPECT_TRUE(p.page->StationDataSuccessful());

  tarv::TMyCfgInfo& cfg = p.g.GlobalCfgInfo;
  cfg.Station.StnDatSrc = "MccFile";
  cfg.Station.ZipDestDir = "lakes";
  // Lakes 3, 4 and 5 are unusable in three ways: a folder that does not exist, an entry made only
  // of a separator, and an empty entry. After `load` each is both unchecked and disabled, while
  // lake 6 stays usable.
  cfg.Dirs.LakeDirs[3] = tarv::CfgPath((p.tmp / "nowhere").string());  // no such directory
  cfg.Dirs.LakeDirs[4] = tarv::CfgPath("\\");                           // separators only: no entry
  cfg.Dirs.LakeDirs[5] = tarv::CfgPath("");
  for (int l = 3; l <= 7; ++l) cfg.Station.StnDoLake[l] = true;
  cfg.Station.StnClearDest = cfg.Station.DelStnFiles = cfg.Station.AddToTarv = true;
  // Page number 3 opens the Destinations page.
  cfg.Station.StnFormPageNum = 3;
  cfg.Ftp.FTPInfoNow.CfgName = "Nightly";
  p.load();
  const tarv::TStnFrameControls& c = p.c();
  EXPECT_TRUE(c.RBUseFile);
  EXPECT_FALSE(c.RBUseStn);
  EXPECT_TRUE(c.EBFileEnabled && c.FileBtnEnabled);
  EXPECT_FALSE(c.EBStnDirEnabled || c.BtnFtpOptEnabled || c.LblFtpCfgEnabled);
  EXPECT_TRUE(c.RBLakeDir);
  EXPECT_FALSE(c.RBStationDir);
  EXPECT_EQ(c.Page, TStnPage::Destinations);
  EXPECT_EQ(c.LblFtpCfg, "Nightly");
  for (int l : {3, 4, 5}) {
    EXPECT_FALSE(c.LakeChB[l]) << l;
    EXPECT_FALSE(c.LakeChBEnabled[l]) << l;
  }
  EXPECT_TRUE(c.LakeChB[6] && c.LakeChBEnabled[6]);
  EXPECT_TRUE(c.CBClearDestDir && c.CBDelStn && c.CBProcess);

  // Storing writes the page's own spellings and the disabled lakes as false.
  p.page->PageLabelClick(TStnPage::Actions);
  EXPECT_EQ(cfg.Station.StnDatSrc, "mccfile");
  EXPECT_EQ(cfg.Station.ZipDestDir, "lakedir");
  EXPECT_FALSE(cfg.Station.StnDoLake[3]);
  EXPECT_FALSE(cfg.Station.StnDoLake[4]);
  EXPECT_TRUE(cfg.Station.StnDoLake[6]);
  EXPECT_EQ(cfg.Station.StnFormPageNum, 3);  // stored before the Actions page shows
  p.page->RB_DataSource_Click(TStationFileSrc::FSFTP);
  p.c().RBStationDir = true;
  p.c().RBLakeDir = false;
  // `FrameExit` stores again; the page number is now 4, the Actions page that was shown last.
  p.page->FrameExit();
  EXPECT_EQ(cfg.Station.StnDatSrc, "ftp");
  EXPECT_EQ(cfg.Station.ZipDestDir, "station");
  EXPECT_EQ(cfg.Station.StnFormPageNum, 4);

  // A new configuration reaches the page by WM_NEWCFGFILE.
  cfg.Station.StnDatSrc = "EXISTING";
  cfg.Station.StnSrcDir = tarv::CfgPath("/elsewhere");
  // The page reloads the configuration when it gets WM_NEWCFGFILE through its handle.
  EXPECT_TRUE(p.messages.SendMessage(p.g.StnFrameHandle, tarv::WM_NEWCFGFILE));
  EXPECT_TRUE(p.c().RBUseStn);
  EXPECT_EQ(p.c().EBStnDir, "/elsewhere");
}

// Go asks the program to start with the folders the page shows in the
// configuration (the tree's lock is taken for them): a destination typed
// just before counts. A refusal starts nothing.
TEST(StnFrame, GoAsksToStartWithTheFoldersThePageShows) {
  Page p;
  p.load();
  const std::string other = (p.tmp / "other").string() + "/";
  // A destination typed into the box but not stored yet; Go must put it into the configuration
  // before asking to start.
  p.c().EBDestDir = other;
  std::string asked;
  p.maystart = [&p, &asked] {
    // Reads the configuration at the moment of asking, to see what the lock would be taken for.
    asked = p.g.GlobalCfgInfo.Station.StnDestDir.Text();
    return false;
  };
  p.page->GoBtnClick();
  EXPECT_EQ(asked, other);
  EXPECT_EQ(p.c().GoBtnCaption, "Go");
  EXPECT_TRUE(p.stationcalls.empty());
  // Existing station files are not copied into a folder the run makes.
  EXPECT_FALSE(fs::exists(p.tmp / "other"));

  // The folders the run makes (a new destination, a new folder of the
  // download) are there before the run asks to start, so that the tree's
  // lock holds them; the page says the destination was made, as before.
  p.page->RB_DataSource_Click(TStationFileSrc::FSFTP);
  p.g.GlobalCfgInfo.Ftp.FTPInfoNow.CfgName = "Daily";
  // The download is saved into a `dl` folder that does not exist yet, so the run has to make it as
  // well.
  p.g.GlobalCfgInfo.Ftp.FTPInfoNow.SaveAs = tarv::CfgPath((p.tmp / "dl" / "mcc.txt").string());
  bool there = false;
  p.maystart = [&p, &there] {
    there = fs::is_directory(p.tmp / "other") && fs::is_directory(p.tmp / "dl");
    return true;
  };
  p.go();
  EXPECT_TRUE(there);
  // The creation message is shown only when the run may start, unlike the refused Go in the next
  // test.
  EXPECT_EQ(p.dialogs.shown, Lines{"message: New directory " + other + " was created."});
}

// A Go that may not start (another run holds the tree, another page's
// worker runs) leaves none of the folders it made for the run and says
// nothing of them: each goes, deepest first, while it is empty and no run
// holds it. A folder another run found meanwhile and locked stays, as do
// the folders above one that holds something.
TEST(StnFrame, ARefusedGoTakesBackTheFoldersItMade) {
  struct Case {
    const char* name;
    std::function<void(Page&)> meanwhile;
    Lines left;  // below tmp
  };
  // Stands for another run's lock on the tree; one case takes it while Go waits for permission,
  // and `Release` at the end of each pass frees it for the next case.
  tarv::TTreeLock other;
  const Case cases[] = {
      {"nothing in the way", [](Page&) {}, {}},
      {"another run locked the destination", [&other](Page& p) {
         tarv::TTreeRefusal r;
         // In this case the destination gets locked by the other run, so it and its parents stay
         // even though they are empty.
         ASSERT_TRUE(other.Take(p.tmp / "a" / "b" / "c", r));
       }, {"a", "a/b", "a/b/c"}},  // the download's folders go all the same
      {"a file in a folder on the way", [](Page& p) { writefile(p.tmp / "a" / "b" / "x", "x"); },
       {"a", "a/b", "a/b/x"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Page p;
    p.load();
    p.page->RB_DataSource_Click(TStationFileSrc::FSFTP);
    p.g.GlobalCfgInfo.Ftp.FTPInfoNow.CfgName = "Daily";
    // The download folder is two levels deep, and both levels are new.
    p.g.GlobalCfgInfo.Ftp.FTPInfoNow.SaveAs = tarv::CfgPath((p.tmp / "dl" / "deep" / "mcc.txt").string());
    p.c().EBDestDir = (p.tmp / "a" / "b" / "c").string();
    bool made = false;
    // Checks that the folders exist while permission is asked, then runs the case's interference
    // and refuses.
    p.maystart = [&] {
      made = fs::is_directory(p.tmp / "a" / "b" / "c") && fs::is_directory(p.tmp / "dl" / "deep");
      k.meanwhile(p);
      return false;
    };
    p.page->GoBtnClick();
    EXPECT_TRUE(made);
    Lines left;
    // Folders are checked in this fixed order, so `left` can be compared with the expected list
    // directly.
    for (const fs::path& d : {fs::path("a"), fs::path("a/b"), fs::path("a/b/c"), fs::path("a/b/x"), fs::path("dl"),
                              fs::path("dl/deep")}) {
      if (fs::exists(p.tmp.path() / d)) left.push_back(d.string());
    }
    EXPECT_EQ(left, k.left);
    EXPECT_TRUE(p.dialogs.shown.empty());
    EXPECT_TRUE(p.stationcalls.empty());
    other.Release();
  }
}

// A folder typed with blanks at its end is the folder the run makes, asks
// the tree's lock for, and writes in: there is no other.
TEST(StnFrame, AFolderTypedWithBlanksIsTheOneMadeLockedAndWritten) {
  Page p;
  p.load();
  p.page->RB_DataSource_Click(TStationFileSrc::FSMCCFile);
  const fs::path dest = p.tmp / "new" / "Dest";
  // Trailing blanks in both boxes; the run trims them before it makes, locks or passes any path.
  p.c().EBDestDir = dest.string() + "  ";
  p.c().EBFile = (p.tmp / "IN.MCC").string() + " ";
  std::string locked;
  p.maystart = [&p, &locked] {
    locked = p.g.GlobalCfgInfo.Station.StnDestDir.Text();
    return true;
  };
  p.go();
  EXPECT_EQ(locked, dest.string());
  EXPECT_EQ(p.c().EBDestDir, dest.string());
  // The message reports the trimmed folder with the page's trailing "/" added.
  EXPECT_EQ(p.dialogs.shown, Lines{"message: New directory " + dest.string() + "/ was created."});
  ASSERT_EQ(p.stationcalls.size(), 1u);
  EXPECT_EQ(p.stationcalls[0].EBDestDirText.Text(), dest.string());
  EXPECT_EQ(p.stationcalls[0].EBFileText.Text(), (p.tmp / "IN.MCC").string());
  EXPECT_TRUE(fs::is_directory(dest));
  // Exactly one entry under `new`, so no second folder whose name keeps the blanks was made.
  EXPECT_EQ(std::distance(fs::directory_iterator(p.tmp / "new"), fs::directory_iterator()), 1);
}

// The page clears the log when it opens; a password file that others may
// read is told again after that, with its mend.
TEST(StnFrame, RefusedPasswordFileIsToldAfterTheLogIsCleared) {
  Page p([](Page& q) {
    // A credentials file with group read added is one that others may read, so the page must
    // refuse its passwords.
    testsupport::writefile(q.tmp / "Tarv.credentials", "Daily=pw\n");
    fs::permissions(q.tmp / "Tarv.credentials", fs::perms::group_read, fs::perm_options::add);
    // Drops what was logged before the page's clear, so `log` holds only what comes after it.
    q.host.onclear = [&q] { q.log.clear(); };
  });
  EXPECT_EQ(p.host.logclears, 1);
  const std::string file = (p.tmp / "Tarv.credentials").string();
  // The warning and its chmod line come after the clear, so they stay visible.
  EXPECT_EQ(p.log, (Lines{"The FTP password file " + file +
                              " may be read or written by other users, so its passwords were not used.",
                          "Make it private with: chmod 600 " + file}));
  // A private file, or none, says nothing.
  Page q([](Page& r) { r.host.onclear = [&r] { r.log.clear(); }; });
  EXPECT_EQ(q.log, Lines{});
}

TEST(StnFrame, SummaryTexts) {
  struct Case {
    std::string src;
    bool run, evap, clear, del, add;
    std::vector<int> lakes;
    std::string zip;
    Lines expected;  // src1, src2, types, lake1..lake3, dest1, dest3, act1, act2
  };
  // The source is matched regardless of case ("MCCFILE", "ftp"), and so is the zip choice
  // ("Station"). Selected lakes fill the summary slots in order, and with neither model the type
  // line reads "None selected".
  const std::vector<Case> cases = {
      {"existing", true, false, false, false, false, {2, 5}, "station",
       {"Use existing files in...", "SRCDIR", "Runoff model inputs ", "Michigan ", "St. Clair", "",
        "Add new station files to directory", "Building ZIP files in that same directory",
        "The individual station files will be preserved.",
        "Station data will NOT be added to databases."}},
      {"MCCFILE", true, true, true, true, true, {1, 7}, "lakes",
       {"Make station files from...", "MCCFILE", "Runoff model inputs and Evap model inputs",
        "Superior ", "Ontario  ", "", "Replace station files in directory",
        "Building ZIP files in the lake directories",
        "The individual station files will then be deleted.",
        "Station data will be added to the databases."}},
      {"ftp", false, true, false, false, false, {}, "Station",
       {"Use FTP configuration...", "Nightly", "Evap model inputs", "", "", "",
        "Add new station files to directory", "Building ZIP files in that same directory",
        "The individual station files will be preserved.",
        "Station data will NOT be added to databases."}},
      {"ftp", false, false, false, false, false, {}, "station",
       {"Use FTP configuration...", "Nightly", "None selected", "", "", "",
        "Add new station files to directory", "Building ZIP files in that same directory",
        "The individual station files will be preserved.",
        "Station data will NOT be added to databases."}},
  };
  for (const Case& k : cases) {
    Page p;
    tarv::TMyCfgInfo& cfg = p.g.GlobalCfgInfo;
    cfg.Station.StnDatSrc = k.src;
    cfg.Station.StnSrcDir = tarv::CfgPath("SRCDIR");
    cfg.Station.StnMCCFile = tarv::CfgPath("MCCFILE");
    cfg.Ftp.FTPInfoNow.CfgName = "Nightly";
    cfg.Station.StnDoRun = k.run;
    cfg.Station.StnDoEvap = k.evap;
    cfg.Station.StnClearDest = k.clear;
    cfg.Station.DelStnFiles = k.del;
    cfg.Station.AddToTarv = k.add;
    for (int l = 1; l <= 7; ++l) cfg.Station.StnDoLake[l] = false;
    for (int l : k.lakes) cfg.Station.StnDoLake[l] = true;
    cfg.Station.ZipDestDir = k.zip;
    // Page number 0 is the summary shown on loading.
    cfg.Station.StnFormPageNum = 0;  // the summary shown on loading
    p.load();
    const tarv::TStnFrameControls& c = p.c();
    EXPECT_EQ(c.Page, TStnPage::Summary);
    const Lines got = {c.SumDataSrcText1, c.SumDataSrcText2, c.SumDataTypeText, c.SumLake[1],
                       c.SumLake[2],      c.SumLake[3],      c.SumDestText1,    c.SumDestText3,
                       c.SumActionText1,  c.SumActionText2};
    EXPECT_EQ(got, k.expected) << k.src;
    // With at most two lakes selected, summary slots 3 to 8 stay empty.
    for (int i = 3; i <= 8; ++i) EXPECT_EQ(c.SumLake[i], "") << i;
    // The second destination line is the destination folder itself.
    EXPECT_EQ(c.SumDestText2, cfg.Station.StnDestDir.Text());
  }
}

// Each case breaks one or more checks; the single error expected shows which check runs first and
// that later checks are skipped once one fails.
TEST(StnFrame, ChecksRunInOrderAndAFailedCheckIsNoSuccess) {
  struct Case {
    std::string name;
    std::function<void(Page&)> set;
    Lines errors;
  };
  // These texts use "\r" for line breaks, as the page's dialogs do.
  const std::string msg1 = "You must choose at least one of the two types of\rdata -- Runoff and/or Evaporation";
  const std::string msg2 =
      "The directory specified as the location for\rthe destination files does'nt exist and I was\r"
      "unable to create it. Please set it to a valid\rlocation. (On page \"Destinations\")";
  const std::string msg3stn =
      "The directory specified as the location for\rthe existing station files is invalid.  Please "
      "set\rit to a valid location. (On page \"Data Source\")";
  const std::string msg3mcc =
      "The directory specified as the location for\rthe MCC-format input file is invalid.  Please "
      "set\rit to a valid location. (On page \"Data Source\")";
  const std::string msg4 =
      "You haven't specified any action for me take!\rYou must choose to process an input file OR "
      "create\rarchive files for one or more lakes OR do both.";
  const std::string msg5 =
      "Error! One or more of the lakes you said to process\rdoes not have an entry in the "
      "configuration file.";
  const std::string msgftp =
      "No FTP configuration has been chosen for the\rdownload. Please choose one with the button\r\"FTP "
      "Options\". (On page \"Data Source\")";
  // Unchecks every lake; with existing files as the source this leaves no action, but an MCC file
  // source with no lakes still runs (next test).
  auto nolakes = [](Page& p) {
    for (int l = 1; l <= 7; ++l) p.c().LakeChB[l] = false;
  };
  const std::vector<Case> cases = {
      // Neither model, no lake and a bad source: the first check speaks alone.
      {"no model", [&](Page& p) {
         p.c().RnOffChB = p.c().EvapChB = false;
         p.c().EBStnDir = "/no/such/dir";
         nolakes(p);
       }, {msg1}},
      {"destination cannot be made", [](Page& p) {
         // A plain file sits where a parent folder of the destination would have to go, so the
         // destination cannot be made.
         writefile(p.tmp / "afile", "x");
         p.page->RB_DataSource_Click(TStationFileSrc::FSMCCFile);
         p.c().EBDestDir = (p.tmp / "afile" / "stn").string();
       }, {msg2}},
      {"empty destination, existing files", [](Page& p) { p.c().EBDestDir = "  "; }, {msg2}},
      {"empty destination, MCC file", [](Page& p) {
         p.page->RB_DataSource_Click(TStationFileSrc::FSMCCFile);
         p.c().EBDestDir = "";
       }, {msg2}},
      {"no station source", [](Page& p) { p.c().EBStnDir = (p.tmp / "nosrc").string(); }, {msg3stn}},
      {"no MCC folder", [](Page& p) {
         p.page->RB_DataSource_Click(TStationFileSrc::FSMCCFile);
         p.c().EBFile = (p.tmp / "nodir" / "IN.MCC").string();
       }, {msg3mcc}},
      {"existing files without a lake", nolakes, {msg4}},
      // An FTP entry that was never saved: no name, no download folder.
      {"FTP without an entry", [](Page& p) { p.page->RB_DataSource_Click(TStationFileSrc::FSFTP); }, {msgftp}},
      {"FTP entry without a name", [](Page& p) {
         p.page->RB_DataSource_Click(TStationFileSrc::FSFTP);
         p.g.GlobalCfgInfo.Ftp.FTPInfoNow.SaveAs = tarv::CfgPath((p.tmp / "dl" / "mcc.txt").string());
       }, {msgftp}},
      {"lone backslash", [](Page& p) { p.g.GlobalCfgInfo.Dirs.LakeDirs[2] = tarv::CfgPath("\\"); }, {msg5}},
      {"empty entry", [](Page& p) { p.g.GlobalCfgInfo.Dirs.LakeDirs[1] = tarv::CfgPath(""); }, {msg5}},
      {"separators only", [](Page& p) { p.g.GlobalCfgInfo.Dirs.LakeDirs[2] = tarv::CfgPath(" //\\ "); }, {msg5}},
  };
  for (const Case& k : cases) {
    // Every failed check leaves the same trace: no station call, no success, the finished and
    // close flags set, Go back, the same four main-window messages and the same log.
    Page p;
    p.load();
    k.set(p);
    p.go();
    EXPECT_EQ(p.errors(), k.errors) << k.name;
    EXPECT_TRUE(p.stationcalls.empty()) << k.name;
    EXPECT_FALSE(p.page->StationDataSuccessful()) << k.name;
    EXPECT_TRUE(p.g.FinishedProcessingStn) << k.name;
    EXPECT_TRUE(p.g.OkToClose) << k.name;
    EXPECT_EQ(p.c().GoBtnCaption, "Go") << k.name;
    // The main window receives these message numbers in this order on both failed and successful
    // runs.
    EXPECT_EQ(p.mainmsgs, (Lines{"2026", "2028", "2027", "2029"})) << k.name;
    EXPECT_EQ(p.log, (Lines{" ", Line54, "Beginning to process station data...",
                            "Verifying that user choices are valid...", Illegal,
                            "~B~Choose options and press Go.", "~%~000"}))
        << k.name;
    EXPECT_EQ(p.host.captions, Lines{"Vorne Tarv"}) << k.name;
  }
}

TEST(StnFrame, MccRunWithoutLakesMakesItsDestinationAndStartsTheStationStep) {
  Page p;
  p.load();
  p.page->RB_DataSource_Click(TStationFileSrc::FSMCCFile);
  // No lakes are selected; the MCC file source still gives an action, so the checks pass.
  for (int l = 1; l <= 7; ++l) p.c().LakeChB[l] = false;
  p.c().EBDestDir = (p.tmp / "new" / "stn").string();
  p.go();
  const std::string made = (p.tmp / "new" / "stn").string() + "/";
  EXPECT_EQ(p.dialogs.shown, Lines{"message: New directory " + made + " was created."});
  EXPECT_TRUE(fs::is_directory(p.tmp / "new" / "stn"));
  ASSERT_EQ(p.stationcalls.size(), 1u);
  const tarv::TMakeStnInfo& info = p.stationcalls[0];
  EXPECT_EQ(info.FileSrc, TStationFileSrc::FSMCCFile);
  // Each lake's `ProcessList` has two flags, and with no lakes selected all of them are false.
  for (int l = 1; l <= 7; ++l) EXPECT_EQ(info.ProcessList[l], (std::array<bool, 2>{false, false}));
  // The step also receives `LatBox` and `LongBox` filled in, although no lake is selected.
  EXPECT_EQ(info.LatBox[1][1], 45.0f);
  EXPECT_EQ(info.LongBox[7][2], -73.5f);
  EXPECT_TRUE(p.page->StationDataSuccessful());
  // The caption changes for the run and is set back when the run ends.
  EXPECT_EQ(p.host.captions, (Lines{"Vorne Pellum - Processing Station Data", "Vorne Tarv"}));
}

TEST(StnFrame, ExistingFilesNeverClearTheirOwnSourceFolder) {
  // The source folder under other spellings: other case and blanks, a
  // trailing separator of either kind, a link to it.
  const std::function<std::string(const Page&)> spellings[] = {
      [](const Page& p) {
        // Two leading blanks and one trailing blank; index 4 falls inside the path text, so its
        // case is changed.
        std::string d = "  " + (p.tmp / "src").string() + " ";
        d[4] = static_cast<char>(std::toupper(d[4]));
        return d;
      },
      [](const Page& p) { return (p.tmp / "src").string() + "/"; },
      [](const Page& p) { return (p.tmp / "src").string() + "\\"; },
      [](const Page& p) { return (p.tmp / "alias").string(); },
      [](const Page& p) { return (p.tmp / "stn").string(); },  // another folder
  };
  for (const auto& spelling : spellings) {
    Page p;
    // `alias` is a link to `src`, the same folder under another name.
    fs::create_directory_symlink(p.tmp / "src", p.tmp / "alias");
    p.load();
    p.c().CBClearDestDir = true;
    p.c().EBStnDir = (p.tmp / "src").string();
    p.c().EBDestDir = spelling(p);
    p.go();
    ASSERT_EQ(p.stationcalls.size(), 1u);
    // Clearing the destination reaches the step only when the destination is really another
    // folder, here `stn`.
    EXPECT_EQ(p.stationcalls[0].ClearDestDir, p.c().EBDestDir == (p.tmp / "stn").string()) << p.c().EBDestDir;
  }
}

TEST(StnFrame, SuccessfulRunRunsBothStepsAndCleansOnlyTheRunsLakesAndModels) {
  Page p;
  // Only the runoff model and lakes 1 and 2, with the provisional step on.
  p.g.GlobalCfgInfo.Station.StnDoEvap = false;  // runoff model only, lakes 1 and 2
  p.g.GlobalCfgInfo.Station.AddToTarv = true;
  p.g.GlobalCfgInfo.Station.ZipDestDir = "lakedir";
  p.load();
  // Both kinds of station file in lakes 1 to 3, plus cancel markers in lakes 1 and 3, to see what
  // the run removes.
  for (int l : {1, 2, 3}) {
    writefile(p.lake(l) / "E1.STN", "e");
    writefile(p.lake(l) / "M1.STN", "m");
  }
  writefile(p.lake(1) / "CANCEL.INT", "old\r\n");
  writefile(p.lake(3) / "CANCEL.INT", "old\r\n");
  bool markergone = false;
  // Checked from inside the station step, so the marker of a run lake must be gone before that
  // step starts.
  p.instationstep = [&] { markergone = !fs::exists(p.lake(1) / "CANCEL.INT"); };
  p.go();

  EXPECT_TRUE(markergone);
  EXPECT_TRUE(fs::exists(p.lake(3) / "CANCEL.INT"));  // not a lake of the run
  ASSERT_EQ(p.stationcalls.size(), 1u);
  ASSERT_EQ(p.prvcalls.size(), 1u);
  const tarv::TAddPrvDataInfo& prv = p.prvcalls[0];
  EXPECT_FALSE(prv.ZipInStnDir);
  EXPECT_EQ(prv.StnSrcDir.Text(), p.g.GlobalCfgInfo.Station.StnDestDir.Text());
  EXPECT_EQ(prv.Lake_Dir[2].Text(), p.g.GlobalCfgInfo.Dirs.LakeDirs[2].Text());
  // With the runoff model only, each run lake gets {false, true}; lake 3, which is not in the run,
  // gets {false, false}.
  EXPECT_EQ(prv.ProcessList[1], (std::array<bool, 2>{false, true}));
  EXPECT_EQ(prv.ProcessList[2], (std::array<bool, 2>{false, true}));
  EXPECT_EQ(prv.ProcessList[3], (std::array<bool, 2>{false, false}));
  // Both steps get the same list.
  EXPECT_EQ(p.stationcalls[0].ProcessList, prv.ProcessList);
  EXPECT_TRUE(p.stationcalls[0].ZipInLakeDir);

  // In the run lakes the M file goes and the E file stays, and lake 3 keeps both.
  for (int l : {1, 2}) {
    EXPECT_TRUE(fs::exists(p.lake(l) / "E1.STN")) << l;
    EXPECT_FALSE(fs::exists(p.lake(l) / "M1.STN")) << l;
  }
  EXPECT_TRUE(fs::exists(p.lake(3) / "M1.STN"));

  // Full log of a run with both steps: checks, the station step, its finish line, then the
  // provisional part with its own banner, and finally the idle status.
  EXPECT_EQ(p.log, (Lines{" ", Line54, "Beginning to process station data...",
                          "Verifying that user choices are valid...", "station step",
                          "Finished creating and sorting new station files.",
                          "~B~Adding station files...",
                          "Adding station files to provisional data bases...", "provisional step",
                          " ", " ==============================",
                          "Finished adding new station data to provisional databases.",
                          "~B~Choose options and press Go.", "~%~000"}));
  EXPECT_TRUE(p.page->StationDataSuccessful());
  EXPECT_TRUE(p.g.FinishedProcessingStn);
  EXPECT_TRUE(p.g.OkToClose);
  EXPECT_EQ(p.g.EditBoxHandle, p.page->EditBoxHandle());
  EXPECT_EQ(p.host.captions, (Lines{"Vorne Pellum - Processing Station Data", "Vorne Tarv"}));
  EXPECT_EQ(p.mainmsgs, (Lines{"2026", "2028", "2027", "2029"}));
  EXPECT_EQ(p.c().GoBtnCaption, "Go");
  EXPECT_EQ(p.c().GoBtnGlyph, "GOBTN");
}

TEST(StnFrame, StationStepWithoutTheProvisionalStep) {
  // `AddToTarv` is false by default, so the provisional step never runs, whether the station step
  // succeeds or not.
  for (const bool ok : {true, false}) {
    Page p;
    p.load();
    p.stationresult = ok;
    p.go();
    EXPECT_TRUE(p.prvcalls.empty());
    EXPECT_EQ(p.page->StationDataSuccessful(), ok);
    const Lines tail(p.log.end() - 3, p.log.end());
    // A successful station step ends with a blank bold status; a failed one adds nothing after the
    // step's own line.
    const Lines expected = ok ? Lines{"~B~  ", "~B~Choose options and press Go.", "~%~000"}
                              : Lines{"station step", "~B~Choose options and press Go.", "~%~000"};
    EXPECT_EQ(tail, expected);
  }
}

TEST(StnFrame, StopDuringTheStationStep) {
  // The step may still finish its work (flag true) or give up; either way
  // the provisional step does not start and the run is no success.
  for (const bool finishes : {true, false}) {
    Page p;
    p.g.GlobalCfgInfo.Station.AddToTarv = true;
    p.load();
    p.ignorestop = finishes;
    bool stopped = false;
    // The step writes "under way" through the status window while it runs, which gives the test a
    // point at which to stop.
    p.instationstep = [&] { tarv::SendMemoMessage(p.page->EditBoxHandle(), "under way"); };
    p.onstatus = [&](const std::string& t) {
      if (t != "under way") return;
      // Stop is clicked on the GUI side while the worker is still inside the station step.
      p.page->GoBtnClick();  // Stop
      EXPECT_EQ(p.c().GoBtnCaption, "Wait...");
      EXPECT_FALSE(p.c().GoBtnEnabled);
      p.page->GoBtnClick();  // a click on "Wait..." does nothing
      stopped = true;
    };
    p.go();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(p.prvcalls.empty());
    EXPECT_FALSE(p.page->StationDataSuccessful());
    EXPECT_FALSE(p.page->KeepGoing());
    EXPECT_EQ(p.c().GoBtnCaption, "Go");
    EXPECT_TRUE(p.c().GoBtnEnabled);
    // A step that finishes despite the stop still logs the finish line; one that gives up does
    // not. Neither starts the provisional step.
    const Lines tail(p.log.end() - 5, p.log.end());
    const Lines expected = finishes ? Lines{"User requested CANCEL!!!", "station step",
                                            "Finished creating and sorting new station files.",
                                            "~B~Choose options and press Go.", "~%~000"}
                                    : Lines{"under way", "User requested CANCEL!!!", "station step",
                                            "~B~Choose options and press Go.", "~%~000"};
    EXPECT_EQ(tail, expected);
    // A stop during the station step writes no cancel markers.
    for (int l = 1; l <= 7; ++l) EXPECT_FALSE(fs::exists(p.lake(l) / "CANCEL.INT"));
  }
}

TEST(StnFrame, StopDuringTheProvisionalStepMarksEverySelectedLake) {
  Page p;
  p.g.GlobalCfgInfo.Station.AddToTarv = true;
  p.g.GlobalCfgInfo.Station.StnDoLake[4] = true;
  p.load();
  p.onstatus = [&](const std::string& t) {
    // Stops once the provisional step has reported.
    if (t == "provisional step") p.page->GoBtnClick();
  };
  p.go();
  for (int l : {1, 2, 4}) {
    // Every selected lake (1, 2 and 4) gets the marker with this text, and no other lake does.
    EXPECT_EQ(readfile(p.lake(l) / "CANCEL.INT"), "The user wants to cancel.\r\n") << l;
  }
  for (int l : {3, 5, 6, 7}) EXPECT_FALSE(fs::exists(p.lake(l) / "CANCEL.INT")) << l;
  EXPECT_FALSE(p.page->StationDataSuccessful());
  EXPECT_TRUE(p.g.FinishedProcessingStn);

  // The next Go deletes the markers before anything else runs.
  p.onstatus = nullptr;
  bool markersgone = false;
  p.instationstep = [&] {
    markersgone = !fs::exists(p.lake(1) / "CANCEL.INT") && !fs::exists(p.lake(4) / "CANCEL.INT");
  };
  p.go();
  EXPECT_TRUE(markersgone);
  EXPECT_TRUE(p.page->StationDataSuccessful());
}

TEST(StnFrame, FtpOptionsTakeBackOnOkOnlyAndFileThePasswords) {
  Page p;
  tarv::TMyCfgInfo& cfg = p.g.GlobalCfgInfo;
  for (const char* n : {"A", "B"}) {
    tarv::TMyFtpInfo f;
    f.CfgName = n;
    f.HostName = std::string("host") + n;
    f.Password = std::string("pw") + n;
    // FTP entries are 1-based: `FTPEntries` is incremented before it is used as the index, so A
    // goes to 1 and B to 2.
    cfg.Ftp.FTPInfoArr[++cfg.Ftp.FTPEntries] = f;
  }
  cfg.Ftp.FTPInfoNow = cfg.Ftp.FTPInfoArr[1];
  p.load();
  // Snapshot used to prove that a cancelled dialog changes nothing.
  const tarv::TMyCfgInfo before = cfg;

  p.host.ftp = [](tarv::TFormFTP& d) {
    d.EBHostName = "changed";
    return false;  // Cancel
  };
  p.page->BtnFtpOptClick();
  EXPECT_EQ(cfg, before);
  // A cancelled dialog writes no password file either.
  EXPECT_FALSE(fs::exists(p.tmp / "Tarv.credentials"));
  std::string message;
  // A password file that holds both entries, so the OK path has something to rewrite.
  ASSERT_TRUE(tarv::StoreFtpPasswords(p.tmp / "Tarv.credentials", cfg.Ftp, {}, message));

  p.host.ftp = [&p](tarv::TFormFTP& d) {
    // Answers yes to the delete question, then picks entry 0, which is B once A is gone, and gives
    // it a new password.
    p.dialogs.answer = Answer::yes;
    d.BtnDeleteClick();  // A, the current one
    d.CBCfgNameChange(0);
    d.EBPassword = "newB";
    return true;
  };
  p.page->BtnFtpOptClick();
  // After OK, one entry is left; B becomes current and the page's label shows it.
  EXPECT_EQ(cfg.Ftp.FTPEntries, 1);
  EXPECT_EQ(cfg.Ftp.FTPInfoNow.CfgName, "B");
  EXPECT_EQ(cfg.Ftp.FTPEntryNum, 1);
  EXPECT_EQ(p.c().LblFtpCfg, "B");
  tarv::TCredentialStore store(p.tmp / "Tarv.credentials");
  ASSERT_TRUE(store.Load());
  // The file keeps only B, with its new password.
  EXPECT_EQ(store.Password("B").value_or(""), "newB");
  EXPECT_FALSE(store.Password("A").has_value());
}

TEST(StnFrame, FileAndDestinationBoxes) {
  Page p;
  p.load();
  // Leaving the box with a missing file shows one error; leaving it with an existing file shows
  // none, so exactly one error is expected.
  p.c().EBFile = (p.tmp / "missing.mcc").string();
  p.page->EBFileExit();
  writefile(p.tmp / "IN.MCC", "");
  p.c().EBFile = (p.tmp / "IN.MCC").string();
  p.page->EBFileExit();
  EXPECT_EQ(p.errors(), Lines{"Invalid file specified for the MCC-format\rfile from which to "
                              "extract station files.\r[" + (p.tmp / "missing.mcc").string() + "]"});

  p.dialogs.picked = (p.tmp / "OTHER.MCC").string();
  p.page->FileBtnClick();
  EXPECT_EQ(p.c().EBFile, (p.tmp / "OTHER.MCC").string());
  EXPECT_EQ(p.log.back(), "File chosen=" + (p.tmp / "OTHER.MCC").string());
  // The file picker opens in the folder of the file already in the box.
  EXPECT_EQ(p.dialogs.requests.back().directory, p.tmp.dir());

  // The destination box asks once after an edit; No creates nothing.
  p.dialogs.shown.clear();
  // Editing marks the destination as changed, and the first exit asks once; answering No creates
  // nothing, and a second exit does not ask again.
  p.page->EBDestDirChange((p.tmp / "d1").string());
  EXPECT_TRUE(p.page->DestDirWasChanged());
  p.dialogs.answer = Answer::no;
  p.page->EBDestDirExit();
  p.page->EBDestDirExit();
  EXPECT_FALSE(fs::exists(p.tmp / "d1"));
  EXPECT_EQ(p.dialogs.shown.size(), 1u);
  // Answering Yes creates both new levels and clears the changed mark.
  p.page->EBDestDirChange((p.tmp / "d1" / "d2").string());
  p.dialogs.answer = Answer::yes;
  p.page->EBDestDirExit();
  EXPECT_TRUE(fs::is_directory(p.tmp / "d1" / "d2"));
  EXPECT_FALSE(p.page->DestDirWasChanged());
  writefile(p.tmp / "plain", "");
  // A plain file stands in the way, so the folder cannot be made and an error follows.
  p.page->EBDestDirChange((p.tmp / "plain" / "x").string());
  p.page->EBDestDirExit();
  EXPECT_EQ(p.errors().back(), "Invalid directory specified for the\rlocation of the station files.\r[" +
                                   (p.tmp / "plain" / "x").string() +
                                   "] does not\rexist and could not be created.");
}
