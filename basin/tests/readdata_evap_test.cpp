/*
 * Checks the evaporation readers of readdata. readevap1 reads one named file, readevap2 reads a
 * lake's historical ZSEVAP file together with its provisional ZSEVAPPR file, and readevpchoose
 * picks between them from the files that exist. Each fills a Table of float rows, one row per
 * requested day, and a spare row after the last day comes back missing. Failures are compared as
 * the exact lines MessageCapture collects, innermost traceback first, plus the global errorprocess
 * level. units.openedfiles at 0 shows the readers left no unit open.
 */
#include <gtest/gtest.h>

#include "basin/errorprocess.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"
#include "testsupport/datafiles.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"

using readdata::Table;
using testsupport::MessageCapture;
using testsupport::TempDir;
using Lines = std::vector<std::string>;

namespace {

// Missing value the readers write for days or columns they have no data for.
constexpr float miss = -999.9f;
constexpr int32_t jan1st = 730426;  // 1/1/2000

// Day d of a file stores tag + d in column 1 and plain values elsewhere.
std::vector<float> evapdays(int32_t n, float tag) {
  // Column 0 holds tag + day, so a row shows which file and which day it came from; for example,
  // day 3 of a historical file reads 1003. Columns 5 and 13 hold 0.5, the rest 1.0.
  return testsupport::realseries(n, 16, [tag](int32_t d, int c) {
    return c == 0 ? tag + static_cast<float>(d) : c == 5 || c == 13 ? 0.5f : 1.0f;
  });
}

struct EvapFiles : ::testing::Test {
  MessageCapture msgs;
  TempDir tmp;
  // Only the captured lines and the error level are cleared, so one test can check several failing
  // calls in a row.
  void reseterror() {
    msgs.clear();
    errorprocess::state.errorlevel = 0;
  }
};

}  // namespace

using ReaddataEvap = EvapFiles;

TEST_F(ReaddataEvap, ConversionsOfOneDay) {
  const std::vector<float> stored{
      0.25f, 4.0f, 3.0f, 9.0f,  5.0f,     0.35f,     120.0f, -15.5f,
      -60.0f, -40.25f, -10.0f, 2.5f, -3.0f, 0.000005f, 7.0f, 2.0E17f};
  std::vector<float> twodays = stored;
  twodays.insert(twodays.end(), stored.begin(), stored.end());
  // Column 13 is 0.5 on day 2 only; on day 1 its value of 0.000005 counts as no ice.
  twodays[16 + 13] = 0.5f;  // ice on the second day
  testsupport::writeevapfile(tmp / "ZSEV2001.INT", jan1st, twodays);
  // The table has 17 columns for 16 stored values, so the last column must come back missing
  // rather than keep 7.0.
  std::vector<float> cells(2 * 17, 7.0f);
  readdata::readevap1(jan1st, jan1st + 1, Table(cells, 17), "ZSEV2001.INT", tmp.dir());
  ASSERT_TRUE(msgs.lines().empty());
  // Column 11 becomes the sum of stored columns 6 to 11: 120 − 15.5 − 60 − 40.25 − 10 + 2.5 =
  // −3.25.
  const float flux = 120.0f + -15.5f + -60.0f + -40.25f + -10.0f + 2.5f;
  // Columns 5 and 13 are scaled by 100 (0.35 becomes 35). Without ice, column 12 is set to 0.
  const std::vector<float> want{0.25f,  4.0f,   3.0f, 9.0f, 5.0f, 35.0f, 120.0f, -15.5f, -60.0f,
                                -40.25f, -10.0f, flux, 0.0f, 0.000005f * 100.0f, 7.0f, 2.0f, miss};
  EXPECT_EQ(std::vector<float>(cells.begin(), cells.begin() + 17), want);
  EXPECT_EQ(cells[17 + 12], -3.0f);  // with ice the ice temperature stays
  EXPECT_EQ(cells[17 + 13], 50.0f);
  EXPECT_EQ(vorneutil::units.openedfiles, 0);
}

TEST_F(ReaddataEvap, HistoricalAndProvisionalFiles) {
  // ZSEVAP covers days 0..19, ZSEVAPPR days 15..29 (overlapping) for SUP;
  // for ERI the provisional file starts at day 25, leaving a gap 20..24.
  testsupport::writeevapfile(tmp / "ZSEVAP.SUP", jan1st, evapdays(20, 1000.0f));
  testsupport::writeevapfile(tmp / "ZSEVAPPR.SUP", jan1st + 15, evapdays(15, 2000.0f));
  testsupport::writeevapfile(tmp / "ZSEVAP.ERI", jan1st, evapdays(20, 1000.0f));
  // The name is in lower case, yet the provisional file is still found.
  testsupport::writeevapfile(tmp / "zsevappr.eri", jan1st + 25, evapdays(5, 2000.0f));
  // Reference values: for SUP, days 15–19 come from the provisional file although the historical
  // file also holds them.
  const auto expect = [](const std::string& lake, int32_t d) {
    const int32_t provfirst = lake == "SUP" ? 15 : 25;
    if (d >= provfirst && d < 30) return 2000.0f + static_cast<float>(d - provfirst);
    if (d >= 0 && d < 20) return 1000.0f + static_cast<float>(d);
    return miss;
  };
  const struct {
    int32_t from, to;
  } ranges[] = {{-10, -1}, {-3, 35}, {10, 18}, {31, 40}, {5, 4}};
  for (const std::string lake : {"SUP", "ERI"}) {
    for (const auto& r : ranges) {
      const int32_t days = std::max(r.to - r.from + 1, 0);
      // One spare row past the requested days is prefilled with 5.0, so the test sees it set to
      // missing.
      std::vector<float> cells(static_cast<std::size_t>(days + 1) * 16, 5.0f);
      readdata::readevpchoose(jan1st + r.from, jan1st + r.to, Table(cells, 16), lake, tmp.dir());
      ASSERT_TRUE(msgs.lines().empty()) << msgs.lines()[0];
      for (int32_t i = 0; i <= days; ++i) {
        const float want = i < days ? expect(lake, r.from + i) : miss;
        EXPECT_EQ(cells[static_cast<std::size_t>(i) * 16], want) << lake << " day " << r.from + i;
      }
    }
  }
  EXPECT_EQ(vorneutil::units.openedfiles, 0);
}

TEST_F(ReaddataEvap, ChoosingTheFile) {
  testsupport::writeevapfile(tmp / "ZSEV2001.INT", jan1st, evapdays(3, 3000.0f));
  testsupport::writeevapfile(tmp / "ZSEVAP.MIC", jan1st, evapdays(3, 1000.0f));
  std::vector<float> cells(16);
  // A name matching an existing file in any case is read as that single file; 3001 is tag 3000
  // plus day 1.
  readdata::readevpchoose(jan1st + 1, jan1st + 1, Table(cells, 16), "zsev2001.int", tmp.dir());
  EXPECT_EQ(cells[0], 3001.0f);

  // The pair needs both files, whatever days are asked for.
  readdata::readevpchoose(jan1st, jan1st, Table(cells, 16), "MIC", tmp.dir());
  // The missing provisional file is named with the directory in front, and the traceback runs from
  // ReadEvap2 out to ReadEvpChoose.
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file " + tmp.dir() + "ZSEVAPPR.MIC", "[traceback] : ReadEvap2",
                                 "[traceback] : ReadEvpChoose"}));
  reseterror();
  readdata::readevpchoose(jan1st, jan1st, Table(cells, 16), "ONT", tmp.dir());
  // Neither a file named ONT nor ZSEVAP.ONT exists, so both candidate paths are listed and the
  // error level becomes 1.
  EXPECT_EQ(msgs.lines(), (Lines{"ReadEvpChoose : Unable to find ZSEVAP-format file.", "Option 1 = " + tmp.dir() + "ONT",
                                 "Option 2 = " + tmp.dir() + "ZSEVAP.ONT", "[traceback] : ReadEvpChoose"}));
  EXPECT_EQ(errorprocess::state.errorlevel, 1);

  // Too few rows: refused before any file is touched, the table untouched.
  reseterror();
  cells.assign(16, 5.0f);
  // Two days are asked for, but the 16-column table has only one row.
  readdata::readevpchoose(jan1st, jan1st + 1, Table(cells, 16), "ONT", tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"ReadEvpChoose: Date range too large for array dimensions", "[traceback] : ReadEvpChoose"}));
  EXPECT_EQ(cells[0], 5.0f);
}

TEST_F(ReaddataEvap, FailuresOfTheTwoReaders) {
  std::vector<float> cells(16 * 2);
  // Two rows for three days is refused with the range message alone, so the empty directory is
  // never used.
  readdata::readevap1(jan1st, jan1st + 2, Table(cells, 16), "ZSEV2001.INT", "");
  EXPECT_EQ(msgs.lines(), (Lines{"ReadEvap1: Date range too large for array dimensions", "[traceback] : ReadEvap1"}));
  reseterror();
  readdata::readevap2(jan1st, jan1st + 2, Table(cells, 16), "SUP", "");
  EXPECT_EQ(msgs.lines(), (Lines{"ReadEvap2: Date range too large for array dimensions", "[traceback] : ReadEvap2"}));

  // 36526 rows would hold the 36526 days asked for, yet both readers refuse: they share a fixed
  // day limit apart from the table size.
  std::vector<float> big(16 * 36526);
  for (auto reader : {readdata::readevap1, readdata::readevap2}) {
    reseterror();
    reader(jan1st, jan1st + 36525, Table(big, 16), "X", "");
    EXPECT_EQ(msgs.lines().at(0), "Number of days requested in ReadEvapData() exceeded array limits");
  }

  // Messages name the file as the caller gave it; a file shorter than its
  // header promises keeps the days it has.
  reseterror();
  readdata::readevap1(jan1st, jan1st, Table(cells, 16), "zsev2001.int", tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file zsev2001.int", "[traceback] : ReadEvap1"}));
  reseterror();
  // The header promises six days but only one is written. Reading day 2 fails, and the day already
  // read stays in the table.
  testsupport::writeevapfile(tmp / "CUT.INT", jan1st, evapdays(1, 10.0f), jan1st + 5);
  readdata::readevap1(jan1st, jan1st + 1, Table(cells, 16), "CUT.INT", "");
  EXPECT_EQ(msgs.lines(), (Lines{"Error reading file CUT.INT", "[traceback] : ReadEvap1"}));
  EXPECT_EQ(cells[0], 10.0f);
  EXPECT_EQ(cells[16], miss);
}
