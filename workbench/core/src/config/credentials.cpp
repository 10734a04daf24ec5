/*
 * Keeps FTP passwords by entry name in a file that only its owner may read or write, one escaped
 * "name=password" line per entry. Load refuses symbolic links, files that are not regular, files
 * owned by another user, files open to group or others, and oversized files, and keeps a message
 * in problem_ that CredentialsLoadFailure splits into dialog lines. Names match without regard to
 * case, and setting an empty password removes the entry. Save writes the whole list back with
 * owner-only permissions. Before any password is held in memory, core dumps are turned off for the
 * process.
 */
#include "tarv/config/credentials.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/myutils.h"

namespace tarv {

namespace fs = std::filesystem;

namespace {

std::string_view envvalue(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string_view{} : std::string_view(v);
}

// Uses HOME if set, then the password database entry for the real user id, and "/" as the last
// resort.
fs::path homedir() {
  const std::string_view home = envvalue("HOME");
  if (!home.empty()) return fs::path(home);
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return fs::path(pw->pw_dir);
  }
  return fs::path("/");
}

// Appends s to out so that unescapeline gives it back: "#a=b" becomes "\#a\=b".
void escape(std::string_view s, std::string& out) {
  // A line that begins with "#" is a comment: such a name keeps its "#"
  // behind a backslash.
  if (!s.empty() && s.front() == '#') out += '\\';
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
  // Any "=" after the first is kept in the password, and a backslash takes the next character
  // literally except "n" and "r". For example, "a\=b=c=d" gives name "a=b" and password "c=d". A
  // lone trailing backslash is kept as it is. Returns false for a line with no unescaped "=".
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
  // A non-empty TARV_CREDENTIALS_FILE wins. XDG_CONFIG_HOME counts only when it is absolute,
  // otherwise the home directory's .config is used.
  const std::string_view override = envvalue("TARV_CREDENTIALS_FILE");
  if (!override.empty()) return fs::path(override);
  const std::string_view xdg = envvalue("XDG_CONFIG_HOME");
  const fs::path base = !xdg.empty() && xdg.front() == '/' ? fs::path(xdg) : homedir() / ".config";
  return base / "Vorne" / CredentialsFileLeaf;
}

TCredentialStore::TCredentialStore(fs::path fileName) : file_(std::move(fileName)) {}

bool TCredentialStore::Load() {
  entries_.clear();
  problem_.clear();
  const std::string shown = file_.string();
  const std::string unused = "The FTP password file " + shown;
  struct stat link {};
  // A missing file, or a missing folder on the path, is no error: Load returns true with no
  // entries. Any other lstat failure returns false with problem_ empty.
  if (::lstat(file_.c_str(), &link) != 0) return errno == ENOENT || errno == ENOTDIR;
  // Only a regular file, never waited for: a FIFO, a device (/dev/zero
  // would be read without end), a folder is refused.
  struct stat st {};
  const int fd = basin::openregular(file_, O_RDONLY | O_NOFOLLOW, st);
  const int failure = fd < 0 ? errno : 0;
  // With O_NOFOLLOW, a link put in place after the lstat fails with ELOOP, so both checks lead to
  // the same refusal.
  if (S_ISLNK(link.st_mode) || failure == ELOOP) {
    if (fd >= 0) ::close(fd);
    problem_ = unused + " is a symbolic link, so its passwords were not used.\nPut the file itself in its " +
               "place, with mode 600, or name the file itself in TARV_CREDENTIALS_FILE.";
    return false;
  }
  static constexpr TKeptFileWords words{
      .Title = "The FTP password file",
      .Kind = "password file",
      .Most = MaxCredentialsFileBytes,
      .NotRegular = ", so its passwords were not used.\nPut a file with mode 600 in its place, or name another "
                    "file in TARV_CREDENTIALS_FILE.",
      .TooLarge = ", so its passwords were not used.\nPut the password file itself in its place, with mode 600.",
      .Unreadable = {},
  };
  // openregular's EINVAL is reported as a file that is not regular.
  if (failure == EINVAL) {
    problem_ = KeptFileRefusal(words, file_, basin::WholeFile::notregular);
    return false;
  }
  // Other open failures leave problem_ empty, so CredentialsLoadFailure gives its general read
  // error.
  if (fd < 0) return false;
  // Passwords that others may read or change are no secret: refused.
  if (st.st_uid != ::geteuid()) {
    problem_ = unused + " belongs to another user, so its passwords were not used.\nGive it to the user " +
               "who runs Tarv (chown), with mode 600.";
  } else if ((st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0) {
    problem_ = unused + " may be read or written by other users, so its passwords were not used.\nMake it " +
               "private with: chmod 600 " + shown;
  } else if (st.st_size > MaxCredentialsFileBytes) {
    problem_ = KeptFileRefusal(words, file_, basin::WholeFile::toolarge);
  }
  if (!problem_.empty()) {
    ::close(fd);
    return false;
  }
  // The file's passwords are about to be in memory.
  if (st.st_size > 0) KeepPasswordsOutOfCoreDumps();
  // No more than the file held when looked at, nor than the bound: a file
  // that grows meanwhile is read no further.
  std::string text;
  char buf[4096];
  ssize_t n = 0;
  const auto most = static_cast<std::size_t>(st.st_size);
  // Reads in chunks of at most 4096 bytes, up to st_size. For example, a file of 10000 bytes takes
  // reads of 4096, 4096 and 1808 bytes. A read of 0 (end of file) also stops the loop.
  while (text.size() < most && (n = ::read(fd, buf, std::min(sizeof buf, most - text.size()))) > 0) {
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (n < 0) return false;

  std::istringstream lines(text);
  std::string line;
  std::string name;
  std::string password;
  // getline drops "\n" and the "\r" check handles CRLF files, so a file saved on Windows still
  // parses. A repeated name goes through SetPassword, so its later line wins, and a later empty
  // password removes the entry.
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (!unescapeline(line, name, password)) continue;
    // Comment lines, including the header that Save writes, are skipped, as are lines with no
    // unescaped "=".
    SetPassword(name, password);
  }
  return true;
}

std::vector<std::pair<std::string, std::string>>::iterator TCredentialStore::find(
    std::string_view name) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const auto& e) { return vorneutil::sametextnocase(e.first, name); });
}

std::optional<std::string> TCredentialStore::Password(std::string_view entryName) const {
  for (const auto& [name, password] : entries_) {
    if (vorneutil::sametextnocase(name, entryName)) return password;
  }
  return std::nullopt;
}

void TCredentialStore::SetPassword(std::string_view entryName, std::string_view password) {
  const auto it = find(entryName);
  if (password.empty()) {
    if (it != entries_.end()) entries_.erase(it);
    return;
  }
  KeepPasswordsOutOfCoreDumps();
  if (it == entries_.end()) {
    entries_.emplace_back(entryName, password);
  } else {
    // The stored name takes the casing of the latest call.
    it->first = entryName;
    it->second = password;
  }
}

void TCredentialStore::Remove(std::string_view entryName) {
  const auto it = find(entryName);
  if (it != entries_.end()) entries_.erase(it);
}

bool TCredentialStore::Save() const {
  // The header begins with "#", so Load skips it.
  std::string text = "# Tarv FTP passwords, one line per FTP entry: name=password\n";
  for (const auto& [name, password] : entries_) {
    escape(name, text);
    text += '=';
    escape(password, text);
    text += '\n';
  }
  std::error_code ec;
  // Errors here are ignored; replacefile's result alone decides the return value.
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
  return basin::paths::replacefile(file_, text,
                                   fs::perms::owner_read | fs::perms::owner_write);
}

std::vector<std::string> CredentialsLoadFailure(const TCredentialStore& Store) {
  const std::string& problem = Store.Problem();
  if (problem.empty()) return {"Error reading the FTP password file " + Store.FileName().string()};
  std::vector<std::string> lines;
  // For example, "a\nb" yields "a" and "b". A trailing newline yields a final empty line.
  for (std::size_t from = 0, to = 0; from <= problem.size(); from = to + 1) {
    to = std::min(problem.find('\n', from), problem.size());
    lines.push_back(problem.substr(from, to - from));
  }
  return lines;
}

void KeepPasswordsOutOfCoreDumps() {
  // No core file (its size limit 0), and no dump at all: a core handler
  // that the kernel pipes the dump to does not heed the limit.
  rlimit core{};
  if (::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur != 0) {
    core.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &core);
  }
  // Both steps check first, so repeated calls from SetPassword change nothing once the limits are
  // set.
  if (::prctl(PR_GET_DUMPABLE) != 0) ::prctl(PR_SET_DUMPABLE, 0);
}

}  // namespace tarv
