/*
 * Helpers for fuzz targets. Scratch is one process-wide directory whose files are rewritten only
 * when their bytes change. The file also splits and joins inputs on a separator, reads files back,
 * caps file size and parses a fixed-format date. Picker draws little-endian integers from the
 * input bytes left, yielding zeros once they run out.
 */
#include "testsupport/fuzzing.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "basin/calendar.h"
#include "basin/fixedformat.h"

namespace testsupport::fuzz {

// There is one directory per process, made on first use and removed by the static's destructor at
// exit.
Scratch& Scratch::get() {
  static Scratch s;
  return s;
}

// Prefers a directory under /dev/shm, falls back to /tmp, and throws when neither can be made.
Scratch::Scratch() {
  char shm[] = "/dev/shm/fzXXXXXX";
  char tmp[] = "/tmp/fzXXXXXX";
  if (::mkdtemp(shm)) {
    path_ = shm;
  } else if (::mkdtemp(tmp)) {
    path_ = tmp;
  } else {
    throw std::runtime_error("mkdtemp failed");
  }
}

Scratch::~Scratch() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void Scratch::put(std::string_view name, std::string_view bytes) {
  const std::string p = (path_ / name).string();
  const int in = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (in >= 0) {
    // Reading one byte more than expected makes a longer file fail the size check.
    buffer_.resize(bytes.size() + 1);
    std::size_t got = 0;
    ssize_t n = 0;
    while (got < buffer_.size() && (n = ::read(in, buffer_.data() + got, buffer_.size() - got)) > 0) {
      got += static_cast<std::size_t>(n);
    }
    ::close(in);
    // Only a file read without error whose bytes match exactly is left as it is, which saves the
    // write.
    if (n >= 0 && got == bytes.size() && (got == 0 || std::memcmp(buffer_.data(), bytes.data(), got) == 0)) return;
  }
  int out = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    // A folder or a file without write permission left by the code under test.
    std::error_code ec;
    std::filesystem::remove_all(path_ / name, ec);
    out = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) throw std::runtime_error("cannot write " + p);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(out);
}

void Scratch::drop(std::string_view name) {
  std::error_code ec;
  std::filesystem::remove_all(path_ / name, ec);
}

// Removes every entry, directories included, whose name is not in keep; errors are ignored.
void Scratch::clearexcept(const std::vector<std::string>& keep) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path_, ec)) {
    const std::string name = e.path().filename().string();
    bool kept = false;
    for (const auto& k : keep) kept = kept || k == name;
    if (!kept) std::filesystem::remove_all(e.path(), ec);
  }
}

// Cuts at most maxparts - 1 times, leaving the rest in the last part, then pads with empty views
// to exactly maxparts. For example, data with one separator and maxparts 3 gives both pieces and
// one empty view.
std::vector<std::string_view> split(std::string_view data, std::size_t maxparts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < maxparts) {
    const std::size_t at = data.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(data.substr(0, at));
    data.remove_prefix(at + separator.size());
  }
  parts.push_back(data);
  parts.resize(maxparts);
  return parts;
}

// A file that cannot be opened reads back as empty.
std::string readback(const std::filesystem::path& p) {
  std::string bytes;
  const int in = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return bytes;
  char buf[65536];
  ssize_t n = 0;
  while ((n = ::read(in, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
  ::close(in);
  return bytes;
}

void limitfilesize(std::size_t bytes) {
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit r{};
  r.rlim_cur = bytes;
  r.rlim_max = bytes;
  ::setrlimit(RLIMIT_FSIZE, &r);
}

// Puts separators only between parts, so split of the result with maxparts equal to the part count
// gives the parts back when none holds the separator.
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += separator;
    out += parts[k];
  }
  return out;
}

std::optional<int64_t> dayat(std::string_view text, std::size_t at) {
  static const basin::ff::Format date("(2I3, I5)");
  // The text needs 11 characters from at for the two I3 fields and the I5 field; the parsed date
  // must also be a real calendar day.
  if (text.size() < at + 11) return std::nullopt;
  int32_t d = 0, m = 0, y = 0;
  if (!date.read(text.substr(at, 11), &d, &m, &y)) return std::nullopt;
  const std::optional<int64_t> s = basin::calendar::daynumber64(d, m, y);
  if (!s || !basin::calendar::isday(*s)) return std::nullopt;
  return s;
}

uint8_t Picker::byte() {
  // Past the end of the input every byte reads as 0, so wider reads of a short input get zero high
  // bytes.
  if (rest_.empty()) return 0;
  const auto b = static_cast<uint8_t>(rest_.front());
  rest_.remove_prefix(1);
  return b;
}

int16_t Picker::i16() {
  const uint16_t lo = byte();
  const uint16_t hi = byte();
  // The low byte comes first: bytes 0x34, 0x12 give 0x1234.
  return static_cast<int16_t>(lo | (hi << 8));
}

int32_t Picker::i32() {
  uint32_t v = 0;
  // Byte k fills bits 8k to 8k+7, so bytes 1, 0, 0, 0 give 1.
  for (int k = 0; k < 4; ++k) v |= uint32_t{byte()} << (8 * k);
  return static_cast<int32_t>(v);
}

}  // namespace testsupport::fuzz
