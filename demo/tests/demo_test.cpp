// The main job on a small demo tree: one lake, twelve scenario years, a
// twelve-month forecast: generation, Kelvad2's steps as the workbench calls
// them, the built sandor (five intervals) and brevik started from the lake
// directory, and the outlook tables they leave.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/demotree.h"
#include "testsupport/diskfull.h"
#include "testsupport/inchild.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

namespace {

demo::Settings smalltree(std::vector<std::string> lakes = {"SUP"}) {
  demo::Settings s;
  s.lakes = std::move(lakes);
  s.numyears = 12;
  s.fcstmonths = 12;
  s.historystart = 2004;
  return s;
}

// Starts the built program args[0] from dir by its short name, as a user
// does, its console into dir/console.txt; its exit code.
int runprogram(const fs::path& dir, const std::vector<std::string>& args) {
  return testsupport::runprogram(args[0], {args.begin() + 1, args.end()}, dir, dir / "console.txt",
                                 {.argzero = args[0]});
}

// Every file below a directory, by relative path.
std::vector<std::string> filesbelow(const fs::path& top) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(top)) {
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), top).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The median (50 %) of each period of one variable's rows, by label.
float median(const std::vector<demo::TableRow>& rows, const std::string& label) {
  for (const auto& r : rows) {
    if (r.label == label) return r.q[4];
  }
  ADD_FAILURE() << "no period " << label;
  return 0;
}

}  // namespace

TEST(DemoMainJob, OneLakeFromGenerationToTheOutlookTables) {
  testsupport::TempDir tmp;
  const fs::path top = tmp / "demo";
  demo::generate(top, smalltree());
  const fs::path lake = top / "SUP";

  const demo::LakeRun run = demo::runlake(top, "SUP");
  ASSERT_TRUE(run.ok) << run.stopped << ": " << testing::PrintToString(run.texts);
  EXPECT_EQ(run.years, 12);
  EXPECT_EQ(run.texts.size(), 12u);  // "Processing year ..." per runoff-pass year
  EXPECT_EQ(fs::current_path(), tmp.path());
  // The tree's configuration still names every directory of the tree.
  const std::string cfg = testsupport::readfile(top / "FORECAST.CFG");
  EXPECT_NE(cfg.find("LEVDIR=" + top.string() + "/Levels/"), std::string::npos) << cfg;
  // The outside chain keeps the history it replays: a second run of the lake
  // writes the same summary files.
  const std::string stootlks = testsupport::readfile(lake / "STOOTLKS.INT");
  const std::string estotlks = testsupport::readfile(lake / "ESTOTLKS.INT");
  ASSERT_FALSE(stootlks.empty());
  const demo::LakeRun again = demo::runlake(top, "SUP");
  ASSERT_TRUE(again.ok) << again.stopped;
  EXPECT_EQ(testsupport::readfile(lake / "STOOTLKS.INT"), stootlks);
  EXPECT_EQ(testsupport::readfile(lake / "ESTOTLKS.INT"), estotlks);

  for (const char* interval : {"YEAR", "MONTH", "QTRMONTH", "WEEK", "DAY"}) {
    ASSERT_EQ(runprogram(lake, {"sandor", interval, "QUIET"}), 0) << interval;
    ASSERT_FALSE(fs::exists(lake / "ERROR.INT")) << interval << ": " << testsupport::readfile(lake / "console.txt");
  }
  ASSERT_EQ(runprogram(lake, {"brevik", "QUIET"}), 0);
  ASSERT_FALSE(fs::exists(lake / "ERROR.INT")) << testsupport::readfile(lake / "console.txt");

  for (std::string_view name : demo::tablenames) {
    EXPECT_EQ(demo::checktable(lake / name), std::vector<std::string>{}) << name;
  }

  // Plausible numbers: Superior's winter below freezing, its summer warm,
  // evaporation highest in autumn, a few centimetres of rain a month.
  const fs::path monthly = lake / "OTLKMNTH.PRN";
  const auto air = demo::tablerows(monthly, "Over-Land Air Temperature");
  ASSERT_EQ(air.size(), 12u);
  EXPECT_LT(median(air, "2021/ 1"), -5.0f);
  EXPECT_GT(median(air, "2020/ 7"), 12.0f);
  const auto evap = demo::tablerows(monthly, "Lake Evaporation");
  ASSERT_EQ(evap.size(), 12u);
  const auto highest = std::max_element(evap.begin(), evap.end(),
                                        [](const auto& a, const auto& b) { return a.q[4] < b.q[4]; });
  EXPECT_TRUE(highest->label >= "2020/ 9" && highest->label <= "2020/12") << highest->label;
  for (const auto& r : demo::tablerows(monthly, "Over-Lake Precipitation")) {
    EXPECT_GT(r.q[4], 25.0f) << r.label;
    EXPECT_LT(r.q[4], 150.0f) << r.label;
  }
  // Winter runoff varies from year to year (baseflow, thaws): the winter
  // months' quantiles are not a few values repeated.
  const auto runoff = demo::tablerows(monthly, "Total Basin Runoff");
  ASSERT_EQ(runoff.size(), 12u);
  for (const auto& r : runoff) {
    if (r.label != "2020/12" && r.label != "2021/ 1" && r.label != "2021/ 2") continue;
    EXPECT_GE(std::set<float>(r.q.begin(), r.q.end()).size(), 8u) << r.label;
    EXPECT_GT(r.q[8], 1.3f * r.q[0]) << r.label;
  }
  const auto ond = demo::tablerows(lake / "OTLK_OND.PRN", "Lake Evaporation");
  ASSERT_EQ(ond.size(), 1u);
  EXPECT_EQ(ond[0].label, "2020");
}

TEST(DemoTree, SeededRepeatableAndKeepsOffOtherFolders) {
  testsupport::TempDir tmp;
  demo::Settings s = smalltree({"STC", "MHU"});
  demo::generate(tmp / "a", s);
  demo::generate(tmp / "b", s);
  const std::vector<std::string> files = filesbelow(tmp / "a");
  ASSERT_EQ(files, filesbelow(tmp / "b"));
  for (const auto& f : files) {
    if (f == "FORECAST.CFG" || f == "Tarv.CFG") continue;  // name their own folder
    EXPECT_EQ(testsupport::readfile(tmp / "a" / f), testsupport::readfile(tmp / "b" / f)) << f;
  }
  // Michigan-Huron has its directory, but no forecast run names it.
  EXPECT_TRUE(fs::exists(tmp / "a/MHU/BSNNM"));
  EXPECT_FALSE(fs::exists(tmp / "a/MHU/SIMULATE"));
  EXPECT_EQ(demo::forecastlakes(tmp / "a"), std::vector<std::string>{"STC"});

  // Another seed, other weather.
  s.seed += 1;
  demo::generate(tmp / "b", s);
  EXPECT_NE(testsupport::readfile(tmp / "a/STC/STC01.CLM"), testsupport::readfile(tmp / "b/STC/STC01.CLM"));

  // A folder that holds other files is left alone.
  fs::create_directory(tmp / "mine");
  testsupport::writefile(tmp / "mine/notes.txt", "keep");
  EXPECT_THROW(demo::generate(tmp / "mine", s), std::runtime_error);
  EXPECT_EQ(testsupport::readfile(tmp / "mine/notes.txt"), "keep");
  EXPECT_EQ(filesbelow(tmp / "mine"), std::vector<std::string>{"notes.txt"});
}

// The message of a refused generation; empty when it was not refused.
std::string refusal(const fs::path& top, const demo::Settings& s) {
  try {
    demo::generate(top, s);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

TEST(DemoTree, ARerunRemovesOnlyWhatTheDemoWrote) {
  testsupport::TempDir tmp;
  const fs::path top = tmp / "demo";
  const demo::Settings s = smalltree({"STC"});
  demo::generate(top, s);
  const std::vector<std::string> generated = filesbelow(top);
  EXPECT_NE(std::find(generated.begin(), generated.end(), "DEMOFILES.LIS"), generated.end());

  // What a run leaves in the tree, once recorded, is the demo's too: a
  // rerun replaces the whole tree.
  testsupport::writefile(top / "STC/OTLKYEAR.PRN", "a table");
  testsupport::writefile(top / "demo.log", "a log");
  fs::create_directory(top / "STC/Work");
  fs::create_symlink(testsupport::bindir() + "/sandor", top / "Programs/sandor");
  demo::recordtree(top);
  EXPECT_EQ(refusal(top, s), "");
  EXPECT_EQ(filesbelow(top), generated);
  EXPECT_FALSE(fs::exists(fs::symlink_status(top / "Programs/sandor")));
  EXPECT_FALSE(fs::exists(top / "STC/Work"));

  // A file of the user's anywhere in the tree: the rerun names it and
  // changes nothing, neither the user's file nor the demo's.
  struct Foreign {
    std::string path;
    bool folder;
  };
  for (const Foreign& f : {Foreign{"STC/my notes.txt", false}, Foreign{"Archives/2020", true},
                           Foreign{"zz.txt", false}}) {
    SCOPED_TRACE(f.path);
    const std::string before = testsupport::readfile(top / "STC/SIMULATE");
    testsupport::writefile(top / "STC/SIMULATE", "changed by hand");
    if (f.folder) {
      fs::create_directory(top / f.path);
    } else {
      testsupport::writefile(top / f.path, "keep");
    }
    const std::string why = refusal(top, s);
    EXPECT_NE(why.find(" holds " + f.path + (f.folder ? "/" : "") + ", which the demo did not write"),
              std::string::npos)
        << why;
    EXPECT_EQ(testsupport::readfile(top / "STC/SIMULATE"), "changed by hand");
    if (!f.folder) {
      EXPECT_EQ(testsupport::readfile(top / f.path), "keep");
    }
    EXPECT_TRUE(fs::exists(top / f.path));
    fs::remove(top / f.path);
    testsupport::writefile(top / "STC/SIMULATE", before);
  }
  // The first foreign entry in the order of their paths is the one named.
  testsupport::writefile(top / "b.txt", "");
  testsupport::writefile(top / "a.txt", "");
  EXPECT_NE(refusal(top, s).find(" holds a.txt,"), std::string::npos);
  fs::remove(top / "a.txt");
  fs::remove(top / "b.txt");

  // Without the list nothing in the folder is the demo's.
  fs::remove(top / "DEMOFILES.LIS");
  EXPECT_NE(refusal(top, s).find(" holds Archives/,"), std::string::npos);
  demo::recordtree(top);
  EXPECT_EQ(refusal(top, s), "");
}

// A run that cannot write a file (a file-size limit, as a full disk) ends
// with 1 and the file's name, and one killed in the middle (by the limit's
// signal) leaves its list claiming what it began: either way the next run
// replaces the tree as if the earlier run had ended.
TEST(DemoTree, ARunThatFailsOrIsKilledLeavesATreeTheNextRunReplaces) {
  testsupport::TempDir tmp;
  const fs::path top = tmp / "demo";
  const std::vector<std::string> args{"--lakes", "STC", "--years", "2", "--months", "1"};
  const auto demogen = [&](const fs::path& folder) {
    std::vector<std::string> all = args;
    all.push_back(folder.string());
    return testsupport::runprogram("demogen", all, tmp.path(), tmp / "console.txt");
  };
  ASSERT_EQ(demogen(tmp / "whole"), 0) << testsupport::readfile(tmp / "console.txt");
  const std::vector<std::string> whole = filesbelow(tmp / "whole");
  {
    const testsupport::DiskFull full(100 << 10);
    EXPECT_EQ(demogen(top), 1);
  }
  const std::string said = testsupport::readfile(tmp / "console.txt");
  EXPECT_TRUE(said.starts_with("demogen: cannot write " + top.string() + "/")) << said;
  EXPECT_NE(said.find(": File too large\n"), std::string::npos) << said;
  ASSERT_EQ(demogen(top), 0) << testsupport::readfile(tmp / "console.txt");
  EXPECT_EQ(filesbelow(top), whole);

  // Killed: the child ends by the limit's signal in the middle of a file.
  demo::Settings s;
  s.lakes = {"STC"};
  s.numyears = 2;
  s.fcstmonths = 1;
  const testsupport::ChildOutcome killed = testsupport::inchild(
      [&] {
        const rlimit limit{100 << 10, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        demo::generate(top, s);
        return std::string("written");
      },
      0, 60);
  EXPECT_EQ(killed.signal, SIGXFSZ) << killed.text;
  EXPECT_NO_THROW(demo::generate(top, s));
  EXPECT_EQ(filesbelow(top), whole);
}

TEST(DemoTree, AFolderPathItRefusesIsNeverCreated) {
  testsupport::TempDir tmp;
  const demo::Settings s = smalltree({"STC"});
  // The longest path: its programs directory's line "PRGDIR=<folder>/Programs/"
  // fills the 80 characters of a FORECAST.CFG line.
  const std::string base = tmp.path().string() + "/";
  ASSERT_LT(base.size(), 60u);
  const fs::path longest = base + std::string(63 - base.size(), 'd');
  const fs::path toolong = base + std::string(64 - base.size(), 'e');
  const std::string why = refusal(toolong, s);
  EXPECT_NE(why.find("too long: 64 characters, at most 63"), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(toolong));
  EXPECT_NE(refusal(toolong / "nested", s), "");
  EXPECT_FALSE(fs::exists(toolong));
  EXPECT_NE(refusal(tmp / "with blank", s).find("blanks"), std::string::npos);
  EXPECT_FALSE(fs::exists(tmp / "with blank"));

  EXPECT_EQ(refusal(longest, s), "");
  const std::string cfg = testsupport::readfile(longest / "FORECAST.CFG");
  EXPECT_NE(cfg.find("PRGDIR=" + longest.string() + "/Programs/\r\n"), std::string::npos) << cfg;
  EXPECT_EQ(std::string("PRGDIR=" + longest.string() + "/Programs/").size(), 80u);
}

// Runs the demo script with the arguments; its exit code and what it
// printed.
int runscript(const std::vector<std::string>& args, const fs::path& console) {
  return testsupport::runexecutable(DEMO_SCRIPT, args, fs::current_path(), console);
}

TEST(DemoScript, HelpPrintsTheUsageAndTheFolderRulesWithoutBuilding) {
  testsupport::TempDir tmp;
  const fs::path console = tmp / "console.txt";
  for (const char* help : {"--help", "-h"}) {
    EXPECT_EQ(runscript({help}, console), 0) << help;
    const std::string out = testsupport::readfile(console);
    EXPECT_TRUE(out.starts_with("usage: scripts/demo [FOLDER]\n")) << out;
    EXPECT_NE(out.find("no blank and at most 63 characters"), std::string::npos) << out;
    EXPECT_NE(out.find("DEMOFILES.LIS"), std::string::npos) << out;
  }
  // An unknown option or a second folder: the usage and status 2.
  EXPECT_EQ(runscript({"--bogus"}, console), 2);
  EXPECT_TRUE(testsupport::readfile(console).starts_with("usage: "));
  EXPECT_EQ(runscript({(tmp / "a").string(), (tmp / "b").string()}, console), 2);
  EXPECT_FALSE(fs::exists(tmp / "a"));
  EXPECT_FALSE(fs::exists(tmp / "b"));
}

TEST(DemoTables, TheChecksFindWhatWouldMakeATableImplausible) {
  testsupport::TempDir tmp;
  const std::string head =
      "Forecast quantiles of monthly hydrology variables for Lake Superior\r\n"
      "Outlooks start on Jun  1, 2020\r\n  \r\n"
      "YYYY/MM      5%     10%     20%     30%     50%     70%     80%     90%     95%\r\n"
      "Total Basin Runoff to Lake (mm)\r\n";
  const std::string sound = "2020/ 6   21.02   23.48   25.74   27.93   33.02   40.60   46.15   55.22   59.76\r\n";
  struct Case {
    std::string name, text;
    std::size_t problems;
  };
  const Case cases[] = {
      {"OTLKMNTH.PRN", head + sound + "  \r\n", 0},
      {"OTLKMNTH.PRN", head + "2020/ 6   21.02   23.48   25.74   27.93   33.02   40.60   46.15   55.22********\r\n", 2},
      {"OTLKMNTH.PRN", head + "2020/ 6   21.02   23.48   25.74   27.93   33.02   40.60   46.15   55.22   55.21\r\n", 1},
      {"OTLKMNTH.PRN", head + "  \r\n", 1},
      {"CDF_OND.PRN",
       "Bsn = SUP   TimeInterval=Oct-Dec\r\nTotal Basin Runoff to Lake (mm)\r\nOctNovDec\r\n"
       " Year Weight   Value     CDF\r\n 2005  1.217  625.81 0.02028\r\n 1968  0.863  656.89 0.03467\r\n"
       "OctNovDec\r\n Year Weight   Value     CDF\r\n 2005  1.217  625.81 0.02028\r\n",
       0},
      {"CDF_OND.PRN", "OctNovDec\r\n 2005  1.217  625.81 0.02028\r\n 1968  0.863  600.00 0.03467\r\n", 1},
      // Rows of missing values: every quantile of a period, or a year's value.
      {"OTLKMNTH.PRN",
       head + sound + "2020/ 7-9999.90-9999.90-9999.90-9999.90-9999.90-9999.90-9999.90-9999.90-9999.90\r\n", 1},
      {"OTLKMNTH.PRN", head + "2020/ 7-9999.90   21.02   23.48   25.74   27.93   33.02   40.60   46.15   55.22\r\n", 0},
      {"OTLK_OND.PRN",
       "YYYY      5%     10%     20%     30%     50%     70%     80%     90%     95%\r\n"
       "Inflow (cms)\r\n2020 -10000. -10000. -10000. -10000. -10000. -10000. -10000. -10000. -10000.\r\n",
       1},
      {"CDF_OND.PRN", "OctNovDec\r\n 2005  1.217-9999.90 0.00000\r\n 1968  0.863  600.00 0.03467\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testsupport::writefile(tmp / c.name, c.text);
    EXPECT_EQ(demo::checktable(tmp / c.name).size(), c.problems) << testing::PrintToString(demo::checktable(tmp / c.name));
  }
  EXPECT_EQ(demo::checktable(tmp / "OTLKYEAR.PRN"), std::vector<std::string>{"missing"});
}
