// elmpout2_ through the exported interface: the evaporation outlook summary
// over the scenario years of YEARFILE.INT (ESMULSTO.INT, ESTOTLKS.INT) and the
// descriptor 10 -> 0 of EBSNNM.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "basin/vorneutil.h"
#include "basin/yearfiles.h"
#include "kelvad2.h"
#include "testsupport/datafiles.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "windowlog.h"
#include "testsupport/dates.h"

namespace fs = std::filesystem;
namespace yf = basin::yearfiles;
using testsupport::Dmy;
using testsupport::readfile;
using testsupport::readlines;
using testsupport::writefile;
using testsupport::crlf;

namespace {

// Ends the window log on every failure of elmpout2_.
const std::string traceback = "[traceback] : DO_ELMP2...";

// The inputs of one call. The defaults: forecast 15 to 17 March 2015, plot
// start 12 March, scenario years 1950, 1951 and 1952.
struct Inputs {
  // elmpout2_ accepts only 10; the refusal test varies this.
  int32_t descriptor = 10;
  Dmy fcststart{15, 3, 2015};
  Dmy fcstend{17, 3, 2015};
  // Three days before the forecast start, so ESMULSTO.INT lists the lead-in days 12, 13 and 14
  // March.
  Dmy plotstart{12, 3, 2015};
  // Kept apart from tags, the files actually written, so a case can list a year whose file is then
  // removed.
  std::vector<std::string> yearfile{"1950", "1951", "1952"};
  std::vector<std::string> tags{"1950", "1951", "1952"};  // the ESTOTL files written
  // ZSEVAPPR.SUP from zfirst through the day before the forecast start:
  // value c (0..15) of day seq.
  Dmy zfirst{1, 3, 2015};
  // 0.25 * c on every day.
  std::function<float(int32_t seq, int c)> zsevappr = [](int32_t, int c) { return 0.25f * static_cast<float>(c); };
  // ESTOTL<tag>.INT: value c of year index y on forecast day d (1..).
  std::function<float(std::size_t y, int32_t d, int c)> estotl = [](std::size_t y, int32_t, int c) {
    // c + y on every day, so the default means over three years are c + 1.
    return static_cast<float>(c) + static_cast<float>(y);
  };
};

// A lake tree for one call: a temporary top directory holding FORECAST.CFG that names SUP/, SUP/
// as current directory holding every input, and the previous directory restored on destruction.
struct Lake {
  Inputs in;
  testsupport::TempDir top{false};
  // Captured in the member initializer, before the constructor body changes directory.
  fs::path saved = fs::current_path();
  fs::path lakedir;
  std::string dir;  // as messages show it
  WindowLog log;

  explicit Lake(Inputs inputs = {}) : in(std::move(inputs)) {
    lakedir = top / "SUP";
    dir = lakedir.string() + "/";
    fs::create_directory(lakedir);
    // The configuration points the lake at lakedir, which run() then names as "SUP".
    testsupport::writeforecastcfg(top / "FORECAST.CFG", std::map<int32_t, std::string>{{1, dir}});
    fs::current_path(lakedir);

    testsupport::BasinHeader h;
    h.descriptor = in.descriptor;
    h.fcststart = in.fcststart;
    h.fcstend = in.fcstend;
    h.plotstart = in.plotstart;
    testsupport::writeebsnnm(file("EBSNNM"), h);
    testsupport::writecrlf(file("YEARFILE.INT"), in.yearfile);
    // The lead-in data ends the day before the forecast start: by default 1 to 14 March, 14 days.
    writezsevappr(testsupport::seq(in.zfirst), fcstfirst() - 1);
    // Every tag gets a full outlook of days() records.
    for (std::size_t y = 0; y < in.tags.size(); ++y) writeestotl(y, days());
  }
  ~Lake() { fs::current_path(saved); }

  int32_t fcstfirst() const { return testsupport::seq(in.fcststart); }
  // Inclusive count: 17 - 15 + 1 = 3 days by default.
  int32_t days() const { return testsupport::seq(in.fcstend) - fcstfirst() + 1; }
  fs::path file(const std::string& name) const { return lakedir / name; }

  void writezsevappr(int32_t first, int32_t last) const {
    testsupport::writeevapfile(file("ZSEVAPPR.SUP"), first,
                               testsupport::realseries(std::max(last - first + 1, 0), 16, [&](int32_t d, int c) {
                                 // d counts from 0, so the value is keyed by the day's sequence
                                 // number.
                                 return in.zsevappr(first + d, c);
                               }));
  }
  void writeestotl(std::size_t y, int32_t ndays) const {
    // Zero-filled buffer sized for every record; record d is encoded at (d - 1) * length.
    std::string bytes(static_cast<std::size_t>(ndays) * yf::EstotlRecord::length, '\0');
    for (int32_t d = 1; d <= ndays; ++d) {
      yf::EstotlRecord r;
      Dmy date;
      vorneutil::sequencedate(date.day, date.month, date.year, fcstfirst() + d - 1);
      // The record stores its date as 16-bit day, month and year.
      r.date = {static_cast<int16_t>(date.day), static_cast<int16_t>(date.month), static_cast<int16_t>(date.year)};
      for (int c = 0; c < 16; ++c) r.values[static_cast<std::size_t>(c)] = in.estotl(y, d, c);
      r.encode(reinterpret_cast<unsigned char*>(bytes.data()) +
               static_cast<std::size_t>(d - 1) * yf::EstotlRecord::length);
    }
    writefile(file("ESTOTL" + in.tags[y] + ".INT"), bytes);
  }

  int32_t run() {
    log.texts().clear();
    // -1 is not a status these tests expect, so a status the call never set shows up.
    int32_t status = -1, handle = log.handle();
    // The lake code is passed with its length, not a terminator.
    elmpout2_(&status, &handle, "SUP", 3);
    return status;
  }
  int32_t descriptor() const {
    // Stays -99 when EBSNNM cannot be read.
    int32_t d = -99;
    testsupport::readdescriptor(file("EBSNNM"), d);
    return d;
  }
  std::vector<std::string> expand(std::vector<std::string> lines) const {
    for (auto& m : lines) {
      const auto at = m.find('@');
      if (at != std::string::npos) m.replace(at, 1, dir);
    }
    return lines;
  }
  // Files still open anywhere under the top directory; each test expects none.
  std::vector<std::string> openfiles() const { return testsupport::openfilesunder(top.path()); }
};

}  // namespace

TEST(Kelvad2Elmpout2, SummariesInTheirFixedLayoutsWithMissingValuesLeftOut) {
  Inputs in;
  // The lead-in as stored: -999.0 does not fit its field, -99.9 does.
  in.zsevappr = [](int32_t seq, int c) {
    if (seq == testsupport::seq({13, 3, 2015}) && c == 0) return -999.0f;
    if (seq == testsupport::seq({13, 3, 2015}) && c == 1) return -99.9f;
    return 0.25f * static_cast<float>(c) + static_cast<float>(seq - testsupport::seq({1, 3, 2015}));
  };
  // Day 1: 10, -99 (not present) and 12 give 11; -99.5 in every year gives
  // -99.9; day 2: one year present.
  in.estotl = [](std::size_t y, int32_t d, int c) {
    // Day 1, column 0: 10 and 12 count, -99 does not, so the mean is (10 + 12) / 2 = 11.
    if (d == 1 && c == 0) return std::array<float, 3>{10.0f, -99.0f, 12.0f}[y];
    // Column 1 is missing in all three years, so the summary prints -99.9.
    if (d == 1 && c == 1) return -99.5f;
    // Day 2, column 5: only year index 2 counts, so the mean is its own 0.75.
    if (d == 2 && c == 5) return y == 2 ? 0.75f : -999.9f;
    // Elsewhere the mean over indices 0 to 2 is c + 1 + 0.125 * d: day 1 column 2 gives 3.125, day
    // 3 column 0 gives 1.375.
    return static_cast<float>(c) + static_cast<float>(y) + 0.125f * static_cast<float>(d);
  };
  Lake lake(in);
  // Columns 1-3 and 7-11 of record 2 are replaced by blanks.
  std::string ebsnnm = readfile(lake.file("EBSNNM"));
  ebsnnm.replace(12, 12, " 22 10 LAKE\n");
  writefile(lake.file("EBSNNM"), ebsnnm);

  // The window log is printed if the call fails.
  ASSERT_EQ(lake.run(), 0) << testing::PrintToString(lake.log.texts());
  EXPECT_TRUE(lake.log.texts().empty());

  // A count line, the plot start, then one line per lead-in day with six values in 8-character
  // fields with four decimals; -999.0 overflows its field and prints as asterisks while -99.9
  // fits.
  EXPECT_EQ(readfile(lake.file("ESMULSTO.INT")),
            crlf({"    3", " 12  3 2015", " 12  3 2015 11.0000 11.2500 11.5000 11.7500 12.0000 12.2500",
                  " 13  3 2015********-99.9000 12.5000 12.7500 13.0000 13.2500",
                  " 14  3 2015 13.0000 13.2500 13.5000 13.7500 14.0000 14.2500"}));
  // One line per forecast day, again with the first six of the sixteen columns.
  EXPECT_EQ(readfile(lake.file("ESTOTLKS.INT")),
            crlf({" 15  3 2015 11.0000-99.9000  3.1250  4.1250  5.1250  6.1250",
                  " 16  3 2015  1.2500  2.2500  3.2500  4.2500  5.2500  0.7500",
                  " 17  3 2015  1.3750  2.3750  3.3750  4.3750  5.3750  6.3750"}));
  ebsnnm.replace(12, 12, "     0     \n");
  EXPECT_EQ(readfile(lake.file("EBSNNM")), ebsnnm);
  EXPECT_FALSE(fs::exists(lake.file("ERROR.INT")));
  EXPECT_TRUE(lake.openfiles().empty());
}

TEST(Kelvad2Elmpout2, ADescriptorOtherThan10IsRefusedWithTheValueFound) {
  struct Case {
    int32_t descriptor;
    std::string shown;
  } cases[] = {{8, "  8"}, {0, "  0"}, {-9, " -9"}, {7, "  7"}, {100, "100"}};
  for (const auto& c : cases) {
    Inputs in;
    in.descriptor = c.descriptor;
    Lake lake(in);
    const std::string ebsnnm = readfile(lake.file("EBSNNM"));
    EXPECT_EQ(lake.run(), 1) << c.descriptor;
    EXPECT_EQ(lake.log.texts(), (std::vector<std::string>{
                                    "ELMPOUT2: Invalid sequencing of forecast programs. Pd=" + c.shown, traceback}));
    // Refused before any output: EBSNNM byte-identical and no summaries, but ERROR.INT is written.
    EXPECT_EQ(readfile(lake.file("EBSNNM")), ebsnnm);
    EXPECT_FALSE(fs::exists(lake.file("ESMULSTO.INT")));
    EXPECT_FALSE(fs::exists(lake.file("ESTOTLKS.INT")));
    EXPECT_TRUE(fs::exists(lake.file("ERROR.INT")));
    EXPECT_TRUE(lake.openfiles().empty());
  }
}

TEST(Kelvad2Elmpout2, TheMeansTakeEveryListedYearAndEveryForecastDay) {
  struct Case {
    std::string name;
    std::size_t years;
    Dmy fcstend;
    Dmy plotstart;
    std::vector<std::pair<std::size_t, std::string>> lines;  // of ESTOTLKS.INT
    std::size_t esmulsto;                                    // lines of ESMULSTO.INT
  };
  // Value c of year y on day d: d / 8 + c + y, or 1 except 102 in year 101
  // (index 100) when there are 101 years.
  const Case cases[] = {
      {"no year", 0, {17, 3, 2015}, {12, 3, 2015},
       {{2, " 17  3 2015-99.9000-99.9000-99.9000-99.9000-99.9000-99.9000"}}, 5},
      {"1200 days in three chunks", 2, {26, 6, 2018}, {12, 3, 2015},
       {{0, " 15  3 2015  0.6250  1.6250  2.6250  3.6250  4.6250  5.6250"},
        {499, " 26  7 2016 63.0000 64.0000 65.0000 66.0000 67.0000 68.0000"},
        {500, " 27  7 2016 63.1250 64.1250 65.1250 66.1250 67.1250 68.1250"},
        {1000, "  9 12 2017125.6250126.6250127.6250128.6250129.6250130.6250"},
        {1199, " 26  6 2018150.5000151.5000152.5000153.5000154.5000155.5000"}},
       5},
      {"101 years, plot start on the forecast start", 101, {16, 3, 2015}, {15, 3, 2015},
       {{1, " 16  3 2015  2.0000  2.0000  2.0000  2.0000  2.0000  2.0000"}}, 2},
  };
  // With no year listed nothing counts, so every mean prints -99.9 and the call still succeeds
  // with ESMULSTO.INT's usual 5 lines.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs in;
    in.fcstend = c.fcstend;
    in.plotstart = c.plotstart;
    in.yearfile.clear();
    in.tags.clear();
    for (std::size_t y = 0; y < c.years; ++y) {
      // Tags 1800, 1801 and on serve as both the YEARFILE.INT lines and the file tags.
      in.tags.push_back(std::to_string(1800 + y));
      in.yearfile.push_back(in.tags.back());
    }
    const bool many = c.years > 100;
    in.estotl = [many](std::size_t y, int32_t d, int c) {
      // 100 years of 1 and one of 102 give (100 + 102) / 101 = 2, which shows the 101st year is
      // counted.
      if (many) return y == 100 ? 102.0f : 1.0f;
      // Two years average to d / 8 + c + 0.5: day 500 gives 63.0 in column 0, day 1001 gives
      // 125.625, and values of 100 or more fill the field with no blank between them.
      return static_cast<float>(d) / 8.0f + static_cast<float>(c) + static_cast<float>(y);
    };
    Lake lake(in);
    ASSERT_EQ(lake.run(), 0) << testing::PrintToString(lake.log.texts());
    const std::vector<std::string> lines = readlines(lake.file("ESTOTLKS.INT"));
    // One line per forecast day: 15 March 2015 to 26 June 2018 is 1200.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(lake.days()));
    for (const auto& [k, text] : c.lines) EXPECT_EQ(lines.at(k), text) << k;
    // Two header lines plus the lead-in days: 5 for 12 to 14 March, 2 when the plot starts on the
    // forecast start.
    EXPECT_EQ(readlines(lake.file("ESMULSTO.INT")).size(), c.esmulsto);
    EXPECT_EQ(lake.descriptor(), 0);
  }
}

TEST(Kelvad2Elmpout2, FailuresComeWithTheStepsMessageAndLeaveDescriptor10) {
  struct Case {
    std::string name;
    std::function<void(Inputs&)> inputs;
    std::function<void(Lake&)> files;
    std::vector<std::string> messages;  // before the traceback line; "@" is the lake directory
    std::size_t esmulsto;               // lines of ESMULSTO.INT (0: not created)
    bool estotlks;                      // ESTOTLKS.INT created
  };
  // No-op setups for cases that change only the files or only the inputs.
  auto none = [](Inputs&) {};
  auto nofiles = [](Lake&) {};
  const Case cases[] = {
      {"no EBSNNM", none, [](Lake& l) { fs::remove(l.file("EBSNNM")); }, {"ELMPOUT2: Error opening file @EBSNNM"}, 0,
       false},
      {"EBSNNM without record 7", none,
       [](Lake& l) { writefile(l.file("EBSNNM"), readfile(l.file("EBSNNM")).substr(0, 72)); },
       {"ELMPOUT2: Error reading file @EBSNNM"}, 0, false},
      {"no YEARFILE.INT", none, [](Lake& l) { fs::remove(l.file("YEARFILE.INT")); },
       {"ELMPOUT2: Error opening file @YEARFILE.INT"}, 0, false},
      {"no ZSEVAPPR.SUP", none, [](Lake& l) { fs::remove(l.file("ZSEVAPPR.SUP")); },
       {"ELMPOUT2: Error opening file @ZSEVAPPR.SUP"}, 0, false},
      // Its header record is not a day.
      {"plot start before ZSEVAPPR's first day", [](Inputs& in) { in.zfirst = {13, 3, 2015}; }, nofiles,
       {"ELMPOUT2: Error reading file @ZSEVAPPR.SUP"}, 2, false},
      {"ZSEVAPPR ends a day early", none, [](Lake& l) { l.writezsevappr(testsupport::seq({1, 3, 2015}), l.fcstfirst() - 2); },
       {"ELMPOUT2: Error reading file @ZSEVAPPR.SUP"}, 4, false},
      {"a listed year without ESTOTL", none, [](Lake& l) { fs::remove(l.file("ESTOTL1951.INT")); },
       {"ELMPOUT2: Error opening file @ESTOTL1951.INT"}, 5, true},
      {"ESTOTL a day short", none, [](Lake& l) { l.writeestotl(2, 2); },
       {"ELMPOUT2: Error reading file @ESTOTL1952.INT"}, 5, true},
      {"ESTOTLKS.INT cannot be created", none, [](Lake& l) { fs::create_directory(l.file("ESTOTLKS.INT")); },
       {"ELMPOUT2: Error opening file @ESTOTLKS.INT"}, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs in;
    c.inputs(in);
    Lake lake(in);
    c.files(lake);
    // Saved only when EBSNNM exists; an empty string skips the unchanged check.
    const std::string ebsnnm = fs::exists(lake.file("EBSNNM")) ? readfile(lake.file("EBSNNM")) : "";
    EXPECT_EQ(lake.run(), 1);
    std::vector<std::string> expected = lake.expand(c.messages);
    expected.push_back(traceback);
    EXPECT_EQ(lake.log.texts(), expected);
    // Every failure writes ERROR.INT with this fixed line.
    EXPECT_EQ(readfile(lake.file("ERROR.INT")), " This ERROR.INT file created by Tarv forecast package\r\n");
    if (!ebsnnm.empty()) {
      EXPECT_EQ(readfile(lake.file("EBSNNM")), ebsnnm);
    }
    // Line counts show where the call stopped: 2 when the lead-in fails at its first day (count
    // and plot start only), 4 when ZSEVAPPR lacks 14 March (12 and 13 March written), 5 once the
    // lead-in is complete.
    EXPECT_EQ(fs::exists(lake.file("ESMULSTO.INT")) ? readlines(lake.file("ESMULSTO.INT")).size() : 0u,
              c.esmulsto);
    // is_regular_file because one case puts a directory under this name; ESTOTLKS.INT exists in
    // the cases that fail on an ESTOTL file, so it is created before those are read.
    EXPECT_EQ(fs::is_regular_file(lake.file("ESTOTLKS.INT")), c.estotlks);
    EXPECT_TRUE(lake.openfiles().empty());
  }
}
