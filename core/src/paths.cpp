#include "basin/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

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

fs::path resolve(std::string_view p) {
  const fs::path spelled(posix(rtrim(p)));
  std::error_code ec;
  if (spelled.empty() || fs::exists(spelled, ec)) return spelled;
  const std::string name = spelled.filename().string();
  if (name.empty()) return spelled;
  const fs::path parent = spelled.has_parent_path() ? spelled.parent_path() : fs::path(".");
  fs::directory_iterator it(parent, ec);
  if (ec) return spelled;
  for (const fs::directory_entry& e : it) {
    const std::string candidate = e.path().filename().string();
    if (iequal(candidate, name)) {
      return spelled.has_parent_path() ? spelled.parent_path() / candidate : fs::path(candidate);
    }
  }
  return spelled;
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
  if (!ec && fs::exists(st) && !fs::is_directory(st)) fs::remove(p, ec);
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
  if (!ok) {
    std::error_code ec;
    fs::remove(tmp, ec);
  }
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
    if (leftover_ == Leftover::remove) fs::remove(temp_, ec);
    done_ = true;
    return false;
  }
  done_ = true;
  return true;
}

void Replacement::discard() {
  if (file_.isopen()) file_.close();
  if (created_ && !done_) {
    std::error_code ec;
    fs::remove(temp_, ec);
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
