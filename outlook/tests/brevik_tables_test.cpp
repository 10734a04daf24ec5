// Brevik's quantiles and its tables OTLK_OND.PRN (.MXD), OTLK_OND.INT and
// CDF_OND.PRN (.MXD).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>

#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "brevik_fixture.h"
#include "testsupport/diskfull.h"

namespace {

using namespace breviktest;
using sandr_subs::state;
namespace fs = std::filesystem;

std::string row(const std::array<float, 9>& q) {
  static const basin::ff::Format f("(9F8.2)");
  return f.write(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8]);
}

// ---- Quantiles -----------------------------------------------------------------------------

TEST(BrevikQuantiles, ExamplesOfTheTable) {
  const float floor = sandr_subs::brevikprofile().weightfloor;
  EXPECT_EQ(floor, 1.0e-6f);
  const std::vector<float> x{10.0f, 20.0f, 30.0f, 40.0f};
  // Equal weights.
  EXPECT_EQ(row(sandr_subs::weightedquantiles(x, std::vector<float>{1, 1, 1, 1}, 4, true, floor)),
            "    2.00    4.00    8.00   12.00   20.00   28.00   32.00   36.00   38.00");
  // A year without weight is no node of the interpolation: the curve runs
  // from 10 (0.375) straight to 30 (0.75), and the median is 16.67. (Taken
  // as a node at probability 0, 20 would give a median of 26.67 and a curve
  // that falls back between 10 and 20.)
  const std::vector<float> w{1.5f, 0.0f, 1.5f, 1.0f};
  EXPECT_EQ(row(sandr_subs::weightedquantiles(x, w, 4, true, floor)),
            "   -7.33   -4.67    0.67    6.00   16.67   27.33   32.00   36.00   38.00");
  EXPECT_EQ(row(sandr_subs::weightedquantiles(x, w, 4, false, floor)),
            "    0.00    0.00    0.67    6.00   16.67   27.33   32.00   36.00   38.00");
  // The same with a weight below the floor instead of 0.
  const std::vector<float> tiny{1.5f, 9.0e-7f, 1.5f, 1.0f};
  EXPECT_EQ(row(sandr_subs::weightedquantiles(x, tiny, 4, true, floor)),
            "   -7.33   -4.67    0.67    6.00   16.67   27.33   32.00   36.00   38.00");
  // Sandor counts every year whatever its weight.
  EXPECT_EQ(row(sandr_subs::weightedquantiles(x, w, 4, true)),
            "    1.33    2.67    5.33    8.00   23.33   28.67   32.00   36.00   38.00");

  // Cumulative probabilities as the distribution table lists them.
  std::vector<float> c(4);
  sandr_subs::cumulativeprobabilities(w, 4, floor, c);
  EXPECT_EQ(c, (std::vector<float>{0.375f, 0.0f, 0.75f, 1.0f}));
  sandr_subs::cumulativeprobabilities(w, 4, 0.0f, c);
  EXPECT_EQ(c, (std::vector<float>{0.375f, 0.375f, 0.75f, 1.0f}));
}

// ---- Tables ------------------------------------------------------------------------------------

// STC from 1 October 2014 to 31 December 2015 (two periods), five years.
// Over-land air temperature, and in level mode total basin supply, hold
// 10, 20, 25, 30 and 40 on every October-December day of the years 1951 to
// 1955 and 1000 on the other days; the weights are 1.875, 0, 5e-7, 1.875 and
// 1.25, so the nodes are those of the example above (10, 30, 40 at 0.375,
// 0.75, 1).
const std::map<int32_t, float> seasonvalue{{1951, 10.0f}, {1952, 20.0f}, {1953, 25.0f}, {1954, 30.0f}, {1955, 40.0f}};

testsupport::OutlookLakeSpec goldenspec() {
  testsupport::OutlookLakeSpec spec = ondlake({1, 10, 2014}, 15, {1951, 1952, 1953, 1954, 1955});
  spec.levelfiles = true;
  const int32_t first = seq(1, 10, 2014);
  auto value = [first](int32_t year, int32_t d) {
    int32_t dd = 0, m = 0, y = 0;
    vorneutil::sequencedate(dd, m, y, first + d - 1);
    return m >= 10 ? seasonvalue.at(year) : 1000.0f;
  };
  const auto dly = spec.dlytbl;
  spec.dlytbl = [dly, value](int32_t year, int32_t d) {
    basin::yearfiles::DlytblRecord r = dly(year, d);
    r.mintemp = value(year, d);
    r.maxtemp = value(year, d);
    return r;
  };
  const auto lft = spec.lftyear;
  spec.lftyear = [lft, value](int32_t year, int32_t d) {
    testsupport::LftDay x = lft(year, d);
    x.fourth = 100.0f * value(year, d);
    return x;
  };
  return spec;
}

void writegoldenweights(const BrevikTree& tree) {
  const Lines weights{"Outlook weights", "  Year    Weight", "  1951  1.875000", "  1952  0.000000",
                      "  1953 5.0E-07", "  1954  1.875000", "  1955  1.250000"};
  testsupport::writecrlf(tree.file("OTLKWGTS.STC"), weights);
  testsupport::writecrlf(tree.file("OTLKWGTS.MXD"), weights);
}

// The lines of a table that follow a label line, the label included.
Lines block(const fs::path& p, const std::string& label, std::size_t rows) {
  const Lines all = testsupport::readlines(p);
  const auto it = std::find(all.begin(), all.end(), label);
  if (it == all.end()) return {"(no line " + label + ")"};
  return Lines(it, it + static_cast<std::ptrdiff_t>(std::min<std::size_t>(rows + 1, all.end() - it)));
}

const std::string percentline = "      5%     10%     20%     30%     50%     70%     80%     90%     95%";

TEST(BrevikTables, OutlookAndDistributionTables) {
  BrevikTree tree(goldenspec());
  writegoldenweights(tree);
  ASSERT_EQ(tree.brevik({"", "", "STC", "QUIET", ""}), 0) << testing::PrintToString(tree.lines());

  // OTLK_OND.PRN: three header lines; the January-September values of 2015
  // change nothing.
  const Lines prn = testsupport::readlines(tree.file("OTLK_OND.PRN"));
  ASSERT_EQ(prn.size(), 3u + 24u * 3u + 1u);
  EXPECT_EQ(Lines(prn.begin(), prn.begin() + 3),
            (Lines{"Forecast quantiles of OctNovDec hydrology variables for Lake St. Clair",
                   "Outlooks start on Oct  1, 2014", "YYYY" + percentline}));
  const std::string mended = "   -7.33   -4.67    0.67    6.00   16.67   27.33   32.00   36.00   38.00";
  EXPECT_EQ(block(tree.file("OTLK_OND.PRN"), "Mean Over-Land Air Temperature (C)", 2),
            (Lines{"Mean Over-Land Air Temperature (C)", "2014" + mended, "2015" + mended}));
  EXPECT_EQ(prn.back(), "  ");
  const std::string bytes = testsupport::readfile(tree.file("OTLK_OND.PRN"));
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::count(bytes.begin(), bytes.end(), '\r'));
  Lines labels;
  for (std::size_t i = 3; i + 1 < prn.size(); i += 3) labels.push_back(prn[i]);
  EXPECT_EQ(labels, (Lines{"Total Basin Runoff to Lake (mm)",
                           "Total Over-Lake Precipitation (mm)",
                           "Total Lake Evaporation (mm)",
                           "Total Net Basin Supply to Lake (mm)",
                           "Mean Over-Land Air Temperature (C)",
                           "Mean Lake Surface Temperature (C)",
                           "Mean Over-Lake Air Temperature (C)",
                           "Mean Over-Lake Vapor Pressure (mb)",
                           "Mean Over-Lake Wind Speed (m/s)",
                           "Mean Over-Lake Cloud Cover (%)",
                           "Mean Lake Surface Incident SW Radiation (w/m2)",
                           "Mean Lake Surface Reflection (w/m2)",
                           "Mean Lake Surface Net Long Wave Radiation (w/m2)",
                           "Mean Lake Surface Latent Heat Flux (w/m2)",
                           "Mean Lake Surface Sensible Heat Flux (w/m2)",
                           "Mean Lake Surface Net Surface Flux (w/m2)",
                           "Mean Lake-Ice Surface Temperature (C)",
                           "Mean Lake Ice Cover (%)",
                           "Mean Lake Heat Storage (cal/10e17)",
                           "Mean Basin Soil Moisture (cm)",
                           "Mean Basin Groundwater Moisture (cm)",
                           "Mean Basin Surface Moisture (cm)",
                           "Mean Basin Snow Pack (cm)",
                           "Mean Basin Total Moisture (cm)"}));

  // CDF_OND.PRN: the years with a weight, by value; the one below the
  // floor with 0; one unlabelled block per period.
  const Lines cdf = testsupport::readlines(tree.file("CDF_OND.PRN"));
  ASSERT_EQ(cdf.size(), 1u + 24u * (1u + 2u * 6u));
  EXPECT_EQ(cdf[0], "Bsn = STC   TimeInterval=Oct-Dec");
  const Lines period{"OctNovDec",
                     " Year Weight   Value     CDF",
                     " 1951  1.875   10.00 0.37500",
                     " 1953  0.000   25.00 0.00000",
                     " 1954  1.875   30.00 0.75000",
                     " 1955  1.250   40.00 1.00000"};
  Lines expected{"Mean Over-Land Air Temperature (C)"};
  expected.insert(expected.end(), period.begin(), period.end());
  expected.insert(expected.end(), period.begin(), period.end());
  EXPECT_EQ(block(tree.file("CDF_OND.PRN"), "Mean Over-Land Air Temperature (C)", 12), expected);
  Lines cdflabels;
  for (std::size_t i = 1; i < cdf.size(); i += 13) cdflabels.push_back(cdf[i]);
  EXPECT_EQ(cdflabels, labels);

  // OTLK_OND.INT: counts, then per variable and period the sorted values
  // and their weights.
  const std::string bin = testsupport::readfile(tree.file("OTLK_OND.INT"));
  const int32_t n = 5, P = 2;
  ASSERT_EQ(bin.size(), 4u * static_cast<std::size_t>(3 + 2 * n * 24 * P));
  EXPECT_EQ(basin::getle<int32_t>(bin.data(), 0), 24);
  EXPECT_EQ(basin::getle<int32_t>(bin.data(), 4), P);
  EXPECT_EQ(basin::getle<int32_t>(bin.data(), 8), n);
  for (int32_t p = 1; p <= P; ++p) {
    const std::size_t base = static_cast<std::size_t>(2 * n * ((5 - 1) * P + (p - 1)) + 3);
    std::vector<float> values, weights;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
      values.push_back(basin::getle<float>(bin.data(), 4 * (base + i)));
      weights.push_back(basin::getle<float>(bin.data(), 4 * (base + static_cast<std::size_t>(n) + i)));
    }
    EXPECT_EQ(values, (std::vector<float>{10, 20, 25, 30, 40})) << p;
    EXPECT_EQ(weights, (std::vector<float>{1.875f, 0.0f, 5.0e-7f, 1.875f, 1.25f})) << p;
  }
}

// The lines of a table from the first that holds text to the end.
Lines from(const fs::path& p, const std::string& text) {
  const Lines all = testsupport::readlines(p);
  const auto it = std::find_if(all.begin(), all.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  return Lines(it, all.end());
}

TEST(BrevikTables, AYearWithoutLakeLevelsIsLeftOutOfTheirQuantiles) {
  // 1954's lake-level outlook file is missing: the level variables' rows
  // and distributions are those of a run without 1954.
  Lines ond, cdf, ondwithout, cdfwithout;
  {
    BrevikTree tree(goldenspec());
    writegoldenweights(tree);
    fs::remove(tree.file("LFTSTC1954.INT"));
    ASSERT_EQ(tree.brevik({"LEVEL", "", "STC", "QUIET", ""}), 0) << testing::PrintToString(tree.lines());
    ond = from(tree.file("OTLK_OND.MXD"), "Lake Level (meters");
    cdf = from(tree.file("CDF_OND.MXD"), "Lake Level (meters");
  }
  {
    testsupport::OutlookLakeSpec spec = goldenspec();
    spec.years = {1951, 1952, 1953, 1955};
    BrevikTree tree(spec);
    const Lines weights{"Outlook weights", "  Year    Weight", "  1951  1.875000", "  1952  0.000000",
                        "  1953 5.0E-07", "  1955  1.250000"};
    testsupport::writecrlf(tree.file("OTLKWGTS.MXD"), weights);
    ASSERT_EQ(tree.brevik({"LEVEL", "", "STC", "QUIET", ""}), 0) << testing::PrintToString(tree.lines());
    ondwithout = from(tree.file("OTLK_OND.MXD"), "Lake Level (meters");
    cdfwithout = from(tree.file("CDF_OND.MXD"), "Lake Level (meters");
  }
  ASSERT_EQ(ond.size(), 5u * 3u + 1u);
  EXPECT_EQ(ond, ondwithout);
  EXPECT_EQ(cdf, cdfwithout);
  // The distribution of a level variable lists the years with a weight
  // and a value (1951, 1953 and 1955, by value), not 1954.
  const auto it = std::find(cdf.begin(), cdf.end(), " Year Weight   Value     CDF");
  ASSERT_LT(it + 4, cdf.end());
  std::vector<std::string> years{it[1].substr(0, 5), it[2].substr(0, 5), it[3].substr(0, 5)};
  std::sort(years.begin(), years.end());
  EXPECT_EQ(years, (std::vector<std::string>{" 1951", " 1953", " 1955"}));
  EXPECT_EQ(it[4], "OctNovDec");
  for (const std::string& row : ond) EXPECT_EQ(row.find('*'), std::string::npos) << row;
}

TEST(BrevikTables, LevelAndCmsModes) {
  BrevikTree tree(goldenspec());
  writegoldenweights(tree);
  ASSERT_EQ(tree.brevik({"LEVEL", "CMS", "STC", "QUIET", ""}), 0) << testing::PrintToString(tree.lines());
  const fs::path mxd = tree.file("OTLK_OND.MXD");
  ASSERT_TRUE(fs::exists(mxd));
  ASSERT_TRUE(fs::exists(tree.file("CDF_OND.MXD")));
  EXPECT_FALSE(fs::exists(tree.file("OTLK_OND.PRN")));
  EXPECT_FALSE(fs::exists(tree.file("CDF_OND.PRN")));
  EXPECT_EQ(testsupport::readlines(mxd).size(), 3u + 29u * 3u + 1u);

  // Total basin supply: quantiles times 100 without decimals; its
  // distribution and its binary values as aggregated.
  const std::string hundredfold = "   -733.   -467.     67.    600.   1667.   2733.   3200.   3600.   3800.";
  EXPECT_EQ(block(mxd, "Mean Total Basin Supply (cms)", 2),
            (Lines{"Mean Total Basin Supply (cms)", "2014" + hundredfold, "2015" + hundredfold}));
  const Lines supply = block(tree.file("CDF_OND.MXD"), "Mean Total Basin Supply (cms)", 6);
  EXPECT_EQ(Lines(supply.begin() + 3, supply.end()),
            (Lines{" 1951  1.875   10.00 0.37500", " 1953  0.000   25.00 0.00000", " 1954  1.875   30.00 0.75000",
                   " 1955  1.250   40.00 1.00000"}));
  const std::string bin = testsupport::readfile(tree.file("OTLK_OND.INT"));
  const int32_t n = 5, P = 2;
  EXPECT_EQ(basin::getle<int32_t>(bin.data(), 0), 29);
  const std::size_t base = static_cast<std::size_t>(2 * n * ((29 - 1) * P + 1) + 3);
  EXPECT_EQ(basin::getle<float>(bin.data(), 4 * (base + 4)), 40.0f);

  // Levels and flows without decimals, the levels twice as means.
  EXPECT_EQ(block(mxd, "Mean Lake Level (meters, IGLD85)", 0).size(), 1u);
  const Lines levels = testsupport::readlines(mxd);
  EXPECT_EQ(std::count(levels.begin(), levels.end(), "Mean Lake Level (meters, IGLD85)"), 2);
  const std::regex whole("\\d{4}( {0,7}-?\\d+\\.){9}");
  const std::regex decimals("\\d{4}( {0,7}-?\\d+\\.\\d\\d){9}");
  for (const char* label : {"Mean Inflow (cms)", "Mean Outflow (cms)"}) {
    const Lines b = block(mxd, label, 2);
    ASSERT_EQ(b.size(), 3u) << label;
    EXPECT_TRUE(std::regex_match(b[1], whole)) << b[1];
  }
  const Lines level = block(mxd, "Mean Lake Level (meters, IGLD85)", 1);
  EXPECT_TRUE(std::regex_match(level[1], decimals)) << level[1];

  // CMS: variables 1-4 as mean flows, labelled Mean, without decimals.
  for (const char* label : {"Mean Basin Runoff to Lake (cms)", "Mean Over-Lake Precipitation (cms)",
                            "Mean Lake Evaporation (cms)", "Mean Net Basin Supply to Lake (cms)"}) {
    const Lines b = block(mxd, label, 2);
    ASSERT_EQ(b.size(), 3u) << label;
    EXPECT_TRUE(std::regex_match(b[1], whole)) << b[1];
    EXPECT_EQ(block(tree.file("CDF_OND.MXD"), label, 0).size(), 1u) << label;
  }
}

TEST(BrevikTables, TablesThatCannotBeWritten) {
  BrevikTree tree(ondlake({1, 10, 2014}, 3));
  testsupport::writefile(tree.file("OTLK_OND.PRN"), "older table\r\n");
  testsupport::writefile(tree.file("OTLK_OND.INT"), "older");
  fs::create_directory(tree.file("CDF_OND.PRN"));
  EXPECT_EQ(tree.brevik({"", "", "STC", "QUIET", ""}), 1);
  const Lines& lines = tree.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
            (Lines{"Brevik: Error opening file " + tree.shown("CDF_OND.PRN"), "[traceback] : DO_Brevik..."}));
  EXPECT_EQ(testsupport::readfile("ERROR.INT"), sandortest::errorint);
  EXPECT_TRUE(vorneutil::units.connected.empty());
  // The other tables of the run are not put in place: the older ones stay.
  EXPECT_EQ(testsupport::readfile(tree.file("OTLK_OND.PRN")), "older table\r\n");
  EXPECT_EQ(testsupport::readfile(tree.file("OTLK_OND.INT")), "older");

  // A diagnostic file the user made read-only.
  fs::remove("ERROR.INT");
  fs::remove(tree.file("CDF_OND.PRN"));
  testsupport::writefile(tree.file("Debug_SnowPack.txt"), "older");
  fs::permissions(tree.file("Debug_SnowPack.txt"), fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(tree.brevik({"", "", "STC", "QUIET", ""}), 1);
  EXPECT_EQ(Lines(tree.lines().end() - 2, tree.lines().end()),
            (Lines{"Brevik: Error writing file " + tree.shown("Debug_SnowPack.txt"), "[traceback] : DO_Brevik..."}));
  EXPECT_EQ(testsupport::readfile("ERROR.INT"), sandortest::errorint);
  EXPECT_EQ(testsupport::readfile(tree.file("Debug_SnowPack.txt")), "older");
  EXPECT_TRUE(vorneutil::units.connected.empty());
}

// The files of a run that cannot write them whole stay as the previous run
// left them, byte for byte and with their mode: a disk that fills up
// part-way through the diagnostic grid, or a table the user made read-only.
TEST(BrevikTables, AFailedWriteLeavesThePreviousTablesWhole) {
  struct Case {
    const char* name;
    const char* readonly;  // the file made read-only, or none
    bool fulldisk;         // the disk fills up half-way through O_OND.INT
    const char* failing;   // the file named in the message
  };
  const std::vector<Case> cases{
      {"full disk", nullptr, true, "O_OND.INT"},
      {"read-only grid", "O_OND.INT", false, "O_OND.INT"},
      {"read-only outlook table", "OTLK_OND.PRN", false, "OTLK_OND.PRN"},
      {"read-only binary table", "OTLK_OND.INT", false, "OTLK_OND.INT"},
      {"read-only distribution table", "CDF_OND.PRN", false, "CDF_OND.PRN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrevikTree tree(ondlake({1, 10, 2014}, 15, {1951, 1952, 1953}));
    ASSERT_EQ(tree.brevik({"", "", "STC", "QUIET", ""}), 0) << testing::PrintToString(tree.lines());
    if (c.readonly) fs::permissions(tree.file(c.readonly), fs::perms::owner_write, fs::perm_options::remove);
    const sandortest::Snapshot before(tree.lakedir(), {"O_OND.INT", "OTLK_OND.PRN", "OTLK_OND.INT", "CDF_OND.PRN"});
    int32_t errflag = -1;
    {
      std::optional<testsupport::DiskFull> full;
      if (c.fulldisk) full.emplace(before.bytes(0).size() / 2);
      errflag = tree.brevik({"", "", "STC", "QUIET", ""});
    }
    EXPECT_EQ(errflag, 1);
    const Lines& lines = tree.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
              (Lines{"Brevik: Error writing file " + tree.shown(c.failing), "[traceback] : DO_Brevik..."}));
    EXPECT_EQ(testsupport::readfile("ERROR.INT"), sandortest::errorint);
    before.expectkept({"ERROR.INT"});
    EXPECT_TRUE(vorneutil::units.connected.empty());
  }
}

}  // namespace
