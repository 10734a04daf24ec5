// The daily outlook series: history days from the basin data readers, the
// outlook days of each scenario year from its files, the ice, missing-value
// and CMS rules, and the lake-level files.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "basin/fcstutil.h"
#include "basin/fixedformat.h"
#include "basin/readdata.h"
#include "sandor_fixture.h"
#include "testsupport/envvar.h"
#include "testsupport/datafiles.h"

namespace {

using namespace sandortest;
using sandr_subs::missingvalue;
using sandr_subs::state;
namespace yf = basin::yearfiles;
namespace fs = std::filesystem;

constexpr float stcarea = 1.109e9f;

// The small lake STC, forecast from 15 March 2015 for two months; the
// runoff summary has no values on 5 March (runoff and soil moisture) and the
// evaporation model's output ends on 12 March; year 1952 has no runoff on
// forecast day 3 and no ice cover on day 4.
testsupport::OutlookLakeSpec dailylake() {
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  const auto sum = spec.sumvalue;
  spec.sumvalue = [sum](int32_t s, int c) -> int16_t {
    if (s == seq(5, 3, 2015) && (c == 0 || c == 2)) return -999;
    return sum(s, c);
  };
  const auto dly = spec.dlytbl;
  spec.dlytbl = [dly](int32_t year, int32_t d) {
    yf::DlytblRecord r = dly(year, d);
    if (year == 1952 && d == 3) r.runoff = -999.9f;
    if (year == 1953 && d == 2) r.mintemp = -999.99f;
    return r;
  };
  const auto est = spec.estotl;
  spec.estotl = [est](int32_t year, int32_t d) {
    std::array<float, 16> v = est(year, d);
    if (year == 1952 && d == 4) v[13] = -999.9f;
    if (year == 1952 && d == 5) v[8] = -999.9f;
    return v;
  };
  return spec;
}

void truncateevaporation(SandorTree& tree) {
  const int32_t first = seq(1, 1, 2015);
  const auto days = seq(12, 3, 2015) - first + 1;
  const auto f = tree.spec().evapvalue;
  testsupport::writeevapfile(tree.file("ZSEVAPPR.STC"), first,
                             testsupport::realseries(days, 16, [&](int32_t d, int c) { return f(first + d, c); }));
}

// The four readers over the history window, as the routines call them.
struct Readers {
  std::vector<float> run = std::vector<float>(366 * 6);
  std::vector<float> met = std::vector<float>(366 * 4);
  std::vector<float> evp = std::vector<float>(366 * 16);
  std::vector<float> land = std::vector<float>(366 * 3);
  Readers(int32_t a, int32_t b, const std::string& dir) {
    readdata::state.rd_fillmetmissing = true;
    readdata::readrun2(a, b, readdata::Table(run, 6), "STC", "ALL", dir);
    readdata::readmet2(a, b, readdata::Table(met, 4), "STC", "LAKE", dir);
    readdata::readevpchoose(a, b, readdata::Table(evp, 16), "STC", dir);
    readdata::readlandmet(a, b, readdata::Table(land, 3), "STC", dir);
  }
  float r(int k, int c) const { return run[static_cast<std::size_t>(k * 6 + c - 1)]; }
  float e(int k, int c) const { return evp[static_cast<std::size_t>(k * 16 + c - 1)]; }
};

bool present(float v) { return v > -999.8f; }

TEST(SandorDaily, HistoryDaysFromTheReaders) {
  SandorTree tree(dailylake());
  truncateevaporation(tree);
  ASSERT_EQ(tree.run({"MONTH", "", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
  const int32_t fcstrt = seq(15, 3, 2015);
  EXPECT_EQ(state.FcStrt, fcstrt);
  EXPECT_EQ(state.FcEnd, seq(31, 5, 2015));
  EXPECT_EQ(state.OutStart, seq(1, 3, 2015));
  EXPECT_EQ(state.dlyhiststart, seq(1, 1, 2015));
  EXPECT_EQ(state.dlyhistend, fcstrt - 1);
  const float ratio = 7 * 2.0e9f / stcarea;
  EXPECT_EQ(state.landtolakeratio, ratio);

  // January and February are before the first period: missing throughout.
  for (int32_t d = 1; d <= 59; ++d) {
    for (int32_t v = 1; v <= 29; ++v) ASSERT_EQ(state.hist(v, d), missingvalue) << v << " " << d;
  }

  const Readers rd(state.OutStart, fcstrt - 1, tree.lakedir().string() + "/");
  auto orm = [](bool ok, float v) { return ok ? v : missingvalue; };
  for (int k = 0; k < 14; ++k) {
    SCOPED_TRACE(k + 1);
    const int32_t d = 60 + k;  // 1 March is day 60 of 2015
    auto h = [&](int32_t v) { return state.hist(v, d); };
    const float v1 = orm(present(rd.r(k, 1)), 10.0f * rd.r(k, 1) * ratio);
    const float v3 = orm(present(rd.e(k, 1)), 10.0f * rd.e(k, 1));
    const float v2 = rd.met[static_cast<std::size_t>(k * 4 + 2)];
    EXPECT_EQ(h(1), v1);
    EXPECT_EQ(h(2), v2);
    EXPECT_EQ(h(3), v3);
    EXPECT_EQ(h(4), present(v1) && present(v3) ? v1 + v2 - v3 : missingvalue);
    EXPECT_EQ(h(5), (rd.land[static_cast<std::size_t>(k * 3)] + rd.land[static_cast<std::size_t>(k * 3 + 1)]) / 2.0f);
    for (int32_t v = 6; v <= 17; ++v) {
      if (v == 10) continue;
      EXPECT_EQ(h(v), orm(present(rd.e(k, v - 4)), rd.e(k, v - 4))) << v;
    }
    // Cloud and ice cover in percent, heat storage as the reader gives it.
    EXPECT_EQ(h(10), orm(present(rd.e(k, 6)), rd.e(k, 6) / 100.0f * 100.0f));
    EXPECT_EQ(h(18), orm(present(rd.e(k, 14)), rd.e(k, 14) / 100.0f * 100.0f));
    EXPECT_EQ(h(19), orm(present(rd.e(k, 16)), rd.e(k, 16)));
    const bool soil = present(rd.r(k, 2)) && present(rd.r(k, 3));
    EXPECT_EQ(h(20), orm(soil, rd.r(k, 2) + rd.r(k, 3)));
    for (int32_t v = 21; v <= 23; ++v) EXPECT_EQ(h(v), rd.r(k, v - 17));
    EXPECT_EQ(h(24), orm(soil, rd.r(k, 2) + rd.r(k, 3) + rd.r(k, 4) + rd.r(k, 5) + rd.r(k, 6)));
    for (int32_t v = 25; v <= 29; ++v) EXPECT_EQ(h(v), missingvalue);
  }
  // The gaps stay missing: runoff on 5 March, evaporation from 13 March.
  EXPECT_FALSE(present(rd.r(4, 1)));
  for (int32_t v : {1, 4, 20, 24}) EXPECT_EQ(state.hist(v, 64), missingvalue) << v;
  EXPECT_GT(state.hist(21, 64), 0.0f);
  for (int32_t d : {72, 73}) {
    for (int32_t v : {3, 4, 6, 10, 16, 18, 19}) EXPECT_EQ(state.hist(v, d), missingvalue) << v;
    EXPECT_NE(state.hist(1, d), missingvalue);
  }
  // Ice cover in percent as in the outlook days (the file's fraction 0.25
  // is 25 %), heat storage in 1e17 cal (the file's 2.5e18).
  EXPECT_TRUE(state.hist(18, 60) == 25.0f || state.hist(18, 61) == 25.0f);
  EXPECT_FLOAT_EQ(state.hist(19, 60), 25.0f);
}

TEST(SandorDaily, OutlookDaysOfEachScenarioYear) {
  SandorTree tree(dailylake());
  ASSERT_EQ(tree.run({"MONTH", "", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
  const auto& spec = tree.spec();
  const int32_t nd = state.FcEnd - state.FcStrt + 1;
  ASSERT_EQ(nd, 78);
  for (int32_t year : spec.years) {
    SCOPED_TRACE(year);
    sandr_subs::readscenarioyear(year);
    ASSERT_EQ(errorprocess::state.errorlevel, 0);
    for (int32_t d = 1; d <= nd; ++d) {
      SCOPED_TRACE(d);
      auto o = [&](int32_t v) { return state.otlk(v, d); };
      const yf::DlytblRecord r = spec.dlytbl(year, d);
      const std::array<float, 16> e = spec.estotl(year, d);
      const yf::StootlRecord s = spec.stootl(year, d);
      // A value absent from this year's file is missing, never the year before's.
      EXPECT_EQ(o(1), year == 1952 && d == 3 ? missingvalue : r.runoff);
      EXPECT_EQ(o(2), r.precip);
      EXPECT_EQ(o(3), r.evap);
      EXPECT_EQ(o(4), r.nbs);
      EXPECT_EQ(o(5), year == 1953 && d == 2 ? missingvalue : (r.mintemp + r.maxtemp) / 2.0f);
      for (int32_t v = 6; v <= 15; ++v) {
        if (v == 10) continue;
        EXPECT_EQ(o(v), e[static_cast<std::size_t>(v - 5)] > -999.0f ? e[static_cast<std::size_t>(v - 5)] : missingvalue) << v;
      }
      EXPECT_EQ(o(10), e[5] * 100.0f);
      const bool fluxes = !(year == 1952 && d == 5);
      EXPECT_EQ(o(16), fluxes ? e[6] + e[7] + e[8] + e[9] + e[10] + e[11] : missingvalue);
      const bool ice = !(year == 1952 && d == 4);
      EXPECT_EQ(o(18), ice ? e[13] * 100.0f : missingvalue);
      // No ice: no ice temperature; unknown ice leaves it as read.
      EXPECT_EQ(o(17), ice && e[13] * 100.0f < 0.005f ? 0.0f : e[12]);
      EXPECT_EQ(o(19), e[15] / 1.0e17f);
      EXPECT_EQ(o(20), s.soil);
      EXPECT_EQ(o(21), s.groundwater);
      EXPECT_EQ(o(22), s.surface);
      EXPECT_EQ(o(23), s.snow);
      EXPECT_EQ(o(24), s.total);
      for (int32_t v = 25; v <= 29; ++v) EXPECT_EQ(o(v), missingvalue);
    }
    // Days after the forecast end are never touched.
    EXPECT_EQ(state.otlk(1, nd + 1), missingvalue);
  }
  // The ice rule did apply on a day without ice.
  sandr_subs::readscenarioyear(1951);
  EXPECT_EQ(state.otlk(18, 3), 0.0f);
  EXPECT_EQ(state.otlk(17, 3), 0.0f);
  EXPECT_NE(state.otlk(17, 2), 0.0f);
}

TEST(SandorDaily, CmsModeTurnsDepthsIntoFlows) {
  EXPECT_NEAR(sandr_subs::mm2cms(1.0f, 8.19e10f, 86400.0f), 947.9f, 0.05f);
  SandorTree tree(dailylake());
  ASSERT_EQ(tree.run({"MONTH", "", "CMS", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
  const Readers rd(state.OutStart, state.FcStrt - 1, tree.lakedir().string() + "/");
  const float ratio = state.landtolakeratio;
  // History: 2 March; outlook: the last scenario year's first day.
  const float v1 = 10.0f * rd.r(1, 1) * ratio;
  EXPECT_EQ(state.hist(1, 61), sandr_subs::mm2cms(v1, stcarea, 86400.0f));
  EXPECT_EQ(state.hist(3, 61), sandr_subs::mm2cms(10.0f * rd.e(1, 1), stcarea, 86400.0f));
  EXPECT_EQ(state.hist(5, 61), (rd.land[3] + rd.land[4]) / 2.0f);
  EXPECT_EQ(state.hist(1, 64), missingvalue);  // a missing day stays missing
  const yf::DlytblRecord r = tree.spec().dlytbl(1953, 1);
  EXPECT_EQ(state.otlk(1, 1), sandr_subs::mm2cms(r.runoff, stcarea, 86400.0f));
  EXPECT_EQ(state.otlk(4, 1), sandr_subs::mm2cms(r.nbs, stcarea, 86400.0f));
  EXPECT_EQ(state.otlk(5, 1), (r.mintemp + r.maxtemp) / 2.0f);
}

TEST(SandorDaily, HistoryRoutinesRefuseMoreThanAYear) {
  testsupport::MessageCapture msgs;
  std::vector<float> work;
  const int32_t a = seq(1, 1, 2015);
  sandr_subs::histrun(a, a + 366, work);
  EXPECT_EQ(msgs.lines(), (Lines{"SANDOR: Too many days of historical data requested in HistRun()",
                                 "[traceback] : HistRun..."}));
  msgs.clear();
  sandr_subs::histtpc(a, a + 366, work, "LAKE");
  sandr_subs::histevp(a, a + 366, work);
  sandr_subs::histlandair(a, a + 366, work);
  EXPECT_EQ(msgs.lines(), (Lines{"SANDOR: Too many days of historical data requested in HistTPc()",
                                 "[traceback] : HistTPc...",
                                 "SANDOR: Too many days of historical data requested in HistEvp()",
                                 "[traceback] : HistEvp...",
                                 "SANDOR: Too many days of historical data requested in HistLandAir()",
                                 "[traceback] : HistLandAir..."}));
  EXPECT_EQ(work.size(), 366u);
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
}

TEST(SandorDaily, ForecastOnThe1stHasNoHistory) {
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  spec.fcststart = {1, 4, 2015};
  SandorTree tree(spec);
  ASSERT_EQ(tree.run({"MONTH", "", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
  EXPECT_EQ(state.OutStart, state.FcStrt);
  EXPECT_TRUE(std::all_of(state.dlyhist.begin(), state.dlyhist.end(),
                          [](float v) { return v == missingvalue; }));
}

// ---- Lake-level files ----------------------------------------------------------------------

TEST(SandorDaily, LakeLevelsOfMichiganHuronForMichigan) {
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  spec.lake = "MIC";
  spec.levelfiles = true;
  spec.years = {1960, 1961};
  const auto lft = spec.lftyear;
  spec.lftyear = [lft](int32_t year, int32_t d) {
    testsupport::LftDay x = lft(year, d);
    if (year == 1961 && d == 7) x = {-999.99f, -9999.0f, 4.0f, -99999.0f};
    return x;
  };
  SandorTree tree(spec);
  ASSERT_TRUE(fs::exists(tree.file("LFTMHUPR.INT")));
  ASSERT_TRUE(fs::exists(tree.file("LFTMHU1960.INT")));
  ASSERT_EQ(tree.run({"MONTH", "LEVEL", "", "MIC", "QUIET"}), 0) << testing::PrintToString(tree.lines());

  for (int32_t day = state.OutStart; day < state.FcStrt; ++day) {
    const testsupport::LftDay x = spec.lfthistory(day);
    const int32_t d = day - state.dlyhiststart + 1;
    EXPECT_EQ(state.hist(25, d), x.level);
    EXPECT_EQ(state.hist(26, d), x.level);
    EXPECT_EQ(state.hist(27, d), x.inflow);
    EXPECT_EQ(state.hist(28, d), x.outflow);
    EXPECT_EQ(state.hist(29, d), x.fourth / 100.0f);
  }
  for (int32_t year : spec.years) {
    sandr_subs::readscenarioyear(year);
    for (int32_t d = 1; d <= state.FcEnd - state.FcStrt + 1; ++d) {
      const testsupport::LftDay x = spec.lftyear(year, d);
      auto or_missing = [](bool ok, float v) { return ok ? v : missingvalue; };
      EXPECT_EQ(state.otlk(25, d), or_missing(x.level > -999.0f, x.level));
      EXPECT_EQ(state.otlk(26, d), or_missing(x.level > -999.0f, x.level));
      EXPECT_EQ(state.otlk(27, d), or_missing(x.inflow > -999.0f, x.inflow));
      EXPECT_EQ(state.otlk(28, d), x.outflow);
      EXPECT_EQ(state.otlk(29, d), or_missing(x.fourth > -99999.0f, x.fourth / 100.0f));
    }
  }
  EXPECT_EQ(state.otlk(25, 7), missingvalue);

  // A missing year file is no failure; its days stay missing.
  fs::remove(tree.file("LFTMHU1961.INT"));
  sandr_subs::readscenarioyear(1961);
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_EQ(state.otlk(25, 1), missingvalue);
}

TEST(SandorDaily, LakeLevelFilesOfTheWrongPeriodFail) {
  {
    testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
    spec.levelfiles = true;
    spec.histfirst = seq(2, 1, 2015);  // not back to 1 January of the start's year
    SandorTree tree(spec);
    EXPECT_EQ(tree.run({"MONTH", "LEVEL", "", "STC", "QUIET"}), 1);
    EXPECT_EQ(tree.lines(), (Lines{"SANDOR: " + tree.shown("LFTSTCPR.INT") +
                                       " does not contain data for the required period!",
                                   "[traceback] : DO_SANDOR..."}));
    // The period is checked before the line after the two dates is read.
    auto lines = testsupport::readlines(tree.file("LFTSTCPR.INT"));
    lines.resize(4);
    testsupport::writecrlf(tree.file("LFTSTCPR.INT"), lines);
    EXPECT_EQ(tree.run({"MONTH", "LEVEL", "", "STC", "QUIET"}), 1);
    EXPECT_EQ(tree.lines(), (Lines{"SANDOR: " + tree.shown("LFTSTCPR.INT") +
                                       " does not contain data for the required period!",
                                   "[traceback] : DO_SANDOR..."}));
  }
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  spec.levelfiles = true;
  SandorTree tree(spec);
  // A year file ending a day early.
  const std::vector<testsupport::LftDay> days(77);
  testsupport::writelftfile(tree.file("LFTSTC1952.INT"), seq(15, 3, 2015), seq(30, 5, 2015), days);
  EXPECT_EQ(tree.run({"MONTH", "LEVEL", "", "STC", "QUIET"}), 1);
  EXPECT_EQ(tree.lines(), (Lines{"SANDOR: " + tree.shown("LFTSTC1952.INT") +
                                     " does not start on the forecast start date!",
                                 "[traceback] : DO_SANDOR..."}));
  // A day line that is not a number.
  auto lines = testsupport::readlines(tree.file("LFTSTC1951.INT"));
  lines[10] = "  abc";
  testsupport::writecrlf(tree.file("LFTSTC1952.INT"), lines);
  EXPECT_EQ(tree.run({"MONTH", "LEVEL", "", "STC", "QUIET"}), 1);
  EXPECT_EQ(tree.lines(), (Lines{"SANDOR: Error reading file " + tree.shown("LFTSTC1952.INT"),
                                 "[traceback] : DO_SANDOR..."}));
}

// What a scenario year's files hold wrong is told as the year is read, the
// same on one thread and with the years read ahead: a lake-level file cut
// short before its heading or its dates, a date that is no day of the
// calendar (datesequence's own words), a date that does not read; a year
// file without even its first record.
TEST(SandorDaily, ScenarioYearFaultsAreToldInTheirOwnWords) {
  using Edit = std::function<void(SandorTree&)>;
  const auto lftedit = [](const std::function<void(std::vector<std::string>&)>& change) {
    return [=](SandorTree& t) {
      auto lines = testsupport::readlines(t.file("LFTSTC1952.INT"));
      change(lines);
      testsupport::writecrlf(t.file("LFTSTC1952.INT"), lines);
    };
  };
  const struct {
    const char* what;
    Edit edit;
    std::function<Lines(SandorTree&)> told;
  } cases[] = {
      {"three lines", lftedit([](auto& l) { l.resize(3); }),
       [](SandorTree& t) { return Lines{"SANDOR: Error reading file " + t.shown("LFTSTC1952.INT")}; }},
      {"no heading", lftedit([](auto& l) { l.resize(4); }),
       [](SandorTree& t) { return Lines{"SANDOR: Error reading file " + t.shown("LFTSTC1952.INT")}; }},
      {"year 0 first", lftedit([](auto& l) { l[2] = "Start    0  3 15"; }),
       [](SandorTree&) { return Lines{" DateSequence: Year .LE. BaseYear   MM/DD/YYYY=03/15/   0"}; }},
      {"a year before the first last", lftedit([](auto& l) { l[3] = "End     -7  5 31"; }),
       [](SandorTree&) { return Lines{" DateSequence: Year .LE. BaseYear   MM/DD/YYYY=05/31/  -7"}; }},
      {"letters in the last date", lftedit([](auto& l) { l[3] = "End   20x5  5 31"; }),
       [](SandorTree& t) { return Lines{"SANDOR: Error reading file " + t.shown("LFTSTC1952.INT")}; }},
      {"empty DLYTBL", [](SandorTree& t) { fs::resize_file(t.file("DLYTBL1952.INT"), 0); },
       [](SandorTree& t) { return Lines{"SANDOR: Error reading file " + t.shown("DLYTBL1952.INT")}; }},
      {"ESTOTL without its first record", [](SandorTree& t) { fs::resize_file(t.file("ESTOTL1952.INT"), 10); },
       [](SandorTree& t) { return Lines{"SANDOR: Error reading file " + t.shown("ESTOTL1952.INT")}; }},
  };
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  spec.levelfiles = true;
  for (const auto& c : cases) {
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + threads + " threads");
      const testsupport::EnvVar env(std::string(sandr_subs::threadsvariable), threads);
      SandorTree tree(spec);
      c.edit(tree);
      EXPECT_EQ(tree.run({"MONTH", "LEVEL", "", "STC", "QUIET"}), 1);
      Lines expected = c.told(tree);
      expected.push_back("[traceback] : DO_SANDOR...");
      EXPECT_EQ(tree.lines(), expected);
    }
  }
}

// A day line of a lake-level file reads as the general fixed-format reader
// reads it, value for value and bit for bit, whether its fields are plain
// digits or anything else the reader takes (or refuses).
TEST(SandorDaily, LakeLevelDayLinesReadAsTheFormatReadsThem) {
  const basin::ff::Format general("(F8.2, 3F9.0)");
  const std::vector<std::string> lines{
      "  183.45   2105.   2250.    -145.",
      "  183.45     2105     2250     -145",
      "   18345     2105     2250     -145",
      "    -.01       .5     -0.5       7.",
      " 0.10000  1.0e+03 1234567.    1.5E2",
      "  183.45   2105.   2250.    -145.   trailing words",
      "  183.45   2105.   2250.",
      "  183.45   2105.   2250.        ",
      "   -0.00    -0.       0.       +0.",
      "  -9999.9-999999.-99999.9-999999.9",
      "  1 3.45   21 05.  2250.    -145.",
      "  183.45\t2105.   2250.    -145.",
      "  183.4x   2105.   2250.    -145.",
      "  1.2.3    2105.   2250.    -145.",
      "+183.456 +2105.00 2250.123-145.0001",
      "  183.45      inf      NaN    -145.",
      "16777217 16777217.16777219.333333333",
      "",
  };
  for (const std::string& line : lines) {
    float quick[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float slow[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    const bool ok = sandr_subs::readlftday(line, quick);
    ASSERT_EQ(ok, general.read_interpreted(line, &slow[0], &slow[1], &slow[2], &slow[3])) << line;
    if (!ok) continue;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(std::bit_cast<uint32_t>(quick[k]), std::bit_cast<uint32_t>(slow[k]))
          << line << " field " << k << ": " << quick[k] << " against " << slow[k];
    }
  }
}

}  // namespace
