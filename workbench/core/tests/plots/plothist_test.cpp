// The history readers behind the plots: runoff summary, subbasin
// meteorology with the base-date rule, the evaporation model, lake levels,
// the composed net basin supply, and the record limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basin/calendar.h"
#include "basin/fileio.h"
#include "tarv/plots/plothist.h"
#include "testsupport/datafiles.h"
#include "testsupport/dates.h"
#include "testsupport/lakefiles.h"
#include "testsupport/outlookfiles.h"
#include "testsupport/plotfiles.h"
#include "testsupport/tempdir.h"

namespace {

using tarv::TDataType;
namespace df = basin::datafiles;
namespace ts = testsupport;

using testsupport::seq;

// A lake directory of SUP with two land subbasins; the base date is
// 1 January 2020 unless a test changes it.
class HistLake : public ::testing::Test {
 protected:
  ts::TempDir tmp{false};
  std::vector<std::string> sent;
  tarv::HistSource src;

  void SetUp() override {
    src.LakeDir = tmp.dir();
    src.Status = [this](const std::string& s) { sent.push_back(s); };
    header(2, {1, 1, 2020}, "LAKE");
    // Land subbasins of 2 and 6 km2, the lake surface 1 km2.
    ts::writeareafile(tmp / "AREA.SUP", std::vector<float>{2.0e6f, 6.0e6f, 1.0e6f});
  }

  void header(int32_t subs, ts::Dmy base, const std::string& option) {
    ts::BasinHeader h;
    h.lakename = "SUP";
    h.numsubbasins = subs;
    h.basedate = base;
    h.precipoption = option;
    ts::writebsnnm(tmp / "BSNNM", h);
  }

  // Log lines: the messages without a status marker.
  std::vector<std::string> logged() const {
    std::vector<std::string> out;
    for (const auto& s : sent) {
      if (s.size() < 3 || s[0] != '~' || s[2] != '~') out.push_back(s);
    }
    return out;
  }

  std::vector<float> read(TDataType t, int32_t s, int32_t e, bool* ok = nullptr) {
    std::vector<float> v(static_cast<std::size_t>(e - s + 1), 123.0f);
    const bool r = tarv::GetDailyHist(src, t, s, e, v, "SUP");
    if (ok != nullptr) *ok = r;
    return v;
  }

  // A meteorology file of three stored values a day.
  void met(const std::string& name, int32_t first, const std::vector<std::array<int16_t, 3>>& days) {
    std::vector<int16_t> raw;
    for (const auto& d : days) raw.insert(raw.end(), d.begin(), d.end());
    ts::writeintfile(tmp / name, name.ends_with(".CLM") ? df::Kind::nnclm : df::Kind::nnprv, first, raw);
  }
};

// ---- Runoff summary ----------------------------------------------------------------------

TEST_F(HistLake, SumValuesOfEveryTypeWithTheScaleFactorAndDaysOutsideTheFile) {
  const int32_t f = seq(10, 1, 2020);
  // Two days: stored values 100*(c+1) + day, factor 3 for the fourth.
  ts::IntHeader h;
  h.factor = 3;
  ts::writeintfile(tmp / "SUPALL.SUM", df::Kind::sum, f,
                   ts::rawseries(2, 6, [](int32_t d, int c) { return (c + 1) * 100 + d; }), h);
  struct Case {
    TDataType type;
    float day1;  // the value of the file's first day
  };
  // Over-lake runoff: 1.00 cm over the land (8 km2) is 8 cm over the lake (1 km2).
  const std::vector<Case> cases{
      {TDataType::runoff_lake, 8.0f},  {TDataType::runoff_land, 1.0f},
      {TDataType::soilmoisture, 5.0f}, {TDataType::groundwater, 12.0f},
      {TDataType::srfcmoist, 5.0f},    {TDataType::snowpack, 6.0f},
      {TDataType::totalmoisture, 2.0f + 3.0f + 12.0f + 5.0f + 6.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    bool ok = false;
    const auto v = read(c.type, f - 1, f + 2, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(v[0], -9999.0f);  // before the file
    EXPECT_NEAR(v[1], c.day1, 1e-5);
    EXPECT_EQ(v[3], -9999.0f);  // after it
  }
}

TEST_F(HistLake, SumScaleFactorIsTheSixteenBitField) {
  const int32_t f = seq(10, 1, 2020);
  ts::IntHeader h;
  h.factor = 2;
  ts::writeintfile(tmp / "SUPALL.SUM", df::Kind::sum, f, ts::rawseries(1, 6, [](int32_t, int) { return 100; }), h);
  // Bytes 8-9 of the first record are not part of the factor.
  std::string bytes = ts::readfile(tmp / "SUPALL.SUM");
  bytes[8] = 1;
  ts::writefile(tmp / "SUPALL.SUM", bytes);
  EXPECT_FLOAT_EQ(read(TDataType::groundwater, f, f)[0], 2.0f);
}

TEST_F(HistLake, ShortOrMalformedFilesEndWithAMessage) {
  const int32_t f = seq(10, 1, 2020);
  // The header promises ten days, the file holds two.
  ts::IntHeader h;
  h.last = f + 9;
  ts::writeintfile(tmp / "SUPALL.SUM", df::Kind::sum, f, ts::rawseries(2, 6, [](int32_t, int) { return 1; }), h);
  bool ok = true;
  read(TDataType::runoff_land, f, f + 5, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(logged(), std::vector<std::string>{"Error!  Unexpected EOF encountered in " + tmp.dir() + "SUPALL.SUM"});

  // Letters where an area should be.
  sent.clear();
  ts::writecrlf(tmp / "AREA.SUP", {" 0.200000E+07", "two", " 0.100000E+07"});
  read(TDataType::runoff_lake, f, f + 1, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(logged(), std::vector<std::string>{"Error!  Bad or missing area while reading " + tmp.dir() + "AREA.SUP"});

  // An AREA file shorter than the subbasin count.
  sent.clear();
  ts::writecrlf(tmp / "AREA.SUP", {" 0.200000E+07"});
  read(TDataType::precip_lake, f, f + 1, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(logged(), std::vector<std::string>{"Error!  Bad or missing area while reading " + tmp.dir() + "AREA.SUP"});

  // More subbasins than the reader holds.
  sent.clear();
  header(30, {1, 1, 2020}, "LAKE");
  read(TDataType::precip_basn, f, f + 1, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(logged(), std::vector<std::string>{"Error!  Bad subbasin count in " + tmp.dir() + "BSNNM"});
}

TEST_F(HistLake, MissingFilesFailSilentlyAndLeaveTheDaysUnfilled) {
  const int32_t f = seq(10, 1, 2020);
  for (TDataType t : {TDataType::runoff_land, TDataType::precip_lake, TDataType::evaporation,
                      TDataType::meanlevel, TDataType::nbs, TDataType::undefinedDT}) {
    SCOPED_TRACE(static_cast<int>(t));
    bool ok = true;
    const auto v = read(t, f, f + 2, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(v, std::vector<float>(3, -99999.0f));
  }
  EXPECT_EQ(logged(), std::vector<std::string>{});
}

// ---- Meteorology -----------------------------------------------------------------------

TEST_F(HistLake, BaseDateChoosesTheFilesAndTheClimateFileWins) {
  const int32_t base = seq(1, 1, 2020);
  // The CLM file covers 29 December 2019 .. 2 January 2020 with precipitation 100,
  // the PRV file 1 .. 3 January 2020 with 200 (hundredths of a millimetre).
  met("SUP00.CLM", base - 3, std::vector<std::array<int16_t, 3>>(5, {0, 0, 100}));
  met("SUP00.PRV", base, std::vector<std::array<int16_t, 3>>(3, {0, 0, 200}));

  // Starting before the base date: every day the CLM file holds comes from it.
  auto v = read(TDataType::precip_lake, base - 2, base + 2);
  EXPECT_EQ(v, (std::vector<float>{0.1f, 0.1f, 0.1f, 0.1f, 0.2f}));

  // Starting on the base date: only the PRV file, although the CLM file holds the days.
  v = read(TDataType::precip_lake, base, base + 3);
  EXPECT_EQ(v, (std::vector<float>{0.2f, 0.2f, 0.2f, -9999.0f}));

  // Ending before the base date: only the CLM file.
  std::filesystem::remove(tmp / "SUP00.CLM");
  bool ok = true;
  v = read(TDataType::precip_lake, base - 2, base - 1, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(HistLake, LandAirTemperatureRoundsHalvesToEven) {
  const int32_t d = seq(5, 1, 2020);
  met("SUPALL.PRV", d, {{101, 100, 0}, {103, 100, 0}, {-101, -100, 0}, {-9999, 500, 0}, {-9999, -9999, 0}});
  const auto v = read(TDataType::landairtemp, d, d + 4);
  EXPECT_FLOAT_EQ(v[0], 1.00f);   // 100.5 -> 100
  EXPECT_FLOAT_EQ(v[1], 1.02f);   // 101.5 -> 102
  EXPECT_FLOAT_EQ(v[2], -1.00f);  // -100.5 -> -100
  EXPECT_EQ(v[3], -9999.0f);      // one temperature missing: the day is missing
  EXPECT_EQ(v[4], -9999.0f);
}

TEST_F(HistLake, SubbasinsAreWeightedByAreaAndNeedHalfASquareKilometre) {
  const int32_t d = seq(5, 1, 2020);
  // Day 1: all valid; day 2: only the lake surface (1 km2) valid; day 3: none valid.
  met("SUP00.PRV", d, {{0, 0, 1000}, {0, 0, 1000}, {0, 0, -9999}});
  met("SUP01.PRV", d, {{0, 0, 2000}, {0, 0, -9999}, {0, 0, -9999}});
  met("SUP02.PRV", d, {{0, 0, 3000}, {0, 0, -9999}, {0, 0, -10000}});
  const auto v = read(TDataType::precip_basn, d, d + 2);
  EXPECT_FLOAT_EQ(v[0], (1.0f * 1000 + 2.0f * 2000 + 6.0f * 3000) / 9.0f / 1000.0f);
  EXPECT_FLOAT_EQ(v[1], 1.0f);
  EXPECT_EQ(v[2], -9999.0f);

  // A lake surface of 0.4 km2 alone is not enough weight.
  ts::writeareafile(tmp / "AREA.SUP", std::vector<float>{2.0e6f, 6.0e6f, 0.4e6f});
  EXPECT_EQ(read(TDataType::precip_basn, d, d + 2)[1], -9999.0f);
}

TEST_F(HistLake, PrecipitationForNetBasinSupplyFollowsTheOverLakeOption) {
  const int32_t d = seq(5, 1, 2020);
  met("SUP00.PRV", d, {{0, 0, 1000}});
  met("SUPALL.PRV", d, {{0, 0, 5000}});
  EXPECT_FLOAT_EQ(read(TDataType::precip_nbs, d, d)[0], 1.0f);
  header(2, {1, 1, 2020}, "basn");
  EXPECT_FLOAT_EQ(read(TDataType::precip_nbs, d, d)[0], 5.0f);
  EXPECT_FLOAT_EQ(read(TDataType::precip_land, d, d)[0], 5.0f);
}

TEST_F(HistLake, MeteorologyPathsLongerThanTheSystemsNamesAreRefused) {
  const int32_t d = seq(5, 1, 2020);
  // A lake directory whose CLM and PRV paths need 96 characters.
  const std::string deep = tmp.dir() + std::string(96 - tmp.dir().size() - 9, 'd') + "/";
  std::filesystem::create_directory(deep);
  for (const char* f : {"BSNNM", "AREA.SUP"}) std::filesystem::copy_file(tmp / f, deep + f);
  ts::writeintfile(deep + "SUP00.PRV", df::Kind::nnprv, d, std::vector<int16_t>{0, 0, 100});
  src.LakeDir = deep;
  bool ok = true;
  read(TDataType::precip_lake, d, d, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(logged(), std::vector<std::string>{"Error!  File name too long: " + deep + "SUP00.CLM"});
}

// ---- Evaporation model -------------------------------------------------------------------

TEST_F(HistLake, EvaporationColumnsProvisionalFileWinsAndIceTest) {
  const int32_t d = seq(5, 1, 2020);
  std::array<float, 16> a{};
  for (int c = 0; c < 16; ++c) a[static_cast<std::size_t>(c)] = static_cast<float>(c + 1);
  a[5] = 0.5f;      // cloud cover fraction
  a[12] = -3.0f;    // ice temperature
  a[13] = 0.25f;    // ice cover fraction
  a[15] = 4.0e17f;  // heat storage
  std::array<float, 16> b = a;
  b[0] = 0.0005f;  // below 0.001: zero
  b[13] = 0.0f;    // no ice
  // ZSEVAP holds days d .. d+1 with a; ZSEVAPPR day d+1 .. d+2 with b.
  std::vector<float> lt(a.begin(), a.end());
  lt.insert(lt.end(), a.begin(), a.end());
  std::vector<float> pr(b.begin(), b.end());
  pr.insert(pr.end(), b.begin(), b.end());
  ts::writeevapfile(tmp / "ZSEVAP.SUP", d, lt);
  ts::writeevapfile(tmp / "ZSEVAPPR.SUP", d + 1, pr);

  struct Case {
    TDataType type;
    float fromlongterm, fromprov;
  };
  const std::vector<Case> cases{
      {TDataType::evaporation, 1.0f, 0.0f},
      {TDataType::watertemp, 2.0f, 2.0f},
      {TDataType::cloudcover, 50.0f, 50.0f},
      // The net surface flux of the outlook tables: values 7 to 12.
      {TDataType::surfaceflux, 57.0f, 57.0f},
      {TDataType::icetemp, -3.0f, -9999.0f},
      {TDataType::icearea, 25.0f, 0.0f},
      {TDataType::lakeheat, 4.0f, 4.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    bool ok = false;
    const auto v = read(c.type, d - 1, d + 3, &ok);
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(v[1], c.fromlongterm);
    EXPECT_FLOAT_EQ(v[2], c.fromprov);  // both files hold the day
    EXPECT_FLOAT_EQ(v[3], c.fromprov);
  }
  // Days outside both files.
  const auto cloud = read(TDataType::cloudcover, d - 1, d - 1);
  EXPECT_FLOAT_EQ(cloud[0], -999900.0f);
  EXPECT_EQ(read(TDataType::icearea, d - 1, d - 1)[0], 0.0f);
  EXPECT_EQ(read(TDataType::evaporation, d + 3, d + 3)[0], -9999.0f);
}

TEST_F(HistLake, EvaporationFilesOutsideTheRangeReadAsMissingDays) {
  const int32_t d = seq(5, 1, 2020);
  ts::writeevapfile(tmp / "ZSEVAP.SUP", d, std::vector<float>(16, 1.0f));
  ts::writeevapfile(tmp / "ZSEVAPPR.SUP", d + 1, std::vector<float>(16, 1.0f));
  bool ok = false;
  const auto v = read(TDataType::evaporation, d + 10, d + 11, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(v, std::vector<float>(2, -9999.0f));
}

// ---- Lake levels ----------------------------------------------------------------------------

TEST_F(HistLake, LevelFileOfMichiganHuronStartsLateOrEndsEarly) {
  const int32_t d = seq(5, 1, 2020);
  std::vector<ts::LftDay> days;
  for (int i = 0; i < 3; ++i) {
    days.push_back({176.0f + 0.25f * static_cast<float>(i), 5000.0f + static_cast<float>(i), 5100.0f, 12300.0f});
  }
  ts::writelftfile(tmp / "LFTMHUPR.INT", d, d + 2, days);
  struct Case {
    TDataType type;
    std::vector<float> values;
  };
  const std::vector<Case> cases{
      {TDataType::meanlevel, {-99999.0f, 176.0f, 176.25f, 176.5f}},
      {TDataType::eomlevel, {-99999.0f, 176.0f, 176.25f, 176.5f}},
      {TDataType::inflow, {-99999.0f, 5000.0f, 5001.0f, 5002.0f}},
      {TDataType::outflow, {-99999.0f, 5100.0f, 5100.0f, 5100.0f}},
      {TDataType::totalsupply, {-99999.0f, 12300.0f, 12300.0f, 12300.0f}},
  };
  for (const auto& c : cases) {
    std::vector<float> v(4);
    ASSERT_TRUE(tarv::GetDailyHist(src, c.type, d - 1, d + 2, v, "hur"));
    EXPECT_EQ(v, c.values);
  }
  std::vector<float> v(4);
  EXPECT_FALSE(tarv::GetDailyHist(src, TDataType::meanlevel, d, d + 3, v, "MIC"));
  EXPECT_FALSE(tarv::GetDailyHist(src, TDataType::meanlevel, d, d, v, "SUP"));
  EXPECT_EQ(tarv::LFTFileName("GEO", "PRV"), "LFTMHUPR.INT");
  EXPECT_EQ(tarv::LFTFileName("ERI", "2015X"), "LFTERI2015.INT");

  // Letters in a day line.
  auto lines = ts::lftlines(d, d + 2, days);
  lines[6] = "  176.25     abc     5100    12300";
  ts::writecrlf(tmp / "LFTMHUPR.INT", lines);
  EXPECT_FALSE(tarv::GetDailyHist(src, TDataType::inflow, d, d + 2, v, "MHU"));
  EXPECT_EQ(logged(), std::vector<std::string>{"Error!  Bad data value while reading " + tmp.dir() + "LFTMHUPR.INT"});
}

// ---- Net basin supply ------------------------------------------------------------------------

TEST_F(HistLake, NetBasinSupplyNeedsAllThreePartsOfADay) {
  const int32_t d = seq(5, 1, 2020);
  met("SUP00.PRV", d, {{0, 0, 2000}, {0, 0, -9999}, {0, 0, 1000}});
  ts::writeintfile(tmp / "SUPALL.SUM", df::Kind::sum, d, ts::rawseries(3, 6, [](int32_t, int) { return 100; }));
  std::vector<float> ev;
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 16; ++c) ev.push_back(c == 0 ? 0.5f : 1.0f);
  }
  ts::writeevapfile(tmp / "ZSEVAP.SUP", d, ev);
  bool ok = false;
  const auto v = read(TDataType::nbs, d, d + 3, &ok);
  ASSERT_TRUE(ok);
  EXPECT_FLOAT_EQ(v[0], 2.0f + 8.0f - 0.5f);
  EXPECT_EQ(v[1], -99999.0f);  // no valid precipitation
  EXPECT_FLOAT_EQ(v[2], 1.0f + 8.0f - 0.5f);
  EXPECT_EQ(v[3], -99999.0f);  // runoff and evaporation missing

  std::filesystem::remove(tmp / "ZSEVAP.SUP");
  read(TDataType::nbs, d, d + 3, &ok);
  EXPECT_FALSE(ok);
}

// ---- Progress --------------------------------------------------------------------------------

TEST_F(HistLake, ProgressOfShortRangesStepsEveryDay) {
  const int32_t d = seq(5, 1, 2020);
  ts::writeintfile(tmp / "SUPALL.SUM", df::Kind::sum, d, ts::rawseries(4, 6, [](int32_t, int) { return 100; }));
  read(TDataType::snowpack, d, d + 3);
  EXPECT_EQ(sent, (std::vector<std::string>{"~B~Initializing array", "~%~0", "~B~Reading Daily Snow Pack",
                                            "~%~000", "~%~0", "~%~25", "~%~50", "~%~75", "~%~100", "~%~000",
                                            "~B~ "}));
}

// ---- Record limits -----------------------------------------------------------------------------

// Blocks whose labels begin with "Mean", one after another as in every
// limits file: each type gets its own block's rows, not the last "Mean"
// block's (a label read as a row of means would carry the reading on).
TEST_F(HistLake, EachMeanBlockEndsAtTheNextLabel) {
  const auto months = [](float base) {
    std::array<float, 12> v{};
    for (std::size_t m = 0; m < 12; ++m) v[m] = base + static_cast<float>(m);
    return v;
  };
  const std::vector<ts::LimitsBlock> blocks{
      {"Mean Lake Surface Temperature (C)", "", {{"MAX ", months(10)}, {"MIN ", months(0)}, {"MEAN", months(5)}}},
      {"Mean Over-Land Air Temperature (C)", "", {{"MAX ", months(30)}, {"MIN ", months(-30)}, {"MEAN", months(1)}}},
      {"Mean Over-Lake Air Temperature (C)", "", {{"MAX ", months(20)}, {"MIN ", months(-20)}}},
      {"Mean Lake Ice Cover (%)", "", {{"MAX ", months(60)}, {"MIN ", months(40)}, {"MEAN", months(50)}}},
  };
  ts::writecrlf(tmp / "LIMITS.SUP", ts::limitslines(blocks));
  struct Case {
    TDataType type;
    float max0, min0, avg0;
  };
  for (const Case& c : {Case{TDataType::watertemp, 10, 0, 5}, Case{TDataType::landairtemp, 30, -30, 1},
                        Case{TDataType::lakeairtemp, 20, -20, -999.9f}, Case{TDataType::icearea, 60, 40, 50}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    tarv::TRecordLimits lim;
    ASSERT_TRUE(tarv::ReadLimits(c.type, tmp.dir(), "SUP", lim));
    EXPECT_FLOAT_EQ(lim.Max[0], c.max0);
    EXPECT_FLOAT_EQ(lim.Min[0], c.min0);
    EXPECT_FLOAT_EQ(lim.Avg[0], c.avg0);
    EXPECT_FLOAT_EQ(lim.Max[11], c.max0 + 11);
  }
}

TEST_F(HistLake, LimitsOfOneDataTypeInPlotUnits) {
  std::array<float, 12> mx{}, mn{}, mean{};
  for (std::size_t m = 0; m < 12; ++m) {
    mx[m] = 100.0f + static_cast<float>(m);
    mn[m] = -5.0f - static_cast<float>(m);
    mean[m] = 10.0f;
  }
  const std::vector<ts::LimitsBlock> blocks{
      {"Mean Over-Land Air Temperature (C)", "land", {{"MAX ", mx}, {"min ", mn}, {"Mean", mean}}},
      {"Total Basin Runoff to Lake (mm)", "", {{"MAX ", mx}, {"MIN ", mn}}},
      {"Mean Lake Surface Temperature (C)", "", {}},
  };
  auto lines = ts::limitslines(blocks);
  // Letters in March of the air temperature's mean.
  lines[4].replace(4 + 16, 8, "    abcd");
  ts::writecrlf(tmp / "LIMITS.SUP", lines);

  tarv::TRecordLimits lim;
  ASSERT_TRUE(tarv::ReadLimits(TDataType::landairtemp, tmp.dir(), "SUP", lim));
  EXPECT_EQ(lim.Max, mx);
  EXPECT_EQ(lim.Min, mn);
  EXPECT_FLOAT_EQ(lim.Avg[0], 10.0f);
  EXPECT_FLOAT_EQ(lim.Avg[2], -999.9f);

  // Runoff limits are divided by 10; its block has no mean.
  ASSERT_TRUE(tarv::ReadLimits(TDataType::runoff_lake, tmp.dir() + "//", "SUP", lim));
  EXPECT_FLOAT_EQ(lim.Max[11], 11.1f);
  EXPECT_FLOAT_EQ(lim.Min[0], -0.5f);
  for (float a : lim.Avg) EXPECT_FLOAT_EQ(a, -999.9f);

  // A label followed only by "END": found, nothing given.
  ASSERT_TRUE(tarv::ReadLimits(TDataType::watertemp, tmp.dir(), "SUP", lim));
  for (float a : lim.Max) EXPECT_FLOAT_EQ(a, -999.9f);

  // No block: false with every month -999.9; no file: false and unchanged.
  lim.Max.fill(1.0f);
  EXPECT_FALSE(tarv::ReadLimits(TDataType::evaporation, tmp.dir(), "SUP", lim));
  EXPECT_FLOAT_EQ(lim.Max[0], -999.9f);
  lim.Max.fill(1.0f);
  EXPECT_FALSE(tarv::ReadLimits(TDataType::evaporation, tmp.dir(), "ERI", lim));
  EXPECT_FLOAT_EQ(lim.Max[0], 1.0f);

  // The label as the last line of the file.
  ts::writecrlf(tmp / "LIMITS.SUP", {"x", "mean lake surface temperature (c)  {last}"});
  EXPECT_FALSE(tarv::ReadLimits(TDataType::watertemp, tmp.dir(), "SUP", lim));
}

TEST(PlotHist, UnitConversionFactorsAndComments) {
  EXPECT_FLOAT_EQ(tarv::OtlkUnitConversionFactor(TDataType::runoff_lake), 0.1f);
  EXPECT_FLOAT_EQ(tarv::OtlkUnitConversionFactor(TDataType::precip_nbs), 0.1f);
  EXPECT_FLOAT_EQ(tarv::OtlkUnitConversionFactor(TDataType::evaporation), 0.1f);
  EXPECT_FLOAT_EQ(tarv::OtlkUnitConversionFactor(TDataType::nbs), 0.1f);
  EXPECT_FLOAT_EQ(tarv::OtlkUnitConversionFactor(TDataType::watertemp), 1.0f);
  EXPECT_FLOAT_EQ(tarv::OtlkUnitConversionFactor(TDataType::landairtemp), 1.0f);
  EXPECT_FLOAT_EQ(tarv::OtlkUnitConversionFactor(TDataType::totalsupply), 1.0f);
  for (TDataType t : {TDataType::runoff_land, TDataType::precip_lake, TDataType::precip_land,
                      TDataType::precip_basn, TDataType::undefinedDT}) {
    EXPECT_EQ(tarv::OtlkUnitConversionFactor(t), 0.0f);
  }
  EXPECT_EQ(tarv::StripOffComments("Total x (mm) {c} {d}"), "Total x (mm) ");
  EXPECT_EQ(tarv::StripOffComments("no comment"), "no comment");
}

}  // namespace
