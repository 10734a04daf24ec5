// Brevik's diagnostic files O_OND.INT and Debug_<name>.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

#include "basin/calendar.h"
#include "basin/fixedformat.h"
#include "../src/orderedwork.h"
#include "brevik_fixture.h"
#include "testsupport/diskfull.h"
#include "testsupport/envvar.h"

namespace {

using namespace breviktest;
namespace fs = std::filesystem;

std::string datesline(int32_t fcstrt, int32_t outstart, int32_t fcend) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "FcStrt, OutStart, FcEnd = %10d%10d%10d", fcstrt, outstart, fcend);
  return buf;
}

std::string f83(float x) {
  static const basin::ff::Format f("(F8.3)");
  return f.write(x);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

const std::string nothing = "      --";

// Runoff of scenario year y on forecast day d (the default lake).
float runoff(int32_t y, int32_t d) { return static_cast<float>(y % 100) + 0.25f * static_cast<float>(d % 4); }

TEST(BrevikDebug, FilesOfTwoScenarioYears) {
  // From 15 November 2014 to 31 January 2016: two periods; 1 October to
  // 14 November 2014 from the history.
  BrevikTree tree(ondlake({15, 11, 2014}, 14));
  ASSERT_EQ(tree.brevik({"", "", "STC", "QUIET", ""}), 0) << testing::PrintToString(tree.lines());
  const auto& s = sandr_subs::state;
  const int32_t start = seq(15, 11, 2014);
  auto hist = [&](int32_t v, int32_t j) { return sandr_subs::state.hist(v, j - s.dlyhiststart + 1); };

  // O_OND.INT: per scenario year three header lines, then per variable its
  // title and twelve months of each calendar year.
  const Lines dump = testsupport::readlines(tree.file("O_OND.INT"));
  ASSERT_EQ(dump.size(), 2u * (3u + 24u * (1u + 24u)));
  std::string days = " Year-Mn";
  for (int k = 1; k <= 31; ++k) days += (k < 10 ? "       " : "      ") + std::to_string(k);
  const std::string dates = datesline(start, seq(1, 10, 2014), seq(31, 1, 2016));
  EXPECT_EQ(Lines(dump.begin(), dump.begin() + 4),
            (Lines{dates, " Daily data used in Brevik for scenario year 1951", days,
                   padded("Basin Runoff to Lake (mm)", 60)}));
  // January to September of the first year show markers only.
  for (int32_t m = 1; m <= 9; ++m) {
    EXPECT_EQ(dump[static_cast<std::size_t>(3 + m)], (m < 10 ? " 2014- " : " 2014-") + std::to_string(m) + repeat(nothing, 31));
  }
  std::string october = " 2014-10";
  for (int32_t k = 1; k <= 31; ++k) october += f83(hist(1, seq(k, 10, 2014)));
  EXPECT_EQ(dump[13], october);
  // November: the history to the 14th, the scenario year from the 15th, no 31st.
  std::string november = " 2014-11";
  for (int32_t k = 1; k <= 14; ++k) november += f83(hist(1, seq(k, 11, 2014)));
  for (int32_t k = 15; k <= 30; ++k) november += f83(runoff(1951, seq(k, 11, 2014) - start + 1));
  EXPECT_EQ(dump[14], november + nothing);
  // A later year's January to September show their values; 29-31 February none.
  std::string february = " 2015- 2";
  for (int32_t k = 1; k <= 28; ++k) february += f83(runoff(1951, seq(k, 2, 2015) - start + 1));
  EXPECT_EQ(dump[17], february + repeat(nothing, 3));
  EXPECT_EQ(dump[28], padded("Over-Lake Precipitation (mm)", 60));
  // The second scenario year's group.
  EXPECT_EQ(Lines(dump.begin() + 603, dump.begin() + 606),
            (Lines{dates, " Daily data used in Brevik for scenario year 1952", days}));
  EXPECT_EQ(dump[603 + 14].substr(8 + 14 * 8, 8), f83(runoff(1952, 1)));

  // Debug_Runoff.txt: every day of the series, one column per scenario year.
  const Lines runoffdump = testsupport::readlines(tree.file("Debug_Runoff.txt"));
  ASSERT_EQ(runoffdump.size(), 3u + static_cast<std::size_t>(seq(31, 12, 2015) - seq(1, 10, 2014) + 1));
  EXPECT_EQ(Lines(runoffdump.begin(), runoffdump.begin() + 3),
            (Lines{" Basin Runoff to Lake (mm)                    : Data used to compute the average values in the real output file",
                   dates, "YYYY-MM-DD    1951    1952"}));
  EXPECT_EQ(runoffdump[3], "2014-10-01" + f83(hist(1, seq(1, 10, 2014))) + f83(hist(1, seq(1, 10, 2014))));
  EXPECT_EQ(runoffdump[3 + 45], "2014-11-15  51.250  52.250");
  EXPECT_EQ(runoffdump.back(), "2015-12-31" + f83(runoff(1951, seq(31, 12, 2015) - start + 1)) +
                                   f83(runoff(1952, seq(31, 12, 2015) - start + 1)));
  for (std::size_t i = 3; i < runoffdump.size(); ++i) ASSERT_EQ(runoffdump[i].size(), 10u + 2u * 8u) << i;
  EXPECT_TRUE(fs::exists(tree.file("Debug_TotalMoisture.txt")));
  EXPECT_FALSE(fs::exists(tree.file("Debug_LakeLevel_EOP.txt")));

  // A second run replaces O_OND.INT instead of appending to it.
  ASSERT_EQ(tree.brevik({"", "", "STC", "QUIET", ""}), 0);
  EXPECT_EQ(testsupport::readlines(tree.file("O_OND.INT")).size(), dump.size());
}

// A diagnostic file that cannot be made (a folder stands under its name)
// fails the run in its turn, after it was announced, on one thread and on
// several: the files before it are in place, none after it, and no new file
// is left behind.
TEST(BrevikDebug, ADiagnosticFileThatCannotBeMade) {
  struct Case {
    const char* folder;
    const char* before;  // a file written before it, or none
  };
  for (const Case& c : {Case{"O_OND.INT", nullptr}, Case{"Debug_Precipitation.txt", "Debug_Runoff.txt"}}) {
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(std::string(c.folder) + " " + threads);
      testsupport::EnvVar env(std::string(sandr_subs::threadsvariable), threads);
      BrevikTree tree(ondlake({15, 11, 2014}, 14, {1951, 1952, 1953}));
      fs::create_directory(tree.file(c.folder));
      EXPECT_EQ(tree.brevik({"", "", "STC", "QUIET", ""}), 1);
      ASSERT_GE(tree.lines().size(), 3u);
      EXPECT_EQ(Lines(tree.lines().end() - 3, tree.lines().end()),
                (Lines{"Creating file " + tree.shown(c.folder), "Brevik: Error opening file " + tree.shown(c.folder),
                       "[traceback] : DO_Brevik..."}));
      EXPECT_TRUE(fs::is_empty(tree.file(c.folder)));
      if (c.before) {
        EXPECT_TRUE(fs::exists(tree.file(c.before)));
      }
      EXPECT_FALSE(fs::exists(tree.file("Debug_Evaporation.txt")));
      for (const auto& e : fs::directory_iterator(tree.lakedir())) {
        EXPECT_EQ(e.path().filename().string().find(".new-"), std::string::npos) << e.path();
      }
      fs::remove("ERROR.INT");
    }
  }
}

// A Debug file that cannot be written whole (the disk fills while it is
// written, on a worker): the run fails with the write failure's message in
// the file's turn, and every older file of the lake directory stays as it
// was, no new one beside them. The limit comes once O_OND.INT is in place
// (larger than any Debug file, it would fail first).
TEST(BrevikDebug, ADebugFileThatCannotBeWrittenWhole) {
  constexpr rlim_t limit = 20000;
  testsupport::EnvVar threads(std::string(sandr_subs::threadsvariable), "3");
  std::vector<int32_t> years;
  for (int32_t y = 1950; y < 1970; ++y) years.push_back(y);
  BrevikTree tree(ondlake({15, 11, 2014}, 14, years));
  const std::vector<std::string> options{"", "", "STC", "QUIET", ""};
  ASSERT_EQ(tree.brevik(options), 0) << testing::PrintToString(tree.lines());
  ASSERT_GT(fs::file_size(tree.file("Debug_Runoff.txt")), 3 * limit);
  std::vector<std::string> older;
  for (const auto& e : fs::directory_iterator(tree.lakedir())) older.push_back(e.path().filename().string());
  const sandortest::Snapshot before(tree.lakedir(), older);

  // The workers make each scenario year's grids first, then the Debug
  // files' runs of days: the limit is set before the first of those.
  std::atomic<int32_t> calls{0};
  std::optional<testsupport::DiskFull> full;
  sandr_subs::detail::beforemake = [&](int32_t) {
    if (calls.fetch_add(1) == static_cast<int32_t>(years.size())) full.emplace(limit);
  };
  const int32_t errflag = tree.brevik(options);
  sandr_subs::detail::beforemake = nullptr;
  const bool limited = full.has_value();
  full.reset();
  ASSERT_TRUE(limited);
  EXPECT_EQ(errflag, 1);
  ASSERT_GE(tree.lines().size(), 3u);
  EXPECT_EQ(Lines(tree.lines().end() - 3, tree.lines().end()),
            (Lines{"Creating file " + tree.shown("Debug_Runoff.txt"),
                   "Brevik: Error writing file " + tree.shown("Debug_Runoff.txt"), "[traceback] : DO_Brevik..."}));
  before.expectkept({"ERROR.INT"});
}

TEST(BrevikDebug, AForecastOfMoreThanTenYears) {
  // From 1 June 2014 for 144 months, to 31 May 2026: twelve periods, 2014
  // to 2025, the series from 1 October 2014 to 31 December 2025, every day
  // a forecast day. Made on several threads, each file in many pieces.
  testsupport::EnvVar threads(std::string(sandr_subs::threadsvariable), "4");
  BrevikTree tree(ondlake({1, 6, 2014}, 144));
  ASSERT_EQ(tree.brevik({"", "", "STC", "QUIET", ""}), 0) << testing::PrintToString(tree.lines());
  const int32_t start = seq(1, 6, 2014);
  const int32_t first = seq(1, 10, 2014);
  const int32_t last = seq(31, 12, 2025);

  // Every day in order, each scenario year's value of that day.
  const Lines rows = testsupport::readlines(tree.file("Debug_Runoff.txt"));
  ASSERT_EQ(rows.size(), 3u + static_cast<std::size_t>(last - first + 1));
  EXPECT_EQ(rows[1], datesline(start, first, seq(31, 5, 2026)));
  for (int32_t d = first; d <= last; ++d) {
    const basin::calendar::Dmy t = *basin::calendar::dateof(d);
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
    ASSERT_EQ(rows[static_cast<std::size_t>(3 + d - first)],
              date + f83(runoff(1951, d - start + 1)) + f83(runoff(1952, d - start + 1)))
        << date;
  }
  // The last variable's file ends with the last day too.
  const Lines moisture = testsupport::readlines(tree.file("Debug_TotalMoisture.txt"));
  ASSERT_EQ(moisture.size(), rows.size());
  EXPECT_EQ(moisture.back().substr(0, 10), "2025-12-31");

  // O_OND.INT: each scenario year's grids of twelve calendar years, the
  // last one's December with the values of its days.
  const Lines dump = testsupport::readlines(tree.file("O_OND.INT"));
  ASSERT_EQ(dump.size(), 2u * (3u + 24u * (1u + 12u * 12u)));
  std::string december = " 2025-12";
  for (int32_t k = 1; k <= 31; ++k) december += f83(runoff(1952, seq(k, 12, 2025) - start + 1));
  EXPECT_EQ(dump[(3 + 24 * 145) + 3 + 144], december);
}

TEST(BrevikDebug, LevelAndCmsModes) {
  // A start in June: one period, 2014, October to December only.
  testsupport::OutlookLakeSpec spec = ondlake({1, 6, 2014}, 12);
  spec.levelfiles = true;
  BrevikTree tree(spec);
  ASSERT_EQ(tree.brevik({"LEVEL", "CMS", "STC", "QUIET", ""}), 0) << testing::PrintToString(tree.lines());
  const Lines dump = testsupport::readlines(tree.file("O_OND.INT"));
  ASSERT_EQ(dump.size(), 2u * (3u + 29u * 13u));
  // O_OND.INT shows the CMS titles, the Debug files the millimetre ones.
  EXPECT_EQ(dump[3], padded("Basin Runoff to Lake (cms)", 60));
  EXPECT_TRUE(testsupport::readlines(tree.file("Debug_Runoff.txt"))[0].starts_with(" Basin Runoff to Lake (mm) "));
  // Flows without decimals; the total basin supply a hundred times its
  // value (forecast day 123, 1 October, has a fourth value of 10300).
  const std::size_t oct = 9;
  EXPECT_EQ(dump[3 + 26 * 13], padded("Inflow (cms)", 60));
  EXPECT_EQ(dump[3 + 26 * 13 + 1 + oct].substr(0, 24), " 2014-10   4051.   4051.");
  EXPECT_EQ(dump[3 + 28 * 13], padded("Total Basin Supply (cms)", 60));
  EXPECT_EQ(dump[3 + 28 * 13 + 1 + oct].substr(0, 32), " 2014-10  10300.  10400.  10500.");
  EXPECT_EQ(dump[3 + 28 * 13 + 1 + 10].substr(8 + 30 * 8), nothing);
  // The Debug files show them as stored.
  EXPECT_EQ(testsupport::readlines(tree.file("Debug_TotalBasinSupply.txt"))[3], "2014-10-01 103.000 103.000");
  EXPECT_EQ(testsupport::readlines(tree.file("Debug_Inflow.txt"))[3], "2014-10-014051.0004052.000");
  EXPECT_EQ(testsupport::readlines(tree.file("Debug_TotalBasinSupply.txt")).size(), 3u + 92u);
}

TEST(BrevikDebug, CellsShowOnlyPlausibleValues) {
  testsupport::MessageCapture msgs;
  testsupport::TempDir dir;
  auto& s = sandr_subs::state;
  s.reset();
  s.profile = &sandr_subs::brevikprofile();
  s.FcStrt = s.OutStart = seq(1, 10, 2014);
  s.FcEnd = s.OutEnd = seq(31, 12, 2014);
  s.numperiods = 1;
  s.otlkyr = {1951, 1952};
  fcstutil::state.thislakedir = dir.dir();
  auto& b = brevik_main::state;
  ASSERT_TRUE(b.allocate(24, 2));
  ASSERT_EQ(b.dbgdays, 92);
  // Every day of both years missing, then a few values.
  std::fill_n(&b.dbg(1, 1, 1), 92 * 24 * 2, -9999.9f);
  const std::vector<float> year1{-999.9f, -999.998f, -9999.9f, 9999.998f, 9999.999f, 12.3456f, -0.0004f, 0.0f};
  for (std::size_t k = 0; k < year1.size(); ++k) b.dbg(static_cast<int32_t>(k) + 1, 1, 1) = year1[k];
  b.dbg(3, 1, 2) = 5.0f;
  brevik_main::writevariabledumps();
  ASSERT_EQ(errorprocess::state.errorlevel, 0);
  const Lines rows = testsupport::readlines(dir / "Debug_Runoff.txt");
  ASSERT_EQ(rows.size(), 3u + 92u);
  EXPECT_EQ(Lines(rows.begin() + 3, rows.begin() + 11),
            (Lines{"2014-10-01-999.900    ----", "2014-10-02    ----    ----", "2014-10-03    ----   5.000",
                   "2014-10-049999.998    ----", "2014-10-05    ----    ----", "2014-10-06  12.346    ----",
                   "2014-10-07  -0.000    ----", "2014-10-08   0.000    ----"}));
  ASSERT_EQ(msgs.lines().size(), 24u);
  EXPECT_EQ(msgs.lines().back(), "Creating file " + dir.dir() + "Debug_TotalMoisture.txt");
  b.reset();
  s.reset();
}

}  // namespace
