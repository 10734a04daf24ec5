#include "tarv/common/myglobal.h"

namespace tarv {

void ClearFtpInfo(TMyFtpInfo& FtpInfo) {
  FtpInfo.CfgName.clear();
  FtpInfo.HostName.clear();
  FtpInfo.UserName.clear();
  FtpInfo.Password.clear();
  FtpInfo.FileList.clear();
  FtpInfo.SaveAs = {};
  FtpInfo.FilesDone = 0;
}

void ClearCfgInfo(TMyCfgInfo& CfgInfo) {
  CfgInfo.Dirs = CfgDirectories{};
  // The station part: all but StnClearDest.
  const bool cleardest = CfgInfo.Station.StnClearDest;
  CfgInfo.Station = CfgStation{};
  CfgInfo.Station.StnClearDest = cleardest;
  CfgInfo.Ftp = CfgFtp{};
  // The forecast part: all but the grid's widths.
  for (auto& s : CfgInfo.Forecast.SimFileSrc) s.clear();
  for (auto& s : CfgInfo.Forecast.FcsSimFile) s.clear();
  CfgInfo.Forecast.FcsDoLake.fill(false);
  // The window part: the placement, not the inner sizes.
  CfgInfo.Window.MainWinPosLeft = 0;
  CfgInfo.Window.MainWinPosTop = 0;
  CfgInfo.Window.MainWinWidth = 1;
  CfgInfo.Window.MainWinHeight = 1;
  CfgInfo.Window.MainWinState = TWindowState::wsNormal;
  CfgInfo.Window.MainActiveWindow = TMyActiveWindow::AWNone;
}

}  // namespace tarv
