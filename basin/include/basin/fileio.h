// One open file: text lines (CRLF on write, LF or CRLF on read) and
// fixed-length records (record k at byte (k-1)*L, short records zero-filled on
// write, a short or absent record a read failure). Little-endian fields are
// decoded with the helpers at the end, at their byte offsets.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace basin {

enum class OpenMode {
  read,     // existing file, reading only
  update,   // existing file, reading and writing
  create,   // new file, or an existing one emptied; reading and writing
            // (an existing file is written over in place and cut to what was
            // written when closed or first read: emptying a file whose blocks
            // are on disk costs far more on some file systems)
  unknown,  // existing file kept as it is, or a new one; reading and writing
  append,   // existing or new file, writing at its end
};

enum class ReadStatus { ok, eof, error };

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens the path exactly as given (callers resolve system names first).
  // Only a regular file opens: a directory, a FIFO, a device or a socket at
  // p fails the opening at once, without waiting, as a missing file does.
  // A file opened for writing (every mode but read) is never opened through
  // a symbolic link standing at p: the opening fails.
  bool open(const std::filesystem::path& p, OpenMode mode, std::size_t reclen = 0);
  // Takes over fd, a descriptor open for reading and writing, as the file at
  // p (for files made by other means than open, such as a new file made
  // exclusively). The descriptor is closed when that fails.
  bool adopt(int fd, const std::filesystem::path& p, std::size_t reclen = 0);
  bool isopen() const { return fp_ != nullptr; }
  // Whether written bytes may be held back in the stream (the last use was
  // a write).
  bool writing() const { return fp_ != nullptr && last_ == Last::write; }
  const std::filesystem::path& path() const { return path_; }

  // Closes; false when buffered data could not be written.
  bool close();
  // Closes and deletes the file; false when the deletion failed.
  bool closedelete();

  // Text. readline strips the line end ("\n" or "\r\n"); a last line without
  // one is still a line.
  ReadStatus readline(std::string& line);
  // The same, holding no more than the first most bytes of a line longer
  // than most (line end not counted; cutoff then true): the rest of it is
  // read and dropped up to its line end.
  ReadStatus readline(std::string& line, std::size_t most, bool& cutoff);
  bool writeline(std::string_view line);  // line + CRLF
  // Writes text whose lines are separated by '\n' (as the formatter produces
  // them) with CRLF line ends, plus a CRLF after the last line.
  bool writelines(std::string_view text);
  bool write(const void* data, std::size_t n);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  bool flush();
  // Writes n bytes at byte offset, past the stream's buffer (flush first
  // what was written through it); threads may write apart at once. Not for
  // a file created over an existing one and not yet cut (false).
  bool writeat(int64_t offset, const void* data, std::size_t n);

  // Records of reclen bytes, numbered from 1.
  std::size_t reclen() const { return reclen_; }
  void setreclen(std::size_t reclen) { reclen_ = reclen; }
  bool readrec(int64_t k, void* buf) { return readrecs(k, 1, buf); }
  bool readrecs(int64_t k, int64_t count, void* buf);
  // Reads records k .. k + count - 1 as far as the file holds them; returns
  // how many whole records were read (0 on a failure). buf holds count
  // records.
  int64_t readsome(int64_t k, int64_t count, void* buf);
  // Writes len bytes (at most reclen) as record k, zero-filling the rest.
  bool writerec(int64_t k, const void* data, std::size_t len);
  bool writerec(int64_t k, std::string_view rec) { return writerec(k, rec.data(), rec.size()); }

  // Whole-file reads from the start, for small files. With most, no more
  // than most + 1 bytes are read (a file larger than most is then told by
  // bytes.size() > most).
  bool readall(std::string& bytes, std::size_t most = std::string::npos);
  int64_t size();

 private:
  std::FILE* fp_ = nullptr;
  std::filesystem::path path_;
  std::size_t reclen_ = 0;
  enum class Last { none, read, write } last_ = Last::none;
  // A file opened with create over an existing one still holds old bytes
  // from end_ on; pos_ is where the next write lands. cut() empties what
  // lies beyond end_.
  bool pending_ = false;
  int64_t end_ = 0;
  int64_t pos_ = 0;
  // Where the stream stands after opening or a record read (-1: not
  // known), so that the next record read goes on without a seek.
  int64_t at_ = -1;
  // After a read past the stream: where the stream must stand before it is
  // used again, just after the bytes read (-1: where it stands).
  int64_t resume_ = -1;
  // The stream's buffer, of the file's block size (given to the stream, it
  // need not look the size up again). A read of at least its size goes past
  // the stream, straight from the file (the stream would only pass it on).
  std::unique_ptr<char[]> buffer_;
  std::size_t buffersize_ = BUFSIZ;
  void setbuffer(long blksize);
  // Reads n bytes at offset, through the stream or past it; the bytes read.
  int64_t readbytes(int64_t offset, std::size_t n, void* buf);
  void switchto(Last what);
  bool cut();
  void wrote(int64_t n) {
    pos_ += n;
    end_ = std::max(end_, pos_);
  }
};

// Opens p with flags (O_CLOEXEC and O_NONBLOCK added: nothing at p is
// waited for, a FIFO's writer no more than anything else) when what it
// opens is a regular file: its descriptor, and st its status. Otherwise -1,
// with errno as open or fstat left it, or EINVAL when something other than
// a regular file stands at p (a directory, a FIFO, a device; st then holds
// its status). mode: the bits of a file made by O_CREAT. File::open opens
// this way; so does whatever reads a file on a descriptor of its own.
int openregular(const std::filesystem::path& p, int flags, struct stat& st, unsigned mode = 0666);

// Reads up to count records from record k into buf and returns how many
// whole records were read, stopping where the file ends (0 for k < 1 or
// count <= 0). buf is resized to hold exactly the records read, never more
// than the file holds: a count taken from a header is not trusted to size
// it. The offsets are 64-bit.
int64_t readupto(File& f, int64_t k, int64_t count, std::vector<unsigned char>& buf);

// The bytes of the whole file at p, opened as given; false when it cannot
// be opened or read (bytes then holds what was read, if anything).
bool readwhole(const std::filesystem::path& p, std::string& bytes);

// The same for a file a person keeps and names (a settings or a
// configuration file): read only when it is a regular file of at most most
// bytes, and what it is otherwise, for the message that names it.
enum class WholeFile { read, missing, notregular, toolarge, unreadable };
WholeFile readwhole(const std::filesystem::path& p, std::string& bytes, std::size_t most);

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG, as
// on a full disk, instead of the process ending by SIGXFSZ without a word:
// every program calls it first, so that its ordinary write-failure path
// runs (the message, ERROR.INT, the old file whole, no temporary left).
void nosignalatfilesizelimit();

// The lines of a text (LF or CRLF line ends removed); a last line without a
// line end counts, an empty text has no lines. The views point into all.
std::vector<std::string_view> splitlines(std::string_view all);

// Little-endian field access at byte offsets (fields are often misaligned).
template <typename T>
inline T getle(const void* base, std::size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(base) + offset, sizeof v);
  return v;  // the targets of this system are little-endian
}
template <typename T>
inline void putle(void* base, std::size_t offset, T v) {
  std::memcpy(static_cast<unsigned char*>(base) + offset, &v, sizeof v);
}

}  // namespace basin
