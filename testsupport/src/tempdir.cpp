/*
 * Gives tests a unique temporary directory and simple file helpers. A TempDir can make itself the
 * current directory and restores the previous one before deleting its tree on destruction. The
 * read and write helpers cover whole files, lines with CRLF or LF endings, sorted directory
 * listings and the open descriptors under a path. bindir and libdir locate built programs, with
 * environment variables able to override the defaults.
 */
#include "testsupport/tempdir.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

TempDir::TempDir(bool enter) : TempDir(enter, "/tmp") {}

TempDir::TempDir(bool enter, const std::filesystem::path& base) {
  // mkdtemp replaces the six trailing X characters in place; the leading "xx" stays.
  std::string templ = (base / "xxXXXXXX").string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed in " + base.string());
  path_ = templ;
  if (enter) {
    // The previous directory is saved so the destructor can return to it.
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    entered_ = true;
  }
}

TempDir::~TempDir() {
  // Errors are collected in ec rather than thrown, because a destructor must not throw. The
  // directory is left before its tree is removed.
  std::error_code ec;
  if (entered_) std::filesystem::current_path(saved_, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string readfile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  // A file that cannot be opened streams nothing, so the result is an empty string.
  ss << in.rdbuf();
  return ss.str();
}

void writefile(const std::filesystem::path& p, std::string_view bytes) {
  const auto failed = [&p](int error) {
    return std::runtime_error("cannot write " + p.string() + ": " + std::generic_category().message(error));
  };
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw failed(errno);
  std::size_t done = 0;
  // write may store only part of the buffer, so the loop continues from done. A zero-byte write is
  // reported as EIO, so the loop cannot spin forever.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      throw failed(error);
    }
    done += static_cast<std::size_t>(n);
  }
  // close can report a delayed write error, so its failure is thrown too.
  if (::close(fd) != 0) throw failed(errno);
}

std::vector<std::string> readlines(const std::filesystem::path& p) {
  std::vector<std::string> lines;
  const std::string all = readfile(p);
  std::size_t pos = 0;
  // Lines split on '\n' with one trailing '\r' dropped. "a\r\nb\n" gives {"a","b"}, while "a\n\nb"
  // keeps its empty middle line.
  while (pos < all.size()) {
    std::size_t nl = all.find('\n', pos);
    std::size_t end = nl == std::string::npos ? all.size() : nl;
    std::string line = all.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  // Every line gets "\r\n", including the last one.
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

std::vector<std::string> entrynames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Names only, without recursion, sorted so comparisons do not depend on directory order. A
  // missing directory throws.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> openfilesunder(const std::filesystem::path& dir) {
  std::vector<std::string> open;
  // The trailing slash keeps a sibling such as "/tmp/ab" from matching "/tmp/a". Descriptor
  // targets are resolved paths, so dir must be spelled the same way.
  const std::string prefix = dir.string() + "/";
  std::error_code ec;
  // /proc/self/fd exists only on Linux; a read error just gives an empty list.
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code lec;
    const std::filesystem::path target = std::filesystem::read_symlink(e.path(), lec);
    if (!lec && target.string().rfind(prefix, 0) == 0) open.push_back(target.string());
  }
  return open;
}

std::string bindir() {
  const char* env = std::getenv("GLF_BIN");
  // An unset or empty GLF_BIN falls back to the build tree's bin folder.
  return env && *env ? env : GLF_BUILD_DIR "/bin";
}

std::string libdir() {
  const char* env = std::getenv("GLF_LIB");
  // The same rule as bindir applies, using GLF_LIB and the lib folder.
  return env && *env ? env : GLF_BUILD_DIR "/lib";
}

}  // namespace testsupport
