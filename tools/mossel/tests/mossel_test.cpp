/*
 * Tests mossel::run in a temporary directory. They cover which files reach the dated archive, how
 * its name is built from the date, how an existing archive is updated or left alone, and that no
 * archive is made when nothing matches. When ctest provides the built binary, a last test runs the
 * program itself and checks its exit code.
 */
#include "mossel/mossel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/programs.h"
#include "testsupport/tempdir.h"
#include "testsupport/zipfiles.h"

namespace fs = std::filesystem;
using testsupport::readfile;
using testsupport::readzip;
using testsupport::TempDir;
using testsupport::writefile;
using testsupport::ZipEntries;
using Names = std::vector<std::string>;

namespace {

// Takes the day, month and year as people count them. It sets only the three fields that
// archivename reads, so date(5, 7, 2010) has tm_mon 6 and tm_year 110.
std::tm date(int day, int month, int year) {
  std::tm t{};
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = year - 1900;
  return t;
}

// Runs mossel in the current directory and returns its console text through out, so a test can
// check both the exit code and the messages.
int runmossel(const std::tm& today, std::string& out) {
  std::ostringstream o;
  const int code = mossel::run(today, o);
  out = o.str();
  return code;
}

// Sorted, so that comparisons do not depend on the order in which the directory lists its entries.
Names dirnames(const fs::path& dir) {
  Names names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(MosselRun, FourPatternsInOrderIntoTodaysArchive) {
  TempDir tmp;
  writefile("MONFLOW.TXT", "month");
  writefile("dlyflow2.txt", "day 2");
  writefile("DLYFLOW1.TXT", "day 1");
  writefile("YellowPerch_A.TXT", "perch");
  writefile("perchdebug.TXT", "debug");
  // Decoys that must stay out of the archive: a wrong extension, an unmatched name, a backup
  // suffix, and a directory whose name matches.
  writefile("DLYFLOW1.DAT", "not a text");
  writefile("OTHER.TXT", "other");
  writefile("YellowPerch.TXT.bak", "backup");
  fs::create_directory("DLYFLOWDIR.TXT");

  std::string out;
  ASSERT_EQ(runmossel(date(5, 7, 2010), out), 0);
  EXPECT_EQ(out, "");
  // Entries are expected grouped by pattern, with upper- and lower-case names of one pattern
  // together (DLYFLOW1.TXT before dlyflow2.txt).
  EXPECT_EQ(readzip("ArchivedFlow-20100705.zip"), (ZipEntries{{"DLYFLOW1.TXT", "day 1"},
                                                              {"dlyflow2.txt", "day 2"},
                                                              {"MONFLOW.TXT", "month"},
                                                              {"YellowPerch_A.TXT", "perch"},
                                                              {"perchdebug.TXT", "debug"}}));

  // Later the same day: entries replaced by name, the others kept.
  writefile("MONFLOW.TXT", "month, again");
  fs::remove("DLYFLOW1.TXT");
  // Same date as before, so the run reopens the same archive instead of making a new one.
  ASSERT_EQ(runmossel(date(5, 7, 2010), out), 0);
  EXPECT_EQ(readzip("ArchivedFlow-20100705.zip"), (ZipEntries{{"DLYFLOW1.TXT", "day 1"},
                                                              {"dlyflow2.txt", "day 2"},
                                                              {"MONFLOW.TXT", "month, again"},
                                                              {"YellowPerch_A.TXT", "perch"},
                                                              {"perchdebug.TXT", "debug"}}));
}

TEST(MosselRun, ArchiveNameFromTheDate) {
  const struct {
    std::tm today;
    const char* name;
  } cases[] = {{date(5, 7, 2010), "ArchivedFlow-20100705.zip"},
               {date(31, 12, 2010), "ArchivedFlow-20101231.zip"},
               {date(1, 1, 2011), "ArchivedFlow-20110101.zip"},
               {date(29, 2, 2012), "ArchivedFlow-20120229.zip"}};
  // Month and day are zero-padded to two digits; the cases cross a year boundary and include a
  // leap day.
  for (const auto& c : cases) EXPECT_EQ(mossel::archivename(c.today), c.name);

  TempDir tmp;
  writefile("PerchDebug.txt", "x");
  std::string out;
  // Runs on two consecutive dates must leave two separate archives, with the source file still in
  // place.
  ASSERT_EQ(runmossel(date(31, 12, 2010), out), 0);
  ASSERT_EQ(runmossel(date(1, 1, 2011), out), 0);
  EXPECT_EQ(dirnames(tmp.path()),
            (Names{"ArchivedFlow-20101231.zip", "ArchivedFlow-20110101.zip", "PerchDebug.txt"}));
}

// Today's archive is found whatever the case of its name, and updated.
TEST(MosselRun, TodaysArchiveFoundWithoutRegardToCase) {
  TempDir tmp;
  // An archive already exists under an upper-case name; the run must add to it rather than create
  // a second, lower-case archive.
  ASSERT_TRUE(testsupport::writezip("ARCHIVEDFLOW-20100705.ZIP", {{"MONFLOW.TXT", "morning"}}));
  writefile("DLYFLOW1.TXT", "day 1");
  std::string out;
  ASSERT_EQ(runmossel(date(5, 7, 2010), out), 0);
  EXPECT_EQ(dirnames(tmp.path()), (Names{"ARCHIVEDFLOW-20100705.ZIP", "DLYFLOW1.TXT"}));
  EXPECT_EQ(readzip("ARCHIVEDFLOW-20100705.ZIP"),
            (ZipEntries{{"MONFLOW.TXT", "morning"}, {"DLYFLOW1.TXT", "day 1"}}));
}

TEST(MosselRun, NothingToArchiveMakesNoArchive) {
  TempDir tmp;
  writefile("OTHER.TXT", "x");
  std::string out;
  // No pattern matches OTHER.TXT, so the run succeeds quietly and the directory gains nothing.
  EXPECT_EQ(runmossel(date(5, 7, 2010), out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(dirnames(tmp.path()), Names{"OTHER.TXT"});
}

// An archive that cannot be updated is named on the console, left as it was,
// and the exit code says so.
TEST(MosselRun, ArchiveThatCannotBeWrittenIsLeftAlone) {
  TempDir tmp;
  writefile("DLYFLOW1.TXT", "day 1");
  // A file with today's archive name but no zip content, so opening the archive fails.
  writefile("ArchivedFlow-20100705.zip", "damaged");
  std::string out;
  EXPECT_EQ(runmossel(date(5, 7, 2010), out), 1);
  // rfind at position 0 checks that the output starts with this text; only the part up to the
  // parenthesis is compared.
  EXPECT_EQ(out.rfind(" Mossel: ArchivedFlow-20100705.zip: not a zip archive (", 0), 0u) << out;
  EXPECT_EQ(readfile("ArchivedFlow-20100705.zip"), "damaged");
  EXPECT_EQ(dirnames(tmp.path()), (Names{"ArchivedFlow-20100705.zip", "DLYFLOW1.TXT"}));
}

TEST(MosselProgram, ExitCodeAndTodaysArchive) {
  const char* bin = std::getenv("GLF_BIN");
  // This test needs the built binary, so without GLF_BIN it is skipped rather than failed.
  if (!bin) GTEST_SKIP() << "GLF_BIN is set by ctest";
  TempDir tmp;
  writefile("MONFLOW1.TXT", "month");
  EXPECT_EQ(testsupport::runprogram("mossel", {}, tmp.path(), "/dev/null"), 0);
  // Exactly two entries: the source file and the archive. The archive sorts first because 'A'
  // comes before 'M'.
  const Names names = dirnames(tmp.path());
  ASSERT_EQ(names.size(), 2u);
  // The program uses the real local date, so the name can only be matched against any date in the
  // 2000s.
  EXPECT_TRUE(std::regex_match(names[0], std::regex("ArchivedFlow-20[0-9]{6}\\.zip"))) << names[0];
  EXPECT_EQ(readzip(tmp / names[0]), (ZipEntries{{"MONFLOW1.TXT", "month"}}));
}
