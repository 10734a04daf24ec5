#include "ketlin/ketlin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "basin/vorneutil.h"
#include "testsupport/datafiles.h"
#include "testsupport/diskfull.h"
#include "testsupport/lakefiles.h"
#include "testsupport/messages.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"
#include "testsupport/dates.h"

namespace fs = std::filesystem;
using testsupport::MessageCapture;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;

namespace {

using testsupport::seq;

// A runoff summary whose days hold the given runoffs (first value of six).
void writesum(const fs::path& p, int32_t first, const std::vector<int16_t>& runoff,
              std::optional<int32_t> last = std::nullopt) {
  std::vector<int16_t> raw;
  for (int16_t v : runoff) raw.insert(raw.end(), {v, 11, 12, 13, 14, 15});
  testsupport::IntHeader h;
  h.factor = 10;
  h.last = last;
  testsupport::writeintfile(p, basin::datafiles::Kind::sum, first, raw, h);
}

// The directory that holds FORECAST.CFG, with the St. Clair and Erie lake
// directories beside it.
struct Tree {
  TempDir tmp;
  fs::path stc = tmp / "stc";
  fs::path eri = tmp / "eri";
  Tree() {
    fs::create_directory(stc);
    fs::create_directory(eri);
    testsupport::writeforecastcfg(tmp / "FORECAST.CFG",
                                  std::map<int32_t, std::string>{{1, tmp.dir() + "sup/"},
                                                                 {5, stc.string() + "/"},
                                                                 {6, eri.string()}});
  }
  // Every subbasin one day of runoff 0 on the given day.
  void plain(int32_t day) {
    for (int k = 1; k <= 7; ++k) writesum(stc / ("STC0" + std::to_string(k) + ".SUM"), day, {0});
    writesum(eri / "ERI01.SUM", day, {0});
  }
};

const std::string header =
    "Subbasin runoff estimates from the Ovek for StClair and Detroit River tributaries\r\n"
    "The following rivers are associated with each subbasin.  Other rivers and\r\n"
    "streams may also be associated with each subbasin.\r\n"
    "STC01 = Black River, Mill Creek, Belle River\r\n"
    "STC02 = ??\r\n"
    "STC03 = Clinton River\r\n"
    "STC04 = ??\r\n"
    "STC05 = Ruscom River, Little River\r\n"
    "STC06 = Thames River\r\n"
    "STC07 = Sydenham River\r\n"
    "ERI01 = Rouge River\r\n"
    "\r\n";
const std::string columns =
    "Runoff values are in cubic feet per second.  Missing data = -999.99\r\n"
    "DD-MM-YYYY    STC01    STC02    STC03    STC04    STC05    STC06    STC07    ERI01\r\n";

}  // namespace

// Subbasins with different periods: the table runs from the earliest first
// day to the latest last day, each file's own days in its column, -999.99
// elsewhere; runoff 100 in STC01 is 12723.91 and 10000 overflows F9.2.
TEST(KetlinRun, UnionOfPeriodsAndTheWorkedValues) {
  MessageCapture cap;
  Tree t;
  const int32_t mar1 = seq(1, 3, 2005);
  writesum(t.stc / "STC01.SUM", mar1, {100, 10000});
  writesum(t.stc / "STC02.SUM", mar1 - 1, {0});
  writesum(t.stc / "STC03.SUM", mar1, {-999});  // stored as missing
  for (int k = 4; k <= 7; ++k) writesum(t.stc / ("STC0" + std::to_string(k) + ".SUM"), mar1, {1});
  writesum(t.eri / "ERI01.SUM", mar1 + 1, {100, -5});
  writefile(t.tmp / "Ketlin.txt", "an earlier table that is longer than the new one\r\n" + header);

  ASSERT_EQ(ketlin::run(), 0);
  EXPECT_TRUE(cap.lines().empty());
  EXPECT_EQ(readfile(t.tmp / "Ketlin.txt"),
            header +
                "StartDate =  2/28/2005\r\n"
                "EndDate   =  3/ 3/2005\r\n" +
                columns +
                "28- 2-2005  -999.99     0.00  -999.99  -999.99  -999.99  -999.99  -999.99  -999.99\r\n"
                " 1- 3-2005 12723.91  -999.99  -999.99     9.11    29.02   235.19   146.41  -999.99\r\n"
                " 2- 3-2005*********  -999.99  -999.99  -999.99  -999.99  -999.99  -999.99  6948.49\r\n"
                " 3- 3-2005  -999.99  -999.99  -999.99  -999.99  -999.99  -999.99  -999.99  -347.42\r\n");
}

TEST(KetlinRun, ConversionUsesTheSinglePrecisionDayLength) {
  // Only the float value of 1/86400 (not 1.157407E-5) gives .91.
  EXPECT_EQ(ketlin::flow(100, 3.113E9f), 12723.908203125f);
  EXPECT_EQ(ketlin::flow(-5, 1.70E9f), -347.42440795898438f);
}

// Every failure: the message, the traceback line, exit code 1, and the
// earlier Ketlin.txt left as it was.
TEST(KetlinRun, FailuresReportAndKeepTheEarlierTable) {
  struct Case {
    const char* what;
    void (*spoil)(Tree&);
    std::vector<std::string> messages;  // "%" stands for the tree's directory
    bool tabledirectory = false;  // spoil put a directory in the table's place
    rlim_t diskfull = 0;          // when not 0: no file grows beyond this many bytes
  };
  const std::vector<Case> cases{
      {"no FORECAST.CFG", [](Tree& t) { fs::remove(t.tmp / "FORECAST.CFG"); },
       {"Error opening forecast configuration file", "[traceback] : Ketlin..."}},
      {"a summary file missing", [](Tree& t) { fs::remove(t.stc / "STC03.SUM"); },
       {"Ketlin: Error opening file %stc/STC03.SUM", "[traceback] : Ketlin..."}},
      {"header cut short", [](Tree& t) { writefile(t.eri / "ERI01.SUM", std::string(14, '\0')); },
       {"Ketlin: Error reading file %eri/ERI01.SUM", "[traceback] : Ketlin..."}},
      {"days missing after the header",
       [](Tree& t) { writesum(t.stc / "STC07.SUM", seq(1, 1, 2000), {1, 2}, seq(5, 1, 2000)); },
       {"Ketlin: Error reading file %stc/STC07.SUM", "[traceback] : Ketlin..."}},
      {"period too long",
       [](Tree& t) { writesum(t.stc / "STC02.SUM", seq(1, 1, 1700), {1}, seq(1, 1, 1700)); },
       {"Ketlin: Period of the summary files is longer than 100000 days",
        "[traceback] : Ketlin..."}},
      {"Ketlin.txt cannot be replaced",
       [](Tree& t) {
         fs::remove(t.tmp / "Ketlin.txt");
         fs::create_directory(t.tmp / "Ketlin.txt");
       },
       {"Ketlin: Error writing file Ketlin.txt", "[traceback] : Ketlin..."},
       true},
      {"the disk fills while the table is written", [](Tree&) {},
       {"Ketlin: Error writing file Ketlin.txt", "[traceback] : Ketlin..."},
       false,
       300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageCapture cap;
    Tree t;
    t.plain(seq(1, 1, 2000));
    writefile(t.tmp / "Ketlin.txt", "earlier\r\n");
    c.spoil(t);
    {
      std::optional<testsupport::DiskFull> full;
      if (c.diskfull > 0) full.emplace(c.diskfull);
      EXPECT_EQ(ketlin::run(), 1);
    }
    std::vector<std::string> expected;
    for (std::string m : c.messages) {
      if (const auto at = m.find('%'); at != std::string::npos) m.replace(at, 1, t.tmp.dir());
      expected.push_back(m);
    }
    EXPECT_EQ(cap.lines(), expected);
    // The earlier table is still there: the directory standing in its place,
    // or the file with its old contents.
    const fs::path table = t.tmp / "Ketlin.txt";
    ASSERT_TRUE(fs::exists(fs::symlink_status(table)));
    if (c.tabledirectory) {
      EXPECT_TRUE(fs::is_directory(table));
    } else {
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(table)));
      EXPECT_EQ(readfile(table), "earlier\r\n");
    }
  }
}

// An exception (the message sink out of memory while the program reports
// a missing FORECAST.CFG) ends the program as any failure: its message and
// the traceback.
TEST(KetlinRun, AnExceptionEndsItAsAFailure) {
  TempDir tmp;
  int code = -1;
  {
    const testsupport::ThrowingSink sink;
    EXPECT_NO_THROW(code = ketlin::run());
  }
  EXPECT_EQ(code, 1);
  const std::vector<std::string>& seen = testsupport::ThrowingSink::lines();
  ASSERT_EQ(seen.size(), 3u) << testing::PrintToString(seen);
  EXPECT_EQ(seen[1], "Ketlin: Out of memory");
  EXPECT_EQ(seen[2].rfind("[traceback] : ", 0), 0u) << seen[2];
}

// The built program: the table and exit code 0, then exit code 1 and the
// messages on the console when a summary file is missing.
TEST(KetlinProgram, ExitCodes) {
  const char* bin = std::getenv("GLF_BIN");
  if (!bin) GTEST_SKIP() << "GLF_BIN is set by ctest";
  Tree t;
  t.plain(seq(31, 12, 1999));
  const auto runit = [&t] { return testsupport::runprogram("ketlin", {}, t.tmp.path(), t.tmp / "out.txt"); };
  ASSERT_EQ(runit(), 0);
  EXPECT_EQ(testsupport::readlines(t.tmp / "Ketlin.txt").at(16),
            "31-12-1999     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00");
  EXPECT_EQ(readfile(t.tmp / "out.txt"), "");

  fs::remove(t.eri / "ERI01.SUM");
  EXPECT_EQ(runit(), 1);
  EXPECT_EQ(readfile(t.tmp / "out.txt"), " Ketlin: Error opening file " + t.tmp.dir() +
                                             "eri/ERI01.SUM\n [traceback] : Ketlin...\n");
}
