/*
 * Exercises Vesko through run. Each test writes station files into a TempDir, runs the conversion
 * with the default directory and checks the exit code, the exact console text and the files left
 * behind. Console text is compared byte for byte, including the 12-column name padding, the "&."
 * progress marks and the summary line. The last test starts the built program itself.
 */
#include "vesko/vesko.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;

namespace {

// A station-file header as the workbench writes it for the type U station
// 0123: type letter and id in columns 2-12, latitude in 16-21, longitude in
// 25-31, name from column 35.
const std::string header = std::string(" U") + "0123      " + "   " + " 46.50" + "   " + " -84.50" +
                           "   " + "SAULT STE MARIE\r\n";
// What Vesko makes of it: columns 2-8, positions as F10.3, and as the name
// columns 33-72.
const std::string headerout = std::string(" U0123  ") + "    46.500" + "   -84.500" + " " +
                              "  SAULT STE MARIE" + std::string(23, ' ') + "\r\n";

// What one in-process run gave: the exit code and the whole console text.
struct Result {
  int code;
  std::string console;
};

Result runvesko(const std::vector<std::string>& args) {
  std::ostringstream out;
  const int code = vesko::run(args, out);
  return {code, out.str()};
}

// Rebuilds the closing console text with two I5 fields: summary(1, 2) gives a newline, "
// Successful conversion of    1 out of    2 files!", then a blank line.
std::string summary(int done, int of) {
  std::ostringstream s;
  s << "\n Successful conversion of" << std::setw(5) << done << " out of" << std::setw(5) << of
    << " files!\n\n";
  return s.str();
}

using testsupport::entrynames;

// Runs a program of the build tree in the current directory, its console
// discarded; returns its exit status.
int runbinary(const std::string& program, const std::vector<std::string>& args) {
  return testsupport::runprogram(program, args, fs::current_path(), "/dev/null");
}

}  // namespace

// 30 December 1999 to 4 January 2000 spans six days; the file gives three, so 1 to 3 January
// become missing-value lines. EU123.STN has 9 characters, padded with 3 blanks to 12 columns.
TEST(VeskoConvert, EvaporationStationWithThreeDayGapAcrossTheYear) {
  TempDir tmp;
  writefile(tmp / "EU123.STN", header +
                                   " 30 12 1999  10  20  30   5\r\n"
                                   " 31 12 1999  11 -21  31   6\r\n"
                                   "  4  1 2000  12  22  32 999\r\n");
  // The earlier daily data file is replaced whole, not appended to.
  writefile(tmp / "EU123.DAT", "left from an earlier run\r\n");

  const Result r = runvesko({"EU123.STN"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console, " Converting EU123.STN    to Vorne format\n&." + summary(1, 1));
  EXPECT_EQ(readfile(tmp / "EU123.DAT"), headerout +
                                             "From 1999 12 30  YR MO DY\r\n"
                                             "To   2000  1  4  YR MO DY\r\n"
                                             "        6\r\n"
                                             "  10  20  30   5\r\n"
                                             "  11 -21  31   6\r\n"
                                             "-999-999-999-999\r\n"
                                             "-999-999-999-999\r\n"
                                             "-999-999-999-999\r\n"
                                             "  12  22  32 999\r\n");
  EXPECT_EQ(entrynames(tmp.path()), (std::vector<std::string>{"EU123.DAT", "EU123.STN"}));
}

// The id "  5" is padded to ten columns and its two leading blanks become zeros, giving "005",
// which A7 writes as "005    ". 2000 is a leap year, so 28 February to 1 March counts three days,
// with 29 February missing.
TEST(VeskoConvert, RunoffStationReadsThreeValuesAndBlankIdCharactersBecomeZero) {
  TempDir tmp;
  // A lower-case "m" marks a runoff-model station: columns 24-27 are not read.
  // LF line ends and a last line without one are read as well.
  writefile(tmp / "mx5.stn", std::string(" ") + "  5       " + "    -46.50" + "    -84.50" +
                                 " LAKE\n" +
                                 " 28  2 2000  -5  20 123   9\n"
                                 "  1  3 2000  -6  21   0   9");
  // The arguments join to "  mx5.stn", and filespec drops the leading blanks.
  const Result r = runvesko({" ", "mx5.stn"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console, " Converting mx5.stn      to Vorne format\n&." + summary(1, 1));
  // The output name keeps the station file's spelling up to its dot and adds DAT.
  EXPECT_EQ(readfile(tmp / "mx5.DAT"), std::string(" 005    ") + "   -46.500" + "   -84.500" +
                                           " LAKE" + std::string(36, ' ') + "\r\n" +
                                           "From 2000  2 28  YR MO DY\r\n"
                                           "To   2000  3  1  YR MO DY\r\n"
                                           "        3\r\n"
                                           "  -5  20 123\r\n"
                                           "-999-999-999\r\n"
                                           "  -6  21   0\r\n");
}

// 1 January 2000 to 1 January 2004 is 366 + 3 × 365 = 1461 days apart, so there are 1462 day
// lines. The counter reaches 1461 on the last one, which prints the second "&.".
TEST(VeskoConvert, ProgressMarkEvery1461DaysAndLongGapsFilled) {
  TempDir tmp;
  writefile(tmp / "EX1.STN", header +
                                 "  1  1 2000   1   2   3   4\r\n"
                                 "  1  1 2004   5   6   7   8\r\n");
  const Result r = runvesko({"EX1.STN"});
  EXPECT_EQ(r.console, " Converting EX1.STN      to Vorne format\n&.&." + summary(1, 1));
  const std::vector<std::string> lines = testsupport::readlines(tmp / "EX1.DAT");
  // There are four lines (header, From, To, count) before the days; lines[4] is the first day and
  // lines[1465] the last.
  ASSERT_EQ(lines.size(), 4u + 1462u);
  EXPECT_EQ(lines[3], "     1462");
  EXPECT_EQ(lines[4], "   1   2   3   4");
  EXPECT_EQ(lines[5], "-999-999-999-999");
  EXPECT_EQ(lines[1464], "-999-999-999-999");
  EXPECT_EQ(lines[1465], "   5   6   7   8");
}

// E?.Stn matches EA.STN, eb.stn and EC.STN without regard to case; MA.TXT does not match, and
// ED.STN is a directory. The upper-cased sort puts eb.stn between the other two.
TEST(VeskoRun, PatternMatchesWithoutCaseInNameOrder) {
  TempDir tmp;
  const std::string day = "  1  1 2000   1   2   3   4\r\n";
  for (const char* n : {"eb.stn", "EC.STN", "EA.STN", "MA.TXT"}) writefile(tmp / n, header + day);
  fs::create_directory(tmp / "ED.STN");  // directories are not station files

  const Result r = runvesko({"E?.Stn"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console,
            " Converting EA.STN       to Vorne format\n&."
            " Converting eb.stn       to Vorne format\n&."
            " Converting EC.STN       to Vorne format\n&." +
                summary(3, 3));
  EXPECT_TRUE(fs::exists(tmp / "eb.DAT"));
  EXPECT_FALSE(fs::exists(tmp / "MA.DAT"));
}

// The month field "x1" is rejected in the header pass, before any Converting line for EB. An
// invalid file does not stop the run, so EA is converted, the exit code stays 0 and the summary
// counts 1 of 2.
TEST(VeskoRun, OneBadFileAmongTwo) {
  TempDir tmp;
  writefile(tmp / "EA.STN", header + "  1  1 2000   1   2   3   4\r\n");
  writefile(tmp / "EB.STN",
            header + "  1  1 2000   1   2   3   4\r\n  2 x1 2000   1   2   3   4\r\n");
  writefile(tmp / "EB.DAT", "old\r\n");
  const Result r = runvesko({"*.STN"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console,
            " Converting EA.STN       to Vorne format\n&.\n Invalid file format - EB.STN\n\n\n" +
                summary(1, 2));
  // The bad file's output, an earlier one included, is gone; nothing half-written stays.
  EXPECT_EQ(entrynames(tmp.path()), (std::vector<std::string>{"EA.DAT", "EA.STN", "EB.STN"}));
}

TEST(VeskoRun, InvalidStationFilesLeaveNoOutput) {
  const std::string day1 = "  1  1 2000   1   2   3   4\r\n";
  const std::string converting = " Converting EB.STN       to Vorne format\n";
  const std::string invalid = "\n Invalid file format - EB.STN\n\n\n";
  struct Case {
    const char* what;
    std::string station;
    std::string console;  // before the summary
  };
  // Cases whose console holds only the invalid line fail in the header pass, which reads just the
  // date columns of every line and checks the first and last dates. The rest fail in the data
  // pass, after the Converting line and the first progress mark.
  const Case cases[] = {
      {"empty file", "", invalid},
      {"header only", header, invalid},
      {"latitude not a number", " U0123         46.5N   -84.50   X\r\n" + day1, invalid},
      {"bad date in the last line", header + day1 + "  2  1 20O0   1   2   3   4\r\n", invalid},
      {"bad value", header + day1 + "  2  1 2000   1   2   x   4\r\n", converting + "&." + invalid},
      {"repeated date", header + day1 + day1 + "  2  1 2000   1   2   3   4\r\n",
       converting + "&." + invalid},
      {"day and month -99 in the first line", header + "-99-99 2000   1   2   3   4\r\n" + day1, invalid},
      {"years 1 to 99999", header + "  1  1    1   1   2   3   4\r\n  1  199999   1   2   3   4\r\n", invalid},
      {"year 10000 in the last line", header + day1 + "  1  110000   1   2   3   4\r\n", invalid},
      {"31 April inside the file",
       header + "  1  4 2000   1   2   3   4\r\n 31  4 2000   1   2   3   4\r\n  2  5 2000   1   2   3   4\r\n",
       converting + "&." + invalid},
      {"month 13 inside the file",
       header + "  1  1 2000   1   2   3   4\r\n  1 13 2000   1   2   3   4\r\n  2  5 2001   1   2   3   4\r\n",
       converting + "&." + invalid},
      {"earlier date",
       header + day1 + "  3  1 2000   1   2   3   4\r\n  2  1 2000   1   2   3   4\r\n",
       converting + "&." + invalid},
  };
  // In the earlier-date case the last date is 2 January, so the count is 2. The data pass writes 1
  // January, then a missing line because 3 January lies ahead, then 3 January; 2 January then
  // falls behind the expected day and is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    writefile(tmp / "EB.STN", c.station);
    writefile(tmp / "EB.DAT", "old\r\n");
    const Result r = runvesko({"EB.STN"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.console, c.console + summary(0, 1));
    // The old EB.DAT is removed as well, and no new file is left beside it.
    EXPECT_EQ(entrynames(tmp.path()), std::vector<std::string>{"EB.STN"});
  }
}

// Each name is refused before the daily data file is opened, so the station file keeps its content
// and the summary counts 0 of 1. DAT has no dot, so outputname gives DAT itself.
TEST(VeskoRun, OutputThatWouldBeTheInputIsRefused) {
  // Converting these would delete the station file before reading it.
  const char* cases[] = {"EU1.DAT", "eu1.dat", "DAT"};
  for (const char* name : cases) {
    SCOPED_TRACE(name);
    TempDir tmp;
    const std::string content = header + "  1  1 2000   1   2   3   4\r\n";
    writefile(tmp / name, content);
    const Result r = runvesko({name});
    EXPECT_EQ(r.console,
              "\n Invalid file format - " + std::string(name) + "\n\n\n" + summary(0, 1));
    EXPECT_EQ(entrynames(tmp.path()), std::vector<std::string>{name});
    EXPECT_EQ(readfile(tmp / name), content);
  }
  {
    // The new daily data file is made under a name of its own: a station
    // file under the name earlier versions gave it is converted like any
    // other and stays as it was.
    TempDir tmp;
    const std::string content = header + "  1  1 2000   1   2   3   4\r\n";
    // EU1.DAT.new~ is cut at its first dot to EU1.DAT, a different file, so it converts. At
    // exactly 12 characters it gets no padding.
    writefile(tmp / "EU1.DAT.new~", content);
    const Result r = runvesko({"EU1.DAT.new~"});
    EXPECT_EQ(r.console, " Converting EU1.DAT.new~ to Vorne format\n&." + summary(1, 1));
    EXPECT_EQ(entrynames(tmp.path()), (std::vector<std::string>{"EU1.DAT", "EU1.DAT.new~"}));
    EXPECT_EQ(readfile(tmp / "EU1.DAT.new~"), content);
  }

  TempDir tmp;
  writefile(tmp / "EU1.STN", header + "  1  1 2000   1   2   3   4\r\n");
  writefile(tmp / "EU2.DAT", "kept\r\n");
  // *.* matches EU1.STN and EU2.DAT. The second would be its own output, so it is refused and
  // keeps its content.
  const Result r = runvesko({"*.*"});
  EXPECT_EQ(r.console,
            " Converting EU1.STN      to Vorne format\n&.\n Invalid file format - EU2.DAT\n\n\n" +
                summary(1, 2));
  EXPECT_EQ(readfile(tmp / "EU2.DAT"), "kept\r\n");
}

TEST(VeskoRun, StopsOnAMissingFileAndOnYearZero) {
  TempDir tmp;
  // A missing file stops the run at once with exit 1 and no summary.
  Result r = runvesko({"NOPE.STN"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.console, " File not found - NOPE.STN\n\n");

  // Year 0 stops the whole run; files converted before it stay, the file
  // being written does not, later files are not reached.
  const std::string day1 = "  1  1 2000   1   2   3   4\r\n";
  writefile(tmp / "EA.STN", header + day1);
  // EB's header pass takes its last date from the final line, 1 January 2000, so that pass
  // succeeds. The data pass then meets year 0 on the second day line and stops the run, so EC.STN
  // is never converted.
  writefile(tmp / "EB.STN", header + day1 + "  2  1    0   1   2   3   4\r\n" + day1);
  writefile(tmp / "EC.STN", header + day1);
  r = runvesko({"E*.STN"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.console,
            " Converting EA.STN       to Vorne format\n&."
            " Converting EB.STN       to Vorne format\n&. Year .LE. BaseYear\n");
  EXPECT_EQ(entrynames(tmp.path()), (std::vector<std::string>{"EA.DAT", "EA.STN", "EB.STN", "EC.STN"}));

  // A blank last line reads as the date 0/0/0: the header pass stops.
  writefile(tmp / "EB.STN", header + day1 + "\r\n");
  r = runvesko({"EB.STN"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.console, " Year .LE. BaseYear\n");
  EXPECT_FALSE(fs::exists(tmp / "EB.DAT"));
}

TEST(VeskoRun, MissingFileSpecification) {
  TempDir tmp;
  // No arguments, one empty argument, and blank arguments all join to a blank tail.
  const std::vector<std::vector<std::string>> cases = {{}, {""}, {"  ", " "}};
  for (const auto& args : cases) {
    const Result r = runvesko(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.console, " Command-line syntax: Vesko <file-spec>\n\n");
  }
  EXPECT_EQ(entrynames(tmp.path()), std::vector<std::string>{});
}

TEST(VeskoRun, NamesLongerThanTwelveCharactersAreTakenWhole) {
  // The workbench names its station files E or M, the type letter and the
  // id, ".STN": 15 characters for an id that fills its columns (16 where the
  // type letter stands before an id of ten). By name and by pattern they are
  // converted, and every console line names them whole.
  TempDir tmp;
  const std::string day = "  1  1 2000   1   2   3   4\r\n";
  for (const char* n : {"EU0123456789.STN", "EU1.STN", "EU12345678.STN", "EXDEMOSUPE3.STN"}) {
    writefile(tmp / n, header + day);
  }

  Result r = runvesko({"EXDEMOSUPE3.STN"});
  EXPECT_EQ(r.code, 0);
  // EXDEMOSUPE3.STN has 15 characters, past the 12-column field, so the only blank before "to" is
  // the literal's own.
  EXPECT_EQ(r.console, " Converting EXDEMOSUPE3.STN to Vorne format\n&." + summary(1, 1));
  EXPECT_EQ(readfile(tmp / "EXDEMOSUPE3.DAT"), headerout +
                                                   "From 2000  1  1  YR MO DY\r\n"
                                                   "To   2000  1  1  YR MO DY\r\n"
                                                   "        1\r\n"
                                                   "   1   2   3   4\r\n");

  r = runvesko({"*.STN"});
  EXPECT_EQ(r.code, 0);
  // EU1.STN precedes EU12345678.STN because "." sorts below "2", and EU1.STN gets five blanks of
  // padding.
  EXPECT_EQ(r.console,
            " Converting EU0123456789.STN to Vorne format\n&."
            " Converting EU1.STN      to Vorne format\n&."
            " Converting EU12345678.STN to Vorne format\n&."
            " Converting EXDEMOSUPE3.STN to Vorne format\n&." +
                summary(4, 4));
  EXPECT_EQ(entrynames(tmp.path()),
            (std::vector<std::string>{"EU0123456789.DAT", "EU0123456789.STN", "EU1.DAT", "EU1.STN",
                                      "EU12345678.DAT", "EU12345678.STN", "EXDEMOSUPE3.DAT",
                                      "EXDEMOSUPE3.STN"}));
  EXPECT_EQ(readfile(tmp / "EU0123456789.DAT"), readfile(tmp / "EXDEMOSUPE3.DAT"));

  // A pattern longer than 12 characters, and a long name that is not there.
  r = runvesko({"EU0123456?89.STN"});
  // The "?" stands for the 7, so one file matches.
  EXPECT_EQ(r.console, " Converting EU0123456789.STN to Vorne format\n&." + summary(1, 1));
  r = runvesko({"EXDEMOSUPE9.STN"});
  EXPECT_EQ(r.code, 1);
  // A long name that is absent is reported whole and stops the run.
  EXPECT_EQ(r.console, " File not found - EXDEMOSUPE9.STN\n\n");
}

TEST(VeskoRun, UnwritableOutputIsReportedAndNotCounted) {
  TempDir tmp;
  writefile(tmp / "EU1.STN", header + "  1  1 2000   1   2   3   4\r\n");
  // A directory named EU1.DAT still lets the new file be opened and written, so Converting and a
  // mark appear. Putting the file in place then fails, so it is reported and left out of the
  // count, and the run still exits 0.
  fs::create_directory(tmp / "EU1.DAT");
  const Result r = runvesko({"EU1.STN"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console,
            " Converting EU1.STN      to Vorne format\n&. Error writing EU1.DAT\n" + summary(0, 1));
  EXPECT_EQ(entrynames(tmp.path()), (std::vector<std::string>{"EU1.DAT", "EU1.STN"}));
}

// daysequence(1, 1, 1) is 307. Day 0 of March 2000 rolls back to 29 February. 1900 has no 29
// February, so 1 March follows 28 February directly.
TEST(VeskoParts, DaySequenceOutputNameAndFileSpecification) {
  EXPECT_EQ(vesko::daysequence(1, 1, 1), 307);
  EXPECT_EQ(vesko::daysequence(1, 1, 2000), 730426);
  EXPECT_EQ(vesko::daysequence(31, 12, 2014), 735904);
  EXPECT_EQ(vesko::daysequence(0, 3, 2000), vesko::daysequence(29, 2, 2000));
  EXPECT_EQ(vesko::daysequence(1, 3, 1900), *vesko::daysequence(28, 2, 1900) + 1);
  EXPECT_FALSE(vesko::daysequence(1, 1, 0));
  EXPECT_FALSE(vesko::daysequence(1, 1, -5));

  EXPECT_EQ(vesko::outputname("EU123.STN"), "EU123.DAT");
  // The name is cut at its first dot, so A.B.STN gives A.DAT.
  EXPECT_EQ(vesko::outputname("A.B.STN"), "A.DAT");
  EXPECT_EQ(vesko::outputname("NODOT"), "DAT");
  EXPECT_EQ(vesko::outputname("EU0123456789.STN"), "EU0123456789.DAT");

  EXPECT_EQ(vesko::filespec({" ", " EU0123456789.STN  "}), "EU0123456789.STN");
  // Arguments are joined with one blank, so a name split across arguments is put back together.
  EXPECT_EQ(vesko::filespec({"MY", "STATION FILE.STN"}), "MY STATION FILE.STN");
}

TEST(VeskoProgram, ExitCodes) {
  if (!std::getenv("GLF_BIN")) GTEST_SKIP() << "GLF_BIN is set by ctest";
  TempDir tmp;
  writefile(tmp / "EU1.STN", header + "  1  1 2000   1   2   3   4\r\n");
  EXPECT_EQ(runbinary("vesko", {}), 1);
  EXPECT_EQ(runbinary("vesko", {"EU1.STN"}), 0);
  EXPECT_TRUE(fs::exists(tmp / "EU1.DAT"));
  EXPECT_EQ(runbinary("vesko", {"NOPE.STN"}), 1);
  // The command tail as the program gets it: a name past 12 characters.
  fs::rename(tmp / "EU1.STN", tmp / "EXDEMOSUPE3.STN");
  // A name past 12 characters reaches the program whole through argv.
  EXPECT_EQ(runbinary("vesko", {"EXDEMOSUPE3.STN"}), 0);
  EXPECT_TRUE(fs::exists(tmp / "EXDEMOSUPE3.DAT"));
}
