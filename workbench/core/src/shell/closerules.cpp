/*
 * Decides what a close request does, and writes the configuration on closing when the settings
 * call for it.
 */
#include "tarv/shell/closerules.h"

#include <filesystem>
#include <system_error>

#include "tarv/shell/startup.h"

namespace fs = std::filesystem;

namespace tarv {

TCloseAction CloseQueryAction(bool AutoRun, bool OkToClose, bool WorkerRunning) {
  // Closing is refused only outside an auto run while closing is not allowed; otherwise a running
  // worker is stopped and waited for first.
  if (!AutoRun && !OkToClose) return TCloseAction::Refuse;
  return WorkerRunning ? TCloseAction::StopAndWait : TCloseAction::Close;
}

bool SaveAtClose(TMyGlobal& Global, TCfgFile& CfgFile, const SettingsStore& Store, bool WriteCfg) {
  if (!Global.SaveCfgAtClose) return false;
  const fs::path fallback = DefaultConfigFile(Store);
  bool ok = !fallback.empty() && registerconfigfile(Store, Global.ConfigFileName, fallback.parent_path());
  // Registering above has already happened; with no file name, or with WriteCfg false, the result
  // is false anyway.
  if (Global.ConfigFileName.empty() || !WriteCfg) return false;
  // The user's configuration folder may not exist yet.
  std::error_code ec;
  const fs::path folder = fs::path(Global.ConfigFileName).parent_path();
  // A failure here is only recorded in ec; the write below then reports it.
  if (!folder.empty()) fs::create_directories(folder, ec);
  // The write comes first, so it runs even after registering failed, but a failed registration
  // still makes the result false.
  ok = CfgFile.WriteCfgFile(Global.ConfigFileName, Global.GlobalCfgInfo) && ok;
  return ok;
}

}  // namespace tarv
