#include "tarv/shell/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/startfixture.h"
#include "testsupport/inchild.h"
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

// A settings file or configuration file that is no file of its kind is not
// read, and the start names it and says why: a FIFO (whose reading would
// wait for a writer for ever), a device (read without end), a file larger
// than any of its kind, a folder (named as what it is, not as "no existing
// file"). A stored configuration that was not read is not
// saved over at close; one named on the command line closes the window.
// Each start runs in a child, so that a wait fails the case.
TEST(StartUp, FilesThatAreNotReadAreNamedAndNotUsed) {
  if (const std::string why = testsupport::unboundable(std::size_t{256} << 20); !why.empty()) GTEST_SKIP() << why;
  enum class Put { fifo, zero, large, folder };
  const auto place = [](const fs::path& at, Put what, const std::string& text) {
    fs::create_directories(at.parent_path());
    switch (what) {
      case Put::fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
      case Put::zero: fs::create_symlink("/dev/zero", at); break;
      case Put::large: testsupport::writefile(at, text + std::string(tarv::MaxSettingsFileBytes + 1 - text.size(), '\n')); break;
      case Put::folder: fs::create_directories(at); break;
    }
  };
  const std::string settingsfile = "The settings file ";
  const std::string settingsunused = ", so the configuration file it names was not used.\n";
  const std::string putback = "Put the settings file itself in its place, or name another file in TARV_SETTINGS_FILE.";
  const struct {
    const char* name;
    bool settings;  // the settings file, else a configuration file
    Put what;
    bool onthecommandline;
  } cases[] = {
      {"settings FIFO", true, Put::fifo, false},
      {"settings device", true, Put::zero, false},
      {"settings too large", true, Put::large, false},
      {"stored configuration FIFO", false, Put::fifo, false},
      {"stored configuration too large", false, Put::large, false},
      {"command-line configuration too large", false, Put::large, true},
      {"command-line configuration FIFO", false, Put::fifo, true},
      {"command-line configuration device", false, Put::zero, true},
      {"settings folder", true, Put::folder, false},
      {"stored configuration folder", false, Put::folder, false},
      {"command-line configuration folder", false, Put::folder, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartFixture s;
    const fs::path cfg = s.tmp / "odd.cfg";
    const std::string named = "[Tarv]\nConfigFile=" + cfg.string() + "\n";
    if (c.settings) {
      writecfg(s.f, cfg, "Spring");
      place(s.store.file(), c.what, named);
    } else {
      place(cfg, c.what, "CFGNAME=Big\r\n");
      if (!c.onthecommandline) place(s.store.file(), Put::large, named), fs::resize_file(s.store.file(), named.size());
    }
    const testsupport::ChildOutcome o = testsupport::inchild(
        [&] {
          const tarv::TStartup r = c.onthecommandline ? s.start({"odd.cfg", "AUTOFCST"}) : s.start({});
          std::string seen = std::string(r.CloseAtOnce ? "closes" : "goes on") + ", " +
                             (s.g.SaveCfgAtClose ? "saves" : "does not save") + ", name \"" + s.g.ConfigFileName + "\", " +
                             s.g.GlobalCfgInfo.Dirs.CfgName;
          for (const std::string& d : s.dialogs.shown) seen += "\n" + d;
          for (const std::string& e : s.errors) seen += "\nerror: " + e;
          return seen;
        },
        std::size_t{256} << 20);
    std::string expected;
    if (c.settings) {
      const std::string why = c.what == Put::large    ? " is larger than 1 MB, which no settings file is"
                              : c.what == Put::folder ? " is a folder, not a settings file"
                                                      : " is not a regular file";
      expected = "goes on, saves, name \"\", \nerror: " + settingsfile + s.store.file().string() + why +
                 settingsunused + putback;
    } else if ((c.what == Put::fifo || c.what == Put::folder) && !c.onthecommandline) {
      // Not a file: no configuration at all.
      expected = "goes on, saves, name \"\", ";
    } else {
      const std::string refused =
          "\nerror: The configuration file " + cfg.string() +
          (c.what == Put::large    ? " is larger than 1 MB, which no configuration file is, so it was not read."
           : c.what == Put::folder ? " is a folder, not a configuration file, so it was not read."
                                   : " is not a regular file, so it was not read.");
      expected = c.onthecommandline ? "closes, does not save, name \"\", " + refused
                                    : "goes on, does not save, name \"" + cfg.string() + "\", " + refused;
    }
    EXPECT_TRUE(o.returned) << o.text;
    EXPECT_EQ(o.text, expected);
  }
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
