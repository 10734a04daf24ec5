// The workbench's settings store, in place of the registry key
// "\Software\Vorne\Tarv": an INI file that holds the value "ConfigFile", the
// full path of the last configuration file, in its section [Tarv]. Window
// placement and the last page live in the configuration file, not here.
//
//   [Tarv]
//   ConfigFile=/home/user/Tarv.CFG
//
// The file is Vorne/Tarv.ini under $XDG_CONFIG_HOME ($HOME/.config when that
// is unset, empty or not absolute); TARV_SETTINGS_FILE names another file.
// Reading never creates the file or its folder; writing replaces the file
// whole and keeps every other line of it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarv {

// Where the settings are; empty when the environment gives no place
// (neither TARV_SETTINGS_FILE, XDG_CONFIG_HOME nor HOME).
std::filesystem::path settingsfile();

class SettingsStore {
 public:
  // The store at settingsfile().
  SettingsStore();
  explicit SettingsStore(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }

  // The value "ConfigFile"; nothing when the file, its section or the value
  // is absent. Key and section compare without regard to case. A file that
  // is not a regular file (a FIFO, a device), is larger than
  // MaxSettingsFileBytes or cannot be read is not read: nothing, and why in
  // problem when given (the message that names the file).
  std::optional<std::string> configfile(std::string* problem = nullptr) const;
  // Stores the value "ConfigFile", creating the folder and the file when
  // needed. False, with the file as it was, when it cannot be written, the
  // value holds a line end, or the file there is not read (see configfile).
  bool setconfigfile(std::string_view path) const;

 private:
  std::filesystem::path file_;
};

// The most a settings file holds: one value, and what else a person kept
// in it, takes far less.
inline constexpr std::size_t MaxSettingsFileBytes = std::size_t{1} << 20;

// The configuration file the program uses when none is named, in the
// program's folder.
inline constexpr std::string_view DefaultConfigFileName = "Tarv.CFG";

// The configuration file named in the store when it names an existing file;
// empty otherwise (what the start reads before anything else), with the
// reason in problem when the settings file was not read.
std::string registeredconfigfile(const SettingsStore& store, std::string* problem = nullptr);

// Stores the configuration file's name at close: a name that does not name an
// existing file becomes Tarv.CFG in programdir first. When the store cannot
// be written, configfilename stays as it was and the result is false.
bool registerconfigfile(const SettingsStore& store, std::string& configfilename,
                        const std::filesystem::path& programdir);

}  // namespace tarv
