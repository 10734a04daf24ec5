/*
 * Tests stovel::run against a scratch tree that holds a lake directory SUP, an Archives directory
 * and a GIF directory. The tests cover the tables renamed into the dated archive, the date stamp,
 * which command-line words count, HELP, updating an existing archive, missing inputs, and each
 * failure path. The Tree fixture builds the tree, writes matching header files and makes SUP
 * current. Its destructor restores the working directory, and each case builds a fresh Tree. A
 * last test runs the built binary when ctest provides it.
 */
#include "stovel/stovel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/lakefiles.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"
#include "testsupport/zipfiles.h"

namespace fs = std::filesystem;
using testsupport::readfile;
using testsupport::readzip;
using testsupport::TempDir;
using testsupport::writefile;
using testsupport::zipnames;
using testsupport::ZipEntries;
using Names = std::vector<std::string>;

namespace {

// A lake directory SUP beside Archives and GIF, made current.
struct Tree {
  TempDir tmp{false};
  fs::path lake = tmp / "SUP";
  // Members are initialised before the constructor body runs, so this captures the directory from
  // before SUP is made current; the destructor returns there.
  fs::path saved = fs::current_path();
  // The default provisional-data end is 28 February 2009. Its next day gives the default stamp
  // 2009_03_01 used by archive().
  explicit Tree(testsupport::Dmy provend = {28, 2, 2009}) {
    fs::create_directory(lake);
    fs::create_directory(tmp / "Archives");
    fs::create_directory(tmp / "GIF");
    header(provend, provend);
    // OTLKDALY is written but is not one of Stovel's tables, so it must never reach the archive.
    for (const char* t : {"OTLKMNTH", "OTLKYEAR", "OTLKQMON", "OTLKWKLY", "OTLKDALY"}) {
      writefile(lake / (std::string(t) + ".PRN"), std::string(t) + " table\r\n");
    }
    // Graph decoys: the lower-case sup_ file must match, but another lake's GIF and a BMP of this
    // lake must not.
    writefile(tmp / "GIF/SUP_NBS.GIF", "gif nbs");
    writefile(tmp / "GIF/sup_runoff.gif", "gif runoff");
    writefile(tmp / "GIF/MIC_NBS.GIF", "other lake");
    writefile(tmp / "GIF/SUP_NBS.BMP", "not a gif");
    // Made current only after every file exists, since Stovel reads its inputs from the current
    // directory.
    fs::current_path(lake);
  }
  ~Tree() { fs::current_path(saved); }
  // Rewrites both header files, possibly with different dates, so a failure case can put BSNNM and
  // EBSNNM out of step or give an unusable lake name.
  void header(testsupport::Dmy bsn, testsupport::Dmy ebsn, const std::string& name = "SUPERIOR") {
    testsupport::BasinHeader h;
    h.lakename = name;
    h.provend = bsn;
    testsupport::writebsnnm(lake / "BSNNM", h);
    h.provend = ebsn;
    testsupport::writeebsnnm(lake / "EBSNNM", h);
  }
  // The path the archive should have for a given stamp; the default matches the default header
  // date.
  fs::path archive(const std::string& stamp = "2009_03_01") const {
    return tmp / "Archives" / (stamp + "-PRN.ZIP");
  }
};

// Captures the console text of one run together with its exit code.
int runstovel(const Names& args, std::string& out) {
  std::ostringstream o;
  const int code = stovel::run(args, o);
  out = o.str();
  return code;
}

Names dirnames(const fs::path& dir) {
  Names names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The lake directory as Tree leaves it. After a successful run it must be unchanged, because
// Stovel copies the tables rather than moving them.
const Names lakefiles{"BSNNM",        "EBSNNM",       "OTLKDALY.PRN", "OTLKMNTH.PRN",
                      "OTLKQMON.PRN", "OTLKWKLY.PRN", "OTLKYEAR.PRN"};

}  // namespace

TEST(StovelRun, TablesRenamedIntoTheDatedArchiveAndNothingLeftBehind) {
  Tree t;
  std::string out;
  ASSERT_EQ(runstovel({"stovel"}, out), 0);
  EXPECT_EQ(out, "");
  // SUP is the first three characters of SUPERIOR. The tables are expected in the order monthly,
  // yearly, quarter-monthly, weekly.
  EXPECT_EQ(readzip(t.archive()), (ZipEntries{{"OTLKMNTH_SUP.PRN", "OTLKMNTH table\r\n"},
                                              {"OTLKYEAR_SUP.PRN", "OTLKYEAR table\r\n"},
                                              {"OTLKQMON_SUP.PRN", "OTLKQMON table\r\n"},
                                              {"OTLKWKLY_SUP.PRN", "OTLKWKLY table\r\n"}}));
  EXPECT_EQ(dirnames(t.lake), lakefiles);
  EXPECT_EQ(dirnames(t.tmp / "Archives"), Names{"2009_03_01-PRN.ZIP"});
}

// The stamp is the day after the end of the provisional data.
TEST(StovelRun, StampAcrossMonthAndYearEnds) {
  // 28 February 2008 rolls to the leap day 29 February. A three-digit year is zero-padded, so 9
  // September 999 gives 0999_09_10.
  const struct {
    testsupport::Dmy provend;
    const char* stamp;
  } cases[] = {{{28, 2, 2009}, "2009_03_01"},
               {{31, 12, 2008}, "2009_01_01"},
               {{28, 2, 2008}, "2008_02_29"},
               {{30, 4, 2010}, "2010_05_01"},
               {{9, 9, 999}, "0999_09_10"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    Tree t(c.provend);
    std::string out;
    // Only the archive's file name is checked here, so MONTHLY keeps each archive to one table.
    EXPECT_EQ(runstovel({"stovel", "monthly"}, out), 0);
    EXPECT_EQ(dirnames(t.tmp / "Archives"), Names{std::string(c.stamp) + "-PRN.ZIP"});
  }
}

TEST(StovelRun, CommandLineWords) {
  const Names all{"OTLKMNTH_SUP.PRN", "OTLKYEAR_SUP.PRN", "OTLKQMON_SUP.PRN", "OTLKWKLY_SUP.PRN"};
  const Names graphs{"SUP_NBS.GIF", "sup_runoff.gif"};
  // "stovel " (7 characters) plus 70 x's and a blank fill 78 characters, so only "mo" of monthly
  // falls inside the 80, and MONTHLY is not seen.
  const std::string longword(70, 'x');
  // Words after the program name are upper-cased before matching, so Gif counts but monthly2 does
  // not. HELP is looked for from word 2 on, while GIF and MONTHLY are also matched against the
  // program name. Only six words are examined.
  const struct {
    Names args;
    Names entries;
  } cases[] = {
      {{"stovel", "monthly", "gif"}, {"OTLKMNTH_SUP.PRN", "SUP_NBS.GIF", "sup_runoff.gif"}},
      {{"stovel", "Gif"}, {all[0], all[1], all[2], all[3], graphs[0], graphs[1]}},
      {{"stovel", "MONTHLY"}, {"OTLKMNTH_SUP.PRN"}},
      {{"stovel", "monthly2"}, all},
      {{"HELP"}, all},                           // the program name is never HELP
      {{"GIF"}, {all[0], all[1], all[2], all[3], graphs[0], graphs[1]}},  // but may be GIF
      {{"stovel", "a", "b", "c", "d", "monthly"}, {"OTLKMNTH_SUP.PRN"}},  // sixth word
      {{"stovel", "a", "b", "c", "d", "e", "monthly"}, all},              // seventh: ignored
      {{"stovel", "a", "b", "c", "d", "e", "help"}, all},
      {{"stovel", longword, "monthly"}, all},  // beyond the 80 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    Tree t;
    std::string out;
    EXPECT_EQ(runstovel(c.args, out), 0);
    EXPECT_EQ(out, "");
    // Entry names are compared in order, and the run must print nothing.
    EXPECT_EQ(zipnames(t.archive()), c.entries);
  }
}

TEST(StovelRun, HelpPrintsUsageAndArchivesNothing) {
  // HELP wins wherever it stands and in any case, even when GIF and MONTHLY are also given.
  for (const Names& args : {Names{"stovel", "help"}, Names{"stovel", "gif", "Help", "monthly"}}) {
    Tree t;
    std::string out;
    EXPECT_EQ(runstovel(args, out), 0);
    EXPECT_EQ(out,
              " USAGE: Stovel [GIF] [MONTHLY]\n"
              "      If GIF is specified, any GIF files present will be saved.\n"
              "      If MONTHLY is specified, only the monthly results will be saved.\n");
    // HELP returns before any header is read, so not even an empty archive is created.
    EXPECT_TRUE(fs::is_empty(t.tmp / "Archives"));
  }
}

// A second run on the same archive replaces the entries of the same names
// and keeps the others; names are found without regard to case.
TEST(StovelRun, UpdatesAnExistingArchiveAndFindsNamesInAnyCase) {
  Tree t;
  std::string out;
  ASSERT_EQ(runstovel({"stovel", "gif"}, out), 0);
  // Between runs the table and the Archives directory both change case, and the table gets new
  // content to show it was read again.
  fs::rename(t.lake / "OTLKMNTH.PRN", t.lake / "otlkmnth.prn");
  writefile(t.lake / "otlkmnth.prn", "second run\r\n");
  fs::rename(t.tmp / "Archives", t.tmp / "ARCHIVES");
  ASSERT_EQ(runstovel({"stovel", "monthly"}, out), 0) << out;
  const auto entries = readzip(t.tmp / "ARCHIVES/2009_03_01-PRN.ZIP");
  ASSERT_TRUE(entries);
  // Six entries: the four tables and two graphs from the first run. OTLKMNTH_SUP.PRN is still
  // first, so it was replaced in place rather than appended.
  EXPECT_EQ(entries->size(), 6u);
  EXPECT_EQ(entries->front(), (std::pair<std::string, std::string>{"OTLKMNTH_SUP.PRN", "second run\r\n"}));
}

TEST(StovelRun, MissingTablesAndGraphsAreNamedTheRestArchived) {
  Tree t;
  fs::remove(t.lake / "OTLKYEAR.PRN");
  fs::remove(t.lake / "OTLKQMON.PRN");
  fs::remove_all(t.tmp / "GIF");
  std::string out;
  EXPECT_EQ(runstovel({"stovel", "gif"}, out), 0);
  // Each missing input gives one line, in the order the tables are tried and then the graph
  // pattern, and the run still returns 0.
  EXPECT_EQ(out, " Cannot find OTLKYEAR.PRN\n Cannot find OTLKQMON.PRN\n Cannot find ../GIF/SUP_*.GIF\n");
  EXPECT_EQ(zipnames(t.archive()), (Names{"OTLKMNTH_SUP.PRN", "OTLKWKLY_SUP.PRN"}));
}

// Every failure: its console line, exit code 1, no archive written and the
// lake directory as it was.
TEST(StovelRun, FailuresWriteNothing) {
  // spoil damages a fresh tree before the run; out is the expected start of the console output.
  const struct Case {
    const char* what;
    void (*spoil)(Tree&);
    const char* out;  // a prefix of the console output
  } cases[] = {
      {"no BSNNM", [](Tree& t) { fs::remove(t.lake / "BSNNM"); }, " Error opening BSNNM\n"},
      {"no EBSNNM", [](Tree& t) { fs::remove(t.lake / "EBSNNM"); }, " Error opening EBSNNM\n"},
      {"BSNNM cut short", [](Tree& t) { fs::resize_file(t.lake / "BSNNM", 40); },
       " Error reading BSNNM\n"},
      {"date not a number",
       [](Tree& t) {
         // Overwrites one byte inside the date record so that it no longer reads as a number.
         std::string b = readfile(t.lake / "BSNNM");
         b[36 + 2] = 'x';
         writefile(t.lake / "BSNNM", b);
       },
       " Error reading BSNNM\n"},
      {"dates differ", [](Tree& t) { t.header({28, 2, 2009}, {27, 2, 2009}); }, ""},
      {"lake code ../", [](Tree& t) { t.header({28, 2, 2009}, {28, 2, 2009}, "../x"); },
       " Invalid lake code in BSNNM\n"},
      {"lake code blank", [](Tree& t) { t.header({28, 2, 2009}, {28, 2, 2009}, ""); },
       " Invalid lake code in BSNNM\n"},
      {"lake code with a digit", [](Tree& t) { t.header({28, 2, 2009}, {28, 2, 2009}, "S1P"); },
       " Invalid lake code in BSNNM\n"},
      {"year 0", [](Tree& t) { t.header({28, 2, 0}, {28, 2, 0}); }, " Year .LE. BaseYear\n"},
      {"negative day number", [](Tree& t) { t.header({-99, -99, 1}, {-99, -99, 1}); },
       " SequenceNumber <0 not allowed.\n"},
      {"date outside the calendar", [](Tree& t) { t.header({99, 99, 9999}, {99, 99, 9999}); },
       " Invalid date in BSNNM\n"},
      {"31 April", [](Tree& t) { t.header({31, 4, 2009}, {31, 4, 2009}); }, " Invalid date in BSNNM\n"},
      {"year of five digits", [](Tree& t) { t.header({1, 3, 99999}, {1, 3, 99999}); },
       " Invalid date in BSNNM\n"},
      {"next day in year 10000", [](Tree& t) { t.header({31, 12, 9999}, {31, 12, 9999}); },
       " Invalid date in BSNNM\n"},
      {"no archives directory", [](Tree& t) { fs::remove(t.tmp / "Archives"); },
       " ../Archives/2009_03_01-PRN.ZIP: cannot be written ("},
      {"archive not a zip", [](Tree& t) { writefile(t.archive(), "not a zip"); },
       " ../Archives/2009_03_01-PRN.ZIP: not a zip archive ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    c.spoil(t);
    // Snapshots are taken after spoiling, so the check is that the run itself changes nothing.
    const Names lakebefore = dirnames(t.lake);
    const bool hadarchives = fs::exists(t.tmp / "Archives");
    std::string out;
    EXPECT_EQ(runstovel({"stovel", "gif"}, out), 1);
    const std::string_view expected(c.out);
    // An expected text that is empty or ends in a newline is compared whole; an empty one means
    // the run must print nothing. Otherwise it is an archive message whose trailing reason is
    // checked only as a prefix.
    if (expected.empty() || expected.ends_with('\n')) {
      EXPECT_EQ(out, expected);
    } else {
      EXPECT_EQ(out.substr(0, expected.size()), expected);
    }
    EXPECT_EQ(dirnames(t.lake), lakebefore);
    EXPECT_EQ(fs::exists(t.tmp / "Archives"), hadarchives);
    // Only the "archive not a zip" case leaves an archive, and its content must be untouched.
    if (fs::exists(t.archive())) {
      EXPECT_EQ(readfile(t.archive()), "not a zip");
      EXPECT_EQ(dirnames(t.tmp / "Archives"), Names{"2009_03_01-PRN.ZIP"});
    } else if (hadarchives) {
      EXPECT_TRUE(fs::is_empty(t.tmp / "Archives"));
    }
  }
}

TEST(StovelProgram, ExitCodes) {
  const char* bin = std::getenv("GLF_BIN");
  // Skipped unless ctest supplies the built binaries.
  if (!bin) GTEST_SKIP() << "GLF_BIN is set by ctest";
  Tree t;
  const auto runit = [&t](const std::vector<std::string>& words) {
    // The console output goes to out.txt in the tree's root, outside the lake directory, so the
    // lake listing is not disturbed.
    return testsupport::runprogram("stovel", words, fs::current_path(), t.tmp / "out.txt");
  };
  ASSERT_EQ(runit({"gif", "monthly"}), 0);
  EXPECT_EQ(zipnames(t.archive()), (Names{"OTLKMNTH_SUP.PRN", "SUP_NBS.GIF", "sup_runoff.gif"}));
  fs::remove(t.lake / "EBSNNM");
  // With no words, BSNNM reads cleanly and the missing EBSNNM makes the run fail with exit code 1.
  EXPECT_EQ(runit({}), 1);
  EXPECT_EQ(readfile(t.tmp / "out.txt"), " Error opening EBSNNM\n");
}
