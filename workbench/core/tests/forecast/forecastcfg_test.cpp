/*
 * Tests that build and write FORECAST.CFG, the file of KEY=directory lines the basin data library
 * reads to find each lake's directory. ForecastCfgText turns a nine-entry directory array into
 * CRLF lines in key order, or refuses with a message. WriteForecastCfg puts that text in the
 * parent of a given lake directory, and CreateForecastCfg does the same from the configuration's
 * 1-based LakeDirs, trimming blanks. The last test reads a written file back with the library's
 * own reader under each library build, so writer and reader must agree on line length and on
 * trailing separators.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "tarv/forecast/forecastcfg.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using Dirs = std::array<std::string, 9>;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;

// Only non-empty entries produce a line, each in array order and ended by CRLF, and each directory
// is written as given, with its trailing '/' or '\' or none. An all-empty array yields an engaged
// empty text, not a refusal.
TEST(ForecastCfg, WritesTheDirectoryKeysOnlyInOrder) {
  Dirs dirs;
  dirs[0] = "/lakes/sup/";
  dirs[4] = "/lakes/stc";
  dirs[8] = "/lakes/lev\\";
  std::string message;
  EXPECT_EQ(tarv::ForecastCfgText(dirs, message),
            "SUPDIR=/lakes/sup/\r\nSTCDIR=/lakes/stc\r\nLEVDIR=/lakes/lev\\\r\n");
  EXPECT_EQ(tarv::ForecastCfgText(Dirs{}, message), "");
}

TEST(ForecastCfg, RefusesADirectoryTheLibrariesWouldNotReadBack) {
  // The limit is counted on the whole line: "ERIDIR=" is 7 characters, so a directory of 73 fits
  // exactly and one of 74 is refused.
  const std::string fits = "/" + std::string(72, 'd');  // "ERIDIR=" + 73 = 80 characters
  struct Case {
    std::string dir;
    std::string message;  // empty: written
  };
  // An embedded newline is refused because it would start a line of its own and so set another
  // key, here LEVDIR.
  const Case cases[] = {
      {fits, ""},
      {fits + "/", "Directory too long for FORECAST.CFG (a line ERIDIR=directory holds at most 80 "
                   "characters): [" + fits + "/]"},
      {"/lakes/eri ", "Directory for ERIDIR cannot be written to FORECAST.CFG (blanks at either "
                      "end or a control character): [/lakes/eri ]"},
      {" /lakes/eri", "Directory for ERIDIR cannot be written to FORECAST.CFG (blanks at either "
                      "end or a control character): [ /lakes/eri]"},
      {"/lakes/e\nLEVDIR=/x", "Directory for ERIDIR cannot be written to FORECAST.CFG (blanks at "
                              "either end or a control character): [/lakes/e\nLEVDIR=/x]"},
  };
  for (const Case& c : cases) {
    Dirs dirs;
    // Index 5 is the ERIDIR key that the expected messages name.
    dirs[5] = c.dir;
    std::string message;
    const auto text = tarv::ForecastCfgText(dirs, message);
    EXPECT_EQ(text.has_value(), c.message.empty()) << c.dir;
    if (!c.message.empty()) {
      EXPECT_EQ(message, c.message);
    }
  }
}

TEST(ForecastCfg, WrittenIntoTheParentOfTheLakeDirectory) {
  TempDir tmp;
  fs::create_directory(tmp / "SUP");
  // Whatever the old file held, it is replaced as a whole, not merged.
  writefile(tmp / "FORECAST.CFG", "old whole configuration\r\nFTPPassword01=secret\r\n");
  Dirs dirs;
  dirs[0] = tmp.dir() + "SUP/";
  std::string message;
  // The lake directory may end in '\' as well as '/'; the file lands one level above it.
  ASSERT_TRUE(tarv::WriteForecastCfg(tmp.dir() + "SUP\\", dirs, message)) << message;
  EXPECT_EQ(readfile(tmp / "FORECAST.CFG"), "SUPDIR=" + tmp.dir() + "SUP/\r\n");
  // Refused or not writable: the old file stays as it was.
  dirs[1] = "/" + std::string(80, 'm');
  EXPECT_FALSE(tarv::WriteForecastCfg(tmp.dir() + "SUP/", dirs, message));
  EXPECT_EQ(readfile(tmp / "FORECAST.CFG"), "SUPDIR=" + tmp.dir() + "SUP/\r\n");
  dirs[1].clear();
  // The parent does not exist, so the open fails; the message names the path as joined, with "..",
  // not normalized.
  EXPECT_FALSE(tarv::WriteForecastCfg(tmp.dir() + "none/deeper/", dirs, message));
  EXPECT_EQ(message, "Error writing " + tmp.dir() + "none/deeper/../FORECAST.CFG");
}

TEST(ForecastCfg, TheConfigurationsDirectoriesWithoutTheirBlanks) {
  TempDir tmp;
  fs::create_directory(tmp / "SUP");
  tarv::TMyCfgInfo cfg;
  // LakeDirs is 1-based: entry 1 becomes SUPDIR and entry 6 ERIDIR, and blanks around a configured
  // path are trimmed rather than refused.
  cfg.Dirs.LakeDirs[1] = tarv::CfgPath(tmp.dir() + "SUP");
  cfg.Dirs.LakeDirs[6] = tarv::CfgPath("  /lakes/eri ");  // a lake not in the run
  std::string message;
  ASSERT_TRUE(tarv::CreateForecastCfg(tmp.dir() + "SUP/", cfg.Dirs, message)) << message;
  EXPECT_EQ(readfile(tmp / "FORECAST.CFG"), "SUPDIR=" + tmp.dir() + "SUP\r\nERIDIR=/lakes/eri\r\n");
}

// The basin data library reads back every directory the writer wrote, in
// each of its builds (Brevik's lines of 80 characters included), from the
// lake directory as the programs run.
TEST(ForecastCfg, ContractWithTheLibraryReader) {
  TempDir tmp;
  fs::create_directory(tmp / "SUP");
  // 73 characters after the 7-character key give lines of exactly 80, the longest any build must
  // read.
  const std::string longest = "/" + std::string(72, 'x');  // lines of exactly 80 characters
  // The entries mix '/'-ended, unended and '\'-ended paths and one empty entry that writes no
  // line.
  const Dirs dirs{tmp.dir() + "SUP/", tmp.dir() + "mic", "", "C:\\Lakes\\Geo\\",
                  longest, longest.substr(0, 72) + "/", "/o/",
                  "/lakes/mic-huron", longest};
  std::string message;
  ASSERT_TRUE(tarv::WriteForecastCfg(tmp.dir() + "SUP/", dirs, message)) << message;

  // Kelvad2's, Brevik's, Sandor's and Gormet's builds of the library.
  for (const fcstutil::Build build : {fcstutil::Build{13, 100}, fcstutil::Build{13, 80},
                                      fcstutil::Build{12, 100}, fcstutil::Build{12, 100}}) {
    testsupport::MessageCapture msgs;
    // The library keeps its state in globals, so it is reset before each build and again after the
    // loop.
    fcstutil::state.reset();
    fcstutil::setbuild(build);
    // The reader gets a path relative to the lake directory, so the working directory moves there
    // and is restored right after reading.
    fs::current_path(tmp / "SUP");
    fcstutil::readcfgfile("..\\FORECAST.CFG");
    fs::current_path(tmp.path());
    EXPECT_EQ(errorprocess::state.errorlevel, 0);
    EXPECT_TRUE(msgs.lines().empty());
    for (std::size_t k = 0; k < dirs.size(); ++k) {
      std::string expected = dirs[k];
      // The reader appends '/' to a directory with no separator at its end; an empty entry writes
      // no line and so reads back empty.
      if (!expected.empty() && expected.back() != '/' && expected.back() != '\\') expected += '/';
      EXPECT_EQ(fcstutil::state.cfgdirs[k], expected) << tarv::ForecastCfgKeys[k];
    }
    // LEVDIR, the last key, is also kept in levdir apart from the array.
    EXPECT_EQ(fcstutil::state.levdir, longest + "/");
  }
  fcstutil::state.reset();
}
