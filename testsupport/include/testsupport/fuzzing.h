// Helpers of the fuzz targets (see cmake/glf.cmake): a scratch directory in
// memory, made once for the process, whose files are rewritten only when
// their bytes change, and the cutting of one input into several files.
//
// Rewriting a file on a disk file system with truncation makes the kernel
// flush it on close: a target that writes its files there runs at a few
// dozen inputs a second. The scratch directory lives in /dev/shm when it can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport::fuzz {

class Scratch {
 public:
  // The process's scratch directory: /dev/shm/fzXXXXXX, or /tmp/fzXXXXXX
  // where /dev/shm is not writable (short either way: the system's path
  // limits are short). Removed at exit.
  static Scratch& get();

  const std::filesystem::path& path() const { return path_; }
  // The directory as the configuration spells it: absolute, ending in "/".
  std::string dir() const { return path_.string() + "/"; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Makes the file name (relative to the directory) hold exactly bytes; it
  // is written only when its present content differs.
  void put(std::string_view name, std::string_view bytes);
  // Removes the file name when it exists.
  void drop(std::string_view name);
  // Removes every file and folder of the directory except those named in keep.
  void clearexcept(const std::vector<std::string>& keep);

  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

 private:
  Scratch();
  ~Scratch();
  std::filesystem::path path_;
  std::string buffer_;
};

// The whole content of a file ("" when it cannot be read).
std::string readback(const std::filesystem::path& p);

// Limits every file the process writes to bytes (RLIMIT_FSIZE, SIGXFSZ
// ignored: a longer write fails as on a full disk), so that an input
// declaring a huge period cannot make a program write for seconds.
void limitfilesize(std::size_t bytes);

// The day number of the date "(2I3, I5)" (day, month, year) that text
// holds from offset at, as basin headers and station lines keep dates;
// nothing when it does not read or lies outside the calendar. Targets use it
// to pass over inputs whose dates span more days than the code's loops need.
std::optional<int64_t> dayat(std::string_view text, std::size_t at);

// The separator that cuts an input into parts (one part per file).
inline constexpr std::string_view separator = "#%#%";

// The input cut at each separator into at most maxparts parts (the last
// part keeps any further separators); missing parts are empty.
std::vector<std::string_view> split(std::string_view data, std::size_t maxparts);

// The input as text.
inline std::string_view text(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Bytes taken from the front of an input, for choices and small numbers.
class Picker {
 public:
  explicit Picker(std::string_view data) : rest_(data) {}
  // The next byte, 0 when none is left.
  uint8_t byte();
  // The next little-endian value of 2 or 4 bytes, 0 where bytes are missing.
  int16_t i16();
  int32_t i32();
  // Whatever is left.
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace testsupport::fuzz

namespace testsupport::fuzz {

// One file of a target's seed corpus. A target's <name>_seeds.cpp defines
//   std::vector<testsupport::fuzz::Seed> fuzzseeds();
// (see cmake/glf.cmake): the seeds are made there with the testsupport
// writers, deterministically.
struct Seed {
  std::string name;
  std::string bytes;
};

// An input made of parts joined by the separator.
std::string join(const std::vector<std::string>& parts);

// The bytes a testsupport writer puts into a file: write(path) is called
// with a path in the scratch directory, and the file is read back.
template <class Writer>
std::string written(Writer write) {
  Scratch& s = Scratch::get();
  const auto p = s / "seed.tmp";
  write(p);
  std::string bytes = readback(p);
  s.drop("seed.tmp");
  return bytes;
}

}  // namespace testsupport::fuzz
