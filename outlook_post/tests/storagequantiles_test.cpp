// csqfposr_ and ecsqfpos_: climatological quantiles smoothed by 9-day means,
// through the exported entry points.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "basin/fileio.h"
#include "kelvad2.h"
#include "testsupport/kelvad2files.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "windowlog.h"

namespace fs = std::filesystem;
using testsupport::Dmy;
using testsupport::readfile;
using testsupport::writefile;

namespace {

using Entry = void (*)(int32_t*, int32_t*, const char*, int32_t);

// Holds what differs between the two entry points under test: header file, table prefix, number of
// quantities, output file, the routine name used in messages, and the traceback line.
struct Step {
  const char* name;
  Entry entry;
  const char* header;
  const char* table;
  int32_t nq;
  const char* output;
  const char* routine;
  const char* traceback;
};

// Five quantities, BSNNM header, table STOQUANT.<code>, output STOQUANT.INT.
const Step csqf{.name = "csqfposr_",
                .entry = csqfposr_,
                .header = "BSNNM",
                .table = "STOQUANT.",
                .nq = 5,
                .output = "STOQUANT.INT",
                .routine = "CSQFPOSR",
                .traceback = "[traceback] : DO_CSQF..."};
// Six quantities, EBSNNM header, table EVPQUANT.<code>, output ESTOQUAN.INT.
const Step ecsq{.name = "ecsqfpos_",
                .entry = ecsqfpos_,
                .header = "EBSNNM",
                .table = "EVPQUANT.",
                .nq = 6,
                .output = "ESTOQUAN.INT",
                .routine = "ECSQFPOS",
                .traceback = "[traceback] : DO_ECSQ..."};

// Calendar worked out apart from the library: day sequence numbers
// (1 January 2000 is 730426) and days of the year.
std::chrono::sys_days dayof(int32_t s) {
  // Date of a sequence number, counted in days from the anchor.
  return std::chrono::sys_days{std::chrono::year{2000} / std::chrono::January / 1} +
         std::chrono::days{s - 730426};
}
int32_t seq(const Dmy& d) {
  using namespace std::chrono;
  const sys_days t{year{d.year} / month{static_cast<unsigned>(d.month)} / day{static_cast<unsigned>(d.day)}};
  // Inverse of dayof: 2 January 2000 gives 730427.
  return static_cast<int32_t>((t - dayof(730426)).count()) + 730426;
}
int32_t doy(int32_t s) {
  using namespace std::chrono;
  const year_month_day ymd{dayof(s)};
  // 1-based day of the year: 31 December 2020 gives 366, 1 March 2021 gives 60.
  return static_cast<int32_t>((dayof(s) - sys_days{ymd.year() / January / 1}).count()) + 1;
}

// The expected output: for every day P..E, per quantity, levels 2, 5, 8, the
// float sum over the days D-4..D+4 in that order, divided by 9.
std::string expected(const std::vector<float>& table, int32_t nq, int32_t p, int32_t e) {
  // The table is laid out by level, then quantity, then 366 days. For a five-quantity table, level
  // 2, quantity 0, day 1 sits at index (1 × 5 + 0) × 366 = 1830. Each day's output goes quantity
  // by quantity, levels 2, 5, 8, 4 bytes each: 12 nq bytes a day.
  std::string out;
  for (int32_t d = p; d <= e; ++d) {
    for (int32_t q = 0; q < nq; ++q) {
      for (int32_t l : {2, 5, 8}) {
        float sum = 0.0f;
        // Neighbours are added in order from -4 to 4 in float, each at its own day of year. A
        // window across 1 January therefore mixes days near 366 with days 1 to 5.
        for (int32_t j = -4; j <= 4; ++j) {
          sum += table[static_cast<std::size_t>(((l - 1) * nq + q) * 366 + doy(d + j) - 1)];
        }
        const float mean = sum / 9.0f;
        char b[4];
        std::memcpy(b, &mean, 4);
        out.append(b, 4);
      }
    }
  }
  return out;
}

float floatat(const std::string& bytes, std::size_t index) {
  // The index counts floats: float k starts at byte 4 k and is read little-endian.
  return basin::getle<float>(bytes.data(), 4 * index);
}

// A lake directory SUP below FORECAST.CFG (which also names it as MHUDIR),
// current while the object lives, with the step's header file and table.
struct QuantileLake {
  // Held by reference, so the Step must outlive the lake; both steps are namespace-level
  // constants.
  const Step& step;
  testsupport::TempDir top{false};
  fs::path saved = fs::current_path();
  fs::path dir = top / "SUP";
  // The directory as messages show it, ending in a slash.
  std::string lakedir = top.dir() + "SUP/";
  testsupport::BasinHeader header;
  std::vector<float> table;
  WindowLog log;

  explicit QuantileLake(const Step& s) : step(s) {
    fs::create_directory(dir);
    // Entries 1 and 8 both point at the lake directory.
    testsupport::writeforecastcfg(top / "FORECAST.CFG",
                                  std::map<int32_t, std::string>{{1, lakedir}, {8, lakedir}});
    fs::current_path(dir);
    header.descriptor = -9;  // no influence
    // Gives each day, quantity and level its own value. The constructor writes the table but no
    // header, so setperiod or writeheader must come before run.
    settable([](int32_t d, int32_t q, int32_t l) {
      return static_cast<float>(d) * 0.37f + q * 1000.0f + l * 10000.0f;
    });
  }
  ~QuantileLake() { fs::current_path(saved); }

  // Rebuilds the table and writes it under the step's prefix followed by SUP, the name the
  // header's record 1 leads to.
  void settable(const std::function<float(int32_t, int32_t, int32_t)>& value) {
    table = testsupport::quantiletable(step.nq, value);
    testsupport::writequantiletable(dir / (std::string(step.table) + "SUP"), table);
  }
  // Writes the header at once, so each call replaces the header file.
  void setperiod(const Dmy& plotstart, const Dmy& fcstend) {
    header.plotstart = plotstart;
    header.fcstend = fcstend;
    writeheader();
  }
  void writeheader() {
    // EBSNNM layout for the evaporation step, BSNNM layout otherwise.
    const auto bytes = std::string(step.header) == "BSNNM" ? testsupport::bsnnmbytes(header)
                                                           : testsupport::ebsnnmbytes(header);
    writefile(dir / step.header, bytes);
  }
  int32_t run(const std::string& code = "SUP") {
    log.texts().clear();
    // Status starts at -7 so a call that never sets it shows up; the code is passed with its
    // length.
    int32_t status = -7, handle = log.handle();
    step.entry(&status, &handle, code.data(), static_cast<int32_t>(code.size()));
    return status;
  }
  std::string output() const { return readfile(dir / step.output); }
};

// Lets gtest print a Step parameter by its name.
void PrintTo(const Step& s, std::ostream* os) { *os << s.name; }

class Kelvad2StorageQuantiles : public ::testing::TestWithParam<Step> {};

}  // namespace

TEST_P(Kelvad2StorageQuantiles, WritesTheNineDayMeansOfEveryDayFromPlotStartToForecastEnd) {
  struct Case {
    Dmy plotstart, fcstend;
    int32_t records;
  } cases[] = {
      {{2, 1, 2021}, {1, 1, 2021}, 0},       // plot start after the forecast end
      {{1, 1, 2021}, {1, 1, 2021}, 1},       // a single day
      {{1, 1, 2020}, {26, 1, 2021}, 392},    // one chunk
      {{1, 1, 2020}, {27, 1, 2021}, 393},    // two chunks
      {{25, 12, 2019}, {10, 3, 2022}, 807},  // three chunks, two year ends and a leap day
  };
  const Step& s = GetParam();
  QuantileLake lake(s);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records");
    lake.setperiod(c.plotstart, c.fcstend);
    // One lake serves all cases; each setperiod rewrites the header before its run.
    ASSERT_EQ(lake.run(), 0);
    EXPECT_TRUE(lake.log.texts().empty());
    const std::string out = lake.output();
    // 1 January 2020 to 26 January 2021 is 366 + 26 = 392 days, giving 392 × 12 × 5 = 23520 bytes
    // for the five-quantity step. The 807 days are 7 in 2019, then 366, 365, and 69 in 2022.
    EXPECT_EQ(out.size(), static_cast<std::size_t>(c.records) * 12 * static_cast<std::size_t>(s.nq));
    // Compared with EXPECT_TRUE, so a mismatch reports only false rather than the byte strings.
    EXPECT_TRUE(out == expected(lake.table, s.nq, seq(c.plotstart), seq(c.fcstend)));
  }
  // Checked once, after all five runs.
  EXPECT_FALSE(fs::exists(lake.dir / "ERROR.INT"));
}

TEST_P(Kelvad2StorageQuantiles, WindowTakesEachNeighbourAtItsOwnDayOfYear) {
  // Table value: the day of year, plus 1000 per level and 100 per quantity.
  struct Case {
    Dmy day;
    std::vector<int32_t> doys;  // the nine days of the year summed
  } cases[] = {
      {{1, 1, 2021}, {363, 364, 365, 366, 1, 2, 3, 4, 5}},  // after a leap year
      {{1, 1, 2022}, {362, 363, 364, 365, 1, 2, 3, 4, 5}},
      {{31, 12, 2020}, {362, 363, 364, 365, 366, 1, 2, 3, 4}},
      {{31, 12, 2021}, {361, 362, 363, 364, 365, 1, 2, 3, 4}},
      {{29, 2, 2020}, {56, 57, 58, 59, 60, 61, 62, 63, 64}},
      {{1, 3, 2020}, {57, 58, 59, 60, 61, 62, 63, 64, 65}},
      {{1, 3, 2021}, {56, 57, 58, 59, 60, 61, 62, 63, 64}},  // day 60 is 1 March in other years
  };
  const Step& s = GetParam();
  QuantileLake lake(s);
  // With this value the nine-day sum is the sum of the days of the year plus 9 (1000 l + 100 q),
  // whole numbers exact in float. For 1 January 2021 the days sum to 1473.
  lake.settable([](int32_t d, int32_t q, int32_t l) { return static_cast<float>(d + 1000 * l + 100 * q); });
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.day.day) + "/" + std::to_string(c.day.month) + "/" +
                 std::to_string(c.day.year));
    lake.setperiod(c.day, c.day);
    ASSERT_EQ(lake.run(), 0);
    const std::string out = lake.output();
    ASSERT_EQ(out.size(), 12u * static_cast<std::size_t>(s.nq));
    int32_t sum = 0;
    for (int32_t d : c.doys) sum += d;
    std::size_t k = 0;
    // Within a day the output runs quantity by quantity, then level.
    for (int32_t q = 1; q <= s.nq; ++q) {
      for (int32_t l : {2, 5, 8}) {
        EXPECT_EQ(floatat(out, k++), static_cast<float>(sum + 9 * (1000 * l + 100 * q)) / 9.0f)
            << q << " " << l;
      }
    }
  }
}

TEST_P(Kelvad2StorageQuantiles, SumsInDayOrderInSinglePrecision) {
  const Step& s = GetParam();
  QuantileLake lake(s);
  // Days 1..9 of level 2: quantity 1 cancels 1e8 first and keeps the seven
  // ones; quantity 2 loses every one added to 2^24 (a double sum would not).
  lake.settable([](int32_t d, int32_t q, int32_t l) {
    // The window around 5 January 2021 covers days of the year 1 to 9, the only non-zero entries.
    if (l != 2 || d > 9) return 0.0f;
    if (q == 1) return d == 1 ? 1.0e8f : d == 2 ? -1.0e8f : 1.0f;
    if (q == 2) return d == 1 ? 16777216.0f : 1.0f;
    return 0.0f;
  });
  lake.setperiod({5, 1, 2021}, {5, 1, 2021});
  ASSERT_EQ(lake.run(), 0);
  const std::string out = lake.output();
  // 1e8 - 1e8 gives 0 first, then the seven ones add to 7.
  EXPECT_EQ(floatat(out, 0), 7.0f / 9.0f);
  // Index 3 is quantity 2, level 2, after quantity 1's three levels. Each 1 added to 2^24 rounds
  // back to 2^24 in float.
  EXPECT_EQ(floatat(out, 3), 16777216.0f / 9.0f);
}

TEST_P(Kelvad2StorageQuantiles, TableIsNamedByTheHeaderRecordNotByTheCaller) {
  const Step& s = GetParam();
  QuantileLake lake(s);  // header record 1 SUPERIOR, table ...SUP, no ...MHU
  lake.setperiod({1, 1, 2021}, {3, 1, 2021});
  // Called with code MHU, yet the SUP table is read.
  EXPECT_EQ(lake.run("MHU"), 0);
  EXPECT_EQ(lake.output(), expected(lake.table, s.nq, seq({1, 1, 2021}), seq({3, 1, 2021})));
}

TEST_P(Kelvad2StorageQuantiles, FailuresNameTheFileAndLeaveAnOldOutputAlone) {
  const Step& s = GetParam();
  // The table name follows record 1, which reads SUPERIOR here.
  const std::string tablename = std::string(s.table) + "SUP";
  struct Case {
    std::string what;
    std::function<void(QuantileLake&)> spoil;
    std::string message;
    std::string file;
  } cases[] = {
      {"no header file", [&](QuantileLake& l) { fs::remove(l.dir / s.header); }, "Error opening file ",
       s.header},
      {"header without record 7",
       [&](QuantileLake& l) { writefile(l.dir / s.header, readfile(l.dir / s.header).substr(0, 72)); },
       "Error reading file ", s.header},
      {"header date not a number",
       [&](QuantileLake& l) {
         std::string b = readfile(l.dir / s.header);
         // Puts a letter among the header's digits at bytes 60 to 62, which the case expects to
         // make the read fail.
         b.replace(60, 3, " x6");
         writefile(l.dir / s.header, b);
       },
       "Error reading file ", s.header},
      // Dates outside the calendar (years 1 to 9999): the forecast end of
      // year 99999 would make the output some 2.6 GB long.
      {"forecast end in year 99999", [&](QuantileLake& l) { l.setperiod({1, 1, 2021}, {31, 1, 99999}); },
       "Error reading file ", s.header},
      {"plot start on day 0 of January of year 1",
       [&](QuantileLake& l) { l.setperiod({0, 1, 1}, {31, 1, 2021}); }, "Error reading file ", s.header},
      {"no table", [&](QuantileLake& l) { fs::remove(l.dir / tablename); }, "Error opening file ", tablename},
      {"code as record 1 spells it",
       [&](QuantileLake& l) {
         fs::remove(l.dir / tablename);
         // With record 1 spelled Superior, the table sought is the prefix plus "Sup": the name
         // keeps the record's spelling.
         l.header.lakename = "Superior";
         l.writeheader();
       },
       "Error opening file ", std::string(s.table) + "Sup"},
      {"table one record short",
       [&](QuantileLake& l) {
         // Drops the last float.
         std::vector<float> shorter(l.table.begin(), l.table.end() - 1);
         testsupport::writequantiletable(l.dir / tablename, shorter);
       },
       "Error reading file ", tablename},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh lake per case, so no spoiling carries over.
    QuantileLake lake(s);
    lake.setperiod({1, 1, 2021}, {31, 1, 2021});
    // Planted before the spoiling, so the check shows a failed run leaves it as it was.
    writefile(lake.dir / s.output, "old output");
    c.spoil(lake);
    EXPECT_EQ(lake.run(), 1);
    EXPECT_EQ(lake.log.texts(),
              (std::vector<std::string>{std::string(s.routine) + ": " + c.message + lake.lakedir + c.file,
                                        s.traceback}));
    EXPECT_EQ(lake.output(), "old output");
    // ERROR.INT is created on each failure.
    EXPECT_TRUE(fs::exists(lake.dir / "ERROR.INT"));
  }

  // An output that cannot be created.
  QuantileLake lake(s);
  // The constructor writes no header, so one is written here from the header member as it stands.
  lake.writeheader();
  // A directory with the output's name makes creating the output fail.
  fs::create_directory(lake.dir / s.output);
  EXPECT_EQ(lake.run(), 1);
  EXPECT_EQ(lake.log.texts(),
            (std::vector<std::string>{
                std::string(s.routine) + ": Error opening file " + lake.lakedir + s.output, s.traceback}));
}

// Both steps run every test; each instance is named by its routine, CSQFPOSR or ECSQFPOS.
INSTANTIATE_TEST_SUITE_P(Steps, Kelvad2StorageQuantiles, ::testing::Values(csqf, ecsq),
                         [](const ::testing::TestParamInfo<Step>& info) {
                           return std::string(info.param.routine);
                         });
