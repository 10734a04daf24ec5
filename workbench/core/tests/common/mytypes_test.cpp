/*
 * Pins the lake lookup tables, the ordinals of several enumerations, the two clearing helpers and
 * the thread-shared state of TMyGlobal. The clearing tests rely on the records' own equality
 * operators. A record is filled field by field, cleared, and compared whole with a default record
 * on which only the surviving fields are set, so any field that ClearCfgInfo newly keeps or newly
 * drops fails the comparison. The threading test runs a writer thread against a reader loop on one
 * TMyGlobal and checks that every read yields a whole string that was set.
 */
#include <gtest/gtest.h>

#include "tarv/common/myglobal.h"
#include "tarv/common/mytypes.h"

namespace tarv {
namespace {

// The short names are blank-padded to the nine characters of "St. Clair" and "Mic-Huron" ("Huron"
// plus four blanks), and the full names to twenty ("Georgian Bay" plus eight blanks), so each
// entry of a table has one width.
TEST(LakeTables, WorkbenchOwnSpellings) {
  EXPECT_EQ(LakeCode[6], "ERI");
  EXPECT_EQ(LakeName10[5], "St. Clair");
  EXPECT_EQ(LakeName10[8], "Mic-Huron");
  EXPECT_EQ(LakeName10[3], "Huron    ");
  EXPECT_EQ(FullLakeName[8], "Lake Michigan-Huron ");
  EXPECT_EQ(FullLakeName[4], "Georgian Bay        ");
  EXPECT_EQ(LkSubbasins[1], 22);
  EXPECT_EQ(LkSubbasins[8], -1);
}

// undefinedDT sits right after the last real data type, so its ordinal equals NumDataTypes and a
// loop from 0 to NumDataTypes - 1 covers the real types only; the other ordinals are fixed so that
// a reordering of any of these enumerations fails here.
TEST(LakeTables, EnumerationOrdinals) {
  EXPECT_EQ(static_cast<int>(TMyActiveWindow::AWView), 5);
  EXPECT_EQ(static_cast<int>(TStationFileSrc::FSFTP), 2);
  EXPECT_EQ(static_cast<int>(TMyPlotLineType::LT_Undefined), 10);
  EXPECT_EQ(static_cast<int>(TMyPlotLineType::LT_MedThick), 5);
  EXPECT_EQ(static_cast<int>(TMyPlotFileType::pftUndefined), 4);
  EXPECT_EQ(static_cast<int>(TDataType::undefinedDT), NumDataTypes);
  EXPECT_EQ(static_cast<int>(TDataInterval::undefinedDI), 5);
}

// Every group of the record is touched, including high indices such as LakeDirs[11] and
// FTPInfoArr[25], so the comparison below covers the arrays as well as the scalar fields.
TEST(ClearCfgInfo, ClearsTheRunSettingsAndKeepsTheRest) {
  TMyCfgInfo cfg;
  cfg.Dirs.CfgName = "mine";
  cfg.Dirs.LakeDirs[1] = tarv::CfgPath("/lakes/sup/");
  cfg.Dirs.LakeDirs[11] = tarv::CfgPath("/x/");
  cfg.Station.StnDatSrc = "ftp";
  cfg.Ftp.FTPInfoArr[25].Password = "p";
  cfg.Ftp.FTPInfoArr[25].FilesDone = 3;
  cfg.Ftp.FTPInfoNow.HostName = "h";
  cfg.Ftp.FTPEntries = 4;
  cfg.Ftp.FTPEntryNum = 2;
  cfg.Station.StnClearDest = true;
  cfg.Station.StnDoRun = cfg.Station.StnDoEvap = cfg.Station.DelStnFiles = cfg.Station.AddToTarv = true;
  cfg.Station.StnDoLake[7] = true;
  cfg.Forecast.FcsDoLake[1] = true;
  cfg.Forecast.SimFileSrc[3] = "Create file";
  cfg.Forecast.FcsSimFile[7] = "SIMULATE";
  cfg.Simulate.SimFileLakesOn[2] = true;
  cfg.Simulate.SimFileFcstStart = "EndOfProvisionalData";
  cfg.Simulate.SimFileOtlkStart = "MatchFcstStart";
  cfg.Simulate.SimFileFcstLen = 12;
  cfg.Simulate.SimFileYearsToUse = "YYN?";
  cfg.Window.MainWinPosLeft = cfg.Window.MainWinPosTop = 50;
  cfg.Window.MainWinWidth = cfg.Window.MainWinHeight = 600;
  cfg.Window.MainWinState = TWindowState::wsMaximized;
  cfg.Window.MainActiveWindow = TMyActiveWindow::AWView;
  cfg.Window.TopPanelHeight = 300;
  cfg.Window.StatusBarMsgWidth = 200;
  cfg.Station.StnFormPageNum = 2;
  cfg.Simulate.SimFormPageNum = 1;
  cfg.Forecast.FcstColWidths = {1, 2, 3, 4, 5};
  cfg.Plot.PlotLeftPaneWidth = 90;
  cfg.Plot.PlotInfo.LakeName = "Lake Erie";
  cfg.Plot.PlotInfo.DataType = TDataType::nbs;
  cfg.Plot.PlotInfo.ColorOtlk[9] = 0x123456;
  cfg.Plot.PlotInfo.LineStyleLTMean = TMyPlotLineType::LT_Dot;

  TMyCfgInfo expect;  // what must survive, on an otherwise cleared record
  expect.Station.StnClearDest = true;
  expect.Simulate.SimFileLakesOn = cfg.Simulate.SimFileLakesOn;
  expect.Simulate.SimFileFcstStart = cfg.Simulate.SimFileFcstStart;
  expect.Simulate.SimFileOtlkStart = cfg.Simulate.SimFileOtlkStart;
  expect.Simulate.SimFileFcstLen = 12;
  expect.Simulate.SimFileYearsToUse = cfg.Simulate.SimFileYearsToUse;
  // The main window's width and height end at 1, not at the 600 set above, while its position,
  // state and active window return to the defaults.
  expect.Window.MainWinWidth = expect.Window.MainWinHeight = 1;
  expect.Window.TopPanelHeight = 300;
  expect.Window.StatusBarMsgWidth = 200;
  expect.Simulate.SimFormPageNum = 1;
  expect.Forecast.FcstColWidths = cfg.Forecast.FcstColWidths;
  expect.Plot.PlotLeftPaneWidth = 90;
  // The whole plot description survives, including the outlook colour and the line style set
  // above.
  expect.Plot.PlotInfo = cfg.Plot.PlotInfo;

  ClearCfgInfo(cfg);
  EXPECT_EQ(cfg, expect);
}

TEST(ClearFtpInfo, EmptiesEveryField) {
  // The aggregate fills the five strings, the CfgPath and the trailing integer in member order, so
  // each member starts non-empty and the comparison with a value-initialized record shows that
  // each one is reset.
  TMyFtpInfo f{"a", "b", "c", "d", "e", CfgPath("f"), 7};
  ClearFtpInfo(f);
  EXPECT_EQ(f, TMyFtpInfo{});
}

}  // namespace
}  // namespace tarv

#include <thread>
#include <vector>

namespace tarv {
namespace {

// The reader loop accepts only the empty start value or one of the two whole strings, so a torn or
// half-copied string would show up as a failed expectation.
TEST(TMyGlobal, DirToRunInIsSharedBetweenThreads) {
  TMyGlobal g;
  EXPECT_EQ(g.DirToRunIn.get(), "");
  EXPECT_TRUE(g.FinishedProcessingFcst.load());
  std::vector<std::string> dirs{"/lakes/superior/", "/l/e/"};
  std::thread writer([&] {
    // With 2000 writes alternating between the two directories, the last one (i = 1999, 1999 % 2 =
    // 1) leaves dirs[1], which the check after the join expects.
    for (int i = 0; i < 2000; ++i) g.DirToRunIn.set(dirs[static_cast<std::size_t>(i % 2)]);
    g.ErrorCondition = true;
  });
  for (int i = 0; i < 2000; ++i) {
    const std::string d = g.DirToRunIn.get();
    EXPECT_TRUE(d.empty() || d == dirs[0] || d == dirs[1]) << d;
  }
  // join orders the writer's last set and its ErrorCondition store before the checks below, so
  // those checks see the final values.
  writer.join();
  EXPECT_TRUE(g.ErrorCondition.load());
  EXPECT_EQ(g.DirToRunIn.get(), dirs[1]);
}

}  // namespace
}  // namespace tarv
