// do_run, the runoff-pass preparation that no entry point calls: run after
// the common start of a call on a small lake of three subbasins.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "basin/errorprocess.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "cpfsr_main.h"
#include "entry.h"
#include "testsupport/datafiles.h"
#include "testsupport/diskfull.h"
#include "testsupport/kelvad2files.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "wintext.h"

namespace fs = std::filesystem;
namespace df = basin::datafiles;
using testsupport::Dmy;
using testsupport::readfile;
using testsupport::writefile;
using testsupport::crlf;

namespace {

// The closing message of every refusal below: each expected list of texts ends with it, after the
// step's own lines.
const std::string traceback = "[traceback] : DO_RUN (CPFFSROM)...";

// Day sequence number (1 January 2000 is 730426), worked out apart from the library.
int32_t seq(int32_t d, int32_t m, int32_t y) {
  using namespace std::chrono;
  // Counts days with std::chrono from 1 January 2000 and adds 730426. For example, 1 June 2020 is
  // 7305 days (2000 to 2020) plus 152 (January to May) on, which gives 737883.
  const sys_days t{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}};
  return static_cast<int32_t>((t - sys_days{year{2000} / January / 1}).count()) + 730426;
}

// Pads to two digits for file names: 3 gives "03" and 40 gives "40".
std::string nn(int32_t j) { return (j < 10 ? "0" : "") + std::to_string(j); }

// The window-text sink registered below: user is the RunLake's texts vector, and each message
// becomes one element in the order it was sent.
void collect(void* user, const char* text) {
  static_cast<std::vector<std::string>*>(user)->emplace_back(text);
}

// A lake directory SUP below FORECAST.CFG, current while the object lives:
// forecast 1/6/2020..31/5/2021 (364 days), scenario start 1/6/1950, three
// subbasins whose runoff summaries start on 1/1/2020 and hold on the
// forecast start the values 100, 250, 375, 1234, 50 and 7 (factor 10); every
// other day holds 1s.
struct RunLake {
  // Declared first because the members after it build on it. saved is taken here, before the
  // constructor makes dir current.
  testsupport::TempDir top{false};
  fs::path saved = fs::current_path();
  fs::path dir = top / "SUP";
  std::string lakedir = top.dir() + "SUP/";
  testsupport::BasinHeader header;
  std::vector<testsupport::SubbasinParam> params;
  std::vector<std::string> texts;
  // The window handle both registered with wintext and passed to commonstart, so the step's
  // messages land in texts.
  static constexpr int32_t handle = 5150;

  // FORECAST.CFG maps lake 1 to lakedir, and the lake directory is made current before any file is
  // written. Descriptor 6 with records 8 and 9 equal to the forecast start is a state the
  // descriptor test accepts.
  explicit RunLake(int32_t n = 3) {
    fs::create_directory(dir);
    testsupport::writeforecastcfg(top / "FORECAST.CFG", std::map<int32_t, std::string>{{1, lakedir}});
    fs::current_path(dir);
    wintext_register(handle, &collect, &texts);
    header.numsubbasins = n;
    header.descriptor = 6;
    header.newmet = header.fcststart;
    header.newlump = header.fcststart;
    writebsnnm();
    testsupport::writecrlf(dir / "DATEFILE.INT", {"   1", "   6", "1950", "  31", "   5", "1951", "  12"});
    // The climate header spans 1948 to 2000, which covers the scenario period of 1/6/1950 to
    // 31/5/1951 named by DATEFILE.INT.
    writeclimate(seq(1, 1, 1948), seq(31, 12, 2000));
    std::vector<float> areas;
    for (int32_t j = 1; j <= n; ++j) {
      testsupport::SubbasinParam p;
      p.name = "Subbasin number " + std::to_string(j);
      // Subbasin j's area is 1.5e9 times j, so subbasin 2 has 3.0e9, as PARAM02.INT's "
      // 0.300000E+10" and the area mismatch test expect.
      p.area = 1.5e9f * static_cast<float>(j);
      for (std::size_t k = 0; k < p.params.size(); ++k)
        p.params[k] = 0.25f * static_cast<float>(k + 1) + static_cast<float>(j);
      params.push_back(p);
      areas.push_back(p.area);
      writesummary(j, seq(1, 1, 2020));
    }
    // One value follows the subbasins' areas, so AREA.SUP holds n+1 values. A file holding only
    // two is a read error.
    areas.push_back(8.21e10f);
    testsupport::writeareafile(dir / "AREA.SUP", areas);
    writeparams();
  }
  // Unregisters the sink and restores the current directory, so the next test neither collects
  // this lake's messages nor runs inside it.
  ~RunLake() {
    wintext_unregister(handle);
    fs::current_path(saved);
  }

  void writebsnnm() { testsupport::writebsnnm(dir / "BSNNM", header); }
  void writeparams() {
    for (std::size_t j = 0; j < params.size(); ++j) {
      testsupport::writesubbasinparam(dir / ("PARAM" + nn(static_cast<int32_t>(j + 1)) + ".SUP"), params[j]);
    }
  }
  // SUP01.CLM: a header naming first..last over a few day records.
  void writeclimate(int32_t first, int32_t last) {
    // Holds only three day records of three values, all 100. The header's last date is given
    // apart, so the named period can be far longer than the records.
    testsupport::writeintfile(dir / "SUP01.CLM", df::Kind::nnclm, first,
                              testsupport::rawseries(3, 3, [](int32_t, int) { return 100; }), {.last = last});
  }
  // SUPnn.SUM from first through the forecast start.
  void writesummary(int32_t j, int32_t first, int32_t through = seq(1, 6, 2020)) {
    // The values on the forecast start. The expected BNDCND line reads 250 as 2.5, 375 as 3.75, 50
    // as 0.5 and 7 as 0.07 (hundredths), and 1234 as 123.4 (hundredths times factor 10).
    static const int16_t atstart[6] = {100, 250, 375, 1234, 50, 7};
    const int32_t fs = seq(1, 6, 2020);
    // There are through-first+1 records. With the defaults, 1/1/2020 to 1/6/2020 gives 153
    // records, and the last one holds atstart.
    testsupport::writeintfile(
        dir / ("SUP" + nn(j) + ".SUM"), df::Kind::sum, first,
        testsupport::rawseries(through - first + 1, 6,
                               [&](int32_t d, int c) { return first + d == fs ? atstart[c] : int16_t{1}; }),
        {.factor = 10});
  }

  // The common start of a call, do_run, and the closing of what it left open.
  int32_t run() {
    // Clears the messages and error state so that each call is judged alone. If commonstart
    // refuses, the result is -1 and do_run never runs.
    texts.clear();
    errorprocess::state.reset();
    if (!kelvad2::commonstart(handle, "SUP", 3)) return -1;
    kelvad2::do_run();
    // Closes what the run left open before a test reads the files back. The tests expect
    // errorlevel 0 on success and 1 on refusal.
    vorneutil::closeallfiles();
    return errorprocess::state.errorlevel;
  }
  std::string file(const std::string& name) const { return readfile(dir / name); }
  // Taken before a refused run and compared after it, to show the run changed no file.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
      files[e.path().filename().string()] = readfile(e.path());
    return files;
  }
};

}  // namespace

TEST(Kelvad2DoRun, WritesParameterAndBoundaryFilesOfEverySubbasin) {
  RunLake lake;
  lake.params[1].name = "Short";
  lake.writeparams();
  // Subbasin 2's summary starts earlier than subbasin 1's: it is read at the
  // record of the forecast start counted from its own first day.
  lake.writesummary(2, seq(15, 11, 2019));
  const std::string bsnnm = lake.file("BSNNM");

  ASSERT_EQ(lake.run(), 0);
  EXPECT_TRUE(lake.texts.empty());

  const std::vector<std::string> params01 = {
      "Subbasin n",    " 0.150000E+10", " 1 62020 1 62020", "31 52021",      " 0.125000E+01",
      " 0.150000E+01", " 0.175000E+01", " 0.200000E+01",    " 0.225000E+01", " 0.250000E+01",
      " 0.275000E+01", " 0.300000E+01", " 0.325000E+01",    " 0.350000E+01"};
  EXPECT_EQ(lake.file("PARAM01.INT"), crlf(params01));
  auto params02 = params01;
  // Names are cut or padded to 10 characters: "Subbasin number 1" becomes "Subbasin n" and "Short"
  // becomes "Short     ".
  params02[0] = "Short     ";
  params02[1] = " 0.300000E+10";
  // Subbasin 2's parameters are 1 more than subbasin 1's. Raising the units digit at index 3 turns
  // " 0.125000E+01" into " 0.225000E+01".
  for (std::size_t k = 4; k < 14; ++k) params02[k][3] = static_cast<char>(params02[k][3] + 1);  // + 1.0
  EXPECT_EQ(lake.file("PARAM02.INT"), crlf(params02));
  EXPECT_EQ(testsupport::readlines(lake.dir / "PARAM03.INT")[1], " 0.450000E+10");

  // The storages: values 2 to 6 in hundredths, the groundwater times the factor.
  const std::string bndcnd = "01062020 0.250000E+01 0.375000E+01 0.123400E+03 0.500000E+00 0.700000E-01\r\n";
  for (int32_t j = 1; j <= 3; ++j) EXPECT_EQ(lake.file("BNDCND" + nn(j) + ".INT"), bndcnd) << j;
  EXPECT_FALSE(fs::exists(lake.dir / "PARAM04.INT"));

  // Record 2: the count and option as read, the descriptor 7; nothing else changes.
  std::string expected = bsnnm;
  // BSNNM records are 12 bytes long, so record 2 starts at byte 12. The descriptor goes from 6 to
  // 7.
  expected.replace(12, 12, "  3  7LAKE \n");
  EXPECT_EQ(lake.file("BSNNM"), expected);
}

TEST(Kelvad2DoRun, TablesHoldEverySubbasinOfTheLake) {
  // Forty subbasins: PARAM40 has an area of 1.5e9 times 40, which is 6.0e10, and a last parameter
  // of 0.25 times 10 plus 40, which is 42.5. All summaries are alike, so BNDCND40 equals BNDCND01.
  RunLake lake(40);
  ASSERT_EQ(lake.run(), 0);
  EXPECT_EQ(testsupport::readlines(lake.dir / "PARAM40.INT")[0], "Subbasin n");
  EXPECT_EQ(testsupport::readlines(lake.dir / "PARAM40.INT")[1], " 0.600000E+11");
  EXPECT_EQ(testsupport::readlines(lake.dir / "PARAM40.INT")[13], " 0.425000E+02");
  EXPECT_EQ(lake.file("BNDCND40.INT"), lake.file("BNDCND01.INT"));
  EXPECT_EQ(lake.file("BSNNM").substr(12, 12), " 40  7LAKE \n");
}

// Descriptors 0, 6 and 10 are accepted and 5, -9, 1 and -99 are refused. With descriptor 6,
// records 8 or 9 a day off the forecast start are refused too.
TEST(Kelvad2DoRun, DescriptorAndDataDatesDecideWhetherTheChainIsReady) {
  const Dmy start{1, 6, 2020}, later{11, 6, 2020}, daybefore{31, 5, 2020}, dayafter{2, 6, 2020};
  struct Case {
    int32_t descriptor;
    Dmy newmet, newlump;  // records 8 and 9
    std::vector<std::string> refusal;
  } cases[] = {
      {0, start, start, {}},
      {6, start, start, {}},
      {10, later, later, {}},
      {5,
       start,
       start,
       {" CPFFSROM: Invalid sequencing of programs.", "           Program Descriptor number is 5"}},
      {-9,
       start,
       start,
       {" CPFFSROM: Invalid sequencing of programs.", "           Program Descriptor number is -9"}},
      {1,
       start,
       start,
       {" CPFFSROM: Invalid sequencing of programs.", "           Program Descriptor number is 1"}},
      {-99,
       start,
       start,
       {" CPFFSROM: Invalid sequencing of programs.", "           Program Descriptor number is -99"}},
      {6, start, dayafter, {" CPFFSROM: Invalid sequencing of programs."}},
      {6, dayafter, start, {" CPFFSROM: Invalid sequencing of programs."}},
      {6, daybefore, daybefore, {" CPFFSROM: Invalid sequencing of programs."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("descriptor " + std::to_string(c.descriptor) + ", records 8/9 " +
                 std::to_string(c.newmet.day) + "/" + std::to_string(c.newlump.day));
    RunLake lake;
    lake.header.descriptor = c.descriptor;
    lake.header.newmet = c.newmet;
    lake.header.newlump = c.newlump;
    lake.writebsnnm();
    const auto before = lake.snapshot();
    if (c.refusal.empty()) {
      EXPECT_EQ(lake.run(), 0);
      EXPECT_TRUE(lake.texts.empty());
      // Bytes 15 to 17 are the descriptor field within record 2.
      EXPECT_EQ(lake.file("BSNNM").substr(15, 3), "  7");
      EXPECT_TRUE(fs::exists(lake.dir / "BNDCND03.INT"));
    } else {
      EXPECT_EQ(lake.run(), 1);
      auto expected = c.refusal;
      expected.push_back(traceback);
      EXPECT_EQ(lake.texts, expected);
      EXPECT_EQ(lake.snapshot(), before);
    }
  }
}

// The first subbasin's climate must cover the whole scenario period: one day short at either end
// is refused.
TEST(Kelvad2DoRun, ScenarioPeriodMustLieInTheFirstSubbasinsClimate) {
  const int32_t start = seq(1, 6, 1950), end = seq(31, 5, 1951);
  struct Case {
    int32_t first, last;
    bool accepted;
  } cases[] = {{start, end, true}, {start + 1, end, false}, {start, end - 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first - start) + ".." + std::to_string(c.last - end));
    RunLake lake;
    lake.writeclimate(c.first, c.last);
    const auto before = lake.snapshot();
    if (c.accepted) {
      EXPECT_EQ(lake.run(), 0);
      EXPECT_TRUE(fs::exists(lake.dir / "PARAM01.INT"));
    } else {
      EXPECT_EQ(lake.run(), 1);
      EXPECT_EQ(lake.texts, (std::vector<std::string>{" CPFFSROM: Requested Forecast Dates are outside of",
                                                      "           the climatic data period.", traceback}));
      EXPECT_EQ(lake.snapshot(), before);
    }
  }
}

TEST(Kelvad2DoRun, AreaOfAParameterFileMustEqualTheAreaFile) {
  RunLake lake;
  auto lines = testsupport::subbasinparamlines(lake.params[1]);
  ASSERT_EQ(lines[1], " 0.300000E+10");
  // One unit in the sixth digit is enough for the area to differ from AREA.SUP's 3.0e9.
  lines[1] = " 0.300001E+10";
  testsupport::writecrlf(lake.dir / "PARAM02.SUP", lines);
  const auto before = lake.snapshot();
  EXPECT_EQ(lake.run(), 1);
  EXPECT_EQ(lake.texts, (std::vector<std::string>{
                            " CPFFSROM: Subbasin area mismatch in " + lake.lakedir + "AREA.SUP and AREA.SUP",
                            traceback}));
  EXPECT_EQ(lake.snapshot(), before);
}

// Each case spoils one input. The run must fail with a message naming lakedir plus the file, keep
// BSNNM as it was, and write no BNDCND01.INT.
TEST(Kelvad2DoRun, FileFailuresNameTheFileAndLeaveTheDescriptor) {
  struct Case {
    std::string what;
    std::function<void(RunLake&)> spoil;
    std::string message;  // followed by the lake directory and the file
    std::string file;
    rlim_t full = 0;  // no file of the run grows beyond these bytes (0: no limit)
  } cases[] = {
      {"no BSNNM", [](RunLake& l) { fs::remove(l.dir / "BSNNM"); }, "Error opening file ", "BSNNM"},
      {"BSNNM without record 9",
       [](RunLake& l) { writefile(l.dir / "BSNNM", testsupport::bsnnmbytes(l.header).substr(0, 96)); },
       "Error reading file ", "BSNNM"},
      {"no SUP01.SUM", [](RunLake& l) { fs::remove(l.dir / "SUP01.SUM"); }, "Error opening file ",
       "SUP01.SUM"},
      {"no DATEFILE.INT", [](RunLake& l) { fs::remove(l.dir / "DATEFILE.INT"); }, "Error opening file ",
       "DATEFILE.INT"},
      {"DATEFILE.INT of two lines",
       [](RunLake& l) {
         testsupport::writecrlf(l.dir / "DATEFILE.INT", {"1", "6"});
       },
       "Error reading file ", "DATEFILE.INT"},
      {"no SUP01.CLM", [](RunLake& l) { fs::remove(l.dir / "SUP01.CLM"); }, "Error opening file ",
       "SUP01.CLM"},
      {"AREA.SUP of two lines",
       [](RunLake& l) {
         testsupport::writeareafile(l.dir / "AREA.SUP", std::vector<float>{1.5e9f, 3.0e9f});
       },
       "Error reading file ", "AREA.SUP"},
      {"no PARAM03.SUP", [](RunLake& l) { fs::remove(l.dir / "PARAM03.SUP"); }, "Error opening file ",
       "PARAM03.SUP"},
      {"PARAM02.SUP of 13 lines",
       [](RunLake& l) {
         auto lines = testsupport::subbasinparamlines(l.params[1]);
         lines.resize(13);
         testsupport::writecrlf(l.dir / "PARAM02.SUP", lines);
       },
       "Error reading file ", "PARAM02.SUP"},
      {"PARAM01.SUP parameter not a number",
       [](RunLake& l) {
         auto lines = testsupport::subbasinparamlines(l.params[0]);
         lines[6] = "  three";
         testsupport::writecrlf(l.dir / "PARAM01.SUP", lines);
       },
       "Error reading file ", "PARAM01.SUP"},
      // The forecast start lies before the first day of subbasin 2's summary.
      {"SUP02.SUM starting after the forecast start",
       [](RunLake& l) { l.writesummary(2, seq(2, 6, 2020), seq(9, 6, 2020)); }, "Error reading file ",
       "SUP02.SUM"},
      {"SUP03.SUM ending before the forecast start",
       [](RunLake& l) { l.writesummary(3, seq(1, 1, 2020), seq(31, 5, 2020)); }, "Error reading file ",
       "SUP03.SUM"},
      {"PARAM01.INT on a full disk", [](RunLake&) {}, "Error writing file ", "PARAM01.INT", 100},
      // A symbolic link planted under the name is never written through.
      {"PARAM02.INT a link to a file outside",
       [](RunLake& l) {
         writefile(l.top / "OUTSIDE", "not the run's");
         fs::create_symlink(l.top / "OUTSIDE", l.dir / "PARAM02.INT");
       },
       "Error opening file ", "PARAM02.INT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunLake lake;
    c.spoil(lake);
    // Left empty when the spoiling removed BSNNM, which skips the comparison below.
    const std::string bsnnm = fs::exists(lake.dir / "BSNNM") ? lake.file("BSNNM") : "";
    {
      // Kept inside its own block, so the DiskFull object lasts only for the run and is gone
      // before the files are read back.
      std::optional<testsupport::DiskFull> full;
      if (c.full > 0) full.emplace(c.full);
      EXPECT_EQ(lake.run(), 1);
    }
    // Only the link case makes OUTSIDE. Its content and the link must be left as they were.
    if (fs::exists(lake.top / "OUTSIDE")) {
      EXPECT_EQ(readfile(lake.top / "OUTSIDE"), "not the run's");
      EXPECT_TRUE(fs::is_symlink(lake.dir / "PARAM02.INT"));
    }
    EXPECT_EQ(lake.texts,
              (std::vector<std::string>{"CPFFSROM: " + c.message + lake.lakedir + c.file, traceback}));
    if (!bsnnm.empty()) {
      EXPECT_EQ(lake.file("BSNNM"), bsnnm);
    }
    // No case gets as far as writing the boundary file of subbasin 1.
    EXPECT_FALSE(fs::exists(lake.dir / "BNDCND01.INT"));
  }
}
