// The outlook programs on one thread and on several: every file of the lake
// directory and every message the same, byte for byte; an exception on a
// worker ends the run as a failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "brevik_fixture.h"
#include "basin/yearfiles.h"
#include "../src/orderedwork.h"
#include "outlook/brevik_main.h"
#include "outlook/sandor_main.h"
#include "outlook/sandr_subs.h"
#include "sandor_fixture.h"
#include "testsupport/envvar.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using breviktest::BrevikTree;
using sandortest::Lines;

const std::string threadsvar(sandr_subs::threadsvariable);

// The lake-level file of a scenario year, found by its year and ending.
std::string lftof(const fs::path& dir, const std::string& year) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.starts_with("LFT") && n.ends_with(year + ".INT")) return n;
  }
  return std::string();
}

TEST(OutlookThreads, CountFromTheEnvironmentOrTheIdleProcessors) {
  struct Case {
    const char* text;
    unsigned machine;
    unsigned runnable;
    int32_t expected;
  };
  const Case cases[] = {
      // OUTLOOK_THREADS, whole numbers 1..64 only, whatever the machine does.
      {"1", 8, 1, 1}, {"3", 8, 40, 3}, {"64", 2, 1, 64},
      // Otherwise the idle processors, the caller's own counted as idle.
      {nullptr, 8, 1, 8}, {"0", 8, 1, 8}, {"65", 8, 1, 8}, {"-2", 8, 1, 8}, {"2x", 8, 1, 8}, {"", 8, 1, 8},
      {" 2", 8, 1, 8}, {nullptr, 8, 0, 8}, {nullptr, 8, 4, 5}, {nullptr, 8, 8, 1}, {nullptr, 8, 9, 1},
      {nullptr, 8, 50, 1},
      // At most 8, at least 1.
      {nullptr, 16, 1, 8}, {nullptr, 16, 10, 7}, {nullptr, 4, 2, 3}, {nullptr, 0, 1, 1}, {nullptr, 0, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(sandr_subs::threadcount(c.text, c.machine, c.runnable), c.expected)
        << (c.text ? c.text : "(unset)") << " " << c.machine << " " << c.runnable;
  }
  // The program's count: the environment's when it holds one.
  for (const auto& [value, expected] : {std::pair<std::string, int32_t>{"1", 1}, {"5", 5}}) {
    testsupport::EnvVar env(threadsvar, value);
    EXPECT_EQ(sandr_subs::threadcount(), expected) << value;
  }
  testsupport::EnvVar unset(threadsvar, std::nullopt);
  const int32_t n = sandr_subs::threadcount();
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 8);
}

using Files = std::map<std::string, std::string>;

Files lakefiles(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().filename().string()] = testsupport::readfile(e.path());
  }
  return files;
}

// Sandor's five intervals (three of them in level and CMS mode) and Brevik
// on a lake of 20 scenario years with unequal weights and a forecast of 60
// months: every variable's daily periods in several runs.
struct Outcome {
  std::vector<int32_t> flags;
  Lines messages;
  Files files;
};

Outcome runall(const std::optional<std::string>& threads) {
  testsupport::EnvVar env(threadsvar, threads);
  testsupport::OutlookLakeSpec spec = breviktest::ondlake({17, 5, 2014}, 60, {});
  for (int32_t y = 1950; y < 1970; ++y) spec.years.push_back(y);
  for (std::size_t i = 0; i < spec.years.size(); ++i) spec.weights.push_back(0.5f + 0.05f * static_cast<float>(i % 7));
  spec.levelfiles = true;
  Outcome out;
  BrevikTree tree(spec);
  const std::vector<std::vector<std::string>> runs{
      {"YEAR", "", "", "STC", ""},        {"MONTH", "LEVEL", "CMS", "STC", ""},
      {"QTRMONTH", "", "CMS", "STC", ""}, {"WEEK", "LEVEL", "", "STC", ""},
      {"DAY", "", "", "STC", ""},         {"DAY", "LEVEL", "CMS", "STC", ""}};
  // The messages with the lake directory, which differs from tree to tree, cut out.
  const auto keep = [&] {
    const std::string dir = tree.lakedir().string();
    for (std::string m : tree.lines()) {
      for (std::size_t at; (at = m.find(dir)) != std::string::npos;) m.replace(at, dir.size(), "<lake>");
      out.messages.push_back(m);
    }
  };
  for (const auto& options : runs) {
    out.flags.push_back(tree.run(options));
    keep();
  }
  out.flags.push_back(tree.brevik({"LEVEL", "", "STC", "", ""}));
  keep();
  out.files = lakefiles(tree.lakedir());
  return out;
}

// The same flags, messages and files as expected, byte for byte.
void expectsame(const Outcome& got, const Outcome& expected, const std::string& what) {
  EXPECT_EQ(got.flags, expected.flags) << what;
  EXPECT_EQ(got.messages, expected.messages) << what;
  ASSERT_EQ(got.files.size(), expected.files.size()) << what;
  for (const auto& [name, bytes] : expected.files) {
    const auto it = got.files.find(name);
    ASSERT_NE(it, got.files.end()) << name << ", " << what;
    EXPECT_TRUE(it->second == bytes) << name << ", " << what;
  }
}

TEST(OutlookThreads, TablesAreTheSameOnOneThreadAndOnSeveral) {
  const Outcome one = runall("1");
  ASSERT_EQ(one.flags, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0})) << testing::PrintToString(one.messages);
  ASSERT_TRUE(one.files.contains("OTLKDALY.MXD"));
  ASSERT_TRUE(one.files.contains("CDF_OND.MXD"));
  ASSERT_TRUE(one.files.contains("Debug_Outflow.txt"));
  for (const char* threads : {"2", "3", "8"}) {
    expectsame(runall(threads), one, std::string(threads) + " threads");
  }
}


// The scenario years read ahead on other threads: a year whose files are
// missing, short, of another period or with a line that does not read stops
// the run with the same messages as on one thread, the first such year in
// order telling it; a missing lake-level file is passed over as there.
// Sandor's daily tables and Brevik's, with its debug files.
TEST(OutlookThreads, ScenarioYearFailuresTellTheFirstYearInOrder) {
  using Damage = std::function<void(const fs::path& dir)>;
  const auto cut = [](const std::string& name, std::uintmax_t size) {
    return [=](const fs::path& dir) { fs::resize_file(dir / name, size); };
  };
  const auto drop = [](const std::string& name) {
    return [=](const fs::path& dir) { fs::remove(dir / name); };
  };
  // Byte at of a file changed (its first record's day, or a digit of a line).
  const auto poke = [](const std::string& name, std::size_t at, char c) {
    return [=](const fs::path& dir) {
      std::string bytes = testsupport::readfile(dir / name);
      ASSERT_LT(at, bytes.size()) << name;
      bytes[at] = c;
      testsupport::writefile(dir / name, bytes);
    };
  };
  const auto lftline = [](const std::string& year, std::size_t line, std::size_t column, char c) {
    return [=](const fs::path& dir) {
      const std::string name = lftof(dir, year);
      std::string bytes = testsupport::readfile(dir / name);
      std::size_t at = 0;
      for (std::size_t k = 0; k < line; ++k) at = bytes.find('\n', at) + 1;
      bytes[at + column] = c;
      testsupport::writefile(dir / name, bytes);
    };
  };
  const auto lftdrop = [](const std::string& year) {
    return [=](const fs::path& dir) { fs::remove(dir / lftof(dir, year)); };
  };
  const std::vector<std::pair<std::string, std::vector<Damage>>> cases{
      {"short DLYTBL", {cut("DLYTBL1957.INT", 200)}},
      {"header only DLYTBL", {cut("DLYTBL1956.INT", 24)}},
      {"missing ESTOTL", {drop("ESTOTL1955.INT")}},
      {"STOOTL of another start", {poke("STOOTL1953.INT", 0, 9)}},
      {"DLYTBL of another period", {poke("DLYTBL1958.INT", 0, 3)}},
      {"lake-level line that does not read", {lftline("1954", 40, 3, 'x')}},
      {"lake-level period line", {lftline("1959", 2, 7, 'x')}},
      {"missing lake-level file", {lftdrop("1955")}},
      {"two bad years, the later first in the list of damages",
       {drop("STOOTL1961.INT"), cut("ESTOTL1952.INT", 100)}},
  };
  const auto runone = [&](const std::vector<Damage>& damages, const std::optional<std::string>& threads) {
    testsupport::EnvVar env(threadsvar, threads);
    testsupport::OutlookLakeSpec spec = breviktest::ondlake({17, 5, 2014}, 26, {});
    for (int32_t y = 1950; y < 1965; ++y) spec.years.push_back(y);
    spec.levelfiles = true;
    BrevikTree tree(spec);
    for (const Damage& d : damages) d(tree.lakedir());
    Outcome out;
    const std::string dir = tree.lakedir().string();
    const auto keep = [&] {
      for (std::string m : tree.lines()) {
        for (std::size_t at; (at = m.find(dir)) != std::string::npos;) m.replace(at, dir.size(), "<lake>");
        out.messages.push_back(m);
      }
    };
    out.flags.push_back(tree.run({"DAY", "LEVEL", "", "STC", ""}));
    keep();
    out.flags.push_back(tree.brevik({"LEVEL", "", "STC", "", ""}));
    keep();
    out.files = lakefiles(tree.lakedir());
    return out;
  };
  for (const auto& [what, damages] : cases) {
    const Outcome one = runone(damages, "1");
    const bool passes = what == "missing lake-level file";
    EXPECT_EQ(one.flags, (std::vector<int32_t>{passes ? 0 : 1, passes ? 0 : 1}))
        << what << testing::PrintToString(one.messages);
    for (const char* threads : {"2", "5"}) {
      const Outcome several = runone(damages, threads);
      EXPECT_EQ(several.flags, one.flags) << what << " with " << threads;
      EXPECT_EQ(several.messages, one.messages) << what << " with " << threads;
      EXPECT_TRUE(several.files == one.files) << what << " with " << threads;
    }
  }
}

// Sandor's daily tables with values missing on some days of each year (a
// year's cells must not keep a value of the year read into them before) and
// one year without a lake-level file (its days read by the reader of one
// year instead): every file and message the same on one thread and on
// several.
TEST(OutlookThreads, DailyTablesWithMissingDaysTheSameOnOneThreadAndOnSeveral) {
  const auto daily = [](const std::string& threads) {
    testsupport::EnvVar t(threadsvar, threads);
    testsupport::OutlookLakeSpec spec = breviktest::ondlake({17, 5, 2014}, 26, {});
    for (int32_t y = 1950; y < 1970; ++y) spec.years.push_back(y);
    for (std::size_t i = 0; i < spec.years.size(); ++i) spec.weights.push_back(0.5f + 0.05f * static_cast<float>(i % 7));
    spec.levelfiles = true;
    const auto base = spec.dlytbl;
    spec.dlytbl = [base](int32_t year, int32_t d) {
      basin::yearfiles::DlytblRecord r = base(year, d);
      r.runoff = (year + d) % 13 == 0 ? -9999.9f : r.runoff + 0.125f * static_cast<float>((year * 7 + d) % 23);
      return r;
    };
    BrevikTree tree(spec);
    fs::remove(tree.lakedir() / lftof(tree.lakedir(), "1957"));
    Outcome out;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"DAY", "", "", "STC", ""}, {"DAY", "LEVEL", "CMS", "STC", ""}}) {
      out.flags.push_back(tree.run(options));
      const std::string dir = tree.lakedir().string();
      for (std::string m : tree.lines()) {
        for (std::size_t at; (at = m.find(dir)) != std::string::npos;) m.replace(at, dir.size(), "<lake>");
        out.messages.push_back(m);
      }
    }
    out.files = lakefiles(tree.lakedir());
    return out;
  };
  const Outcome one = daily("1");
  ASSERT_EQ(one.flags, (std::vector<int32_t>{0, 0})) << testing::PrintToString(one.messages);
  ASSERT_TRUE(one.files.contains("OTLKDALY.PRN"));
  ASSERT_TRUE(one.files.contains("OTLKDALY.MXD"));
  for (const char* threads : {"3", "8"}) expectsame(daily(threads), one, std::string(threads) + " threads");
}

// An exception on a worker (out of memory, say) ends the run as a failure
// of its own: the program's message and traceback, ERROR.INT, exit code 1,
// every older table and diagnostic file as it was and no new file left
// beside them. Sandor's daily tables (thrown while the years are read, and
// while the runs of periods are made) and Brevik's (while the years and
// their grids of O_OND.INT are made, while the Debug files are made, while
// its tables are made).
TEST(OutlookThreads, AnExceptionOnAWorkerFailsTheRunWithItsMessage) {
  // Throws at the first call of the hook from the given one on that comes
  // from a worker (the calling thread makes items too, while it waits: from
  // then on it is slowed down, so that the workers make the items); the
  // calls counted without a throw when at is -1.
  struct Thrower {
    std::atomic<int32_t> calls{0};
    std::atomic<bool> thrown{false};
    Thrower(int32_t at, bool outofmemory) {
      const std::thread::id caller = std::this_thread::get_id();
      sandr_subs::detail::beforemake = [this, at, outofmemory, caller](int32_t) {
        if (calls.fetch_add(1) < at || at < 0) return;
        if (std::this_thread::get_id() == caller) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          return;
        }
        if (thrown.exchange(true)) return;
        if (outofmemory) throw std::bad_alloc();
        throw std::runtime_error("the disk is on fire");
      };
    }
    ~Thrower() { sandr_subs::detail::beforemake = nullptr; }
  };
  testsupport::EnvVar env(threadsvar, "3");
  const auto lake = [] {
    testsupport::OutlookLakeSpec spec = breviktest::ondlake({17, 5, 2014}, 26, {});
    for (int32_t y = 1950; y < 1970; ++y) spec.years.push_back(y);
    spec.levelfiles = true;
    return spec;
  };
  // A whole run of the program in the lake directory: its exit code.
  const auto program = [](bool brevik) {
    return brevik ? brevik_main::brevik_dos("brevik LEVEL") : sandor_main::sandrmon_DOS("sandor DAY LEVEL");
  };
  for (const bool brevik : {false, true}) {
    // The items the workers make in a whole run: the scenario years first.
    int32_t items = 0;
    {
      BrevikTree tree(lake());
      Thrower count(-1, false);
      ASSERT_EQ(program(brevik), 0) << testing::PrintToString(tree.lines());
      items = count.calls.load();
    }
    ASSERT_GT(items, 40);
    for (const int32_t at : {3, 25, items - 25}) {
      for (const bool outofmemory : {true, false}) {
        const std::string what = std::string(brevik ? "brevik" : "sandor") + ", item " + std::to_string(at) +
                                 (outofmemory ? ", out of memory" : ", other");
        BrevikTree tree(lake());
        ASSERT_EQ(program(brevik), 0) << what;
        std::vector<std::string> older;
        for (const auto& e : fs::directory_iterator(tree.lakedir())) older.push_back(e.path().filename().string());
        const sandortest::Snapshot before(tree.lakedir(), older);
        tree.clearmessages();
        Thrower thrower(at, outofmemory);
        EXPECT_EQ(program(brevik), 1) << what;
        EXPECT_TRUE(thrower.thrown.load()) << what;
        const std::string prefix = brevik ? "Brevik: " : "SANDOR: ";
        const std::string message =
            prefix + (outofmemory ? "Out of memory" : "Internal failure: the disk is on fire");
        const Lines& lines = tree.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), message), lines.end()) << what << testing::PrintToString(lines);
        ASSERT_FALSE(lines.empty()) << what;
        EXPECT_EQ(lines.back(), brevik ? "[traceback] : DO_Brevik..." : "[traceback] : DO_SANDOR...") << what;
        EXPECT_EQ(testsupport::readfile(tree.file("ERROR.INT")), sandortest::errorint) << what;
        before.expectkept({"ERROR.INT"});
        fs::remove(tree.file("ERROR.INT"));
      }
    }
  }
}


// An exception before the run (the message sink out of memory while the
// program reports a missing BSNNM) ends the program as any failure.
TEST(OutlookThreads, AnExceptionBeforeTheRunFailsTheProgramWithItsMessage) {
  for (const bool brevik : {false, true}) {
    testsupport::TempDir dir;
    int code = -1;
    {
      const testsupport::ThrowingSink sink;
      EXPECT_NO_THROW(code = brevik ? brevik_main::brevik_dos("brevik") : sandor_main::sandrmon_DOS("sandor DAY"));
    }
    EXPECT_EQ(code, 1);
    const std::vector<std::string>& seen = testsupport::ThrowingSink::lines();
    const std::string prefix = brevik ? "Brevik: " : "SANDOR: ";
    EXPECT_NE(std::find(seen.begin(), seen.end(), prefix + "Out of memory"), seen.end()) << testing::PrintToString(seen);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), brevik ? "[traceback] : Brevik_DOS..." : "[traceback] : sandrmon_DOS...");
    EXPECT_EQ(testsupport::readfile(dir / "ERROR.INT"), sandortest::errorint);
  }
}

}  // namespace
