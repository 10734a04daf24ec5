// elmpout1_ through the exported interface: the scenario year staged by
// datename_ and run by the evaporation model (the chain harness) becomes
// ESTOTL<yyyy>.INT; the descriptor moves from 8 to 10 only on success.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "basin/vorneutil.h"
#include "basin/yearfiles.h"
#include "kelvad2.h"
#include "testsupport/chain.h"
#include "testsupport/datafiles.h"
#include "windowlog.h"

namespace fs = std::filesystem;
using basin::yearfiles::EstotlRecord;
using testsupport::Chain;
using testsupport::ChainSpec;
using testsupport::readfile;
using testsupport::writefile;

namespace {

// Every failure of elmpout1_ ends the window log with this line, after the step's own messages.
const std::string traceback = "[traceback] : DO_ELMP1...";

// Forecast 15 March 2015 to 14 March 2016 (366 days) over scenario year 1952.
ChainSpec yearspec() {
  ChainSpec s;
  // A single scenario year, so every file name in these tests carries the tag 1952.
  s.years = {1952};
  s.fcststart = {15, 3, 2015};
  // Twelve months from 15 March; the last test sets 0 instead, which ends the forecast the day
  // before it starts.
  s.fcstmonths = 12;
  return s;
}

// One scenario year staged by datename_ and run by the evaporation model.
struct Year {
  // Declared before chain so that log already exists when chain's initializer asks for its handle;
  // members are built in declaration order.
  WindowLog log;
  Chain chain;
  // Declared after chain because it is built from chain.lakedir().
  std::string dir;
  // Leaves the lake as elmpout1_ expects it: the year staged by datename_ from the DAT1 list, then
  // the model run, which writes ZSEV1952.INT and sets the EBSNNM descriptor to 8.
  explicit Year(ChainSpec spec = yearspec())
      : chain(withhandle(std::move(spec), log.handle()), {}), dir(chain.lakedir().string() + "/") {
    chain.writedatenamelis('1');
    EXPECT_EQ(chain.call(&datename_), 0);
    EXPECT_EQ(chain.evaporationrun(), 0);
    // Cleared so each test's log checks see only what elmpout1_ writes.
    log.texts().clear();
  }
  // Copies the spec with the log's handle set, so the chain's calls write to this Year's log.
  static ChainSpec withhandle(ChainSpec s, int32_t handle) {
    s.handle = handle;
    return s;
  }
  // S, the day sequence number of the scenario day paired with forecast day 1; the shift cases
  // count from it.
  int32_t start() const { return chain.scenariostart(1952); }
  int32_t descriptor() const {
    // Stays -1 when EBSNNM cannot be read.
    int32_t d = -1;
    testsupport::readdescriptor(chain.file("EBSNNM"), d);
    return d;
  }
  // "@" in an expected message stands for the lake directory.
  std::string expand(std::string m) const {
    // Only the first '@' is replaced; each expected message names one file.
    const auto at = m.find('@');
    if (at != std::string::npos) m.replace(at, 1, dir);
    return m;
  }
};

std::vector<EstotlRecord> readestotl(const fs::path& p) {
  const std::string bytes = readfile(p);
  // A trailing partial record fails here, and the loop condition below drops it instead of reading
  // past the end.
  EXPECT_EQ(bytes.size() % EstotlRecord::length, 0u);
  std::vector<EstotlRecord> recs;
  for (std::size_t at = 0; at + EstotlRecord::length <= bytes.size(); at += EstotlRecord::length) {
    recs.push_back(EstotlRecord::decode(reinterpret_cast<const unsigned char*>(bytes.data()) + at));
  }
  return recs;
}

// Converts a day sequence number to its calendar date with vorneutil::sequencedate.
testsupport::Dmy dateof(int32_t seq) {
  testsupport::Dmy d;
  vorneutil::sequencedate(d.day, d.month, d.year, seq);
  return d;
}

// One check per field, so a failure names the field that differs.
void expectdate(const EstotlRecord& r, int day, int month, int year) {
  EXPECT_EQ(r.date.day, day);
  EXPECT_EQ(r.date.month, month);
  EXPECT_EQ(r.date.year, year);
}

}  // namespace

TEST(Kelvad2Elmpout1, CopiesTheScenarioDaysAtTheForecastsDistance) {
  ChainSpec spec = yearspec();
  // Column 15 of scenario day 1, the source of the second record, becomes the missing-value code;
  // every other value keeps the harness default.
  spec.evapvalue = [](int32_t year, int32_t day, int c) {
    return c == 15 && day == 1 ? -999.9f : testsupport::defaultevapvalue(year, day, c);
  };
  Year y(spec);
  // 30000 bytes is more than the 25620 of a full outlook and not a whole number of 70-byte
  // records, so the size and content checks below show the file is rewritten and truncated, not
  // patched.
  writefile(y.chain.file("ESTOTL1952.INT"), std::string(30000, 'x'));  // an old one is replaced
  const std::string ebsnnm = readfile(y.chain.file("EBSNNM"));
  // Precondition: the model run left descriptor 8.
  ASSERT_EQ(y.descriptor(), 8);

  ASSERT_EQ(y.chain.call(&elmpout1_), 0);
  EXPECT_TRUE(y.log.texts().empty());

  const std::string bytes = readfile(y.chain.file("ESTOTL1952.INT"));
  // 366 days of 70-byte records: 25620 bytes.
  ASSERT_EQ(bytes.size(), 366u * 70u);
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x0f\x00\x03\x00\xdf\x07", 6));  // 15, 3, 2015
  const auto recs = readestotl(y.chain.file("ESTOTL1952.INT"));
  // Record 1: 15 March 2015 with the values of 15 March 1952 (day 0).
  expectdate(recs[0], 15, 3, 2015);
  // The expected values follow (year % 100) * 1000 + scenario day + 0.5 * (column + 1): day 0 runs
  // from 52000.5 in column 0 to 52008.0 in column 15.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(recs[0].values[c], 52000.0f + 0.5f * static_cast<float>(c + 1));
  // A missing-value code passes unchanged.
  EXPECT_EQ(recs[1].values[15], -999.9f);
  // The column beside the code keeps its value: 52000 + 1 + 0.5 * 15 = 52008.5.
  EXPECT_EQ(recs[1].values[14], 52008.5f);
  // The pairing is by distance: 29 February 2016 (record 352) carries day
  // 351 of the scenario, 1 March 1953.
  expectdate(recs[351], 29, 2, 2016);
  const testsupport::Dmy scen = dateof(y.start() + 351);
  // Packs day, month and two-digit year: 1 * 10000 + 3 * 100 + 53 = 10353.
  EXPECT_EQ(scen.day * 10000 + scen.month * 100 + scen.year % 100, 10353);
  // Day 351, column 0: 52000 + 351 + 0.5.
  EXPECT_EQ(recs[351].values[0], 52351.5f);
  expectdate(recs[365], 14, 3, 2016);
  // Day 365, column 3: 52000 + 365 + 0.5 * 4 = 52367.
  EXPECT_EQ(recs[365].values[3], 52367.0f);

  // Only record 2 of EBSNNM changed: three blanks, " 10", five blanks, LF.
  std::string expected = ebsnnm;
  expected.replace(12, 12, "    10     \n");
  EXPECT_EQ(readfile(y.chain.file("EBSNNM")), expected);
  // The model output stays; success writes no ERROR.INT and leaves no file open.
  EXPECT_TRUE(fs::exists(y.chain.file("ZSEV1952.INT")));
  EXPECT_FALSE(fs::exists(y.chain.file("ERROR.INT")));
  EXPECT_TRUE(y.chain.openfiles().empty());

  // Run again without the model run in between: refused, nothing changes.
  EXPECT_EQ(y.chain.call(&elmpout1_), 1);
  EXPECT_EQ(y.log.texts(),
            (std::vector<std::string>{"ELMPOUT1: Invalid sequencing of forecast programs.", traceback}));
  // A refusal touches neither the outlook nor EBSNNM.
  EXPECT_EQ(readfile(y.chain.file("ESTOTL1952.INT")), bytes);
  EXPECT_EQ(readfile(y.chain.file("EBSNNM")), expected);
}

TEST(Kelvad2Elmpout1, TheScenarioPeriodMustLieWithinTheModelOutput) {
  struct Case {
    int32_t firstshift;  // Z0 - S
    int32_t lastshift;   // Z1 - (S + N - 1)
    bool accepted;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, -1, false}, {-3, 2, true}};
  for (const auto& c : cases) {
    Year y;
    // 366 with the default spec.
    const int32_t n = y.chain.fcstdays();
    // Rewrites the model output to cover S + firstshift through S + n - 1 + lastshift; for -3/2
    // that is S - 3 to S + 367.
    y.chain.writezsev(1952, y.start() + c.firstshift, y.start() + n - 1 + c.lastshift);
    const std::string tagline = std::to_string(c.firstshift) + "/" + std::to_string(c.lastshift);
    if (c.accepted) {
      ASSERT_EQ(y.chain.call(&elmpout1_), 0) << tagline;
      const auto recs = readestotl(y.chain.file("ESTOTL1952.INT"));
      ASSERT_EQ(recs.size(), static_cast<std::size_t>(n));
      // Records are taken from the data at offset S - Z0, so with the file starting at S - 3
      // record 1 still carries scenario day 0 (52000.5).
      EXPECT_EQ(recs.front().values[0], 52000.5f) << tagline;
      // 52000.5 + 365 = 52365.5 for the last of 366 records.
      EXPECT_EQ(recs.back().values[0], 52000.5f + static_cast<float>(n - 1)) << tagline;
      EXPECT_EQ(y.descriptor(), 10);
    } else {
      EXPECT_EQ(y.chain.call(&elmpout1_), 1) << tagline;
      EXPECT_EQ(y.log.texts(), (std::vector<std::string>{"ELMPOUT1: The historic meteorologic scenario selected",
                                                         "          for the forecast begins or ends outside",
                                                         "          the available period.", traceback}))
          << tagline;
      // A refused period creates no outlook and leaves descriptor 8.
      EXPECT_FALSE(fs::exists(y.chain.file("ESTOTL1952.INT"))) << tagline;
      EXPECT_EQ(y.descriptor(), 8) << tagline;
      EXPECT_TRUE(fs::exists(y.chain.file("ERROR.INT"))) << tagline;
      EXPECT_TRUE(y.chain.openfiles().empty()) << tagline;
    }
  }
}

TEST(Kelvad2Elmpout1, FailuresReportThePathAndKeepTheDescriptor) {
  struct Case {
    std::string name;
    std::function<void(Year&)> setup;
    std::string message;            // "@" stands for the lake directory
    // npos: no regular file left; otherwise the count of whole records written before the failure.
    std::size_t estotlrecords = 0;  // records of ESTOTL1952.INT left; npos: no file
    // -1 skips the check, for the cases where EBSNNM is gone or unreadable.
    int32_t descriptor = 8;
  } cases[] = {
      {"no DATEFILE.INT", [](Year& y) { fs::remove(y.chain.file("DATEFILE.INT")); },
       "ELMPOUT1: Error opening file @DATEFILE.INT", std::string::npos},
      {"DATEFILE.INT of two lines", [](Year& y) { writefile(y.chain.file("DATEFILE.INT"), "  15\r\n   3\r\n"); },
       "ELMPOUT1: Error reading file @DATEFILE.INT", std::string::npos},
      {"tag not a number",
       [](Year& y) { writefile(y.chain.file("DATEFILE.INT"), "  15\r\n   3\r\n19X2\r\n"); },
       "ELMPOUT1: Error reading file @DATEFILE.INT", std::string::npos},
      {"scenario year 0", [](Year& y) { writefile(y.chain.file("DATEFILE.INT"), "  15\r\n   3\r\n   0\r\n"); },
       " DateSequence: Year .LE. BaseYear   MM/DD/YYYY=03/15/   0", std::string::npos},
      {"no EBSNNM", [](Year& y) { fs::remove(y.chain.file("EBSNNM")); }, "ELMPOUT1: Error opening file @EBSNNM",
       std::string::npos, -1},
      {"descriptor not a number",
       [](Year& y) {
         std::string b = readfile(y.chain.file("EBSNNM"));
         b.replace(15, 3, "abc");
         writefile(y.chain.file("EBSNNM"), b);
       },
       "ELMPOUT1: Error reading file @EBSNNM", std::string::npos, -1},
      {"descriptor 7", [](Year& y) { testsupport::writedescriptor(y.chain.file("EBSNNM"), 7); },
       "ELMPOUT1: Invalid sequencing of forecast programs.", std::string::npos, 7},
      {"EBSNNM without record 6",
       [](Year& y) { writefile(y.chain.file("EBSNNM"), readfile(y.chain.file("EBSNNM")).substr(0, 60)); },
       "ELMPOUT1: Error reading file @EBSNNM", std::string::npos},
      {"no ZSEV", [](Year& y) { fs::remove(y.chain.file("ZSEV1952.INT")); },
       "ELMPOUT1: Error opening file @ZSEV1952.INT", std::string::npos},
      {"ZSEV without its header", [](Year& y) { writefile(y.chain.file("ZSEV1952.INT"), "0123456789"); },
       "ELMPOUT1: Error reading file @ZSEV1952.INT", std::string::npos},
      {"ESTOTL cannot be created", [](Year& y) { fs::create_directory(y.chain.file("ESTOTL1952.INT")); },
       "ELMPOUT1: Error opening file @ESTOTL1952.INT", std::string::npos},
      {"ZSEV shorter than its header says",
       [](Year& y) {
         // 100 days from S - 10, but the header claims the whole period.
         testsupport::writeevapfile(y.chain.file("ZSEV1952.INT"), y.start() - 10,
                                    std::vector<float>(100 * 16, 1.0f), y.start() + y.chain.fcstdays() + 9);
       },
       "ELMPOUT1: Error reading file @ZSEV1952.INT", 90},
      {"ZSEV with its header only",
       [](Year& y) {
         // A header naming the full period with no data: the outlook is created, the first data
         // read fails, and the file stays empty.
         testsupport::writeevapfile(y.chain.file("ZSEV1952.INT"), y.start(), {},
                                    y.start() + y.chain.fcstdays() - 1);
       },
       "ELMPOUT1: Error reading file @ZSEV1952.INT", 0},
  };
  for (const auto& c : cases) {
    // A fresh lake per case, so no setup carries into the next.
    Year y;
    c.setup(y);
    EXPECT_EQ(y.chain.call(&elmpout1_), 1) << c.name;
    EXPECT_EQ(y.log.texts(), (std::vector<std::string>{y.expand(c.message), traceback})) << c.name;
    EXPECT_EQ(readfile(y.chain.file("ERROR.INT")), " This ERROR.INT file created by Tarv forecast package\r\n")
        << c.name;
    EXPECT_TRUE(y.chain.openfiles().empty()) << c.name;
    if (c.estotlrecords == std::string::npos) {
      // is_regular_file rather than exists, because one case leaves a directory under this name.
      EXPECT_FALSE(fs::is_regular_file(y.chain.file("ESTOTL1952.INT"))) << c.name;
    } else {
      // Records already copied stay: 100 days from S - 10 cover S to S + 89, so 90 records (6300
      // bytes) precede the failing read.
      EXPECT_EQ(fs::file_size(y.chain.file("ESTOTL1952.INT")), c.estotlrecords * 70) << c.name;
    }
    // A negative value means the descriptor is not checked.
    if (c.descriptor >= 0) {
      EXPECT_EQ(y.descriptor(), c.descriptor) << c.name;
    }
  }
}

TEST(Kelvad2Elmpout1, AForecastEndingBeforeItsStartGivesAnEmptyOutlook) {
  ChainSpec spec = yearspec();
  spec.fcstmonths = 0;  // the forecast ends the day before it starts
  Year y(spec);
  // Zero forecast days is a success, not an error.
  EXPECT_EQ(y.chain.call(&elmpout1_), 0);
  // The outlook exists with no records, and the descriptor still advances to 10.
  EXPECT_EQ(fs::file_size(y.chain.file("ESTOTL1952.INT")), 0u);
  EXPECT_EQ(y.descriptor(), 10);
}
