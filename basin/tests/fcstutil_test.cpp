/*
 * Checks the fcstutil module against files written into a fresh temporary directory per test. It
 * covers lake codes and names under two builds, FORECAST.CFG parsing into state.cfgdirs and
 * state.levdir, SIMULATE reading into out parameters, text and binary value lookups, the ERROR.INT
 * marker, and the support writers that produce these files. All of them share mutable state across
 * calls: fcstutil::state, errorprocess::state, vorneutil::units and the captured message lines.
 * The build is set with setbuild before readcfgfile, and thislakedir is set before
 * readsimulatefile. nextcase clears everything but the module state between cases of one test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "testsupport/diskfull.h"
#include "testsupport/lakefiles.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"
#include "testsupport/dates.h"

namespace fs = std::filesystem;
using fcstutil::state;
using testsupport::MessageCapture;
using testsupport::TempDir;
using Lines = std::vector<std::string>;

namespace {

using testsupport::seq;

// Every readsimulatefile failure adds this line after its own message, so expectfailure compares
// against exactly two lines.
const std::string traceline = "[traceback] : ReadSimulateFile...";

// Between the cases of one test: error state, units and captured lines
// cleared; the capture and the module state of fcstutil kept.
void nextcase() {
  // A failing case leaves errorlevel at 1, so without this a following case that expects 0 would
  // fail.
  errorprocess::state.errorlevel = 0;
  errorprocess::state.errormessage.clear();
  // Starts openedfiles at zero, so a check of it measures only the next case's opens and closes.
  vorneutil::units.reset();
  // The captured lines are static storage shared by every MessageCapture, so they are emptied here
  // so that each case compares only its own messages.
  MessageCapture::lines().clear();
}

}  // namespace

// ---- Lake codes and builds ------------------------------------------------------

TEST(FcstutilLakes, GetLakeNumber) {
  // Unknown codes must give -1 silently; the check of the captured lines at the end proves nothing
  // is reported.
  MessageCapture msgs;
  // The first three characters match regardless of case, so "Superior" gives 1. A leading blank is
  // not trimmed, so " ONT" gives -1, and anything shorter than three characters is unknown. Under
  // the default 13-lake build "MHU" is 8 and "HGB" is 13.
  const std::vector<std::pair<std::string, int32_t>> cases{
      {"SUP", 1},  {"sup", 1},  {"Superior", 1}, {" ONT", -1}, {"ont", 7}, {"MHU", 8},
      {"HGB", 13}, {"xxx", -1}, {"XYZ", -1},     {"  S", -1},  {"S", -1},  {"", -1},
  };
  for (const auto& [code, lake] : cases) EXPECT_EQ(fcstutil::getlakenumber(code), lake) << code;
  EXPECT_TRUE(msgs.lines().empty());
}

TEST(FcstutilLakes, BuildsDifferInLakesAndLineLength) {
  MessageCapture msgs;
  // The default build knows 13 lakes, so Huron is split into the parts with and without GB.
  EXPECT_EQ(fcstutil::fulllakename(3), "Lake Huron (no GB)");
  EXPECT_EQ(fcstutil::fulllakename(13), "Lake Huron (and GB)");

  // A 12-lake build renames lake 3, has no lake 13 and no "HGB", and makes "VOL" lake 12, so the
  // code table depends on the build.
  fcstutil::setbuild(fcstutil::Build{.numlakes = 12, .cfglinelength = 100});
  EXPECT_EQ(state.numlakes, 12);
  EXPECT_EQ(fcstutil::fulllakename(3), "Lake Huron");
  EXPECT_EQ(fcstutil::fulllakename(13), "");
  EXPECT_EQ(fcstutil::getlakenumber("HGB"), -1);
  EXPECT_EQ(fcstutil::getlakenumber("VOL"), 12);

  fcstutil::setbuild(fcstutil::Build{.numlakes = 13, .cfglinelength = 80});
  EXPECT_EQ(state.numlakes, 13);
  EXPECT_EQ(state.cfglinelength, 80u);
  EXPECT_EQ(fcstutil::fulllakename(3), "Lake Huron (no GB)");

  // reset brings back the default line length of 100, so the 80-character build does not remain as
  // the module state.
  state.reset();
  EXPECT_EQ(state.cfglinelength, 100u);
}

// The parts of Michigan-Huron (in any case, never trimmed) read its
// lake-level files; every other code names its own.
TEST(FcstutilLakes, MichiganHuronsPartsReadItsLakeLevelFiles) {
  // The codes MIC, HUR and GEO, in any case, are parts of MHU and take its file names. MHU itself
  // is not a part. Every other code is pasted into the name as given, keeping lower case and a
  // trailing blank, e.g. "MIC " gives "LFTMIC PR.INT".
  const struct {
    const char* code;
    bool part;
    const char* history;
    const char* year;
  } cases[] = {
      {"MIC", true, "LFTMHUPR.INT", "LFTMHU1951.INT"}, {"hur", true, "LFTMHUPR.INT", "LFTMHU1951.INT"},
      {"Geo", true, "LFTMHUPR.INT", "LFTMHU1951.INT"}, {"MHU", false, "LFTMHUPR.INT", "LFTMHU1951.INT"},
      {"SUP", false, "LFTSUPPR.INT", "LFTSUP1951.INT"}, {"eri", false, "LFTeriPR.INT", "LFTeri1951.INT"},
      {"MIC ", false, "LFTMIC PR.INT", "LFTMIC 1951.INT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(fcstutil::michiganhuronpart(c.code), c.part);
    EXPECT_EQ(fcstutil::lfthistoryfile(c.code), c.history);
    EXPECT_EQ(fcstutil::lftyearfile(c.code, "1951"), c.year);
  }
}

// ---- FORECAST.CFG ---------------------------------------------------------------

class FcstutilCfg : public ::testing::Test {
 protected:
  MessageCapture msgs;
  TempDir tmp;
  // The TempDir is also the working directory during the test, as the relative names in later
  // tests rely on.
  fs::path cfg = tmp / "FORECAST.CFG";
};

TEST_F(FcstutilCfg, KeysMatchOnSixCharactersAndTheLastNonBlankValueWins) {
  // Keys are matched on their first six characters after leading blanks, regardless of case, so
  // "HurDirectory" fills HURDIR, while "GEO" is too short to match. Values are trimmed and get a
  // '/' unless they end in '/' or '\'. A later non-blank value replaces an earlier one, but a
  // blank value does not. A key with no '=' sets nothing.
  testsupport::writecrlf(cfg, {
                                  "[Directories]",
                                  "SUPDIR=/tmp/a/Sup",
                                  " micdir = /tmp/a/Mic/ ",
                                  "HurDirectory=/tmp/a/Hur",
                                  "GEODIR=C:\\Lakes\\Geo\\",
                                  "GEO=/ignored/",
                                  "STCDIR=/tmp/a/first/",
                                  "STCDIR=/tmp/a/Stc",
                                  "ERIDIR=/tmp/a/Eri/",
                                  "ERIDIR=   ",
                                  "ONTDIR",
                                  "FTPPASSWORD=hunter2",
                                  "PRGDIR=/opt/tarv/",
                                  "",
                                  "LEVDIR=/tmp/a/Lev1/",
                                  "LEVDIR=/tmp/a/Lev2",
                              });
  fcstutil::readcfgfile(cfg.string());
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_TRUE(msgs.lines().empty());
  // The nine slots are the seven lake directories, a slot 7 that no line here fills, and LEVDIR
  // last, which is also copied to state.levdir.
  const std::array<std::string, 9> expected{
      "/tmp/a/Sup/", "/tmp/a/Mic/", "/tmp/a/Hur/", "C:\\Lakes\\Geo\\", "/tmp/a/Stc/",
      "/tmp/a/Eri/", "",            "",            "/tmp/a/Lev2/"};
  EXPECT_EQ(state.cfgdirs, expected);
  EXPECT_EQ(state.levdir, "/tmp/a/Lev2/");
  // Zero open units after the read shows the reader closes its configuration file.
  EXPECT_EQ(vorneutil::units.openedfiles, 0);
}

TEST_F(FcstutilCfg, ReadFromTheParentOfTheLakeDirectory) {
  // Slot 1 is SUPDIR and slot 5 STCDIR; the STC value is written without a trailing slash to show
  // one is added.
  testsupport::writeforecastcfg(cfg, {{1, tmp.dir() + "SUP/"}, {5, tmp.dir() + "STC"}},
                                tmp.dir() + "LEV/");
  fs::create_directory(tmp / "SUP");
  // From inside SUP, the name "..\\FORECAST.CFG" only reaches the file if the backslash is taken
  // as a separator.
  fs::current_path(tmp / "SUP");
  fcstutil::readcfgfile("..\\FORECAST.CFG");
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_EQ(state.cfgdirs[0], tmp.dir() + "SUP/");
  EXPECT_EQ(state.cfgdirs[4], tmp.dir() + "STC/");
  EXPECT_EQ(state.cfgdirs[1], "");
  EXPECT_EQ(state.levdir, tmp.dir() + "LEV/");
}

TEST_F(FcstutilCfg, MissingFileBlanksTheDirectoriesAndKeepsLevdir) {
  state.cfgdirs[0] = "/old/";
  state.levdir = "/oldlev/";
  fcstutil::readcfgfile("..\\FORECAST.CFG");
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
  EXPECT_EQ(msgs.lines(), Lines{"Error opening forecast configuration file"});
  // A file that cannot be opened blanks every lake directory but leaves levdir as it was, and
  // reports a single line with errorlevel 1.
  EXPECT_EQ(state.cfgdirs, (std::array<std::string, 9>{}));
  EXPECT_EQ(state.levdir, "/oldlev/");
}

TEST_F(FcstutilCfg, DirectoryTooLongIsRefusedWithoutShowingIt) {
  // The directory names are made of 's' so that no message may contain one.
  const std::string secret = "FTPPASSWORD=" + std::string(150, 's');
  struct Case {
    fcstutil::Build build;
    std::string line;
    bool ok;
  };
  // A directory may hold 80 characters after the '/' is added. "/" plus 78 letters becomes 80, "/"
  // plus 79 becomes 81 and is refused. A value already ending in '\' is counted as it stands.
  // Separately, the whole line may not exceed the build's line length: 108 characters under 100,
  // or 83 under 80, is refused even when the trimmed value fits.
  const std::vector<Case> cases{
      {fcstutil::Build{.numlakes = 13, .cfglinelength = 100}, "SUPDIR=/" + std::string(78, 's'), true},         // 80 with "/"
      {fcstutil::Build{.numlakes = 13, .cfglinelength = 100}, "SUPDIR=/" + std::string(78, 's') + "\\", true},  // 80 as it is
      {fcstutil::Build{.numlakes = 13, .cfglinelength = 100}, "SUPDIR=/" + std::string(79, 's'), false},        // 81 with "/"
      {fcstutil::Build{.numlakes = 13, .cfglinelength = 100}, "SUPDIR=/" + std::string(79, 's') + "/", false},
      {fcstutil::Build{.numlakes = 13, .cfglinelength = 100}, "SUPDIR=" + std::string(40, ' ') + "/" + std::string(60, 's'),
       false},  // fits its field, but the line goes on beyond 100 characters
      {fcstutil::Build{.numlakes = 13, .cfglinelength = 80}, "SUPDIR=/" + std::string(70, 's'), true},   // line of 78
      {fcstutil::Build{.numlakes = 13, .cfglinelength = 80}, "SUPDIR=/" + std::string(75, 's'), false},  // line of 83
  };
  for (const auto& c : cases) {
    nextcase();
    // The line-length limit comes from the build, so each case sets its own before reading.
    fcstutil::setbuild(c.build);
    // The first line, 162 characters long, exceeds both line lengths, yet the passing cases expect
    // no error, so an overlong line under an unknown key is passed over. MICDIR before and ERIDIR
    // after the tested line show how far the read went.
    testsupport::writecrlf(cfg, {secret, "MICDIR=/m/", c.line, "ERIDIR=/e/"});
    fcstutil::readcfgfile(cfg.string());
    if (c.ok) {
      EXPECT_EQ(errorprocess::state.errorlevel, 0) << c.line;
      EXPECT_TRUE(msgs.lines().empty());
      // Slot 5 holds ERIDIR, which is only set if reading went on past the tested line.
      EXPECT_EQ(state.cfgdirs[5], "/e/");
    } else {
      EXPECT_EQ(errorprocess::state.errorlevel, 1) << c.line;
      // The message names only the key, never the value that was too long.
      EXPECT_EQ(msgs.lines(), Lines{"Directory too long in forecast configuration file for SUPDIR"});
      // A refusal stops the read at that line: SUPDIR stays blank, MICDIR from the line before is
      // kept, and levdir is blank.
      EXPECT_EQ(state.cfgdirs[0], "");
      EXPECT_EQ(state.cfgdirs[1], "/m/");
      EXPECT_EQ(state.levdir, "");
    }
  }
}

// ---- SIMULATE -------------------------------------------------------------------

class FcstutilSimulate : public ::testing::Test {
 protected:
  MessageCapture msgs;
  TempDir tmp;
  fs::path lakedir = tmp / "SUP";
  fs::path sim = lakedir / "SIMULATE";

  std::string bns = "---";
  // Sentinel values that no successful read produces, so each check shows the reader wrote that
  // output.
  int32_t fcststart = -1, phsday = -1, phsmonth = -1, fcstdate = -1, fcstlength = -1, n = -99;
  // One -1 entry, so a size check reveals whether the reader replaced the vector.
  std::vector<int32_t> years{-1};

  void SetUp() override {
    fs::create_directory(lakedir);
    // The reader opens thislakedir followed by "SIMULATE", so this must be set before any read().
    state.thislakedir = tmp.dir() + "SUP/";
  }
  void read() {
    fcstutil::readsimulatefile(bns, fcststart, phsday, phsmonth, fcstdate, fcstlength, n, years);
  }
  // The error lines of a failure: the message, then the traceback line.
  void expectfailure(const std::string& message) {
    EXPECT_EQ(errorprocess::state.errorlevel, 1);
    EXPECT_EQ(msgs.lines(), (Lines{message, traceline}));
  }
};

TEST_F(FcstutilSimulate, SingleLakeFormAsTheWorkbenchWritesIt) {
  testsupport::Simulate s;
  s.lakename = "superior";
  s.fcststart = {15, 6, 2020};
  s.phsday = 1;
  s.phsmonth = 5;
  s.fcstdate = {14, 6, 2020};
  s.fcstlength = 18;
  // The writer leaves out years that are not above zero, as the byte test at the end shows, so the
  // file holds three year lines and n is 3.
  s.years = {1950, 0, 1951, 2001};
  testsupport::writesimulate(sim, s);
  read();
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_TRUE(msgs.lines().empty());
  EXPECT_EQ(bns, "SUP");
  EXPECT_EQ(fcststart, seq(15, 6, 2020));
  EXPECT_EQ(phsday, 1);
  EXPECT_EQ(phsmonth, 5);
  EXPECT_EQ(fcstdate, seq(14, 6, 2020));
  EXPECT_EQ(fcstlength, 18);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(years, (std::vector<int32_t>{1950, 1951, 2001}));
  EXPECT_EQ(vorneutil::units.openedfiles, 0);
}

TEST_F(FcstutilSimulate, LakeNamesOfTheFirstLine) {
  struct Case {
    std::string first;  // line 1
    std::string bns;    // lake code given back
    bool ok;
  };
  // The lake name is taken from its first three non-blank characters, upper-cased, and must be a
  // single lake. "St. Clair", "MHU", "HGB" and "CHAMPLAIN" yield a code but are refused. With
  // fewer than three characters, bns is left untouched, so it keeps "---".
  const std::vector<Case> cases{
      {"SUPERIOR", "SUP", true},  {"  superior", "SUP", true}, {"STCLAIR", "STC", true},
      {"Ontario   extra", "ONT", true}, {"St. Clair", "ST.", false}, {"MHU", "MHU", false},
      {"HGB", "HGB", false},      {"CHAMPLAIN", "CHA", false}, {"  SU", "---", false},
      {"+1", "---", false},  // a sign is no lake count: the single-lake form, too short
  };
  for (const auto& c : cases) {
    nextcase();
    Lines lines = testsupport::simulatelines({});
    lines[0] = c.first;
    testsupport::writecrlf(sim, lines);
    // The previous case wrote bns, so it is set back to "---" for the unchanged-output cases to be
    // seen.
    bns = "---";
    read();
    EXPECT_EQ(bns, c.bns) << c.first;
    if (c.ok) {
      EXPECT_EQ(errorprocess::state.errorlevel, 0) << c.first;
      EXPECT_TRUE(msgs.lines().empty());
    } else {
      expectfailure("FRCST: Invalid lake named in SIMULATE file!");
    }
  }
}

TEST_F(FcstutilSimulate, CountedMultiLakeFormTakesTheLakeOfTheBasinHeader) {
  testsupport::BasinHeader h;
  h.lakename = " Superior";
  testsupport::writebsnnm(lakedir / "BSNNM", h);
  const Lines single = testsupport::simulatelines({});
  auto multi = [&](const Lines& lakes, const std::string& count) {
    Lines l{basin::ff::Format("(I3)").write(static_cast<int32_t>(lakes.size()))};
    l.insert(l.end(), lakes.begin(), lakes.end());
    l.insert(l.end(), single.begin() + 1, single.begin() + 5);
    l.push_back(count);
    l.insert(l.end(), single.begin() + 6, single.end());
    return l;
  };

  // The count stands in columns 1-3: " 3 9" is 3 years, not 39.
  testsupport::writecrlf(sim, multi({"ERI       ", "SUP", "ONT       "}, " 3 9"));
  // The lake comes from the BSNNM header name " Superior", blank trimmed, giving SUP, which must
  // appear among the lake lines.
  read();
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_TRUE(msgs.lines().empty());
  EXPECT_EQ(bns, "SUP");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(years, (std::vector<int32_t>{1950, 1951, 1952}));

  // Lake lines are compared exactly: lower case or shifted codes do not match.
  testsupport::writecrlf(sim, multi({"sup       ", " SUP      ", "SUPERIOR  "}, "  3"));
  read();
  expectfailure("SIMULATE file is not valid for this lake (SUPERIOR)");

  // A blank first line is a count of 0.
  nextcase();
  Lines blank = single;
  blank[0] = "";
  // Read as a count of 0, so the file lists no lakes and cannot match this one.
  testsupport::writecrlf(sim, blank);
  read();
  expectfailure("SIMULATE file is not valid for this lake (SUPERIOR)");

  nextcase();
  // Without the header the lake cannot be known; the error names its full path.
  fs::remove(lakedir / "BSNNM");
  read();
  expectfailure("FRCST: Error opening file " + tmp.dir() + "SUP/BSNNM");
}

TEST_F(FcstutilSimulate, ScenarioYearCounts) {
  // Count as written on line 6, year lines that follow, expected n and years.
  struct Case {
    std::string count;
    int32_t yearlines;
    int32_t n;
    std::size_t nyears;
  };
  // A negative or blank count gives no error: n is -2 or 0 and years is emptied. 160 years is
  // accepted, and text after the count field is ignored.
  const std::vector<Case> cases{
      {"   0", 0, 0, 0},       {"  -2", 0, -2, 0},       {"    ", 0, 0, 0},
      {" 160", 160, 160, 160}, {"   2   Two years", 2, 2, 2},
  };
  for (const auto& c : cases) {
    testsupport::Simulate s;
    s.years.assign(static_cast<std::size_t>(c.yearlines), 1980);
    Lines lines = testsupport::simulatelines(s);
    lines[5] = c.count;
    testsupport::writecrlf(sim, lines);
    // Five entries, so the size check proves the vector was resized to the count read.
    years.assign(5, -1);
    read();
    EXPECT_EQ(errorprocess::state.errorlevel, 0) << c.count;
    EXPECT_EQ(n, c.n) << c.count;
    EXPECT_EQ(years.size(), c.nyears) << c.count;
  }
  EXPECT_TRUE(msgs.lines().empty());
}

TEST_F(FcstutilSimulate, MoreYearsThanTheTableHoldsAreRefused) {
  testsupport::Simulate s;
  s.years.assign(161, 1990);
  testsupport::writesimulate(sim, s);
  read();
  // 161 exceeds the 160 years the table holds; n still reports the count read while years is left
  // empty.
  expectfailure("FRCST: Too many scenario years in file " + tmp.dir() + "SUP/SIMULATE");
  EXPECT_EQ(n, 161);
  EXPECT_TRUE(years.empty());
}

TEST_F(FcstutilSimulate, ReadFailures) {
  const std::string path = tmp.dir() + "SUP/SIMULATE";
  const Lines good = testsupport::simulatelines({});

  // The fixture made SUP but no SIMULATE, so the open fails.
  read();  // no SIMULATE yet
  expectfailure("FRCST: Error opening file " + path);

  struct Case {
    std::size_t line;       // 1-based line to change, or 0 to cut the file after `keep` lines
    std::string text;  // its new content
    std::size_t keep;
  };
  const std::vector<Case> cases{
      {0, "", 0},                       // empty file
      {0, "", 3},                       // ends before the date of forecast
      {0, "", good.size() - 1},         // ends before the last year
      {2, " 01 06 20x0", 0},            // a letter in a number field
      {5, "   1.5", 0},                 // a point in an integer field
      {7, "19O5", 0},                   // a year that is not a number
  };
  for (const auto& c : cases) {
    nextcase();
    Lines lines = good;
    if (c.line == 0) {
      // Keeps only the first keep lines, e.g. 3 keeps the lake name and the first two dates.
      lines.resize(c.keep);
    } else {
      lines[c.line - 1] = c.text;
    }
    testsupport::writecrlf(sim, lines);
    read();
    expectfailure("FRCST: Error reading from file " + path);
  }

  // The reader of the date reports; ReadSimulateFile adds only its traceback.
  nextcase();
  testsupport::Simulate s;
  // A year of 0 is an invalid date, so the date reader reports it under its own prefix.
  s.fcststart = {1, 6, 0};
  testsupport::writesimulate(sim, s);
  read();
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
  ASSERT_EQ(msgs.lines().size(), 2u);
  // rfind with position 0 is a prefix test.
  EXPECT_EQ(msgs.lines()[0].rfind(" DateSequence:", 0), 0u);
  EXPECT_EQ(msgs.lines()[1], traceline);
}

TEST_F(FcstutilSimulate, PathLongerThan99CharactersIsNotCut) {
  // A lake directory whose SIMULATE path has exactly 99 characters, and one
  // with 100, holding SIMULATE and what its path cut to 99 characters names.
  const std::size_t room = 99 - tmp.dir().size() - std::string("/SIMULATE").size();
  const std::string name99(room, 'd');
  fs::create_directory(tmp / name99);
  fs::create_directory(tmp / (name99 + "d"));
  testsupport::writesimulate(tmp / name99 / "SIMULATE", {});
  testsupport::writesimulate(tmp / (name99 + "d") / "SIMULATE", {});
  // A 100-character path cut at 99 would lose its final 'E' and open this valid SIMULAT file, so
  // success here would mean the path was cut.
  testsupport::writesimulate(tmp / (name99 + "d") / "SIMULAT", {});

  state.thislakedir = tmp.dir() + name99 + "/";
  ASSERT_EQ(state.thislakedir.size() + 8, 99u);
  read();
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_EQ(bns, "SUP");

  state.thislakedir = tmp.dir() + name99 + "d/";
  read();
  // SIMULATE exists in that directory, yet a 100-character path fails to open and is reported by
  // its full name.
  expectfailure("FRCST: Error opening file " + state.thislakedir + "SIMULATE");
}

// ---- Value tables, lake levels, ERROR.INT ---------------------------------------

TEST(FcstutilValues, DayQuarterMonthAndMonthTables) {
  MessageCapture msgs;
  TempDir tmp;
  // Year, month and quarter-month, then twelve values; dayline fills eight of them with base+1 to
  // base+8.
  static const basin::ff::Format daylayout("(I4, 2I2, 12F8.2)");
  static const basin::ff::Format monthlayout("(I4, 12F8.2)");
  auto dayline = [](int32_t y, int32_t m, int32_t q, float base) {
    return daylayout.write(y, m, q, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6,
                           base + 7, base + 8, 0.0f, 0.0f, 0.0f, 0.0f);
  };
  testsupport::writecrlf(tmp / "DAY.TXT", {
                                              "not a table line",
                                              dayline(2001, 3, 1, 100),
                                              dayline(2001, 3, 2, 200),
                                              dayline(2001, 3, 2, 900),  // later duplicate
                                              dayline(2002, 3, 2, 300),
                                          });
  testsupport::writecrlf(tmp / "MON.TXT", {
                                              monthlayout.write(2000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12),
                                              "2001       5      10",  // no point: whole numbers
                                          });
  float v = -1;
  fcstutil::readcglday("DAY.TXT", 10, 3, 2001, v);  // day 2 of quarter-month 2
  // The first matching line is used, so the later duplicate with base 900 would have given 902.
  EXPECT_EQ(v, 202.0f);
  fcstutil::readcglqtr("DAY.TXT", 3, 4, 2002, v);  // slot 4 of the first 2002/3 line
  EXPECT_EQ(v, 304.0f);
  fcstutil::readcglmon("MON.TXT", 12, 2000, v);
  EXPECT_EQ(v, 12.0f);
  fcstutil::readcglmon("MON.TXT", 2, 2001, v);
  EXPECT_EQ(v, 10.0f);
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_TRUE(msgs.lines().empty());
  EXPECT_EQ(vorneutil::units.openedfiles, 0);

  // No matching line (also for a month outside the twelve values): value kept.
  const std::vector<std::function<void()>> misses{
      [&] { fcstutil::readcglday("DAY.TXT", 20, 3, 2001, v); },
      [&] { fcstutil::readcglmon("MON.TXT", 13, 2000, v); },
      [&] { fcstutil::readcglqtr("DAY.TXT", 0, 1, 2001, v); },
  };
  for (const auto& miss : misses) {
    nextcase();
    v = -5;
    miss();
    // A miss leaves the output as it was, sets errorlevel 1 and reports one line naming the file.
    EXPECT_EQ(v, -5.0f);
    EXPECT_EQ(errorprocess::state.errorlevel, 1);
    ASSERT_EQ(msgs.lines().size(), 1u);
    EXPECT_EQ(msgs.lines()[0].rfind("Unable to find requested value in ", 0), 0u);
  }

  nextcase();
  // Trailing blanks of the name are dropped in the message.
  fcstutil::readcglmon("NONE.TXT  ", 1, 2000, v);
  EXPECT_EQ(msgs.lines(), Lines{"Error opening file NONE.TXT"});
}

TEST(FcstutilValues, DailyLakeLevels) {
  MessageCapture msgs;
  TempDir tmp;
  const int32_t first = seq(1, 1, 2000);
  // The binary layout is a little-endian int32 first day and last day, followed by one float per
  // day.
  auto write = [&](int32_t last, std::vector<float> levels) {
    std::string b(8 + 4 * levels.size(), '\0');
    basin::putle<int32_t>(b.data(), 0, first);
    basin::putle<int32_t>(b.data(), 4, last);
    for (std::size_t i = 0; i < levels.size(); ++i) basin::putle<float>(b.data(), 8 + 4 * i, levels[i]);
    testsupport::writefile(tmp / "DLYLEV.SUP", b);
  };
  write(first + 2, {183.1f, 183.2f, 183.3f});
  float level = 0;
  fcstutil::readlevel("DLYLEV.SUP", first, level);
  // The value for a day sits at byte 8 + 4 × (day − first), so day first+2 reads offset 16, giving
  // 183.3.
  EXPECT_EQ(level, 183.1f);
  fcstutil::readlevel("DLYLEV.SUP", first + 2, level);
  EXPECT_EQ(level, 183.3f);
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_EQ(vorneutil::units.openedfiles, 0);

  struct Case {
    int32_t day;
    bool truncated;
    std::string message;
  };
  // Days outside first..last are refused before reading. A file that claims three days but holds
  // two floats fails the read of day first+2 instead.
  const std::vector<Case> cases{
      {first - 1, false, "Requested daily lake level is out of the range of the file DLYLEV.SUP"},
      {first + 3, false, "Requested daily lake level is out of the range of the file DLYLEV.SUP"},
      {first + 2, true, "Error reading file DLYLEV.SUP"},
  };
  for (const auto& c : cases) {
    nextcase();
    write(first + 2, c.truncated ? std::vector<float>{1, 2} : std::vector<float>{1, 2, 3});
    level = -7;
    fcstutil::readlevel("DLYLEV.SUP", c.day, level);
    EXPECT_EQ(level, -7.0f);
    EXPECT_EQ(errorprocess::state.errorlevel, 1);
    EXPECT_EQ(msgs.lines(), Lines{c.message});
  }
}

TEST(FcstutilErrorInt, ReplacedWithOneLineWithoutTouchingTheErrorState) {
  MessageCapture msgs;
  TempDir tmp;
  testsupport::writefile(tmp / "ERROR.INT", "old content\r\nmore\r\n");
  errorprocess::state.errorlevel = 1;
  // Called twice to show each call replaces the whole file with one line rather than appending.
  fcstutil::makeerrorint();
  fcstutil::makeerrorint();
  EXPECT_EQ(testsupport::readfile(tmp / "ERROR.INT"),
            " This ERROR.INT file created by Tarv forecast package\r\n");
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
  EXPECT_TRUE(msgs.lines().empty());
  // The unit is freed after writing, so a later call can take it again.
  EXPECT_FALSE(vorneutil::unitisinuse(fcstutil::errorintunit));
  EXPECT_EQ(vorneutil::units.openedfiles, 0);
}

// A marker that cannot be written is told on the console (standard error),
// still without touching the error state; a marker already there stays
// whole.
TEST(FcstutilErrorInt, AFailedWriteIsToldOnTheConsole) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::size_t fullat;  // a full disk past this many bytes; 0: none
  };
  const std::string old = "old marker\r\n";
  // Three ways to fail: a directory at the name, a read-only marker, and a disk that fills after
  // 50 bytes of writing.
  const std::vector<Case> cases{
      {"directory in the way", [] { fs::create_directory("ERROR.INT"); }, 0},
      {"read-only marker",
       [&] {
         testsupport::writefile("ERROR.INT", old);
         fs::permissions("ERROR.INT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       0},
      {"full disk", [&] { testsupport::writefile("ERROR.INT", old); }, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageCapture msgs;
    TempDir tmp;
    c.setup();
    errorprocess::state.errorlevel = 1;
    errorprocess::state.errormessage = "kept";
    // The failure goes to standard error instead of the message capture, so it is captured here.
    testing::internal::CaptureStderr();
    bool written = true;
    {
      // DiskFull lives only in this block, so the checks below run with writes working again.
      std::optional<testsupport::DiskFull> full;
      if (c.fullat > 0) full.emplace(c.fullat);
      written = fcstutil::makeerrorint();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error writing file " + (tmp / "ERROR.INT").string() + "\n");
    EXPECT_EQ(errorprocess::state.errorlevel, 1);
    EXPECT_EQ(errorprocess::state.errormessage, "kept");
    EXPECT_TRUE(msgs.lines().empty());
    // The directory case leaves no regular file; otherwise the old marker must be whole, so a
    // failed write never leaves part of the new line.
    if (fs::is_regular_file("ERROR.INT")) {
      EXPECT_EQ(testsupport::readfile("ERROR.INT"), old);
    }
    // Nothing else is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
    fs::permissions("ERROR.INT", fs::perms::owner_all);
    // The case set errorlevel and errormessage on purpose, so they are cleared before the next
    // case.
    nextcase();
  }
}

// ---- Fixture writers ----------------------------------------------------------

TEST(FcstutilWriters, SimulateAndBasinHeaderBytes) {
  TempDir tmp;
  testsupport::Simulate s;
  s.lakename = "stclair";
  s.fcststart = {1, 3, 2014};
  s.phsday = 4;
  s.phsmonth = 7;
  s.fcstdate = {28, 2, 2014};
  s.fcstlength = 6;
  s.years = {1950, -1, 1999};
  testsupport::writesimulate(tmp / "SIMULATE", s);
  // The lake name is upper-cased and padded to ten characters. Dates are written as " dd mm yyyy",
  // and years not above zero are dropped, so the count is 2.
  EXPECT_EQ(testsupport::readfile(tmp / "SIMULATE"),
            "STCLAIR   \r\n"
            " 01 03 2014     Forecast start date\r\n"
            " 04 07          Partial Historical start date\r\n"
            " 28 02 2014     Date of forecast\r\n"
            "    6        Forecast length (months)\r\n"
            "   2         Number of Simulation Time Series/ Historical Start Years\r\n"
            "1950\r\n"
            "1999\r\n");

  testsupport::BasinHeader h;
  h.lakename = "STCLAIR";
  h.numsubbasins = 7;
  h.descriptor = 9;
  h.precipoption = "BASN";
  h.fcststart = {1, 3, 2014};
  const std::string b = testsupport::bsnnmbytes(h);
  // Eleven records of twelve bytes, each holding eleven characters and a newline.
  ASSERT_EQ(b.size(), 132u);
  // Record 2 has the subbasin count and descriptor as three-character integers, followed by the
  // precipitation option.
  EXPECT_EQ(b.substr(0, 24), "STCLAIR    \n  7  9BASN \n");
  EXPECT_EQ(b.substr(48, 12), "  1  3 2014\n");
  EXPECT_EQ(b.substr(120, 12), std::string(11, ' ') + "\n");
  const std::string e = testsupport::ebsnnmbytes(h);
  EXPECT_EQ(e.substr(12, 12), "     9     \n");
  // Only the second record differs between the two headers; from byte 24 on they are equal.
  EXPECT_EQ(e.substr(24), b.substr(24));

  testsupport::writebsnnm(tmp / "BSNNM", h);
  ASSERT_TRUE(testsupport::writedescriptor(tmp / "BSNNM", -9));
  int32_t pd = 0;
  ASSERT_TRUE(testsupport::readdescriptor(tmp / "BSNNM", pd));
  EXPECT_EQ(pd, -9);
  std::string patched = b;
  // writedescriptor changes only bytes 15-17, the descriptor field of record 2, and leaves the
  // rest of the file as it was.
  patched.replace(15, 3, " -9");
  EXPECT_EQ(testsupport::readfile(tmp / "BSNNM"), patched);
}
