#include "tarv/common/myglobal.h"

#include "basin/vorneutil_text.h"
#include "common/textcase.h"

namespace tarv {

using detail::sametextnocase;

void ClearFtpInfo(TMyFtpInfo& FtpInfo) {
  FtpInfo.CfgName.clear();
  FtpInfo.HostName.clear();
  FtpInfo.UserName.clear();
  FtpInfo.Password.clear();
  FtpInfo.FileList.clear();
  FtpInfo.SaveAs.clear();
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

namespace {
int lakenumin(const auto& Table, std::string_view LkName) {
  const std::string_view want = vorneutil::stripped(LkName);
  for (int i = 1; i <= NumLakes; ++i) {
    if (sametextnocase(vorneutil::stripped(Table[static_cast<std::size_t>(i)]), want)) return i;
  }
  return 0;
}
}  // namespace

int TrimmedLakeNameToLakeNum(std::string_view LkName) { return lakenumin(FullLakeName, LkName); }

int PlotLakeNameToLakeNum(std::string_view LkName) { return lakenumin(LakeName10, LkName); }

}  // namespace tarv
