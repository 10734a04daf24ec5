#include "gormet/misclevsubs.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "leveltree.h"

namespace fs = std::filesystem;
using leveltest::LevelTree;
using leveltest::seq;
using testsupport::writefile;

namespace {

const std::string bodtrace = "[traceback] : Get_BOD_Level...";

// Levels with two decimals, as the tables below give them.
std::string shown(std::span<const float> v) {
  std::string s;
  for (float x : v) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%.2f", s.empty() ? "" : " ", static_cast<double>(x));
    s += b;
  }
  return s;
}

}  // namespace

// The beginning-of-day level inside the file, at both of its edges, with
// missing (zero or negative) days, and outside it.
TEST(GetBodLevel, MeanOfTheDayBeforeAndTheDayOverWhatTheFileHolds) {
  const int32_t first = seq(10, 5, 2021);
  // Days first .. first + 6.
  const std::vector<float> levels{180.5f, 181.0f, 0.0f, 182.0f, -3.0f, -1.0f, 183.25f};
  struct Case {
    int32_t offset;  // start date - first day
    float level;     // expected; nan: refused as outside the file
  };
  const float refused = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {1, 180.75f},    // both days
      {0, 180.5f},     // the first day alone
      {7, 183.25f},    // the day after the last: the last day alone
      {3, 182.0f},     // the day before is 0
      {2, 181.0f},     // the day itself is 0
      {4, 182.0f},     // the day itself is negative
      {5, -999.99f},   // neither is positive
      {8, refused},    // two days after the last
      {-1, refused},   // the day before the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset));
    LevelTree t;
    t.daily("DLYLEV.SUP", first, levels);
    const std::string name = (t.lev / "DLYLEV.SUP").string();
    float level = 12.5f;
    misclevsubs::get_bod_level(name + "   ", "SUP", first + c.offset, level);
    if (std::isnan(c.level)) {
      EXPECT_EQ(errorprocess::state.errorlevel, 1);
      EXPECT_EQ(t.messages(), (std::vector<std::string>{
                                  " Requested start date is outside bounds of " + name, bodtrace}));
      EXPECT_EQ(level, 12.5f);
    } else {
      EXPECT_EQ(errorprocess::state.errorlevel, 0);
      EXPECT_TRUE(t.messages().empty());
      EXPECT_EQ(level, c.level);
      EXPECT_EQ(vorneutil::units.openedfiles, 0);
    }
  }
}

// Damaged files give the file's message and never read outside it.
TEST(GetBodLevel, MissingTruncatedAndImpossibleFiles) {
  const int32_t start = seq(2, 6, 2021);
  struct Case {
    const char* name;
    std::function<void(const LevelTree&)> write;
    const char* message;
  };
  const Case cases[] = {
      {"no file", [](const LevelTree&) {}, "Error opening "},
      {"six bytes", [](const LevelTree& t) { writefile(t.lev / "DLYLEV.SUP", std::string(6, '\0')); },
       "Error reading "},
      {"header beyond the levels",
       [start](const LevelTree& t) { t.daily("DLYLEV.SUP", start - 2, {1.0f, 2.0f}, start + 30); },
       "Error reading "},
      {"first and last at the ends of the integers",
       [](const LevelTree& t) {
         t.daily("DLYLEV.SUP", std::numeric_limits<int32_t>::min(), {1.0f},
                 std::numeric_limits<int32_t>::max());
       },
       "Error reading "},
      {"last before first",
       [](const LevelTree& t) {
         t.daily("DLYLEV.SUP", std::numeric_limits<int32_t>::max(), {1.0f},
                 std::numeric_limits<int32_t>::min());
       },
       " Requested start date is outside bounds of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelTree t;
    c.write(t);
    const std::string name = (t.lev / "DLYLEV.SUP").string();
    float level = 12.5f;
    misclevsubs::get_bod_level(name, "SUP", start, level);
    EXPECT_EQ(errorprocess::state.errorlevel, 1);
    EXPECT_EQ(t.messages(), (std::vector<std::string>{c.message + name, bodtrace}));
    EXPECT_EQ(level, 12.5f);
  }
}

// The readers that no program calls: read_bod_levels, readforcedlevels and
// fillscenarray, each case in a fresh lake-level directory.
TEST(LevelReaders, EdgeCases) {
  const int32_t first = seq(1, 6, 2021);
  // SUP, MHU, STC, ERI for 1 .. 4 June 2021; MHU misses 2 June, ERI both
  // 3 and 4 June.
  const std::array<std::vector<float>, 4> june{{{183.5f, 183.75f, 184.0f, 184.25f},
                                                {176.5f, 0.0f, 177.0f, 177.5f},
                                                {175.0f, 175.25f, 175.5f, 175.75f},
                                                {174.0f, 174.5f, -1.0f, 0.0f}}};
  auto dailyfiles = [june, first](const LevelTree& t) {
    const char* codes[] = {"DLYLEV.SUP", "DLYLEV.MHU", "DLYLEV.STC", "DLYLEV.ERI"};
    for (std::size_t i = 0; i < 4; ++i) t.daily(codes[i], first, june[i]);
  };
  auto bod = [](int32_t s) {
    return [s] {
      std::array<float, 4> v{1.0f, 1.0f, 1.0f, 1.0f};
      misclevsubs::read_bod_levels(v, s);
      return shown(v);
    };
  };
  auto forced = [](int32_t s) {
    return [s] {
      std::array<float, 4> v{1.0f, 1.0f, 1.0f, 1.0f};
      misclevsubs::readforcedlevels(v, s);
      return shown(v);
    };
  };
  auto forcefile = [](std::string dir, std::string name, std::string text) {
    return [=](const LevelTree& t) {
      fs::create_directory(t.lev / dir);
      writefile(t.lev / dir / name, text);
    };
  };
  auto scenariofiles = [](int n, std::vector<std::string> more) {
    return [=](const LevelTree& t) {
      for (int i = 0; i < n; ++i) writefile(t.lev / ("SUPFLOW." + std::to_string(1901 + i)), "");
      for (const auto& m : more) writefile(t.lev / m, "");
    };
  };
  auto scenarios = [](std::size_t room, std::size_t elemlen) {
    return [=] {
      std::vector<std::string> s(room, "unset");
      int32_t count = -1;
      misclevsubs::fillscenarray(count, s, elemlen);
      std::string r = std::to_string(count) + ":";
      for (int32_t i = 0; i < count; ++i) r += " " + s[static_cast<std::size_t>(i)];
      return r;
    };
  };
  std::string seventy = "70:";
  for (int i = 0; i < 70; ++i) seventy += " " + std::to_string(1901 + i);
  const std::vector<std::string> toomany{"Too many scenarios specified for program.",
                                         "[traceback] : FillScenArray..."};

  struct Case {
    const char* name;
    std::function<void(const LevelTree&)> setup;
    std::function<std::string()> call;
    std::string result;
    std::function<std::vector<std::string>(const LevelTree&)> messages;  // none when empty
  };
  const Case cases[] = {
      // read_bod_levels: means over the positive days, -99.99 for none or
      // for a day outside first .. last + 1, never an error for that.
      {"levels inside the files", dailyfiles, bod(first + 2), "183.88 177.00 175.38 174.50", {}},
      {"levels on the first day", dailyfiles, bod(first), "183.50 176.50 175.00 174.00", {}},
      {"levels on the day after the last", dailyfiles, bod(first + 4), "184.25 177.50 175.75 -99.99", {}},
      {"levels two days after the last", dailyfiles, bod(first + 5), "-99.99 -99.99 -99.99 -99.99", {}},
      {"levels the day before the first", dailyfiles, bod(first - 1), "-99.99 -99.99 -99.99 -99.99", {}},
      {"levels without DLYLEV.STC",
       [dailyfiles](const LevelTree& t) {
         dailyfiles(t);
         fs::remove(t.lev / "DLYLEV.STC");
       },
       bod(first + 1), "183.62 176.50 1.00 1.00",
       [](const LevelTree& t) {
         return std::vector<std::string>{"Error opening " + t.levdir() + "DLYLEV.STC"};
       }},
      // readforcedlevels: lines that do not read, out-of-range and unreal
      // dates are skipped; the first line of the date wins.
      {"forced levels",
       forcefile("UserEdited", "ForceLevels.txt",
                 "2021 13  3 183.10 176.10 175.10 174.10\r\n"
                 "1799  6  3 183.20 176.20 175.20 174.20\r\n"
                 "next year's levels\r\n"
                 "2021  2 31 183.30 176.30 175.30 174.30\r\n"
                 "2021  6  3 183.40 176.40 175.40 174.40\r\n"
                 "2021  6  3 183.50 176.50 175.50 174.50\r\n"),
       forced(seq(3, 6, 2021)), "183.40 176.40 175.40 174.40", {}},
      {"forced levels whatever the case of the names",
       forcefile("USEREDITED", "forcelevels.TXT", "2021  3  3 183.40 176.40 175.40 174.40"),
       forced(seq(3, 3, 2021)), "183.40 176.40 175.40 174.40", {}},
      {"forced levels of a date without a line",
       forcefile("UserEdited", "ForceLevels.txt", "2021  2 31 183.30 176.30 175.30 174.30\n"),
       forced(seq(3, 3, 2021)), "-99.99 -99.99 -99.99 -99.99", {}},
      {"forced levels without the file", [](const LevelTree&) {}, forced(seq(3, 3, 2021)),
       "-99.99 -99.99 -99.99 -99.99",
       [](const LevelTree& t) {
         return std::vector<std::string>{"Error opening " + t.levdir() + "UserEdited/ForceLevels.txt",
                                         "[traceback] : ReadForcedLevels..."};
       }},
      // fillscenarray: the text after the first "." of at most 15
      // characters of each SUPFLOW name, in name order; at most 70.
      {"scenarios", scenariofiles(0, {"SUPFLOW.1949", "supflow.1948", "MHUFLOW.1950", "SUPFLOW.ABCDEFGHIJ"}),
       scenarios(70, 20), "3: 1948 1949 ABCDEFG", {}},
      {"scenarios cut to the element length", scenariofiles(0, {"SUPFLOW.1949.B"}), scenarios(70, 4),
       "1: 1949", {}},
      {"seventy scenarios", scenariofiles(70, {}), scenarios(80, 4), seventy, {}},
      {"seventy-one scenarios", scenariofiles(71, {}), scenarios(80, 4), seventy,
       [toomany](const LevelTree&) { return toomany; }},
      {"more scenarios than the caller holds", scenariofiles(3, {}), scenarios(2, 4), "2: 1901 1902",
       [toomany](const LevelTree&) { return toomany; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelTree t;
    fcstutil::state.levdir = t.levdir();
    c.setup(t);
    EXPECT_EQ(c.call(), c.result);
    const std::vector<std::string> expected = c.messages ? c.messages(t) : std::vector<std::string>{};
    EXPECT_EQ(t.messages(), expected);
    EXPECT_EQ(errorprocess::state.errorlevel, expected.empty() ? 0 : 1);
    if (expected.empty()) {
      EXPECT_EQ(vorneutil::units.openedfiles, 0);
    }
  }
}
