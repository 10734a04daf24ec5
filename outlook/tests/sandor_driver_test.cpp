// The Sandor program and its driver: option words, the forecast end, the
// failures of the set-up and their ERROR.INT, progress texts, the program as
// built.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "basin/fcstutil.h"
#include "basin/consolesink.h"
#include "sandor_fixture.h"
#include "testsupport/datafiles.h"
#include "testsupport/diskfull.h"
#include "testsupport/lakefiles.h"
#include "testsupport/programs.h"

namespace {

using namespace sandortest;
using sandor_main::sandoroptions;
using testsupport::readfile;
namespace fs = std::filesystem;

// ---- Command-line words ------------------------------------------------------------

struct OptionCase {
  std::string cmdline;
  std::array<std::string, 5> expected;  // interval, level, CMS, lake, quiet
};

TEST(SandorOptions, WordsOfTheCommandLine) {
  const std::string longpath = "/" + std::string(73, 'p') + "/sandor";  // 81 characters
  const std::vector<OptionCase> cases{
      {"sandor", {"", "", "", "SUP", ""}},
      {"sandor quarterly level", {"QTRMONTH", "LEVEL", "", "SUP", ""}},
      {"sandor Weekly cms", {"WEEK", "", "CMS", "SUP", ""}},
      {"sandor QTRMONTH", {"QTRMONTH", "", "", "SUP", ""}},
      {"sandor MONTHLY", {"MONTH", "", "", "SUP", ""}},
      {"sandor WEEKDAY", {"DAY", "", "", "SUP", ""}},
      {"sandor annual", {"YEAR", "", "", "SUP", ""}},
      {"sandor Daily", {"DAY", "", "", "SUP", ""}},
      {"sandor MONTH WEEK", {"WEEK", "", "", "SUP", ""}},
      {"sandor WEEK MONTH", {"MONTH", "", "", "SUP", ""}},
      {"sandor mixed year quiet", {"YEAR", "LEVEL", "", "SUP", "QUIET"}},
      {"sandor   xLEVELx  quietly   cmsday", {"DAY", "LEVEL", "CMS", "SUP", "QUIET"}},
      // Eight words after the program name are examined, not a ninth.
      {"sandor a b c d e f g h month", {"", "", "", "SUP", ""}},
      {"sandor a b c d e f g month", {"MONTH", "", "", "SUP", ""}},
      // The program's own words are not options.
      {"/tmp/yearly/sandor", {"", "", "", "SUP", ""}},
      // 80 characters in all: the path fills them.
      {longpath + " month", {"", "", "", "SUP", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sandoroptions(c.cmdline, "SUP"), c.expected) << c.cmdline;
  }
}

// ---- The driver: intervals and modes of a full run -------------------------------------

struct ModeCase {
  std::vector<std::string> options;
  int32_t interval;
  bool level;
  bool cms;
  bool quiet;
};

// The driver takes the five-element option array itself, not a command line. The cases show that
// an interval must be in the first element, and a later element may only override it: DAY in the
// level slot gives daily. The lake code found last is the one used, so STC in the quiet slot beats
// SUP.
TEST(SandorDriver, IntervalAndModesFromTheOptions) {
  // One tree serves every case, so each run starts from the files the previous run left behind.
  SandorTree tree;
  const std::vector<ModeCase> cases{
      {{"YEAR", "", "", "STC", ""}, sandr_subs::annual, false, false, false},
      {{"month", "", "cms", "stc", ""}, sandr_subs::monthly, false, true, false},
      {{"QTRMONTH", "", "", "STC", "  quiet"}, sandr_subs::qtrmonthly, false, false, true},
      {{"WEEK", "", "", "STC", "QUIETLY"}, sandr_subs::weekly, false, false, false},
      {{"DAY", "MIXED", "", "STC", ""}, sandr_subs::daily, true, false, false},
      // A later element changes the interval; the last lake code wins.
      {{"YEAR", "DAY", "", "SUP", "STC"}, sandr_subs::daily, false, false, false},
      // The option text of the workbench, one field each.
      {{"MONTH", "  ", "  ", "STC"}, sandr_subs::monthly, false, false, false},
  };
  for (const auto& c : cases) {
    // Element 4 is left out of the trace because the workbench case has only four elements.
    SCOPED_TRACE(c.options[0] + " " + c.options[1] + " " + c.options[3]);
    // ASSERT stops the test on a failed run, printing the captured lines, since the state checks
    // below would be meaningless after it.
    ASSERT_EQ(tree.run(c.options), 0) << testing::PrintToString(tree.lines());
    // The run leaves its choices in the global state of sandr_subs and fcstutil, which is read
    // here after it returns.
    EXPECT_EQ(sandr_subs::state.interval, c.interval);
    EXPECT_EQ(sandr_subs::state.levelmode, c.level);
    EXPECT_EQ(sandr_subs::state.docms, c.cms);
    EXPECT_EQ(fcstutil::state.quietmode, c.quiet);
    // In quiet mode nothing is captured; otherwise the run writes at least its progress texts.
    EXPECT_EQ(tree.lines().empty(), c.quiet);
    // A successful run leaves no ERROR.INT in the current directory.
    EXPECT_FALSE(fs::exists("ERROR.INT"));
  }
}

TEST(SandorDriver, ProgressTextsOfARun) {
  SandorTree tree;
  // Not quiet, so every progress text is captured as a coded line: "~%~" with a three-digit
  // percentage, or "~B~" before a text.
  ASSERT_EQ(tree.run({"MONTH", "", "", "STC", ""}), 0);
  // Three scenario years: 30 + 0.6 x (iy x 100 / 3) in single precision.
  const Lines expected{"Computing monthly outlooks.",
                       "~%~001",
                       "~%~005",
                       "~%~010",
                       "~B~Reading daily data prior to start of forecast...",
                       "~%~013",
                       "~%~016",
                       "~%~019",
                       "~%~022",
                       "~%~025",
                       "~%~030",
                       "~%~050",
                       "~%~095",
                       "~%~070",
                       "~%~095",
                       "~%~090",
                       "~%~095",
                       "~%~099"};
  // Worked numbers for iy = 1: 100 / 3 = 33.33, × 0.6 = 20, + 30 = 50. For iy = 2 the result is 70
  // and for iy = 3 it is 90, the values found among the expected lines.
  EXPECT_EQ(tree.lines(), expected);
}

// ---- Forecast end -----------------------------------------------------------------------

TEST(SandorDriver, ForecastEndFromSimulate) {
  // Fields: the start day, month and year, the number of months, then the expected end day, month
  // and year.
  struct Case {
    int32_t d, m, y, months;
    int32_t ed, em, ey;
  };
  // A start on the 1st counts its own month as the first, so 1/3 + 2 ends 30/4. A later start
  // counts whole months after its own, so 15/3 + 2 ends 31/5. Each expected end is a month's last
  // day, including 29/2/2016 in a leap year.
  const std::vector<Case> cases{
      {15, 3, 2015, 2, 31, 5, 2015},  {1, 3, 2015, 2, 30, 4, 2015},
      {1, 1, 2015, 12, 31, 12, 2015}, {2, 11, 2015, 3, 29, 2, 2016},
      {15, 6, 2015, 24, 30, 6, 2017}, {31, 12, 2015, 1, 31, 1, 2016},
  };
  // Messages are captured while forecastend runs, so none reach the test's output.
  testsupport::MessageCapture msgs;
  for (const auto& c : cases) {
    // Both sides go through seq, so the computed and the expected end are compared in the same
    // form.
    EXPECT_EQ(sandr_subs::forecastend(seq(c.d, c.m, c.y), c.months), seq(c.ed, c.em, c.ey))
        << c.d << "/" << c.m << "/" << c.y << " + " << c.months;
  }
}

// The limit of 4392 days lies between the two runs: 4383 days pass and 4414 do not.
TEST(SandorDriver, ForecastLengthLimit) {
  // 4392 days pass; one day more does not.
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  spec.fcststart = {1, 1, 2000};
  // That span is 12 years with three leap years (2000, 2004, 2008): 12 × 365 + 3 = 4383.
  spec.fcstmonths = 144;  // 1/1/2000 .. 31/12/2011: 4383 days
  spec.years = {1951};
  SandorTree tree(spec);
  ASSERT_EQ(tree.run({"YEAR", "", "", "STC", "QUIET"}), 0) << testing::PrintToString(tree.lines());
  // FcStrt and FcEnd are both days of the forecast, hence the + 1.
  EXPECT_EQ(sandr_subs::state.FcEnd - sandr_subs::state.FcStrt + 1, 4383);

  // Only SIMULATE is rewritten, one month longer, and the run stops on the length message alone.
  testsupport::Simulate sim;
  sim.lakename = "STC";
  sim.fcststart = {1, 1, 2000};
  // 4383 + the 31 days of January 2012 = 4414, past the limit.
  sim.fcstlength = 145;  // to 31/1/2012: 4414 days
  sim.years = {1951};
  testsupport::writesimulate(tree.file("SIMULATE"), sim);
  // Exit code 1 marks a failed run.
  EXPECT_EQ(tree.run({"YEAR", "", "", "STC", "QUIET"}), 1);
  EXPECT_EQ(tree.lines(), (Lines{"SANDOR: Forecast length exceeds program limits: redimension",
                                 "[traceback] : DO_SANDOR..."}));
}

// ---- Failures of the set-up -----------------------------------------------------------------

struct FailureCase {
  std::string name;
  // Damages one input of the fresh tree before the run.
  std::function<void(SandorTree&)> prepare;
  std::vector<std::string> options;
  // Built from the tree, because t.shown gives each file's name as the program prints it.
  std::function<Lines(SandorTree&)> expected;
};

// Writes a header with the values the standard tree's SIMULATE agrees with (STC, seven subbasins,
// 15/3 to 31/5/2015), so that one change makes exactly one field disagree.
void rewritebsnnm(SandorTree& t, const std::function<void(testsupport::BasinHeader&)>& change,
                  const char* file = "BSNNM") {
  testsupport::BasinHeader h;
  h.lakename = "STC";
  h.numsubbasins = 7;
  h.fcststart = {15, 3, 2015};
  h.fcstend = {31, 5, 2015};
  change(h);
  // Any name other than BSNNM is written with the EBSNNM writer.
  if (std::string(file) == "BSNNM") {
    testsupport::writebsnnm(t.file(file), h);
  } else {
    testsupport::writeebsnnm(t.file(file), h);
  }
}

// Each case damages one input of a fresh tree and expects exit 1, its own messages followed by the
// DO_SANDOR traceback, ERROR.INT, and no file unit left open or connected.
TEST(SandorDriver, FailuresOfTheSetUpWriteErrorInt) {
  // Quiet, so the captured lines are the failure messages only.
  const std::vector<std::string> quiet{"MONTH", "", "", "STC", "QUIET"};
  // What is not a regular file at a file's name is a file that cannot be
  // opened, at once: a FIFO (which would wait for a writer for ever), a
  // device (read without end).
  const auto fifo = [](const fs::path& p) {
    // mkfifo fails on an existing path, so the tree's file is removed first.
    fs::remove(p);
    // A failed ASSERT here ends only the lambda; the test goes on and then fails on its messages.
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
  };
  const std::vector<FailureCase> cases{
      {"FORECAST.CFG a FIFO",
       [&](SandorTree& t) { fifo(t.top() / "FORECAST.CFG"); },
       quiet,
       [](SandorTree&) { return Lines{"Error opening forecast configuration file"}; }},
      {"BSNNM a FIFO",
       [&](SandorTree& t) { fifo(t.file("BSNNM")); },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error opening file " + t.shown("BSNNM")}; }},
      {"weights file a FIFO",
       [&](SandorTree& t) { fifo(t.file("OTLKWGTS.STC")); },
       quiet,
       [](SandorTree& t) {
         // A failure in the weights file adds the GetOtlkWghts traceback between the message and
         // DO_SANDOR.
         return Lines{"SANDOR: Error opening file " + t.shown("OTLKWGTS.STC"), "[traceback] : GetOtlkWghts..."};
       }},
      {"weights file a device",
       [](SandorTree& t) {
         fs::remove(t.file("OTLKWGTS.STC"));
         // /dev/zero can be read without end; the run must refuse it as it would a file it cannot
         // open.
         fs::create_symlink("/dev/zero", t.file("OTLKWGTS.STC"));
       },
       quiet,
       [](SandorTree& t) {
         return Lines{"SANDOR: Error opening file " + t.shown("OTLKWGTS.STC"), "[traceback] : GetOtlkWghts..."};
       }},
      {"DLYTBL a FIFO",
       [&](SandorTree& t) { fifo(t.file("DLYTBL1952.INT")); },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error opening file " + t.shown("DLYTBL1952.INT")}; }},
      {"history a FIFO",
       [&](SandorTree& t) { fifo(t.file("STCALL.SUM")); },
       quiet,
       [](SandorTree& t) {
         // The history reader prints without the SANDOR prefix and adds three traceback lines of
         // its own.
         return Lines{"Error opening file " + t.shown("STCALL.SUM"), "[traceback] : ReadRun1",
                      "[traceback] : ReadRun2", "[traceback] : HistRun..."};
       }},
      {"no interval",
       [](SandorTree&) {},
       {"", "", "", "STC", ""},
       [](SandorTree&) { return Lines{"SANDOR: No time interval was specified!"}; }},
      {"interval only in a later element",
       [](SandorTree&) {},
       {"", "MONTH", "", "STC", ""},
       [](SandorTree&) { return Lines{"SANDOR: No time interval was specified!"}; }},
      {"no lake",
       [](SandorTree&) {},
       {"MONTH", "", "", "", ""},
       [](SandorTree&) { return Lines{" No lake specified when calling SANDOR."}; }},
      {"no FORECAST.CFG",
       [](SandorTree& t) { fs::remove(t.top() / "FORECAST.CFG"); },
       quiet,
       [](SandorTree&) { return Lines{"Error opening forecast configuration file"}; }},
      {"lake not in FORECAST.CFG",
       [](SandorTree& t) {
         // FORECAST.CFG gets a single entry, under key 1, so the lake STC finds none.
         testsupport::writeforecastcfg(t.top() / "FORECAST.CFG",
                                       std::map<int32_t, std::string>{{1, t.lakedir().string() + "/"}});
       },
       quiet,
       [](SandorTree&) { return Lines{" No entry in FORECAST.CFG for STC                 !"}; }},
      {"no SIMULATE",
       [](SandorTree& t) { fs::remove(t.file("SIMULATE")); },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error opening file " + t.shown("SIMULATE")}; }},
      {"no BSNNM",
       [](SandorTree& t) { fs::remove(t.file("BSNNM")); },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error opening file " + t.shown("BSNNM")}; }},
      {"BSNNM without its date records",
       [](SandorTree& t) { fs::resize_file(t.file("BSNNM"), 60); },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error reading file " + t.shown("BSNNM")}; }},
      {"BSNNM start",
       [](SandorTree& t) { rewritebsnnm(t, [](auto& h) { h.fcststart = {5, 3, 2015}; }); },
       quiet,
       [](SandorTree&) {
         // Only the start differs. Both dates print as day, month name and year, with the day
         // right-aligned in two places.
         return Lines{"SANDOR: Forecast period in BSNNM does not match SIMULATE file!",
                      " BSNNM start date =  5 Mar 2015", " SIMULATE start date = 15 Mar 2015"};
       }},
      {"BSNNM end",
       [](SandorTree& t) { rewritebsnnm(t, [](auto& h) { h.fcstend = {30, 6, 2015}; }); },
       quiet,
       [](SandorTree&) {
         // Here only the end differs, so the messages give the end dates.
         return Lines{"SANDOR: Forecast period in BSNNM does not match SIMULATE file!",
                      " BSNNM end date = 30 Jun 2015", " SIMULATE end date = 31 May 2015"};
       }},
      {"no EBSNNM",
       [](SandorTree& t) { fs::remove(t.file("EBSNNM")); },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error opening file " + t.shown("EBSNNM")}; }},
      {"EBSNNM start",
       [](SandorTree& t) { rewritebsnnm(t, [](auto& h) { h.fcststart = {1, 3, 2015}; }, "EBSNNM"); },
       quiet,
       [](SandorTree&) { return Lines{"SANDOR: Inconsistent dates; update data to same date!"}; }},
      {"no AREA",
       [](SandorTree& t) { fs::remove(t.file("AREA.STC")); },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error opening file " + t.shown("AREA.STC")}; }},
      {"AREA too short",
       [](SandorTree& t) {
         // Three values: the file opens but reading it fails.
         const std::vector<float> a{2.0e9f, 2.0e9f, 2.0e9f};
         testsupport::writeareafile(t.file("AREA.STC"), a);
       },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error reading file " + t.shown("AREA.STC")}; }},
      {"no weights file",
       [](SandorTree& t) { fs::remove(t.file("OTLKWGTS.STC")); },
       quiet,
       [](SandorTree& t) {
         return Lines{"SANDOR: Error opening file " + t.shown("OTLKWGTS.STC"),
                      "[traceback] : GetOtlkWghts..."};
       }},
      {"weights file without its header",
       [](SandorTree& t) { testsupport::writefile(t.file("OTLKWGTS.STC"), "Outlook weights\r\n"); },
       quiet,
       [](SandorTree& t) {
         return Lines{"SANDOR: Error reading file " + t.shown("OTLKWGTS.STC"),
                      "[traceback] : GetOtlkWghts..."};
       }},
      {"weights and SIMULATE disagree",
       [](SandorTree& t) {
         // Two years against SIMULATE's three, which the message prints as "(3vs 2)".
         const std::vector<testsupport::OutlookWeight> w{{1951, 1.5f}, {1952, 1.5f}};
         testsupport::writeotlkwgts(t.file("OTLKWGTS.STC"), w);
       },
       quiet,
       [](SandorTree& t) {
         return Lines{"SANDOR: Number of years in " + t.shown("SIMULATE") + " and " +
                      t.shown("OTLKWGTS.STC") + " do not agree! (3vs 2)"};
       }},
      {"weight that is not a number",
       [](SandorTree& t) {
         // The lines are written with CR LF ends; the 1952 weight is NaN.
         testsupport::writecrlf(t.file("OTLKWGTS.STC"), {"Outlook weights", "  Year    Weight", "  1951  1.000000",
                                                         "  1952       NaN", "  1953  1.000000"});
       },
       quiet,
       [](SandorTree& t) {
         // The message names the year of the bad weight.
         return Lines{"SANDOR: Weight that is not a number in " + t.shown("OTLKWGTS.STC") + " for 1952",
                      "[traceback] : GetOtlkWghts..."};
       }},
      {"infinite weight",
       [](SandorTree& t) {
         // An infinite weight gets the same message as a NaN.
         testsupport::writecrlf(t.file("OTLKWGTS.STC"), {"Outlook weights", "  Year    Weight", "  1951  1.000000",
                                                         "  1952  1.000000", "  1953  Infinity"});
       },
       quiet,
       [](SandorTree& t) {
         return Lines{"SANDOR: Weight that is not a number in " + t.shown("OTLKWGTS.STC") + " for 1953",
                      "[traceback] : GetOtlkWghts..."};
       }},
      {"weights adding up to zero",
       [](SandorTree& t) {
         // All zero: the sum is 0, which is not more than zero.
         const std::vector<testsupport::OutlookWeight> w{{1951, 0.0f}, {1952, 0.0f}, {1953, 0.0f}};
         testsupport::writeotlkwgts(t.file("OTLKWGTS.STC"), w);
       },
       quiet,
       [](SandorTree& t) {
         return Lines{"SANDOR: The weights in " + t.shown("OTLKWGTS.STC") + " do not add up to more than zero!",
                      "[traceback] : GetOtlkWghts..."};
       }},
      {"negative weights",
       [](SandorTree& t) {
         // -1 + 0.5 - 1 = -1.5, so the check on the sum fails even though one weight is positive.
         const std::vector<testsupport::OutlookWeight> w{{1951, -1.0f}, {1952, 0.5f}, {1953, -1.0f}};
         testsupport::writeotlkwgts(t.file("OTLKWGTS.STC"), w);
       },
       quiet,
       [](SandorTree& t) {
         return Lines{"SANDOR: The weights in " + t.shown("OTLKWGTS.STC") + " do not add up to more than zero!",
                      "[traceback] : GetOtlkWghts..."};
       }},
      {"level mode reads OTLKWGTS.MXD",
       [](SandorTree& t) { fs::remove(t.file("OTLKWGTS.MXD")); },
       {"MONTH", "LEVEL", "", "STC", "QUIET"},
       [](SandorTree& t) {
         // With LEVEL the weights come from OTLKWGTS.MXD, so removing only that file makes the run
         // fail.
         return Lines{"SANDOR: Error opening file " + t.shown("OTLKWGTS.MXD"),
                      "[traceback] : GetOtlkWghts..."};
       }},
      {"no DLYTBL",
       [](SandorTree& t) { fs::remove(t.file("DLYTBL1952.INT")); },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error opening file " + t.shown("DLYTBL1952.INT")}; }},
      {"DLYTBL of another period",
       [](SandorTree& t) {
         // 15/3 to 31/5/2015 is 17 + 30 + 31 = 78 days with one record each; here only the start
         // (16/3) differs.
         const std::vector<basin::yearfiles::DlytblRecord> days(78);
         testsupport::writedlytbl(t.file("DLYTBL1951.INT"), seq(16, 3, 2015), seq(31, 5, 2015), days);
       },
       quiet,
       [](SandorTree& t) {
         return Lines{"SANDOR: Data period in " + t.shown("DLYTBL1951.INT") + " incompatible for forecast!"};
       }},
      {"DLYTBL ending early",
       [](SandorTree& t) {
         // Right start and record count, but the end is one day early.
         const std::vector<basin::yearfiles::DlytblRecord> days(78);
         testsupport::writedlytbl(t.file("DLYTBL1951.INT"), seq(15, 3, 2015), seq(30, 5, 2015), days);
       },
       quiet,
       [](SandorTree& t) {
         return Lines{"SANDOR: Data period in " + t.shown("DLYTBL1951.INT") + " incompatible for forecast!"};
       }},
      {"DLYTBL short of records",
       [](SandorTree& t) {
         // Right dates but 70 records, eight short of 78, so reading fails rather than the period
         // check.
         const std::vector<basin::yearfiles::DlytblRecord> days(70);
         testsupport::writedlytbl(t.file("DLYTBL1951.INT"), seq(15, 3, 2015), seq(31, 5, 2015), days);
       },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error reading file " + t.shown("DLYTBL1951.INT")}; }},
      {"ESTOTL of another start",
       [](SandorTree& t) {
         // Only the first record's date is set, one day after the forecast start.
         std::vector<basin::yearfiles::EstotlRecord> days(78);
         days[0].date = {16, 3, 2015};
         testsupport::writeestotl(t.file("ESTOTL1953.INT"), days);
       },
       quiet,
       [](SandorTree& t) {
         // ESTOTL1953 is judged on its first date; the file opens and reads.
         return Lines{"SANDOR: " + t.shown("ESTOTL1953.INT") + " does not start on the forecast start date!"};
       }},
      {"no ESTOTL",
       [](SandorTree& t) { fs::remove(t.file("ESTOTL1951.INT")); },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error opening file " + t.shown("ESTOTL1951.INT")}; }},
      {"STOOTL short",
       [](SandorTree& t) { fs::resize_file(t.file("STOOTL1951.INT"), 26 * 77); },
       quiet,
       [](SandorTree& t) { return Lines{"SANDOR: Error reading file " + t.shown("STOOTL1951.INT")}; }},
      {"STOOTL of another start",
       [](SandorTree& t) {
         // Same day and month as the forecast start, but a year earlier.
         std::vector<basin::yearfiles::StootlRecord> days(78);
         days[0].date = {15, 3, 2014};
         testsupport::writestootl(t.file("STOOTL1951.INT"), days);
       },
       quiet,
       [](SandorTree& t) {
         return Lines{"SANDOR: " + t.shown("STOOTL1951.INT") + " does not start on the forecast start date!"};
       }},
      {"history reader",
       [](SandorTree& t) { fs::remove(t.file("STCALL.SUM")); },
       quiet,
       [](SandorTree& t) {
         // A missing history file gives the same lines as the FIFO case.
         return Lines{"Error opening file " + t.shown("STCALL.SUM"), "[traceback] : ReadRun1",
                      "[traceback] : ReadRun2", "[traceback] : HistRun..."};
       }},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree for each case, so no damage carries over.
    SandorTree tree;
    c.prepare(tree);
    EXPECT_EQ(tree.run(c.options), 1);
    Lines expected = c.expected(tree);
    // Every failure ends with the DO_SANDOR traceback line.
    expected.push_back("[traceback] : DO_SANDOR...");
    EXPECT_EQ(tree.lines(), expected);
    // ERROR.INT must hold the same content after each failure.
    EXPECT_EQ(readfile("ERROR.INT"), errorint);
    // No file may stay open or connected after a failed run.
    EXPECT_EQ(vorneutil::units.openedfiles, 0);
    EXPECT_TRUE(vorneutil::units.connected.empty());
  }
}

// findlake maps a lake code to a number. On failure it returns -1, writes a message and sets
// errorlevel to 1.
TEST(SandorDriver, LakeLookupOfSimulate) {
  testsupport::MessageCapture msgs;
  EXPECT_EQ(sandr_subs::findlake("STC"), 5);
  EXPECT_EQ(sandr_subs::findlake("MHU"), 8);
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  // VOL (lake 12) is not searched; CHA, URA and EMB have no lake area.
  EXPECT_EQ(sandr_subs::findlake("VOL"), -1);
  EXPECT_EQ(sandr_subs::findlake("CHA"), -1);
  EXPECT_EQ(sandr_subs::findlake("EMB"), -1);
  EXPECT_EQ(msgs.lines(), (Lines{"SANDOR: Error in lake name in file SIMULATE!",
                                 "SANDOR: No lake surface area is known for CHA!",
                                 "SANDOR: No lake surface area is known for EMB!"}));
  EXPECT_EQ(errorprocess::state.errorlevel, 1);
}

// The lookup ignores case. "ONTARIO" gives 5, so a longer word is accepted on its leading letters,
// but a leading blank is not.
TEST(SandorDriver, LevelLakeNumbers) {
  EXPECT_EQ(fcstutil::getlevlakenumber("SUP"), 1);
  EXPECT_EQ(fcstutil::getlevlakenumber("mhu"), 2);
  EXPECT_EQ(fcstutil::getlevlakenumber("STC"), 3);
  EXPECT_EQ(fcstutil::getlevlakenumber("eri"), 4);
  EXPECT_EQ(fcstutil::getlevlakenumber(" ONT"), -1);
  EXPECT_EQ(fcstutil::getlevlakenumber("ONTARIO"), 5);
  EXPECT_EQ(fcstutil::getlevlakenumber("MIC"), -1);
  EXPECT_EQ(fcstutil::getlevlakenumber("xxx"), -1);
  EXPECT_EQ(fcstutil::getlevlakenumber(""), -1);
}

// ---- The main program ------------------------------------------------------------------------

TEST(SandorProgram, MainProgramReadsTheLakeFromBsnnm) {
  // The tree provides the BSNNM and FORECAST.CFG the program reads.
  SandorTree tree;
  // BSNNM names the lake whose directory FORECAST.CFG gives.
  EXPECT_EQ(sandor_main::sandrmon_DOS("sandor month quiet"), 0);
  EXPECT_EQ(tree.lines(), Lines{});
  EXPECT_EQ(sandr_subs::state.interval, sandr_subs::monthly);
  EXPECT_FALSE(fs::exists("ERROR.INT"));

  // Only the program name: no interval, ERROR.INT, exit code 1.
  tree.clearmessages();
  EXPECT_EQ(sandor_main::sandrmon_DOS("sandor"), 1);
  EXPECT_EQ(tree.lines(), (Lines{"SANDOR: No time interval was specified!", "[traceback] : DO_SANDOR..."}));
  EXPECT_EQ(readfile("ERROR.INT"), errorint);
}

// In an empty temporary directory the program fails before the driver, so the traceback names
// sandrmon_DOS instead of DO_SANDOR.
TEST(SandorProgram, MainProgramWithoutBsnnm) {
  testsupport::MessageCapture msgs;
  testsupport::TempDir dir;
  EXPECT_EQ(sandor_main::sandrmon_DOS("sandor month"), 1);
  EXPECT_EQ(msgs.lines(), (Lines{"SANDOR: Error opening file BSNNM", "[traceback] : sandrmon_DOS..."}));
  EXPECT_EQ(readfile("ERROR.INT"), errorint);

  msgs.clear();
  // Removed so the check below sees the ERROR.INT of the second run.
  fs::remove("ERROR.INT");
  // A BSNNM holding only a lake code opens but fails to read.
  testsupport::writefile("BSNNM", "STC\n");
  EXPECT_EQ(sandor_main::sandrmon_DOS("sandor month"), 1);
  EXPECT_EQ(msgs.lines(), (Lines{"SANDOR: Error reading file BSNNM", "[traceback] : sandrmon_DOS..."}));
  EXPECT_EQ(readfile("ERROR.INT"), errorint);
}

// The built program, started by the short name args[0] as a user starts it
// (it sees that name in its command line); what it prints, and its exit code
// in code.
std::string runprogram(const std::vector<std::string>& args, int& code) {
  // args[0] becomes the program's own first word and the rest become its arguments; it runs in the
  // current directory with its console output sent to console.txt.
  code = testsupport::runprogram("sandor", {args.begin() + 1, args.end()}, fs::current_path(), "console.txt",
                                 {.argzero = args[0]});
  std::string out = readfile("console.txt");
  // Removed so a later call reads only its own output.
  fs::remove("console.txt");
  return out;
}

// Under a file-size limit (ulimit -f) a table that outgrows it fails as on
// a full disk: exit 1 with the message, ERROR.INT, the old tables whole and
// no temporary left; SIGXFSZ never ends the program.
TEST(SandorProgram, AFileSizeLimitIsAWriteFailure) {
  SandorTree tree;
  const fs::path console = tree.top() / "console.txt";
  // A first run without a limit writes the monthly tables, which the snapshot then records.
  ASSERT_EQ(testsupport::runprogram("sandor", {"month", "quiet"}, tree.lakedir(), console), 0);
  const Snapshot before(tree.lakedir(), {"OTLKMNTH.INT", "OTLKMNTH.PRN"});
  int rc = 0;
  {
    // The limit holds only inside this block, ending before the checks.
    const testsupport::DiskFull full(512);
    rc = testsupport::runprogram("sandor", {"month", "quiet"}, tree.lakedir(), console);
  }
  EXPECT_EQ(rc, 1);
  // The table that outgrows the limit is OTLKMNTH.PRN.
  EXPECT_EQ(readfile(console), " SANDOR: Error writing file " + tree.shown("OTLKMNTH.PRN") +
                                   "\n [traceback] : DO_SANDOR...\n");
  EXPECT_EQ(readfile(tree.file("ERROR.INT")), errorint);
  // Apart from the new ERROR.INT, the recorded tables must be unchanged.
  before.expectkept({"ERROR.INT"});
}

// On the console each "~%~NNN" becomes " N% done" and a carriage return, with leading zeros
// dropped. The progress line is ended with a line feed before the next text.
TEST(SandorProgram, BuiltProgramRendersOnTheConsole) {
  SandorTree tree;
  int status = -1;
  const std::string out = runprogram({"sandor", "month"}, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            " Computing monthly outlooks.\n"
            " 1% done\r 5% done\r 10% done\r\n"
            " Reading daily data prior to start of forecast...\n"
            " 13% done\r 16% done\r 19% done\r 22% done\r 25% done\r 30% done\r"
            " 50% done\r 95% done\r 70% done\r 95% done\r 90% done\r 95% done\r 99% done\r\n");
  EXPECT_FALSE(fs::exists("ERROR.INT"));

  // A failure: the message as a line, ERROR.INT, exit code 1.
  fs::remove(tree.file("SIMULATE"));
  // Quiet and without SIMULATE: the message is the only output.
  const std::string failed = runprogram({"sandor", "week", "quiet"}, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(failed, " SANDOR: Error opening file " + tree.shown("SIMULATE") +
                        "\n [traceback] : DO_SANDOR...\n");
  EXPECT_EQ(readfile("ERROR.INT"), errorint);

  // A failure after progress: the progress line is ended first.
  fs::remove("ERROR.INT");
  // Not quiet, so one progress text comes before the failure; its line is ended with "\r\n" before
  // the message.
  const std::string late = runprogram({"sandor", "week"}, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(late, " Computing weekly outlooks.\n 1% done\r\n SANDOR: Error opening file " + tree.shown("SIMULATE") +
                      "\n [traceback] : DO_SANDOR...\n");
}

}  // namespace
