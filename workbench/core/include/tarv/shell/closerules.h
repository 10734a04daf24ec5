// The close of the main window: whether a close request is taken, and what
// is written when the window closes.
//
// The configuration goes back to the file it came from; when no existing
// file was named it goes to Tarv.CFG in the user's configuration folder
// (beside the settings store), never beside the program. The store then
// names that file.
#pragma once

#include <string_view>

#include "tarv/common/myglobal.h"
#include "tarv/config/cfgfile.h"
#include "tarv/config/settings.h"

namespace tarv {

inline constexpr std::string_view CloseIsDangerousMessage =
    "Closing the form right now would be dangerous due to\nthe operations in progress.  Wait until it is "
    "finished.";

enum class TCloseAction {
  Close,        // the window closes
  Refuse,       // CloseIsDangerousMessage; the window stays
  StopAndWait,  // the workers are asked to stop; the window closes when they have ended
};

// The close request: in automatic mode the window may always close; else a
// station run in progress (OkToClose False) refuses it. A worker that runs
// is asked to stop and waited for with the event loop running.
TCloseAction CloseQueryAction(bool AutoRun, bool OkToClose, bool WorkerRunning);

// The close's writing, when SaveCfgAtClose holds: the store's "ConfigFile"
// (a name that is no existing file becomes DefaultConfigFile first), then
// the configuration file, unless WriteCfg is false (its tree is another
// run's). False when nothing was written or a write failed.
bool SaveAtClose(TMyGlobal& Global, TCfgFile& CfgFile, const SettingsStore& Store, bool WriteCfg = true);

}  // namespace tarv
