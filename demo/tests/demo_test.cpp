// The main job on a small demo tree: one lake, twelve scenario years, a
// twelve-month forecast: generation, Kelvad2's steps as the workbench calls
// them, the built sandor (five intervals) and brevik started from the lake
// directory, and the outlook tables they leave.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/demotree.h"
#include "testsupport/tempdir.h"

extern char** environ;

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

// Starts a built program from dir by its short name, as a user does; its
// exit status.
int runprogram(const fs::path& dir, const std::vector<std::string>& args) {
  const std::string path = testsupport::bindir() + "/" + args[0];
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const fs::path saved = fs::current_path();
  fs::current_path(dir);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "console.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&fa);
  fs::current_path(saved);
  return status;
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
  // The stand-ins replay the history a run overwrites: no second run.
  EXPECT_THROW(demo::runlake(top, "SUP"), std::runtime_error);

  for (const char* interval : {"YEAR", "MONTH", "QTRMONTH", "WEEK", "DAY"}) {
    const int status = runprogram(lake, {"sandor", interval, "QUIET"});
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << interval;
    ASSERT_FALSE(fs::exists(lake / "ERROR.INT")) << interval << ": " << testsupport::readfile(lake / "console.txt");
  }
  const int status = runprogram(lake, {"brevik", "QUIET"});
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
    if (f == "FORECAST.CFG") continue;  // names its own folder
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

  // Directories must fit the configuration lines every program reads whole.
  EXPECT_THROW(demo::generate(tmp / std::string(70, 'd'), s), std::runtime_error);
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testsupport::writefile(tmp / c.name, c.text);
    EXPECT_EQ(demo::checktable(tmp / c.name).size(), c.problems) << testing::PrintToString(demo::checktable(tmp / c.name));
  }
  EXPECT_EQ(demo::checktable(tmp / "OTLKYEAR.PRN"), std::vector<std::string>{"missing"});
}
