// Helpers shared by the source units of module sandr_subs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"
#include "basin/yearfiles.h"
#include "outlook/sandr_subs.h"

namespace sandr_subs::detail {

// thislakedir without trailing blanks, followed by name.
std::string lakefile(std::string_view name);

// The running program's prefix followed by text.
std::string prefixed(std::string_view text);

// Opens an existing file of the lake directory for reading (records of
// reclen bytes, 0 for text) on a recorded unit. Returns -1 after
// prefix + "Error opening file " + path (nothing when quietmissing), or after
// a failure of the bookkeeping, which has reported itself.
int32_t openlakefile(const std::string& path, std::size_t reclen, std::string_view prefix,
                     bool quietmissing = false);

// The whole text file of a unit split into lines (LF or CRLF ends, the last
// line with or without one); the views point into bytes.
bool textlines(int32_t unit, std::vector<std::string_view>& lines, std::string& bytes);
// The lines of bytes as textlines splits them.
void splitlines(std::string_view bytes, std::vector<std::string_view>& lines);

// A scenario year as its files name it: "(I4)".
std::string yeartag(int32_t year);

// A text line with its line end (CRLF).
void line(std::string& out, std::string_view text);

// An output file of the lake directory, written whole or not at all: its
// bytes are gathered in a buffer and handed in large pieces to a new file
// beside it, which takes the old file's place only at commit, after every
// write succeeded. Until then, and after any failure, the old file stays as
// it was; one the user made read-only is not replaced, nor is a symbolic
// link standing under the name (the file cannot be opened). Failures report the
// running program's prefix + "Error opening file " or "Error writing file "
// + the path.
class OutputFile {
 public:
  OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // A new file not committed is removed.
  ~OutputFile();
  // Starts the new file, after what a killed run of its writer left beside
  // it; with kept, the name and the leftovers are looked up in the
  // directory's kept listing. False after the message (none without tell:
  // the caller tells failopen when it is time).
  bool create(std::string path, bool tell = true, basin::paths::KeptListings* kept = nullptr);
  // The message of a new file that could not be made. Always false.
  bool failopen() const;
  std::string& buffer() { return buffer_; }
  const std::string& path() const { return path_; }
  // Writes the buffer out when it has grown large (always with force).
  // After a failed write the new file is given up.
  bool flush(bool force = false);
  // Adds bytes to the buffer, writing the buffer out first when the two
  // would pass 128 KiB (the memory the buffer takes stays small); 32 KiB or
  // more go to the file at once, after the buffer.
  bool append(std::string_view bytes);
  // Writes bytes at offset of the new file, where neither the buffer nor
  // appends write; several threads may write apart at once. No message:
  // false when the bytes were not all written, and the caller then tells
  // failwrite.
  bool writeat(int64_t offset, std::string_view bytes);
  // The write failure's message for a writeat that failed; the new file is
  // given up (it goes when this object does: writeat may still be running
  // on other threads). Always false.
  bool failwrite();
  // Writes the rest and closes the new file.
  bool close();
  // False, after the write failure's message, when the old file may not be
  // replaced (the user made it read-only).
  bool replaceable();
  // close (when still open), then the new file in place of the old one.
  bool commit();

 private:
  static constexpr std::size_t chunk = 1 << 20;
  bool writefailure();
  bool givenup_ = false;
  std::string path_;
  std::unique_ptr<basin::paths::Replacement> out_;
  std::string buffer_;
};

// The outlook tables of the run's interval being written: OTLK<interval>.PRN
// (.MXD in level mode) and OTLK<interval>.INT, and for October-December the
// distribution table CDF_OND; their heads, the label line of each variable
// and the lines and blocks of each run of periods.
class OutlookTables {
 public:
  // A run of periods of one variable, made apart from the others: its lines
  // of the table, its block of the binary file and its lines of the
  // distribution table, and the work arrays of its periods (the years with
  // a value, sorted, with their places in the weights file, and those
  // without one).
  struct Run {
    std::string text;
    std::string block;
    std::string cdf;
    std::vector<float> column, x, w, c;
    std::vector<int32_t> order, absent;
  };

  // Creates the files, their heads in their buffers (lines 1-4 of the table,
  // records 1-3 of the binary file, the distribution table's first line),
  // and the period labels. False after the message.
  bool open();
  int32_t variables() const { return nvars_; }
  // The label line of variable v, without its line end.
  std::string label(int32_t v) const;
  // Periods first..first + k - 1 of variable v into run; year i's value of
  // period first + j is data[(i - 1) * stride + j]. Touches nothing but run
  // (any thread).
  void make(int32_t v, int32_t first, int32_t k, const float* data, std::size_t stride, Run& run) const;
  // Every file closed and put in the place of the old one (all or none).
  // False after the message.
  bool finish();

  OutputFile prn;
  OutputFile bin;
  OutputFile cdf;

 private:
  int32_t interval_ = 0;
  bool ond_ = false;
  int32_t n_ = 0;
  int32_t periods_ = 0;
  int32_t nvars_ = 0;
  std::vector<std::string> labels_;
};

// A value of the series is present (not the missing marker).
inline bool present(float v) { return v > presentabove; }

// A lake-level file: lines 1-2 titles, 3 and 4 the first and the last day
// "(5X, I5, 2I3)", 5 a heading, then one line a day "(F8.2, 3F9.0)".
struct LftFile {
  std::string path;
  std::string bytes;
  std::vector<std::string_view> lines;
  int32_t first = 0;
  int32_t last = 0;

  // Opens and reads the file whole and its period (lines 3 and 4). False
  // with nothing reported when the file cannot be opened, or after a failure
  // (errorlevel).
  // The formats of the period lines and of the day lines.
  static const basin::ff::Format& datefmt() {
    static const basin::ff::Format f("(5X, I5, 2I3)");
    return f;
  }
  static const basin::ff::Format& dayfmt() {
    static const basin::ff::Format f("(F8.2, 3F9.0)");
    return f;
  }

  bool load(const std::string& p) {
    const basin::ff::Format& datefmt = LftFile::datefmt();
    path = p;
    const int32_t unit = openlakefile(path, 0, state.profile->prefix, true);
    if (unit < 0) return false;
    if (!textlines(unit, lines, bytes)) return readerror();
    vorneutil::closefile(unit);
    if (errorprocess::failed()) return false;
    int32_t y = 0;
    int32_t m = 0;
    int32_t d = 0;
    if (lines.size() < 4 || !datefmt.read(lines[2], &y, &m, &d)) return readerror();
    vorneutil::datesequence(d, m, y, first);
    if (errorprocess::failed()) return false;
    if (!datefmt.read(lines[3], &y, &m, &d)) return readerror();
    vorneutil::datesequence(d, m, y, last);
    return !errorprocess::failed();
  }

  // Skips line 5, the heading of the days.
  bool heading() { return lines.size() >= 5 || readerror(); }

  // The values of day seq: level, inflow, outflow and the fourth value.
  bool day(int32_t seq, float (&v)[4]) { return values(lines, first, seq, v) || readerror(); }

  // The same without a message: false when the day is not there or does
  // not read.
  static bool values(const std::vector<std::string_view>& lines, int32_t first, int32_t seq, float (&v)[4]) {
    const int64_t i = int64_t{seq} - first + 5;
    return i >= 5 && i < static_cast<int64_t>(lines.size()) &&
           readlftday(lines[static_cast<std::size_t>(i)], v);
  }

  bool readerror() {
    errorprocess::report(prefixed("Error reading file " + path));
    return false;
  }
};

}  // namespace sandr_subs::detail

// The names every source unit of the module uses.
namespace sandr_subs {

using basin::OpenMode;
using errorprocess::failed;
using errorprocess::report;
using errorprocess::traceback;
namespace yf = basin::yearfiles;
using detail::lakefile;
using detail::prefixed;
using detail::LftFile;
using detail::present;

}  // namespace sandr_subs
