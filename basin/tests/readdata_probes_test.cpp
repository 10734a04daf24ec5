/*
 * Exercises the readdata start/end probes against data files written into a fixture temp
 * directory. getse1 reads the first and last day of a named file of a given type, getse2 finds the
 * layout from the content, getse3 and getse4 build the file name, and the getstartend functions
 * probe one subbasin. Each test checks the returned days, the captured messages (error text, then
 * traceback lines from the innermost call outward), errorprocess::state.errorlevel, and that
 * vorneutil's unit bookkeeping ends with nothing open. Failing calls are separated by clearing
 * messages and resetting the error level.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "basin/errorprocess.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"
#include "testsupport/datafiles.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"

using basin::datafiles::Kind;
using testsupport::IntHeader;
using testsupport::MessageCapture;
using testsupport::TempDir;
using Lines = std::vector<std::string>;

namespace {

// First day of most files written here; expected last days are offsets from it, e.g. a 30-day file
// ends at jan1st2000 + 29.
constexpr int32_t jan1st2000 = 730426;

// Meteorology days that every probe but its own refuses.
std::vector<int16_t> metdays(int32_t n, int16_t x1 = 100, int16_t x2 = 200) {
  // Three values per day, x1, x2 and 50, for every day; the day-test cases below overwrite one
  // day.
  return testsupport::rawseries(n, 3, [&](int32_t, int c) { return c == 0 ? x1 : c == 1 ? x2 : 50; });
}
std::vector<int16_t> mddays(int32_t n) {
  // Four constant values per day with the first above the second; GetSE2RefusesFilesOfNoKind
  // breaks that order.
  return testsupport::rawseries(n, 4, [](int32_t, int c) { return std::array{200, 100, 50, 5}[c]; });
}
std::vector<int16_t> sumdays(int32_t n) {
  // Six values per day growing with day and column, e.g. day 3, column 2 holds 23.
  return testsupport::rawseries(n, 6, [](int32_t d, int c) { return 10 * c + d; });
}
std::vector<float> evapdays(int32_t n) {
  // Sixteen floats per day, 1.0 except columns 5 and 13 at 0.5.
  return testsupport::realseries(n, 16, [](int32_t, int c) { return c == 5 || c == 13 ? 0.5 : 1.0; });
}

// Probes called without a directory are still expected to find files written under tmp; tmp.dir()
// is the prefix that appears in error messages.
struct ProbeFixture : ::testing::Test {
  MessageCapture msgs;
  TempDir tmp;
};

}  // namespace

using ReaddataProbes = ProbeFixture;

// Each header's last day is set apart from the three days written, so the expected result shows
// getse1 takes it from where each layout stores it rather than counting records. Mixed-case names
// and types still match.
TEST_F(ReaddataProbes, GetSE1ReadsTheLastDayWhereEachLayoutKeepsIt) {
  testsupport::writeintfile(tmp / "SUP01.CLM", Kind::nnclm, jan1st2000, metdays(3), {.last = 730500});
  testsupport::writeintfile(tmp / "SUPMD.PRV", Kind::mdprv, jan1st2000, mddays(3), {.last = 730501});
  testsupport::writeintfile(tmp / "SUPALL.SUM", Kind::sum, jan1st2000, sumdays(3), {.last = 730502});
  testsupport::writeevapfile(tmp / "ZSEVAP.SUP", jan1st2000, evapdays(3), 730503);
  const struct {
    const char* file;
    const char* type;
    int32_t last;
  } cases[] = {{"SUP01.CLM", "NNCLM", 730500},   {"supmd.prv", "MDprv", 730501},
               {"SUPALL.SUM", "Sum", 730502},    {"ZSEVAP.SUP", "zsevap", 730503}};
  for (const auto& c : cases) {
    int32_t first = 0;
    int32_t last = 0;
    readdata::getse1(c.file, c.type, first, last, tmp.dir());
    EXPECT_EQ(first, jan1st2000) << c.file;
    EXPECT_EQ(last, c.last) << c.file;
  }
  EXPECT_TRUE(msgs.lines().empty());
  // Every unit getse1 opens is closed again.
  EXPECT_EQ(vorneutil::units.openedfiles, 0);
}

TEST_F(ReaddataProbes, GetSE1Failures) {
  int32_t first = 0;
  int32_t last = 0;
  // "CLM" alone is not a recognised type; first is still overwritten with 3652001.
  readdata::getse1("SUP01.CLM", "CLM", first, last);
  EXPECT_EQ(msgs.lines(), (Lines{"Unknown file type specified to GetStartEnd()", "[traceback] : GetSE1"}));
  EXPECT_EQ(first, 3652001);

  msgs.clear();
  // The previous failure left the error level set, and a level already set changes later calls'
  // output.
  errorprocess::state.errorlevel = 0;
  readdata::getse1("SUP01.CLM", "NNCLM", first, last, tmp.dir());
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file " + tmp.dir() + "SUP01.CLM", "[traceback] : GetSE1"}));

  // Record 1 only: the first day is kept, the last stays 1/1/9999.
  testsupport::writefile(tmp / "SUP02.CLM", testsupport::readfile(tmp / "SUP02.CLM") + std::string("\x00\x00\x3a\x25\x0b\x00", 6));
  msgs.clear();
  errorprocess::state.errorlevel = 0;
  // The lower-case name comes back upper-cased in the message, so the name is upper-cased before
  // opening.
  readdata::getse1("sup02.clm", "NNCLM", first, last);
  EXPECT_EQ(msgs.lines(), (Lines{"Error reading file SUP02.CLM", "[traceback] : GetSE1"}));
  EXPECT_EQ(first, jan1st2000);
  EXPECT_EQ(last, 3652001);
  // A read failure sets the error level to 1.
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
}

TEST_F(ReaddataProbes, GetSE2FindsTheKindFromTheContent) {
  testsupport::writeintfile(tmp / "SUP03.PRV", Kind::nnprv, jan1st2000, metdays(30));
  testsupport::writeintfile(tmp / "SUPMD.PRV", Kind::mdprv, jan1st2000, mddays(30));
  testsupport::writeintfile(tmp / "SUP03.SUM", Kind::sum, jan1st2000, sumdays(30), {.factor = 50});
  auto ev = evapdays(30);
  ev[16 * 3 + 2] = std::numeric_limits<float>::quiet_NaN();  // unordered values pass
  testsupport::writeevapfile(tmp / "ZSEVAPPR.SUP", jan1st2000, ev);
  // No day records, only a header whose last day equals the first.
  testsupport::writeintfile(tmp / "ONEDAY.CLM", Kind::nnclm, jan1st2000, {}, {.last = jan1st2000});
  for (const char* file : {"SUP03.PRV", "SUPMD.PRV", "SUP03.SUM", "ZSEVAPPR.SUP"}) {
    int32_t first = 0;
    int32_t last = 0;
    readdata::getse2(file, first, last, tmp.dir());
    EXPECT_EQ(first, jan1st2000) << file;
    EXPECT_EQ(last, jan1st2000 + 29) << file;
  }
  int32_t first = 0;
  int32_t last = 0;
  readdata::getse2("ONEDAY.CLM", first, last);  // T = F: the header alone decides
  EXPECT_EQ(last, jan1st2000);
  // Probing other layouts meets nonsense day numbers without a word to the user.
  EXPECT_TRUE(msgs.lines().empty());
  // Probing layouts that do not fit leaves no error level, open file or connected unit behind.
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_EQ(vorneutil::units.openedfiles, 0);
  EXPECT_TRUE(vorneutil::units.connected.empty());
}

TEST_F(ReaddataProbes, GetSE2DayTestsOfTheSixByteProbe) {
  // A bad day among the first 20 (of 30) refuses the file, the 21st is not
  // tested, and in a 5-day file the record of the last day is not tested.
  // The missing code takes no part in the order of the first two values.
  const struct {
    int32_t days;
    int32_t bad;
    int16_t x1, x2, x3;
    // Whether getse2 should accept the file after the change.
    bool match;
  } cases[] = {
      {30, 19, 300, 200, 50, false}, {30, 20, 300, 200, 50, true},  {5, 4, 300, 200, 50, true},
      {30, 0, 100, 200, -1, false},  {30, 0, 100, 200, -9999, true}, {30, 3, 500, -9999, 0, true},
      {30, 3, -9999, -500, 0, true}, {30, 3, 100, 10001, 0, false},  {30, 3, -10000, 0, 0, false},
  };
  for (const auto& c : cases) {
    auto raw = metdays(c.days);
    // The bad day's three values sit at raw[bad * 3 + column], e.g. bad 19 writes raw[57..59].
    raw[static_cast<std::size_t>(c.bad) * 3 + 0] = c.x1;
    raw[static_cast<std::size_t>(c.bad) * 3 + 1] = c.x2;
    raw[static_cast<std::size_t>(c.bad) * 3 + 2] = c.x3;
    testsupport::writeintfile(tmp / "T.CLM", Kind::nnclm, jan1st2000, raw);
    msgs.clear();
    errorprocess::state.errorlevel = 0;
    int32_t first = -1;
    int32_t last = -1;
    readdata::getse2("T.CLM", first, last);
    // Labels any failure below with the case being checked.
    SCOPED_TRACE(testing::Message() << "day " << c.bad << " " << c.x1 << " " << c.x2 << " " << c.x3);
    if (c.match) {
      EXPECT_TRUE(msgs.lines().empty());
      EXPECT_EQ(last, jan1st2000 + c.days - 1);
    } else {
      EXPECT_EQ(msgs.lines(), (Lines{"Specified file does not match recognized types in GetStartEnd()",
                                     "[traceback] : GetSE2"}));
      // On refusal both outputs are set to 0, replacing their starting -1.
      EXPECT_EQ(first, 0);
      EXPECT_EQ(last, 0);
    }
  }
}

TEST_F(ReaddataProbes, GetSE2RefusesFilesOfNoKind) {
  auto md = mddays(30);
  md[2 * 4 + 0] = 50;  // first value below the second
  testsupport::writeintfile(tmp / "BAD.MD", Kind::mdclm, jan1st2000, md);
  testsupport::writeintfile(tmp / "BACK.CLM", Kind::nnclm, jan1st2000, metdays(3), {.last = jan1st2000 - 1});
  // Differs from a valid file only by the header option h set to 99.
  testsupport::writeintfile(tmp / "LOWH.CLM", Kind::nnclm, jan1st2000, metdays(3), {.h = 99});
  auto sum = sumdays(30);
  sum[3] = 2000;  // 2000 x 600 exceeds 1000000 (it would wrap in 16 bits)
  testsupport::writeintfile(tmp / "BIG.SUM", Kind::sum, jan1st2000, sum, {.factor = 600});
  testsupport::writefile(tmp / "SHORT.CLM", "abc");
  for (const char* file : {"BAD.MD", "BACK.CLM", "LOWH.CLM", "BIG.SUM", "SHORT.CLM", "NONE.CLM"}) {
    msgs.clear();
    errorprocess::state.errorlevel = 0;
    int32_t first = 5;
    int32_t last = 5;
    readdata::getse2(file, first, last);
    EXPECT_EQ(msgs.lines(), (Lines{"Specified file does not match recognized types in GetStartEnd()",
                                   "[traceback] : GetSE2"}))
        << file;
    // Both start at 5, so a sum of 0 shows the outputs were reset.
    EXPECT_EQ(first + last, 0);
  }
  // Refused, short and absent files leave no unit connected.
  EXPECT_TRUE(vorneutil::units.connected.empty());
}

// With the level already 1, a valid file yields only traceback lines and the level stays 1.
TEST_F(ReaddataProbes, GetSE2KeepsAnErrorLevelSetBeforeTheCall) {
  testsupport::writeintfile(tmp / "SUP01.CLM", Kind::nnclm, jan1st2000, metdays(30));
  errorprocess::state.errorlevel = 1;
  int32_t first = 0;
  int32_t last = 0;
  readdata::getse2("SUP01.CLM", first, last);
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
  EXPECT_EQ(msgs.lines(), (Lines{"[traceback] : ProcessPathAndFileName", "[traceback] : GetSE2"}));
}

TEST_F(ReaddataProbes, GetSE3AndGetSE4BuildTheNames) {
  testsupport::writeintfile(tmp / "SUP07.CLM", Kind::nnclm, 730001, metdays(2));
  testsupport::writeintfile(tmp / "SUP07.PRV", Kind::nnprv, 730002, metdays(2));
  testsupport::writeintfile(tmp / "SUPMD.CLM", Kind::mdclm, 730003, mddays(2));
  testsupport::writeintfile(tmp / "SUPALL.SUM", Kind::sum, 730004, sumdays(2));
  testsupport::writeevapfile(tmp / "ZSEVAP.SUP", 730005, evapdays(2));
  testsupport::writeevapfile(tmp / "ZSEVAPPR.SUP", 730006, evapdays(2));
  const struct {
    const char* type;
    const char* sub;
    int32_t first;
  } cases[] = {{"NNCLM", " 07 ", 730001}, {"nnprv", "07", 730002}, {"MDCLM", "whatever", 730003},
               {"SUM", "ALL", 730004},    {"ZSEVAP", "", 730005},   {"ZsEvApPr", "07", 730006}};
  for (const auto& c : cases) {
    int32_t first = 0;
    int32_t last = 0;
    // The lake " SUP" and sub " 07 " are trimmed to SUP07.CLM; MD types ignore the sub
    // (SUPMD.CLM), ZSEVAP types ignore lake and sub (ZSEVAP.SUP, ZSEVAPPR.SUP), and "ALL" gives
    // SUPALL.SUM.
    readdata::getse3(c.type, " SUP", c.sub, first, last, tmp.dir());
    EXPECT_EQ(first, c.first) << c.type;
  }
  int32_t first = 0;
  int32_t last = 0;
  // The number 7 is padded to "07", so this reads SUP07.PRV.
  readdata::getse4("NNPRV", "SUP", 7, first, last, tmp.dir());
  EXPECT_EQ(first, 730002);
  EXPECT_TRUE(msgs.lines().empty());

  readdata::getse3("CLM", "SUP", "07", first, last);
  // The error level was still 0 here, since every earlier call succeeded.
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
  EXPECT_EQ(msgs.lines(), (Lines{"Invalid file type specified in GetStartEnd()", "[traceback] : GetSE3"}));
  for (int32_t bad : {100, -1}) {
    msgs.clear();
    errorprocess::state.errorlevel = 0;
    readdata::getse4("NNCLM", "SUP", bad, first, last);
    EXPECT_EQ(msgs.lines(), (Lines{"Invalid subbasin number in GetStartEnd()", "[traceback] : GetSE4"}));
  }
  msgs.clear();
  errorprocess::state.errorlevel = 0;
  // The traceback shows getse4 reaching the file through getse3 and then getse1.
  readdata::getse4("NNCLM", "SUP", 8, first, last);
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file SUP08.CLM", "[traceback] : GetSE1",
                                 "[traceback] : GetSE3", "[traceback] : GetSE4"}));
}

TEST_F(ReaddataProbes, GetStartEndOfOneSubbasin) {
  testsupport::writeintfile(tmp / "SUP00.CLM", Kind::nnclm, 730001, metdays(10));
  testsupport::writeintfile(tmp / "SUP01.CLM", Kind::nnclm, 730002, metdays(10));
  testsupport::writeintfile(tmp / "SUP01.PRV", Kind::nnprv, 730100, metdays(10));
  testsupport::writeintfile(tmp / "SUPMD.CLM", Kind::mdclm, 730003, mddays(2), {.last = 730900});
  testsupport::writeintfile(tmp / "SUP01.SUM", Kind::sum, 730004, sumdays(3));
  const struct {
    // All three probes share this signature: lake, sub, directory, then the two outputs.
    void (*probe)(std::string_view, std::string_view, std::string_view, int32_t&, int32_t&);
    const char* sub;
    int32_t first, last;
  } cases[] = {{readdata::getstartendclm, "lake", 730001, 730010},
               {readdata::getstartendclm, "BASIN", 730002, 730011},
               {readdata::getstartendclm, "Land", 730002, 730011},
               {readdata::getstartendclm, "md", 730003, 730900},
               {readdata::getstartendsum, "01", 730004, 730006},
               {readdata::getstartendmet, "01", 730002, 730109}};
  for (const auto& c : cases) {
    int32_t first = 0;
    int32_t last = 0;
    // "lake" selects SUP00.CLM, "BASIN" and "Land" SUP01.CLM, "md" SUPMD.CLM with its header last
    // day. The met probe spans from SUP01.CLM's first day, 730002, to SUP01.PRV's last, 730100 + 9
    // = 730109.
    c.probe("sup", c.sub, tmp.dir(), first, last);
    EXPECT_EQ(first, c.first) << c.sub;
    EXPECT_EQ(last, c.last) << c.sub;
  }
  EXPECT_TRUE(msgs.lines().empty());

  int32_t first = 0;
  int32_t last = 0;
  // SUP00 has a CLM file but no PRV, so the met probe fails inside GetStartEndPRV.
  readdata::getstartendmet("SUP", "00", tmp.dir(), first, last);
  EXPECT_EQ(msgs.lines(), (Lines{"Error opening file " + tmp.dir() + "SUP00.PRV",
                                 "[traceback] : GetStartEndPRV", "[traceback] : GetStartEndMet"}));
}
