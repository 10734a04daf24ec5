// The workbench's files of the demo tree: Tarv.CFG as the workbench reads
// it back, and the MCC-format station input with its stations inside the
// search boxes of the lakes the tree holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/demotree.h"
#include "tarv/config/cfgfile.h"
#include "tarv/config/settings.h"
#include "tarv/station/mkstnthread.h"
#include "tarv/forecast/simframe.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

namespace {

TEST(WorkbenchFiles, ConfigurationAndStationInputFitTheTree) {
  testsupport::TempDir tmp;
  const fs::path top = tmp / "t";
  const demo::Settings s = demo::twolakes();
  demo::generate(top, s);

  tarv::TCfgFileEnv env;
  std::vector<std::string> errors;
  env.ErrorDialog = [&](const std::string& m) { errors.push_back(m); };
  env.CredentialsFile = top / tarv::CredentialsFileLeaf;
  tarv::TCfgFile reader(env);
  tarv::TMyCfgInfo c;
  ASSERT_TRUE(reader.ReadCfgFile(top / tarv::DefaultConfigFileName, c));
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_EQ(c.Dirs.LakeDirs[1].Text(), (top / "SUP").string());
  EXPECT_EQ(c.Dirs.LakeDirs[6].Text(), (top / "ERI").string());
  EXPECT_EQ(c.Dirs.LakeDirs[2].Text(), "");
  EXPECT_EQ(c.Dirs.LakeDirs[9].Text(), (top / demo::leveldirname).string());
  for (int l = 1; l <= 7; ++l) {
    const bool in = l == 1 || l == 6;
    EXPECT_EQ(c.Simulate.SimFileLakesOn[l], in) << l;
    EXPECT_EQ(c.Station.StnDoLake[l], in) << l;
  }
  EXPECT_EQ(c.Simulate.SimFileFcstStart, "06/01/2020");
  EXPECT_EQ(c.Simulate.SimFileFcstLen, 12);
  EXPECT_EQ(c.Station.StnMCCFile.Text(), (top / demo::stationdirname / demo::mccname).string());
  EXPECT_TRUE(c.Station.AddToTarv);
  // What the demo does not choose keeps the configuration's default: white
  // graphs, not black on black.
  EXPECT_EQ(c.Plot.PlotInfo.ColorDesk, 16777215);
  EXPECT_EQ(c.Plot.PlotInfo.ColorBG, 16777215);
  EXPECT_EQ(c.Plot.PlotInfo.ColorRec, 65280);
  // The scenario years, each at its own place from 1948.
  std::vector<int32_t> chosen;
  for (std::size_t p = 0; p < c.Simulate.SimFileYearsToUse.size(); ++p) {
    if (c.Simulate.SimFileYearsToUse[p] == 'Y') chosen.push_back(tarv::SimYearBase + 1 + static_cast<int32_t>(p));
  }
  EXPECT_EQ(chosen, s.scenarioyears());
  EXPECT_EQ(c.Simulate.SimFileYearsToUse.find('?'), 0u);  // 1948 is before the history

  // Per lake three stations, each inside the lake's box (longitudes west
  // positive in the input), with one line a day before the forecast start.
  tarv::TLLBoxArray lat, lon;
  tarv::FillStationSearchBoxes(lat, lon);
  const std::vector<std::string> lines = testsupport::readlines(top / demo::stationdirname / demo::mccname);
  int headers = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "$") continue;
    ASSERT_LT(i + 1, lines.size());
    const std::string& h = lines[i + 1];
    ASSERT_GE(h.size(), 32u) << h;
    EXPECT_EQ(h.substr(14, 1), ".") << h;
    EXPECT_EQ(h.substr(24, 1), ".") << h;
    const int lake = h.substr(5, 3) == "SUP" ? 1 : 6;
    const double la = std::stod(h.substr(11, 7));
    const double lo = -std::stod(h.substr(21, 7));
    EXPECT_TRUE(la > lat[lake][1] && la < lat[lake][2]) << h;
    EXPECT_TRUE(lo > lon[lake][1] && lo < lon[lake][2]) << h;
    const bool evap = h[8] == 'E';
    for (int d = 0; d < demo::stationdays; ++d) {
      ASSERT_LT(i + 2 + static_cast<std::size_t>(d), lines.size());
      EXPECT_EQ(lines[i + 2 + static_cast<std::size_t>(d)].size(), evap ? 27u : 23u);
    }
    EXPECT_EQ(lines[i + 2 + demo::stationdays - 1].substr(0, 11), " 31  5 2020");
    ++headers;
  }
  EXPECT_EQ(headers, 6);
}

}  // namespace
