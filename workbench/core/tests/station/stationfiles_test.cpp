#include "tarv/station/stationfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "basin/paths.h"
#include "testsupport/diskfull.h"
#include "testsupport/mccfiles.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using testsupport::crlf;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;
using tarv::ConversionResult;

namespace {

// Runs the conversion of in into dest; collects the status messages.
struct Conversion {
  std::vector<std::string> sent;
  int stopafter = -1;  // stop requested at that poll (0 = the first)

  ConversionResult run(const fs::path& in, const fs::path& dest, bool evap = true,
                       bool run = true) {
    int polls = 0;
    tarv::StationFileJob job{in, dest.string(), evap, run};
    return tarv::CreateStationFiles(
        job, [this](const std::string& m) { sent.push_back(m); },
        [this, &polls] { return stopafter >= 0 && polls++ >= stopafter; });
  }
  std::vector<std::string> logged() const {  // without progress values
    std::vector<std::string> v;
    for (const auto& m : sent) {
      if (m.rfind("~%~", 0) != 0) v.push_back(m);
    }
    return v;
  }
};

std::vector<std::string> stationfiles(const fs::path& dir) {
  return basin::paths::listfiles(dir, "*.STN");
}

// The working files of the conversion in dir (kept after a failure).
std::vector<std::string> workfiles(const fs::path& dir) {
  return basin::paths::listfiles(dir, "TFSOUTPUT.INT.new-*-????????");
}

// A small MCC-format input: text before the first "$" line, every type
// letter, a "$" in mid-line, a blank line, two invalid headers, a station
// without data, and a last line without a line end.
const std::string golden_input =
    crlf({
        "MCC STATION DATA FOR THE GREAT LAKES",
        "$ 0123",
        " 0123       46.500    84.500   SAULT STE MARIE",
        "  1  1 2000  10  20  30  40",
        "",
        "  2  1 2000  11  21  31  41$ 6123",
        " 6123       43.683    79.634   TORONTO",
        "  1  1 2000   1   2   3",
        "$",
        " 1712       42.500    82.000   WINDSOR",
        "  1  1 2000   5   6   7   8",
        "$",
        " 12 34      46.500    84.500   INNER BLANK",
        "  1  1 2000   1   2   3",
        "$",
        " 0777       46500     84.500   NO POINT",
        "  1  1 2000   1   2   3",
        "$",
        " N123       47.000    88.000   BUOY",
        "  1  1 2000   1   2   3",
        "$",
        " S123       45.000    83.000   SHIP",
        "  1  1 2000   1   2   3   4              82.500REST",
        "  2  1 2000   1   2   3   4              82.750",
        "$",
        " 0999       44.000    80.000   NO DATA",
        "$",
        " 9123       41.126    81.874   LAST STATION",
    }) +
    "  1  1 2000   7   8   9";

struct Golden {
  const char* name;
  std::vector<std::string> lines;
};

const std::vector<Golden> golden_files = {
    {"EC1712.STN", {" C1712          42.50    -82.00   WINDSOR", "  1  1 2000   5   6   7   8"}},
    {"ES123.STN",
     {" S123           45.00    -83.00   SHIP",
      "  1  1 2000   1   2   3   4              -82.50",
      "  2  1 2000   1   2   3   4              -82.75"}},
    {"EU0123.STN",
     {" U0123          46.50    -84.50   SAULT STE MARIE", "  1  1 2000  10  20  30  40",
      "  2  1 2000  11  21  31  41"}},
    {"MC6123.STN", {" C6123          43.68    -79.63   TORONTO", "  1  1 2000   1   2   3"}},
    {"MN123.STN", {" N123           47.00    -88.00   BUOY", "  1  1 2000   1   2   3"}},
    {"MU0999.STN", {" U0999          44.00    -80.00   NO DATA"}},
    {"MX9123.STN", {" X9123          41.13    -81.87   LAST STATION", "  1  1 2000   7   8   9"}},
};

}  // namespace

TEST(CreateStationFiles, GoldenStationFilesFromASmallInput) {
  TempDir tmp;
  fs::create_directory(tmp / "dest");
  writefile(tmp / "IN.MCC", golden_input);
  Conversion c;
  ASSERT_EQ(c.run(tmp / "IN.MCC", tmp / "dest"), ConversionResult::Done);

  std::vector<std::string> names;
  for (const Golden& g : golden_files) names.push_back(g.name);
  EXPECT_EQ(stationfiles(tmp / "dest"), names);
  for (const Golden& g : golden_files) {
    EXPECT_EQ(readfile(tmp / "dest" / g.name), crlf(g.lines)) << g.name;
  }
  EXPECT_EQ(testsupport::entrynames(tmp.path()), (std::vector<std::string>{"IN.MCC", "dest"}));
  EXPECT_EQ(c.logged(), (std::vector<std::string>{
                            "Pre-processing the input file. This could take a while.",
                            "~B~Pre-processing input file.",
                            "~B~Processing input file...",
                            "Now processing the input file into station files.",
                        }));
}

TEST(CreateStationFiles, ModelsNotWantedAreSkipped) {
  TempDir tmp;
  writefile(tmp / "IN.MCC", golden_input);
  Conversion runonly;
  ASSERT_EQ(runonly.run(tmp / "IN.MCC", tmp.path(), false, true), ConversionResult::Done);
  EXPECT_EQ(stationfiles(tmp.path()),
            (std::vector<std::string>{"MC6123.STN", "MN123.STN", "MU0999.STN", "MX9123.STN"}));

  TempDir evap;
  writefile(evap / "IN.MCC", golden_input);
  Conversion evaponly;
  ASSERT_EQ(evaponly.run(evap / "IN.MCC", evap.path(), true, false), ConversionResult::Done);
  EXPECT_EQ(stationfiles(evap.path()),
            (std::vector<std::string>{"EC1712.STN", "ES123.STN", "EU0123.STN"}));
  // The station after an unwanted station without data is still made.
}

TEST(CreateStationFiles, StationWithoutDataFollowedByAStationIsKeptWhenUnwanted) {
  TempDir tmp;
  writefile(tmp / "IN.MCC", crlf({"$", " 0999       44.000    80.000   NO DATA", "$",
                                  " 0123       46.500    84.500   SAULT",
                                  "  1  1 2000  10  20  30  40"}));
  Conversion c;
  ASSERT_EQ(c.run(tmp / "IN.MCC", tmp.path(), true, false), ConversionResult::Done);
  EXPECT_EQ(stationfiles(tmp.path()), std::vector<std::string>{"EU0123.STN"});
}

TEST(CreateStationFiles, FirstDataLineDecidesTheModel) {
  // 23 characters: M; 27 with a value in 24-27: E; 27 with 24-27 blank: M;
  // a blank first line does not count.
  struct Case {
    std::string first;
    const char* file;
  } cases[] = {
      {"  1  1 2000   1   2   3", "MU0123.STN"},
      {"  1  1 2000   1   2   3   4", "EU0123.STN"},
      {"  1  1 2000   1   2   3    ", "MU0123.STN"},
      {"  1  1 2000   1   2   3     9", "MU0123.STN"},
      {"  1  1 2000   1   2   3  4", "MU0123.STN"},
  };
  for (const Case& k : cases) {
    TempDir tmp;
    writefile(tmp / "IN.MCC",
              crlf({"$", " 0123       46.500    84.500   X", "   ", k.first, "  2  1 2000"}));
    Conversion c;
    ASSERT_EQ(c.run(tmp / "IN.MCC", tmp.path()), ConversionResult::Done) << k.first;
    EXPECT_EQ(stationfiles(tmp.path()), std::vector<std::string>{k.file}) << k.first;
  }
}

TEST(CreateStationFiles, ALaterStationReplacesOneOfTheSameNameWhateverItsCase) {
  TempDir tmp;
  writefile(tmp / "mu0123.stn", "old\r\n");
  writefile(tmp / "IN.MCC",
            crlf({"$", " 0123       46.500    84.500   FIRST", "  1  1 2000   1   2   3", "$",
                  " 0123       46.500    84.500   SECOND", "  2  1 2000   1   2   3"}));
  Conversion c;
  ASSERT_EQ(c.run(tmp / "IN.MCC", tmp.path()), ConversionResult::Done);
  EXPECT_EQ(stationfiles(tmp.path()), std::vector<std::string>{"mu0123.stn"});
  EXPECT_EQ(readfile(tmp / "mu0123.stn"),
            crlf({" U0123          46.50    -84.50   SECOND", "  2  1 2000   1   2   3"}));
}

TEST(CreateStationFiles, IdsThatWouldLeaveTheDestinationAreSkippedWithALogLine) {
  TempDir tmp;
  fs::create_directory(tmp / "dest");
  writefile(tmp / "IN.MCC", crlf({"$", " ../EVIL    46.500    84.500   UP",
                                  "  1  1 2000   1   2   3", "$",
                                  " A\\B        46.500    84.500   BACKSLASH",
                                  "  1  1 2000   1   2   3", "$",
                                  std::string(" A\x01" "B        46.500    84.500   CONTROL"),
                                  "  1  1 2000   1   2   3", "$",
                                  " GOOD       46.500    84.500   GOOD",
                                  "  1  1 2000   1   2   3"}));
  Conversion c;
  ASSERT_EQ(c.run(tmp / "IN.MCC", tmp / "dest"), ConversionResult::Done);
  EXPECT_EQ(stationfiles(tmp / "dest"), std::vector<std::string>{"MXGOOD.STN"});
  EXPECT_EQ(stationfiles(tmp.path()), std::vector<std::string>{});
  const auto log = c.logged();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Station ../EVIL skipped: its id cannot name a station file."),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Station A?B skipped: its id cannot name a station file."),
            log.end());
}

TEST(CreateStationFiles, WorkingFileIsNeverALinkNorTheInput) {
  TempDir tmp;
  fs::create_directory(tmp / "in");
  fs::create_directory(tmp / "stn");
  const std::string onestation =
      crlf({"$", " 0123       46.500    84.500   X", "  1  1 2000   1   2   3"});
  // A link planted under the working file's name, pointing at a file of the
  // user's, and a working file left by an earlier failed run.
  writefile(tmp / "MINE", "mine\r\n");
  fs::create_symlink(tmp / "MINE", tmp / "in" / "TFSOUTPUT.INT");
  writefile(basin::paths::newfilestem(tmp / "in" / "TFSOUTPUT.INT", testsupport::endedprocess()) + "Ab3dE6g8",
            "left\r\n");
  writefile(tmp / "in" / "IN.MCC", onestation);
  Conversion c;
  ASSERT_EQ(c.run(tmp / "in" / "IN.MCC", tmp / "stn"), ConversionResult::Done);
  EXPECT_EQ(readfile(tmp / "MINE"), "mine\r\n");
  EXPECT_TRUE(fs::is_symlink(tmp / "in" / "TFSOUTPUT.INT"));
  EXPECT_EQ(testsupport::entrynames(tmp / "in"), (std::vector<std::string>{"IN.MCC", "TFSOUTPUT.INT"}));
  EXPECT_EQ(stationfiles(tmp / "stn"), std::vector<std::string>{"MU0123.STN"});

  // An input of the working file's name is read, not emptied.
  fs::remove(tmp / "in" / "TFSOUTPUT.INT");
  fs::rename(tmp / "in" / "IN.MCC", tmp / "in" / "TFSOUTPUT.INT");
  fs::remove(tmp / "stn" / "MU0123.STN");
  Conversion named;
  ASSERT_EQ(named.run(tmp / "in" / "TFSOUTPUT.INT", tmp / "stn"), ConversionResult::Done);
  EXPECT_EQ(readfile(tmp / "in" / "TFSOUTPUT.INT"), onestation);
  EXPECT_EQ(stationfiles(tmp / "stn"), std::vector<std::string>{"MU0123.STN"});
}

// Stations whose file the sorting step could not read back or the archives
// would refuse are skipped at once, by name; the others are converted.
TEST(CreateStationFiles, IdsThatCannotBeArchivedOrReadBackAreSkipped) {
  const struct {
    std::string id;  // ten columns
    const char* file;  // made, or nullptr
  } cases[] = {
      {"0123456789", nullptr},  // U: the id's last character in column 12
      {"6123456789", nullptr},  // C
      {"1712345678", nullptr},  // C
      {"ABCDEFGHIJ", nullptr},  // X
      {"AB\xE2\x80\xAE" "cba  ", nullptr},  // a right-to-left override
      {"012345678 ", "MU012345678.STN"},
      {"N123456789", "MN123456789.STN"},
      {"S123456789", "MS123456789.STN"},
  };
  for (const auto& k : cases) {
    TempDir tmp;
    fs::create_directory(tmp / "stn");
    const std::string data = "  1  1 2000   1   2   3";
    writefile(tmp / "IN.MCC", crlf({"$", " " + k.id + " 46.500    84.500   BAD",
                                    data + std::string(17, ' ') + "84.250", "$",
                                    " GOOD       46.500    84.500   GOOD", data}));
    Conversion c;
    ASSERT_EQ(c.run(tmp / "IN.MCC", tmp / "stn"), ConversionResult::Done) << k.id;
    std::vector<std::string> made{"MXGOOD.STN"};
    if (k.file) made.insert(made.begin(), k.file);
    EXPECT_EQ(stationfiles(tmp / "stn"), made) << k.id;
    const auto log = c.logged();
    const bool named = std::any_of(log.begin(), log.end(), [&](const std::string& m) {
      return m.starts_with("Station " + k.id.substr(0, 2)) && m.find(" skipped: ") != std::string::npos;
    });
    EXPECT_EQ(named, k.file == nullptr) << k.id;
  }
}

// Junk after the last line (an end-of-file byte, a line of tabs) ends the
// input: the last station keeps its own lines only.
TEST(CreateStationFiles, EndOfFileByteOrTabLineEndsTheInput) {
  const std::string station =
      crlf({"$", " 0123       46.500    84.500   X", "  1  1 2000   1   2   3"});
  for (const std::string& junk : {std::string("\x1A"), std::string("\x1A\r\n"), std::string("\t\r\n"),
                                  std::string("\t\t"), std::string(" \t \r\n"),
                                  std::string("\x1A") + crlf({"$", " 0456       46.500    84.500   Y",
                                                             "  1  1 2000   1   2   3"})}) {
    TempDir tmp;
    writefile(tmp / "IN.MCC", station + junk);
    Conversion c;
    ASSERT_EQ(c.run(tmp / "IN.MCC", tmp.path()), ConversionResult::Done);
    EXPECT_EQ(stationfiles(tmp.path()), std::vector<std::string>{"MU0123.STN"});
    EXPECT_EQ(readfile(tmp / "MU0123.STN"),
              crlf({" U0123          46.50    -84.50   X", "  1  1 2000   1   2   3"}));
  }
}

// A line longer than any of station data (4096 characters, its line end not
// counted) or one that holds a NUL byte ends the conversion in the pre-pass
// with a message that names the line by its number in the input: no station
// file is made, not even of the stations before it. The junk after a line
// that ends the input is not looked at.
TEST(CreateStationFiles, ALineTooLongOrWithANulByteIsRefusedWithItsNumber) {
  const std::string two = crlf({"$", " 0123       46.500    84.500   X", "  1  1 2000   1   2   3", "$ 6123",
                                " 6123       43.683    79.634   Y", "  1  1 2000   1   2   3"});  // lines 1-6
  const std::string longest(4096, '7');
  struct Case {
    const char* what;
    std::string input;
    std::string refused;  // the message's second line; empty: the input is converted
  };
  const std::string toolong = " of the input file is longer than 4096 characters.";
  const std::vector<Case> cases{
      {"a data line of 4096 characters", two + "  2  1 2000" + longest.substr(11) + "\r\n", ""},
      {"a last line of 4096 characters and a carriage return", two + "  2  1 2000" + longest.substr(11) + "\r", ""},
      {"a data line of 4097 characters", two + "  2  1 2000" + longest.substr(10) + "\r\n", "Line 7" + toolong},
      {"a data line of 4097 characters, a line feed alone", two + "  2  1 2000" + longest.substr(10) + "\n",
       "Line 7" + toolong},
      {"one huge last line without a line end", two + std::string(1 << 20, 'x'), "Line 7" + toolong},
      {"a long line before the stations", std::string(5000, ' ') + "\r\n" + two, "Line 1" + toolong},
      {"a long header after a \"$\" in mid-line",
       two + "  2  1 2000   1   2   3$" + std::string(4096, 'h') + "\r\n", "Line 7" + toolong},
      {"a NUL byte in a data line", two + std::string("  2  1 2000   1\0  2   3\r\n", 25),
       "Line 7 of the input file holds a NUL byte."},
      {"a NUL byte before the first station", std::string("\0\r\n", 3) + two,
       "Line 1 of the input file holds a NUL byte."},
      {"NUL bytes and a long line after an end-of-file byte",
       two + "\x1A" + std::string(8000, '\0') + "\r\n" + std::string(8000, 'x'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    fs::create_directory(tmp / "stn");
    writefile(tmp / "IN.MCC", c.input);
    Conversion conv;
    const ConversionResult r = conv.run(tmp / "IN.MCC", tmp / "stn");
    if (c.refused.empty()) {
      EXPECT_EQ(r, ConversionResult::Done);
      EXPECT_EQ(stationfiles(tmp / "stn"), (std::vector<std::string>{"MC6123.STN", "MU0123.STN"}));
      continue;
    }
    EXPECT_EQ(r, ConversionResult::Failed);
    EXPECT_EQ(conv.logged(), (std::vector<std::string>{
                                 "Pre-processing the input file. This could take a while.",
                                 "~B~Pre-processing input file.",
                                 "Error while pre-processing station data input file.",
                                 c.refused,
                                 "~!~Error while pre-processing station data input file.",
                             }));
    EXPECT_EQ(stationfiles(tmp / "stn"), std::vector<std::string>{});
  }
}

// The station files and the pre-processed copy (kept after a failure) are
// no more open than the input.
TEST(CreateStationFiles, NoMoreOpenThanTheInput) {
  using P = fs::perms;
  const P rw = P::owner_read | P::owner_write;
  for (const P input : {rw, rw | P::group_read, P::all}) {
    SCOPED_TRACE(static_cast<int>(input));
    TempDir tmp;
    fs::create_directory(tmp / "stn");
    writefile(tmp / "PLAIN", "a new file's bits");
    const P plain = fs::status(tmp / "PLAIN").permissions();
    writefile(tmp / "IN.MCC", golden_input);
    fs::permissions(tmp / "IN.MCC", input);
    Conversion c;
    ASSERT_EQ(c.run(tmp / "IN.MCC", tmp / "stn"), ConversionResult::Done);
    ASSERT_EQ(stationfiles(tmp / "stn").size(), golden_files.size());
    for (const std::string& n : stationfiles(tmp / "stn")) {
      EXPECT_EQ(fs::status(tmp / "stn" / n).permissions(), plain & input) << n;
    }
    // A station file that replaces an open one.
    fs::permissions(tmp / "stn" / "MU0999.STN", P::all);
    ASSERT_EQ(c.run(tmp / "IN.MCC", tmp / "stn"), ConversionResult::Done);
    EXPECT_EQ(fs::status(tmp / "stn" / "MU0999.STN").permissions(), P::all & input);

    writefile(tmp / "BAD.MCC", crlf({"$", " 0123       4x.500    84.500   X", "  1  1 2000   1   2   3"}));
    fs::permissions(tmp / "BAD.MCC", input);
    ASSERT_EQ(c.run(tmp / "BAD.MCC", tmp / "stn"), ConversionResult::Broken);
    ASSERT_EQ(workfiles(tmp.path()).size(), 1u);
    EXPECT_EQ(fs::status(tmp / workfiles(tmp.path())[0]).permissions(), plain & input);
  }
}

// Separators only: the status goes out when its percentage changes, never
// once a station block (each message waits for the window).
TEST(CreateStationFiles, AMillionSeparatorsSendAFewHundredMessages) {
  TempDir tmp;
  std::string in;
  in.reserve(3'000'000);
  for (int i = 0; i < 1'000'000; ++i) in += "$\r\n";
  writefile(tmp / "IN.MCC", in);
  Conversion c;
  EXPECT_EQ(c.run(tmp / "IN.MCC", tmp.path()), ConversionResult::Done);
  EXPECT_EQ(stationfiles(tmp.path()), std::vector<std::string>{});
  // The pre-pass: 99 steps and its ends; the parse: at most 101 values.
  EXPECT_LE(c.sent.size(), 99u + 2u + 101u + 8u);
}

TEST(CreateStationFiles, FailuresSendTheirMessagesAndReturnFalse) {
  TempDir tmp;
  Conversion missing;
  EXPECT_EQ(missing.run(tmp / "NONE.MCC", tmp.path()), ConversionResult::Failed);
  EXPECT_EQ(missing.sent,
            std::vector<std::string>{"~!~Error opening input file for creating station files."});
  // A FIFO (which would wait for a writer for ever) is no input file.
  ASSERT_EQ(::mkfifo((tmp / "PIPE.MCC").c_str(), 0600), 0);
  Conversion fifo;
  EXPECT_EQ(fifo.run(tmp / "PIPE.MCC", tmp.path()), ConversionResult::Failed);
  EXPECT_EQ(fifo.sent, missing.sent);

  writefile(tmp / "EMPTY.MCC", "");
  Conversion empty;
  EXPECT_EQ(empty.run(tmp / "EMPTY.MCC", tmp.path()), ConversionResult::Failed);
  EXPECT_EQ(empty.sent, (std::vector<std::string>{
                            "Pre-processing the input file. This could take a while.",
                            "~B~Pre-processing input file.",
                            "Error while pre-processing station data input file.",
                            "Error occurred at byte 0",
                            "~!~Error while pre-processing station data input file.",
                        }));

  writefile(tmp / "NODOLLAR.MCC",
            crlf({" 0123       46.500    84.500   X", "  1  1 2000   1   2   3"}));
  Conversion nodollar;
  EXPECT_EQ(nodollar.run(tmp / "NODOLLAR.MCC", tmp.path()), ConversionResult::Failed);
  EXPECT_EQ(stationfiles(tmp.path()), std::vector<std::string>{});
  EXPECT_EQ(workfiles(tmp.path()).size(), 1u);  // kept after a failure

  // An input in a folder where no file can be made: the work file is
  // named with the reason, and the input is not blamed (the run breaks).
  Conversion notemp;
  EXPECT_EQ(notemp.run("/proc/version", tmp.path()), ConversionResult::Broken);
  ASSERT_GE(notemp.sent.size(), 2u);
  EXPECT_EQ(notemp.sent[notemp.sent.size() - 2],
            "Error creating the work file /proc/TFSOUTPUT.INT beside the input file: No such file or directory");
  EXPECT_EQ(notemp.sent.back(),
            "~!~Error opening temporary output file for creating station files.");
}

TEST(CreateStationFiles, UnwritableStationFileOrUnreadablePositionBreaksTheRun) {
  TempDir tmp;
  writefile(tmp / "IN.MCC",
            crlf({"$", " 0123       46.500    84.500   X", "  1  1 2000   1   2   3"}));
  Conversion nodest;
  EXPECT_EQ(nodest.run(tmp / "IN.MCC", tmp / "missing"), ConversionResult::Broken);
  EXPECT_EQ(nodest.sent.back(), "Error while writing station file " + (tmp / "missing" / "MU0123.STN").string() +
                                    ": No such file or directory");

  writefile(tmp / "BAD.MCC",
            crlf({"$", " 0123       4x.500    84.500   X", "  1  1 2000   1   2   3"}));
  Conversion badlat;
  EXPECT_EQ(badlat.run(tmp / "BAD.MCC", tmp.path()), ConversionResult::Broken);
  EXPECT_EQ(badlat.sent.back(), "Error reading the position of station 0123");
  EXPECT_EQ(workfiles(tmp.path()).size(), 1u);
}

// Under a file-size limit (as on a full disk) the write that fails names
// the file it writes and why, never the input (the run breaks; it does not
// end as an input that yielded no station file): the pre-processed copy of
// an input larger than the limit, and a station file that grows beyond it
// while the copy fits (a type S station's lines get longer). The station
// file of the last run stays as it was, and nothing of the cut one is left:
// the limit lies just short of a multiple of every block size up to 64 KiB,
// so the station file's write fails where the stream hands on a full
// buffer, with lines still to come, not at its close.
TEST(CreateStationFiles, AFileSizeLimitNamesTheFileThatCouldNotBeWrittenAndKeepsTheLastOne) {
  TempDir tmp;
  fs::create_directory(tmp / "out");
  writefile(tmp / "GOLDEN.MCC", golden_input);
  constexpr rlim_t shiplimit = 65536 - 100;
  std::vector<std::string> ship{"$", " S123       45.000    83.000   SHIP"};
  for (int day = 0; day < 1500; ++day) ship.push_back("  1  1 2000   1   2   3                 8");
  writefile(tmp / "SHIP.MCC", crlf(ship));
  ASSERT_EQ(ship.back().size(), 41u);
  const std::string dialog = "~!~Error while pre-processing station data input file.";
  struct Case {
    const char* input;
    rlim_t limit;
    ConversionResult result;
    std::string said;  // the line that names the file (its random part left out)
  } cases[] = {
      {"GOLDEN.MCC", 512, ConversionResult::Broken, "Error writing file " + (tmp / "TFSOUTPUT.INT.new-").string()},
      {"SHIP.MCC", shiplimit, ConversionResult::Broken,
       "Error while writing station file " + (tmp / "out" / "MS123.STN").string()},
  };
  const std::string last = crlf({" S123           45.00    -83.00   SHIP", "  1  1 1999   1   2   3   4"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // The copy fits; the station file (six bytes more a line) ends more
    // than a block past the limit.
    ASSERT_LT(fs::file_size(tmp / "SHIP.MCC"), shiplimit);
    ASSERT_GT(fs::file_size(tmp / "SHIP.MCC") + 1500 * 6, 65536u + 4096u);
    writefile(tmp / "out" / "MS123.STN", last);
    Conversion conv;
    ConversionResult r = ConversionResult::Done;
    {
      const testsupport::DiskFull full(c.limit);
      r = conv.run(tmp / c.input, tmp / "out");
    }
    EXPECT_EQ(r, c.result);
    const std::vector<std::string> logged = conv.logged();
    const auto named = std::find_if(logged.begin(), logged.end(), [&](const std::string& l) { return l.starts_with(c.said); });
    ASSERT_NE(named, logged.end()) << testing::PrintToString(logged);
    EXPECT_TRUE(named->ends_with(": File too large")) << *named;
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](const std::string& l) { return l.starts_with("Error occurred"); }), 0);
    if (std::string_view(c.input) == "GOLDEN.MCC") {
      EXPECT_EQ(named[-1], "Error while pre-processing station data input file.");
      ASSERT_NE(named + 1, logged.end());
      EXPECT_EQ(named[1], dialog);
    } else {
      EXPECT_EQ(*named, logged.back());
    }
    EXPECT_EQ(basin::paths::listfiles(tmp / "out", "*"), std::vector<std::string>{"MS123.STN"});
    const std::string left = readfile(tmp / "out" / "MS123.STN");
    EXPECT_TRUE(left == last) << left.size() << " bytes, ending "
                              << testing::PrintToString(left.substr(left.size() - std::min<std::size_t>(left.size(), 40)));
  }
}

TEST(CreateStationFiles, StopBeforeAStationEndsWithFalse) {
  TempDir tmp;
  writefile(tmp / "IN.MCC", golden_input);
  Conversion c;
  c.stopafter = 1;  // after the first station
  EXPECT_EQ(c.run(tmp / "IN.MCC", tmp.path()), ConversionResult::Failed);
  EXPECT_EQ(stationfiles(tmp.path()), std::vector<std::string>{"EU0123.STN"});
}

TEST(CreateStationFiles, ProgressOfBothPasses) {
  TempDir tmp;
  // 250 bytes: the pre-pass counts every second byte.
  std::string in = crlf({"$", " 0123       46.500    84.500   X"});
  while (in.size() < 250) in += crlf({"  1  1 2000   1   2   3"});
  in.resize(250 - 2);
  in += "\r\n";
  writefile(tmp / "IN.MCC", in);
  Conversion c;
  ASSERT_EQ(c.run(tmp / "IN.MCC", tmp.path()), ConversionResult::Done);
  std::vector<std::string> progress;
  for (const auto& m : c.sent) {
    if (m.rfind("~%~", 0) == 0) progress.push_back(m.substr(3));
  }
  // The pre-pass fills the bar to 20 (byte b of 250 at (b / 2 - 1) / 5,
  // only when the bar moves on), the parse from 20 to 100 (the header on
  // line 2 of 11 at 20 + 18 * 80 / 100); neither ever sets it back.
  std::vector<std::string> want;
  for (int p = 0; p <= 20; ++p) want.push_back(std::to_string(p));
  for (const char* p : {"20", "34", "100"}) want.emplace_back(p);
  EXPECT_EQ(progress, want);
}

TEST(StationFileFormat, TypeLettersAndNames) {
  struct Case {
    const char* id;
    char type;
    const char* evap;
    const char* run;
  } cases[] = {
      {"0123      ", 'U', "EU0123.STN", "MU0123.STN"},
      {"6123      ", 'C', "EC6123.STN", "MC6123.STN"},
      {"1712      ", 'C', "EC1712.STN", "MC1712.STN"},
      {"1812      ", 'X', "EX1812.STN", "MX1812.STN"},
      {"N123      ", 'N', "EN123.STN", "MN123.STN"},
      {"S123      ", 'S', "ES123.STN", "MS123.STN"},
      {"9123      ", 'X', "EX9123.STN", "MX9123.STN"},
      {"n123      ", 'X', "EXn123.STN", "MXn123.STN"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(tarv::StationTypeLetter(k.id), k.type) << k.id;
    EXPECT_EQ(tarv::StationFileName('E', k.id), k.evap);
    EXPECT_EQ(tarv::StationFileName('M', k.id), k.run);
  }
}

TEST(StationFileFormat, HeaderTest) {
  const std::string good = " 0123       46.500    84.500   NAME";
  struct Case {
    std::string line;
    bool valid;
  } cases[] = {
      {good, true},
      {good.substr(0, 28), true},   // ends after the longitude
      {good.substr(0, 24), false},  // no "." in column 25
      {"X" + good.substr(1), false},
      {" 01 3       46.500    84.500   NAME", false},
      {" 0123       465.00    84.500   NAME", false},
      {" 0123       46.500    845.00   NAME", false},
      {" 0123       46.500 x  84.500   NAME", false},
      {" 0123       46.500    84.500x  NAME", false},
      {" 0123456789 46.500    84.500   NAME", true},
      {"  1  1 2000   1   2   3   4", false},
      {"", false},
  };
  for (const Case& k : cases) EXPECT_EQ(tarv::IsAHeader(k.line), k.valid) << k.line;
}

TEST(StationFileFormat, NumbersOfFixedFields) {
  struct Case {
    const char* field;
    bool trailing;
    bool ok;
    double value;
  } cases[] = {
      {"    46.50", false, true, 46.5}, {" -84.50", false, true, -84.5},
      {"+1.5", false, true, 1.5},     {"46.50 ", false, false, 0},
      {"46.50 ", true, true, 46.5},   {"", true, false, 0},
      {"   ", true, false, 0},        {"4 6.5", true, false, 0},
      {"--1", true, false, 0},        {"inf", true, false, 0},
      {"1e2", true, true, 100},       {".5", true, true, 0.5},
  };
  for (const Case& k : cases) {
    const auto v = tarv::ReadFieldNumber(k.field, k.trailing);
    ASSERT_EQ(v.has_value(), k.ok) << k.field;
    if (v) {
      EXPECT_EQ(*v, k.value) << k.field;
    }
  }
}
