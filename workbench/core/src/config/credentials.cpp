#include "tarv/config/credentials.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "basin/paths.h"
#include "common/textcase.h"

namespace tarv {

namespace fs = std::filesystem;

namespace {

std::string_view envvalue(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string_view{} : std::string_view(v);
}

fs::path homedir() {
  const std::string_view home = envvalue("HOME");
  if (!home.empty()) return fs::path(home);
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return fs::path(pw->pw_dir);
  }
  return fs::path("/");
}

void escape(std::string_view s, std::string& out) {
  for (const char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '=': out += "\\="; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

// Splits an escaped line at its first unescaped "=" into name and password.
bool unescapeline(std::string_view line, std::string& name, std::string& password) {
  name.clear();
  password.clear();
  std::string* part = &name;
  bool split = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '=' && !split) {
      split = true;
      part = &password;
      continue;
    }
    if (c == '\\' && i + 1 < line.size()) {
      c = line[++i];
      if (c == 'n') c = '\n';
      if (c == 'r') c = '\r';
    }
    *part += c;
  }
  return split;
}

}  // namespace

fs::path CredentialsFileName() {
  const std::string_view override = envvalue("TARV_CREDENTIALS_FILE");
  if (!override.empty()) return fs::path(override);
  const std::string_view xdg = envvalue("XDG_CONFIG_HOME");
  const fs::path base = !xdg.empty() && xdg.front() == '/' ? fs::path(xdg) : homedir() / ".config";
  return base / "Vorne" / "Tarv.credentials";
}

TCredentialStore::TCredentialStore(fs::path fileName) : file_(std::move(fileName)) {}

bool TCredentialStore::Load() {
  entries_.clear();
  std::error_code ec;
  if (!fs::exists(file_, ec)) return !ec;
  std::string text;
  const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  if (n < 0) return false;

  std::istringstream lines(text);
  std::string line;
  std::string name;
  std::string password;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (!unescapeline(line, name, password)) continue;
    SetPassword(name, password);
  }
  return true;
}

std::vector<std::pair<std::string, std::string>>::iterator TCredentialStore::find(
    std::string_view name) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const auto& e) { return detail::sametextnocase(e.first, name); });
}

std::optional<std::string> TCredentialStore::Password(std::string_view entryName) const {
  for (const auto& [name, password] : entries_) {
    if (detail::sametextnocase(name, entryName)) return password;
  }
  return std::nullopt;
}

void TCredentialStore::SetPassword(std::string_view entryName, std::string_view password) {
  const auto it = find(entryName);
  if (password.empty()) {
    if (it != entries_.end()) entries_.erase(it);
    return;
  }
  if (it == entries_.end()) {
    entries_.emplace_back(entryName, password);
  } else {
    it->first = entryName;
    it->second = password;
  }
}

void TCredentialStore::Remove(std::string_view entryName) {
  const auto it = find(entryName);
  if (it != entries_.end()) entries_.erase(it);
}

bool TCredentialStore::Save() const {
  std::string text = "# Tarv FTP passwords, one line per FTP entry: name=password\n";
  for (const auto& [name, password] : entries_) {
    escape(name, text);
    text += '=';
    escape(password, text);
    text += '\n';
  }
  std::error_code ec;
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
  return basin::paths::replacefile(file_, text,
                                   fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace tarv
