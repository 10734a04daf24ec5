#include "tarv/shell/startup.h"

#include <cstdio>

#include "tarv/common/lakenames.h"


namespace fs = std::filesystem;

namespace tarv {

fs::path DefaultConfigFile(const SettingsStore& Store) {
  if (Store.file().empty()) return {};
  return Store.file().parent_path() / DefaultConfigFileName;
}

fs::path ConfigFolder(const std::string& ConfigFileName, const SettingsStore& Store) {
  if (!ConfigFileName.empty()) return fs::path(ConfigFileName).parent_path();
  const fs::path d = DefaultConfigFile(Store);
  return d.empty() ? fs::path() : d.parent_path();
}

TStartup StartUp(TMyGlobal& Global, TCfgFile& CfgFile, const SettingsStore& Store, Dialogs& Dlgs,
                 const std::vector<std::string>& Args, const fs::path& Cwd) {
  Global.ErrorCondition = false;
  Global.OkToClose = true;
  Global.SaveCfgAtClose = true;
  Global.FinishedProcessingStn = true;
  Global.FinishedProcessingFcst = true;
  Global.FinishedProcessingPlot = true;

  TStartup s;
  // Until a configuration is read, every setting has its default (a first
  // start without any configuration draws white graphs, not black ones).
  CfgFile.ReadDefaults(Global.GlobalCfgInfo);
  // The file named in the store. One that is not read (the error dialog
  // says why) is not written over at close either.
  std::string problem;
  if (const std::string named = registeredconfigfile(Store, &problem); !named.empty()) {
    const std::string path = AbsoluteFrom(fs::path(named), Cwd).string();
    Global.ConfigFileName = path;
    if (!CfgFile.ReadCfgFile(path, Global.GlobalCfgInfo)) Global.SaveCfgAtClose = false;
  }
  if (!problem.empty()) Dlgs.error(problem);
  if (Args.empty()) return s;

  s.HasArgs = true;
  s.Cmd = ParseCommandLine(Args, Cwd);
  if (s.Cmd.AutoPlot) {
    if (s.Cmd.LakeToAutoPlot == "zzz") {
      // The plot settings name the lake as the plot page writes it.
      const int n = PlotLakeNameToLakeNum(Global.GlobalCfgInfo.Plot.PlotInfo.LakeName);
      s.Cmd.LakeToAutoPlot = n > 0 ? std::string(LakeCode[static_cast<std::size_t>(n)]) : std::string("xxx");
    }
    s.LakePlottingNow = s.Cmd.LakeToAutoPlot;
  }
  if (s.Cmd.ConfigCandidate.empty()) {
    if (s.Cmd.AutoRun()) {
      // Nobody sees the window: the reason goes where the caller looks.
      std::fprintf(stderr, "%.*s\n%.*s\n", static_cast<int>(NoConfigFileMessage.size()), NoConfigFileMessage.data(),
                   static_cast<int>(NothingRunMessage.size()), NothingRunMessage.data());
      std::fflush(stderr);
    } else {
      Dlgs.message(NoConfigFileMessage);
    }
    Global.SaveCfgAtClose = false;
    s.CloseAtOnce = true;
    return s;
  }
  // Nothing of a failed reading is used (the error dialog said why the
  // file was not read); the window closes.
  bool read = false;
  try {
    read = CfgFile.ReadCfgFile(s.Cmd.ConfigCandidate, Global.GlobalCfgInfo);
  } catch (...) {
    read = false;
  }
  if (!read) {
    Global.SaveCfgAtClose = false;
    s.CloseAtOnce = true;
    return s;
  }
  Global.ConfigFileName = s.Cmd.ConfigCandidate;
  Global.SaveCfgAtClose = false;
  return s;
}

}  // namespace tarv
