#include "basin/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace basin::paths {

namespace fs = std::filesystem;

std::string posix(std::string_view p) {
  std::string s(p);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

namespace {
std::string_view rtrim(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}
}  // namespace

std::string join(std::string_view dir, std::string_view name) {
  dir = rtrim(dir);
  name = rtrim(name);
  std::string s(dir);
  if (!s.empty() && !isseparator(s.back())) s += '/';
  s += name;
  return s;
}

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The names of one directory as a scope read them, kept current by the
// scope's notes; the directory is known by its device and inode, so that
// notes through another spelling of it reach the listing too.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  std::vector<std::string> names;  // in directory order, then as noted
  // Upper-cased name -> the names that match it without regard to case.
  std::unordered_map<std::string, std::vector<std::string>> byupper;

  void add(const std::string& name) {
    std::vector<std::string>& same = byupper[upper(name)];
    if (std::find(same.begin(), same.end(), name) == same.end()) same.push_back(name);
  }
  void remove(const std::string& name) {
    const auto it = byupper.find(upper(name));
    if (it == byupper.end()) return;
    std::erase(it->second, name);
    if (it->second.empty()) byupper.erase(it);
  }
};

struct Lookups {
  int depth = 0;
  std::unordered_map<std::string, Listing> bydir;  // by the directory as spelled
};

thread_local Lookups lookups;

// The entries of a directory in directory order; false when it cannot be read.
bool readentries(const fs::path& dir, std::vector<std::string>& names) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return false;
  for (const fs::directory_entry& e : it) names.push_back(e.path().filename().string());
  return true;
}

// The first entry of dir whose name matches name without regard to case,
// read from the directory itself.
std::optional<std::string> search(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  for (const fs::directory_entry& e : it) {
    std::string candidate = e.path().filename().string();
    if (iequal(candidate, name)) return candidate;
  }
  return std::nullopt;
}

// The listing of dir in the current scope, read when missing; nullptr when
// the directory cannot be read.
Listing* listing(const fs::path& dir) {
  const auto found = lookups.bydir.find(dir.native());
  if (found != lookups.bydir.end()) return &found->second;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return nullptr;
  Listing l;
  l.dev = st.st_dev;
  l.ino = st.st_ino;
  if (!readentries(dir, l.names)) return nullptr;
  for (const std::string& n : l.names) l.add(n);
  return &lookups.bydir.emplace(dir.native(), std::move(l)).first->second;
}

// The listings of the directory that holds p.
template <class F>
void eachlisting(const fs::path& p, F&& f) {
  if (lookups.depth == 0 || lookups.bydir.empty()) return;
  const fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
  struct stat st {};
  if (::stat(parent.c_str(), &st) != 0) return;
  const std::string name = p.filename().string();
  for (auto& [dir, l] : lookups.bydir) {
    if (l.dev == st.st_dev && l.ino == st.st_ino) f(l, name);
  }
}

}  // namespace

LookupScope::LookupScope() { ++lookups.depth; }

LookupScope::~LookupScope() {
  if (--lookups.depth == 0) lookups.bydir.clear();
}

void notecreated(const fs::path& p) {
  eachlisting(p, [](Listing& l, const std::string& name) { l.add(name); });
}

void noteremoved(const fs::path& p) {
  eachlisting(p, [](Listing& l, const std::string& name) { l.remove(name); });
}

fs::path resolve(std::string_view p) {
  const fs::path spelled(posix(rtrim(p)));
  std::error_code ec;
  if (spelled.empty() || fs::exists(spelled, ec)) return spelled;
  const std::string name = spelled.filename().string();
  if (name.empty()) return spelled;
  const fs::path parent = spelled.has_parent_path() ? spelled.parent_path() : fs::path(".");
  auto found = [&](const std::string& candidate) {
    return spelled.has_parent_path() ? spelled.parent_path() / candidate : fs::path(candidate);
  };
  if (lookups.depth > 0) {
    if (Listing* l = listing(parent)) {
      const auto it = l->byupper.find(upper(name));
      if (it == l->byupper.end()) return spelled;
      for (const std::string& candidate : it->second) {
        if (fs::exists(parent / candidate, ec)) return found(candidate);
      }
      // Gone meanwhile: read the directory again.
      lookups.bydir.erase(parent.native());
    }
  }
  const std::optional<std::string> candidate = search(parent, name);
  return candidate ? found(*candidate) : spelled;
}

bool isfile(std::string_view p) {
  std::error_code ec;
  return fs::is_regular_file(resolve(p), ec);
}

bool samefile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const bool same = fs::equivalent(a, b, ec);
  return !ec && same;
}

namespace {
// The new file is created with mode (umask applied) or, when exact is set,
// given exactly those bits before the first byte is written.
// Whatever stands under the new file's name (a stale file, or a link
// planted there) is removed, never followed; a directory stays and makes the
// creation fail.
void clearname(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(p, ec);
  if (!ec && fs::exists(st) && !fs::is_directory(st) && fs::remove(p, ec)) noteremoved(p);
}

// A file the user made read-only is not replaced: a rename would go
// around the protection.
bool writeprotected(const fs::path& target) {
  std::error_code ec;
  const fs::file_status st = fs::status(target, ec);
  return !ec && fs::exists(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

bool replacewith(const fs::path& target, std::string_view bytes, mode_t mode, bool exact) {
  if (writeprotected(target)) return false;
  fs::path tmp = target;
  tmp += ".new~";
  clearname(tmp);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  notecreated(tmp);
  std::size_t done = 0;
  bool ok = !exact || ::fchmod(fd, mode) == 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
  if (ok) notecreated(target);
  if (!ok) {
    std::error_code ec;
    fs::remove(tmp, ec);
  }
  noteremoved(tmp);
  return ok;
}
}  // namespace

bool replacefile(const fs::path& target, std::string_view bytes) {
  return replacewith(target, bytes, 0644, false);
}

bool replacefile(const fs::path& target, std::string_view bytes, fs::perms perms) {
  return replacewith(target, bytes, static_cast<mode_t>(perms & fs::perms::mask), true);
}

Replacement::Replacement(fs::path target, fs::path temp, Leftover leftover)
    : target_(std::move(target)), temp_(std::move(temp)), leftover_(leftover) {
  if (temp_.empty()) {
    temp_ = beside(target_);
    clearname(temp_);
    created_ = file_.open(temp_, OpenMode::createnew);
  } else {
    created_ = file_.open(temp_, OpenMode::create);
  }
}

fs::path Replacement::beside(const fs::path& target) {
  fs::path t = target;
  t += ".new~";
  return t;
}

Replacement::~Replacement() {
  if (done_ || !created_) return;
  if (leftover_ == Leftover::keep) {
    file_.close();
  } else {
    discard();
  }
}

bool Replacement::close() {
  if (file_.isopen()) written_ = file_.close() && written_;
  return created_ && written_;
}

bool Replacement::commit() {
  if (!close() || done_) return false;
  if (writeprotected(target_)) {
    discard();
    return false;
  }
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) {
    if (leftover_ == Leftover::remove && fs::remove(temp_, ec)) noteremoved(temp_);
    done_ = true;
    return false;
  }
  noteremoved(temp_);
  notecreated(target_);
  done_ = true;
  return true;
}

void Replacement::discard() {
  if (file_.isopen()) file_.close();
  if (created_ && !done_) {
    std::error_code ec;
    if (fs::remove(temp_, ec)) noteremoved(temp_);
  }
  done_ = true;
}

namespace {
char upperchar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string uppered(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upperchar(c);
  return u;
}
}  // namespace

bool haswildcard(std::string_view spec) {
  return spec.find_first_of("*?") != std::string_view::npos;
}

bool wildmatch(std::string_view pattern, std::string_view name) {
  // Greedy match that falls back to the last "*" on a mismatch.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || upperchar(pattern[p]) == upperchar(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> listfiles(const fs::path& dir, std::string_view pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return names;
  for (const fs::directory_entry& e : it) {
    const std::string name = e.path().filename().string();
    std::error_code fec;
    if (wildmatch(pattern, name) && e.is_regular_file(fec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string ua = uppered(a);
    const std::string ub = uppered(b);
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

}  // namespace basin::paths
