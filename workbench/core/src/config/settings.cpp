/*
 * Finds and edits a small INI-style settings file whose only use here is to record which
 * configuration file the program should open. settingsfile picks where that file lives:
 * TARV_SETTINGS_FILE first, then an absolute XDG_CONFIG_HOME, then HOME/.config. SettingsStore
 * reads the whole file and takes the ConfigFile value from the Tarv section, or rewrites the file
 * with a new value and keeps every other line. registeredconfigfile and registerconfigfile sit
 * above the store. The first accepts a recorded name only when it is a regular file now. The
 * second falls back to the default file in the program's folder before recording.
 */
#include "tarv/config/settings.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/myutils.h"

namespace fs = std::filesystem;

namespace tarv {

namespace {

// Both are compared without regard to case, so "[tarv]" and "configfile=" also match.
constexpr std::string_view section = "Tarv";
constexpr std::string_view key = "ConfigFile";
// Around a section name, a key and a line.
constexpr std::string_view IniBlanks = " \t";

// An unset variable and one set to empty both give an empty string, so callers treat the two
// alike.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// "[name]" gives name; anything else is no section header.
std::optional<std::string_view> sectionof(std::string_view line) {
  // Example: "  [ Tarv ]  " is stripped to "[ Tarv ]", and its inner " Tarv " is stripped to
  // "Tarv". "[]" passes the size check and gives an empty name.
  line = vorneutil::stripped(line, IniBlanks);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return vorneutil::stripped(line.substr(1, line.size() - 2), IniBlanks);
}

bool iskeyline(std::string_view line, std::string_view& value) {
  // The key is the text before the first '=', so "ConfigFile=a=b" gives the value "a=b".
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  if (!vorneutil::sametextnocase(vorneutil::stripped(line.substr(0, eq), IniBlanks), key)) return false;
  // Only the key side is stripped; the value is everything after the '=' as it stands.
  value = line.substr(eq + 1);
  return true;
}

// Why the settings file was not read, naming it.
std::string refusal(const fs::path& file, basin::WholeFile why) {
  // The "not a regular file" and "too large" cases share one tail, because in both the cure is to
  // put a real settings file in place.
  static constexpr std::string_view putback =
      ", so the configuration file it names was not used.\n"
      "Put the settings file itself in its place, or name another file in TARV_SETTINGS_FILE.";
  static constexpr TKeptFileWords words{
      .Title = "The settings file",
      .Kind = "settings file",
      .Most = MaxSettingsFileBytes,
      .NotRegular = putback,
      .TooLarge = putback,
      .Unreadable = ", so the configuration file it names was not used.\n"
                    "Make it readable, or name another file in TARV_SETTINGS_FILE.",
  };
  // KeptFileRefusal picks from these words according to why and names file in the text.
  return KeptFileRefusal(words, file, why);
}

}  // namespace

// Example: with TARV_SETTINGS_FILE unset and XDG_CONFIG_HOME set to the relative "cfg", the XDG
// value is ignored; HOME=/home/u then gives /home/u/.config/Vorne/Tarv.ini. With no HOME the path
// is empty, and setconfigfile refuses to write.
fs::path settingsfile() {
  if (const std::string own = env("TARV_SETTINGS_FILE"); !own.empty()) return own;
  fs::path base = env("XDG_CONFIG_HOME");
  if (base.empty() || !base.is_absolute()) {
    const std::string home = env("HOME");
    if (home.empty()) return {};
    base = fs::path(home) / ".config";
  }
  return base / "Vorne" / "Tarv.ini";
}

SettingsStore::SettingsStore() : file_(settingsfile()) {}

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) {}

// A missing file is not reported: problem is left untouched and the result is nullopt. Any other
// read failure fills problem, when one is given, with a message naming the file.
std::optional<std::string> SettingsStore::configfile(std::string* problem) const {
  std::string text;
  const basin::WholeFile got = basin::readwhole(file_, text, MaxSettingsFileBytes);
  if (got != basin::WholeFile::read) {
    if (problem && got != basin::WholeFile::missing) *problem = refusal(file_, got);
    return std::nullopt;
  }
  // inside is true only after a header naming the Tarv section. Lines before any header are
  // outside it. When there are several Tarv sections, all of them are searched.
  bool inside = false;
  std::optional<std::string> found;
  for (std::string_view line : basin::splitlines(text)) {
    if (const auto name = sectionof(line)) {
      inside = vorneutil::sametextnocase(*name, section);
      continue;
    }
    std::string_view value;
    if (inside && iskeyline(line, value)) found = std::string(value);  // the last one holds
  }
  // A key written with nothing after '=' gives an empty string, not nullopt. registeredconfigfile
  // treats the two alike.
  return found;
}

bool SettingsStore::setconfigfile(std::string_view path) const {
  // A CR or LF in path would split the entry into extra lines of the file. An empty file_ means no
  // location could be found.
  if (file_.empty() || path.find_first_of("\r\n") != std::string_view::npos) return false;
  // Every line of the old file is kept: one that is not read is not
  // replaced either.
  std::string old;
  const basin::WholeFile got = basin::readwhole(file_, old, MaxSettingsFileBytes);
  if (got != basin::WholeFile::read && got != basin::WholeFile::missing) return false;
  // The rewritten entry has no blanks around '=', whatever spacing the old line used.
  const std::string entry = std::string(key) + "=" + std::string(path);

  // Every line kept; the value replaced where it stands in the section (its
  // repeats dropped), or added at the section's end, or a new section.
  std::vector<std::string> lines;
  bool inside = false;
  bool placed = false;
  // sectionend is an index into lines. It is set when a header follows a Tarv section, and it is
  // set again if a later Tarv section ends, so the last one wins.
  std::size_t sectionend = std::string::npos;  // where a missing value goes
  for (std::string_view line : basin::splitlines(old)) {
    if (const auto name = sectionof(line)) {
      if (inside) sectionend = lines.size();
      inside = vorneutil::sametextnocase(*name, section);
      lines.emplace_back(line);
      continue;
    }
    std::string_view value;
    if (inside && iskeyline(line, value)) {
      // Only the first key line of the section is replaced by entry. Later key lines in any Tarv
      // section are dropped.
      if (!placed) lines.push_back(entry);
      placed = true;
      continue;
    }
    lines.emplace_back(line);
  }
  if (!placed) {
    // A Tarv section still open at the end of the file ends there.
    if (inside) sectionend = lines.size();
    if (sectionend != std::string::npos) {
      // Before the blank lines that close the section.
      while (sectionend > 0 && vorneutil::stripped(lines[sectionend - 1], IniBlanks).empty()) --sectionend;
      // Example: lines "[Tarv]", "A=1", "", "[X]" give sectionend 3. The blank line moves it to 2,
      // so entry goes after "A=1" and the blank line stays before "[X]".
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionend), entry);
    } else {
      // A blank line separates the new section from earlier text, unless the file is empty or
      // already ends with a blank line.
      if (!lines.empty() && !vorneutil::stripped(lines.back(), IniBlanks).empty()) lines.emplace_back();
      lines.push_back("[" + std::string(section) + "]");
      lines.push_back(entry);
    }
  }
  std::string text;
  // Every line, the last included, is written with a "\n" ending.
  for (const std::string& l : lines) text += l + "\n";

  std::error_code ec;
  // A bare relative file name has no parent, so no directory is made for it.
  if (file_.has_parent_path()) {
    fs::create_directories(file_.parent_path(), ec);
    if (ec) return false;
  }
  return basin::paths::replacefile(file_, text);
}

// Returns empty when nothing is recorded, the value is empty, the file cannot be read, or the name
// is not a regular file. Only a read failure fills problem.
std::string registeredconfigfile(const SettingsStore& store, std::string* problem) {
  const auto name = store.configfile(problem);
  if (!name || name->empty()) return {};
  std::error_code ec;
  // The error_code overload turns a filesystem error into "not a file" instead of an exception.
  return fs::is_regular_file(*name, ec) ? *name : std::string();
}

bool registerconfigfile(const SettingsStore& store, std::string& configfilename,
                        const fs::path& programdir) {
  std::error_code ec;
  std::string name = configfilename;
  // The caller's name is kept only when it names a regular file at this moment. Otherwise
  // DefaultConfigFileName in programdir is recorded.
  if (name.empty() || !fs::is_regular_file(name, ec)) name = (programdir / DefaultConfigFileName).string();
  if (!store.setconfigfile(name)) return false;
  // configfilename changes only after the write succeeds, so a failed write leaves the caller's
  // name as it was.
  configfilename = name;
  return true;
}

}  // namespace tarv
