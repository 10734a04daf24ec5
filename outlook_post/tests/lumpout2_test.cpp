// lumpout2_ through the exported interface: the runoff outlook summary over
// the scenario years of YEARFILE.INT (SIMULSTO.INT, STOOTLKS.INT,
// MFCSTTBL.INT) and the descriptor 10 -> 0 of BSNNM.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "basin/yearfiles.h"
#include "kelvad2.h"
#include "testsupport/chain.h"
#include "testsupport/datafiles.h"
#include "testsupport/kelvad2files.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "windowlog.h"
#include "testsupport/dates.h"

namespace fs = std::filesystem;
namespace df = basin::datafiles;
namespace yf = basin::yearfiles;
using testsupport::Dmy;
using testsupport::readfile;
using testsupport::readlines;
using testsupport::writefile;
using testsupport::crlf;

namespace {

// The second log line of every failure: each failing run logs its step's message and then this
// line, as the failure tests expect.
const std::string traceback = "[traceback] : DO_LMP2...";

using Storages = std::array<float, 5>;  // soil, groundwater, surface, snow, total
using Months = std::array<float, 4>;    // runoff, precipitation, evaporation, net basin supply (mm)

// The inputs of one call. The defaults: forecast 15 to 17 June 2014, plot
// start 12 June, scenario years 1950 and 1951, a table of 3 months.
struct Inputs {
  // The run goes ahead only on 10 in BSNNM. A successful run writes 0 there, so a second run is
  // refused with the sequencing message, as a descriptor of 9 is.
  int32_t descriptor = 10;
  Dmy fcststart{15, 6, 2014};
  Dmy fcstend{17, 6, 2014};
  // Three days before the forecast start, so 12 to 14 June are the lead-in days written to
  // SIMULSTO.INT.
  Dmy plotstart{12, 6, 2014};
  // Lines of YEARFILE.INT as written. The tags name the files actually created, and the two lists
  // differ when a test lists a line with no files behind it.
  std::vector<std::string> yearfile{"1950", "1951"};
  std::vector<std::string> tags{"1950", "1951"};  // the STOOTL and FCSTBL files written
  // SUPALL.SUM from sumfirst through the day before the forecast start:
  // stored value c (0..5) of day seq.
  Dmy sumfirst{1, 6, 2014};
  // With these defaults every lead-in day stores the same six values; the first test swaps in one
  // that varies by day.
  std::function<int16_t(int32_t seq, int c)> sum = [](int32_t, int c) {
    static const int16_t v[6] = {100, 200, 300, 400, 50, 25};
    return v[c];
  };
  // Written as the factor in SUPALL.SUM's header, not applied to the stored values here.
  int16_t sumfactor = 2;
  // STOOTL<tag>.INT: the five storages of year index y on forecast day d (1..).
  std::function<Storages(std::size_t y, int32_t d)> stootl = [](std::size_t y, int32_t) {
    // Year index y gives f = y + 1, so on every day year 0 stores 1, 2, 3, 4, 10 and year 1 stores
    // 2, 4, 6, 8, 20.
    const auto f = static_cast<float>(y + 1);
    return Storages{f, 2 * f, 3 * f, 4 * f, 10 * f};
  };
  // Written to LENGTH.SUP. MFCSTTBL.INT gets one row per month of it, and 1201 is refused as
  // beyond the limit.
  int32_t length = 3;
  // FCSTBL<tag>.INT: lines (length + 1 of them), values of year index y, line m (1..).
  int32_t fcstbllines = 4;
  std::function<Months(std::size_t y, int32_t m)> fcstbl = [](std::size_t y, int32_t m) {
    const auto f = static_cast<float>(10 * m + static_cast<int32_t>(y));
    return Months{f, f + 1, f + 2, f + 3};
  };
};

// Builds a lake directory SUP under a temporary top directory, names it in FORECAST.CFG, makes it
// current and writes every input file from Inputs; the destructor restores the previous current
// directory. The write helpers can be called again, so a test can spoil one input after
// construction.
struct Lake {
  Inputs in;
  testsupport::TempDir top{false};
  // Captured at member initialisation, before the constructor body changes the current directory.
  fs::path saved = fs::current_path();
  fs::path lakedir;
  // Ends in a slash, so a message path is dir followed by the file name; expand puts it in place
  // of "@".
  std::string dir;  // as messages show it
  WindowLog log;

  explicit Lake(Inputs inputs = {}) : in(std::move(inputs)) {
    lakedir = top / "SUP";
    dir = lakedir.string() + "/";
    fs::create_directory(lakedir);
    // Only entry 1 is written, pointing at the lake directory.
    testsupport::writeforecastcfg(top / "FORECAST.CFG", std::map<int32_t, std::string>{{1, dir}});
    fs::current_path(lakedir);

    testsupport::BasinHeader h;
    h.numsubbasins = 7;
    h.precipoption = "BASN";
    h.descriptor = in.descriptor;
    h.fcststart = in.fcststart;
    h.fcstend = in.fcstend;
    h.plotstart = in.plotstart;
    testsupport::writebsnnm(file("BSNNM"), h);
    testsupport::writecrlf(file("YEARFILE.INT"), in.yearfile);
    // The lead-in runs from sumfirst to the day before the forecast start: 1 to 14 June by
    // default, 14 days.
    writesum(testsupport::seq(in.sumfirst), fcstfirst() - 1);
    // Each tag gets one STOOTL file of days() records and one FCSTBL file of fcstbllines lines;
    // lines of YEARFILE.INT without a tag get no files.
    for (std::size_t y = 0; y < in.tags.size(); ++y) {
      writestootl(y, days());
      writefcstbl(y, in.fcstbllines);
    }
    testsupport::writelengthfile(file("LENGTH.SUP"), in.length);
    testsupport::writemonthquantiles(file("RUNQUANT.SUP"), testsupport::defaultrunquant);
    testsupport::writemonthquantiles(file("NBSQUANT.SUP"), testsupport::defaultnbsquant);
  }
  ~Lake() { fs::current_path(saved); }

  int32_t fcstfirst() const { return testsupport::seq(in.fcststart); }
  // Inclusive count: 15 to 17 June gives 17 - 15 + 1 = 3.
  int32_t days() const { return testsupport::seq(in.fcstend) - fcstfirst() + 1; }
  fs::path file(const std::string& name) const { return lakedir / name; }

  // Writes six stored values per day from first to last. When last is before first, no days are
  // written, as std::max keeps the count at zero instead of negative.
  void writesum(int32_t first, int32_t last) const {
    testsupport::IntHeader h;
    h.factor = in.sumfactor;
    testsupport::writeintfile(
        file("SUPALL.SUM"), df::Kind::sum, first,
        testsupport::rawseries(std::max(last - first + 1, 0), 6,
                               [&](int32_t d, int c) { return in.sum(first + d, c); }),
        h);
  }
  // Writes one fixed-length record per day, starting at the forecast start. An ndays below days()
  // makes the short file that one failure case needs.
  void writestootl(std::size_t y, int32_t ndays) const {
    std::string bytes(static_cast<std::size_t>(ndays) * yf::StootlRecord::length, '\0');
    for (int32_t d = 1; d <= ndays; ++d) {
      yf::StootlRecord r;
      Dmy date;
      // Record d carries the date of forecast day d, so record 1 is the forecast start.
      vorneutil::sequencedate(date.day, date.month, date.year, fcstfirst() + d - 1);
      r.date = {static_cast<int16_t>(date.day), static_cast<int16_t>(date.month), static_cast<int16_t>(date.year)};
      const Storages v = in.stootl(y, d);
      r.soil = v[0];
      r.groundwater = v[1];
      r.surface = v[2];
      r.snow = v[3];
      r.total = v[4];
      // Each record is encoded at offset (d - 1) times the record length inside the zero-filled
      // buffer.
      r.encode(reinterpret_cast<unsigned char*>(bytes.data()) +
               static_cast<std::size_t>(d - 1) * yf::StootlRecord::length);
    }
    writefile(file("STOOTL" + in.tags[y] + ".INT"), bytes);
  }
  void writefcstbl(std::size_t y, int32_t lines) const {
    // Four values of 8 characters with 2 decimals, five blanks, then month and year.
    static const basin::ff::Format line("(4F8.2, 5X, I2, '/', I4)");
    std::vector<std::string> text;
    for (int32_t m = 1; m <= lines; ++m) {
      const Months v = in.fcstbl(y, m);
      text.push_back(line.write(v[0], v[1], v[2], v[3], (m + 4) % 12 + 1, 2014));
    }
    testsupport::writecrlf(file("FCSTBL" + in.tags[y] + ".INT"), text);
  }

  // Clears the log first so texts() holds only this run's messages. Status starts at -1 so a call
  // that never sets it shows up, and the code "SUP" is passed with its length 3.
  int32_t run() {
    log.texts().clear();
    int32_t status = -1, handle = log.handle();
    lumpout2_(&status, &handle, "SUP", 3);
    return status;
  }
  // -99 stays when the descriptor cannot be read.
  int32_t descriptor() const {
    int32_t d = -99;
    testsupport::readdescriptor(file("BSNNM"), d);
    return d;
  }
  // Replaces the first "@" of each expected message with the lake directory.
  std::vector<std::string> expand(std::vector<std::string> lines) const {
    for (auto& m : lines) {
      const auto at = m.find('@');
      if (at != std::string::npos) m.replace(at, 1, dir);
    }
    return lines;
  }
  // Files still open anywhere below the top directory; every run, successful or not, is expected
  // to leave none.
  std::vector<std::string> openfiles() const { return testsupport::openfilesunder(top.path()); }
};

// Four fixed -999.00 columns. They sit in every MFCSTTBL.INT row between the quantile columns and
// the precipitation and evaporation means.
const std::string placeholders = " -999.00 -999.00 -999.00 -999.00";

}  // namespace

TEST(Kelvad2Lumpout2, SummariesOfTwoYearsInTheirFixedLayouts) {
  // YEARFILE.INT: 1950, then 52 in columns 3-4 (tag "  52"), then a line of
  // letters that ends the list (1953 has no files: it is never read).
  Inputs in;
  // "  52" is read as a year and its files are tagged "  52"; the letters end the list.
  in.yearfile = {"1950", "  52", "abcd", "1953"};
  in.tags = {"1950", "  52"};
  // The lead-in: value 2 grows by the day of the month; factor 2.
  in.sum = [](int32_t seq, int c) {
    static const int16_t v[6] = {100, 200, 300, 400, 50, 25};
    Dmy d;
    vorneutil::sequencedate(d.day, d.month, d.year, seq);
    // Only value 1 varies, adding the day of the month, so 12 June stores 212.
    return static_cast<int16_t>(c == 1 ? v[c] + d.day : v[c]);
  };
  // Day 2 of the second year has groundwater -999: no value is missing here.
  in.stootl = [](std::size_t y, int32_t d) {
    const auto f = static_cast<float>(y + 1);
    // Soil grows with the day: day d of year index y holds (y + 1) d.
    return Storages{f * d, y == 1 && d == 2 ? -999.0f : 2 * f, 3 * f, 4 * f, 10 * f};
  };
  // Month 1: runoff and evaporation missing in the second year; month 2:
  // runoff missing in both; line 4 (the forecast-end month) is not read.
  in.fcstbl = [](std::size_t y, int32_t m) {
    // Traced to the June row: runoff 7.50 is year 0's value alone because year 1's -999.0 is left
    // out, and evaporation 2.50 likewise leaves out -999.9. Precipitation (10 + 20) / 2 = 15 and
    // net basin supply (15 + 25) / 2 = 20 are means over both years.
    if (m == 1) return y == 0 ? Months{7.5f, 10.0f, 2.5f, 15.0f} : Months{-999.0f, 20.0f, -999.9f, 25.0f};
    // Runoff missing in both years prints -999.99; precipitation is (30 + 31) / 2 = 30.5.
    if (m == 2) return Months{-999.9f, 30.0f + static_cast<float>(y), 1.25f, 40.0f};
    // Runoff is (12 + 13) / 2 = 12.5; a precipitation of -50 and an evaporation of 0 are kept as
    // values.
    if (m == 3) return Months{12.0f + static_cast<float>(y), -50.0f, 0.0f, 12.34f};
    return Months{9999.0f, 9999.0f, 9999.0f, 9999.0f};
  };
  Lake lake(in);
  // Saved before the run to check that only record 2 changes.
  const std::string bsnnm = readfile(lake.file("BSNNM"));

  // On failure the log texts are printed beside the assertion.
  ASSERT_EQ(lake.run(), 0) << testing::PrintToString(lake.log.texts());
  EXPECT_TRUE(lake.log.texts().empty());

  // Soil 2.dd + 3, groundwater 4 x 2, surface 0.5, snow 0.25.
  EXPECT_EQ(readfile(lake.file("SIMULSTO.INT")),
            crlf({"    3", "   12  6 2014",
                  "   12  6 2014       5.1200       8.0000       0.5000       0.2500      13.8700",
                  "   13  6 2014       5.1300       8.0000       0.5000       0.2500      13.8800",
                  "   14  6 2014       5.1400       8.0000       0.5000       0.2500      13.8900"}));
  // Each line is the mean over both years of that day's storages. Soil is (1 + 2) / 2 = 1.5 on day
  // 1 and (3 + 6) / 2 = 4.5 on day 3. Groundwater on day 2 is (2 - 999) / 2 = -498.5, as -999 is
  // averaged like any other value here.
  EXPECT_EQ(readfile(lake.file("STOOTLKS.INT")),
            crlf({"   15  6 2014       1.5000       3.0000       4.5000       6.0000      15.0000",
                  "   16  6 2014       3.0000    -498.5000       4.5000       6.0000      15.0000",
                  "   17  6 2014       4.5000       3.0000       4.5000       6.0000      15.0000"}));
  // Labelled from the forecast start's month; June's quantiles (level 5 of
  // June: 65 and 605) beside June's values.
  EXPECT_EQ(readfile(lake.file("MFCSTTBL.INT")),
            crlf({"June       2014    7.50  650.00   20.00 6050.00" + placeholders + "   15.00    2.50",
                  "July       2014 -999.99  750.00   40.00 7050.00" + placeholders + "   30.50    1.25",
                  "August     2014   12.50  850.00   12.34 8050.00" + placeholders + "  -50.00    0.00"}));

  // Record 2 alone changed: count and option kept, descriptor 0.
  std::string expected = bsnnm;
  // The test takes BSNNM as 12-byte records, so record 2 is bytes 12 to 23; the new text must
  // match it byte for byte, newline included.
  expected.replace(12, 12, "  7  0BASN \n");
  EXPECT_EQ(readfile(lake.file("BSNNM")), expected);
  // A success leaves no ERROR.INT and no open files.
  EXPECT_FALSE(fs::exists(lake.file("ERROR.INT")));
  EXPECT_TRUE(lake.openfiles().empty());

  // Run again: refused, the summaries stay.
  const std::string table = readfile(lake.file("MFCSTTBL.INT"));
  // The descriptor is now 0, so the second run stops with status 1 and writes nothing.
  EXPECT_EQ(lake.run(), 1);
  EXPECT_EQ(lake.log.texts(),
            (std::vector<std::string>{"LUMPOUT2: Invalid sequencing of forecast programs.", traceback}));
  EXPECT_EQ(readfile(lake.file("MFCSTTBL.INT")), table);
  EXPECT_EQ(readfile(lake.file("BSNNM")), expected);
}

TEST(Kelvad2Lumpout2, EachMonthlyRowIsLabelledWithTheMonthItHoldsAndTakesItsQuantiles) {
  struct Case {
    Dmy start, end;
    int32_t length;
    // Columns 1-15 hold the month name and year, and 24-31 hold that month's runoff quantile, such
    // as 650.00 for June in the first test.
    std::vector<std::string> labels;  // columns 1-15 and 24-31 of the lines checked: first, second, last
  } cases[] = {
      {{1, 7, 2015},
       {30, 6, 2016},
       12,
       {"July       2015  750.00", "August     2015  850.00", "June       2016  650.00"}},
      {{15, 11, 2014}, {14, 2, 2015}, 3,
       {"November   2014 1150.00", "December   2014 1250.00", "January    2015  150.00"}},
      // The table length does not depend on the forecast days: 1200 months
      // (the limit) run a hundred years on.
      {{1, 1, 2014}, {3, 1, 2014}, 1200,
       {"January    2014  150.00", "February   2014  250.00", "December   2113 1250.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    Inputs in;
    in.fcststart = c.start;
    in.fcstend = c.end;
    in.plotstart = c.start;
    in.length = c.length;
    // FCSTBL gets exactly length lines here, with no extra line.
    in.fcstbllines = c.length;
    Lake lake(in);
    ASSERT_EQ(lake.run(), 0) << testing::PrintToString(lake.log.texts());
    const std::vector<std::string> lines = readlines(lake.file("MFCSTTBL.INT"));
    // One row per month of the length, whatever the number of forecast days.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.length));
    // Checks the first, second and last rows. In the 1200-month case the last is month 1199 after
    // January 2014, 99 years and 11 months on: December 2113.
    const std::size_t at[] = {0, 1, lines.size() - 1};
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(lines[at[k]].substr(0, 15) + lines[at[k]].substr(23, 8), c.labels[k]) << at[k];
    }
    // The plot start is the forecast start: no lead-in day.
    EXPECT_EQ(readlines(lake.file("SIMULSTO.INT")).size(), 2u);
    // Success sets the descriptor to 0 in every case.
    EXPECT_EQ(lake.descriptor(), 0);
  }
}

TEST(Kelvad2Lumpout2, TheMeansTakeEveryListedYearAndEveryForecastDay) {
  struct Case {
    std::string name;
    std::size_t years;
    Dmy fcstend;
    // Checked lines of STOOTLKS.INT (index, text) and MFCSTTBL.INT's first line.
    std::vector<std::pair<std::size_t, std::string>> stootlks;
    std::string mfcsttbl;
  };
  // Soil of year y on day d: d / 4 (y even) or 3 d / 4 (y odd); groundwater 1,
  // except 202 in year 201 (index 200); runoff 1 mm, 202 in year 201.
  const Case cases[] = {
      {"no year",
       0,
       {17, 6, 2014},
       {{0, "   15  6 2014       0.0000       0.0000       0.0000       0.0000       0.0000"}},
       "June       2014 -999.99  650.00 -999.99 6050.00" + placeholders + " -999.99 -999.99"},
      {"1201 forecast days in two chunks",
       2,
       {27, 9, 2017},
       {{0, "   15  6 2014       0.5000       1.0000       0.0000       0.0000       0.0000"},
        {1199, "   26  9 2017     600.0000       1.0000       0.0000       0.0000       0.0000"},
        {1200, "   27  9 2017     600.5000       1.0000       0.0000       0.0000       0.0000"}},
       "June       2014    1.00  650.00    4.00 6050.00" + placeholders + "    2.00    3.00"},
      {"201 years",
       201,
       {16, 6, 2014},
       {{1, "   16  6 2014       0.9975       2.0000       0.0000       0.0000       0.0000"}},
       "June       2014    2.00  650.00    4.00 6050.00" + placeholders + "    2.00    3.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs in;
    in.fcstend = c.fcstend;
    in.yearfile.clear();
    in.tags.clear();
    // Tags 1800, 1801 and on keep four digits each; with 0 years YEARFILE.INT is empty.
    for (std::size_t y = 0; y < c.years; ++y) {
      in.tags.push_back(std::to_string(1800 + y));
      in.yearfile.push_back(in.tags.back());
    }
    // Over an even count of years, day d's soil averages to d / 2: 0.5 on day 1, 600 on day 1200,
    // 600.5 on day 1201. With 201 years there are 101 even and 100 odd indices, so day 2 gives (2
    // × 0.25 × 101 + 2 × 0.75 × 100) / 201 = 200.5 / 201 = 0.9975.
    in.stootl = [](std::size_t y, int32_t d) {
      return Storages{static_cast<float>(d) * (y % 2 == 0 ? 0.25f : 0.75f), y == 200 ? 202.0f : 1.0f, 0, 0, 0};
    };
    // One month; FCSTBL still gets the default 4 lines.
    in.length = 1;
    // With 201 years, index 200's groundwater and runoff make both means (200 + 202) / 201 = 2,
    // showing that the 201st year is counted. With no years all four monthly means print -999.99,
    // while the storages print 0.
    in.fcstbl = [](std::size_t y, int32_t) {
      return Months{y == 200 ? 202.0f : 1.0f, 2.0f, 3.0f, 4.0f};
    };
    Lake lake(in);
    ASSERT_EQ(lake.run(), 0) << testing::PrintToString(lake.log.texts());
    const std::vector<std::string> lines = readlines(lake.file("STOOTLKS.INT"));
    // One STOOTLKS.INT line per forecast day: 1201 from 15 June 2014 to 27 September 2017.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(lake.days()));
    for (const auto& [k, text] : c.stootlks) EXPECT_EQ(lines.at(k), text) << k;
    EXPECT_EQ(readlines(lake.file("MFCSTTBL.INT")), std::vector<std::string>{c.mfcsttbl});
    EXPECT_EQ(lake.descriptor(), 0);
  }
}

TEST(Kelvad2Lumpout2, FailuresComeWithTheStepsMessageAndLeaveDescriptor10) {
  struct Case {
    std::string name;
    // Changes the inputs before the lake is built.
    std::function<void(Inputs&)> inputs;
    // Changes files after the constructor has written them all.
    std::function<void(Lake&)> files;
    std::vector<std::string> messages;  // before the traceback line; "@" is the lake directory
    // The line count shows how far the run got before failing.
    std::size_t simulsto;               // lines of SIMULSTO.INT (0: not created)
    bool stootlks;                      // STOOTLKS.INT created
  };
  auto none = [](Inputs&) {};
  auto nofiles = [](Lake&) {};
  // Going by the counts, the BSNNM, YEARFILE.INT and SUPALL.SUM failures stop before SIMULSTO.INT
  // is complete. Every later case fails after its five lines are written and STOOTLKS.INT is
  // created.
  const Case cases[] = {
      {"descriptor 9", [](Inputs& in) { in.descriptor = 9; }, nofiles,
       {"LUMPOUT2: Invalid sequencing of forecast programs."}, 0, false},
      {"no BSNNM", none, [](Lake& l) { fs::remove(l.file("BSNNM")); }, {"LUMPOUT2: Error opening file @BSNNM"}, 0,
       false},
      {"BSNNM without record 7", none,
       [](Lake& l) { writefile(l.file("BSNNM"), readfile(l.file("BSNNM")).substr(0, 72)); },
       {"LUMPOUT2: Error reading file @BSNNM"}, 0, false},
      {"no YEARFILE.INT", none, [](Lake& l) { fs::remove(l.file("YEARFILE.INT")); },
       {"LUMPOUT2: Error opening file @YEARFILE.INT"}, 0, false},
      {"no SUPALL.SUM", none, [](Lake& l) { fs::remove(l.file("SUPALL.SUM")); },
       {"LUMPOUT2: Error opening file @SUPALL.SUM"}, 0, false},
      // Its header records are not days.
      {"plot start before SUPALL.SUM's first day", [](Inputs& in) { in.sumfirst = {13, 6, 2014}; }, nofiles,
       {"LUMPOUT2: Error reading file @SUPALL.SUM"}, 2, false},
      {"SUPALL.SUM ends a day early", none, [](Lake& l) { l.writesum(testsupport::seq({1, 6, 2014}), l.fcstfirst() - 2); },
       {"LUMPOUT2: Error reading file @SUPALL.SUM"}, 4, false},
      {"a listed year without STOOTL", none, [](Lake& l) { fs::remove(l.file("STOOTL1951.INT")); },
       {"LUMPOUT2: Error opening file @STOOTL1951.INT"}, 5, true},
      {"STOOTL a day short", none, [](Lake& l) { l.writestootl(0, 2); },
       {"LUMPOUT2: Error reading file @STOOTL1950.INT"}, 5, true},
      {"no LENGTH.SUP", none, [](Lake& l) { fs::remove(l.file("LENGTH.SUP")); },
       {"LUMPOUT2: Error opening file @LENGTH.SUP"}, 5, true},
      {"LENGTH 1201", [](Inputs& in) { in.length = 1201; }, nofiles,
       {"LUMPOUT2: Forecast period length exceeds program limits."}, 5, true},
      {"FCSTBL shorter than LENGTH", none, [](Lake& l) { l.writefcstbl(1, 2); },
       {"LUMPOUT2: Error reading file @FCSTBL1951.INT"}, 5, true},
      {"FCSTBL line of letters", none,
       [](Lake& l) { testsupport::writecrlf(l.file("FCSTBL1950.INT"), {"   10.00", "abcdefgh", "   30.00"}); },
       {"LUMPOUT2: Error reading file @FCSTBL1950.INT"}, 5, true},
      {"no RUNQUANT.SUP", none, [](Lake& l) { fs::remove(l.file("RUNQUANT.SUP")); },
       {"LUMPOUT2: Error opening file @RUNQUANT.SUP"}, 5, true},
      {"NBSQUANT.SUP of 11 lines", none,
       [](Lake& l) {
         // One line fewer than the full list.
         auto lines = testsupport::monthquantilelines(testsupport::defaultnbsquant);
         lines.pop_back();
         testsupport::writecrlf(l.file("NBSQUANT.SUP"), lines);
       },
       {"LUMPOUT2: Error reading file @NBSQUANT.SUP"}, 5, true},
      {"MFCSTTBL.INT cannot be created", none, [](Lake& l) { fs::create_directory(l.file("MFCSTTBL.INT")); },
       {"LUMPOUT2: Error opening file @MFCSTTBL.INT"}, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs in;
    // Inputs changes apply before construction; file changes come after and overwrite what the
    // constructor wrote. For example, writesum up to fcstfirst() - 2 ends SUPALL.SUM on 13 June,
    // so the failure comes after SIMULSTO.INT holds its count, its date and 12 and 13 June: 4
    // lines.
    c.inputs(in);
    Lake lake(in);
    c.files(lake);
    // Read after the spoiling, so the check is that the run itself leaves BSNNM as it found it,
    // descriptor 10 included (9 in its own case).
    const std::string bsnnm = readfile(lake.file("BSNNM"));
    EXPECT_EQ(lake.run(), 1);
    std::vector<std::string> expected = lake.expand(c.messages);
    expected.push_back(traceback);
    EXPECT_EQ(lake.log.texts(), expected);
    // Every failure writes this single line to ERROR.INT.
    EXPECT_EQ(readfile(lake.file("ERROR.INT")), " This ERROR.INT file created by Tarv forecast package\r\n");
    EXPECT_EQ(readfile(lake.file("BSNNM")), bsnnm);
    // A SIMULSTO.INT that was not created counts as 0 lines.
    EXPECT_EQ(fs::exists(lake.file("SIMULSTO.INT")) ? readlines(lake.file("SIMULSTO.INT")).size() : 0u,
              c.simulsto);
    EXPECT_EQ(fs::exists(lake.file("STOOTLKS.INT")), c.stootlks);
    EXPECT_TRUE(lake.openfiles().empty());
  }
}
