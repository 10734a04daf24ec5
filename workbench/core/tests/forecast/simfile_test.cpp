/*
 * Tests for writing and reading SIMULATE, the text file holding a forecast's start date, partial
 * historical start, forecast date, length and historical start years. MakeNewSimulateFile writes
 * the one-lake form and reports through a message, a status number and a status sender.
 * ReadSimulateFile fills a TSimFileInfo from either that form or an older multi-lake form, and
 * GetSimFileFcstStartDate returns just the forecast start. The fixture fixes today at 28 February
 * 2014 and collects every status line in log, so tests check both the bytes written and what was
 * reported.
 */
#include "tarv/forecast/simfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "tarv/common/mydates.h"
#include "testsupport/lakefiles.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"
#include "testsupport/dates.h"

namespace tarv {
namespace {

namespace fs = std::filesystem;
using testsupport::readfile;
using testsupport::seq;
using testsupport::writefile;
using Lines = std::vector<std::string>;

class SimFile : public ::testing::Test {
 protected:
  testsupport::TempDir tmp;
  Lines log;
  // Each status line sent is kept in order, so a test can compare the whole log.
  StatusSender send = [this](const std::string& m) { log.push_back(m); };
  // A fixed clock makes the "Date of forecast" line predictable.
  TodayClock today = [] { return seq(28, 2, 2014); };
  std::string sim() const { return tmp.dir() + "SIMULATE"; }

  // A year list of 100 entries with three years above 0.
  static std::vector<std::int32_t> years() {
    std::vector<std::int32_t> y(100, -1);
    y[0] = 1951;
    y[1] = 0;
    y[40] = 1948;
    y[99] = 2003;
    return y;
  }
};

// The lake name is upper-cased with its padding kept, dates run day month year, the partial
// historical start is day month only, and every line ends in CRLF.
const std::string goldenone =
    "SUPERIOR  \r\n"
    " 01 03 2014     Forecast start date\r\n"
    " 04 07          Partial Historical start date\r\n"
    " 28 02 2014     Date of forecast\r\n"
    "   12        Forecast length (months)\r\n"
    "   3         Number of Simulation Time Series/ Historical Start Years\r\n"
    "1951\r\n"
    "1948\r\n"
    "2003\r\n";

TEST_F(SimFile, WritesTheOneLakeForm) {
  // The old content is longer than the new file, so the check below also shows that no tail of it
  // is left behind.
  writefile(tmp / "SIMULATE", "old content that is longer than the new file will be ...");
  // msg and num start dirty to show that success sets them to "" and 0.
  std::string msg = "x";
  std::int32_t num = 5;
  // "07/04" is month/day: it becomes the line " 04 07", day 4 of July.
  MakeNewSimulateFile(sim(), "Superior  ", seq(1, 3, 2014), "07/04", 12, years(), msg, num, send, today);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(num, 0);
  EXPECT_EQ(log, Lines{"Building SIMULATE file: [" + sim() + "]"});
  EXPECT_EQ(readfile(tmp / "SIMULATE"), goldenone);

  // The fixtures' independent writer agrees.
  testsupport::Simulate s;
  s.lakename = "Superior";
  s.fcststart = {1, 3, 2014};
  s.phsday = 4;
  s.phsmonth = 7;
  s.fcstdate = {28, 2, 2014};
  s.years = {1951, 1948, 2003};
  EXPECT_EQ(readfile(tmp / "SIMULATE"), testsupport::crlf(testsupport::simulatelines(s)));

  // "MatchFcstStart" in any case copies the forecast start's day and month.
  MakeNewSimulateFile(sim(), "Superior  ", seq(15, 6, 2014), "matchfcststart", 3, std::vector<std::int32_t>{}, msg,
                      num, send, today);
  EXPECT_EQ(testsupport::readlines(tmp / "SIMULATE"),
            (Lines{"SUPERIOR  ", " 15 06 2014     Forecast start date", " 15 06          Partial Historical start date",
                   " 28 02 2014     Date of forecast", "    3        Forecast length (months)",
                   "   0         Number of Simulation Time Series/ Historical Start Years"}));
}

TEST_F(SimFile, WriteFailure) {
  std::string msg;
  std::int32_t num = 0;
  // The parent directory does not exist; the writer reports failure and does not create it.
  const std::string bad = tmp.dir() + "nodir/SIMULATE";
  MakeNewSimulateFile(bad, "SUPERIOR", seq(1, 3, 2014), "07/04", 12, years(), msg, num, send, today);
  EXPECT_NE(num, 0);
  EXPECT_EQ(msg, "Error creating SIMULATE file [" + bad + "]");
  EXPECT_FALSE(fs::exists(tmp / "nodir"));
}

TEST_F(SimFile, ReadsBothForms) {
  writefile(tmp / "SIMULATE", goldenone);
  TSimFileInfo info;
  ASSERT_TRUE(ReadSimulateFile(sim(), info, send));
  TSimFileInfo expect;
  expect.NumLakes = 1;
  expect.LakeNames[1] = "SUPERIOR  ";
  expect.FStartSeq = seq(1, 3, 2014);
  // The partial historical start has no year in the file; it is read as that day and month of the
  // year 2000.
  expect.HStartSeq = seq(4, 7, 2000);
  expect.TodaysSeq = seq(28, 2, 2014);
  expect.FcstLen = 12;
  expect.NumYears = 3;
  // LakeNames and ScenYears are 1-based.
  expect.ScenYears[1] = 1951;
  expect.ScenYears[2] = 1948;
  expect.ScenYears[3] = 2003;
  EXPECT_EQ(info, expect);
  std::int32_t start = 0;
  EXPECT_EQ(GetSimFileFcstStartDate(sim(), start, send), 0);
  EXPECT_EQ(start, seq(1, 3, 2014));

  // The older multi-lake form, LF line ends and no line end at the close.
  writefile(tmp / "simulate",
            "  2\nSUPERIOR\nMICHIGAN\n 15 06 2013\n 01 05\n 14 06 2013\n   18\n  2\n1950\n1999");
  ASSERT_TRUE(ReadSimulateFile(tmp.dir() + "simulate", info, send));
  EXPECT_EQ(info.NumLakes, 2);
  EXPECT_EQ(info.LakeNames[1], "SUPERIOR");
  EXPECT_EQ(info.LakeNames[2], "MICHIGAN");
  EXPECT_EQ(info.FStartSeq, seq(15, 6, 2013));
  EXPECT_EQ(info.HStartSeq, seq(1, 5, 2000));
  EXPECT_EQ(info.TodaysSeq, seq(14, 6, 2013));
  EXPECT_EQ(info.FcstLen, 18);
  EXPECT_EQ(info.NumYears, 2);
  EXPECT_EQ(info.ScenYears[2], 1999);
  EXPECT_TRUE(log.empty());
}

TEST_F(SimFile, ReadFailures) {
  const std::string error = "Error reading from " + sim();
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"ends before its last year", goldenone.substr(0, goldenone.size() - 6)},
      {"ends within the length line", goldenone.substr(0, 140)},
      {"a year that is not a number", "STC\r\n 01 03 2014\r\n 04 07\r\n 28 02 2014\r\n   12\r\n   1\r\n19x1\r\n"},
      {"a blank year", "STC\r\n 01 03 2014\r\n 04 07\r\n 28 02 2014\r\n   12\r\n   1\r\n    \r\n"},
      {"a date in year 0", "STC\r\n 01 03    0\r\n 04 07\r\n 28 02 2014\r\n   12\r\n   0\r\n"},
      {"a blank length", "STC\r\n 01 03 2014\r\n 04 07\r\n 28 02 2014\r\n     \r\n   0\r\n"},
      {"101 years", "STC\r\n 01 03 2014\r\n 04 07\r\n 28 02 2014\r\n   12\r\n 101\r\n"},
      {"a negative count of years", "STC\r\n 01 03 2014\r\n 04 07\r\n 28 02 2014\r\n   12\r\n  -1\r\n"},
      {"11 lakes", " 11\r\n"},
      {"an empty file", ""},
  };
  // Each case must fail with exactly one "Error reading from" line and leave info as it was, so
  // fields are only filled once the whole file has been read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writefile(tmp / "SIMULATE", c.bytes);
    log.clear();
    TSimFileInfo info;
    // 77 is a marker: any partial fill before the failure would change it.
    info.FcstLen = 77;
    EXPECT_FALSE(ReadSimulateFile(sim(), info, send));
    EXPECT_EQ(log, Lines{error});
    EXPECT_EQ(info.FcstLen, 77);
    std::int32_t start = 5;
    // The start-date reader fails on the same files with -1 and leaves its output untouched.
    EXPECT_EQ(GetSimFileFcstStartDate(sim(), start, send), -1);
    EXPECT_EQ(start, 5);
  }
  // A file that cannot be opened: the caller reports.
  log.clear();
  TSimFileInfo info;
  std::int32_t start = 0;
  // A file that cannot be opened fails without a status line from either reader, so the caller
  // writes its own message.
  EXPECT_FALSE(ReadSimulateFile(tmp.dir() + "NONE", info, send));
  EXPECT_EQ(GetSimFileFcstStartDate(tmp.dir() + "NONE", start, send), -1);
  EXPECT_TRUE(log.empty());
  // A signed first line is a lake name, not a count; 100 years are allowed.
  std::string hundred = "+2\r\n 01 03 2014\r\n 04 07\r\n 28 02 2014\r\n   12\r\n 100\r\n";
  for (int i = 0; i < 100; ++i) hundred += std::to_string(1900 + i) + "\r\n";
  writefile(tmp / "SIMULATE", hundred);
  ASSERT_TRUE(ReadSimulateFile(sim(), info, send));
  EXPECT_EQ(info.NumLakes, 1);
  EXPECT_EQ(info.LakeNames[1], "+2");
  // Years 1900 to 1999 fill ScenYears[1] to ScenYears[100].
  EXPECT_EQ(info.ScenYears[100], 1999);
}

// The basin data library's reader (used by the outlook programs) reads what
// the workbench writes.
TEST_F(SimFile, TheLibrarysReaderReadsWhatTheWorkbenchWrites) {
  std::string msg;
  std::int32_t num = 0;
  MakeNewSimulateFile(sim(), "Superior  ", seq(1, 3, 2014), "07/04", 12, years(), msg, num, send, today);
  ASSERT_EQ(num, 0);
  testsupport::MessageCapture msgs;
  // The library reads SIMULATE from the lake directory held in its global state, set here to the
  // temporary directory.
  fcstutil::state.thislakedir = tmp.dir();
  std::string bns;
  std::int32_t fcststart = 0, phsday = 0, phsmonth = 0, fcstdate = 0, fcstlength = 0, n = 0;
  std::vector<std::int32_t> ys;
  fcstutil::readsimulatefile(bns, fcststart, phsday, phsmonth, fcstdate, fcstlength, n, ys);
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_TRUE(msgs.lines().empty());
  // The library gives the basin as "SUP" from the written name "SUPERIOR  ", and the partial
  // historical start as a separate day and month.
  EXPECT_EQ(bns, "SUP");
  EXPECT_EQ(fcststart, seq(1, 3, 2014));
  EXPECT_EQ(phsday, 4);
  EXPECT_EQ(phsmonth, 7);
  EXPECT_EQ(fcstdate, seq(28, 2, 2014));
  EXPECT_EQ(fcstlength, 12);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ys, (std::vector<std::int32_t>{1951, 1948, 2003}));
  // The library's global state is reset so later tests start from it afresh.
  testsupport::resetcore();
}

}  // namespace
}  // namespace tarv
