#include "tarv/shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/startfixture.h"
#include "tarv/shell/closerules.h"

namespace {

using namespace shelltest;

TEST(StartUp, WithoutArgumentsTheStoreNamesTheConfiguration) {
  StartFixture s;
  // Nothing in the store: nothing read, the configuration goes back at close.
  tarv::TStartup r = s.start({});
  EXPECT_FALSE(r.HasArgs);
  EXPECT_FALSE(r.CloseAtOnce);
  EXPECT_TRUE(s.g.ConfigFileName.empty());
  EXPECT_TRUE(s.g.SaveCfgAtClose);
  // No file read: every setting has its default (white graphs, not black).
  EXPECT_EQ(s.g.GlobalCfgInfo.Window.MainWinWidth, 475);
  EXPECT_EQ(s.g.GlobalCfgInfo.Plot.PlotInfo.ColorDesk, 16777215);
  EXPECT_FALSE(fs::exists(s.store.file()));  // reading creates nothing

  // The store names an existing file: it is read.
  writecfg(s.f, s.tmp / "spring.cfg", "Spring");
  ASSERT_TRUE(s.store.setconfigfile((s.tmp / "spring.cfg").string()));
  r = s.start({});
  EXPECT_EQ(s.g.ConfigFileName, (s.tmp / "spring.cfg").string());
  EXPECT_EQ(s.g.GlobalCfgInfo.Dirs.CfgName, "Spring");
  EXPECT_EQ(s.g.GlobalCfgInfo.Window.MainActiveWindow, TMyActiveWindow::AWSimFile);
  EXPECT_TRUE(s.g.SaveCfgAtClose);
  EXPECT_TRUE(s.dialogs.shown.empty());
}

TEST(StartUp, CommandLineConfigurationIsReadOverTheStoresAndMadeAbsolute) {
  StartFixture s;
  writecfg(s.f, s.tmp / "spring.cfg", "Spring");
  ASSERT_TRUE(s.store.setconfigfile((s.tmp / "spring.cfg").string()));
  fs::create_directories(s.tmp / "run");
  writecfg(s.f, s.tmp / "run" / "fall.cfg", "Fall");

  const tarv::TStartup r = s.start({"run/fall.cfg"});
  EXPECT_TRUE(r.HasArgs);
  EXPECT_FALSE(r.CloseAtOnce);
  EXPECT_EQ(s.g.ConfigFileName, (s.tmp / "run" / "fall.cfg").string());
  EXPECT_TRUE(fs::path(s.g.ConfigFileName).is_absolute());
  EXPECT_EQ(s.g.GlobalCfgInfo.Dirs.CfgName, "Fall");
  // Neither the file nor the store is written back at close.
  EXPECT_FALSE(s.g.SaveCfgAtClose);
  EXPECT_FALSE(tarv::SaveAtClose(s.g, s.f, s.store));
  EXPECT_EQ(s.store.configfile(), (s.tmp / "spring.cfg").string());
}

TEST(StartUp, AutoPlotWithoutALakeTakesThePlotSettingsLake) {
  // The plot page writes its lake as the lake's short name ("Erie     "):
  // AUTOPLOT alone plots that lake, not the first of the list.
  struct Case {
    const char* plotlake;
    const char* code;
  } cases[] = {{"Erie     ", "ERI"}, {"st. clair", "STC"}, {"SUPERIOR", "SUP"}, {"Lake Erie", "xxx"}};
  for (const Case& c : cases) {
    StartFixture s;
    tarv::TMyCfgInfo cfg;
    cfg.Dirs.CfgName = "Plots";
    cfg.Plot.PlotInfo.LakeName = c.plotlake;
    // The lake is taken from the configuration the store names, read
    // before the command line's.
    ASSERT_TRUE(s.f.WriteCfgFile(s.tmp / "plots.cfg", cfg));
    ASSERT_TRUE(s.store.setconfigfile((s.tmp / "plots.cfg").string()));
    const tarv::TStartup r = s.start({"plots.cfg", "AUTOPLOT"});
    EXPECT_EQ(r.Cmd.LakeToAutoPlot, c.code) << c.plotlake;
    EXPECT_EQ(r.LakePlottingNow, c.code) << c.plotlake;
  }
}

TEST(StartUp, ArgumentsWithoutAnExistingFileCloseAtOnce) {
  {
    StartFixture s;
    const tarv::TStartup r = s.start({"nothing.cfg"});
    EXPECT_TRUE(r.CloseAtOnce);
    EXPECT_FALSE(s.g.SaveCfgAtClose);
    EXPECT_EQ(s.dialogs.shown,
              Lines{"message: Error attempting to run Tarv.\nNo valid configuration file specified."});
  }
  {
    // The automatic mode closes without a word.
    StartFixture s;
    const tarv::TStartup r = s.start({"AUTOSTN"});
    EXPECT_TRUE(r.CloseAtOnce);
    EXPECT_TRUE(r.Cmd.AutoRun());
    EXPECT_FALSE(s.g.SaveCfgAtClose);
    EXPECT_TRUE(s.dialogs.shown.empty());
  }
}

}  // namespace
