// MyGlobal: the workbench's shared state and the routines that clear its
// configuration records.
#pragma once

#include <string_view>

#include "tarv/mytypes.h"

namespace tarv {

// The six texts become empty, FilesDone 0.
void ClearFtpInfo(TMyFtpInfo& FtpInfo);

// Empties the texts of the configuration, the FTP entries and the lake
// selections, and resets the window placement (0, 0, 1 x 1, normal, no
// page). FTPCfg, StnClearDest, the SIMULATE page's settings, the panel,
// status-bar and grid sizes, SimFormPageNum, PlotLeftPaneWidth and PlotInfo
// keep their values.
void ClearCfgInfo(TMyCfgInfo& CfgInfo);

// Lake number 1..8 whose full name equals LkName, both without surrounding
// blanks and compared without regard to case; 0 when none does.
int FullLakeNameToLakeNum(std::string_view LkName);

}  // namespace tarv
