// The Brevik program and its driver: the search of the command line, the
// October-December periods and their aggregation, the messages of a run,
// the stop without a complete period, the failures and their ERROR.INT, the
// program as built.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "basin/fixedformat.h"
#include "brevik_fixture.h"
#include "testsupport/datafiles.h"
#include "testsupport/lakefiles.h"
#include "testsupport/programs.h"

namespace {

using namespace breviktest;
using brevik_main::brevikoptions;
using sandr_subs::missingvalue;
using sandr_subs::state;
using sandortest::errorint;
using testsupport::readfile;
namespace fs = std::filesystem;

// Builds the dates line that a run prints: the 26-character label, then each day number
// right-aligned in ten characters. A seven-digit day number therefore gets three leading spaces,
// and the whole line is 56 characters, well inside the 80-byte buffer.
std::string datesline(int32_t fcstrt, int32_t outstart, int32_t fcend) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "FcStrt, OutStart, FcEnd = %10d%10d%10d", fcstrt, outstart, fcend);
  return buf;
}

// The last lines sent, as many as expected has.
Lines tail(const Lines& all, std::size_t n) {
  // With fewer lines than asked for, the whole list is returned instead of building an iterator
  // before begin(), so the comparison that follows fails cleanly.
  if (all.size() < n) return all;
  return Lines(all.end() - static_cast<std::ptrdiff_t>(n), all.end());
}

// ---- Command line ---------------------------------------------------------------------

TEST(BrevikOptions, SearchOfTheWholeCommandLine) {
  // One command line, paired with the five strings brevikoptions must return for it.
  struct Case {
    std::string cmdline;
    // Each slot is either its word in capitals or empty; the third slot is the lake passed to
    // brevikoptions, here always "SUP".
    std::array<std::string, 5> expected;  // LEVEL, CMS, lake, QUIET, blank
  };
  // 1 + 68 + 7 = 76 characters. " cms" then ends exactly on character 80, "x cms" ends on 81, and
  // "     level" begins on 82, which tests the 80-character window from both sides.
  const std::string path76 = "/" + std::string(68, 'p') + "/brevik";  // 76 characters
  const std::vector<Case> cases{
      {"brevik", {"", "", "SUP", "", ""}},
      {"brevik level", {"LEVEL", "", "SUP", "", ""}},
      {"brevik MIXED", {"LEVEL", "", "SUP", "", ""}},
      {"brevik cmsx", {"", "CMS", "SUP", "", ""}},
      {"brevik Quiet", {"", "", "SUP", "QUIET", ""}},
      {"brevik xlevelquietcms", {"LEVEL", "CMS", "SUP", "QUIET", ""}},
      // No words: the program's own path counts too.
      {"/tmp/cms/brevik", {"", "CMS", "SUP", "", ""}},
      {"/home/Mixed/brevik quiet", {"LEVEL", "", "SUP", "QUIET", ""}},
      {"   brevik   level", {"LEVEL", "", "SUP", "", ""}},
      // 80 characters are looked at: "cms" ends on the 80th, "level" starts after it.
      {path76 + " cms", {"", "CMS", "SUP", "", ""}},
      {path76 + "x cms", {"", "", "SUP", "", ""}},
      {path76 + "     level", {"", "", "SUP", "", ""}},
  };
  // The command line is streamed with a failure so that a failing case is named.
  for (const auto& c : cases) {
    EXPECT_EQ(brevikoptions(c.cmdline, "SUP"), c.expected) << c.cmdline;
  }
}

// ---- October-December periods ----------------------------------------------------------

TEST(BrevikPeriods, OctoberToDecemberDates) {
  // One forecast period, given as FcStrt and FcEnd, with the output period and the count of
  // complete October-December seasons that outputdates must derive from it.
  struct Case {
    const char* name;
    int32_t start, end;                  // FcStrt, FcEnd
    int32_t outstart, outend, periods;
  };
  // For example, a forecast from 15 November 2014 to 30 April 2016 still starts its output on 1
  // October 2014 and covers the 2014 and 2015 seasons, so two periods. A forecast ending on 30
  // November 2015 loses the 2015 season, so one period.
  const std::vector<Case> cases{
      {"before the season, one period", seq(1, 6, 2014), seq(31, 5, 2015), seq(1, 10, 2014), seq(31, 12, 2014), 1},
      {"before the season, two periods", seq(1, 1, 2014), seq(31, 12, 2015), seq(1, 10, 2014), seq(31, 12, 2015), 2},
      {"on its first day", seq(1, 10, 2014), seq(31, 12, 2014), seq(1, 10, 2014), seq(31, 12, 2014), 1},
      {"inside it", seq(15, 11, 2014), seq(30, 4, 2016), seq(1, 10, 2014), seq(31, 12, 2015), 2},
      {"inside it, ending in November", seq(15, 11, 2014), seq(30, 11, 2015), seq(1, 10, 2014), seq(31, 12, 2014), 1},
      {"on its last day", seq(31, 12, 2014), seq(31, 1, 2015), seq(1, 10, 2014), seq(31, 12, 2014), 1},
      {"after it: none", seq(1, 1, 2014), seq(30, 11, 2014), seq(1, 10, 2014), seq(31, 12, 2013), 0},
  };
  testsupport::MessageCapture msgs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset first, so that fields set by an earlier case cannot leak into this one.
    state.reset();
    state.FcStrt = c.start;
    state.FcEnd = c.end;
    // Sets OutStart, OutEnd and numperiods from FcStrt and FcEnd alone.
    sandr_subs::outputdates(sandr_subs::octnovdec);
    EXPECT_EQ(state.OutStart, c.outstart);
    EXPECT_EQ(state.OutEnd, c.outend);
    EXPECT_EQ(state.numperiods, c.periods);
  }
  EXPECT_EQ(msgs.lines(), Lines{});
  // The period beginning on 1 October 2014 is followed by the start 1 January 2015, the day after
  // its 31 December.
  EXPECT_EQ(sandr_subs::nextperiodstart(sandr_subs::octnovdec, seq(1, 10, 2014)), seq(1, 1, 2015));
}

TEST(BrevikPeriods, AggregationOfOctoberToDecember) {
  testsupport::MessageCapture msgs;
  // From 2 October 2014 to the end of 2015: 1 October from the history (1),
  // every other day from the scenario year (2); January to September 2015
  // hold values that must not count.
  auto setup = [](bool cms) {
    state.reset();
    state.profile = &sandr_subs::brevikprofile();
    state.docms = cms;
    state.FcStrt = seq(2, 10, 2014);
    state.FcEnd = seq(31, 12, 2015);
    state.dlyotlkstart = state.FcStrt;
    state.dlyhiststart = seq(1, 1, 2014);
    sandr_subs::outputdates(sandr_subs::octnovdec);
    // Must succeed before hist and otlk are written below.
    ASSERT_TRUE(state.allocate(1));
    // For all 29 variables: the history holds 1 on 1 October 2014, and the forecast holds 2 on
    // every day except January to September 2015, which hold 1000.
    for (int32_t v = 1; v <= 29; ++v) {
      state.hist(v, seq(1, 10, 2014) - state.dlyhiststart + 1) = 1.0f;
      for (int32_t j = state.FcStrt; j <= state.FcEnd; ++j) {
        state.otlk(v, j - state.FcStrt + 1) = j < seq(1, 10, 2015) && j >= seq(1, 1, 2015) ? 1000.0f : 2.0f;
      }
    }
  };
  // Period p's aggregate of variable v, the last index being the single column set up above.
  auto out = [](int32_t v, int32_t p) { return state.data(v, p, 1); };
  setup(false);
  // Variable 6 lacks November 2015; variable 7 every day of 2015's season.
  for (int32_t j = seq(1, 11, 2015); j <= seq(30, 11, 2015); ++j) state.otlk(6, j - state.FcStrt + 1) = missingvalue;
  // Variable 5 reads -9998 in December 2015: not above -9998, so missing too.
  for (int32_t j = seq(1, 12, 2015); j <= seq(31, 12, 2015); ++j) state.otlk(5, j - state.FcStrt + 1) = -9998.0f;
  // Variable 7 then has no day at all in the 2015 season.
  for (int32_t j = seq(1, 10, 2015); j <= seq(31, 12, 2015); ++j) state.otlk(7, j - state.FcStrt + 1) = missingvalue;
  // Aggregates days OutStart to OutEnd, taking days before FcStrt from the history.
  sandr_subs::computeoctnovdec(state.FcStrt, state.OutStart, state.OutEnd, 1);
  ASSERT_EQ(errorprocess::state.errorlevel, 0);
  // Period 1: 1 October from the history (1), then 2 October to 31 December, 30 + 30 + 31 = 91
  // days at 2, giving 183. Period 2 has 92 days at 2, giving 184. The 1000s of January to
  // September 2015 never enter.
  EXPECT_EQ(out(1, 1), 1.0f + 91.0f * 2.0f);  // totals
  EXPECT_EQ(out(4, 2), 184.0f);
  // The same 92 days averaged: 183 / 92.
  EXPECT_EQ(out(5, 1), 183.0f / 92.0f);       // means
  EXPECT_EQ(out(5, 2), 2.0f);
  // Without November the mean of October and December is still 2. Missing days are passed over and
  // do not void the period.
  EXPECT_EQ(out(6, 2), 2.0f);
  // No usable day at all leaves the period missing.
  EXPECT_EQ(out(7, 2), missingvalue);
  EXPECT_EQ(out(25, 2), 2.0f);                // no end-of-period variable
  // The last variable is averaged like the others, so 2.
  EXPECT_EQ(out(29, 2), 2.0f);

  // CMS mode: variables 1-4 are mean flows.
  setup(true);
  // The same data in CMS mode: variable 1 becomes the mean 183 / 92 instead of the total 183.
  sandr_subs::computeoctnovdec(state.FcStrt, state.OutStart, state.OutEnd, 1);
  EXPECT_EQ(out(1, 1), 183.0f / 92.0f);
  EXPECT_EQ(out(4, 2), 2.0f);
  EXPECT_EQ(msgs.lines(), Lines{});
}

// ---- A run -----------------------------------------------------------------------------------

TEST(BrevikDriver, MessagesOfARun) {
  // A start in June for 12 months: one period, 2014, without history days.
  BrevikTree tree(ondlake({1, 6, 2014}, 12));
  // On failure the captured lines are printed so the run can be diagnosed.
  ASSERT_EQ(tree.brevik({"", "", "STC", "", ""}), 0) << testing::PrintToString(tree.lines());
  // Lines starting with "~%~" are progress percentages and "~B~" marks the status-bar text; the
  // quiet run below drops every line that starts with "~".
  Lines expected{" StringArray(1)=[]",
                 " StringArray(2)=[]",
                 " StringArray(3)=[STC]",
                 " StringArray(4)=[]",
                 " StringArray(5)=[]",
                 "Reading info from BSNNM, etc",
                 "Verifying dates...",
                 "~%~005",
                 "Determining output dates...",
                 datesline(seq(1, 6, 2014), seq(1, 10, 2014), seq(31, 5, 2015)),
                 "Reading outlook weights...",
                 "Allocating RAM...",
                 "~%~010",
                 "~B~Reading daily data prior to start of forecast...",
                 "Reading daily data...",
                 "~%~013",
                 "~%~016",
                 "~%~019",
                 "~%~022",
                 "~%~025",
                 "Rearranging daily data...",
                 "~%~030",
                 "Starting loop for outlooks...",
                 "~%~060",
                 "Creating file " + tree.shown("O_OND.INT"),
                 "~%~090"};
  // One file for each of the 24 variables, named from debugfilename entries 1 to 24 in that order.
  for (std::size_t v = 1; v <= 24; ++v) {
    expected.push_back("Creating file " + tree.shown("Debug_" + std::string(brevik_main::debugfilename[v]) + ".txt"));
  }
  expected.push_back("~%~095");
  expected.push_back("~%~099");
  EXPECT_EQ(tree.lines(), expected);
  EXPECT_EQ(state.numperiods, 1);
  EXPECT_FALSE(state.levelmode);
  EXPECT_FALSE(state.docms);
  // Index 3 of the lake names gives the name Brevik uses, not the generic one.
  EXPECT_EQ(fcstutil::fulllakename(3), "Lake Huron (no GB)");  // Brevik's lake tables
  for (const char* f : {"OTLK_OND.PRN", "OTLK_OND.INT", "CDF_OND.PRN", "O_OND.INT"}) {
    EXPECT_TRUE(fs::exists(tree.file(f))) << f;
  }
  EXPECT_FALSE(fs::exists("ERROR.INT"));
  // Every file unit opened during the run has been released.
  EXPECT_TRUE(vorneutil::units.connected.empty());

  // Quiet: neither progress nor the status-bar text; everything else stays.
  ASSERT_EQ(tree.brevik({"", "", "STC", "  quiet", ""}), 0);
  Lines quiet;
  for (const std::string& l : expected) {
    if (!l.starts_with("~")) quiet.push_back(l);
  }
  // Index 3 is the fourth argument, which now shows the text exactly as given, leading spaces
  // included.
  quiet[3] = " StringArray(4)=[  quiet]";
  EXPECT_EQ(tree.lines(), quiet);

  // Three scenario years: the share of the years done, into 30..90, in real arithmetic.
  BrevikTree three(ondlake({1, 10, 2014}, 3, {1951, 1952, 1953}));
  ASSERT_EQ(three.brevik({"", "", "STC", "", ""}), 0) << testing::PrintToString(three.lines());
  Lines progress;
  for (const std::string& l : three.lines()) {
    // The "~%~0nn" lines all have the same length, so string order is numeric order. This keeps
    // only the values strictly between 30 and 95. With three years the share done, 30 + 60 × k /
    // 3, gives 50, 70 and 90.
    if (l.starts_with("~%~0") && l > "~%~030" && l < "~%~095") progress.push_back(l);
  }
  EXPECT_EQ(progress, (Lines{"~%~050", "~%~070", "~%~090"}));
}

TEST(BrevikDriver, StopsWithoutACompletePeriod) {
  // 1 January 2014 for 11 months: the forecast ends on 30 November.
  BrevikTree tree(ondlake({1, 1, 2014}, 11));
  testsupport::writefile(tree.file("OTLK_OND.PRN"), "an earlier table\r\n");
  // The special status rather than 1: a forecast ending on 30 November 2014 has no full season,
  // which is not treated as a failure.
  EXPECT_EQ(tree.brevik({"", "", "STC", "QUIET", ""}), brevik_main::nocompleteperiod);
  EXPECT_EQ(tail(tree.lines(), 3),
            (Lines{"Determining output dates...", datesline(seq(1, 1, 2014), seq(1, 10, 2014), seq(30, 11, 2014)),
                   "Error: Forecast does not include any complete Oct/Nov/Dec periods"}));
  // No error is raised, so no ERROR.INT is written.
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_FALSE(fs::exists("ERROR.INT"));
  EXPECT_EQ(readfile(tree.file("OTLK_OND.PRN")), "an earlier table\r\n");
  for (const char* f : {"OTLK_OND.INT", "CDF_OND.PRN", "O_OND.INT", "Debug_Runoff.txt"}) {
    EXPECT_FALSE(fs::exists(tree.file(f))) << f;
  }
  EXPECT_TRUE(vorneutil::units.connected.empty());

  // The check comes before the weights file is read.
  fs::remove(tree.file("OTLKWGTS.STC"));
  // Without the weights file the status is the same, which proves the period check runs before the
  // weights are read.
  EXPECT_EQ(tree.brevik({"", "", "STC", "QUIET", ""}), brevik_main::nocompleteperiod);
  EXPECT_FALSE(fs::exists("ERROR.INT"));

  // The main program ends there with exit code 0.
  tree.clearmessages();
  // brevik_dos maps the stop to exit code 0.
  EXPECT_EQ(brevik_main::brevik_dos("brevik quiet"), 0);
  EXPECT_EQ(tree.lines().back(), "Error: Forecast does not include any complete Oct/Nov/Dec periods");
  EXPECT_FALSE(fs::exists("ERROR.INT"));
}

// ---- Failures ----------------------------------------------------------------------------------

struct FailureCase {
  // A label for the trace, a change made to a fresh tree, the run's five options, and the failure
  // lines expected before the traceback line.
  std::string name;
  std::function<void(BrevikTree&)> prepare;
  std::vector<std::string> options;
  std::function<Lines(BrevikTree&)> expected;
};

// Writes a header matching the tree's forecast, 1 June 2014 to 31 May 2015 with 7 subbasins, after
// change has altered it. The file name alone decides between the BSNNM and the EBSNNM writer.
void rewriteheader(BrevikTree& t, const char* file, const std::function<void(testsupport::BasinHeader&)>& change) {
  testsupport::BasinHeader h;
  h.lakename = "STC";
  h.numsubbasins = 7;
  h.fcststart = {1, 6, 2014};
  h.fcstend = {31, 5, 2015};
  change(h);
  if (std::string(file) == "BSNNM") {
    testsupport::writebsnnm(t.file(file), h);
  } else {
    testsupport::writeebsnnm(t.file(file), h);
  }
}

TEST(BrevikDriver, FailuresWriteErrorInt) {
  const std::vector<std::string> quiet{"", "", "STC", "QUIET", ""};
  // Each case breaks one input and expects its own message. The loop adds the closing traceback
  // line and checks ERROR.INT.
  const std::vector<FailureCase> cases{
      {"no lake",
       [](BrevikTree&) {},
       {"LEVEL", "", "XYZ", "", ""},
       [](BrevikTree&) { return Lines{" No lake specified when calling Brevik."}; }},
      {"lake not in FORECAST.CFG",
       [](BrevikTree& t) {
         // The configuration lists only lake 1, so STC has no entry.
         testsupport::writeforecastcfg(t.top() / "FORECAST.CFG",
                                       std::map<int32_t, std::string>{{1, t.lakedir().string() + "/"}});
       },
       quiet,
       [](BrevikTree&) { return Lines{" No entry in FORECAST.CFG for STC                 !"}; }},
      {"FORECAST.CFG line beyond 80 characters",
       [](BrevikTree& t) {
         // Read whole (100 characters) by the other programs.
         const std::string key = "STCDIR_" + std::string(60, 'X');
         // "STCDIR_" plus 60 X's is 67 characters, so with "=" and the directory the line passes
         // 80 characters.
         testsupport::writecrlf(t.top() / "FORECAST.CFG", {key + "=" + t.lakedir().string() + "/"});
       },
       quiet,
       [](BrevikTree&) { return Lines{"Directory too long in forecast configuration file for STCDIR"}; }},
      {"no SIMULATE",
       [](BrevikTree& t) { fs::remove(t.file("SIMULATE")); },
       quiet,
       [](BrevikTree& t) { return Lines{"Brevik: Error opening file " + t.shown("SIMULATE")}; }},
      {"BSNNM start",
       [](BrevikTree& t) { rewriteheader(t, "BSNNM", [](auto& h) { h.fcststart = {5, 6, 2014}; }); },
       quiet,
       [](BrevikTree&) {
         // A 5 June start in BSNNM against SIMULATE's 1 June makes both dates be printed.
         return Lines{"Brevik: Forecast period in BSNNM does not match SIMULATE file!",
                      " BSNNM start date =  5 Jun 2014", " SIMULATE start date =  1 Jun 2014"};
       }},
      {"EBSNNM start",
       [](BrevikTree& t) { rewriteheader(t, "EBSNNM", [](auto& h) { h.fcststart = {2, 6, 2014}; }); },
       quiet,
       [](BrevikTree&) {
         // The EBSNNM mismatch is caught at the dates check, after its announcement.
         return Lines{"Verifying dates...", "Brevik: Inconsistent dates; update data to same date!"};
       }},
      {"no weights file",
       [](BrevikTree& t) { fs::remove(t.file("OTLKWGTS.STC")); },
       quiet,
       [](BrevikTree& t) {
         return Lines{"Reading outlook weights...", "SANDOR: Error opening file " + t.shown("OTLKWGTS.STC"),
                      "[traceback] : GetOtlkWghts..."};
       }},
      {"weights refused",
       [](BrevikTree& t) {
         // The mixed option reads OTLKWGTS.MXD, whose header ends in "Maximum", and that alone
         // refuses the file.
         testsupport::writecrlf(t.file("OTLKWGTS.MXD"), {"Outlook weights (Maximum)", "  Year    Weight",
                                                         "  1951  1.000000", "  1952  1.000000"});
       },
       {"MIXED", "", "STC", "QUIET", ""},
       [](BrevikTree& t) {
         return Lines{"     Error!!! When the outlook weights file,",
                      "     " + t.shown("OTLKWGTS.MXD"),
                      "     was created, the program was unable to find a minimum",
                      "     solution to the problem.  It indicated this in the",
                      "     header of the file by putting MAXIMUM at the end of the first line.",
                      "     The weights in the file are not valid.",
                      "     Please create a new OTLKWGTS.* file and rerun the forecast.",
                      "[traceback] : GetOtlkWghts..."};
       }},
      {"weights and SIMULATE disagree",
       [](BrevikTree& t) {
         // The negative weight is passed over.
         testsupport::writecrlf(t.file("OTLKWGTS.STC"),
                                {"Outlook weights", "  Year    Weight", "  1951  1.000000", "  1952 -0.500000"});
       },
       quiet,
       [](BrevikTree& t) {
         // SIMULATE lists two years, but only 1951 has an accepted weight, hence "(2vs 1)".
         return Lines{"Brevik: Number of years in " + t.shown("SIMULATE") + " and " + t.shown("OTLKWGTS.STC") +
                      " do not agree! (2vs 1)"};
       }},
      {"no DLYTBL",
       [](BrevikTree& t) { fs::remove(t.file("DLYTBL1952.INT")); },
       quiet,
       [](BrevikTree& t) { return Lines{"Brevik: Error opening file " + t.shown("DLYTBL1952.INT")}; }},
      {"DLYTBL of another period",
       [](BrevikTree& t) {
         // 365 default records whose header period starts on 2 June instead of FcStrt, 1 June.
         const std::vector<basin::yearfiles::DlytblRecord> days(365);
         testsupport::writedlytbl(t.file("DLYTBL1951.INT"), seq(2, 6, 2014), seq(31, 5, 2015), days);
       },
       quiet,
       [](BrevikTree& t) {
         return Lines{"Brevik: Data period in " + t.shown("DLYTBL1951.INT") + " incompatible for forecast!"};
       }},
      {"ESTOTL of another start",
       [](BrevikTree& t) {
         std::vector<basin::yearfiles::EstotlRecord> days(365);
         // Only the first record's date is read for the start check, so changing it alone is
         // enough.
         days[0].date = {2, 6, 2014};
         testsupport::writeestotl(t.file("ESTOTL1952.INT"), days);
       },
       quiet,
       [](BrevikTree& t) {
         return Lines{"Brevik: " + t.shown("ESTOTL1952.INT") + " does not start on the forecast start date!"};
       }},
      {"STOOTL short",
       [](BrevikTree& t) { fs::resize_file(t.file("STOOTL1951.INT"), 26 * 300); },
       quiet,
       [](BrevikTree& t) { return Lines{"Brevik: Error reading file " + t.shown("STOOTL1951.INT")}; }},
      {"lake-level history too short",
       [](BrevikTree& t) {
         // A lake-level history starting on 2 January 2014, which falls short of the period that
         // level mode needs.
         const std::vector<testsupport::LftDay> days(151);
         testsupport::writelftfile(t.file("LFTSTCPR.INT"), seq(2, 1, 2014), seq(31, 5, 2014), days);
       },
       {"LEVEL", "", "STC", "QUIET", ""},
       [](BrevikTree& t) {
         return Lines{"Brevik: " + t.shown("LFTSTCPR.INT") + " does not contain data for the required period!"};
       }},
  };

  // Each case gets a new tree with lake-level files, so the LEVEL cases find theirs and no case
  // sees another's damage.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::OutlookLakeSpec spec = ondlake({1, 6, 2014}, 12);
    spec.levelfiles = true;
    BrevikTree tree(spec);
    c.prepare(tree);
    EXPECT_EQ(tree.brevik(c.options), 1);
    Lines expected = c.expected(tree);
    expected.push_back("[traceback] : DO_Brevik...");
    EXPECT_EQ(tail(tree.lines(), expected.size()), expected);
    // Every failure leaves the same ERROR.INT contents.
    EXPECT_EQ(readfile("ERROR.INT"), errorint);
    EXPECT_FALSE(fs::exists(tree.file("OTLK_OND.PRN")));
    // No unit is left open or connected after a failed run.
    EXPECT_EQ(vorneutil::units.openedfiles, 0);
    EXPECT_TRUE(vorneutil::units.connected.empty());
    // Removed so that the next case's ERROR.INT check sees only its own run.
    fs::remove("ERROR.INT");
  }
}

TEST(BrevikDriver, WeightsFileOfBrevik) {
  BrevikTree tree(ondlake({1, 6, 2014}, 12));
  state.reset();
  state.profile = &sandr_subs::brevikprofile();
  fcstutil::state.thislakedir = tree.lakedir().string() + "/";
  // Negative weights, weights that are no finite number and years outside
  // 1000..2999 are passed over; 117 years are taken.
  Lines lines{"Outlook weights with MAXIMUM and maximum)", "  Year    Weight", "   999  1.000000",
              "  1951 -0.500000", "  1952  0.000000", "  3000  1.000000", "  1953       NaN",
              "  1954  Infinity", "  1955       inf", "  1956 -Infinity"};
  // 120 more lines, years 1800 to 1919, each with weight 1.5.
  for (int32_t k = 0; k < 120; ++k) lines.push_back(basin::ff::Format("(I6, F10.6)").write(1800 + k, 1.5f));
  testsupport::writecrlf(tree.file("OTLKWGTS.STC"), lines);
  int32_t count = 0;
  ASSERT_TRUE(sandr_subs::getotlkwghts("STC", count));
  // 1952 (weight 0 is not negative) and then 1800 onward: 117 years in all, so 1916 to 1919 are
  // not taken.
  EXPECT_EQ(count, 117);
  EXPECT_EQ(std::vector<int32_t>(state.otlkyr.begin(), state.otlkyr.begin() + 3),
            (std::vector<int32_t>{1952, 1800, 1801}));
  // The zero weight is kept as read.
  EXPECT_EQ(state.otlkwght[0], 0.0f);
  EXPECT_EQ(state.otlkyr[116], 1915);
  // Passing over bad lines prints nothing.
  EXPECT_EQ(tree.lines(), Lines{});
}

// ---- The main program ----------------------------------------------------------------------------

TEST(BrevikProgram, MainProgramReadsTheLakeFromBsnnm) {
  {
    BrevikTree tree(ondlake({1, 10, 2014}, 3));
    // The main program takes the lake from BSNNM; "cms" on the command line sets docms.
    EXPECT_EQ(brevik_main::brevik_dos("brevik quiet cms"), 0);
    EXPECT_TRUE(state.docms);
    EXPECT_EQ(tail(tree.lines(), 1), Lines{"Creating file " + tree.shown("Debug_TotalMoisture.txt")});
    EXPECT_FALSE(fs::exists("ERROR.INT"));
    EXPECT_TRUE(fs::exists(tree.file("CDF_OND.PRN")));
    EXPECT_TRUE(vorneutil::units.connected.empty());

    // A code that names no lake.
    tree.clearmessages();
    // A lake code that names no lake reaches the driver's own message.
    testsupport::writefile("BSNNM", "XYZ        \n");
    EXPECT_EQ(brevik_main::brevik_dos("brevik"), 1);
    EXPECT_EQ(tail(tree.lines(), 2),
              (Lines{" No lake specified when calling Brevik.", "[traceback] : DO_Brevik..."}));
    EXPECT_EQ(readfile("ERROR.INT"), errorint);
  }
  testsupport::MessageCapture msgs;
  testsupport::TempDir dir;
  // In an empty directory BSNNM is missing, which the main program reports under its own traceback
  // name.
  EXPECT_EQ(brevik_main::brevik_dos("brevik"), 1);
  EXPECT_EQ(msgs.lines(), (Lines{"Brevik: Error opening file BSNNM", "[traceback] : Brevik_DOS..."}));
  EXPECT_EQ(readfile("ERROR.INT"), errorint);

  msgs.clear();
  fs::remove("ERROR.INT");
  // A file holding only "STC" cannot be read whole, so it is a read error rather than an open
  // error.
  testsupport::writefile("BSNNM", "STC\n");
  EXPECT_EQ(brevik_main::brevik_dos("brevik"), 1);
  EXPECT_EQ(msgs.lines(), (Lines{"Brevik: Error reading file BSNNM", "[traceback] : Brevik_DOS..."}));
  EXPECT_EQ(readfile("ERROR.INT"), errorint);
  EXPECT_TRUE(vorneutil::units.connected.empty());
}

// Both outlook programs: a failed run whose ERROR.INT cannot be written
// says so on the console, and still ends with 1.
TEST(OutlookPrograms, AnErrorIntThatCannotBeWrittenIsToldOnTheConsole) {
  struct Case {
    const char* name;
    std::function<int()> main;
    std::string message;  // the run's own failure
  };
  const std::vector<Case> cases{
      {"sandor", [] { return sandor_main::sandrmon_DOS("sandor week quiet"); }, "SANDOR: Error opening file "},
      {"brevik", [] { return brevik_main::brevik_dos("brevik quiet"); }, "Brevik: Error opening file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrevikTree tree(ondlake({1, 10, 2014}, 3));
    fs::remove(tree.file("SIMULATE"));
    // A directory named ERROR.INT makes writing it fail.
    fs::create_directory("ERROR.INT");
    testing::internal::CaptureStderr();
    const int status = c.main();
    // The failure to write ERROR.INT goes to standard error only.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error writing file " + tree.shown("ERROR.INT") + "\n");
    EXPECT_EQ(status, 1);
    ASSERT_GE(tree.lines().size(), 2u);
    // The run's own failure is still told, just before its traceback line.
    EXPECT_EQ(tree.lines()[tree.lines().size() - 2], c.message + tree.shown("SIMULATE"));
  }
}

// The built program, started by the short name args[0] as a user starts it
// (it sees that name in its command line); what it prints, and its exit code
// in code.
std::string runprogram(const std::vector<std::string>& args, int& code) {
  // args[0] is passed as the program's argument zero, so the program sees the short name in its
  // command line.
  code = testsupport::runprogram("brevik", {args.begin() + 1, args.end()}, fs::current_path(), "console.txt",
                                 {.argzero = args[0]});
  std::string out = readfile("console.txt");
  // Removed so the next run's output is read alone.
  fs::remove("console.txt");
  return out;
}

TEST(BrevikProgram, BuiltProgramShowsProgressAndEndsWithItsStatus) {
  BrevikTree tree(ondlake({1, 10, 2014}, 3));
  int status = -1;
  const std::string out = runprogram({"brevik", "level"}, status);
  EXPECT_EQ(status, 0);
  // Status lines as lines; progress on one line, ended before the next line
  // and at exit; the status-bar text without its marker.
  EXPECT_TRUE(out.starts_with("  StringArray(1)=[LEVEL]\n  StringArray(2)=[]\n  StringArray(3)=[STC]\n"))
      << out.substr(0, 200);
  // A progress figure ends in "\r", and a newline closes it before the next status line.
  EXPECT_NE(out.find("\n Verifying dates...\n 5% done\r\n Determining output dates...\n"), std::string::npos)
      << out.substr(0, 600);
  EXPECT_NE(out.find("\n Allocating RAM...\n 10% done\r\n Reading daily data prior to start of forecast...\n"
                     " Reading daily data...\n 13% done\r 16% done\r"),
            std::string::npos)
      << out.substr(0, 800);
  // The "~" markers of progress and the status bar never reach the console.
  EXPECT_EQ(out.find('~'), std::string::npos);
  EXPECT_TRUE(out.ends_with(" Creating file " + tree.shown("Debug_TotalBasinSupply.txt") + "\n 95% done\r 99% done\r\n"))
      << out.substr(out.size() - std::min<std::size_t>(out.size(), 300));
  EXPECT_TRUE(fs::exists(tree.file("OTLK_OND.MXD")));
  EXPECT_FALSE(fs::exists("ERROR.INT"));

  // A failure: ERROR.INT and exit code 1.
  fs::remove(tree.file("SIMULATE"));
  const std::string failed = runprogram({"brevik", "quiet"}, status);
  EXPECT_EQ(status, 1);
  // A failed run ends with its message and the traceback line, then exit code 1.
  EXPECT_TRUE(failed.ends_with(" Brevik: Error opening file " + tree.shown("SIMULATE") +
                               "\n [traceback] : DO_Brevik...\n"))
      << failed;
  EXPECT_EQ(readfile("ERROR.INT"), errorint);

  // So does a failure of the main program itself.
  fs::remove("ERROR.INT");
  fs::remove("BSNNM");
  const std::string nobsnnm = runprogram({"brevik"}, status);
  EXPECT_EQ(status, 1);
  // Without BSNNM the main program fails before the driver starts, so only its own two lines
  // appear.
  EXPECT_EQ(nobsnnm, " Brevik: Error opening file BSNNM\n [traceback] : Brevik_DOS...\n");
  EXPECT_EQ(readfile("ERROR.INT"), errorint);
}

TEST(BrevikProgram, BuiltProgramStopsWithoutAPeriod) {
  BrevikTree tree(ondlake({1, 1, 2014}, 11));
  int status = -1;
  const std::string out = runprogram({"brevik"}, status);
  // No failure: exit code 0, the progress line ended before the message.
  EXPECT_EQ(status, 0);
  // The stop is not a failure: status 0, the progress line closed before the next message, and no
  // ERROR.INT or tables.
  EXPECT_NE(out.find(" 5% done\r\n Determining output dates...\n"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\n Error: Forecast does not include any complete Oct/Nov/Dec periods\n")) << out;
  EXPECT_FALSE(fs::exists("ERROR.INT"));
  EXPECT_FALSE(fs::exists(tree.file("OTLK_OND.PRN")));
}

}  // namespace
