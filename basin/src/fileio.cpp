#include "basin/fileio.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <bit>
#include <cstdlib>
#include <new>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "the binary files of this system are little-endian");

namespace basin {

File::~File() { close(); }

File::File(File&& other) noexcept
    : fp_(other.fp_),
      path_(std::move(other.path_)),
      reclen_(other.reclen_),
      last_(other.last_),
      pending_(other.pending_),
      end_(other.end_),
      pos_(other.pos_),
      at_(other.at_),
      resume_(other.resume_),
      buffer_(std::move(other.buffer_)),
      buffersize_(other.buffersize_) {
  other.fp_ = nullptr;
  other.pending_ = false;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fp_ = other.fp_;
    path_ = std::move(other.path_);
    reclen_ = other.reclen_;
    last_ = other.last_;
    pending_ = other.pending_;
    end_ = other.end_;
    pos_ = other.pos_;
    at_ = other.at_;
    resume_ = other.resume_;
    buffer_ = std::move(other.buffer_);
    buffersize_ = other.buffersize_;
    other.fp_ = nullptr;
    other.pending_ = false;
  }
  return *this;
}

bool File::open(const std::filesystem::path& p, OpenMode mode, std::size_t reclen) {
  close();
  // Only a regular file is a file of this system (openregular). A file
  // opened for writing is never reached through a symbolic link at its name
  // (one planted there would have the writer change any file of the
  // user's).
  constexpr int writing = O_NOFOLLOW;
  struct stat st {};
  const auto stream = [&](int flags, const char* how) {
    const int fd = openregular(p, flags, st);
    if (fd < 0) return;
    fp_ = ::fdopen(fd, how);
    if (!fp_) ::close(fd);
  };
  switch (mode) {
    case OpenMode::read: stream(O_RDONLY, "rb"); break;
    case OpenMode::update: stream(O_RDWR | writing, "r+b"); break;
    // Written over in place; what the new contents do not reach is cut off
    // later (see pending_).
    case OpenMode::create: stream(O_RDWR | O_CREAT | writing, "r+b"); break;
    case OpenMode::append: stream(O_WRONLY | O_CREAT | O_APPEND | writing, "ab"); break;
    case OpenMode::unknown:
      stream(O_RDWR | writing, "r+b");
      if (!fp_ && errno == ENOENT) stream(O_RDWR | O_CREAT | O_TRUNC | writing, "w+b");
      break;
  }
  if (!fp_) return false;
  path_ = p;
  reclen_ = reclen;
  last_ = Last::none;
  end_ = 0;
  pos_ = 0;
  // A new stream stands at the start, except one that appends.
  at_ = mode == OpenMode::append ? -1 : 0;
  resume_ = -1;
  pending_ = mode == OpenMode::create && st.st_size > 0;
  setbuffer(static_cast<long>(st.st_blksize));
  return true;
}

int openregular(const std::filesystem::path& p, int flags, struct stat& st, unsigned mode) {
  // Whatever else stands at the name fails the opening as a missing file
  // does: a directory, a FIFO (whose reading would wait for a writer for
  // ever), a device (/dev/zero read without end), a socket. O_NONBLOCK
  // changes nothing for a regular file.
  const int fd = ::open(p.c_str(), flags | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(mode));
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

bool File::adopt(int fd, const std::filesystem::path& p, std::size_t reclen) {
  close();
  if (fd < 0) return false;
  fp_ = ::fdopen(fd, "w+b");
  if (!fp_) {
    ::close(fd);
    return false;
  }
  path_ = p;
  reclen_ = reclen;
  last_ = Last::none;
  pending_ = false;
  return true;
}

void File::setbuffer(long blksize) {
  // As the C library sizes it, without its own look at the file.
  const std::size_t size = blksize > 0 && blksize <= (1 << 20) ? static_cast<std::size_t>(blksize) : BUFSIZ;
  buffer_.reset(new (std::nothrow) char[size]);
  if (buffer_ && std::setvbuf(fp_, buffer_.get(), _IOFBF, size) != 0) buffer_.reset();
  buffersize_ = buffer_ ? size : BUFSIZ;
}

bool File::cut() {
  if (!pending_) return true;
  pending_ = false;
  return std::fflush(fp_) == 0 && ::ftruncate(fileno(fp_), static_cast<off_t>(end_)) == 0;
}

bool File::close() {
  if (!fp_) return true;
  const bool cutok = cut();
  const bool ok = std::fclose(fp_) == 0 && cutok;
  fp_ = nullptr;
  buffer_.reset();
  at_ = -1;
  return ok;
}

bool File::closedelete() {
  if (!fp_) return false;
  pending_ = false;
  close();
  std::error_code ec;
  return std::filesystem::remove(path_, ec) && !ec;
}

void File::switchto(Last what) {
  at_ = -1;
  if (resume_ >= 0) {
    // Also the positioning call that C streams need between reading and
    // writing.
    fseeko(fp_, static_cast<off_t>(resume_), SEEK_SET);
    resume_ = -1;
  } else if (last_ != Last::none && last_ != what) {
    // C streams need a positioning call between reading and writing.
    std::fseek(fp_, 0, SEEK_CUR);
  }
  last_ = what;
}

ReadStatus File::readline(std::string& line) {
  bool cutoff = false;
  return readline(line, line.max_size(), cutoff);
}

ReadStatus File::readline(std::string& line, std::size_t most, bool& cutoff) {
  line.clear();
  cutoff = false;
  if (!fp_ || !cut()) return ReadStatus::error;
  switchto(Last::read);
  int c;
  bool any = false;
  while ((c = getc_unlocked(fp_)) != EOF) {
    any = true;
    if (c == '\n') break;
    // A carriage return past the bound may still be the line's end.
    if (!cutoff && (line.size() < most || (line.size() == most && c == '\r'))) {
      line.push_back(static_cast<char>(c));
    } else {
      cutoff = true;
    }
  }
  if (c == EOF) {
    if (std::ferror(fp_)) return ReadStatus::error;
    if (!any) return ReadStatus::eof;
  }
  if (line.size() > most || (!cutoff && !line.empty() && line.back() == '\r')) line.pop_back();
  return ReadStatus::ok;
}

bool File::write(const void* data, std::size_t n) {
  if (!fp_) return false;
  switchto(Last::write);
  if (std::fwrite(data, 1, n, fp_) != n) return false;
  if (pending_) wrote(static_cast<int64_t>(n));
  return true;
}

bool File::writeline(std::string_view line) {
  return write(line) && write(std::string_view("\r\n", 2));
}

bool File::writelines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40 + 2);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  out += "\r\n";
  return write(out);
}

bool File::flush() { return fp_ && std::fflush(fp_) == 0; }

bool File::writeat(int64_t offset, const void* data, std::size_t n) {
  if (!fp_ || offset < 0 || pending_) return false;
  const int fd = fileno(fp_);
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t k = ::pwrite(fd, p, n, static_cast<off_t>(offset));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
    offset += k;
  }
  return true;
}

int64_t File::readbytes(int64_t offset, std::size_t n, void* buf) {
  if (!cut()) return -1;
  if (n >= buffersize_ && last_ != Last::write) {
    // Past the stream; it is moved after the bytes read when it is next used.
    auto* p = static_cast<char*>(buf);
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fileno(fp_), p + got, n - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    at_ = offset + static_cast<int64_t>(got);
    resume_ = at_;
    return static_cast<int64_t>(got);
  }
  if (at_ >= 0 && offset > at_ && offset - at_ < static_cast<int64_t>(buffersize_) && last_ != Last::write &&
      resume_ < 0) {
    // A little ahead of the stream: read on to the offset, from what the
    // stream holds or the block it reads next. A seek would have the
    // stream read its block again (the first one after opening always).
    const int64_t gap = offset - at_;
    last_ = Last::read;
    at_ = -1;
    char skip[512];
    for (int64_t left = gap; left > 0;) {
      const std::size_t k = static_cast<std::size_t>(std::min<int64_t>(left, sizeof skip));
      if (std::fread(skip, 1, k, fp_) != k) return std::ferror(fp_) ? -1 : 0;
      left -= static_cast<int64_t>(k);
    }
  } else if (at_ != offset || last_ == Last::write || resume_ >= 0) {
    switchto(Last::read);
    if (fseeko(fp_, static_cast<off_t>(offset), SEEK_SET) != 0) return -1;
  }
  last_ = Last::read;
  at_ = -1;
  const std::size_t got = std::fread(buf, 1, n, fp_);
  if (std::ferror(fp_)) return -1;
  // After a short read the stream has seen the end: the next read seeks,
  // which lets it see what was added since.
  if (got == n) at_ = offset + static_cast<int64_t>(n);
  return static_cast<int64_t>(got);
}

bool File::readrecs(int64_t k, int64_t count, void* buf) {
  if (!fp_ || reclen_ == 0 || k < 1 || count < 0) return false;
  if (count == 0) return true;
  const int64_t L = static_cast<int64_t>(reclen_);
  if (k - 1 > INT64_MAX / L || count > INT64_MAX / L) return false;
  const std::size_t n = static_cast<std::size_t>(count * L);
  return readbytes((k - 1) * L, n, buf) == static_cast<int64_t>(n);
}

int64_t File::readsome(int64_t k, int64_t count, void* buf) {
  if (!fp_ || reclen_ == 0 || k < 1 || count <= 0) return 0;
  const int64_t L = static_cast<int64_t>(reclen_);
  if (k - 1 > INT64_MAX / L || count > INT64_MAX / L) return 0;
  const int64_t got = readbytes((k - 1) * L, static_cast<std::size_t>(count * L), buf);
  return got < 0 ? 0 : got / L;
}

bool File::writerec(int64_t k, const void* data, std::size_t len) {
  if (!fp_ || reclen_ == 0 || k < 1 || len > reclen_) return false;
  const int64_t L = static_cast<int64_t>(reclen_);
  if (k - 1 > INT64_MAX / L) return false;
  // Past the end of what was written, the file reads zeros up to the record
  // (as an emptied file does), not old bytes.
  if (pending_ && (k - 1) * L > end_ && !cut()) return false;
  if (last_ == Last::none && !pending_) {
    // Nothing read or written through the stream yet: the record goes to
    // the file at once, where the stream would first read up to it. The
    // stream is moved after it when it is next used.
    std::vector<char> rec(reclen_, 0);
    std::memcpy(rec.data(), data, len);
    if (!writeat((k - 1) * L, rec.data(), rec.size())) return false;
    at_ = -1;
    resume_ = k * L;
    return true;
  }
  switchto(Last::write);
  if (fseeko(fp_, static_cast<off_t>((k - 1) * L), SEEK_SET) != 0) return false;
  if (std::fwrite(data, 1, len, fp_) != len) return false;
  if (pending_) {
    pos_ = (k - 1) * L;
    wrote(L);
  }
  if (len < reclen_) {
    static const std::vector<char> zeros(4096, 0);
    std::size_t left = reclen_ - len;
    while (left > 0) {
      const std::size_t n = left < zeros.size() ? left : zeros.size();
      if (std::fwrite(zeros.data(), 1, n, fp_) != n) return false;
      left -= n;
    }
  }
  return true;
}

bool File::readall(std::string& bytes, std::size_t most) {
  bytes.clear();
  if (!fp_ || !cut()) return false;
  switchto(Last::read);
  if (std::fseek(fp_, 0, SEEK_SET) != 0) return false;
  const std::size_t limit = most == std::string::npos ? most : most + 1;
  char buf[65536];
  std::size_t n;
  while (bytes.size() < limit && (n = std::fread(buf, 1, std::min(sizeof buf, limit - bytes.size()), fp_)) > 0) {
    bytes.append(buf, n);
  }
  return !std::ferror(fp_);
}

int64_t File::size() {
  if (!fp_ || !cut()) return -1;
  // Only written bytes held back change the size.
  if (last_ == Last::write) std::fflush(fp_);
  struct stat st {};
  return ::fstat(fileno(fp_), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool readwhole(const std::filesystem::path& p, std::string& bytes) {
  bytes.clear();
  File f;
  return f.open(p, OpenMode::read) && f.readall(bytes);
}

WholeFile readwhole(const std::filesystem::path& p, std::string& bytes, std::size_t most) {
  bytes.clear();
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? WholeFile::missing : WholeFile::unreadable;
  }
  if (!S_ISREG(st.st_mode)) return WholeFile::notregular;
  File f;
  // Opened, it is known again: what stands there now may not be what was
  // looked at.
  if (!f.open(p, OpenMode::read)) return WholeFile::unreadable;
  const int64_t size = f.size();
  if (size < 0) return WholeFile::unreadable;
  if (static_cast<uint64_t>(size) > most) return WholeFile::toolarge;
  if (!f.readall(bytes, most)) {
    bytes.clear();
    return WholeFile::unreadable;
  }
  if (bytes.size() > most) {
    // It grew while it was read.
    bytes.clear();
    return WholeFile::toolarge;
  }
  return WholeFile::read;
}

void nosignalatfilesizelimit() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

std::vector<std::string_view> splitlines(std::string_view all) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < all.size()) {
    const std::size_t nl = all.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? all.size() : nl;
    std::string_view line = all.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

int64_t readupto(File& f, int64_t k, int64_t count, std::vector<unsigned char>& buf) {
  if (count <= 0 || k < 1) return 0;
  const auto L = static_cast<int64_t>(f.reclen());
  if (L == 0) return 0;
  // A range of modest size is read at once, the file's end telling how much
  // of it there is; a larger one only after the file's size bounds it.
  constexpr int64_t atonce = int64_t{1} << 20;
  if (count <= atonce / L) {
    buf.resize(static_cast<std::size_t>(count * L));
    const int64_t got = f.readsome(k, count, buf.data());
    buf.resize(static_cast<std::size_t>(got * L));
    return got;
  }
  const int64_t size = f.size();
  if (size < 0) return 0;
  const int64_t n = std::min(size / L - (k - 1), count);
  if (n <= 0) return 0;
  buf.resize(static_cast<std::size_t>(n * L));
  return f.readrecs(k, n, buf.data()) ? n : 0;
}

}  // namespace basin
