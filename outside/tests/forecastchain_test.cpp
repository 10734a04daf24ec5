// The outside chain of a lake directory, step by step: what each step leaves
// on disk and what it keeps.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "basin/fileio.h"
#include "basin/vorneutil.h"
#include "outside/forecastchain.h"
#include "testsupport/datafiles.h"
#include "testsupport/inchild.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
namespace df = basin::datafiles;
using testsupport::Dmy;
using testsupport::readfile;
using testsupport::readlines;

namespace {

int32_t seq(int32_t d, int32_t m, int32_t y) {
  int32_t s = 0;
  vorneutil::datesequence(d, m, y, s);
  return s;
}

// A lake directory: BSNNM, EBSNNM and SIMULATE for a forecast from
// 1 June 2020 over 12 months, scenario years 2015 and 2016 starting 1 July.
struct Lake {
  testsupport::TempDir tmp{false};
  fs::path dir = tmp / "SUP";
  testsupport::BasinHeader header;
  Lake() {
    fs::create_directory(dir);
    header.basedate = {1, 1, 2020};
    header.fcststart = {1, 1, 1999};  // what an earlier run left
    header.fcstend = {1, 1, 1999};
    header.plotstart = {1, 3, 2020};
    header.descriptor = 5;
    testsupport::writebsnnm(dir / "BSNNM", header);
    header.descriptor = 0;
    testsupport::writeebsnnm(dir / "EBSNNM", header);
    testsupport::Simulate sim;
    sim.fcststart = {1, 6, 2020};
    sim.phsday = 1;
    sim.phsmonth = 7;
    sim.fcstlength = 12;
    sim.years = {2015, 2016};
    testsupport::writesimulate(dir / "SIMULATE", sim);
  }
  std::string record(const char* file, int32_t k) const { return readfile(dir / file).substr(12 * (k - 1), 12); }
  void stage(int32_t year) const {
    testsupport::writecrlf(dir / "DATEFILE.INT", {"   1", "   7", std::to_string(year)});
  }
  // A runoff summary: value c of day s is c * 100 + (s mod 100).
  void writesum(int32_t first, int32_t last) const {
    testsupport::writeintfile(dir / "SUPALL.SUM", df::Kind::sum, first,
                              testsupport::rawseries(last - first + 1, 6, [&](int32_t d, int c) {
                                return c * 100 + (first + d) % 100;
                              }));
  }
  // The evaporation layout: value c of day s is s + c / 16.
  void writeevap(const char* name, int32_t first, int32_t last) const {
    testsupport::writeevapfile(dir / name, first, testsupport::realseries(last - first + 1, 16, [&](int32_t d, int c) {
                                 return static_cast<float>(first + d) + static_cast<float>(c) / 16.0f;
                               }));
  }
};

// The days of a file of the evaporation layout.
struct EvapDays {
  int32_t first = 0, last = -1;
  std::vector<std::array<float, 16>> days;
};

EvapDays evapfile(const fs::path& p) {
  EvapDays v;
  const std::string b = readfile(p);
  if (b.size() < 64) return v;
  v.first = basin::getle<int32_t>(b.data(), df::eoff_first);
  v.last = basin::getle<int32_t>(b.data(), df::eoff_last);
  for (std::size_t off = 64; off + 64 <= b.size(); off += 64) {
    std::array<float, 16> d{};
    for (int c = 0; c < 16; ++c) d[static_cast<std::size_t>(c)] = basin::getle<float>(b.data() + off, 4u * c);
    v.days.push_back(d);
  }
  return v;
}

}  // namespace

TEST(OutsideChain, ForecastSetUpWritesTheYearFilesAndTheForecastPeriod) {
  Lake lake;
  ASSERT_TRUE(outside::setupforecast(lake.dir).ok());
  EXPECT_EQ(readfile(lake.dir / "DAT12015.INT"), testsupport::crlf({"   1", "   7", "2015", "  29", "   6", "2016", "  12"}));
  EXPECT_EQ(readfile(lake.dir / "DAT12016.INT"), testsupport::crlf({"   1", "   7", "2016", "  30", "   6", "2017", "  12"}));
  EXPECT_EQ(readfile(lake.dir / "YEARFILE.INT"), testsupport::crlf({"2015", "2016"}));
  for (const char* file : {"BSNNM", "EBSNNM"}) {
    EXPECT_EQ(lake.record(file, 5), "  1  6 2020\n") << file;
    EXPECT_EQ(lake.record(file, 6), " 31  5 2021\n") << file;
    EXPECT_EQ(lake.record(file, 7), "  1  3 2020\n") << file;  // before the forecast start: kept
    EXPECT_EQ(lake.record(file, 3), "  1  1 2020\n") << file;
  }
  EXPECT_EQ(lake.record("BSNNM", 2).substr(3, 3), "  5");
  // The forecast's months where Kelvad2 reads them: columns 46-50.
  EXPECT_EQ(readfile(lake.dir / "LENGTH.SUP"), testsupport::crlf({std::string("Length of forecast in months") +
                                                                   std::string(17, ' ') + "   12"}));

  // A start after the 1st: the rest of its month and the months after it,
  // to the end of a month (as Sandor checks it); 7 months from 15 June.
  testsupport::Simulate later;
  later.fcststart = {15, 6, 2020};
  later.phsday = 15;
  later.phsmonth = 6;
  later.fcstlength = 7;
  later.years = {2015};
  testsupport::writesimulate(lake.dir / "SIMULATE", later);
  ASSERT_TRUE(outside::setupforecast(lake.dir).ok());
  EXPECT_EQ(lake.record("BSNNM", 5), " 15  6 2020\n");
  EXPECT_EQ(lake.record("BSNNM", 6), " 31  1 2021\n");
  EXPECT_EQ(readfile(lake.dir / "DAT12015.INT"), testsupport::crlf({"  15", "   6", "2015", "  31", "   1", "2016", "   7"}));
  EXPECT_EQ(readlines(lake.dir / "LENGTH.SUP").at(0).substr(45), "    7");

  // A scenario period beyond the over-lake climate record is refused, by
  // year and dates.
  testsupport::writeintfile(lake.dir / "SUPMD.CLM", df::Kind::mdclm, seq(1, 1, 2010),
                            testsupport::rawseries(seq(31, 12, 2015) - seq(1, 1, 2010) + 1, 4, [](int32_t, int) {
                              return int16_t{0};
                            }));
  const outside::Result outside = outside::setupforecast(lake.dir);
  EXPECT_EQ(outside.status, 1);
  EXPECT_EQ(outside.message, "FRCST: The scenario period of 2015 (06/15/2015 to 01/31/2016) lies outside the climate "
                             "record in " + (lake.dir / "SUPMD.CLM").string() + " (01/01/2010 to 12/31/2015).");
  fs::remove(lake.dir / "SUPMD.CLM");
  testsupport::Simulate back;
  back.fcststart = {1, 6, 2020};
  back.phsday = 1;
  back.phsmonth = 7;
  back.fcstlength = 12;
  back.years = {2015, 2016};
  testsupport::writesimulate(lake.dir / "SIMULATE", back);

  // A plot start after the forecast start becomes 1 January of its year.
  lake.header.plotstart = {1, 8, 2020};
  testsupport::writebsnnm(lake.dir / "BSNNM", lake.header);
  ASSERT_TRUE(outside::setupforecast(lake.dir).ok());
  EXPECT_EQ(lake.record("BSNNM", 7), "  1  1 2020\n");

  // Without SIMULATE: the reader's message under the step's name.
  fs::remove(lake.dir / "SIMULATE");
  const outside::Result r = outside::setupforecast(lake.dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.message.starts_with("FRCST: ")) << r.message;
}

TEST(OutsideChain, AScenarioYearReplaysItsHistoryAndKeepsTheHistoryDays) {
  Lake lake;
  const int32_t f0 = seq(1, 6, 2020), f1 = seq(31, 5, 2021);
  lake.writesum(seq(1, 1, 2014), f0 - 1);
  lake.writeevap("ZSEVAP.SUP", seq(1, 1, 2014), seq(31, 12, 2019));
  lake.writeevap("ZSEVAPPR.SUP", seq(31, 12, 2019), f0 - 1);
  ASSERT_TRUE(outside::setupforecast(lake.dir).ok());
  outside::Forecast f;
  ASSERT_TRUE(outside::readforecast(lake.dir, f, "TEST").ok());
  outside::Models m;
  ASSERT_TRUE(outside::historyreplay(lake.dir, f, m, "TEST").ok());

  // The evaporation model of 2015: the history of 1 July 2015 on, 10 days'
  // margin on either side; descriptor 8.
  lake.stage(2015);
  ASSERT_TRUE(outside::evaporationyear(lake.dir, f, m).ok());
  const auto zsev = evapfile(lake.dir / "ZSEV2015.INT");
  const int32_t s0 = seq(1, 7, 2015);
  EXPECT_EQ(zsev.first, s0 - 10);
  EXPECT_EQ(zsev.last, s0 + (f1 - f0) + 10);
  ASSERT_EQ(zsev.days.size(), static_cast<std::size_t>(zsev.last - zsev.first + 1));
  EXPECT_EQ(zsev.days[10][3], static_cast<float>(s0) + 3.0f / 16.0f);
  EXPECT_EQ(lake.record("EBSNNM", 2).substr(3, 3), "  8");

  // The lumping: days before the forecast start as they were, then the
  // scenario year's runoff and its storages eased into the lake's state.
  testsupport::writedescriptor(lake.dir / "BSNNM", 8);
  const std::string before = readfile(lake.dir / "SUPALL.SUM");
  ASSERT_TRUE(outside::lumpingyear(lake.dir, f, m).ok());
  const std::string after = readfile(lake.dir / "SUPALL.SUM");
  EXPECT_EQ(lake.record("BSNNM", 2).substr(3, 3), "  9");
  ASSERT_EQ(after.size(), before.size() + static_cast<std::size_t>(f1 - f0 + 1) * 12);
  EXPECT_EQ(after.substr(24, before.size() - 24), before.substr(24));  // the day records
  EXPECT_EQ(basin::getle<int32_t>(after.data() + 12, df::hoff_last), f1);
  const auto value = [&](int32_t s, int c) {
    return basin::getle<int16_t>(after.data() + 24 + static_cast<std::size_t>(s - seq(1, 1, 2014)) * 12, 2u * c);
  };
  EXPECT_EQ(value(f0, 0), (s0 % 100));  // runoff: the scenario day's
  // Storage 1 on the first forecast day: the scenario day's value plus the
  // difference of the states the day before, times exp(-1/45).
  const double eased = (100 + s0 % 100) + ((100 + (f0 - 1) % 100) - (100 + (s0 - 1) % 100)) * std::exp(-1.0 / 45.0);
  EXPECT_EQ(value(f0, 1), static_cast<int16_t>(std::lround(eased)));

  // A second run of the same year writes the same bytes.
  ASSERT_TRUE(outside::lumpingyear(lake.dir, f, m).ok());
  EXPECT_EQ(readfile(lake.dir / "SUPALL.SUM"), after);
}

TEST(OutsideChain, EvaporationRunsFollowTheDescriptorAndKeepTheHistory) {
  Lake lake;
  const int32_t base = seq(1, 1, 2020), f0 = seq(1, 6, 2020);
  testsupport::writeintfile(lake.dir / "SUPMD.CLM", df::Kind::mdclm, seq(1, 1, 2018),
                            testsupport::rawseries(base - seq(1, 1, 2018), 4, [](int32_t, int c) {
                              static const int16_t v[4] = {-500, 500, 100, 6};
                              return v[c];
                            }));
  testsupport::writeintfile(lake.dir / "SUPMD.PRV", df::Kind::mdprv, base,
                            testsupport::rawseries(f0 - base, 4, [](int32_t, int c) {
                              static const int16_t v[4] = {800, 1200, 100, 6};
                              return v[c];
                            }));
  lake.writeevap("ZSEVAPPR.SUP", seq(1, 4, 2020), seq(30, 4, 2020));  // a provisional file that falls short

  struct Case {
    int32_t descriptor;
    const char* file;
    int32_t first, last;
  } cases[] = {
      {-9, "ZSEVAP.SUP", seq(1, 1, 2018), base - 1},
      {4, "ZSEVAPPR.SUP", base - 1, f0 - 1},
      {6, "ZSEVAPPR.SUP", base - 1, f0 - 1},
  };
  for (const auto& c : cases) {
    testsupport::writedescriptor(lake.dir / "EBSNNM", c.descriptor);
    const outside::Result r = outside::xevapout(lake.dir);
    ASSERT_TRUE(r.ok()) << c.descriptor << ": " << r.message;
    const auto v = evapfile(lake.dir / c.file);
    EXPECT_EQ(v.first, c.first) << c.descriptor;
    EXPECT_EQ(v.last, c.last) << c.descriptor;
    ASSERT_EQ(v.days.size(), static_cast<std::size_t>(c.last - c.first + 1)) << c.descriptor;
    EXPECT_EQ(lake.record("EBSNNM", 2).substr(3, 3), "  0") << c.descriptor;
    // A provisional run has taken the meteorology to the forecast start.
    EXPECT_EQ(lake.record("EBSNNM", 8), c.descriptor == -9 ? " 31  5 2020\n" : "  1  6 2020\n") << c.descriptor;
  }
  // The provisional file kept its own days; the day before the base date is
  // the history's.
  const auto prov = evapfile(lake.dir / "ZSEVAPPR.SUP");
  const auto hist = evapfile(lake.dir / "ZSEVAP.SUP");
  EXPECT_EQ(prov.days[static_cast<std::size_t>(seq(2, 4, 2020) - prov.first)][0],
            static_cast<float>(seq(2, 4, 2020)));
  EXPECT_EQ(prov.days[0], hist.days.back());
  // A model run that is the same for the same input.
  const std::string again = readfile(lake.dir / "ZSEVAP.SUP");
  fs::remove(lake.dir / "ZSEVAP.SUP");
  testsupport::writedescriptor(lake.dir / "EBSNNM", -9);
  ASSERT_TRUE(outside::xevapout(lake.dir).ok());
  EXPECT_EQ(readfile(lake.dir / "ZSEVAP.SUP"), again);

  // A rebuild keeps the days of the files the workbench moved aside.
  fs::rename(lake.dir / "ZSEVAP.SUP", lake.dir / "ZSEVAP_BKP.SUP");
  lake.writeevap("ZSEVAPPR_BKP.SUP", seq(1, 12, 2019), f0 - 1);
  testsupport::writedescriptor(lake.dir / "EBSNNM", -9);
  ASSERT_TRUE(outside::xevapout(lake.dir).ok());
  EXPECT_EQ(readfile(lake.dir / "ZSEVAP.SUP"), again);
  fs::remove(lake.dir / "ZSEVAP_BKP.SUP");
  fs::remove(lake.dir / "ZSEVAPPR.SUP");
  testsupport::writedescriptor(lake.dir / "EBSNNM", 4);
  ASSERT_TRUE(outside::xevapout(lake.dir).ok());
  const auto rebuilt = evapfile(lake.dir / "ZSEVAPPR.SUP");
  EXPECT_EQ(rebuilt.days[static_cast<std::size_t>(seq(2, 4, 2020) - rebuilt.first)][0],
            static_cast<float>(seq(2, 4, 2020)));

  // Provisional meteorology that stops short: the message names the day.
  fs::remove(lake.dir / "ZSEVAPPR_BKP.SUP");
  testsupport::writeintfile(lake.dir / "SUPMD.PRV", df::Kind::mdprv, base,
                            testsupport::rawseries(seq(15, 5, 2020) - base, 4, [](int32_t, int) { return int16_t{0}; }));
  lake.writeevap("ZSEVAPPR.SUP", base - 1, seq(10, 5, 2020));
  testsupport::writedescriptor(lake.dir / "EBSNNM", 6);
  const outside::Result shortmet = outside::xevapout(lake.dir);
  EXPECT_EQ(shortmet.status, 1);
  EXPECT_EQ(shortmet.message, "XEVAPOUT: No over-lake meteorology for 05/15/2020 in SUPMD.PRV (the provisional "
                              "meteorology ends on 05/14/2020): add the station data up to 05/31/2020.");

  // Any other descriptor is a sequencing fault.
  testsupport::writedescriptor(lake.dir / "EBSNNM", 10);
  const outside::Result r = outside::xevapout(lake.dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.message, "XEVAPOUT: Invalid sequencing of programs.");
}

TEST(OutsideChain, TheProvisionalCombinationCarriesTheLakeWideRunoffOnFromRecord9) {
  Lake lake;
  // Two land subbasins, areas 1 and 3; the lake-wide summary runs to the
  // forecast end of the last run (a scenario year's days after 25 May), the
  // subbasins' to the day before this start.
  lake.header.numsubbasins = 2;
  lake.header.fcststart = {1, 6, 2020};
  lake.header.newlump = {25, 5, 2020};
  testsupport::writebsnnm(lake.dir / "BSNNM", lake.header);
  testsupport::writeareafile(lake.dir / "AREA.SUP", std::vector<float>{1.0e6f, 3.0e6f, 9.0e6f});
  const int32_t f0 = seq(1, 6, 2020), r9 = seq(25, 5, 2020), s0 = seq(1, 1, 2020);
  lake.writesum(s0, seq(31, 12, 2020));
  for (int sub = 1; sub <= 2; ++sub) {
    testsupport::writeintfile(lake.dir / ("SUP0" + std::to_string(sub) + ".SUM"), df::Kind::sum, s0,
                              testsupport::rawseries(f0 - s0, 6, [&](int32_t d, int c) {
                                return static_cast<int16_t>(c == 5 && d % 2 == 1 && sub == 2 ? -999 : 1000 * sub + d % 100);
                              }));
  }
  const std::string before = readfile(lake.dir / "SUPALL.SUM");
  testsupport::writedescriptor(lake.dir / "BSNNM", 5);
  const outside::Result r = outside::lumpstor(lake.dir);
  ASSERT_TRUE(r.ok()) << r.message;
  const std::string after = readfile(lake.dir / "SUPALL.SUM");
  ASSERT_EQ(after.size(), 24u + static_cast<std::size_t>(f0 - s0) * 12);  // to the day before the start
  EXPECT_EQ(after.substr(24, static_cast<std::size_t>(r9 - s0) * 12), before.substr(24, static_cast<std::size_t>(r9 - s0) * 12));
  const auto value = [&](int32_t s, int c) {
    return basin::getle<int16_t>(after.data() + 24 + static_cast<std::size_t>(s - s0) * 12, 2u * c);
  };
  // (1 x (1000 + d) + 3 x (2000 + d)) / 4 = 1750 + d; a value subbasin 2
  // lacks is subbasin 1's.
  const int32_t d = r9 - s0;
  EXPECT_EQ(value(r9, 0), 1750 + d % 100);
  ASSERT_EQ(d % 2, 1);
  EXPECT_EQ(value(r9, 5), 1000 + d % 100);
  EXPECT_EQ(value(f0 - 1, 0), 1750 + (f0 - 1 - s0) % 100);
  EXPECT_EQ(lake.record("BSNNM", 2).substr(3, 3), "  5");

  // A subbasin whose provisional run stops short: what covers what.
  testsupport::writeintfile(lake.dir / "SUP02.SUM", df::Kind::sum, s0,
                            testsupport::rawseries(f0 - s0 - 3, 6, [](int32_t, int) { return int16_t{1}; }));
  const outside::Result shortsum = outside::lumpstor(lake.dir);
  EXPECT_EQ(shortsum.status, 1);
  EXPECT_EQ(shortsum.message, "LUMPSTOR: The provisional runoff of SUP02.SUM covers 01/01/2020 to 05/28/2020; the "
                              "combination needs 05/25/2020 to 05/31/2020.");
  EXPECT_EQ(readfile(lake.dir / "SUPALL.SUM"), after);
}

// Subbasins whose summaries hold the groundwater (value 4) in scales of
// their own: each is taken at its true size before it is weighted, and the
// lake-wide file holds the mean in its own scale. The other values are
// weighted as they stand.
TEST(OutsideChain, TheProvisionalCombinationWeighsEachSubbasinsGroundwaterInItsOwnScale) {
  Lake lake;
  lake.header.numsubbasins = 2;
  lake.header.newlump = {25, 5, 2020};
  testsupport::writebsnnm(lake.dir / "BSNNM", lake.header);
  testsupport::writeareafile(lake.dir / "AREA.SUP", std::vector<float>{1.0e6f, 3.0e6f, 9.0e6f});
  const int32_t f0 = seq(1, 6, 2020), r9 = seq(25, 5, 2020), s0 = seq(1, 1, 2020);
  // Subbasin 1 (area 1, factor 1): groundwater 800 = 8.00 cm; subbasin 2
  // (area 3, factor 10): 40 = 0.40 x 10 = 4.00 cm.
  const std::array<std::array<int16_t, 6>, 2> raw{{{100, 200, 300, 800, 500, 600}, {300, 400, 500, 40, 700, 800}}};
  const std::array<int16_t, 2> factors{1, 10};
  for (std::size_t k = 0; k < 2; ++k) {
    testsupport::writeintfile(lake.dir / ("SUP0" + std::to_string(k + 1) + ".SUM"), df::Kind::sum, s0,
                              testsupport::rawseries(f0 - s0, 6, [&](int32_t, int c) { return raw[k][static_cast<std::size_t>(c)]; }),
                              testsupport::IntHeader{.factor = factors[k]});
  }
  const auto day = [&](int32_t s) {
    const std::string b = readfile(lake.dir / "SUPALL.SUM");
    std::array<int16_t, 6> v{};
    for (int c = 0; c < 6; ++c) {
      v[static_cast<std::size_t>(c)] = basin::getle<int16_t>(b.data() + 24 + static_cast<std::size_t>(s - s0) * 12, 2u * c);
    }
    return v;
  };
  struct Case {
    const char* name;
    int16_t lakefactor;  // of a lake-wide file already there; 0: none
    std::array<int16_t, 6> expected;
  };
  // (1 x a + 3 x b) / 4 for values 1-3, 5 and 6. Groundwater:
  // (1 x 8.00 + 3 x 4.00) / 4 = 5.00 cm: 500 in factor 1, 50 in factor 10.
  const Case cases[] = {
      {"new lake-wide file", 0, {250, 350, 450, 500, 650, 750}},
      {"lake-wide file of factor 10", 10, {250, 350, 450, 50, 650, 750}},
  };
  for (const Case& c : cases) {
    fs::remove(lake.dir / "SUPALL.SUM");
    if (c.lakefactor != 0) {
      testsupport::writeintfile(lake.dir / "SUPALL.SUM", df::Kind::sum, s0,
                                testsupport::rawseries(r9 - s0, 6, [](int32_t, int) { return int16_t{1}; }),
                                testsupport::IntHeader{.factor = c.lakefactor});
    }
    testsupport::writedescriptor(lake.dir / "BSNNM", 5);
    const outside::Result r = outside::lumpstor(lake.dir);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.message;
    const std::string all = readfile(lake.dir / "SUPALL.SUM");
    ASSERT_EQ(all.size(), 24u + static_cast<std::size_t>(f0 - s0) * 12) << c.name;
    EXPECT_EQ(basin::getle<int16_t>(all.data(), df::hoff_factor), c.lakefactor != 0 ? c.lakefactor : 1) << c.name;
    EXPECT_EQ(day(r9), c.expected) << c.name;
    EXPECT_EQ(day(f0 - 1), c.expected) << c.name;
  }
}

// The daily flows are written as they are made, whatever the span between
// the basin header's dates: a base date in year 1000 before a forecast of
// 2020 makes some 372,000 lines, none of which waits in memory for the
// others. In a child whose memory is bounded well below what they would
// take.
TEST(OutsideChain, TheDailyFlowsAreWrittenAsTheyAreMade) {
  if (!testsupport::allocationfailurethrows()) GTEST_SKIP() << "this build's allocator ends the process instead";
  if (const std::string why = testsupport::unboundable(std::size_t{16} << 20); !why.empty()) GTEST_SKIP() << why;
  Lake lake;
  lake.header.basedate = {1, 1, 1000};
  lake.header.numsubbasins = 1;
  lake.header.descriptor = 5;
  testsupport::writebsnnm(lake.dir / "BSNNM", lake.header);
  const testsupport::ChildOutcome o = testsupport::inchild(
      [&] {
        const outside::Result r = outside::extractsubflows(lake.dir);
        return r.ok() ? std::string("written") : r.message;
      },
      std::size_t{16} << 20, 60);
  EXPECT_EQ(o.text, "written");
  const std::vector<std::string> lines = readlines(lake.dir / "SUBFLOW_PRV.TXT");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(seq(1, 6, 2020) - seq(1, 1, 1000)));
  EXPECT_EQ(lines.front(), " 01/01/1000 -999.90");
  EXPECT_EQ(lines.back(), " 05/31/2020 -999.90");
}

TEST(OutsideChain, HistoricalStatisticsAreMeansOfWholePeriodsBeforeTheForecast) {
  Lake lake;
  const int32_t f0 = seq(1, 6, 2020);
  lake.writesum(seq(1, 1, 2014), f0 - 1);
  struct Case {
    int32_t interval, nvals;
    const char* file;
    std::string firstperiod, lastperiod;
  } cases[] = {
      {5, 5, "HISTYEAR.PRN", " 01/01/2015 12/31/2015", " 01/01/2019 12/31/2019"},
      {4, 60, "HISTMNTH.PRN", " 06/01/2015 06/30/2015", " 05/01/2020 05/31/2020"},
      {2, 2, "HISTWKLY.PRN", " 05/18/2020 05/24/2020", " 05/25/2020 05/31/2020"},
      {1, 3, "HISTDALY.PRN", " 05/29/2020 05/29/2020", " 05/31/2020 05/31/2020"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(outside::historicalstatistics(lake.dir, c.interval, c.nvals).ok()) << c.file;
    const auto lines = readlines(lake.dir / c.file);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.nvals + 1)) << c.file;
    EXPECT_EQ(lines[1].substr(0, 22), c.firstperiod) << c.file;
    EXPECT_EQ(lines.back().substr(0, 22), c.lastperiod) << c.file;
  }
  // The last day: runoff (s mod 100) / 100 for 31 May 2020.
  const auto daily = readlines(lake.dir / "HISTDALY.PRN");
  char expected[16];
  std::snprintf(expected, sizeof expected, "%10.2f", ((f0 - 1) % 100) / 100.0);
  EXPECT_EQ(daily.back().substr(22, 10), expected);
  EXPECT_EQ(outside::historicalstatistics(lake.dir, 6, 5).message, "PHISTDAT: Unknown time step code 6.");
}
