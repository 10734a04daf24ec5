// The plot data of a lake: the outlook tables that Sandor writes, read by
// their fixed columns into the plot slots, and the history periods before
// the forecast start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "tarv/common/mytypes.h"
#include "tarv/plots/plotdata.h"
#include "testsupport/dates.h"
#include "testsupport/datafiles.h"
#include "testsupport/lakefiles.h"
#include "testsupport/outlookfiles.h"
#include "testsupport/plotfiles.h"
#include "testsupport/tempdir.h"
#include "testsupport/plotlake.h"

namespace {

using tarv::TDataInterval;
using tarv::TDataType;
using testsupport::seq;
namespace fs = std::filesystem;
namespace ts = testsupport;
namespace bh = basin::basinheader;
using Lines = std::vector<std::string>;

using plotlake::lakespec;
using plotlake::SandorLake;

struct Interval {
  TDataInterval di;
  std::string word;  // Sandor's interval word
  std::string table;
  std::size_t label;  // date label width
};
const std::vector<Interval> intervals{
    {TDataInterval::daily, "day", "OTLKDALY.PRN", 10},
    {TDataInterval::weekly, "week", "OTLKWKLY.PRN", 10},
    {TDataInterval::qtrmonthly, "qtrmonth", "OTLKQMON.PRN", 10},
    {TDataInterval::monthly, "month", "OTLKMNTH.PRN", 7},
    {TDataInterval::yearly, "year", "OTLKYEAR.PRN", 4},
};

// The period lines of the block whose title contains key: the lines after
// it that begin with a digit.
Lines periodlines(const fs::path& table, const std::string& key) {
  const Lines all = ts::readlines(table);
  auto it = std::find_if(all.begin() + 4, all.end(), [&](const std::string& l) { return l.find(key) != std::string::npos; });
  Lines out;
  if (it == all.end()) return out;
  for (++it; it != all.end() && !it->empty() && std::isdigit(static_cast<unsigned char>((*it)[0])); ++it) {
    out.push_back(*it);
  }
  return out;
}

// The nine numbers after the date label, in 8-column fields ("(9F8.2)"
// leaves no blank before a value of eight characters).
std::vector<float> quantiles(const std::string& line, std::size_t label) {
  std::vector<float> v;
  for (std::size_t j = 0; j < 9 && label + 8 * j < line.size(); ++j) v.push_back(std::stof(line.substr(label + 8 * j, 8)));
  return v;
}

// Status messages of a TPlotData; log lines are those without a marker.
struct Sink {
  Lines sent;
  tarv::StatusSender fn() {
    return [this](const std::string& s) { sent.push_back(s); };
  }
  Lines logged() const {
    Lines out;
    for (const auto& s : sent) {
      if (s.size() < 3 || s[0] != '~' || s[2] != '~') out.push_back(s);
    }
    return out;
  }
};

struct Loaded {
  bool ok = false;
  int32_t histstart = 0, otlkstart = 0, otlkend = -1, nhist = 0, notlk = 0;
};

Loaded load(tarv::TPlotData& pd, const SandorLake& lake, TDataType dt, TDataInterval di, int slot,
            int32_t nhist, bool quiet = true) {
  Loaded r;
  r.nhist = nhist;
  pd.AllocateSlot(slot);
  r.ok = pd.FillPlotArrays("STC", lake.dir(), quiet, dt, di, slot, r.histstart, r.otlkstart, r.otlkend,
                           r.nhist, r.notlk);
  return r;
}

// ---- Sandor's tables -------------------------------------------------------------------

TEST(PlotData, TablesOfEveryIntervalPlainAndCms) {
  // A forecast from 15 March 2015 to 31 March 2016.
  SandorLake lake(lakespec({15, 3, 2015}, 12));
  const int32_t FS = lake.fs(), FE = lake.fe();
  ASSERT_EQ(FE, seq(31, 3, 2016));
  struct Expect {
    int32_t histstart, notlk, otlkend;
  };
  // Three history periods of each interval before the forecast start.
  const std::vector<Expect> expect{
      {FS - 3, FE - FS + 1, FE},
      {FS - 21, 54, FS + 54 * 7 - 1},
      {seq(15, 2, 2015), 51, FE},  // 15 March is in the second quarter-month
      {seq(1, 12, 2014), 13, FE},
      {seq(1, 1, 2012), 1, FE},
  };
  for (bool cms : {false, true}) {
    for (std::size_t k = 0; k < intervals.size(); ++k) {
      const Interval& in = intervals[k];
      SCOPED_TRACE(in.word + (cms ? " cms" : ""));
      std::vector<std::string> words{in.word, "quiet"};
      if (cms) words.insert(words.begin() + 1, "cms");
      ASSERT_TRUE(lake.sandor(words));
      Sink sink;
      tarv::TPlotData pd(sink.fn());
      const std::vector<std::pair<TDataType, std::string>> types{
          {TDataType::runoff_lake, "Basin Runoff to Lake "},
          {TDataType::landairtemp, "Over-Land Air Temperature "},
          {TDataType::evaporation, "Lake Evaporation "},
          {TDataType::watertemp, "Lake Surface Temperature "}};
      for (int slot = 0; slot < static_cast<int>(types.size()); ++slot) {
        const auto& [dt, key] = types[static_cast<std::size_t>(slot)];
        const Loaded r = load(pd, lake, dt, in.di, slot, 3);
        ASSERT_TRUE(r.ok) << testing::PrintToString(sink.logged());
        EXPECT_EQ(r.otlkstart, FS);
        EXPECT_EQ(r.histstart, expect[k].histstart);
        EXPECT_EQ(r.nhist, 3);
        EXPECT_EQ(pd.HData[static_cast<std::size_t>(slot)].ArrSize(), 3);
        EXPECT_EQ(r.notlk, expect[k].notlk);
        EXPECT_EQ(r.otlkend, expect[k].otlkend);
        const Lines rows = periodlines(lake.file(in.table), key);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(r.notlk));
        const auto& od = pd.OData[static_cast<std::size_t>(slot)];
        ASSERT_EQ(od.GetCols(), r.notlk);
        // Millimetres to centimetres for the water balance only.
        const bool waterbalance = dt == TDataType::runoff_lake || dt == TDataType::evaporation;
        const float scale = waterbalance && !cms ? 0.1f : 1.0f;
        for (int32_t p = 0; p < r.notlk; p += std::max(1, r.notlk / 7)) {
          const auto q = quantiles(rows[static_cast<std::size_t>(p)], in.label);
          ASSERT_EQ(q.size(), 9u);
          for (int32_t j = 0; j < 9; ++j) {
            EXPECT_FLOAT_EQ(od.Get(j, p), q[static_cast<std::size_t>(j)] * scale) << p << " " << j;
          }
        }
      }
      EXPECT_EQ(pd.NBS_In_CMS, cms);
      EXPECT_EQ(pd.NumOtlkProbValues, 9);
      const std::vector<int32_t> pct{5, 10, 20, 30, 50, 70, 80, 90, 95};
      for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(pd.OtlkProbValues.Get(i), pct[static_cast<std::size_t>(i)]);
      EXPECT_EQ(sink.logged(), Lines{});
    }
  }
}

// The page loads all of a lake's types at once: while a OneLoad lasts each
// outlook table is read once, at its first use; after it, every load reads
// the file as it then stands.
TEST(PlotData, OneLoadReadsEachTableOnceForEveryType) {
  SandorLake lake(lakespec({15, 3, 2015}, 12));
  ASSERT_TRUE(lake.sandor({"month", "quiet"}));
  Sink sink;
  tarv::TPlotData pd(sink.fn());
  {
    const tarv::TPlotData::OneLoad once(pd);
    {
      // A load inside another: the outer one keeps what was read.
      const tarv::TPlotData::OneLoad inner(pd);
      ASSERT_TRUE(load(pd, lake, TDataType::runoff_lake, TDataInterval::monthly, 0, 3).ok);
    }
    // Cut behind the load's back: the load goes on with the table as read.
    ts::writefile(lake.file("OTLKMNTH.PRN"), "cut\r\n");
    const Loaded r = load(pd, lake, TDataType::evaporation, TDataInterval::monthly, 1, 3);
    ASSERT_TRUE(r.ok) << testing::PrintToString(sink.logged());
    EXPECT_EQ(pd.OData[1].GetCols(), r.notlk);
  }
  EXPECT_FALSE(load(pd, lake, TDataType::evaporation, TDataInterval::monthly, 1, 3).ok);
}

// A table in cms: the water-balance history (monthly totals in cm) becomes
// each month's mean flow over the lake, as the table's outlook is.
TEST(PlotData, HistoryOfATableInCmsIsInCms) {
  SandorLake lake(lakespec({15, 3, 2015}, 12));
  ASSERT_TRUE(lake.sandor({"month", "quiet"}));
  tarv::TPlotData plain;
  ASSERT_TRUE(load(plain, lake, TDataType::runoff_lake, TDataInterval::monthly, 0, 3).ok);
  ASSERT_TRUE(lake.sandor({"month", "cms", "quiet"}));
  tarv::TPlotData cms;
  ASSERT_TRUE(load(cms, lake, TDataType::runoff_lake, TDataInterval::monthly, 0, 3).ok);
  ASSERT_TRUE(cms.NBS_In_CMS);
  // December, January and February; Lake St. Clair's area 1.109e9 m2.
  const std::vector<double> days{31, 31, 28};
  for (int32_t p = 0; p < 3; ++p) {
    const double cm = plain.HData[0].Get(p);
    ASSERT_GT(cm, -998.99);
    EXPECT_NEAR(cms.HData[0].Get(p), 1.109e9 * (cm / 100.0 / days[static_cast<std::size_t>(p)]) / 86400.0,
                1e-3)
        << p;
  }
  // Temperatures stay as they are.
  tarv::TPlotData temp;
  ASSERT_TRUE(load(temp, lake, TDataType::landairtemp, TDataInterval::monthly, 0, 3).ok);
  tarv::TPlotData plaintemp;
  ASSERT_TRUE(lake.sandor({"month", "quiet"}));
  ASSERT_TRUE(load(plaintemp, lake, TDataType::landairtemp, TDataInterval::monthly, 0, 3).ok);
  for (int32_t p = 0; p < 3; ++p) EXPECT_FLOAT_EQ(temp.HData[0].Get(p), plaintemp.HData[0].Get(p));
}

TEST(PlotData, HistoryPeriodsOfAStartOnTheFifteenthAndOnTheFirst) {
  SandorLake june(lakespec({15, 6, 2015}, 12));
  ASSERT_TRUE(june.sandor({"month", "quiet"}));
  ASSERT_TRUE(june.sandor({"year", "quiet"}));
  tarv::TPlotData pd;
  Loaded r = load(pd, june, TDataType::runoff_lake, TDataInterval::monthly, 0, 18);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.histstart, seq(1, 12, 2013));
  EXPECT_EQ(r.nhist, 18);  // December 2013 to May 2015
  EXPECT_EQ(r.notlk, 13);  // June 2015 to June 2016
  r = load(pd, june, TDataType::runoff_lake, TDataInterval::yearly, 0, 10);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.histstart, seq(1, 1, 2005));
  EXPECT_EQ(r.nhist, 10);
  EXPECT_EQ(r.notlk, 1);  // 2015; 2016 ends with the forecast in June

  // A start on 1 January; one on 15 December, whose history ends in
  // December before the 31st (the 14th) and so with the year before. The
  // history is 2005 to 2014 either way.
  const struct {
    ts::Dmy start;
    int32_t months;
    int32_t notlk;  // 2015 alone; 2015 and 2016
    int32_t otlkend;  // the forecast end
  } years[] = {{{1, 1, 2015}, 14, 1, seq(29, 2, 2016)}, {{15, 12, 2015}, 12, 2, seq(31, 12, 2016)}};
  for (const auto& y : years) {
    SandorLake lake(lakespec(y.start, y.months));
    ASSERT_TRUE(lake.sandor({"year", "quiet"}));
    r = load(pd, lake, TDataType::runoff_lake, TDataInterval::yearly, 0, 10);
    ASSERT_TRUE(r.ok) << y.start.month;
    EXPECT_EQ(r.histstart, seq(1, 1, 2005)) << y.start.month;
    EXPECT_EQ(r.nhist, 10) << y.start.month;
    EXPECT_EQ(r.notlk, y.notlk) << y.start.month;
    EXPECT_EQ(r.otlkend, y.otlkend) << y.start.month;
  }
}

TEST(PlotData, WeeklyOutlookOfFewerThanSevenDaysAndOfTwentyDays) {
  SandorLake lake(lakespec({15, 3, 2015}, 2));
  ASSERT_TRUE(lake.sandor({"week", "quiet"}));
  const int32_t FS = lake.fs();
  tarv::TPlotData pd;
  lake.bsnnmdate(bh::fcstend, FS + 5);
  Loaded r = load(pd, lake, TDataType::runoff_lake, TDataInterval::weekly, 0, 2);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.notlk, 0);
  EXPECT_EQ(r.otlkend, -1);  // as the caller passed it

  lake.bsnnmdate(bh::fcstend, FS + 19);
  r = load(pd, lake, TDataType::runoff_lake, TDataInterval::weekly, 0, 2);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.notlk, 2);
  EXPECT_EQ(r.otlkend, FS + 13);
  EXPECT_EQ(pd.OData[0].GetCols(), 2);

  // 28 days: four whole weeks.
  lake.bsnnmdate(bh::fcstend, FS + 27);
  r = load(pd, lake, TDataType::runoff_lake, TDataInterval::weekly, 0, 2);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.notlk, 4);
  EXPECT_EQ(r.otlkend, FS + 27);
}

TEST(PlotData, OutlookEndMustCloseAMonthOrQuarterMonth) {
  SandorLake lake(lakespec({15, 6, 2015}, 12));
  ASSERT_TRUE(lake.sandor({"month", "quiet"}));
  ASSERT_TRUE(lake.sandor({"qtrmonth", "quiet"}));
  Sink sink;
  tarv::TPlotData pd(sink.fn());
  lake.bsnnmdate(bh::fcstend, seq(29, 11, 2015));
  for (TDataInterval di : {TDataInterval::monthly, TDataInterval::qtrmonthly}) {
    sink.sent.clear();
    EXPECT_FALSE(load(pd, lake, TDataType::runoff_lake, di, 0, 2).ok);
    EXPECT_EQ(sink.logged(), Lines{"Mismatch in outlook end dates!"});
  }
  lake.bsnnmdate(bh::fcstend, seq(30, 11, 2015));
  const Loaded r = load(pd, lake, TDataType::runoff_lake, TDataInterval::monthly, 0, 2);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.notlk, 6);  // June to November
  EXPECT_EQ(r.otlkend, seq(30, 11, 2015));
}

// ---- History ------------------------------------------------------------------------------

TEST(PlotData, HistoryPeriodTotalsMeansAndEnds) {
  SandorLake lake(lakespec({15, 3, 2015}, 2));
  ASSERT_TRUE(lake.sandor({"month", "quiet"}));
  lake.bsnnmdate(bh::basedate, seq(1, 1, 2015));
  const fs::path dir = lake.dir();
  // Air temperature: 1.50 every day of December 2014 (the CLM file), one
  // valid day of 3.00 in January, none in February.
  const int32_t dec1 = seq(1, 12, 2014), jan1 = seq(1, 1, 2015), mar15 = seq(15, 3, 2015);
  ts::writeallmet(dir, "STC", true, dec1, ts::rawseries(31, 3, [](int32_t, int c) { return c < 2 ? 150 : 0; }));
  ts::writeallmet(dir, "STC", false, jan1, ts::rawseries(mar15 - jan1, 3, [&](int32_t d, int c) {
                    return d == 9 ? (c < 2 ? 300 : 0) : -9999;
                  }));
  // Runoff summary from 1 December 2014 to 27 February 2015: runoff 1.00 cm
  // a day, soil moisture (values 2 and 3) the day of the month in cm.
  ts::writeintfile(lake.file("STCALL.SUM"), basin::datafiles::Kind::sum, dec1,
                   ts::rawseries(seq(27, 2, 2015) - dec1 + 1, 6, [&](int32_t d, int c) {
                     const int32_t day = basin::calendar::dateof(dec1 + d).value().day;
                     return c == 0 ? 100 : c == 1 ? day * 100 : c == 2 ? 0 : 10;
                   }));
  // Land and lake of the same area: the over-lake runoff is the runoff.
  std::vector<float> areas(static_cast<std::size_t>(tarv::LkSubbasins[5]), 1.0e6f);
  areas.push_back(1.0e6f * static_cast<float>(areas.size()));
  ts::writeareafile(lake.file("AREA.STC"), areas);
  Sink sink;
  tarv::TPlotData pd(sink.fn());
  struct Case {
    TDataType type;
    std::vector<float> months;  // December, January, February
  };
  const std::vector<Case> cases{
      {TDataType::landairtemp, {1.5f, 3.0f, -99999.0f}},
      {TDataType::runoff_lake, {31.0f, 31.0f, 27.0f}},
      // The end of February is outside the file: its missing code.
      {TDataType::soilmoisture, {31.0f, 31.0f, -9999.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const Loaded r = load(pd, lake, c.type, TDataInterval::monthly, 4, 3);
    ASSERT_TRUE(r.ok) << testing::PrintToString(sink.logged());
    ASSERT_EQ(r.nhist, 3);
    for (int32_t m = 0; m < 3; ++m) EXPECT_FLOAT_EQ(pd.HData[4].Get(m), c.months[static_cast<std::size_t>(m)]);
  }

  // Without history files the outlook still loads; every period is missing.
  fs::remove(lake.file("STCALL.SUM"));
  const Loaded r = load(pd, lake, TDataType::snowpack, TDataInterval::monthly, 4, 3);
  ASSERT_TRUE(r.ok);
  for (int32_t m = 0; m < 3; ++m) EXPECT_EQ(pd.HData[4].Get(m), -99999.0f);
}

// Weekly periods end on every seventh day from the first; quarter-months on
// their last days (7, 14, 21, 28 in February 2015, 8 in March).
TEST(PlotData, WeeklyAndQuarterMonthlyHistoryPeriodEnds) {
  SandorLake lake(lakespec({15, 3, 2015}, 2));
  ASSERT_TRUE(lake.sandor({"week", "quiet"}));
  ASSERT_TRUE(lake.sandor({"qtrmonth", "quiet"}));
  // Runoff of as many cm as the day of the month, from 1 January to 14
  // March 2015; land and lake of the same area.
  const int32_t jan1 = seq(1, 1, 2015);
  ts::writeintfile(lake.file("STCALL.SUM"), basin::datafiles::Kind::sum, jan1,
                   ts::rawseries(seq(14, 3, 2015) - jan1 + 1, 6, [&](int32_t d, int c) {
                     return c == 0 ? basin::calendar::dateof(jan1 + d).value().day * 100 : 0;
                   }));
  std::vector<float> areas(static_cast<std::size_t>(tarv::LkSubbasins[5]), 1.0e6f);
  areas.push_back(1.0e6f * static_cast<float>(areas.size()));
  ts::writeareafile(lake.file("AREA.STC"), areas);
  struct Case {
    TDataInterval di;
    int32_t histstart;
    std::vector<float> totals;
  };
  const std::vector<Case> cases{
      // 22 February to 14 March: weeks ending 28 February, 7 and 14 March
      // (22 + ... + 28, 1 + ... + 7, 8 + ... + 14).
      {TDataInterval::weekly, seq(22, 2, 2015), {175, 28, 77}},
      // 15 February to 8 March: 15-21, 22-28 February, 1-8 March.
      {TDataInterval::qtrmonthly, seq(15, 2, 2015), {126, 175, 36}},
  };
  tarv::TPlotData pd;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.di));
    const Loaded r = load(pd, lake, TDataType::runoff_lake, c.di, 0, 3);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.histstart, c.histstart);
    ASSERT_EQ(r.nhist, 3);
    for (int32_t p = 0; p < 3; ++p) EXPECT_FLOAT_EQ(pd.HData[0].Get(p), c.totals[static_cast<std::size_t>(p)]) << p;
  }
}

// ---- Keys and level-mode tables -------------------------------------------------------------

TEST(PlotData, SearchKeysOfTheRowLabels) {
  const std::vector<std::pair<TDataType, std::string>> cases{
      {TDataType::runoff_lake, "Basin Runoff to Lake "},
      {TDataType::landairtemp, "Over-Land Air Temperature "},
      {TDataType::lakeheat, "End-of-Month Lake Heat Storage "},
      {TDataType::meanlevel, "Lake Level "},
      {TDataType::eomlevel, "End-of-Month Lake Level "},
      {TDataType::totalsupply, "Total Basin Supply "},
      {TDataType::precip_lake, ""},
      {TDataType::undefinedDT, ""},
  };
  for (const auto& [t, key] : cases) EXPECT_EQ(tarv::OtlkSearchKey(t), key) << static_cast<int>(t);
}

TEST(PlotData, LevelModeTableKeepsMeanAndEndOfMonthLevelsApart) {
  ts::OutlookLakeSpec spec = lakespec({1, 4, 2015}, 3);
  spec.levelfiles = true;
  SandorLake lake(spec);
  ASSERT_TRUE(lake.sandor({"month", "level", "quiet"}));
  fs::copy_file(lake.file("OTLKMNTH.MXD"), lake.file("OTLKMNTH.PRN"));
  const auto mean = periodlines(lake.file("OTLKMNTH.PRN"), "Average Lake Level");
  const auto eom = periodlines(lake.file("OTLKMNTH.PRN"), "End-of-Month Lake Level");
  const auto supply = periodlines(lake.file("OTLKMNTH.PRN"), "Average Total Basin Supply");
  ASSERT_EQ(mean.size(), 3u);
  ASSERT_NE(mean, eom);
  tarv::TPlotData pd;
  const std::vector<std::pair<TDataType, Lines>> cases{
      {TDataType::meanlevel, mean}, {TDataType::eomlevel, eom}, {TDataType::totalsupply, supply}};
  for (const auto& [t, rows] : cases) {
    SCOPED_TRACE(static_cast<int>(t));
    const Loaded r = load(pd, lake, t, TDataInterval::monthly, 0, 2);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.notlk, 3);
    for (int32_t p = 0; p < 3; ++p) {
      const auto q = quantiles(rows[static_cast<std::size_t>(p)], 7);
      for (int32_t j = 0; j < 9; ++j) EXPECT_FLOAT_EQ(pd.OData[0].Get(j, p), q[static_cast<std::size_t>(j)]);
    }
  }
}

// ---- Data types of the monthly table ------------------------------------------------------------

TEST(PlotData, DataTypesOfTheMonthlyTable) {
  SandorLake lake(lakespec({1, 4, 2015}, 3));
  ASSERT_TRUE(lake.sandor({"month", "quiet"}));
  Sink sink;
  tarv::TPlotData pd(sink.fn());
  Lines list{"kept"};
  EXPECT_EQ(pd.GetOtlkDataTypes(lake.dir(), "STC", TDataInterval::monthly, false, list), tarv::OtlkTableState::read);
  ASSERT_EQ(list.size(), 25u);
  EXPECT_EQ(list[1], "Total Basin Runoff to Lake (mm)");
  EXPECT_EQ(list[5], "Average Over-Land Air Temperature (C)");
  EXPECT_EQ(list[24], "End-of-Month Basin Total Moisture (cm)");
  EXPECT_EQ(sink.sent, Lines{});

  // Only the monthly interval names a table.
  EXPECT_EQ(pd.GetOtlkDataTypes(lake.dir(), "STC", TDataInterval::weekly, false, list),
            tarv::OtlkTableState::missing);
  EXPECT_EQ(sink.sent, (Lines{"Error opening file !", "~!~Error opening file !"}));
  sink.sent.clear();
  fs::remove(lake.file("OTLKMNTH.PRN"));
  EXPECT_EQ(pd.GetOtlkDataTypes(lake.dir() + "/", "STC", TDataInterval::monthly, true, list),
            tarv::OtlkTableState::missing);
  EXPECT_EQ(sink.sent, Lines{"Error opening file " + lake.dir() + "OTLKMNTH.PRN!"});
  EXPECT_EQ(list.size(), 25u);
  EXPECT_EQ(pd.GetOtlkProbCountFromFile(lake.dir() + "OTLKMNTH.PRN", true), -1);
}

// ---- Failures ------------------------------------------------------------------------------------

TEST(PlotData, FailuresOfTheOutlookPart) {
  SandorLake lake(lakespec({15, 3, 2015}, 2));
  ASSERT_TRUE(lake.sandor({"month", "quiet"}));
  const std::string table = lake.dir() + "OTLKMNTH.PRN";
  const Lines good = ts::readlines(table);
  // The index of the first runoff period line.
  const auto title = std::find(good.begin(), good.end(), "Total Basin Runoff to Lake (mm)");
  ASSERT_NE(title, good.end());
  const std::size_t first = static_cast<std::size_t>(title - good.begin()) + 1;

  struct Case {
    std::string name;
    std::function<void()> change;
    bool quiet;
    Lines messages;
  };
  const std::string bad = "Error!  Bad data value while reading " + table;
  const std::vector<Case> cases{
      {"missing table", [&] { fs::remove(table); }, false, {"Error opening file " + table + "!"}},
      {"missing table, quiet", [&] { fs::remove(table); }, true, {}},
      {"other start", [&] { lake.bsnnmdate(bh::fcststart, seq(16, 3, 2015)); }, false,
       {"Error!  Starting date in " + table, "      is inconsistent with forecast start date!"}},
      {"table starts after the forecast", [&] { lake.bsnnmdate(bh::fcststart, seq(14, 3, 2015)); }, false,
       {"Error!  Starting date in " + table, "      is inconsistent with forecast start date!"}},
      {"other lake", [&] { ASSERT_TRUE(bh::patchrecord(lake.file("BSNNM"), bh::lakename, "SUP")); }, false,
       {"Error!  Lake mismatch in GetOutlookData()!"}},
      {"letters in a value", [&] {
         Lines l = good;
         l[first + 1].replace(7 + 8, 8, "    abcd");
         ts::writecrlf(table, l);
       }, false, {bad}},
      {"asterisks in a value", [&] {
         Lines l = good;
         l[first].replace(7, 8, "********");
         ts::writecrlf(table, l);
       }, false, {bad}},
      {"asterisks in a value, quiet", [&] {
         Lines l = good;
         l[first].replace(7, 8, "********");
         ts::writecrlf(table, l);
       }, true, {}},
      {"no year", [&] {
         Lines l = good;
         l[first].replace(0, 4, "Yr  ");
         ts::writecrlf(table, l);
       }, false, {"Error!  Bad data line while reading " + table}},
      {"short table", [&] { ts::writecrlf(table, Lines(good.begin(), good.begin() + static_cast<long>(first) + 1)); },
       true, {"Error!  Unexpected EOF encountered in " + table}},
      {"no block", [&] {
         Lines l = good;
         l[first - 1] = "Total Runoff (mm)";
         ts::writecrlf(table, l);
       }, true, {"Error!  Unable to find required data in " + table}},
      {"day not a number", [&] {
         Lines l = good;
         l[1].replace(22, 2, "1x");
         ts::writecrlf(table, l);
       }, true, {"Error!  Bad header line while reading " + table}},
      {"percentage not a number", [&] {
         Lines l = good;
         l[3].replace(12, 2, "5x");
         ts::writecrlf(table, l);
       }, true, {"Error!  Bad header line while reading " + table}},
      {"header only", [&] { ts::writecrlf(table, Lines(good.begin(), good.begin() + 3)); }, true,
       {"Error!  Unexpected EOF encountered in " + table}},
      {"no basin header", [&] { fs::remove(lake.file("BSNNM")); }, true,
       {"Error reading forecast dates from " + lake.dir() + "BSNNM"}},
  };
  const fs::path saved = lake.file("BSNNM.SAVED");
  fs::copy_file(lake.file("BSNNM"), saved);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ts::writecrlf(table, good);
    fs::copy_file(saved, lake.file("BSNNM"), fs::copy_options::overwrite_existing);
    c.change();
    Sink sink;
    tarv::TPlotData pd(sink.fn());
    EXPECT_FALSE(load(pd, lake, TDataType::runoff_lake, TDataInterval::monthly, 0, 2, c.quiet).ok);
    EXPECT_EQ(sink.logged(), c.messages);
  }
}

TEST(PlotData, RecordLimitsIntoASlot) {
  ts::TempDir tmp(false);
  std::array<float, 12> mx{};
  mx.fill(50.0f);
  const std::vector<ts::LimitsBlock> blocks{{"Total Net Basin Supply to Lake (mm)", "", {{"MAX ", mx}}}};
  ts::writelimits(tmp / "LIMITS.ERI", blocks);
  tarv::TPlotData pd;
  ASSERT_TRUE(pd.AllocateSlot(3));
  ASSERT_TRUE(pd.ReadLimits(TDataType::nbs, 3, tmp.dir(), "ERI"));
  EXPECT_FLOAT_EQ(pd.RecMax[3].Get(0), 5.0f);
  EXPECT_FLOAT_EQ(pd.RecMin[3].Get(11), -999.9f);
  // No limits file: the slot keeps the values the page set.
  ASSERT_TRUE(pd.AllocateSlot(4));
  EXPECT_FALSE(pd.ReadLimits(TDataType::nbs, 4, tmp.dir(), "ONT"));
  EXPECT_FLOAT_EQ(pd.RecMax[4].Get(0), -999.99f);
}

TEST(PlotData, SlotsOutsideTheRangeAreRefused) {
  tarv::TPlotData pd;
  EXPECT_FALSE(pd.AllocateSlot(33));
  EXPECT_FALSE(pd.AllocateSlot(-1));
  ASSERT_TRUE(pd.AllocateSlot(32));
  EXPECT_EQ(pd.HDataArrSize, 33);
  EXPECT_FLOAT_EQ(pd.RecAvg[32].Get(11), -999.99f);
  int32_t a = 0, b = 0, c = 0, d = 1, e = 0;
  EXPECT_FALSE(pd.FillPlotArrays("STC", "/nowhere", true, TDataType::runoff_lake, TDataInterval::monthly, 33, a, b,
                                 c, d, e));
  pd.FreeSlots();
  EXPECT_EQ(pd.HDataArrSize, 0);
  EXPECT_EQ(pd.RecAvg[32].ArrSize(), 0);
}

}  // namespace
