/*
 * Tests the vorneutil error sink, the book of open file units, the cancel marker, file copy,
 * rename and delete, and two number helpers. All tests share the global units book and
 * errorprocess::state, so each test sets or checks errorlevel itself, and later checks depend on
 * earlier steps within the same test. Bare file names are resolved in the TempDir: tests write
 * through tmp / name and then pass only the name. MessageCapture collects reported lines so tests
 * can compare them exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/vorneutil.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"

using namespace vorneutil;
using testsupport::MessageCapture;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;

namespace {
// Copies the first n entries of the open-unit list, so a test can compare their order with a
// vector literal.
std::vector<int32_t> slots(int n) {
  return {units.openedfileunits.begin(), units.openedfileunits.begin() + n};
}
}  // namespace

TEST(ErrorSink, PlainSinkWritesOneBlankThenTheTrimmedText) {
  testsupport::resetcore();
  ::testing::internal::CaptureStdout();
  // passmsg prints one blank, then the message with trailing blanks trimmed; an empty message
  // gives a lone blank line. Neither call raises errorlevel.
  errorprocess::setmessage("abc      ");
  errorprocess::passmsg();
  errorprocess::setmessage("");
  errorprocess::passmsg();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " abc\n \n");
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
}

TEST(ErrorSink, ReportCutsAt255AndTracebackKeepsLevel) {
  MessageCapture msgs;
  // report sets errorlevel to 1 and cuts a 300-character message to 255.
  errorprocess::report(std::string(300, 'x'));
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
  EXPECT_EQ(msgs.lines().at(0).size(), 255u);
  // traceback prefixes "[traceback] : " and leaves errorlevel as it is.
  errorprocess::traceback("ReadSimulateFile...");
  EXPECT_EQ(msgs.lines().at(1), "[traceback] : ReadSimulateFile...");
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
}

// The end of a program that an exception escaped: the exception's message,
// the program's failure end, every file closed, exit code 1; a failure end
// that throws in turn still leaves errorlevel 1 and the files closed.
TEST(ErrorSink, AnExceptionEndsTheProgramAsAFailure) {
  MessageCapture msgs;
  TempDir tmp;
  // Static so that the captureless lambdas below can count calls; a capture would stop them
  // converting to function pointers.
  static int ends = 0;
  ends = 0;
  const auto end = [](std::string_view name) {
    ++ends;
    errorprocess::traceback(name);
  };
  // The failing end clears errorlevel and then throws; exceptionend must still return 1 and leave
  // errorlevel at 1.
  const auto throwingend = [](std::string_view) {
    ++ends;
    errorprocess::state.errorlevel = 0;
    throw std::bad_alloc();
  };
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws);
    msgs.clear();
    errorprocess::state.errorlevel = 0;
    // A file left open lets the test check that exceptionend closes every file.
    ASSERT_GE(openfile("F.TXT", basin::OpenMode::create), 0);
    int code = 0;
    try {
      throw std::runtime_error("the disk is on fire");
    } catch (...) {
      // Unary + turns each lambda into a plain function pointer, so both branches of the
      // conditional have the same type.
      code = errorprocess::exceptionend("Prog: ", throws ? +throwingend : +end, "Prog...");
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(errorprocess::state.errorlevel, 1);
    EXPECT_EQ(units.openedfiles, 0);
    std::vector<std::string> told{"Prog: Internal failure: the disk is on fire"};
    // The traceback appears only when the end function runs to completion.
    if (!throws) told.push_back("[traceback] : Prog...");
    EXPECT_EQ(msgs.lines(), told);
  }
  // The end function ran once on each pass, including the throwing one.
  EXPECT_EQ(ends, 2);
}

TEST(UnitBook, FreeUnitAsksTheFileLayerNotTheList) {
  MessageCapture msgs;
  TempDir tmp;
  // openunit connects units without recording them in the list, yet getfreeunitnumber still skips
  // them, giving 206 while openedfiles stays 0.
  for (int u = 201; u <= 205; ++u) ASSERT_TRUE(openunit(u, "f" + std::to_string(u), basin::OpenMode::create));
  EXPECT_EQ(getfreeunitnumber(), 206);
  EXPECT_EQ(units.openedfiles, 0);
  for (int u = 206; u <= 399; ++u) ASSERT_TRUE(openunit(u, "f" + std::to_string(u), basin::OpenMode::create));
  // With every unit from 201 to 399 taken, the search gives -1, reports, and sets errorlevel to 1.
  EXPECT_EQ(getfreeunitnumber(), -1);
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
  EXPECT_EQ(msgs.lines(), std::vector<std::string>{"Unable to get available unit number"});
}

TEST(UnitBook, RecordingRemovingAndLimits) {
  MessageCapture msgs;
  // The list keeps the most recent unit first. Opening 201, 202, 203 gives 203, 202, 201; closing
  // 201 leaves 203, 202 and a -1 empty slot.
  filewasopened(201);
  filewasopened(202);
  filewasopened(203);
  filewasclosed(201);
  EXPECT_EQ(units.openedfiles, 2);
  EXPECT_EQ(slots(3), (std::vector<int32_t>{203, 202, -1}));
  // Closing a unit that is not in the list changes nothing and reports nothing.
  filewasclosed(999);
  EXPECT_EQ(units.openedfiles, 2);
  EXPECT_TRUE(msgs.lines().empty());

  // Recording a unit twice reports it, sets errorlevel to 1 and leaves the list unchanged.
  filewasopened(202);
  EXPECT_EQ(msgs.lines().back(), "Unit 202 was already OPEN!");
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
  EXPECT_EQ(slots(3), (std::vector<int32_t>{203, 202, -1}));

  errorprocess::state.errorlevel = 0;
  clearfilesopen();
  // Sixty entries fit without error; the sixty-first is reported and not added, so the count stays
  // 60.
  for (int i = 0; i < 60; ++i) filewasopened(1000 + i);
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  filewasopened(2000);
  EXPECT_EQ(msgs.lines().back(), "Programmed limit on number of open files was exceeded!");
  EXPECT_EQ(units.openedfiles, 60);
}

TEST(UnitBook, CloseAllClosesMostRecentFirstAndClearForgets) {
  MessageCapture msgs;
  TempDir tmp;
  for (int u : {201, 202, 203}) {
    ASSERT_TRUE(openunit(u, "f" + std::to_string(u), basin::OpenMode::create));
    filewasopened(u);
  }
  // closeallfiles closes every recorded unit and empties the list.
  closeallfiles();
  EXPECT_EQ(units.openedfiles, 0);
  EXPECT_FALSE(unitisinuse(201) || unitisinuse(202) || unitisinuse(203));
  EXPECT_EQ(slots(3), (std::vector<int32_t>{-1, -1, -1}));

  ASSERT_TRUE(openunit(201, "f201", basin::OpenMode::read));
  filewasopened(201);
  // clearfilesopen only forgets the list; unit 201 stays connected.
  clearfilesopen();
  EXPECT_TRUE(unitisinuse(201));
  EXPECT_EQ(units.openedfiles, 0);
  EXPECT_EQ(units.openedfileunits[0], -1);
}

TEST(UnitBook, OpenFileRecordsAndCloseFileRemoves) {
  MessageCapture msgs;
  TempDir tmp;
  writefile(tmp / "DATA.TXT", "x");
  // openfile takes the next free unit, 201 here, and records it in the list.
  const int32_t u = openfile("data.txt", basin::OpenMode::read);  // found regardless of case
  ASSERT_EQ(u, 201);
  EXPECT_EQ(units.openedfiles, 1);
  closefile(u);
  EXPECT_EQ(units.openedfiles, 0);
  EXPECT_FALSE(unitisinuse(u));
  // A missing file gives -1 without raising errorlevel.
  EXPECT_EQ(openfile("absent.txt", basin::OpenMode::read), -1);
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
}

TEST(CancelTests, MarkerFileSetsTheLevelAndStays) {
  MessageCapture msgs;
  TempDir tmp;
  EXPECT_FALSE(userwantstocancel());
  EXPECT_FALSE(userrequestedtermination());
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  // With the marker present, the first check sets errorlevel to -99 and the second to 9999, each
  // with its own message. The marker file is not removed.
  writefile(tmp / "CANCEL.INT", "The user wants to cancel.\r\n");
  EXPECT_TRUE(userwantstocancel());
  EXPECT_EQ(errorprocess::state.errorlevel, -99);
  EXPECT_TRUE(userrequestedtermination());
  EXPECT_EQ(errorprocess::state.errorlevel, 9999);
  EXPECT_EQ(msgs.lines(), (std::vector<std::string>{"User has requested that the procedure be cancelled.",
                                                    "User canceled the process."}));
  EXPECT_TRUE(std::filesystem::exists(tmp / "CANCEL.INT"));
}

TEST(CancelTests, MarkerFoundWithoutRegardToCase) {
  for (const char* name : {"cancel.int", "Cancel.Int"}) {
    MessageCapture msgs;
    TempDir tmp;
    writefile(tmp / name, "x\r\n");
    EXPECT_TRUE(userwantstocancel()) << name;
    EXPECT_EQ(errorprocess::state.errorlevel, -99) << name;
    EXPECT_TRUE(userrequestedtermination()) << name;
    EXPECT_EQ(errorprocess::state.errorlevel, 9999) << name;
  }
}

TEST(FileOps, CopyReplacesAndKeepsEveryByte) {
  MessageCapture msgs;
  TempDir tmp;
  std::string bytes;
  // 300 bytes cover every byte value once and then 0 to 43 again. The shorter copy must fully
  // replace the 1000-byte destination, and the trailing blanks in the source name are trimmed.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i % 256);
  writefile(tmp / "A.BIN", bytes);
  writefile(tmp / "B.BIN", std::string(1000, 'z'));
  copyfile("A.BIN   ", "B.BIN");
  EXPECT_EQ(readfile(tmp / "B.BIN"), bytes);
  // Copying an empty source still creates an empty destination.
  writefile(tmp / "EMPTY", "");
  copyfile("EMPTY", "E2");
  EXPECT_TRUE(std::filesystem::exists(tmp / "E2"));
  EXPECT_EQ(readfile(tmp / "E2"), "");
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_EQ(units.openedfiles, 0);
  // After a copy, both units are closed and nothing stays connected.
  EXPECT_TRUE(units.connected.empty());
}

TEST(FileOps, CopyOfMissingSourceReportsOnceAndTouchesNothing) {
  MessageCapture msgs;
  TempDir tmp;
  writefile(tmp / "DST", "keep");
  // One message, errorlevel 1, and the destination keeps its content.
  copyfile("NOPE.DAT", "DST");
  EXPECT_EQ(msgs.lines(), std::vector<std::string>{"Error copying file.  NOPE.DAT does not exist."});
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
  EXPECT_EQ(readfile(tmp / "DST"), "keep");
}

TEST(FileOps, CopyOrRenameOntoItselfUnderAnotherSpellingKeepsTheFile) {
  MessageCapture msgs;
  TempDir tmp;
  writefile(tmp / "EVPPARAM.SUP", "content");
  // The same file under another spelling is neither emptied by the copy nor lost by the rename,
  // and the rename still reports ok.
  copyfile("EVPPARAM.SUP", "./evpparam.sup");
  EXPECT_EQ(readfile(tmp / "EVPPARAM.SUP"), "content");
  bool ok = false;
  renamefile("EVPPARAM.SUP", tmp.dir() + "EVPPARAM.SUP", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(readfile(tmp / "EVPPARAM.SUP"), "content");
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
}

TEST(FileOps, CopyFailsWhenTheDestinationCannotBeOpened) {
  MessageCapture msgs;
  TempDir tmp;
  writefile(tmp / "SRC", "x");
  copyfile("SRC", "nodir/DST");
  EXPECT_EQ(msgs.lines(), std::vector<std::string>{"Error opening nodir/DST for copy."});
  // The source's unit stays recorded after the failure, so the test closes it through
  // closeallfiles.
  EXPECT_EQ(units.openedfiles, 1);  // the source stays recorded for closeallfiles
  closeallfiles();
}

TEST(FileOps, RenameDeleteAndRenameSystem) {
  MessageCapture msgs;
  TempDir tmp;
  writefile(tmp / "OLD", "old content");
  bool ok = false;
  renamefile("OLD", "NEW", ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(std::filesystem::exists(tmp / "OLD"));
  EXPECT_EQ(readfile(tmp / "NEW"), "old content");

  // Renaming a missing file sets ok to false and creates nothing.
  renamefile("GONE", "NEW2", ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(std::filesystem::exists(tmp / "NEW2"));
  errorprocess::state.errorlevel = 0;

  // Deleting a missing file gives exactly one message; trailing blanks in a name are trimmed
  // before deleting.
  deletefile("NOT-THERE");
  EXPECT_TRUE(msgs.lines().size() == 1);
  deletefile("NEW  ");
  EXPECT_FALSE(std::filesystem::exists(tmp / "NEW"));

  writefile(tmp / "A", "a");
  writefile(tmp / "B", "b");
  // rename_system replaces an existing destination; the second call fails because A no longer
  // exists.
  rename_system("A", "B", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(readfile(tmp / "B"), "a");
  rename_system("A", "C", ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(units.openedfiles, 0);
}

TEST(FileOps, FileNameWithoutPath) {
  // Both '\\' and '/' count as separators, even mixed in one name.
  EXPECT_EQ(filenamenopath("C:\\DIR\\SUB/FILE.TXT"), "FILE.TXT");
  EXPECT_EQ(filenamenopath("DIR\\FILE.TXT"), "FILE.TXT");
  EXPECT_EQ(filenamenopath("/a/b/FILE.TXT"), "FILE.TXT");
  EXPECT_EQ(filenamenopath("FILE.TXT"), "FILE.TXT");
}

TEST(Numbers, RoundToSignificantDigits) {
  MessageCapture msgs;
  // Rounding keeps n significant digits: 1234.5678 with 3 gives 1230, 5.55 with 2 gives 5.6, and
  // the sign is kept.
  struct Case { float x; int n; float want; } cases[] = {
      {1234.5678f, 3, 1230.0f}, {1000.0f, 3, 1000.0f}, {0.5f, 1, 0.5f},
      {0.012345f, 2, 0.012f},   {5.55f, 2, 5.6f},      {-1234.5678f, 3, -1230.0f},
  };
  for (const auto& c : cases) {
    float x = c.x;
    vorneutil::round(x, c.n);
    EXPECT_FLOAT_EQ(x, c.want) << c.x << " n=" << c.n;
  }
  // A zero argument is reported, left as zero, and sets errorlevel to 1.
  float z = 0.0f;
  vorneutil::round(z, 3);
  EXPECT_EQ(z, 0.0f);
  EXPECT_EQ(msgs.lines(), std::vector<std::string>{"Cannot ROUND zero argument"});
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
}

TEST(Numbers, FloatEqualityAndMissingCode) {
  // Neighbouring floats one step apart are unequal, yet 1.0E-40 equals 0 while 1.0E-37 does not.
  // -9.9E19 counts as missing and -999.9 does not.
  EXPECT_TRUE(requal(1.0f, 1.0f));
  EXPECT_FALSE(requal(1.0f, std::nextafter(1.0f, 2.0f)));
  EXPECT_TRUE(requal(0.0f, 1.0E-40f));
  EXPECT_FALSE(requal(0.0f, 1.0E-37f));
  EXPECT_TRUE(ismissing(-9.9E19f));
  EXPECT_FALSE(ismissing(-999.9f));
}
