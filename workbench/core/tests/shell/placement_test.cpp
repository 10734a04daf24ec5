/*
 * Checks how the main window's placement is worked out from the configuration's window section,
 * and how a stored placement and the last active page survive writing and reading the
 * configuration file. It also checks that moving the splitter sets the top panel height and marks
 * the configuration to be saved at close.
 */
#include "tarv/shell/placement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/startfixture.h"

namespace {

using namespace shelltest;

TEST(Placement, FromTheConfigurationWithinTheWindowsLimits) {
  struct Case {
    std::int32_t w, h, panel, bar;
    // The last two placement fields are the status bar message width, then the top panel height.
    tarv::TPlacement want;
  };
  // Width and height are raised to at least 475 and 565. A panel height outside 250..999, or a
  // negative bar width, becomes 0: 249 and 1000 give 0, while 250 and 999 stay.
  const std::vector<Case> cases = {
      {0, 0, 0, 0, {0, 0, 475, 565, tarv::TWindowState::wsNormal, 0, 0}},
      {800, 700, 300, 500, {0, 0, 800, 700, tarv::TWindowState::wsNormal, 500, 300}},
      {400, 600, 249, -3, {0, 0, 475, 600, tarv::TWindowState::wsNormal, 0, 0}},
      {700, 564, 250, 30, {0, 0, 700, 565, tarv::TWindowState::wsNormal, 30, 250}},
      {700, 1200, 999, 40, {0, 0, 700, 1200, tarv::TWindowState::wsNormal, 40, 999}},
      {700, 1200, 1000, 40, {0, 0, 700, 1200, tarv::TWindowState::wsNormal, 40, 0}},
  };
  for (const Case& c : cases) {
    tarv::TMyCfgInfo cfg;
    cfg.Window.MainWinWidth = c.w;
    cfg.Window.MainWinHeight = c.h;
    cfg.Window.TopPanelHeight = c.panel;
    cfg.Window.StatusBarMsgWidth = c.bar;
    EXPECT_EQ(tarv::PlacementFromCfg(cfg.Window), c.want) << c.w << " " << c.h << " " << c.panel;
  }
}

TEST(Placement, StoredPlacementAndLastPageComeBackThroughTheConfigurationFile) {
  testsupport::TempDir tmp;
  tarv::TCfgFile f = cfgfile(tmp);
  const tarv::TPlacement p{30, 40, 900, 700, tarv::TWindowState::wsMaximized, 420, 380};
  for (TMyActiveWindow page : {TMyActiveWindow::AWNone, TMyActiveWindow::AWStation, TMyActiveWindow::AWOutlook,
                               TMyActiveWindow::AWSimFile, TMyActiveWindow::AWForecast, TMyActiveWindow::AWView}) {
    tarv::TMyCfgInfo out;
    tarv::StorePlacement(out.Window, p, page);
    ASSERT_TRUE(f.WriteCfgFile(tmp / "Tarv.CFG", out));
    tarv::TMyCfgInfo in;
    ASSERT_TRUE(f.ReadCfgFile(tmp / "Tarv.CFG", in));
    EXPECT_EQ(tarv::PlacementFromCfg(in.Window), p);
    EXPECT_EQ(in.Window.MainActiveWindow, page);
  }
  // The file is read after the last pass, so it holds the view page; each key ends in CRLF.
  const std::string text = testsupport::readfile(tmp / "Tarv.CFG");
  for (const char* line : {"MainWinPosLeft=30\r\n", "MainWinPosTop=40\r\n", "MainWinWidth=900\r\n",
                           "MainWinHeight=700\r\n", "TopPanelHeight=380\r\n", "MainWinState=maximized\r\n",
                           "MainActiveWin=view\r\n", "StatBarMsgWidth=420\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST(Placement, MovingTheSplitterKeepsThePageAreaAndSavesAtClose) {
  tarv::TMyGlobal g;
  g.SaveCfgAtClose = false;
  // 120 is below the panel minimum, so it is raised to 250.
  EXPECT_EQ(tarv::Splitter1Moved(g, 120), 250);
  EXPECT_EQ(g.GlobalCfgInfo.Window.TopPanelHeight, 250);
  EXPECT_TRUE(g.SaveCfgAtClose);
  EXPECT_EQ(tarv::Splitter1Moved(g, 431), 431);
  EXPECT_EQ(g.GlobalCfgInfo.Window.TopPanelHeight, 431);
}

}  // namespace
