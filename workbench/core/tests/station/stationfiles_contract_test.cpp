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

// Station files of the box stations (every type letter among them) in dir,
// their ids lengthened as far as a station file carries them: ten
// characters for types N and S, nine for U, C and X, whose type letter takes
// a column of its own (the conversion skips such a station with ten). Every
// name is then 15 characters long, as long as the workbench's names run.
std::vector<std::string> convertboxstations(const TempDir& tmp) {
  std::vector<testsupport::MccStation> stations = testsupport::mccboxstations(pagestationboxes());
  for (testsupport::MccStation& s : stations) {
    const char type = tarv::StationTypeLetter(s.id);
    const std::size_t width = type == 'N' || type == 'S' ? 10 : 9;
    s.id += std::string("ABCDEFGHIJ").substr(0, width - s.id.size());
  }
  testsupport::writemcc(tmp / "IN.MCC", stations);
  tarv::StationFileJob job{tmp / "IN.MCC", (tmp / "stn").string(), true, true};
  fs::create_directory(tmp / "stn");
  const auto r = tarv::CreateStationFiles(
      job, [](const std::string&) {}, [] { return false; });
  EXPECT_EQ(r, tarv::ConversionResult::Done);
  const std::vector<std::string> names = basin::paths::listfiles(tmp / "stn", "*.STN");
  for (const std::string& n : names) EXPECT_EQ(n.size(), 15u) << n;
  return names;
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
  // The daily data file keeps seven characters of the id.
  const auto sup = readlines(tmp / "stn" / "EU0123ABCDE.DAT");
  ASSERT_EQ(sup.size(), 6u);
  EXPECT_EQ(sup[0].substr(0, 28), " U0123AB    48.250   -86.750");
  EXPECT_EQ(sup[3], "        2");
  EXPECT_EQ(sup[4], "   1   2   3   4");
  const auto ship = readlines(tmp / "stn" / "ES123ABCDEF.DAT");
  ASSERT_EQ(ship.size(), 6u);
  EXPECT_EQ(ship[0].substr(0, 28), " S123ABC    48.250   -86.750");
  const auto edge = readlines(tmp / "stn" / "MXLO1ABCDEF.DAT");
  ASSERT_EQ(edge.size(), 6u);
  EXPECT_EQ(edge[0].substr(0, 28), " XLO1ABC    45.000   -94.000");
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
