// The start of the program: which configuration file is read, from where,
// and where the configuration goes when none is named.
//
// The configuration file named in the settings store is read first; when
// the command line names existing files, the last of them is read over it.
// A relative name is made absolute at once (the workers change the current
// directory). A configuration taken from the command line is not written
// back at close, nor is the settings store (unless the user moves the
// splitter). With arguments but no existing file the program closes itself
// after CloseAtOnceMs without writing anything.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/common/myglobal.h"
#include "tarv/config/cfgfile.h"
#include "tarv/config/settings.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/shell/commandline.h"

namespace tarv {

inline constexpr std::string_view NoConfigFileMessage =
    "Error attempting to run Tarv.\nNo valid configuration file specified.";
// The automatic mode without a configuration file, on standard error after
// NoConfigFileMessage.
inline constexpr std::string_view NothingRunMessage =
    "None of the arguments names an existing file: nothing was run and nothing was written.";

// With arguments but no configuration file the hidden window closes after
// this many milliseconds.
inline constexpr int CloseAtOnceMs = 200;

// Where the configuration goes when none is named: Tarv.CFG in the folder
// of the settings store (the user's configuration folder).
std::filesystem::path DefaultConfigFile(const SettingsStore& Store);

// The folder of the configuration file (the user's configuration folder
// when none is named), where the log and the tree's lock go.
std::filesystem::path ConfigFolder(const std::string& ConfigFileName, const SettingsStore& Store);

// What the start decided.
struct TStartup {
  TCommandLine Cmd;
  bool HasArgs = false;
  // Arguments, but none names an existing file, or the one named was not
  // read: hide the window and close it after CloseAtOnceMs, writing nothing.
  bool CloseAtOnce = false;
  // The lake of the first automatic plot step ("zzz" when none).
  std::string LakePlottingNow = "zzz";
};

// The start of the main window (before its placement): Global's flags take
// their start values (SaveCfgAtClose True), the configuration named in the
// store is read into Global.GlobalCfgInfo, then the command line's; Global.ConfigFileName
// is the absolute path of the file read (empty when none). The message
// NoConfigFileMessage is shown when arguments name no existing file; when a
// switch asks for the automatic mode it goes to standard error instead,
// with NothingRunMessage. A settings file or configuration file that is
// not read (not a regular file, too large, unreadable) is named in an error
// dialog with the reason; a stored configuration that is not read is not
// saved over at close.
TStartup StartUp(TMyGlobal& Global, TCfgFile& CfgFile, const SettingsStore& Store, Dialogs& Dlgs,
                 const std::vector<std::string>& Args, const std::filesystem::path& Cwd);

}  // namespace tarv
