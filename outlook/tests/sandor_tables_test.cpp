// Output periods, the aggregation of a scenario year, and the outlook tables
// OTLK*.PRN, .MXD and .INT.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>

#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "../src/sandr_subs_internal.h"
#include "sandor_fixture.h"
#include "testsupport/programs.h"
#include "testsupport/diskfull.h"

namespace {

using namespace sandortest;
using sandr_subs::missingvalue;
using sandr_subs::state;
namespace fs = std::filesystem;

// ---- Output periods ------------------------------------------------------------------

TEST(SandorPeriods, OutputDatesOfEachInterval) {
  struct Case {
    int32_t interval;
    int32_t start, end;  // FcStrt, FcEnd
    int32_t outstart, outend, periods;
  };
  const std::vector<Case> cases{
      {sandr_subs::daily, seq(15, 3, 2015), seq(31, 5, 2015), seq(15, 3, 2015), seq(31, 5, 2015), 78},
      {sandr_subs::weekly, seq(1, 4, 2015), seq(30, 4, 2015), seq(1, 4, 2015), seq(28, 4, 2015), 4},
      // February 2015: 28 days, exactly four weeks and no day left over.
      {sandr_subs::weekly, seq(1, 2, 2015), seq(28, 2, 2015), seq(1, 2, 2015), seq(28, 2, 2015), 4},
      {sandr_subs::qtrmonthly, seq(10, 3, 2015), seq(31, 5, 2015), seq(9, 3, 2015), seq(31, 5, 2015), 11},
      {sandr_subs::monthly, seq(15, 3, 2015), seq(31, 5, 2015), seq(1, 3, 2015), seq(31, 5, 2015), 3},
      {sandr_subs::annual, seq(15, 6, 2015), seq(30, 6, 2017), seq(1, 1, 2015), seq(31, 12, 2016), 2},
      {sandr_subs::annual, seq(1, 1, 2015), seq(31, 12, 2016), seq(1, 1, 2015), seq(31, 12, 2016), 2},
      {sandr_subs::annual, seq(1, 3, 2015), seq(31, 8, 2015), seq(1, 1, 2015), seq(31, 12, 2014), 0},
  };
  testsupport::MessageCapture msgs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    state.reset();
    state.FcStrt = c.start;
    state.FcEnd = c.end;
    sandr_subs::outputdates(c.interval);
    EXPECT_EQ(state.OutStart, c.outstart);
    EXPECT_EQ(state.OutEnd, c.outend);
    EXPECT_EQ(state.numperiods, c.periods);
  }
  EXPECT_EQ(msgs.lines(), Lines{});
}

// ---- Aggregation -----------------------------------------------------------------------

// The state of a run over FcStrt..FcEnd for one scenario year: history days
// hold hist, outlook days otlk, in every variable.
class Aggregation : public ::testing::Test {
 protected:
  testsupport::MessageCapture msgs;

  void setup(int32_t interval, int32_t start, int32_t end, float hist, float otlk) {
    state.reset();
    state.interval = interval;
    state.FcStrt = start;
    state.FcEnd = end;
    state.dlyotlkstart = start;
    int32_t d = 0, m = 0, y = 0;
    vorneutil::sequencedate(d, m, y, start);
    state.dlyhiststart = seq(1, 1, y);
    sandr_subs::outputdates(interval);
    ASSERT_TRUE(state.allocate(1));
    for (int32_t j = state.OutStart; j < start; ++j) {
      for (int32_t v = 1; v <= 29; ++v) state.hist(v, j - state.dlyhiststart + 1) = hist;
    }
    for (int32_t j = start; j <= end; ++j) {
      for (int32_t v = 1; v <= 29; ++v) state.otlk(v, j - start + 1) = otlk;
    }
  }
  float& day(int32_t v, int32_t j) {
    return j < state.FcStrt ? state.hist(v, j - state.dlyhiststart + 1) : state.otlk(v, j - state.FcStrt + 1);
  }
  float out(int32_t v, int32_t p) { return state.data(v, p, 1); }
};

TEST_F(Aggregation, MonthsFromHistoryAndScenarioDays) {
  setup(sandr_subs::monthly, seq(15, 3, 2015), seq(31, 5, 2015), 1.0f, 2.0f);
  // Variable 1 (total) and 6 (average) have no value in April; variable 7
  // (average) lacks 10 of its days; variable 20 (end of period) lacks only
  // 30 April. The reader's -999.9 is a value.
  for (int32_t j = seq(1, 4, 2015); j <= seq(30, 4, 2015); ++j) {
    day(1, j) = missingvalue;
    day(6, j) = missingvalue;
    if (j < seq(11, 4, 2015)) day(7, j) = missingvalue;
  }
  day(20, seq(30, 4, 2015)) = missingvalue;
  day(8, seq(2, 5, 2015)) = -999.9f;
  sandr_subs::aggregate(sandr_subs::monthly, 1);
  ASSERT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_EQ(out(1, 1), 14.0f + 17.0f * 2.0f);
  EXPECT_EQ(out(1, 2), missingvalue);
  EXPECT_EQ(out(1, 3), 62.0f);
  EXPECT_EQ(out(5, 1), 48.0f / 31.0f);
  EXPECT_EQ(out(6, 2), missingvalue);
  EXPECT_EQ(out(7, 2), 2.0f);
  EXPECT_EQ(out(8, 3), (30.0f * 2.0f - 999.9f) / 31.0f);
  EXPECT_EQ(out(20, 1), 2.0f);
  EXPECT_EQ(out(20, 2), missingvalue);
  EXPECT_EQ(out(20, 3), 2.0f);

  // CMS mode: variables 1-4 are mean flows.
  setup(sandr_subs::monthly, seq(15, 3, 2015), seq(31, 5, 2015), 1.0f, 2.0f);
  state.docms = true;
  day(4, seq(31, 5, 2015)) = 33.0f;
  sandr_subs::aggregate(sandr_subs::monthly, 1);
  EXPECT_EQ(out(1, 1), 48.0f / 31.0f);
  EXPECT_EQ(out(4, 3), (30.0f * 2.0f + 33.0f) / 31.0f);
  EXPECT_EQ(out(5, 1), 48.0f / 31.0f);
  EXPECT_EQ(out(20, 3), 2.0f);
}

TEST_F(Aggregation, WeeksQuarterMonthsYearsAndDays) {
  // Weekly over 30 days: four weeks, days 29 and 30 unused.
  setup(sandr_subs::weekly, seq(1, 4, 2015), seq(30, 4, 2015), 0.0f, 1.0f);
  day(1, seq(29, 4, 2015)) = 1000.0f;
  day(1, seq(30, 4, 2015)) = 1000.0f;
  day(20, seq(7, 4, 2015)) = 5.0f;
  sandr_subs::aggregate(sandr_subs::weekly, 1);
  EXPECT_EQ(state.numperiods, 4);
  for (int32_t p = 1; p <= 4; ++p) EXPECT_EQ(out(1, p), 7.0f) << p;
  EXPECT_EQ(out(20, 1), 5.0f);

  // Weekly over February 2015 (28 days): the fourth week, 22-28 February,
  // is whole and counts. In the second week (8-14 February) the total and
  // the average have one present day, 10 February with 3.0: both are 3.0.
  setup(sandr_subs::weekly, seq(1, 2, 2015), seq(28, 2, 2015), 0.0f, 1.0f);
  for (int32_t j = seq(8, 2, 2015); j <= seq(14, 2, 2015); ++j) {
    day(1, j) = j == seq(10, 2, 2015) ? 3.0f : missingvalue;
    day(6, j) = j == seq(10, 2, 2015) ? 3.0f : missingvalue;
  }
  day(20, seq(28, 2, 2015)) = 9.0f;
  sandr_subs::aggregate(sandr_subs::weekly, 1);
  ASSERT_EQ(state.numperiods, 4);
  EXPECT_EQ(out(1, 1), 7.0f);
  EXPECT_EQ(out(1, 2), 3.0f);
  EXPECT_EQ(out(6, 2), 3.0f);
  EXPECT_EQ(out(1, 4), 7.0f);
  EXPECT_EQ(out(6, 4), 1.0f);
  EXPECT_EQ(out(20, 4), 9.0f);

  // Quarter-months from 10 March: the first is 9-15 March, one history day.
  setup(sandr_subs::qtrmonthly, seq(10, 3, 2015), seq(31, 5, 2015), 1.0f, 2.0f);
  sandr_subs::aggregate(sandr_subs::qtrmonthly, 1);
  EXPECT_EQ(out(1, 1), 13.0f);
  EXPECT_EQ(out(1, 2), 16.0f);  // 16-23 March
  EXPECT_EQ(out(1, 3), 16.0f);  // 24-31 March
  EXPECT_EQ(out(1, 11), 16.0f); // 24-31 May

  // Years from 15 June 2015 for 24 months: 2015 has 165 history days.
  setup(sandr_subs::annual, seq(15, 6, 2015), seq(30, 6, 2017), 1.0f, 2.0f);
  sandr_subs::aggregate(sandr_subs::annual, 1);
  EXPECT_EQ(out(1, 1), 165.0f + 200.0f * 2.0f);
  EXPECT_EQ(out(1, 2), 732.0f);
  EXPECT_EQ(out(9, 1), 565.0f / 365.0f);

  // Days are copied as they are, missing or not.
  setup(sandr_subs::daily, seq(15, 3, 2015), seq(31, 5, 2015), 1.0f, 2.0f);
  day(3, seq(16, 3, 2015)) = missingvalue;
  sandr_subs::aggregate(sandr_subs::daily, 1);
  EXPECT_EQ(out(3, 1), 2.0f);
  EXPECT_EQ(out(3, 2), missingvalue);
  EXPECT_EQ(out(3, 78), 2.0f);
}

// ---- Outlook tables ----------------------------------------------------------------------

// STC from 1 April 2015 for two months, years 1951-1953 with weights 0.5,
// 1.0 and 1.5 and a daily runoff of 1, 2 and 3 mm: the quantiles of a
// period of k days are k/10 times those of the worked example (3, 6, 11,
// 14, 20, 24, 26, 28, 29).
testsupport::OutlookLakeSpec goldenlake(testsupport::Dmy start = {1, 4, 2015}, int32_t months = 2) {
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  spec.fcststart = start;
  spec.fcstmonths = months;
  spec.weights = {0.5f, 1.0f, 1.5f};
  spec.levelfiles = true;
  const auto dly = spec.dlytbl;
  spec.dlytbl = [dly](int32_t year, int32_t d) {
    basin::yearfiles::DlytblRecord r = dly(year, d);
    r.runoff = static_cast<float>(year - 1950);
    r.mintemp = -1.0f;
    r.maxtemp = 3.0f;
    return r;
  };
  const auto lft = spec.lftyear;
  spec.lftyear = [lft](int32_t year, int32_t d) {
    testsupport::LftDay x = lft(year, d);
    x.fourth = 1000.0f * static_cast<float>(year - 1950);
    return x;
  };
  return spec;
}

// The lines of a table: the first n, or those following a title line.
Lines head(const fs::path& p, std::size_t n) {
  Lines all = testsupport::readlines(p);
  all.resize(std::min(n, all.size()));
  return all;
}
Lines block(const fs::path& p, const std::string& title, std::size_t rows) {
  const Lines all = testsupport::readlines(p);
  const auto it = std::find(all.begin(), all.end(), title);
  if (it == all.end()) return {"(no line " + title + ")"};
  return Lines(it, it + static_cast<std::ptrdiff_t>(std::min<std::size_t>(rows + 1, all.end() - it)));
}

const std::string percentline = "      5%     10%     20%     30%     50%     70%     80%     90%     95%";

TEST(SandorTables, GoldenTablesOfEachInterval) {
  SandorTree tree(goldenlake());
  struct Case {
    std::string interval, file;
    Lines header;
    Lines runoff;
  };
  const std::vector<Case> cases{
      {"DAY", "OTLKDALY.PRN",
       {"Forecast quantiles of daily hydrology variables for Lake St. Clair", "Outlooks start on Apr  1, 2015",
        "  ", "YYYY/MM/DD" + percentline},
       {"Daily Basin Runoff to Lake (mm)",
        "2015/ 4/ 1    0.30    0.60    1.10    1.40    2.00    2.40    2.60    2.80    2.90",
        "2015/ 4/ 2    0.30    0.60    1.10    1.40    2.00    2.40    2.60    2.80    2.90"}},
      {"WEEK", "OTLKWKLY.PRN",
       {"Forecast quantiles of weekly hydrology variables for Lake St. Clair", "Outlooks start on Apr  1, 2015",
        " Weeks begin on the date shown ", "YYYY/MM/DD" + percentline},
       {"Total Basin Runoff to Lake (mm)",
        "2015/ 4/ 1    2.10    4.20    7.70    9.80   14.00   16.80   18.20   19.60   20.30",
        "2015/ 4/ 8    2.10    4.20    7.70    9.80   14.00   16.80   18.20   19.60   20.30"}},
      {"QTRMONTH", "OTLKQMON.PRN",
       {"Forecast quantiles of quarter-monthly hydrology variables for Lake St. Clair",
        "Outlooks start on Apr  1, 2015", "  ", "YYYY/MM-QQ" + percentline},
       {"Total Basin Runoff to Lake (mm)",
        "2015/ 4- 1    2.40    4.80    8.80   11.20   16.00   19.20   20.80   22.40   23.20",
        "2015/ 4- 2    2.10    4.20    7.70    9.80   14.00   16.80   18.20   19.60   20.30"}},
      {"MONTH", "OTLKMNTH.PRN",
       {"Forecast quantiles of monthly hydrology variables for Lake St. Clair",
        "Outlooks start on Apr  1, 2015", "  ", "YYYY/MM" + percentline},
       {"Total Basin Runoff to Lake (mm)",
        "2015/ 4    9.00   18.00   33.00   42.00   60.00   72.00   78.00   84.00   87.00",
        "2015/ 5    9.30   18.60   34.10   43.40   62.00   74.40   80.60   86.80   89.90",
        "Total Over-Lake Precipitation (mm)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    ASSERT_EQ(tree.run({c.interval, "", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
    EXPECT_EQ(head(tree.file(c.file), 4), c.header);
    EXPECT_EQ(block(tree.file(c.file), c.runoff[0], c.runoff.size() - 1), c.runoff);
    // The air temperature (an average of -1 and 3) is 1 in every year.
    const std::string temp = (c.interval == "DAY" ? "Daily" : "Average") + std::string(" Over-Land Air Temperature (C)");
    const Lines t = block(tree.file(c.file), temp, 1);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].substr(t[1].size() - 72),
              "    1.00    1.00    1.00    1.00    1.00    1.00    1.00    1.00    1.00");
    const std::string bytes = testsupport::readfile(tree.file(c.file));
    EXPECT_TRUE(bytes.ends_with("\r\n  \r\n"));
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::count(bytes.begin(), bytes.end(), '\r'));
    EXPECT_FALSE(fs::exists(tree.file(c.file.substr(0, 8) + ".MXD")));
  }

  // The monthly table's title lines, each with its row-label word.
  const Lines all = testsupport::readlines(tree.file("OTLKMNTH.PRN"));
  Lines titles;
  for (std::size_t i = 4; i + 1 < all.size(); i += 3) titles.push_back(all[i]);
  EXPECT_EQ(titles, (Lines{"Total Basin Runoff to Lake (mm)",
                           "Total Over-Lake Precipitation (mm)",
                           "Total Lake Evaporation (mm)",
                           "Total Net Basin Supply to Lake (mm)",
                           "Average Over-Land Air Temperature (C)",
                           "Average Lake Surface Temperature (C)",
                           "Average Over-Lake Air Temperature (C)",
                           "Average Over-Lake Vapor Pressure (mb)",
                           "Average Over-Lake Wind Speed (m/s)",
                           "Average Over-Lake Cloud Cover (%)",
                           "Average Lake Surface Incident SW Radiation (w/m2)",
                           "Average Lake Surface Reflection (w/m2)",
                           "Average Lake Surface Net Long Wave Radiation (w/m2)",
                           "Average Lake Surface Latent Heat Flux (w/m2)",
                           "Average Lake Surface Sensible Heat Flux (w/m2)",
                           "Average Lake Surface Net Surface Flux (w/m2)",
                           "Average Lake-Ice Surface Temperature (C)",
                           "Average Lake Ice Cover (%)",
                           "End-of-Month Lake Heat Storage (cal/10e17)",
                           "End-of-Month Basin Soil Moisture (cm)",
                           "End-of-Month Basin Groundwater Moisture (cm)",
                           "End-of-Month Basin Surface Moisture (cm)",
                           "End-of-Month Basin Snow Pack (cm)",
                           "End-of-Month Basin Total Moisture (cm)"}));
  EXPECT_EQ(all.size(), 4u + 24u * 3u + 1u);
}

TEST(SandorTables, AnnualTables) {
  {
    // A forecast without a whole calendar year: headers and titles only.
    SandorTree tree(goldenlake());
    ASSERT_EQ(tree.run({"YEAR", "", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
    EXPECT_EQ(state.numperiods, 0);
    const Lines all = testsupport::readlines(tree.file("OTLKYEAR.PRN"));
    ASSERT_EQ(all.size(), 4u + 24u + 1u);
    EXPECT_EQ(all[2], "Actual or modeled data used for days prior to outlook start.");
    EXPECT_EQ(all[3], "YYYY" + percentline);
    EXPECT_EQ(all[4], "Total Basin Runoff to Lake (mm)");
    EXPECT_EQ(all[22], "End-of-Year Lake Heat Storage (cal/10e17)");
    EXPECT_EQ(all[28], "  ");
    const std::string bin = testsupport::readfile(tree.file("OTLKYEAR.INT"));
    ASSERT_EQ(bin.size(), 12u);
    EXPECT_EQ(basin::getle<int32_t>(bin.data(), 0), 24);
    EXPECT_EQ(basin::getle<int32_t>(bin.data(), 4), 0);
    EXPECT_EQ(basin::getle<int32_t>(bin.data(), 8), 3);
  }
  // A whole year: 365 days of 1, 2 and 3 mm.
  SandorTree tree(goldenlake({1, 1, 2015}, 12));
  ASSERT_EQ(tree.run({"YEAR", "", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
  EXPECT_EQ(head(tree.file("OTLKYEAR.PRN"), 4),
            (Lines{"Forecast quantiles of annual hydrology variables for Lake St. Clair",
                   "Outlooks start on Jan  1, 2015", "  ", "YYYY" + percentline}));
  EXPECT_EQ(block(tree.file("OTLKYEAR.PRN"), "Total Basin Runoff to Lake (mm)", 1),
            (Lines{"Total Basin Runoff to Lake (mm)",
                   "2015  109.50  219.00  401.50  511.00  730.00  876.00  949.00 1022.00 1058.50"}));
}

TEST(SandorTables, StartInsideThePeriodAndCmsAndLevelModes) {
  SandorTree tree(goldenlake({15, 4, 2015}, 1));
  // The first month begins before the forecast start: line 2 still shows the
  // start, line 3 says so.
  ASSERT_EQ(tree.run({"MONTH", "", "CMS", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
  EXPECT_EQ(head(tree.file("OTLKMNTH.PRN"), 3),
            (Lines{"Forecast quantiles of monthly hydrology variables for Lake St. Clair",
                   "Outlooks start on Apr 15, 2015",
                   "Actual or modeled data used for days prior to outlook start."}));
  // May alone: mean flows of 1, 2 and 3 mm a day over the lake, no decimals.
  const Lines cms = block(tree.file("OTLKMNTH.PRN"), "Average Basin Runoff to Lake (cms)", 2);
  ASSERT_EQ(cms.size(), 3u);
  EXPECT_EQ(cms[2], "2015/ 5      4.      8.     14.     18.     26.     31.     33.     36.     37.");
  EXPECT_EQ(block(tree.file("OTLKMNTH.PRN"), "Average Net Basin Supply to Lake (cms)", 0).size(), 1u);

  // Level mode: 29 variables, the MXD table, total basin supply times 100.
  ASSERT_EQ(tree.run({"MONTH", "LEVEL", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
  const fs::path mxd = tree.file("OTLKMNTH.MXD");
  ASSERT_TRUE(fs::exists(mxd));
  const Lines supply = block(mxd, "Average Total Basin Supply (cms)", 2);
  ASSERT_EQ(supply.size(), 3u);
  EXPECT_EQ(supply[2], "2015/ 5    300.    600.   1100.   1400.   2000.   2400.   2600.   2800.   2900.");
  EXPECT_EQ(block(mxd, "End-of-Month Lake Level (meters, IGLD85)", 0).size(), 1u);
  EXPECT_EQ(block(mxd, "Average Lake Level (meters, IGLD85)", 0).size(), 1u);
  EXPECT_EQ(testsupport::readlines(mxd).size(), 4u + 29u * 3u + 1u);
  // Its binary file keeps the supply as aggregated.
  const std::string bin = testsupport::readfile(tree.file("OTLKMNTH.INT"));
  const int32_t n = 3, P = 2, v = 29, p = 2;
  const std::size_t b = static_cast<std::size_t>(2 * n * ((v - 1) * P + (p - 1)) + 3);
  EXPECT_EQ(basin::getle<int32_t>(bin.data(), 0), 29);
  EXPECT_EQ(basin::getle<float>(bin.data(), 4 * b), 10.0f);
  EXPECT_EQ(basin::getle<float>(bin.data(), 4 * (b + 2)), 30.0f);
}

TEST(SandorTables, LevelModeVariablesAndTheirDecimals) {
  // Levels in metres keep two decimals, the flows and the supply are whole:
  // a level written as a flow would read "    183.".
  testsupport::OutlookLakeSpec spec = goldenlake();
  const auto lft = spec.lftyear;
  spec.lftyear = [lft](int32_t year, int32_t d) {
    testsupport::LftDay x = lft(year, d);
    x.level = 183.0f + 0.1f * static_cast<float>(year - 1950);
    return x;
  };
  SandorTree tree(spec);
  ASSERT_EQ(tree.run({"MONTH", "LEVEL", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
  const fs::path mxd = tree.file("OTLKMNTH.MXD");
  const struct {
    const char* title;
    std::size_t decimals;
  } variables[] = {
      {"End-of-Month Lake Level (meters, IGLD85)", 2},  // 25
      {"Average Lake Level (meters, IGLD85)", 2},       // 26
      {"Average Inflow (cms)", 0},                      // 27
      {"Average Outflow (cms)", 0},                     // 28
      {"Average Total Basin Supply (cms)", 0},          // 29
  };
  for (const auto& v : variables) {
    SCOPED_TRACE(v.title);
    const Lines rows = block(mxd, v.title, 2);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t r = 1; r < rows.size(); ++r) {
      ASSERT_EQ(rows[r].size(), 7u + 9u * 8u) << rows[r];
      // Where the point stands in each of the nine fields of eight columns.
      std::vector<std::size_t> points;
      for (std::size_t q = 0; q < 9; ++q) points.push_back(rows[r].substr(7 + 8 * q, 8).find('.'));
      EXPECT_EQ(points, std::vector<std::size_t>(9, 7 - v.decimals)) << rows[r];
    }
  }
  // Levels of 183.1, 183.2 and 183.3 m in 1951-1953: the worked example's
  // quantiles (3, 6, 11, ...) as hundredths of a metre above 183.
  const std::string levels = "  183.03  183.06  183.11  183.14  183.20  183.24  183.26  183.28  183.29";
  EXPECT_EQ(block(mxd, "Average Lake Level (meters, IGLD85)", 2),
            (Lines{"Average Lake Level (meters, IGLD85)", "2015/ 4" + levels, "2015/ 5" + levels}));
}

// The lines of a table from the first that holds text to the end.
Lines from(const fs::path& p, const std::string& text) {
  const Lines all = testsupport::readlines(p);
  const auto it = std::find_if(all.begin(), all.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  return Lines(it, all.end());
}

TEST(SandorTables, AYearWithoutLakeLevelsIsLeftOutOfTheirQuantiles) {
  // 1952's lake-level outlook file is missing, which is no failure: its
  // levels and flows are missing, and the quantiles of those variables are
  // those of a run without that year (1951 and 1953, weights 0.5 and 1.5),
  // not bent towards the missing marker.
  Lines withgap, without;
  std::string block;
  {
    SandorTree tree(goldenlake());
    fs::remove(tree.file("LFTSTC1952.INT"));
    ASSERT_EQ(tree.run({"MONTH", "LEVEL", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
    withgap = from(tree.file("OTLKMNTH.MXD"), "Lake Level (meters");
    block = testsupport::readfile(tree.file("OTLKMNTH.INT"));
  }
  {
    testsupport::OutlookLakeSpec spec = goldenlake();
    spec.years = {1951, 1953};
    spec.weights = {0.5f, 1.5f};
    SandorTree tree(spec);
    ASSERT_EQ(tree.run({"MONTH", "LEVEL", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
    without = from(tree.file("OTLKMNTH.MXD"), "Lake Level (meters");
  }
  ASSERT_EQ(withgap.size(), 5u * 3u + 1u);
  EXPECT_EQ(withgap, without);
  EXPECT_EQ(withgap[0], "End-of-Month Lake Level (meters, IGLD85)");
  // Plausible levels (no 0.00) and flows, no asterisks (the supplies of
  // two years may extrapolate below 0 at 5 %).
  static const basin::ff::Format nine("(7X, 9F8.0)");
  bool supply = false;
  for (const std::string& row : withgap) {
    EXPECT_EQ(row.find('*'), std::string::npos) << row;
    supply = supply || row.find("Total Basin Supply") != std::string::npos;
    if (!row.starts_with("2015/") || supply) continue;
    std::array<float, 9> q{};
    ASSERT_TRUE(nine.read(row, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7], &q[8])) << row;
    for (float v : q) EXPECT_GT(v, 100.0f) << row;
  }
  // The binary block keeps every year: the one without a value first, with
  // its weight, then the others sorted.
  const int32_t n = basin::getle<int32_t>(block.data(), 8);
  const int32_t P = basin::getle<int32_t>(block.data(), 4);
  ASSERT_EQ(n, 3);
  const std::size_t b = static_cast<std::size_t>(2 * n * (24 * P) + 3);  // variable 25, period 1
  EXPECT_EQ(basin::getle<float>(block.data(), 4 * (b + 0)), sandr_subs::missingvalue);
  EXPECT_EQ(basin::getle<float>(block.data(), 4 * (b + 3)), 1.0f);
  EXPECT_GT(basin::getle<float>(block.data(), 4 * (b + 1)), 180.0f);
  EXPECT_LE(basin::getle<float>(block.data(), 4 * (b + 1)), basin::getle<float>(block.data(), 4 * (b + 2)));
}

TEST(SandorTables, NoYearWithAValue) {
  // No lake-level outlook file at all: every quantile of the level
  // variables is the missing marker, unclipped; in whole numbers it shows
  // as -10000.
  SandorTree tree(goldenlake());
  for (const char* y : {"1951", "1952", "1953"}) fs::remove(tree.file(std::string("LFTSTC") + y + ".INT"));
  ASSERT_EQ(tree.run({"MONTH", "LEVEL", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
  const std::string missing2 = "-9999.90-9999.90-9999.90-9999.90-9999.90-9999.90-9999.90-9999.90-9999.90";
  const std::string missing0 = " -10000. -10000. -10000. -10000. -10000. -10000. -10000. -10000. -10000.";
  EXPECT_EQ(block(tree.file("OTLKMNTH.MXD"), "End-of-Month Lake Level (meters, IGLD85)", 2),
            (Lines{"End-of-Month Lake Level (meters, IGLD85)", "2015/ 4" + missing2, "2015/ 5" + missing2}));
  EXPECT_EQ(block(tree.file("OTLKMNTH.MXD"), "Average Total Basin Supply (cms)", 2),
            (Lines{"Average Total Basin Supply (cms)", "2015/ 4" + missing0, "2015/ 5" + missing0}));
}

// Every row of a text table follows from its block of the binary file,
// each variable's title line before its rows: a quarter-monthly table, and
// a daily one of more than 1024 days, whose variables are made in several
// runs of days each, every day's block holding that day's values.
TEST(SandorTables, BinaryFileRoundTrips) {
  struct Case {
    const char* interval;
    const char* stem;
    int32_t months;
    int32_t periods;
  };
  const std::vector<Case> cases{{"QTRMONTH", "OTLKQMON", 2, 11},  // 9 March .. 31 May
                                {"DAY", "OTLKDALY", 40, 1235}};    // 15 March 2015 .. 31 July 2018
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
    spec.years = {1951, 1952, 1953, 1954, 1955};
    spec.weights = {0.75f, 1.25f, 1.0f, 0.5f, 1.5f};
    spec.fcstmonths = c.months;
    // Each year's runoff of each forecast day apart.
    const auto dlytbl = spec.dlytbl;
    spec.dlytbl = [dlytbl](int32_t year, int32_t d) {
      basin::yearfiles::DlytblRecord r = dlytbl(year, d);
      r.runoff = static_cast<float>(year % 100) + 0.125f * static_cast<float>(d);
      return r;
    };
    SandorTree tree(spec);
    ASSERT_EQ(tree.run({c.interval, "", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
    const std::string bin = testsupport::readfile(tree.file(std::string(c.stem) + ".INT"));
    const int32_t V = basin::getle<int32_t>(bin.data(), 0);
    const int32_t P = basin::getle<int32_t>(bin.data(), 4);
    const int32_t n = basin::getle<int32_t>(bin.data(), 8);
    ASSERT_EQ(V, 24);
    ASSERT_EQ(P, c.periods);
    ASSERT_EQ(n, 5);
    ASSERT_EQ(bin.size(), 4u * static_cast<std::size_t>(3 + 2 * n * V * P));

    const Lines text = testsupport::readlines(tree.file(std::string(c.stem) + ".PRN"));
    ASSERT_EQ(text.size(), static_cast<std::size_t>(4 + V * (P + 1) + 1));
    static const basin::ff::Format f2("(9F8.2)");
    for (int32_t v = 1; v <= V; ++v) {
      const std::string& title = text[static_cast<std::size_t>(4 + (v - 1) * (P + 1))];
      ASSERT_TRUE(title.find_first_of("()") != std::string::npos) << v << ": " << title;
      for (int32_t p = 1; p <= P; ++p) {
        const std::size_t b = static_cast<std::size_t>(2 * n * ((v - 1) * P + (p - 1)) + 3);
        std::vector<float> x, w;
        for (int32_t i = 0; i < n; ++i) {
          x.push_back(basin::getle<float>(bin.data(), 4 * (b + static_cast<std::size_t>(i))));
          w.push_back(basin::getle<float>(bin.data(), 4 * (b + static_cast<std::size_t>(n + i))));
        }
        ASSERT_TRUE(std::is_sorted(x.begin(), x.end())) << v << " " << p;
        std::vector<float> ws = w;
        std::sort(ws.begin(), ws.end());
        ASSERT_EQ(ws, (std::vector<float>{0.5f, 0.75f, 1.0f, 1.25f, 1.5f}));
        if (c.interval == std::string_view("DAY") && v == 1) {
          std::vector<float> day;
          for (const int32_t year : spec.years) day.push_back(spec.dlytbl(year, p).runoff);
          ASSERT_EQ(x, day) << p;
        }
        const auto q = sandr_subs::weightedquantiles(x, w, n, sandr_subs::allowneg[static_cast<std::size_t>(v)] == 1);
        const std::string& row = text[static_cast<std::size_t>(4 + (v - 1) * (P + 1) + p)];
        ASSERT_EQ(row.substr(10), f2.write(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8])) << v << " " << p;
      }
    }
    EXPECT_EQ(text.back(), "  ");
    // Runoff of 1951 (weight 0.75) is the smallest: 51 mm a day and more.
    const std::size_t b = 3;
    EXPECT_EQ(basin::getle<float>(bin.data(), 4 * (b + 5)), 0.75f);
  }
}

TEST(SandorTables, TablesThatCannotBeWritten) {
  SandorTree tree;
  fs::create_directory(tree.file("OTLKWKLY.PRN"));
  EXPECT_EQ(tree.run({"WEEK", "", "", "STC", "QUIET"}), 1);
  EXPECT_EQ(tree.lines(), (Lines{"SANDOR: Error opening file " + tree.shown("OTLKWKLY.PRN"),
                                 "[traceback] : DO_SANDOR..."}));
  EXPECT_EQ(testsupport::readfile("ERROR.INT"), errorint);
  EXPECT_TRUE(vorneutil::units.connected.empty());

  // The binary file cannot be created: the text table is not replaced
  // either, an older one stays as it was.
  fs::remove(tree.file("OTLKWKLY.PRN"));
  testsupport::writefile(tree.file("OTLKWKLY.PRN"), "older table\r\n");
  fs::create_directory(tree.file("OTLKWKLY.INT"));
  EXPECT_EQ(tree.run({"WEEK", "", "", "STC", "QUIET"}), 1);
  EXPECT_EQ(tree.lines(), (Lines{"SANDOR: Error opening file " + tree.shown("OTLKWKLY.INT"),
                                 "[traceback] : DO_SANDOR..."}));
  EXPECT_EQ(testsupport::readfile(tree.file("OTLKWKLY.PRN")), "older table\r\n");
  EXPECT_TRUE(vorneutil::units.connected.empty());

  // A table the user made read-only.
  fs::remove("ERROR.INT");
  testsupport::writefile(tree.file("OTLKMNTH.INT"), "older table");
  fs::permissions(tree.file("OTLKMNTH.INT"), fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(tree.run({"MONTH", "", "", "STC", "QUIET"}), 1);
  EXPECT_EQ(tree.lines(), (Lines{"SANDOR: Error writing file " + tree.shown("OTLKMNTH.INT"),
                                 "[traceback] : DO_SANDOR..."}));
  EXPECT_EQ(testsupport::readfile("ERROR.INT"), errorint);
  EXPECT_EQ(testsupport::readfile(tree.file("OTLKMNTH.INT")), "older table");
  EXPECT_TRUE(vorneutil::units.connected.empty());
}

// The tables of a run that cannot write them whole stay as the previous
// run left them, byte for byte and with their mode: a disk that fills up
// part-way, or a table the user made read-only. Nothing else is left in the
// lake directory.
TEST(SandorTables, AFailedWriteLeavesThePreviousTablesWhole) {
  enum class Full { no, intext, inbinary, inboth };
  struct Case {
    const char* name;
    const char* interval;  // DAY: OTLKDALY, MONTH: OTLKMNTH
    const char* readonly;  // the table made read-only (its extension), or none
    // The disk fills up half-way through the text table, or between the
    // text table's size and the binary table's, larger with 40 scenario
    // years: every line of text is written, a block of the binary table is
    // not. Or, in a monthly run of 90 years, one byte short of the small
    // text table, which goes out at the end: the large binary table fails
    // long before, and the run stops there, with the one message.
    Full fulldisk;
    const char* failing;  // the extension of the table named in the message
  };
  const std::vector<Case> cases{
      {"full disk", "DAY", nullptr, Full::intext, ".PRN"},
      {"full disk in the binary table", "DAY", nullptr, Full::inbinary, ".INT"},
      {"monthly, full disk in the binary table and at the text table's end", "MONTH", nullptr, Full::inboth, ".INT"},
      {"read-only text table", "DAY", ".PRN", Full::no, ".PRN"},
      {"read-only binary table", "DAY", ".INT", Full::no, ".INT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = std::string_view(c.interval) == "DAY" ? "OTLKDALY" : "OTLKMNTH";
    testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
    if (c.fulldisk == Full::inbinary) {
      spec.years.clear();
      for (int32_t y = 1951; y <= 1990; ++y) spec.years.push_back(y);
    }
    if (c.fulldisk == Full::inboth) {
      spec.years.clear();
      for (int32_t y = 1911; y <= 2000; ++y) spec.years.push_back(y);
      spec.fcstmonths = 12;
    }
    SandorTree tree(spec);
    ASSERT_EQ(tree.run({c.interval, "", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
    // Older tables than the run would write, so that a replaced one shows.
    if (c.readonly) {
      testsupport::writefile(tree.file(stem + ".PRN"), "an older text table\r\n");
      testsupport::writefile(tree.file(stem + ".INT"), "an older binary table");
      fs::permissions(tree.file(stem + c.readonly), fs::perms::owner_write, fs::perm_options::remove);
    }
    const Snapshot before(tree.lakedir(), {stem + ".PRN", stem + ".INT"});
    int32_t errflag = -1;
    {
      const std::size_t text = before.bytes(0).size();
      const std::size_t binary = before.bytes(1).size();
      if (c.fulldisk == Full::inbinary) {
        ASSERT_LT(text + 4096, binary);
      }
      if (c.fulldisk == Full::inboth) {
        // The binary table is written in the run once 128 KiB have
        // gathered, past the limit; the text table only at its end.
        ASSERT_LT(text, std::size_t{64} << 10);
        ASSERT_GT(binary, std::size_t{160} << 10);
      }
      std::optional<testsupport::DiskFull> full;
      if (c.fulldisk == Full::intext) full.emplace(text / 2);
      if (c.fulldisk == Full::inbinary) full.emplace((text + binary) / 2);
      if (c.fulldisk == Full::inboth) full.emplace(text - 1);
      errflag = tree.run({c.interval, "", "", "STC", "QUIET"});
    }
    EXPECT_EQ(errflag, 1);
    EXPECT_EQ(tree.lines(), (Lines{"SANDOR: Error writing file " + tree.shown(stem + c.failing),
                                   "[traceback] : DO_SANDOR..."}));
    EXPECT_EQ(testsupport::readfile("ERROR.INT"), errorint);
    before.expectkept({"ERROR.INT"});
    EXPECT_TRUE(vorneutil::units.connected.empty());
  }
}

// A table file's small pieces are gathered and a piece of 32 KiB or more
// goes to the file as it stands: the gathered bytes first, in order; when
// they cannot be written (the disk fills with them), the piece after them
// fails, with the write failure's message, and the table is not put in
// place: the older one stays and no new file is left beside it.
TEST(SandorTables, GatheredPiecesBeforeALargeOne) {
  testsupport::TempDir dir(false);
  const fs::path path = dir / "OTLKDALY.PRN";
  std::string small;
  for (int32_t k = 0; k < 200; ++k) small += "piece " + std::to_string(k) + " of the gathered bytes\r\n";
  const std::string large(40000, 'L');
  ASSERT_GT(small.size(), 4000u);
  // Every piece in order: small ones, a large one, small ones again.
  {
    sandr_subs::detail::OutputFile out;
    ASSERT_TRUE(out.create(path.string()));
    for (std::size_t at = 0; at < small.size(); at += 50) ASSERT_TRUE(out.append(std::string_view(small).substr(at, 50)));
    ASSERT_TRUE(out.append(large));
    ASSERT_TRUE(out.append("the end\r\n"));
    ASSERT_TRUE(out.commit());
  }
  EXPECT_TRUE(testsupport::readfile(path) == small + large + "the end\r\n");
  // The gathered bytes cross the limit of the file's size.
  testsupport::MessageCapture msgs;
  state.reset();
  const std::string older = testsupport::readfile(path);
  {
    sandr_subs::detail::OutputFile out;
    ASSERT_TRUE(out.create(path.string()));
    for (std::size_t at = 0; at < small.size(); at += 50) ASSERT_TRUE(out.append(std::string_view(small).substr(at, 50)));
    const testsupport::DiskFull full(4000);
    EXPECT_FALSE(out.append(large));
    EXPECT_FALSE(out.commit());
  }
  EXPECT_EQ(msgs.lines(), (Lines{"SANDOR: Error writing file " + path.string()}));
  EXPECT_TRUE(testsupport::readfile(path) == older);
  EXPECT_EQ(testsupport::entrynames(dir.path()), (std::vector<std::string>{"OTLKDALY.PRN"}));
}

// A symbolic link standing under a table's name (planted in the lake
// folder, to a file of the user's or to one that following it would
// create) is neither written through nor replaced: the table cannot be
// opened and the run fails.
TEST(SandorTables, ALinkUnderATablesNameIsAnOpeningFailure) {
  struct Case {
    const char* table;
    const char* target;  // in the tree's top folder
    bool exists;
  };
  const std::vector<Case> cases{{"OTLKMNTH.PRN", "OUTSIDE", true},
                                {"OTLKMNTH.INT", "OUTSIDE", true},
                                {"OTLKMNTH.PRN", "CREATED", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " -> " + c.target);
    SandorTree tree;
    const fs::path target = tree.lakedir().parent_path() / c.target;
    if (c.exists) testsupport::writefile(target, "not the run's");
    fs::create_symlink(target, tree.file(c.table));
    EXPECT_EQ(tree.run({"MONTH", "", "", "STC", "QUIET"}), 1);
    const Lines& lines = tree.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
              (Lines{"SANDOR: Error opening file " + tree.shown(c.table), "[traceback] : DO_SANDOR..."}));
    EXPECT_EQ(testsupport::readfile("ERROR.INT"), errorint);
    EXPECT_TRUE(fs::is_symlink(tree.file(c.table)));
    if (c.exists) {
      EXPECT_EQ(testsupport::readfile(target), "not the run's");
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_TRUE(vorneutil::units.connected.empty());
  }
}

// The new files a killed run left beside its tables are removed when the
// tables are next written, once their writer no longer runs; a file of a
// writer that still runs, a link, a directory and names of another form
// stay.
TEST(SandorTables, NewFilesOfAKilledRunGoAtTheNextRun) {
  SandorTree tree;
  // A process that has ended is a writer that is gone; this one runs.
  const auto made = [](const std::string& table, long pid, const std::string& suffix) {
    return basin::paths::newfilestem(table, pid) + suffix;
  };
  const long gone = testsupport::endedprocess();
  ASSERT_GT(gone, 0);
  const std::vector<std::string> stale{made("OTLKMNTH.PRN", gone, "Ab3dE6g8"), made("OTLKMNTH.INT", gone, "00000000")};
  const std::vector<std::string> kept{made("OTLKMNTH.PRN", ::getpid(), "Ab3dE6g8"),  // its writer runs
                                      "OTLKMNTH.PRN.new-Ab3dE6g8",                    // no writer named
                                      made("OTLKMNTH.PRN", gone, "short"),
                                      made("OTLKMNTH.PRN", gone, "Ab3dE6g8x"),
                                      made("OTLKYEAR.PRN", gone, "Ab3dE6g8"),  // a table not written
                                      "OTLKMNTH.PRN.old-" + std::to_string(gone) + "-Ab3dE6g8"};
  for (const std::string& n : stale) testsupport::writefile(tree.file(n), "left by a killed run");
  for (const std::string& n : kept) testsupport::writefile(tree.file(n), "not ours to remove");
  testsupport::writefile(tree.lakedir().parent_path() / "elsewhere", "reached through a link");
  const std::string link = made("OTLKMNTH.INT", gone, "Lnk12345");
  const std::string folder = made("OTLKMNTH.INT", gone, "Dir12345");
  fs::create_symlink(tree.lakedir().parent_path() / "elsewhere", tree.file(link));
  fs::create_directory(tree.file(folder));
  ASSERT_EQ(tree.run({"MONTH", "", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
  for (const std::string& n : stale) EXPECT_FALSE(fs::exists(fs::symlink_status(tree.file(n)))) << n;
  for (const std::string& n : kept) EXPECT_EQ(testsupport::readfile(tree.file(n)), "not ours to remove") << n;
  EXPECT_TRUE(fs::is_symlink(tree.file(link)));
  EXPECT_EQ(testsupport::readfile(tree.lakedir().parent_path() / "elsewhere"), "reached through a link");
  EXPECT_TRUE(fs::is_directory(tree.file(folder)));
}

TEST(SandorTables, NoScenarioYear) {
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  spec.years = {};
  SandorTree tree(spec);
  EXPECT_EQ(tree.run({"MONTH", "", "", "STC", "QUIET"}), 1);
  EXPECT_EQ(tree.lines(), (Lines{"SANDOR: No scenario years in " + tree.shown("OTLKWGTS.STC") + "!",
                                 "[traceback] : DO_SANDOR..."}));
  EXPECT_EQ(testsupport::readfile("ERROR.INT"), errorint);
}

TEST(SandorTables, WeightsFileLines) {
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  SandorTree tree(spec);
  // Years outside 1000..2999 are skipped; at most 90 are taken.
  Lines lines{"Outlook weights", "  Year    Weight", "   999  1.000000", "  1951       1.5",
              "  3000  1.000000", "  1952   1000000", "  1953 0.5", "  2999 -0.25"};
  for (int32_t k = 0; k < 95; ++k) lines.push_back(basin::ff::Format("(I6, F10.6)").write(1900 + k, 1.0f));
  testsupport::writecrlf(tree.file("OTLKWGTS.STC"), lines);
  int32_t count = 0;
  state.reset();
  fcstutil::state.thislakedir = tree.lakedir().string() + "/";
  ASSERT_TRUE(sandr_subs::getotlkwghts("STC", count));
  EXPECT_EQ(count, 90);
  EXPECT_EQ(std::vector<int32_t>(state.otlkyr.begin(), state.otlkyr.begin() + 5),
            (std::vector<int32_t>{1951, 1952, 1953, 2999, 1900}));
  EXPECT_EQ(std::vector<float>(state.otlkwght.begin(), state.otlkwght.begin() + 4),
            (std::vector<float>{1.5f, 1.0f, 0.5f, -0.25f}));
  EXPECT_EQ(state.otlkyr[89], 1985);
  // A line that is no number ends the list.
  testsupport::writecrlf(tree.file("OTLKWGTS.STC"),
                         {"title", "head", "  1951  1.000000", "  19x2  1.000000", "  1953  1.000000"});
  ASSERT_TRUE(sandr_subs::getotlkwghts("STC", count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(tree.lines(), Lines{});
}

}  // namespace
