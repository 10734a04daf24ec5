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
  CfgInfo.CfgName.clear();
  for (auto& d : CfgInfo.LakeDirs) d.clear();
  CfgInfo.StnDatSrc.clear();
  CfgInfo.StnSrcDir.clear();
  CfgInfo.StnMCCFile.clear();
  CfgInfo.FTPHost.clear();
  CfgInfo.User.clear();
  CfgInfo.Pass.clear();
  CfgInfo.FileList.clear();
  CfgInfo.SaveAs.clear();
  CfgInfo.StnDestDir.clear();
  CfgInfo.ZipDestDir.clear();
  for (auto& s : CfgInfo.SimFileSrc) s.clear();
  for (auto& s : CfgInfo.FcsSimFile) s.clear();
  ClearFtpInfo(CfgInfo.FTPInfoNow);
  for (auto& f : CfgInfo.FTPInfoArr) ClearFtpInfo(f);
  CfgInfo.FTPEntries = 0;
  CfgInfo.FTPEntryNum = 0;
  CfgInfo.StnDoRun = false;
  CfgInfo.StnDoEvap = false;
  CfgInfo.DelStnFiles = false;
  CfgInfo.AddToTarv = false;
  CfgInfo.StnDoLake.fill(false);
  CfgInfo.FcsDoLake.fill(false);
  CfgInfo.MainWinPosLeft = 0;
  CfgInfo.MainWinPosTop = 0;
  CfgInfo.MainWinWidth = 1;
  CfgInfo.MainWinHeight = 1;
  CfgInfo.MainWinState = TWindowState::wsNormal;
  CfgInfo.MainActiveWindow = TMyActiveWindow::AWNone;
  CfgInfo.StnFormPageNum = 0;
}

int FullLakeNameToLakeNum(std::string_view LkName) {
  const std::string_view want = vorneutil::stripped(LkName);
  for (int i = 1; i <= NumLakes; ++i) {
    if (sametextnocase(vorneutil::stripped(FullLakeName[static_cast<std::size_t>(i)]), want)) return i;
  }
  return 0;
}

}  // namespace tarv
