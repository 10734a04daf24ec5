// cpffsrom_: the evaporation-pass preparation through the exported entry point.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "kelvad2.h"
#include "testsupport/datafiles.h"
#include "testsupport/diskfull.h"
#include "testsupport/kelvad2files.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "windowlog.h"

namespace fs = std::filesystem;
using testsupport::Dmy;
using testsupport::readfile;
using testsupport::writefile;
using testsupport::crlf;

namespace {

// Day sequence number (1 January 2000 is 730426), worked out apart from the library.
int32_t seq(int32_t d, int32_t m, int32_t y) {
  using namespace std::chrono;
  // Counts days from 1 January 2000 with std::chrono and shifts by 730426, so seq(1, 1, 2000) is
  // 730426 and seq(2, 1, 2000) is 730427; earlier dates give smaller numbers.
  const sys_days t{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}};
  return static_cast<int32_t>((t - sys_days{year{2000} / January / 1}).count()) + 730426;
}

// Every refusal or failure logs its message first, then this line, then tbstep, in that order.
const std::string tbevap = "[traceback] : DO_EVAP (CPFFSROM)...";
const std::string tbstep = "[traceback] : DO_CPFFSROM...";

// A lake directory SUP below FORECAST.CFG, current while the object lives,
// ready for a scenario year starting 1/6/1950: forecast 1/6/2020..31/5/2021
// (364 days, so the scenario ends 31/5/1951), climate 1/1/1948..31/12/2000.
struct EvapLake {
  // Members start in declaration order, so top must come before dir and lakedir, which are built
  // from it, and saved must be read before the constructor body changes the working directory.
  testsupport::TempDir top{false};
  fs::path saved = fs::current_path();
  fs::path dir = top / "SUP";
  // Keeps a trailing slash because the failure messages join this text directly to the file name.
  std::string lakedir = top.dir() + "SUP/";
  testsupport::BasinHeader header;
  WindowLog log;

  EvapLake() {
    fs::create_directory(dir);
    // Entries 1 and 8 both name this one directory, so a caller code reaching either entry lands
    // in SUP.
    testsupport::writeforecastcfg(top / "FORECAST.CFG",
                                  std::map<int32_t, std::string>{{1, lakedir}, {8, lakedir}});
    fs::current_path(dir);
    // Descriptor 10 with record 8 equal to the forecast start is an accepted pair, so a lake left
    // at these defaults passes the sequencing check.
    header.descriptor = 10;
    header.newmet = header.fcststart;
    writeheader();
    // The first three lines hold the scenario start 1/6/1950 and the next three the forecast start
    // 1/6/2020; the tests below read the rewritten period back from EVPPARAM.SUP.
    writedatefile({"1", "6", "1950", "1", "6", "2020", "12"});
    // The default climate span covers the whole scenario, 1/6/1950..31/5/1951, with room on both
    // sides.
    writeclimate(seq(1, 1, 1948), seq(31, 12, 2000));
    testsupport::writeevpparam(dir / "EVPPARAM.SUP", {});
  }
  ~EvapLake() { fs::current_path(saved); }

  void writeheader() { testsupport::writeebsnnm(dir / "EBSNNM", header); }
  void writedatefile(const std::vector<std::string>& lines) {
    testsupport::writecrlf(dir / "DATEFILE.INT", lines);
  }
  // SUPMD.CLM: a header naming first..last over a few day records.
  void writeclimate(int32_t first, int32_t last) {
    // Each value depends only on its column: 1500 in column 0 and 500 elsewhere.
    const auto raw = testsupport::rawseries(3, 4, [](int32_t, int c) { return c == 0 ? 1500 : 500; });
    testsupport::writeintfile(dir / "SUPMD.CLM", basin::datafiles::Kind::mdclm, first, raw, {.last = last});
  }

  // The log and ERROR.INT are cleared first so that whatever is seen after the call came from that
  // call alone.
  int32_t run(int32_t mode = 0, const std::string& code = "SUP") {
    log.texts().clear();
    fs::remove(dir / "ERROR.INT");
    // Status starts at -7, a value no case expects, so a call that never sets it fails the status
    // checks.
    int32_t status = -7, handle = log.handle();
    // The code goes in as a pointer and a separate 32-bit length, so the entry point does not
    // depend on a terminating null.
    cpffsrom_(&mode, &status, &handle, code.data(), static_cast<int32_t>(code.size()));
    return status;
  }
  std::vector<std::string>& texts() { return log.texts(); }
  std::string file(const std::string& name) const { return readfile(dir / name); }

  // Every file of the lake directory but ERROR.INT, by name.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      // ERROR.INT is left out because a refusal creates it, and before/after snapshots must show
      // that nothing else changed.
      if (name != "ERROR.INT") files[name] = readfile(e.path());
    }
    return files;
  }
};

// The EVPPARAM lines after a rewrite of lines 15 and 16.
std::vector<std::string> withperiod(std::vector<std::string> lines, const std::string& start,
                                    const std::string& end) {
  lines[14] = start;
  lines[15] = end;
  return lines;
}

}  // namespace

// Descriptors 0, 5, 7 and 10 pass when record 8 is on or after the forecast start; -9, 1 and 4
// fail, and so does any descriptor whose record 8 falls the day before.
TEST(Kelvad2Cpffsrom, AcceptsTheDescriptorsOfAReadyChainAndRefusesTheOthers) {
  const Dmy start{1, 6, 2020}, daybefore{31, 5, 2020}, later{6, 7, 2021};
  struct Case {
    int32_t descriptor;
    Dmy newmet;  // record 8, against the forecast start 1/6/2020
    bool accepted;
  } cases[] = {
      {0, start, true},   {5, start, true},  {7, start, true},  {10, start, true},      {10, later, true},
      {-9, start, false}, {1, start, false}, {4, start, false}, {10, daybefore, false}, {0, daybefore, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("descriptor " + std::to_string(c.descriptor) + ", record 8 " + std::to_string(c.newmet.day) +
                 "/" + std::to_string(c.newmet.month) + "/" + std::to_string(c.newmet.year));
    EvapLake lake;
    lake.header.descriptor = c.descriptor;
    lake.header.newmet = c.newmet;
    lake.writeheader();
    const auto before = lake.snapshot();
    const int32_t status = lake.run();
    if (c.accepted) {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(lake.texts().empty());
      // An accepted run rewrites the header with descriptor 7 and nothing else changed.
      auto h = lake.header;
      h.descriptor = 7;
      EXPECT_EQ(lake.file("EBSNNM"), testsupport::ebsnnmbytes(h));
      // The scenario start is written as day and month in three columns each and the year in five.
      EXPECT_EQ(testsupport::readlines(lake.dir / "EVPPARAM.SUP")[14], "  1  6 1950");
      EXPECT_FALSE(fs::exists(lake.dir / "NEWPARAM.SUP"));
      EXPECT_FALSE(fs::exists(lake.dir / "ERROR.INT"));
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(lake.texts(),
                (std::vector<std::string>{"CPFFSROM: Invalid sequencing of programs.", tbevap, tbstep}));
      // A refusal changes no file apart from creating ERROR.INT.
      EXPECT_EQ(lake.snapshot(), before);
      EXPECT_TRUE(fs::exists(lake.dir / "ERROR.INT"));
    }
  }
}

TEST(Kelvad2Cpffsrom, RewritesEvpparamWithTheScenarioPeriod) {
  EvapLake lake;
  // Record 2 with stray text around the descriptor: rewritten as "(3X, I3, 5X, A1)".
  std::string ebsnnm = lake.file("EBSNNM");
  // Bytes 12..22 are record 2 less its last byte; the descriptor is read from " 10" in columns 4
  // to 6, and "abc" and " LAKE" are skipped by the format.
  ebsnnm.replace(12, 11, "abc 10 LAKE");
  writefile(lake.dir / "EBSNNM", ebsnnm);

  // The output cuts this line to 80 characters, leaving "long " and the 75 x's.
  const std::string longline = "long " + std::string(75, 'x') + "0123456789";  // 90 characters
  std::vector<std::string> in = {"CLM evaporation model, climatological run   ", "p02", "p03   ", "p04",
                                 longline};
  for (int k = 6; k <= 14; ++k) in.push_back("p" + std::to_string(k));
  in.push_back("  1  1 1900 whatever stood here");
  in.push_back("garbage");
  for (int k = 17; k <= 23; ++k) in.push_back("p" + std::to_string(k) + "  ");
  // This count is rewritten right-aligned in eleven columns and decides how many three-line groups
  // follow.
  in.push_back("2");  // "(I11)": blanks in the field are ignored
  for (const char* g : {"g1a", "g1b  ", "g1c", "g2a", "g2b", "g2c"}) in.push_back(g);
  // With two groups only 24 + 3 × 2 = 30 lines survive, so these two lines are dropped.
  in.push_back("beyond the groups");
  in.push_back("dropped too");
  testsupport::writecrlf(lake.dir / "EVPPARAM.SUP", in);

  ASSERT_EQ(lake.run(), 0);
  EXPECT_TRUE(lake.texts().empty());

  const std::vector<std::string> out = {"CLM evaporation model, climatological run",
                                        "p02",
                                        "p03",
                                        "p04",
                                        "long " + std::string(75, 'x'),
                                        "p6",
                                        "p7",
                                        "p8",
                                        "p9",
                                        "p10",
                                        "p11",
                                        "p12",
                                        "p13",
                                        "p14",
                                        "  1  6 1950",
                                        " 31  5 1951",
                                        "p17",
                                        "p18",
                                        "p19",
                                        "p20",
                                        "p21",
                                        "p22",
                                        "p23",
                                        "          2",
                                        "g1a",
                                        "g1b",
                                        "g1c",
                                        "g2a",
                                        "g2b",
                                        "g2c"};
  EXPECT_EQ(lake.file("EVPPARAM.SUP"), crlf(out));
  // Record 2 becomes three blanks, the descriptor in three columns, five blanks, and the record's
  // own final byte copied through.
  EXPECT_EQ(lake.file("EBSNNM").substr(12, 12), "     7     \n");
  // Every byte outside record 2 stays as it was.
  EXPECT_EQ(lake.file("EBSNNM").substr(0, 12) + lake.file("EBSNNM").substr(24),
            ebsnnm.substr(0, 12) + ebsnnm.substr(24));
  EXPECT_FALSE(fs::exists(lake.dir / "NEWPARAM.SUP"));
}

TEST(Kelvad2Cpffsrom, GroupCountDecidesTheLinesCarriedOver) {
  struct Case {
    std::string line24;
    std::string written;
    int32_t groups;
  } cases[] = {
      {"          0", "          0", 0},
      {"         -3", "         -3", 0},
      {"  1", "          1", 1},
      {"", "          0", 0},  // an all-blank field reads 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("line 24 \"" + c.line24 + "\"");
    EvapLake lake;
    auto in = testsupport::evpparamlines({.groups = 3});
    in[23] = c.line24;
    testsupport::writecrlf(lake.dir / "EVPPARAM.SUP", in);
    ASSERT_EQ(lake.run(), 0);
    // With a count of 1, the first 27 of the 33 written lines are expected back, the other two
    // groups being dropped.
    auto expected = withperiod(std::vector<std::string>(in.begin(), in.begin() + 24 + 3 * c.groups),
                               "  1  6 1950", " 31  5 1951");
    expected[23] = c.written;
    EXPECT_EQ(lake.file("EVPPARAM.SUP"), crlf(expected));
  }
}

// The scenario start..end must lie within first..last of SUPMD.CLM, ends included; one day missing
// at either end is refused.
TEST(Kelvad2Cpffsrom, ScenarioPeriodMustLieInTheClimateFileUpToItsEdges) {
  // From 1/6/1950 to 31/5/1951 is 364 days, the same length as the default forecast
  // 1/6/2020..31/5/2021.
  const int32_t start = seq(1, 6, 1950), end = seq(31, 5, 1951);
  struct Case {
    int32_t first, last;
    Dmy fcstend;
    std::string lakename;
    bool accepted;
    std::string runend;  // line 16 when accepted
  } cases[] = {
      {start, end, {31, 5, 2021}, "SUPERIOR", true, " 31  5 1951"},
      {start + 1, end, {31, 5, 2021}, "SUPERIOR", false, ""},
      {start, end - 1, {31, 5, 2021}, "SUPERIOR", false, ""},
      {start, end - 1, {31, 5, 2021}, "Superior", false, ""},         // the code as record 1 spells it
      {start, start, {1, 6, 2020}, "SUPERIOR", true, "  1  6 1950"},  // a forecast of no length
      {start, start + 28, {29, 6, 2020}, "SUPERIOR", true, " 29  6 1950"},
  };
  for (const auto& c : cases) {
    // Prints the climate edges as offsets from the scenario start and end, so the accepted edge
    // shows as "0..0".
    SCOPED_TRACE("climate " + std::to_string(c.first - start) + ".." + std::to_string(c.last - end) + ", " +
                 c.lakename);
    EvapLake lake;
    lake.header.fcstend = c.fcstend;
    lake.header.lakename = c.lakename;
    lake.writeheader();
    lake.writeclimate(c.first, c.last);
    const auto before = lake.snapshot();
    const int32_t status = lake.run();
    if (c.accepted) {
      EXPECT_EQ(status, 0);
      const auto lines = testsupport::readlines(lake.dir / "EVPPARAM.SUP");
      EXPECT_EQ(lines[14], "  1  6 1950");
      EXPECT_EQ(lines[15], c.runend);
    } else {
      EXPECT_EQ(status, 1);
      // The message names the climate file from the first three characters of the lake name as
      // written, so "Superior" shows "SupMD.CLM".
      EXPECT_EQ(lake.texts(),
                (std::vector<std::string>{"CPFFSROM: Requested Forecast Dates are outside of climatic",
                                          "          data period in " + c.lakename.substr(0, 3) + "MD.CLM.",
                                          tbevap, tbstep}));
      EXPECT_EQ(lake.snapshot(), before);
    }
  }
}

TEST(Kelvad2Cpffsrom, WrongEvpparamVersionIsRefusedAndChangesNothing) {
  // The first three characters must be "CLM" exactly; lower case, another code or a shorter line
  // is refused.
  for (const std::string first : {"clm lower case", "PRV provisional", "CL"}) {
    SCOPED_TRACE(first);
    EvapLake lake;
    auto in = testsupport::evpparamlines({});
    in[0] = first;
    testsupport::writecrlf(lake.dir / "EVPPARAM.SUP", in);
    const auto before = lake.snapshot();
    EXPECT_EQ(lake.run(), 1);
    std::string ext = first.substr(0, 3);
    // A line shorter than three characters is padded with blanks, so "CL" is reported as "CL ".
    ext.resize(3, ' ');
    EXPECT_EQ(lake.texts(),
              (std::vector<std::string>{"CPFFSROM: Wrong version of EVPPARAM.SUP present for",
                                        "          creation of provisional update parameter file!",
                                        "          Extension given is: " + ext + ", should be CLM.", tbevap,
                                        tbstep}));
    EXPECT_EQ(lake.snapshot(), before);  // NEWPARAM.SUP removed again
  }
}

// Each case logs a single message naming the lake directory and file, then the traceback, and
// leaves EBSNNM and EVPPARAM.SUP byte for byte.
TEST(Kelvad2Cpffsrom, FileFailuresNameTheFileAndLeaveEvpparamAndDescriptor) {
  struct Case {
    std::string what;
    std::function<void(EvapLake&)> spoil;
    std::string message;  // followed by the lake directory and the file
    std::string file;
    rlim_t fullat = 0;  // when not 0: the disk is full at this file size during the run
  } cases[] = {
      {"no EBSNNM", [](EvapLake& l) { fs::remove(l.dir / "EBSNNM"); }, "Error opening file ", "EBSNNM"},
      {"EBSNNM without record 8",
       [](EvapLake& l) { writefile(l.dir / "EBSNNM", testsupport::ebsnnmbytes(l.header).substr(0, 84)); },
       "Error reading file ", "EBSNNM"},
      {"EBSNNM descriptor not a number",
       [](EvapLake& l) {
         std::string b = testsupport::ebsnnmbytes(l.header);
         // Bytes 15..17 are columns 4 to 6 of record 2, the descriptor field, now not a number.
         b.replace(15, 3, " x1");
         writefile(l.dir / "EBSNNM", b);
       },
       "Error reading file ", "EBSNNM"},
      {"no DATEFILE.INT", [](EvapLake& l) { fs::remove(l.dir / "DATEFILE.INT"); }, "Error opening file ",
       "DATEFILE.INT"},
      {"DATEFILE.INT of two lines",
       [](EvapLake& l) {
         l.writedatefile({"1", "6"});
       },
       "Error reading file ", "DATEFILE.INT"},
      {"DATEFILE.INT year not a number",
       [](EvapLake& l) {
         l.writedatefile({"1", "6", "19x0", "", "", "", ""});
       },
       "Error reading file ", "DATEFILE.INT"},
      {"no SUPMD.CLM", [](EvapLake& l) { fs::remove(l.dir / "SUPMD.CLM"); }, "Error opening file ",
       "SUPMD.CLM"},
      {"SUPMD.CLM without record 2",
       [](EvapLake& l) { writefile(l.dir / "SUPMD.CLM", std::string(12, '\0')); }, "Error reading file ",
       "SUPMD.CLM"},
      {"no EVPPARAM.SUP", [](EvapLake& l) { fs::remove(l.dir / "EVPPARAM.SUP"); }, "Error opening file ",
       "EVPPARAM.SUP"},
      {"EVPPARAM.SUP of 20 lines",
       [](EvapLake& l) {
         auto in = testsupport::evpparamlines({});
         in.resize(20);
         testsupport::writecrlf(l.dir / "EVPPARAM.SUP", in);
       },
       "Error reading file ", "EVPPARAM.SUP"},
      {"EVPPARAM.SUP count not a number",
       [](EvapLake& l) {
         auto in = testsupport::evpparamlines({});
         in[23] = "two";
         testsupport::writecrlf(l.dir / "EVPPARAM.SUP", in);
       },
       "Error reading file ", "EVPPARAM.SUP"},
      {"EVPPARAM.SUP ends inside the groups",
       [](EvapLake& l) {
         auto in = testsupport::evpparamlines({.groups = 2});
         // The count asks for three groups while only two follow, so the read runs out of lines.
         in[23] = "          3";
         testsupport::writecrlf(l.dir / "EVPPARAM.SUP", in);
       },
       "Error reading file ", "EVPPARAM.SUP"},
      // The new file cannot be written out: the old one must survive whole.
      {"NEWPARAM.SUP on a full disk", [](EvapLake&) {}, "Error writing file ", "NEWPARAM.SUP", 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EvapLake lake;
    c.spoil(lake);
    const std::string ebsnnm = lake.file("EBSNNM");
    const std::string evpparam = lake.file("EVPPARAM.SUP");
    if (c.fullat != 0) {
      // The limit must be below the old file's size, or the new file could be written whole and
      // the case would not fail.
      ASSERT_GT(evpparam.size(), c.fullat);
    }
    {
      // The full disk lasts only for the run's block, so reading the files afterwards is not
      // limited.
      std::optional<testsupport::DiskFull> full;
      if (c.fullat != 0) full.emplace(c.fullat);
      EXPECT_EQ(lake.run(), 1);
    }
    EXPECT_EQ(lake.texts(),
              (std::vector<std::string>{"CPFFSROM: " + c.message + lake.lakedir + c.file, tbevap, tbstep}));
    EXPECT_EQ(lake.file("EBSNNM"), ebsnnm);
    // EVPPARAM.SUP is unchanged even after a failed write, so it is replaced only once
    // NEWPARAM.SUP is complete.
    EXPECT_EQ(lake.file("EVPPARAM.SUP"), evpparam);
    EXPECT_TRUE(fs::exists(lake.dir / "ERROR.INT"));
  }
}

// Anyone who can write into the lake directory could plant a link under the
// new file's fixed name: the step removes it and never writes through it.
TEST(Kelvad2Cpffsrom, ALinkPlantedAtNewparamIsNeverFollowed) {
  EvapLake lake;
  writefile(lake.top / "OUTSIDE", "must stay");
  fs::create_symlink(lake.top / "OUTSIDE", lake.dir / "NEWPARAM.SUP");
  ASSERT_EQ(lake.run(), 0);
  EXPECT_EQ(readfile(lake.top / "OUTSIDE"), "must stay");
  // symlink_status looks at the entry itself, so a link left dangling or pointing elsewhere would
  // still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(lake.dir / "NEWPARAM.SUP")));
  // The result must be a plain file, not the planted link moved under the old name.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lake.dir / "EVPPARAM.SUP")));
  EXPECT_EQ(testsupport::readlines(lake.dir / "EVPPARAM.SUP")[15], " 31  5 1951");
}

TEST(Kelvad2Cpffsrom, EvpparamSpelledInLowerCaseIsReplacedUnderItsOwnName) {
  EvapLake lake;
  // Only the lower-case spelling exists, so the step has to find the file under that name.
  fs::rename(lake.dir / "EVPPARAM.SUP", lake.dir / "evpparam.sup");
  ASSERT_EQ(lake.run(), 0);
  const auto files = lake.snapshot();
  // The replacement keeps the spelling it found; no upper-case file appears next to it.
  EXPECT_EQ(files.count("EVPPARAM.SUP"), 0u);
  EXPECT_EQ(files.count("NEWPARAM.SUP"), 0u);
  ASSERT_EQ(files.count("evpparam.sup"), 1u);
  EXPECT_EQ(testsupport::readlines(lake.dir / "evpparam.sup")[15], " 31  5 1951");
}

TEST(Kelvad2Cpffsrom, OtherModesOnlyFindTheLake) {
  for (int32_t mode : {1, 2, -1}) {
    SCOPED_TRACE(mode);
    EvapLake lake;
    // Descriptor 4 would be refused in mode 0, so a clean result shows that these modes skip the
    // checks.
    lake.header.descriptor = 4;  // refused in the evaporation pass
    lake.writeheader();
    const auto before = lake.snapshot();
    EXPECT_EQ(lake.run(mode), 0);
    EXPECT_TRUE(lake.texts().empty());
    // Nothing in the directory changes and no ERROR.INT appears in these modes.
    EXPECT_EQ(lake.snapshot(), before);
    EXPECT_FALSE(fs::exists(lake.dir / "ERROR.INT"));
  }
}

TEST(Kelvad2Cpffsrom, CodeOfTheFilesComesFromEbsnnmNotFromTheCaller) {
  EvapLake lake;  // MHUDIR names the same directory; EBSNNM says SUPERIOR
  // "MHU" still reaches SUP, and the files are named from the lake name in EBSNNM.
  ASSERT_EQ(lake.run(0, "MHU"), 0);
  EXPECT_EQ(testsupport::readlines(lake.dir / "EVPPARAM.SUP")[14], "  1  6 1950");
  // No file takes the caller's code as its extension.
  EXPECT_FALSE(fs::exists(lake.dir / "EVPPARAM.MHU"));
}
