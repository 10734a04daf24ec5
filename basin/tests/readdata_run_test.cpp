#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "basin/errorprocess.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"
#include "testsupport/datafiles.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"
#include "testsupport/dates.h"

using basin::datafiles::Kind;
using readdata::Table;
using testsupport::MessageCapture;
using testsupport::TempDir;
using Lines = std::vector<std::string>;

namespace {

using testsupport::seq;

constexpr float miss = -999.9f;
constexpr int32_t first = 730426;  // 1/1/2000
constexpr int32_t ndays = 1461;    // to 31/12/2003
constexpr int16_t factor = 3;

int32_t doyof(int32_t s) { return vorneutil::dayofyearfromseq(s); }

// Stored values with gaps: column 1 every 97th day, column 2 on every
// 2 January (a day of year without any value), and negative valid values.
int16_t pattern(int32_t d, int c) {
  if (c == 0 && d % 97 == 5) return -999;
  if (c == 1 && doyof(first + d) == 2) return -1200;
  return static_cast<int16_t>((d * 7 + c * 13) % 2000 - 300);
}

struct RunFile : ::testing::Test {
  MessageCapture msgs;
  TempDir tmp;
  std::vector<int16_t> raw = testsupport::rawseries(ndays, 6, pattern);

  void SetUp() override {
    testsupport::writeintfile(tmp / "SUP01.SUM", Kind::sum, first, raw, {.factor = factor});
    // Written an hour ago: a buffer loaded from it may be kept.
    std::filesystem::last_write_time(tmp / "SUP01.SUM", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }

  // What the file holds for day s, column c (0-based).
  float stored(int64_t s, int c) const {
    if (s < first || s >= first + ndays) return miss;
    const int16_t v = raw[static_cast<std::size_t>((s - first) * 6 + c)];
    return c == 3 ? basin::datafiles::decodesum4(v, factor) : basin::datafiles::decodesum(v);
  }

  // The climatological value by a plain scan of the file for one day of
  // year, summed in day order in single precision.
  float climate(int32_t doy, int c) const {
    float sum = 0.0f;
    int n = 0;
    for (int32_t s = first; s < first + ndays; ++s) {
      if (doyof(s) != doy) continue;
      const float v = stored(s, c);
      if (v > -998.0f) {
        sum += v;
        ++n;
      }
    }
    return n > 0 ? sum / static_cast<float>(n) : miss;
  }

  void reseterror() {
    msgs.clear();
    errorprocess::state.errorlevel = 0;
  }
};

}  // namespace

using ReaddataRun = RunFile;

TEST_F(ReaddataRun, SpansInsideAcrossAndOutsideTheFile) {
  const struct {
    int32_t from, to;
  } cases[] = {{10, 40}, {-5, 5}, {ndays - 3, ndays + 4}, {-20, -10}, {ndays + 1, ndays + 9}, {10, 5}};
  for (const auto& c : cases) {
    const int32_t s0 = first + c.from;
    const int32_t s1 = first + c.to;
    const int64_t days = std::max(s1 - s0 + 1, 0);
    // One more row and column than asked for: they too are set missing.
    std::vector<float> cells(static_cast<std::size_t>(days + 1) * 7, 12345.0f);
    std::string name = "sup01.sum";
    readdata::readrun1(s0, s1, Table(cells, 7), name, tmp.dir());
    ASSERT_TRUE(msgs.lines().empty()) << msgs.lines()[0];
    EXPECT_EQ(name, "SUP01.SUM");
    for (int64_t r = 0; r <= days; ++r) {
      for (int col = 0; col < 7; ++col) {
        const float want = r < days && col < 6 ? stored(s0 + r, col) : miss;
        ASSERT_EQ(cells[static_cast<std::size_t>(r * 7 + col)], want) << c.from << " row " << r << " col " << col;
      }
    }
  }
  EXPECT_EQ(vorneutil::units.openedfiles, 0);
}

TEST_F(ReaddataRun, DecodingOfStoredValues) {
  // raw -998 is a value, -999 missing; the fourth value is scaled by K.
  const std::vector<int16_t> day{-998, -999, 12345, 150, 0, -1};
  testsupport::writeintfile(tmp / "DEC.SUM", Kind::sum, first, day, {.factor = 3});
  testsupport::writeintfile(tmp / "K0.SUM", Kind::sum, first, std::vector<int16_t>{0, 0, 0, 150, 0, 0}, {.factor = 0});
  testsupport::writeintfile(tmp / "KM.SUM", Kind::sum, first, std::vector<int16_t>{0, 0, 0, -999, 0, 0}, {.factor = 0});
  std::vector<float> cells(6);
  std::string name = "DEC.SUM";
  readdata::readrun1(first, first, Table(cells, 6), name, "");
  EXPECT_EQ(cells, (std::vector<float>{-9.98f, miss, 123.45f, 4.5f, 0.0f, -0.01f}));
  name = "K0.SUM";
  readdata::readrun1(first, first, Table(cells, 6), name, "");
  EXPECT_EQ(cells[3], 0.0f);
  name = "KM.SUM";
  readdata::readrun1(first, first, Table(cells, 6), name, "");
  EXPECT_EQ(cells[3], miss);
  EXPECT_TRUE(msgs.lines().empty());
}

TEST_F(ReaddataRun, FileNamesOfTheThreeEntries) {
  std::filesystem::copy_file(tmp / "SUP01.SUM", tmp / "SUPALL.SUM");
  std::filesystem::copy_file(tmp / "SUP01.SUM", tmp / "SUP7.SUM");
  std::filesystem::copy_file(tmp / "SUP01.SUM", tmp / "SUP05.SUM");
  std::vector<float> cells(6);
  for (const char* sub : {"ALL", " 7"}) {
    readdata::readrun2(first + 3, first + 3, Table(cells, 6), "SUP", sub, tmp.dir());
    EXPECT_EQ(cells[2], stored(first + 3, 2)) << sub;
  }
  readdata::readrun3(first + 3, first + 3, Table(cells, 6), "sup", 5, "");
  EXPECT_EQ(cells[2], stored(first + 3, 2));
  EXPECT_TRUE(msgs.lines().empty());

  readdata::readrun2(first, first, Table(cells, 6), "SUP", "02", tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file " + tmp.dir() + "SUP02.SUM", "[traceback] : ReadRun1",
                                 "[traceback] : ReadRun2"}));
  for (int32_t bad : {100, -1}) {
    reseterror();
    readdata::readrun3(first, first, Table(cells, 6), "SUP", bad, "");
    EXPECT_EQ(msgs.lines(), (Lines{"ReadRun: Subbasin numbers must be 0..99", "[traceback] : ReadRun3"}));
  }
}

TEST_F(ReaddataRun, RangeLimits) {
  std::vector<float> cells(6 * 10);
  std::string name = "SUP01.SUM";
  readdata::readrun1(first, first + 10, Table(cells, 6), name, "");
  EXPECT_EQ(msgs.lines(), (Lines{"ReadRunData: Date range too large for array dimensions", "[traceback] : ReadRun1"}));
  reseterror();
  readdata::readrun2(first, first + 10, Table(cells, 6), "SUP", "01", "");
  EXPECT_EQ(msgs.lines(), (Lines{"ReadRunData: Date range too large for array dimensions", "[traceback] : ReadRun2"}));

  std::vector<float> big(6 * 36526);
  reseterror();
  readdata::readrun1(first, first + 36525, Table(big, 6), name, "");
  EXPECT_EQ(msgs.lines(), (Lines{"Number of days requested in ReadRunData() exceeded array limits",
                                 "[traceback] : ReadRun1"}));
  reseterror();
  readdata::readrun1(first, first + 36524, Table(big, 6), name, "");
  EXPECT_TRUE(msgs.lines().empty());
  EXPECT_EQ(big[6 * 5 + 2], stored(first + 5, 2));
}

TEST_F(ReaddataRun, ShortFilesAndNonsenseHeadersReadAsErrorsNeverAsOtherBytes) {
  // The header promises 30 days, the file holds 10: the 10 are kept.
  testsupport::writeintfile(tmp / "CUT.SUM", Kind::sum, first, std::span(raw).first(60), {.last = first + 29});
  std::vector<float> cells(6 * 30);
  std::string name = "CUT.SUM";
  readdata::readrun1(first, first + 29, Table(cells, 6), name, "");
  EXPECT_EQ(msgs.lines(), (Lines{"Error reading file CUT.SUM", "[traceback] : ReadRun1"}));
  EXPECT_EQ(cells[6 * 9 + 1], stored(first + 9, 1));
  EXPECT_EQ(cells[6 * 10 + 1], miss);

  // A first day far below the request: its records lie beyond 32-bit offsets.
  reseterror();
  testsupport::writeintfile(tmp / "FAR.SUM", Kind::sum, INT32_MIN + 5, std::span(raw).first(60), {.last = INT32_MAX});
  name = "FAR.SUM";
  readdata::readrun1(first, first + 29, Table(cells, 6), name, "");
  EXPECT_EQ(msgs.lines(), (Lines{"Error reading file FAR.SUM", "[traceback] : ReadRun1"}));
  EXPECT_EQ(cells[0], miss);

  reseterror();
  testsupport::writefile(tmp / "HALF.SUM", std::string(18, '\0'));
  name = "HALF.SUM";
  readdata::readrun1(first, first, Table(cells, 6), name, "");
  EXPECT_EQ(msgs.lines(), (Lines{"Error reading file HALF.SUM", "[traceback] : ReadRun1"}));
}

TEST_F(ReaddataRun, FillingUsesTheMeansOfTheSameDayOfYear) {
  // Missing values inside the file, days before it, a day of year without
  // any value, and 31 December of a leap year (day 366) after the file.
  const struct {
    int32_t from, to;
  } ranges[] = {{seq(20, 12, 1999), seq(10, 1, 2000)},
                {first, first + ndays - 1},
                {seq(30, 12, 2004), seq(31, 12, 2005)}};
  readdata::state.rd_fillrunmissing = true;
  for (const auto& range : ranges) {
    const int32_t days = range.to - range.from + 1;
    std::vector<float> cells(static_cast<std::size_t>(days) * 6);
    std::string name = "SUP01.SUM";
    readdata::readrun1(range.from, range.to, Table(cells, 6), name, tmp.dir());
    ASSERT_TRUE(msgs.lines().empty()) << msgs.lines()[0];
    for (int32_t r = 0; r < days; ++r) {
      for (int c = 0; c < 6; ++c) {
        const float have = stored(range.from + r, c);
        const float want = have > -999.8f ? have : climate(doyof(range.from + r), c);
        ASSERT_EQ(cells[static_cast<std::size_t>(r * 6 + c)], want) << "day " << range.from + r << " col " << c;
      }
    }
  }
  EXPECT_EQ(climate(2, 1), miss);  // the case of a day of year without values occurred
  EXPECT_EQ(readdata::state.run.loads, 1);
  EXPECT_EQ(vorneutil::units.openedfiles, 0);

  // Switched off, the gaps stay.
  readdata::state.rd_fillrunmissing = false;
  std::vector<float> cells(6);
  std::string name = "SUP01.SUM";
  readdata::readrun1(first + 5, first + 5, Table(cells, 6), name, tmp.dir());
  EXPECT_EQ(cells[0], miss);
}

TEST_F(ReaddataRun, FillingAcrossACenturyYearThatIsNotALeapYear) {
  // 1899, 1900 and 1901 have 365 days each: day d of the file (0-based) is
  // day of year d % 365 + 1 and holds ten times that. 15 January 1901 (day
  // 730 + 14) is missing and takes the mean of 15 January 1899 and 1900:
  // 1.5; 1 March 1901 (day of year 60) has 6.0 on both earlier 1 Marches.
  const int32_t from = seq(1, 1, 1899);
  ASSERT_EQ(seq(31, 12, 1901) - from + 1, 3 * 365);
  const int32_t gaps[] = {730 + 14, 730 + 59};
  const auto data = testsupport::rawseries(3 * 365, 6, [&](int32_t d, int c) {
    if (c == 0 && (d == gaps[0] || d == gaps[1])) return -999;
    return (d % 365 + 1) * 10;
  });
  testsupport::writeintfile(tmp / "OLD01.SUM", Kind::sum, from, data);
  readdata::state.rd_fillrunmissing = true;
  std::vector<float> jan15(6), mar1(6);
  std::string name = "OLD01.SUM";
  readdata::readrun1(from + gaps[0], from + gaps[0], Table(jan15, 6), name, tmp.dir());
  readdata::readrun1(from + gaps[1], from + gaps[1], Table(mar1, 6), name, tmp.dir());
  ASSERT_TRUE(msgs.lines().empty()) << msgs.lines()[0];
  EXPECT_EQ(jan15[0], 1.5f);
  EXPECT_EQ(jan15[1], 1.5f);  // present: the day's own value
  EXPECT_EQ(mar1[0], 6.0f);
  EXPECT_EQ(readdata::fillrun1(15, 1, "OLD", "01", tmp.dir()), 1.5f);
}

TEST_F(ReaddataRun, TheBufferFollowsTheFileOnDisk) {
  readdata::state.rd_fillrunmissing = true;
  const int32_t day = first + 5;  // column 1 missing
  std::vector<float> cells(6);
  std::string name = "SUP01.SUM";
  readdata::readrun1(day, day, Table(cells, 6), name, "");
  EXPECT_EQ(cells[0], climate(doyof(day), 0));
  EXPECT_EQ(readdata::fillrun2(doyof(day), 1, name, ""), cells[0]);
  EXPECT_EQ(readdata::fillrun1(doyof(day), 1, "SUP", "01", ""), cells[0]);
  EXPECT_EQ(readdata::state.run.loads, 1);

  // Rewritten in place with the same size: reloaded, and the new value counts.
  raw[static_cast<std::size_t>(day + 366 - first) * 6] = 1500;  // 6 January 2001
  testsupport::writeintfile(tmp / "SUP01.SUM", Kind::sum, first, raw, {.factor = factor});
  const float before = cells[0];
  EXPECT_EQ(before, (2.97f + 8.52f + 14.07f) / 3.0f);
  readdata::readrun1(day, day, Table(cells, 6), name, "");
  EXPECT_EQ(readdata::state.run.loads, 2);
  EXPECT_NE(cells[0], before);
  // 6 January of 2001, 2002 and 2003 now hold 15.00, 8.52 and 14.07 (2000
  // is the gap).
  EXPECT_EQ(cells[0], (15.0f + 8.52f + 14.07f) / 3.0f);
  EXPECT_TRUE(msgs.lines().empty());
}

TEST_F(ReaddataRun, FillersDirectly) {
  const int32_t doy = 40;
  // A path inside the file name is kept when no directory is given.
  const std::string inside = tmp.dir() + "SUP01.SUM";
  {
    TempDir elsewhere;
    EXPECT_EQ(readdata::fillrun2(doy, 4, inside, ""), climate(doy, 3));
  }
  EXPECT_EQ(readdata::fillrun3(doy, 6, "SUP", 1, tmp.dir()), climate(doy, 5));
  EXPECT_EQ(readdata::fillrun1(367, 1, "SUP", "01", ""), miss);
  EXPECT_EQ(readdata::fillrun1(doy, 7, "SUP", "01", ""), miss);
  EXPECT_TRUE(msgs.lines().empty());

  EXPECT_EQ(readdata::fillrun3(doy, 1, "SUP", 100, ""), miss);
  EXPECT_EQ(msgs.lines(), (Lines{"FillInRunData : Subbasin numbers must be 0..99", "[traceback] : FillRun3"}));
  reseterror();
  EXPECT_EQ(readdata::fillrun3(doy, 1, "SUP", 9, tmp.dir()), miss);
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file " + tmp.dir() + "SUP09.SUM", "[traceback] : ReadRunDataForMissing",
                                 "[traceback] : FillRun1", "[traceback] : FillRun3"}));

  // A name outside the <lake><sub>.SUM pattern names no filling source.
  reseterror();
  std::filesystem::copy_file(tmp / "SUP01.SUM", tmp / "X.SUM");
  readdata::state.rd_fillrunmissing = true;
  std::vector<float> cells(6);
  std::string name = "X.SUM";
  readdata::readrun1(first + 5, first + 5, Table(cells, 6), name, "");
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file X.S.SUM", "[traceback] : ReadRunDataForMissing",
                                 "[traceback] : FillRun1", "[traceback] : FillRun2", "[traceback] : ReadRun1"}));
}

TEST_F(ReaddataRun, LoadingLeavesTheCallersUnitOpen) {
  ASSERT_TRUE(vorneutil::openunit(250, "SUP01.SUM", basin::OpenMode::read, 12));
  vorneutil::filewasopened(250);
  EXPECT_EQ(readdata::fillrun3(40, 2, "SUP", 1, ""), climate(40, 1));
  EXPECT_TRUE(vorneutil::fileisopen(250));
  EXPECT_EQ(vorneutil::units.openedfiles, 1);
  EXPECT_EQ(vorneutil::units.openedfileunits[0], 250);
  EXPECT_TRUE(msgs.lines().empty());
}

TEST_F(ReaddataRun, LoadingRefusesAFileLongerThanTheBuffer) {
  const int32_t days = readdata::maxdays + 1;
  testsupport::writeintfile(tmp / "SUP02.SUM", Kind::sum, first,
                            testsupport::rawseries(days, 6, [](int32_t, int) { return 1; }));
  EXPECT_EQ(readdata::fillrun3(1, 1, "SUP", 2, ""), miss);
  EXPECT_EQ(msgs.lines(), (Lines{"Invalid array index computed [Day =    36526]...",
                                 "[traceback] : ReadRunDataForMissing", "[traceback] : FillRun1",
                                 "[traceback] : FillRun3"}));
  // The next request loads again rather than using the refused file.
  reseterror();
  EXPECT_EQ(readdata::fillrun3(40, 2, "SUP", 1, ""), climate(40, 1));
}
