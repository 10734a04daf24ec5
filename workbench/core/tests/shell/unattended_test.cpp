// The unattended main job without widgets: the program object over a
// two-lake demo tree (tarv AUTOSTN AUTOFCST AUTOPLOT ALL Tarv.CFG), made as
// the main window makes it but over headless stand-ins of its window, its
// timers and its pages' views; the program makes its pages through the
// registry of the page kinds whose makers the window's views call too
// (ModelPages), and the automatic mode steps them on a headless GUI thread:
// the station step through both workers and the Drosk stand-in, the
// forecast run through Kelvad2 and the stand-ins, and every graph of both
// lakes as WMF and BMP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo/demotree.h"
#include "tarv/plots/plotframe.h"
#include "tarv/plots/wmfwriter.h"
#include "tarv/runtime/guithread.h"
#include "tarv/runtime/page.h"
#include "tarv/shell/pagemodels.h"
#include "tarv/shell/program.h"
#include "tarv/shell/treelock.h"
#include "tarv/station/stationframe.h"
#include "shell/headlesswindow.h"
#include "testsupport/envvar.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using tarv::TMyActiveWindow;

namespace {

// The station page's window: caption and status bar are the log's business;
// the log is the program's, which the page clears when it opens.
struct StationHost final : tarv::TStnFrameHost {
  tarv::Program* program = nullptr;
  void SetCaption(std::string_view) override {}
  void SetStatusText(std::string_view) override {}
  void ClearLog() override {
    if (program != nullptr) program->ClearLog();
  }
  bool ShowFtpDialog(tarv::TFormFTP&) override { return false; }
};

// Graphs: WMF files through the WMF writer; a BMP needs a raster, so the
// BMP files asked for are counted by name.
struct Graphs final : tarv::TGraphOutput {
  Lines bmps;
  bool WriteGraphFile(const tarv::TGraphDescription& g, tarv::TGraphFileKind k, const std::string& f) override {
    if (k == tarv::TGraphFileKind::WMF) return tarv::SendGraphToWMFFile(g, f);
    bmps.push_back(f);
    return true;
  }
  bool CopyGraph(const tarv::TGraphDescription&, tarv::TGraphFileKind) override { return false; }
  bool PrintGraph(const tarv::TGraphDescription&, bool, const std::string&) override { return false; }
};

// The plot page's timer on the GUI thread's queue.
struct QueueTimer final : tarv::TPageTimer {
  explicit QueueTimer(tarv::EventQueue& q) : gui(q) {}
  tarv::EventQueue& gui;
  std::function<void()> tick;
  int generation = 0;
  void Start(int) override { post(++generation); }
  void Stop() override { ++generation; }
  void post(int g) {
    gui.post([this, g] {
      if (g != generation || !tick) return;
      tick();
      if (g == generation) post(g);
    });
  }
};

struct UnattendedRun {
  testsupport::TempDir tmp;
  testsupport::EnvVar creds{"TARV_CREDENTIALS_FILE", (tmp / "home" / "Tarv.credentials").string()};
  testsupport::EnvVar tick{"TARV_AUTORUN_INTERVAL_MS", "10"};
  fs::path top = tmp / "t";
  fs::path cfg = top / tarv::DefaultConfigFileName;

  shelltest::HeadlessWindow window;
  StationHost station;
  Graphs graphs;
  QueueTimer timer{window.gui};
  tarv::TPageHosts hosts{station, {}, nullptr, graphs, timer};
  // The pages' views are stand-ins; the pages are the models themselves.
  tarv::Program program{{window, window.gui, window, nullptr, pages()},
                        tarv::SettingsStore(tmp / "home" / "Vorne" / "Tarv.ini")};

  UnattendedRun() {
    demo::generate(top, demo::twolakes());
    window.program = &program;
    station.program = &program;
  }

  // The pages' models as the program makes them, over the stand-ins; the
  // plot page's timer ticks the plot page.
  tarv::TPageKinds pages() {
    tarv::TPageKinds k = tarv::ModelPages(hosts);
    k.Plot = [this, plot = k.Plot](tarv::Program& p) {
      auto page = plot(p);
      if (auto* f = dynamic_cast<tarv::TPltFrame*>(page.get())) timer.tick = [f] { f->PlotTimerTimer(); };
      return page;
    };
    return k;
  }

  // The program with these arguments until it has closed; its exit code.
  // Started: called once the program has started, before its steps run.
  int run(const std::vector<std::string>& args, const std::function<void()>& Started = {}) {
    bool closed = false;
    program.SetOnClosed([&closed] { closed = true; });
    if (program.Start(args, tmp.path(), false)) {
      if (Started) Started();
      program.ShowPlaced();
    }
    EXPECT_TRUE(window.rununtil([&closed] { return closed; }));
    timer.tick = nullptr;
    return program.ExitCode();
  }

  const Lines& log() const { return program.LogLines(); }
  bool logged(const std::string& line) const {
    return std::find(log().begin(), log().end(), line) != log().end();
  }
};

// The configuration file with Key's value set to Value, as written by hand.
void setkey(const fs::path& cfg, const std::string& Key, const std::string& Value) {
  std::string text = testsupport::readfile(cfg);
  const std::size_t at = text.find("\n" + Key + "=");
  ASSERT_NE(at, std::string::npos) << Key;
  const std::size_t from = at + 1 + Key.size() + 1;
  text.replace(from, text.find('\r', from) - from, Value);
  testsupport::writefile(cfg, text);
}

// The graph files of a lake directory by extension.
std::map<std::string, Lines> graphfiles(const fs::path& dir) {
  std::map<std::string, Lines> n;
  for (const auto& e : fs::directory_iterator(dir)) n[e.path().extension().string()].push_back(e.path().filename().string());
  return n;
}

TEST(Unattended, TheWholeChainRunsOnThePageModels) {
  UnattendedRun p;
  const std::string before = testsupport::readfile(p.cfg);
  EXPECT_EQ(p.run({"AUTOSTN", "AUTOFCST", "AUTOPLOT", "ALL", p.cfg.string()}), 0)
      << testing::PrintToString(p.log());
  for (const char* line : {"Finished creating and sorting new station files.",
                           "Finished adding new station data to provisional databases.",
                           "Forecast programs finished."}) {
    EXPECT_TRUE(p.logged(line)) << line;
  }
  Lines wmfs;
  for (const char* lake : {"SUP", "ERI"}) {
    const fs::path dir = p.top / lake;
    for (const std::string f : {"EVP", "RUN"}) EXPECT_TRUE(fs::exists(dir / (f + lake + ".ZIP"))) << lake;
    for (const char* table : {"OTLKYEAR.PRN", "OTLKMNTH.PRN", "OTLKQMON.PRN", "OTLKWKLY.PRN", "OTLKDALY.PRN"}) {
      ASSERT_TRUE(fs::exists(dir / table)) << lake << " " << table;
      EXPECT_EQ(demo::checktable(dir / table), Lines{}) << lake << " " << table;
    }
    const Lines w = graphfiles(dir)[".WMF"];
    EXPECT_FALSE(w.empty()) << lake;
    for (const std::string& f : w) wmfs.push_back((dir / fs::path(f).stem()).string());
  }
  // Every graph also asked for as BMP, beside its WMF file (a pass for a
  // lake without a directory plots the first listed lake again).
  std::set<std::string> bmps;
  for (const std::string& b : p.graphs.bmps) bmps.insert((fs::path(b).parent_path() / fs::path(b).stem()).string());
  EXPECT_EQ(bmps, std::set<std::string>(wmfs.begin(), wmfs.end()));
  // The log beside the configuration, line for line in CRLF; a
  // configuration from the command line is not written back, nor is the
  // settings store.
  EXPECT_EQ(testsupport::readfile(p.top / "logfile.txt"), testsupport::crlf(p.log()));
  EXPECT_EQ(testsupport::readfile(p.cfg), before);
  EXPECT_FALSE(fs::exists(p.tmp / "home" / "Vorne" / "Tarv.ini"));
}

// A password file that others may read, in an automatic run: its reason
// and mend go to standard error while logfile.txt is not open yet, and
// reach logfile.txt although the station page clears the log.
TEST(Unattended, RefusedPasswordFileReachesStandardErrorAndTheLogFile) {
  UnattendedRun p;
  const fs::path cred = p.tmp / "home" / "Tarv.credentials";
  fs::create_directories(cred.parent_path());
  testsupport::writefile(cred, "Daily=pw\n");
  fs::permissions(cred, fs::perms::others_read, fs::perm_options::add);
  const std::string mend = "Make it private with: chmod 600 " + cred.string();
  testing::internal::CaptureStderr();
  const int rc = p.run({"AUTOSTN", p.cfg.string()});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 0) << testing::PrintToString(p.log());
  EXPECT_NE(err.find(mend + "\n"), std::string::npos) << err;
  EXPECT_TRUE(p.logged(mend)) << testing::PrintToString(p.log());
  EXPECT_NE(testsupport::readfile(p.top / "logfile.txt").find(mend + "\r\n"), std::string::npos);
  EXPECT_TRUE(p.logged("Finished adding new station data to provisional databases."));
}

// A station folder the configuration spells with a blank at its end is
// the one folder the automatic run makes and writes the station files in.
TEST(Unattended, AStationFolderSpelledWithABlankIsTheOneMadeAndWritten) {
  UnattendedRun p;
  const fs::path dest = p.tmp / "Dest";
  setkey(p.cfg, "StnDestDir", dest.string() + " ");
  EXPECT_EQ(p.run({"AUTOSTN", p.cfg.string()}), 0) << testing::PrintToString(p.log());
  EXPECT_TRUE(p.logged("Finished adding new station data to provisional databases."));
  EXPECT_FALSE(fs::exists(dest.string() + " "));
  std::size_t stn = 0;
  for (const auto& e : fs::directory_iterator(dest)) stn += e.path().extension() == ".STN" ? 1 : 0;
  EXPECT_GT(stn, 0u);
}

// One spelling of a folder of the configuration: the value Tarv.CFG holds
// for Key, the folder the system reaches by it (S: the folder the program
// starts in; the tree is S/t), and what the spelling needs on disk.
struct Spelling {
  std::string name;
  std::string key;
  std::function<std::string(const fs::path& S)> value;
  std::function<fs::path(const fs::path& S)> folder;
  std::function<void(const fs::path& S)> prepare = [](const fs::path&) {};
};

void PrintTo(const Spelling& s, std::ostream* os) { *os << s.name; }

// A folder under S reached through a link LNK to S/Z/Y and "..".
void linkto(const fs::path& S, const std::string& link, const fs::path& target) {
  fs::create_directories(target);
  fs::create_directory_symlink(target, S / link);
}

const Spelling spellings[] = {
    {"DestinationWithBlanksAtBothEnds", "StnDestDir", [](const fs::path& S) { return "  " + (S / "Dest").string() + " "; },
     [](const fs::path& S) { return S / "Dest"; }},
    {"DestinationWithATabAtBothEnds", "StnDestDir", [](const fs::path& S) { return "\t" + (S / "Dest").string() + "\t"; },
     [](const fs::path& S) { return S / "Dest"; }},
    {"DestinationWithATrailingSlash", "StnDestDir", [](const fs::path& S) { return (S / "Dest").string() + "/"; },
     [](const fs::path& S) { return S / "Dest"; }},
    {"DestinationWithADoubledSlash", "StnDestDir", [](const fs::path& S) { return S.string() + "//Dest"; },
     [](const fs::path& S) { return S / "Dest"; }},
    {"DestinationWithADotPart", "StnDestDir", [](const fs::path& S) { return S.string() + "/./new/./Dest"; },
     [](const fs::path& S) { return S / "new" / "Dest"; }},
    {"DestinationRelative", "StnDestDir", [](const fs::path&) { return std::string("rel/Dest"); },
     [](const fs::path& S) { return S / "rel" / "Dest"; }},
    {"DestinationThroughALink", "StnDestDir", [](const fs::path& S) { return (S / "LNK" / "Dest").string(); },
     [](const fs::path& S) { return S / "Z" / "Y" / "Dest"; },
     [](const fs::path& S) { linkto(S, "LNK", S / "Z" / "Y"); }},
    {"DestinationWithDotDotAfterALink", "StnDestDir", [](const fs::path& S) { return (S / "LNK/../h/Dest").string(); },
     [](const fs::path& S) { return S / "Z" / "h" / "Dest"; },
     [](const fs::path& S) { linkto(S, "LNK", S / "Z" / "Y"); }},
    {"LakeDirectoryWithBlanksAtBothEnds", "SUPDIR", [](const fs::path& S) { return " " + (S / "t/SUP").string() + "  "; },
     [](const fs::path& S) { return S / "t" / "SUP"; }},
    {"LakeDirectoryWithATrailingAndADoubledSlash", "SUPDIR", [](const fs::path& S) { return S.string() + "/t//SUP/"; },
     [](const fs::path& S) { return S / "t" / "SUP"; }},
    {"LakeDirectoryWithADotPart", "SUPDIR", [](const fs::path& S) { return S.string() + "/t/./SUP"; },
     [](const fs::path& S) { return S / "t" / "SUP"; }},
    {"LakeDirectoryThroughALink", "SUPDIR", [](const fs::path& S) { return (S / "LSUP").string(); },
     [](const fs::path& S) { return S / "t" / "SUP"; },
     [](const fs::path& S) { fs::create_directory_symlink(S / "t" / "SUP", S / "LSUP"); }},
    {"LakeDirectoryWithDotDotAfterALink", "SUPDIR", [](const fs::path& S) { return (S / "t/LNK3/../../SUP").string(); },
     [](const fs::path& S) { return S / "t" / "SUP"; },
     [](const fs::path& S) { linkto(S, "t/LNK3", S / "t" / "W" / "Y"); }},
};

// What the station step leaves in the folder: station files in the
// destination, the lake's archives in its lake directory.
Lines written(const fs::path& folder) {
  Lines names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string n = e.path().filename().string();
    if (n.ends_with(".STN") || n.ends_with(".ZIP")) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FolderSpelling : public testing::TestWithParam<Spelling> {};

// However the configuration spells a station folder or a lake directory,
// the automatic run makes, locks and writes the one folder the system
// reaches by it (never a folder the text names when read as letters, "x"
// for "LNK/../x"), and a run that holds that folder refuses it: nothing is
// written there and the refusal names the folder and its holder.
TEST_P(FolderSpelling, TheFolderMadeLockedAndWrittenIsOne) {
  const Spelling& c = GetParam();
  {
    UnattendedRun p;
    const fs::path S = p.tmp.path(), folder = c.folder(S);
    c.prepare(S);
    setkey(p.cfg, c.key, c.value(S));
    for (const char* zip : {"EVPSUP.ZIP", "RUNSUP.ZIP"}) fs::remove(p.top / "SUP" / zip);
    bool held = false;
    EXPECT_EQ(p.run({"AUTOSTN", p.cfg.string()},
                    [&] {
                      // The folder is there (made if it was not) and locked.
                      tarv::TTreeLock other{std::chrono::milliseconds(0)};
                      tarv::TTreeRefusal r;
                      held = fs::is_directory(folder) && !other.Take(folder, r) && r.Holder == ::getpid();
                    }),
              0)
        << testing::PrintToString(p.log());
    EXPECT_TRUE(held) << folder;
    const Lines files = written(folder);
    EXPECT_FALSE(files.empty()) << folder;
    if (c.key == "SUPDIR") {
      EXPECT_EQ(files, (Lines{"EVPSUP.ZIP", "RUNSUP.ZIP"}));
    }
  }
  {
    UnattendedRun p;
    const fs::path S = p.tmp.path(), folder = c.folder(S);
    c.prepare(S);
    setkey(p.cfg, c.key, c.value(S));
    for (const char* zip : {"EVPSUP.ZIP", "RUNSUP.ZIP"}) fs::remove(p.top / "SUP" / zip);
    fs::create_directories(folder);
    const Lines before = written(folder);
    tarv::TTreeLock other;
    tarv::TTreeRefusal r;
    ASSERT_TRUE(other.Take(folder, r)) << r.Message();
    EXPECT_EQ(p.run({"AUTOSTN", p.cfg.string()}), 1);
    ASSERT_FALSE(p.log().empty());
    EXPECT_EQ(p.log().front(), "Dialog (message): The lake tree of " + folder.string() +
                                   " is in use by another Tarv run (process " + std::to_string(::getpid()) + ").");
    EXPECT_EQ(written(folder), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Spellings, FolderSpelling, testing::ValuesIn(spellings),
                         [](const testing::TestParamInfo<Spelling>& i) { return i.param.name; });

// The configuration named on the command line through a link and ".." is
// the file the shell finds (beside the link's target), not the one its
// letters name: its tree runs and its folder takes logfile.txt, and a copy
// standing where the letters lead is neither read nor written beside.
TEST(Unattended, TheConfigurationNamedThroughALinkAndDotDotIsTheFileTheShellFinds) {
  UnattendedRun p;
  fs::create_directories(p.tmp / "D");
  fs::create_directories(p.tmp / "Y");
  fs::create_directory_symlink(p.tmp / "Y", p.tmp / "D" / "LNK");
  const fs::path decoy = p.tmp / "D" / "t" / tarv::DefaultConfigFileName;
  fs::create_directories(decoy.parent_path());
  fs::copy_file(p.cfg, decoy);
  setkey(decoy, "PlotTitleFont", "Decoy");
  const std::string named = (p.tmp / "D" / "LNK" / ".." / "t" / tarv::DefaultConfigFileName).string();
  EXPECT_EQ(p.run({"AUTOSTN", named}), 0) << testing::PrintToString(p.log());
  EXPECT_EQ(p.program.Global().ConfigFileName, named);
  EXPECT_EQ(p.program.Global().GlobalCfgInfo.Plot.PlotInfo.FontTitleName, "Arial");
  EXPECT_EQ(testsupport::readfile(p.top / "logfile.txt"), testsupport::crlf(p.log()));
  EXPECT_FALSE(fs::exists(decoy.parent_path() / "logfile.txt"));
}

// An FTP download without a chosen FTP entry (one never saved: a
// configuration from the command line is not written back): the station
// step fails, and the log says that no entry is chosen and where to choose
// one, not that a download folder is missing.
TEST(Unattended, AnFtpDownloadWithoutAnEntryFailsTheStationStepAndSaysHowToChooseOne) {
  UnattendedRun p;
  setkey(p.cfg, "StnDatSrc", "ftp");
  EXPECT_EQ(p.run({"AUTOSTN", p.cfg.string()}), 1);
  EXPECT_TRUE(p.logged("Dialog (error): No FTP configuration has been chosen for the download. Please choose one "
                       "with the button \"FTP Options\". (On page \"Data Source\")"))
      << testing::PrintToString(p.log());
  EXPECT_EQ(testsupport::readfile(p.top / "logfile.txt"), testsupport::crlf(p.log()));
}

// A monthly table with nothing to plot (empty, or bytes that are no
// table): the automatic plot step ends with 1, and logfile.txt holds the
// reason.
TEST(Unattended, AMonthlyTableWithoutABlockFailsThePlotStepAndSaysWhy) {
  const std::string none = "Error!  Unable to find required data in ";
  for (const std::string& bytes : {std::string(), std::string(3000, '\0'),
                                  std::string("\x8f\x01\xfe\x7fTarv\x00\x9c\r\n\x03", 13)}) {
    SCOPED_TRACE(bytes.size());
    UnattendedRun p;
    const fs::path table = p.top / "SUP" / "OTLKMNTH.PRN";
    testsupport::writefile(table, bytes);
    EXPECT_EQ(p.run({"AUTOPLOT", "SUP", p.cfg.string()}), 1);
    EXPECT_TRUE(p.logged(none + table.string())) << testing::PrintToString(p.log());
    EXPECT_EQ(testsupport::readfile(p.top / "logfile.txt"), testsupport::crlf(p.log()));
    EXPECT_EQ(graphfiles(p.top / "SUP")[".WMF"].size(), 0u);
  }
}

}  // namespace
