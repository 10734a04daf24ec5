// A short temporary directory for tests that touch files (the system's path
// limits are short), and a guard that restores the current directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class TempDir {
 public:
  // Creates /tmp/xxXXXXXX; with enter = true it also becomes the current
  // directory until the object dies.
  explicit TempDir(bool enter = true);
  // The same under base (base/xxXXXXXX).
  TempDir(bool enter, const std::filesystem::path& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The directory as the configuration spells it: absolute, ending in "/".
  std::string dir() const { return path_.string() + "/"; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  std::filesystem::path saved_;
  bool entered_ = false;
};

// Whole-file helpers for checking what the programs wrote. writefile makes
// or empties the file at p (a link followed) and writes bytes to it; a
// write that fails (a full disk, a file-size limit) throws
// std::runtime_error "cannot write <p>: <reason>". Every writer of a format
// here writes through it.
std::string readfile(const std::filesystem::path& p);
void writefile(const std::filesystem::path& p, std::string_view bytes);
// The lines of a text file (CRLF or LF), without their line ends.
std::vector<std::string> readlines(const std::filesystem::path& p);

// The lines joined, each followed by CRLF, as the system writes text files.
std::string crlf(const std::vector<std::string>& lines);

// The names of the entries of dir (links not followed), sorted.
std::vector<std::string> entrynames(const std::filesystem::path& dir);

// The files below dir that this process holds open (from /proc/self/fd).
std::vector<std::string> openfilesunder(const std::filesystem::path& dir);

// The build tree's program and library directories (build/bin, build/lib);
// the environment variables GLF_BIN and GLF_LIB take precedence.
std::string bindir();
std::string libdir();

}  // namespace testsupport
