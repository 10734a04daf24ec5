// The station files that the conversion writes are what Vesko and Taldrin
// read: both programs run on them in the destination directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basin/paths.h"
#include "stationboxes.h"
#include "tarv/station/stationfiles.h"
#include "testsupport/mccfiles.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using testsupport::readfile;
using testsupport::readlines;
using testsupport::TempDir;

namespace {

// Station files of the box stations (every type letter among them) in dir.
std::vector<std::string> convertboxstations(const TempDir& tmp) {
  testsupport::writemcc(tmp / "IN.MCC", testsupport::mccboxstations(pagestationboxes()));
  tarv::StationFileJob job{tmp / "IN.MCC", (tmp / "stn").string(), true, true};
  fs::create_directory(tmp / "stn");
  const auto r = tarv::CreateStationFiles(
      job, [](const std::string&) {}, [] { return false; });
  EXPECT_EQ(r, tarv::ConversionResult::Done);
  return basin::paths::listfiles(tmp / "stn", "*.STN");
}

std::string rec(const std::string& text) {
  return text + std::string(150 - text.size(), ' ') + "\r\n";
}

}  // namespace

TEST(StationFileContract, VeskoConvertsEveryStationFileWritten) {
  TempDir tmp;
  const auto names = convertboxstations(tmp);
  ASSERT_EQ(names.size(), 34u);
  ASSERT_EQ(testsupport::runprogram("vesko", {"*.STN"}, tmp / "stn", tmp / "console.txt"), 0);
  EXPECT_NE(readfile(tmp / "console.txt").find(" Successful conversion of   34 out of   34 files!"),
            std::string::npos)
      << readfile(tmp / "console.txt");

  // Position and id come back as the input gave them (west negative).
  const auto sup = readlines(tmp / "stn" / "EU0123.DAT");
  ASSERT_EQ(sup.size(), 6u);
  EXPECT_EQ(sup[0].substr(0, 28), " U0123      48.250   -86.750");
  EXPECT_EQ(sup[3], "        2");
  EXPECT_EQ(sup[4], "   1   2   3   4");
  const auto ship = readlines(tmp / "stn" / "ES123.DAT");
  ASSERT_EQ(ship.size(), 6u);
  EXPECT_EQ(ship[0].substr(0, 28), " S123       48.250   -86.750");
  const auto edge = readlines(tmp / "stn" / "MXLO1.DAT");
  ASSERT_EQ(edge.size(), 6u);
  EXPECT_EQ(edge[0].substr(0, 28), " XLO1       45.000   -94.000");
  EXPECT_EQ(edge[5], "   4   5   6");
}

TEST(StationFileContract, TaldrinGathersEveryStationFileWritten) {
  TempDir tmp;
  const auto names = convertboxstations(tmp);
  ASSERT_EQ(testsupport::runprogram("taldrin", {}, tmp / "stn", tmp / "console.txt"), 0);
  std::string expected;
  for (const char* pattern : {"E*.STN", "M*.STN"}) {
    for (const std::string& n : basin::paths::listfiles(tmp / "stn", pattern)) {
      expected += "$\r\n";
      for (const std::string& line : readlines(tmp / "stn" / n)) expected += rec(line);
    }
  }
  EXPECT_EQ(readfile(tmp / "stn" / "EVTP.DAT"), expected);
  EXPECT_EQ(expected.size(), 34u * 3u + 34u * 3u * 152u);  // "$", header, two days each
}
