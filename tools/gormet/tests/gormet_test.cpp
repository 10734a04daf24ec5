#include "gormet/gormet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/vorneutil.h"
#include "testsupport/diskfull.h"
#include "testsupport/messages.h"
#include "testsupport/programs.h"
#include "leveltree.h"

namespace fs = std::filesystem;
using leveltest::LevelTree;
using leveltest::seq;
using testsupport::Dmy;
using testsupport::readfile;
using testsupport::writefile;

namespace {

const std::string errorint = " This ERROR.INT file created by Tarv forecast package\r\n";
const std::string maintrace = "[traceback] : Gormet Main...";

// The header dates of the usual tree: descriptor 3, forecast from 2 June to
// 20 November 2021.
struct Header {
  int32_t pd = 3;
  Dmy rec3{1, 1, 2021};
  Dmy rec4{31, 5, 2021};
  Dmy rec5{2, 6, 2021};
  Dmy rec6{20, 11, 2021};
};

void writeheader(const LevelTree& t, const Header& h) {
  testsupport::writebsnnmlev(t.lev / "BSNNM.LEV", h.pd, h.rec3, h.rec4, h.rec5, h.rec6);
}

// Daily levels of the four lakes from 1 January 2020 to 31 December 2024.
void writeyears(const LevelTree& t) {
  const int32_t first = seq(1, 1, 2020);
  const int32_t n = seq(31, 12, 2024) - first + 1;
  for (const char* code : {"SUP", "MHU", "STC", "ERI"}) {
    std::vector<float> v(static_cast<std::size_t>(n), 180.0f);
    t.daily(std::string("DLYLEV.") + code, first, v);
  }
}

// Record 2 of BSNNM.LEV as written: "   ", the descriptor in three places,
// five blanks and a line feed.
std::string record2(const char* descriptor) { return std::string("   ") + descriptor + "     \n"; }

}  // namespace

// Each accepted descriptor takes its own records; the end moves to the end
// of its month; the descriptor is advanced by one.
TEST(GormetRun, DescriptorChoosesStartAndEndDates) {
  struct Case {
    int32_t pd;
    Dmy rec3, rec4, rec5, rec6;
    const char* start;  // " yyyy mm dd" as START.LEV writes it
    const char* end;
    const char* next;   // the descriptor written, in three places
  };
  const Case cases[] = {
      {-9, {1, 3, 2021}, {14, 3, 2021}, {9, 9, 2021}, {9, 9, 2022}, " 2021  3  1", " 2021  3 31", " -8"},
      {-9, {20, 11, 2020}, {5, 12, 2020}, {9, 9, 2021}, {9, 9, 2022}, " 2020 11 20", " 2020 12 31", " -8"},
      {1, {1, 3, 2021}, {9, 9, 2021}, {1, 4, 2021}, {9, 9, 2022}, " 2021  3  1", " 2021  3 31", "  2"},
      {1, {1, 3, 2021}, {9, 9, 2021}, {15, 4, 2021}, {9, 9, 2022}, " 2021  3  1", " 2021  4 30", "  2"},
      {3, {9, 9, 2020}, {9, 9, 2020}, {10, 2, 2024}, {15, 2, 2024}, " 2024  2 10", " 2024  2 29", "  4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("descriptor " + std::to_string(c.pd) + ", end " + c.end);
    LevelTree t;
    writeyears(t);
    writeheader(t, {c.pd, c.rec3, c.rec4, c.rec5, c.rec6});
    const std::string before = readfile(t.lev / "BSNNM.LEV");

    EXPECT_EQ(gormet::run(), 0);
    EXPECT_TRUE(t.messages().empty());
    const auto lines = testsupport::readlines(t.lev / "START.LEV");
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], std::string(c.start) + "   Start date for runs (YMD)");
    EXPECT_EQ(lines[1], std::string(c.end) + "   End date for runs (YMD)");
    EXPECT_EQ(lines[7], std::string(c.start) + "   Start date for Plan77 (YMD)");
    EXPECT_EQ(lines[8], std::string(c.end) + "   End date for Plan77 (YMD)");
    EXPECT_EQ(readfile(t.lev / "BSNNM.LEV"), before.substr(0, 12) + record2(c.next) + before.substr(24));
    EXPECT_FALSE(fs::exists(t.run / "ERROR.INT"));
    EXPECT_EQ(vorneutil::units.openedfiles, 0);
  }
}

// START.LEV byte for byte: the levels at the edges of their files, a lake
// without a positive level, and an older START.LEV replaced.
TEST(GormetRun, StartFileAndDescriptorRecordByteForByte) {
  LevelTree t;
  writeheader(t, {});  // descriptor 3, start 2 June 2021, end 20 November 2021
  const int32_t start = seq(2, 6, 2021);
  t.daily("DLYLEV.SUP", start - 3, {176.0f, 176.0f, 176.125f, 176.375f, 177.0f});  // the mean of two days
  t.daily("DLYLEV.MHU", start, {176.5f, 170.0f});                                  // start is the first day
  t.daily("DLYLEV.STC", start - 2, {170.0f, 175.0625f});                           // start is the day after the last
  t.daily("dlylev.eri", start - 1, {0.0f, -1.0f, 174.0f});                          // both days missing
  writefile(t.lev / "START.LEV", "an older start file, longer than the new one\r\n" + std::string(900, 'x'));
  const std::string before = readfile(t.lev / "BSNNM.LEV");

  ASSERT_EQ(gormet::run(), 0);
  EXPECT_TRUE(t.messages().empty());
  EXPECT_EQ(readfile(t.lev / "START.LEV"),
            " 2021  6  2   Start date for runs (YMD)\r\n"
            " 2021 11 30   End date for runs (YMD)\r\n"
            " 176.25       Lake level on start date, (SUP)\r\n"
            " 176.50       Lake level on start date, (MHU)\r\n"
            " 175.06       Lake level on start date, (STC)\r\n"
            "-999.99       Lake level on start date, (ERI)\r\n"
            "  \r\n"
            " 2021  6  2   Start date for Plan77 (YMD)\r\n"
            " 2021 11 30   End date for Plan77 (YMD)\r\n"
            " 176.25       B-O-M level for Plan77, (SUP)\r\n"
            " 176.50       B-O-M level for Plan77, (MHU)\r\n"
            " 175.06       B-O-M level for Plan77, (STC)\r\n"
            "-999.99       B-O-M level for Plan77, (ERI)\r\n");
  const std::string after = readfile(t.lev / "BSNNM.LEV");
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(12, 12), "     4     \n");
  EXPECT_EQ(after.substr(0, 12) + after.substr(24), before.substr(0, 12) + before.substr(24));
}

// Every failure: its messages, the traceback of the main program, ERROR.INT,
// exit code 1, every file closed and the descriptor untouched.
TEST(GormetRun, FailuresLeaveTheDescriptorAndWriteErrorInt) {
  struct Case {
    const char* name;
    std::function<void(LevelTree&)> setup;
    std::function<std::vector<std::string>(const LevelTree&)> messages;
    bool startlevkept;  // an older START.LEV is still there
  };
  const std::string noentry =
      " No entry in FORECAST.CFG for Lake Level directory!  Lake level forecast aborted!";
  const std::string sequencing = " Invalid sequencing of programs for lake levels!";
  auto header = [](int32_t pd) { return [pd](LevelTree& t) { writeheader(t, {pd}); }; };
  auto lines = [](std::vector<std::string> l) { return [l](const LevelTree&) { return l; }; };
  auto inlev = [](std::string prefix, std::string name, std::vector<std::string> after) {
    return [=](const LevelTree& t) {
      std::vector<std::string> l{prefix + t.levdir() + name};
      l.insert(l.end(), after.begin(), after.end());
      return l;
    };
  };
  const std::vector<Case> cases = {
      {"no FORECAST.CFG", [](LevelTree& t) { fs::remove(t.tmp / "FORECAST.CFG"); },
       lines({"Error opening forecast configuration file", maintrace}), true},
      {"no LEVDIR",
       [](LevelTree& t) { testsupport::writeforecastcfg(t.tmp / "FORECAST.CFG", {{1, t.tmp.dir()}}); },
       lines({noentry, maintrace}), true},
      {"blank LEVDIR",
       [](LevelTree& t) { testsupport::writeforecastcfg(t.tmp / "FORECAST.CFG", {{"LEVDIR", "   "}}); },
       lines({noentry, maintrace}), true},
      {"LEVDIR of x",
       [](LevelTree& t) {
         testsupport::writeforecastcfg(t.tmp / "FORECAST.CFG", {{"LevDir", "xxxxxxxxxxxxxxx"}});
       },
       lines({noentry, maintrace}), true},
      {"no BSNNM.LEV", [](LevelTree& t) { fs::remove(t.lev / "BSNNM.LEV"); },
       inlev("Gormet: Error opening ", "BSNNM.LEV", {maintrace}), true},
      {"descriptor 0", header(0), lines({sequencing, maintrace}), true},
      {"descriptor 2", header(2), lines({sequencing, maintrace}), true},
      {"descriptor 4", header(4), lines({sequencing, maintrace}), true},
      {"descriptor -8", header(-8), lines({sequencing, maintrace}), true},
      {"descriptor not a number",
       [](LevelTree& t) {
         std::string b = readfile(t.lev / "BSNNM.LEV");
         b.replace(12, 12, "   a3     \n");
         writefile(t.lev / "BSNNM.LEV", b);
       },
       inlev("Gormet: Error reading ", "BSNNM.LEV", {maintrace}), true},
      {"header without record 6",
       [](LevelTree& t) { writefile(t.lev / "BSNNM.LEV", readfile(t.lev / "BSNNM.LEV").substr(0, 65)); },
       inlev("Gormet: Error reading ", "BSNNM.LEV", {maintrace}), true},
      {"date of year 0",
       [](LevelTree& t) {
         testsupport::writebsnnmlev(t.lev / "BSNNM.LEV", 3, {1, 1, 2021}, {1, 1, 2021}, {2, 6, 0},
                                    {1, 1, 2022});
       },
       lines({" DateSequence: Year .LE. BaseYear   MM/DD/YYYY=06/02/   0", maintrace}), true},
      {"no DLYLEV.STC", [](LevelTree& t) { fs::remove(t.lev / "DLYLEV.STC"); },
       inlev("Error opening ", "DLYLEV.STC", {"[traceback] : Get_BOD_Level...", maintrace}), false},
      {"DLYLEV.ERI ends two days before the start",
       [](LevelTree& t) { t.daily("DLYLEV.ERI", seq(1, 5, 2021), {174.0f, 174.0f}, seq(31, 5, 2021)); },
       inlev(" Requested start date is outside bounds of ", "DLYLEV.ERI",
             {"[traceback] : Get_BOD_Level...", maintrace}),
       false},
      {"truncated DLYLEV.SUP",
       [](LevelTree& t) { writefile(t.lev / "DLYLEV.SUP", std::string(6, '\0')); },
       inlev("Error reading ", "DLYLEV.SUP", {"[traceback] : Get_BOD_Level...", maintrace}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelTree t;
    writeheader(t, {});
    writeyears(t);
    writefile(t.lev / "START.LEV", "older\r\n");
    c.setup(t);
    const bool hasheader = fs::exists(t.lev / "BSNNM.LEV");
    const std::string before = hasheader ? readfile(t.lev / "BSNNM.LEV") : "";

    EXPECT_EQ(gormet::run(), 1);
    EXPECT_EQ(t.messages(), c.messages(t));
    EXPECT_EQ(errorprocess::state.errorlevel, 1);
    EXPECT_EQ(readfile(t.run / "ERROR.INT"), errorint);
    EXPECT_EQ(vorneutil::units.openedfiles, 0);
    EXPECT_TRUE(vorneutil::units.connected.empty());
    if (hasheader) {
      EXPECT_EQ(readfile(t.lev / "BSNNM.LEV"), before);
    }
    EXPECT_EQ(fs::exists(t.lev / "START.LEV"), c.startlevkept);
  }
}

// An exception (the message sink out of memory while the program reports
// a missing BSNNM.LEV) ends the program as any failure: its message, the
// traceback and ERROR.INT.
TEST(GormetRun, AnExceptionEndsItAsAFailure) {
  LevelTree t;
  writeheader(t, {});
  writeyears(t);
  fs::remove(t.lev / "BSNNM.LEV");
  int code = -1;
  {
    const testsupport::ThrowingSink sink;
    EXPECT_NO_THROW(code = gormet::run());
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(testsupport::ThrowingSink::lines(),
            (std::vector<std::string>{"Gormet: Error opening " + t.levdir() + "BSNNM.LEV", "Gormet: Out of memory",
                                      maintrace}));
  EXPECT_EQ(readfile(t.run / "ERROR.INT"), errorint);
  EXPECT_TRUE(vorneutil::units.connected.empty());
}

// START.LEV that cannot be written whole is not left behind, and the
// descriptor stays as it was; a symbolic link planted under its name is
// never written through (the file cannot be opened).
TEST(GormetRun, StartFileThatCannotBeWrittenIsRemovedAndTheDescriptorKept) {
  {
    LevelTree t;
    writeheader(t, {});
    writeyears(t);
    const std::string before = readfile(t.lev / "BSNNM.LEV");
    {
      testsupport::DiskFull full(100);
      EXPECT_EQ(gormet::run(), 1);
    }
    EXPECT_EQ(t.messages(),
              (std::vector<std::string>{"Gormet: Error writing " + t.levdir() + "START.LEV", maintrace}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.lev / "START.LEV")));
    EXPECT_EQ(readfile(t.lev / "BSNNM.LEV"), before);
    EXPECT_EQ(readfile(t.run / "ERROR.INT"), errorint);
  }
  {
    LevelTree t;
    writeheader(t, {});
    writeyears(t);
    // A link to a file that following it would create (one to an existing
    // file goes with the old START.LEV, the link itself removed).
    fs::create_symlink(t.run / "CREATED", t.lev / "START.LEV");
    const std::string before = readfile(t.lev / "BSNNM.LEV");
    EXPECT_EQ(gormet::run(), 1);
    EXPECT_EQ(t.messages(),
              (std::vector<std::string>{"Gormet: Error opening " + t.levdir() + "START.LEV", maintrace}));
    EXPECT_TRUE(fs::is_symlink(t.lev / "START.LEV"));
    EXPECT_FALSE(fs::exists(t.run / "CREATED"));
    EXPECT_EQ(readfile(t.lev / "BSNNM.LEV"), before);
    EXPECT_EQ(readfile(t.run / "ERROR.INT"), errorint);
  }
}

// A failed run whose ERROR.INT cannot be written says so on the console and
// still ends with 1.
TEST(GormetRun, AnErrorIntThatCannotBeWrittenIsToldOnTheConsole) {
  LevelTree t;
  writeheader(t, {2});
  writeyears(t);
  fs::create_directory(t.run / "ERROR.INT");
  testing::internal::CaptureStderr();
  EXPECT_EQ(gormet::run(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error writing file " + (t.run / "ERROR.INT").string() + "\n");
  EXPECT_EQ(t.messages(), (std::vector<std::string>{" Invalid sequencing of programs for lake levels!", maintrace}));
}

namespace {

// Runs the built program in the current directory, its console into a file.
int runprogram(const fs::path& console) {
  return testsupport::runprogram("gormet", {}, fs::current_path(), console);
}

}  // namespace

TEST(GormetProgram, ExitCodesAndConsole) {
  LevelTree t;
  writeheader(t, {1});
  writeyears(t);
  EXPECT_EQ(runprogram(t.tmp / "console.txt"), 0);
  EXPECT_EQ(readfile(t.tmp / "console.txt"), "");
  EXPECT_TRUE(fs::exists(t.lev / "START.LEV"));
  EXPECT_EQ(readfile(t.lev / "BSNNM.LEV").substr(12, 12), record2("  2"));

  // The descriptor is now 2, which no run follows.
  EXPECT_EQ(runprogram(t.tmp / "console.txt"), 1);
  EXPECT_EQ(readfile(t.tmp / "console.txt"),
            "  Invalid sequencing of programs for lake levels!\n [traceback] : Gormet Main...\n");
  EXPECT_EQ(readfile(t.run / "ERROR.INT"), errorint);
  EXPECT_EQ(readfile(t.lev / "BSNNM.LEV").substr(12, 12), record2("  2"));
}
