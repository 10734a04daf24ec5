/*
 * Checks the meteorological readers of readdata against synthetic subbasin files whose expected
 * values the fixture computes itself. readmetfile and readmet1 read one named file, readmetlakesub
 * and readmet3 merge a subbasin's CLM and PRV files, readmet2 averages subbasins weighted by the
 * lake's AREA file according to a specifier, and readlandmet gives the land average. When
 * readdata::state.rd_fillmetmissing is set, missing days are filled from the CLM file for the same
 * day of year. The loaded CLM file is named by rd_lastmissingbsnsub and counted in met.loads.
 * Failures are compared as the exact captured lines, innermost traceback first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"
#include "testsupport/datafiles.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"

using basin::datafiles::Kind;
using readdata::Table;
using testsupport::MessageCapture;
using testsupport::TempDir;
using Lines = std::vector<std::string>;

namespace {

constexpr float miss = -999.9f;
constexpr int32_t jan1st = 730426;  // 1/1/2000
constexpr int32_t clmfirst = jan1st;
// 2000 is a leap year: 31 + 29 + 31 = 91 days of CLM data.
constexpr int32_t clmdays = 91;  // to 31/3/2000
// Day 74 after 1 January is 15 March, so the PRV file overlaps the last 17 CLM days; 17 + 30 = 47
// days run to 30 April.
constexpr int32_t prvfirst = jan1st + 74;
constexpr int32_t prvdays = 47;  // to 30/4/2000
constexpr int32_t allmissing = jan1st + 50;  // column 1 missing in every subbasin

// Matches a fill value to the CLM day it should come from.
int32_t doyof(int32_t s) { return vorneutil::dayofyearfromseq(s); }

// Stored value of subbasin k on day s in its CLM or PRV file.
int16_t raw(int32_t k, bool prv, int32_t s, int c) {
  // -9999 is the stored missing value. Columns 0 and 1 also go missing wherever s + 3k + c is a
  // multiple of 17, so gaps fall on different days for each subbasin and column.
  if (c == 0 && s == allmissing) return -9999;
  if (c < 2 && (s + k * 3 + c) % 17 == 0) return -9999;
  // Values lie between −500 and 2499; PRV values are 3 higher, so a merged day shows which file it
  // came from.
  const int32_t v = (k * 37 + (s - jan1st) * 11 + c * 5) % 3000 - 500;
  return static_cast<int16_t>(prv ? v + 3 : v);
}

// Two-digit subbasin code: 3 gives "03", as in SUP03.CLM.
std::string code2(int32_t k) { return k < 10 ? "0" + std::to_string(k) : std::to_string(k); }

struct MetLake : ::testing::Test {
  MessageCapture msgs;
  TempDir tmp;

  // Writes the subbasin's CLM file from clmfirst and its PRV file from prvfirst, three values a
  // day.
  void writesub(const std::string& lake, int32_t k, const std::filesystem::path& dir) const {
    for (bool prv : {false, true}) {
      const int32_t first = prv ? prvfirst : clmfirst;
      const auto data = testsupport::rawseries(prv ? prvdays : clmdays, 3,
                                               [&](int32_t d, int c) { return raw(k, prv, first + d, c); });
      testsupport::writeintfile(dir / (lake + code2(k) + (prv ? ".PRV" : ".CLM")), prv ? Kind::nnprv : Kind::nnclm,
                                first, data);
    }
  }
  void writelake(const std::string& lake, int32_t n, const std::filesystem::path& dir) const {
    std::vector<float> areas;
    // Subbasin 0 gets data files but no land area. The AREA file holds subbasins 1..n at k × 1e9
    // and then the lake surface, n + 1 lines in all.
    for (int32_t k = 0; k <= n; ++k) writesub(lake, k, dir);
    for (int32_t k = 1; k <= n; ++k) areas.push_back(1.0e9f * static_cast<float>(k));
    areas.push_back(8.2e10f);  // the lake surface
    testsupport::writeareafile(dir / ("AREA." + lake), areas);
  }

  // The merged series: CLM before the PRV file's first day, PRV from it on.
  static float merged(int32_t k, int32_t s, int c) {
    // From prvfirst on only the PRV file counts, even after it ends.
    if (s >= prvfirst) return s < prvfirst + prvdays ? basin::datafiles::decodemet(raw(k, true, s, c)) : miss;
    if (s >= clmfirst && s < clmfirst + clmdays) return basin::datafiles::decodemet(raw(k, false, s, c));
    return miss;
  }
  // Mean of the CLM file for one day of year, summed in day order.
  static float climate(int32_t k, int32_t doy, int c) {
    float sum = 0.0f;
    int n = 0;
    for (int32_t s = clmfirst; s < clmfirst + clmdays; ++s) {
      const float v = basin::datafiles::decodemet(raw(k, false, s, c));
      // Only non-missing values on the same day of year count; with a single year of CLM data that
      // is at most one value.
      if (doyof(s) == doy && v > -998.0f) {
        sum += v;
        ++n;
      }
    }
    return n > 0 ? sum / static_cast<float>(n) : miss;
  }
  static float filled(int32_t k, int32_t s, int c) {
    const float v = merged(k, s, c);
    // A present merged value is kept; otherwise the CLM value for that day of year is used, and
    // failing that, the missing value.
    return v > -999.8f ? v : climate(k, doyof(s), c);
  }

  void reseterror() {
    msgs.clear();
    errorprocess::state.errorlevel = 0;
  }
};

}  // namespace

using ReaddataMet = MetLake;
using ReaddataAreaMet = MetLake;

TEST_F(ReaddataMet, ClmAndPrvMergeAtThePrvFirstDay) {
  writesub("SUP", 3, tmp.path());
  // Another subbasin whose PRV file starts after its CLM file ends.
  testsupport::writeintfile(tmp / "SUP04.CLM", Kind::nnclm, jan1st, testsupport::rawseries(10, 3, [](int32_t, int) { return 100; }));
  testsupport::writeintfile(tmp / "SUP04.PRV", Kind::nnprv, jan1st + 15, testsupport::rawseries(10, 3, [](int32_t, int) { return 200; }));
  const struct {
    int32_t from, to;
  } ranges[] = {{-5, 30}, {60, 100}, {prvfirst - jan1st, prvfirst - jan1st + 3}, {80, 130}, {5, 4}};
  for (const auto& r : ranges) {
    const int32_t days = std::max(r.to - r.from + 1, 0);
    // Four columns for three stored values plus a spare row: column 3 and the last row must come
    // back missing.
    std::vector<float> cells(static_cast<std::size_t>(days + 1) * 4, 7.0f);
    readdata::readmet3(jan1st + r.from, jan1st + r.to, Table(cells, 4), "SUP", 3, tmp.dir());
    ASSERT_TRUE(msgs.lines().empty()) << msgs.lines()[0];
    for (int32_t i = 0; i <= days; ++i) {
      for (int c = 0; c < 4; ++c) {
        const float want = i < days && c < 3 ? merged(3, jan1st + r.from + i, c) : miss;
        ASSERT_EQ(cells[static_cast<std::size_t>(i) * 4 + c], want) << r.from << " day " << i << " col " << c;
      }
    }
  }
  std::vector<float> cells(25 * 3);
  // The subbasin is given as text, and the spaces around " 04 " do not stop SUP04 being read.
  readdata::readmetlakesub(jan1st, jan1st + 24, Table(cells, 3), "SUP", " 04 ", tmp.dir());
  // A stored 100 reads as 1.0 and a stored 200 as 2.0.
  EXPECT_EQ(cells[9 * 3], 1.0f);
  EXPECT_EQ(cells[10 * 3], miss);  // after the CLM file, before the PRV file
  EXPECT_EQ(cells[14 * 3], miss);
  EXPECT_EQ(cells[15 * 3], 2.0f);
  EXPECT_EQ(vorneutil::units.openedfiles, 0);

  // A CLM file that goes on past the PRV file's first day, and a PRV file
  // that ends early: from that first day on only the PRV file counts.
  testsupport::writeintfile(tmp / "SUP05.CLM", Kind::nnclm, jan1st, testsupport::rawseries(30, 3, [](int32_t, int) { return 100; }));
  testsupport::writeintfile(tmp / "SUP05.PRV", Kind::nnprv, jan1st + 10, testsupport::rawseries(5, 3, [](int32_t, int) { return 200; }));
  std::vector<float> four(25 * 4, 7.0f);
  // SUP05 has CLM days 0–29 and PRV days 10–14. Days 10–14 read 2.0, and days 15–24 stay missing
  // although the CLM file holds them.
  readdata::readmet3(jan1st, jan1st + 24, Table(four, 4), "SUP", 5, tmp.dir());
  for (std::size_t i = 0; i < 25; ++i) {
    EXPECT_EQ(four[i * 4], i < 10 ? 1.0f : i < 15 ? 2.0f : miss) << i;
    EXPECT_EQ(four[i * 4 + 3], miss) << i;
  }

  // The PRV file must exist even for days wholly before it.
  std::filesystem::remove(tmp / "SUP04.PRV");
  readdata::readmet3(jan1st, jan1st + 2, Table(cells, 3), "SUP", 4, tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file " + tmp.dir() + "SUP04.PRV", "[traceback] : ReadMetLakeSub",
                                 "[traceback] : ReadMet3"}));
}

TEST_F(ReaddataMet, MdFilesHaveAFourthUnscaledValueWhateverTheCase) {
  // Two CLM days of four values each. −9998 is a real value (−99.98), −9999 is missing in any
  // column, and the fourth value is not divided by 100, so 7 stays 7.0.
  const std::vector<int16_t> clm{-9998, -9999, 250, 7, 100, 50, 0, -9999};
  testsupport::writeintfile(tmp / "SUPMD.CLM", Kind::mdclm, jan1st, clm);
  // The PRV file starts on day 2, after both CLM days, so day 2 comes from it alone.
  testsupport::writeintfile(tmp / "SUPMD.PRV", Kind::mdprv, jan1st + 2, std::vector<int16_t>{300, 200, 1, 9});
  std::vector<float> cells(3 * 4);
  const std::vector<float> want{-99.98f, miss, 2.5f, 7.0f, 1.0f, 0.5f, 0.0f, miss, 3.0f, 2.0f, 0.01f, 9.0f};
  // Lake and specifier in lower case still find SUPMD.CLM and SUPMD.PRV.
  readdata::readmetlakesub(jan1st, jan1st + 2, Table(cells, 4), "sup", "md", tmp.dir());
  EXPECT_EQ(cells, want);
  cells.assign(cells.size(), 0.0f);
  // readmet1 on the CLM file alone gives the same first two days.
  readdata::readmet1(jan1st, jan1st + 1, Table(cells, 4), "supmd.clm", tmp.dir());
  EXPECT_EQ(std::vector<float>(cells.begin(), cells.begin() + 8), std::vector<float>(want.begin(), want.begin() + 8));
  // As a specifier of the area-weighted reader (weight 1: the values pass unchanged).
  testsupport::writeareafile(tmp / "AREA.SUP", std::vector<float>(23, 1.0f));
  cells.assign(cells.size(), 0.0f);
  readdata::readmet2(jan1st, jan1st + 2, Table(cells, 4), "SUP", "md", tmp.dir());
  EXPECT_EQ(cells, want);
  EXPECT_TRUE(msgs.lines().empty());
}

TEST_F(ReaddataMet, Messages) {
  writesub("SUP", 1, tmp.path());
  std::vector<float> cells(3 * 2);
  const struct {
    // The lambdas are captureless so they convert to plain function pointers; the end day is
    // passed in.
    void (*call)(std::vector<float>&, int32_t);
    Lines lines;
  } cases[] = {
      {[](std::vector<float>& v, int32_t to) { readdata::readmetfile(jan1st, to, Table(v, 3), "SUP01.CLM", ""); },
       {"ReadMetFile: Date range too large for array dimensions", "[traceback] : ReadMetFile"}},
      {[](std::vector<float>& v, int32_t to) { readdata::readmet1(jan1st, to, Table(v, 3), "SUP01.CLM", ""); },
       {"ReadMetData: Date range too large for array dimensions", "[traceback] : ReadMet1"}},
      {[](std::vector<float>& v, int32_t to) { readdata::readmetlakesub(jan1st, to, Table(v, 3), "SUP", "01", ""); },
       {"ReadMetLakeSub: Date range too large for array dimensions", "[traceback] : ReadMetLakeSub"}},
      {[](std::vector<float>& v, int32_t to) { readdata::readmet3(jan1st, to, Table(v, 3), "SUP", 1, ""); },
       {"ReadMetData: Date range too large for array dimensions", "[traceback] : ReadMet3"}},
  };
  for (const auto& c : cases) {
    reseterror();
    c.call(cells, jan1st + 2);
    EXPECT_EQ(msgs.lines(), c.lines);
  }
  std::vector<float> big(3 * 36526);
  reseterror();
  // 36526 rows would hold the days, but readmetfile has its own day limit.
  readdata::readmetfile(jan1st, jan1st + 36525, Table(big, 3), "SUP01.CLM", "");
  EXPECT_EQ(msgs.lines(), (Lines{"Number of days requested in ReadMetFile() exceeded array limits", "[traceback] : ReadMetFile"}));
  reseterror();
  // readmet3 passes the range on, so the limit is reported by ReadMetLakeSub.
  readdata::readmet3(jan1st, jan1st + 36525, Table(big, 3), "SUP", 1, "");
  EXPECT_EQ(msgs.lines(), (Lines{"Number of days requested in ReadMetLakeSub() exceeded array limits",
                                 "[traceback] : ReadMetLakeSub", "[traceback] : ReadMet3"}));
  // Subbasins outside 0..99 are refused by readmet3 and by fillmet3, which then returns the
  // missing value.
  for (int32_t bad : {100, -1}) {
    reseterror();
    readdata::readmet3(jan1st, jan1st, Table(cells, 3), "SUP", bad, "");
    EXPECT_EQ(msgs.lines(), (Lines{"ReadMetData : Subbasin numbers must be 0..99", "[traceback] : ReadMet3"}));
    reseterror();
    EXPECT_EQ(readdata::fillmet3(1, 1, "SUP", bad, ""), miss);
    EXPECT_EQ(msgs.lines(), (Lines{"FillInMetData : Subbasin numbers must be 0..99", "[traceback] : FillMet3"}));
  }
  reseterror();
  readdata::state.rd_fillmetmissing = true;
  // With filling on, a missing PRV file still fails at its own open.
  readdata::readmet1(jan1st, jan1st + 30, Table(big, 3), "SUP02.PRV", tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file " + tmp.dir() + "SUP02.PRV", "[traceback] : ReadMetFile",
                                 "[traceback] : ReadMet1"}));
  // Filling a PRV file's gap needs its CLM counterpart.
  reseterror();
  // The copy lets the PRV open succeed, so the error moves to the CLM file that the filling reads.
  std::filesystem::copy_file(tmp / "SUP01.PRV", tmp / "SUP02.PRV");
  readdata::readmet1(prvfirst, prvfirst + 30, Table(big, 3), "SUP02.PRV", tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file " + tmp.dir() + "SUP02.CLM", "[traceback] : ReadMetDataForMissing",
                                 "[traceback] : FillMet1", "[traceback] : FillMet2", "[traceback] : ReadMetFile",
                                 "[traceback] : ReadMet1"}));
}

TEST_F(ReaddataMet, FillingFromTheClmFileLoadsItOncePerSubbasin) {
  writesub("SUP", 1, tmp.path());
  writesub("SUP", 2, tmp.path());
  readdata::state.rd_fillmetmissing = true;
  // Days before the files, the PRV period, and after both.
  const int32_t from = jan1st - 10;
  const int32_t to = prvfirst + prvdays + 5;
  const int32_t days = to - from + 1;
  std::vector<float> cells(static_cast<std::size_t>(days) * 3);
  // Subbasin order 1, 1, 2, 1: the repeated 1 reuses the loaded CLM file, while 2 and the return
  // to 1 each load again, three loads in all.
  for (int32_t k : {1, 1, 2, 1}) {
    readdata::readmet3(from, to, Table(cells, 3), "SUP", k, tmp.dir());
    ASSERT_TRUE(msgs.lines().empty()) << msgs.lines()[0];
    for (int32_t i = 0; i < days; ++i) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(cells[static_cast<std::size_t>(i) * 3 + c], filled(k, from + i, c)) << k << " day " << i << " col " << c;
      }
    }
  }
  EXPECT_EQ(readdata::state.met.loads, 3);
  // The key names the last subbasin loaded.
  EXPECT_EQ(readdata::state.rd_lastmissingbsnsub, "SUP01");

  // readmetfile alone fills only the days its file holds, from the CLM file.
  std::vector<float> prv(static_cast<std::size_t>(prvdays + 2) * 3);
  // Row 0 is 14 March. The CLM file holds that day, yet it stays missing.
  readdata::readmet1(prvfirst - 1, prvfirst + prvdays, Table(prv, 3), "SUP02.PRV", tmp.dir());
  EXPECT_EQ(prv[0], miss);
  for (int32_t i = 1; i <= prvdays; ++i) {
    for (int c = 0; c < 3; ++c) ASSERT_EQ(prv[static_cast<std::size_t>(i) * 3 + c], filled(2, prvfirst + i - 1, c));
  }
  EXPECT_TRUE(msgs.lines().empty());
}

TEST_F(ReaddataMet, TheFillingKeyNamesOnlyALoadedFile) {
  // A failed load leaves no key behind: the file is looked for again.
  EXPECT_EQ(readdata::fillmet3(40, 1, "SUP", 1, tmp.dir()), miss);
  EXPECT_EQ(msgs.lines().front(), "Error opening file " + tmp.dir() + "SUP01.CLM");
  EXPECT_EQ(readdata::state.rd_lastmissingbsnsub, "");
  reseterror();
  writesub("SUP", 1, tmp.path());
  // Day of year 40, first column, of subbasin 1 from the fresh load.
  EXPECT_EQ(readdata::fillmet3(40, 1, "SUP", 1, tmp.dir()), climate(1, 40, 0));
  EXPECT_TRUE(msgs.lines().empty());

  // The same subbasin of another lake directory is another file.
  TempDir other(false);
  testsupport::writeintfile(other / "SUP01.CLM", Kind::nnclm, jan1st, testsupport::rawseries(366, 3, [](int32_t, int) { return 4200; }));
  // Every stored value is 4200, so the mean is 42.0. loads of 2 shows the failed attempt counted
  // no load.
  EXPECT_EQ(readdata::fillmet3(40, 1, "SUP", 1, other.dir()), 42.0f);
  EXPECT_EQ(readdata::state.met.loads, 2);
}

TEST_F(ReaddataMet, ACallersUnitOnTheFileStaysOpen) {
  writesub("SUP", 1, tmp.path());
  // Unit 260 is opened on the same CLM file the filling reads and marked as opened; the reader
  // must not close it.
  ASSERT_TRUE(vorneutil::openunit(260, "SUP01.CLM", basin::OpenMode::read, 6));
  vorneutil::filewasopened(260);
  readdata::state.rd_fillmetmissing = true;
  std::vector<float> cells(3 * 20);
  readdata::readmetfile(jan1st, jan1st + 19, Table(cells, 3), "SUP01.CLM", "");
  EXPECT_TRUE(msgs.lines().empty());
  EXPECT_EQ(cells[3 * 5], filled(1, jan1st + 5, 0));
  EXPECT_TRUE(vorneutil::fileisopen(260));
  // openedfiles stays at 1: the caller's unit, with nothing left open by the reader.
  EXPECT_EQ(vorneutil::units.openedfiles, 1);
}

TEST_F(ReaddataAreaMet, WeightedByAreaAndReweightedAroundMissingDays) {
  const int32_t n = fcstutil::numsubbasins[1];  // SUP: 22
  writelake("SUP", n, tmp.path());
  const int32_t from = allmissing - 3;
  const int32_t to = prvfirst + 3;
  const int32_t days = to - from + 1;
  // The plain weighted mean over the entries present on each day; a
  // single entry (LAKE, a code) is weighted by the first AREA value.
  using Entries = std::vector<std::pair<int32_t, float>>;
  const auto mean = [&](const Entries& entries, int32_t s, int c) {
    float sum = 0.0f;
    float weight = 0.0f;
    for (const auto& [k, w] : entries) {
      const float v = merged(k, s, c);
      if (v > -999.8f) {
        sum += v * w;
        weight += w;
      }
    }
    // The 0.1 threshold only separates no present entry (weight 0) from any present one, since the
    // smallest weight here is 1e9.
    return weight > 0.1f ? sum / weight : miss;
  };
  Entries land;
  for (int32_t k = 1; k <= n; ++k) land.emplace_back(k, 1.0e9f * static_cast<float>(k));
  Entries basin = land;
  basin.emplace_back(0, 8.2e10f);
  const struct {
    const char* spec;
    Entries entries;
  } cases[] = {{"LAND", land},  {" land ", land},         {"BASN", basin},
               {"Basin", basin}, {"LAKE", {{0, 1.0e9f}}}, {"07", {{7, 1.0e9f}}}};
  std::vector<float> cells(static_cast<std::size_t>(days) * 3);
  for (const auto& c : cases) {
    // The lake code in lower case still finds the SUP files and AREA.SUP.
    readdata::readmet2(from, to, Table(cells, 3), "sup", c.spec, tmp.dir());
    ASSERT_TRUE(msgs.lines().empty()) << msgs.lines()[0];
    for (int32_t i = 0; i < days; ++i) {
      for (int col = 0; col < 3; ++col) {
        ASSERT_EQ(cells[static_cast<std::size_t>(i) * 3 + col], mean(c.entries, from + i, col))
            << c.spec << " day " << i << " col " << col;
      }
    }
  }
  EXPECT_EQ(cells[3 * (allmissing - from)], miss);  // missing in every entry

  // readlandmet gives the LAND mean.
  readdata::readlandmet(from, to, Table(cells, 3), "SUPERIOR", tmp.dir());
  ASSERT_TRUE(msgs.lines().empty()) << msgs.lines()[0];
  for (int32_t i = 0; i < days; ++i) ASSERT_EQ(cells[static_cast<std::size_t>(i) * 3 + 1], mean(land, from + i, 1));
  EXPECT_EQ(vorneutil::units.openedfiles, 0);
}

TEST_F(ReaddataAreaMet, MichiganHuronHasFiftySixLandSubbasins) {
  const int32_t n = fcstutil::numsubbasins[8];
  ASSERT_EQ(n, 56);
  writelake("MHU", n, tmp.path());
  std::vector<float> cells(3 * 3);
  readdata::readmet2(jan1st + 1, jan1st + 3, Table(cells, 3), "MHU", "BASIN", tmp.dir());
  ASSERT_TRUE(msgs.lines().empty()) << msgs.lines()[0];
  float sum = 0.0f;
  float weight = 0.0f;
  // The sum runs subbasins 1..56 and then the lake, the AREA file's order, because the check is
  // exact to the last bit.
  for (int32_t k = 1; k <= n + 1; ++k) {
    const int32_t sub = k <= n ? k : 0;
    const float w = sub == 0 ? 8.2e10f : 1.0e9f * static_cast<float>(sub);
    const float v = merged(sub, jan1st + 2, 2);
    if (v > -999.8f) {
      sum += v * w;
      weight += w;
    }
  }
  // cells[3 + 2] is row 1 (jan1st + 2), column 2.
  EXPECT_EQ(cells[3 + 2], sum / weight);
  readdata::readlandmet(jan1st + 1, jan1st + 3, Table(cells, 3), "MHU", tmp.dir());
  EXPECT_TRUE(msgs.lines().empty());
}

TEST_F(ReaddataAreaMet, FillingInTheLandMean) {
  const int32_t n = fcstutil::numsubbasins[5];  // STC: 7
  writelake("STC", n, tmp.path());
  readdata::state.rd_fillmetmissing = true;
  const int32_t from = jan1st - 3;
  const int32_t to = jan1st + 60;
  const int32_t days = to - from + 1;
  std::vector<float> cells(static_cast<std::size_t>(days) * 3);
  // The land mean of the filled series, from the current directory.
  readdata::readlandmet(from, to, Table(cells, 3), "stc", "");
  ASSERT_TRUE(msgs.lines().empty()) << msgs.lines()[0];
  for (int32_t i = 0; i < days; ++i) {
    float sum = 0.0f;
    float weight = 0.0f;
    for (int32_t k = 1; k <= n; ++k) {
      // Each land subbasin is filled before weighting, so a filled day counts with its full area.
      const float v = filled(k, from + i, 0);
      const float w = 1.0e9f * static_cast<float>(k);
      if (v > -999.8f) {
        sum += v * w;
        weight += w;
      }
    }
    ASSERT_EQ(cells[static_cast<std::size_t>(i) * 3], weight > 0.1f ? sum / weight : miss) << i;
  }
  // One CLM load per land subbasin and none for the lake subbasin 0.
  EXPECT_EQ(readdata::state.met.loads, n);
}

TEST_F(ReaddataAreaMet, Messages) {
  writelake("SUP", 22, tmp.path());
  std::vector<float> cells(3 * 2);
  const struct {
    // The directory is passed in because captureless lambdas cannot hold it.
    void (*call)(std::vector<float>&, const std::string&);
    Lines lines;
  } cases[] = {
      {[](std::vector<float>& v, const std::string& d) { readdata::readmet2(jan1st, jan1st + 2, Table(v, 3), "SUP", "LAND", d); },
       {"ReadMetData: Date range too large for array dimensions", "[traceback] : ReadMet2"}},
      {[](std::vector<float>& v, const std::string& d) { readdata::readmet2(jan1st, jan1st, Table(v, 3), "SUPERIOR", "LAND", d); },
       {"ReadMetData: Invalid basin specifier in ReadMet2", "[traceback] : ReadMet2"}},
      {[](std::vector<float>& v, const std::string& d) { readdata::readmet2(jan1st, jan1st, Table(v, 3), "SUP", "LAKES", d); },
       {"Error opening file " + std::string("/SUPLAKES.CLM"), "[traceback] : ReadMetLakeSub", "[traceback] : ReadMet2"}},
      {[](std::vector<float>& v, const std::string& d) { readdata::readlandmet(jan1st, jan1st + 2, Table(v, 3), "SUP", d); },
       {"ReadLandMet: Date range too large for passed array dimensions", "[traceback] : ReadLandMet"}},
      {[](std::vector<float>& v, const std::string& d) { readdata::readlandmet(jan1st, jan1st, Table(v, 3), "XSUP", d); },
       {"Invalid lake name in ReadLandMet().", "[traceback] : ReadLandMet"}},
  };
  // readmet2 refuses the full name SUPERIOR. LAKES is no known specifier, so it is taken as a
  // subbasin code and SUPLAKES.CLM is looked for.
  for (const auto& c : cases) {
    reseterror();
    c.call(cells, tmp.dir());
    Lines want = c.lines;
    if (want[0].starts_with("Error opening file ")) want[0] = "Error opening file " + tmp.dir() + "SUPLAKES.CLM";
    EXPECT_EQ(msgs.lines(), want);
  }
  std::vector<float> big(3 * 36526);
  reseterror();
  readdata::readlandmet(jan1st, jan1st + 36525, Table(big, 3), "SUP", tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"ReadLandMet: Date range too large for local array dimensions", "[traceback] : ReadLandMet"}));
  reseterror();
  readdata::readmet2(jan1st, jan1st + 36525, Table(big, 3), "SUP", "07", tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"ReadMetLakeSub: Date range too large for array dimensions",
                                 "[traceback] : ReadMetLakeSub", "[traceback] : ReadMet2"}));

  // An AREA file one line short.
  std::vector<float> areas(22, 1.0f);
  // 22 lines where SUP's basin mean needs 23: 22 land subbasins and the lake.
  testsupport::writeareafile(tmp / "AREA.SUP", areas);
  reseterror();
  readdata::readmet2(jan1st, jan1st, Table(cells, 3), "SUP", "BASN", tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"Error reading file " + tmp.dir() + "AREA.SUP", "[traceback] : ReadMet2"}));
  // Without AREA.SUP, readlandmet fails at the open.
  std::filesystem::remove(tmp / "AREA.SUP");
  reseterror();
  readdata::readlandmet(jan1st, jan1st, Table(cells, 3), "SUP", tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file " + tmp.dir() + "AREA.SUP", "[traceback] : ReadLandMet"}));

  // Sandor's variant adds the numbers and the range.
  reseterror();
  // With rangedetail set, the range message gains both day counts, right-aligned in a wide field,
  // and the range as month/day/year.
  readdata::state.rangedetail = true;
  readdata::readmet2(jan1st, jan1st + 2, Table(cells, 3), "SUP", "LAND", tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"ReadMetData: Date range too large for array dimensions",
                                 "  Number of days required by date range =            3",
                                 "  Number of days allowed by array dimensions =            2",
                                 "  Date Range is: 01/01/2000-01/03/2000", "[traceback] : ReadMet2"}));
}
