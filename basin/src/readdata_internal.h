// Helpers shared by the source units of module readdata.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basin/datafiles.h"
#include "basin/errorprocess.h"
#include "basin/fileio.h"
#include "basin/readdata.h"
#include "basin/vorneutil_text.h"

namespace readdata::detail {

using basin::datafiles::Kind;

// First and last day (and the factor of a summary file, into factor when
// given) from the header of an open file of kind k; each day is set as
// soon as its record has been read. False when a record cannot be read.
bool headerdays(basin::File& f, Kind k, int32_t& first, int32_t& last, int16_t* factor = nullptr);

// Reads the records of the n days from day a of an open file of kind k
// whose first day is first, handing each to decode(record, i), i = 0 ..;
// returns how many there were (fewer than n where the file ends).
template <class Decode>
int64_t readdays(basin::File& f, Kind k, int32_t first, int64_t a, int64_t n, std::vector<unsigned char>& buf,
                 Decode&& decode) {
  const int64_t got = basin::readupto(f, basin::datafiles::dayrecord(k, first, a), n, buf);
  const auto length = static_cast<int64_t>(basin::datafiles::reclen(k));
  for (int64_t i = 0; i < got; ++i) decode(buf.data() + i * length, i);
  return got;
}

// errormessage = text, passmsg, errorlevel 1, then the traceback line.
inline void fail(std::string_view text, std::string_view name) {
  errorprocess::report(text);
  errorprocess::traceback(name);
}

// Directory and file name combined by processpathandfilename into the path
// to open (the directory as given, the name part upper-cased). False when
// the error state is set afterwards, after the traceback line tb (none when
// tb is empty).
bool fullpath(std::string_view dir, std::string_view file, std::string& path, std::string_view tb,
              std::string* dirpart = nullptr, std::string* namepart = nullptr);

// A reader's first check: dat has a row for each of the days (else
// message, then the reader's traceback line tb, and false).
inline bool holds(const Table& dat, int64_t days, std::string_view message, std::string_view tb) {
  if (static_cast<int64_t>(dat.rows()) >= days) return true;
  fail(message, tb);
  return false;
}

// The same check, then every cell of dat missing.
inline bool cleared(Table dat, int64_t days, std::string_view message, std::string_view tb) {
  if (!holds(dat, days, message, tb)) return false;
  dat.fill(basin::datafiles::missing);
  return true;
}

// Where a single-file reader reads: the path to open, and the directory and
// name parts it is made of (fullpath).
struct Located {
  std::string path;
  std::string dir;
  std::string name;
};

// A single-file reader: its traceback line, its message for a table of too
// few rows for the range, and its message for a range of more than maxdays
// days.
struct Reader {
  std::string_view tb;
  std::string_view fewrows;
  std::string_view toomany;
};

// A single-file reader's start: the rows of dat for the days of
// startseq..endseq checked and cleared (cleared, with r.fewrows; only
// checked when clear is false, for rows the caller cleared), the place of
// file in dir, then a range of more than maxdays days refused (r.toomany).
// The number of days (less than 1 for an empty range); nothing after a
// failure, with the traceback line r.tb.
std::optional<int64_t> startread(const Reader& r, int32_t startseq, int32_t endseq, Table dat, std::string_view dir,
                                 std::string_view file, Located& at, bool clear = true);

// Opens path read-only with the records of kind k on a unit of its own
// (openread, which shows it as shown and refuses a path longer than limit)
// into unit, then reads the first and last day of its header (headerdays,
// the factor too when factor is given). False after a failure, with
// openread's message or "Error reading file " + shown, then the traceback
// line tb; a unit opened stays open and recorded.
bool openwithheader(const std::string& path, Kind k, std::string_view shown, std::size_t limit, std::string_view tb,
                    int32_t& unit, int32_t& first, int32_t& last, int16_t* factor = nullptr);

// The days of startseq..endseq that a file of days first..last holds: from
// day a, n days (n 0 when it holds none).
struct DayRange {
  int64_t a = 0;
  int64_t n = 0;
};
inline DayRange overlap(int32_t first, int32_t last, int32_t startseq, int32_t endseq) {
  const int64_t a = std::max<int64_t>(first, startseq);
  const int64_t b = std::min<int64_t>(last, endseq);
  return {a, std::max<int64_t>(b - a + 1, 0)};
}

// Reads the days of r from an open file of kind k whose first day is first
// into their rows of dat (row 0 is day startseq), each record through
// decode(record, row); buf keeps the records. False when a record does not
// read.
template <class Decode>
bool readrows(basin::File& f, Kind k, int32_t first, DayRange r, int32_t startseq, Table dat,
              std::vector<unsigned char>& buf, Decode&& decode) {
  if (r.n == 0) return true;
  const auto row = [&](const unsigned char* rec, int64_t i) {
    decode(rec, dat.row(static_cast<std::size_t>(r.a - startseq + i)));
  };
  return readdays(f, k, first, r.a, r.n, buf, row) == r.n;
}

// The directory part fp of dir as processpathandfilename makes it (with a
// blank file name); false after a failure, with the traceback line tb.
bool directoryof(std::string_view dir, std::string& fp, std::string_view tb);

// Opens path read-only with fixed records of reclen bytes on a free unit and
// records it. Returns the unit, or -1 after a failure: the bookkeeping's own
// report, or "Error opening file " + shown. A path longer than limit
// characters (the length the system holds it in) is not opened.
int32_t openread(const std::string& path, std::size_t reclen, std::string_view shown,
                 std::size_t limit);

// When a unit is connected to the file at path, flushes it so that a second
// connection reads what it wrote; the caller's unit stays as it is.
void flushifopen(const std::string& path);

// Number of days from a to b inclusive (0 or less for an empty range).
inline int64_t daycount(int32_t a, int32_t b) { return int64_t{b} - a + 1; }

// Day of year of consecutive days as vorneutil::dayofyearfromseq counts it,
// without a calendar conversion per day. Days before 1/1/1 go through
// dayofyearfromseq itself, which reports them.
class DoyCounter {
 public:
  explicit DoyCounter(int64_t first) : next_(first) {}
  // Day of year of the next day; -9999 with the error state set on failure.
  int32_t next();

 private:
  int64_t next_;
  int32_t doy_ = 0;
  int32_t year_ = 0;
  bool known_ = false;
};

// Identity of a file on disk (device, inode, size, modification time);
// size -1 when it cannot be examined.
template <int Cols>
typename FillBuffer<Cols>::Identity identityof(const std::string& path);

// The buffer holds the file at path as it is on disk now.
template <int Cols>
bool stillcurrent(const FillBuffer<Cols>& b, const std::string& path);

// Records the identity of the file just loaded into b (taken before reading).
template <int Cols>
void markloaded(FillBuffer<Cols>& b, const std::string& path,
                const typename FillBuffer<Cols>::Identity& id);

// Computes the climatological means of a loaded buffer: for every day of
// the file in order, a value above -998.0 is added to the float sum of its
// day of year and column. False with the error state set when a day of year
// cannot be computed.
template <int Cols>
bool buildclimatology(FillBuffer<Cols>& b);

// The mean of day of year doy (1..366) and column col (1..Cols), -999.9 when
// no value counted.
template <int Cols>
float climatologicalvalue(const FillBuffer<Cols>& b, int32_t doy, int32_t col);


// ---- Climatological filling (readdata_fill.cpp) --------------------------------

// fillrun2 or fillmet2.
float fill2(Filled k, int32_t doy, int32_t col, std::string_view filename, std::string_view dir);
// The kind's buffer is loaded with its means, and the value they give.
bool loaded(Filled k);
float loadedvalue(Filled k, int32_t doy, int32_t col);

// Fills the cells of rows 0..days-1 of dat (day startseq on), columns
// 0..ncols-1, that ismissing(row, col) names, with the climatological value
// of their day of year from the file filename in dir: the first through
// fill2, which loads (or confirms) the kind's buffer, the rest from the
// means it leaves. False with the error state set after a failure (the
// caller adds its traceback line).
template <class Missing>
bool fillmissing(Filled k, Table dat, int32_t startseq, int64_t days, std::size_t ncols, std::string_view filename,
                 std::string_view dir, Missing&& ismissing) {
  bool primed = false;
  DoyCounter doy(startseq);
  for (int64_t r = 0; r < days; ++r) {
    const int32_t d = doy.next();
    if (errorprocess::failed()) return false;
    float* row = dat.row(static_cast<std::size_t>(r));
    for (std::size_t c = 0; c < ncols; ++c) {
      if (!ismissing(r, c)) continue;
      const auto col = static_cast<int32_t>(c + 1);
      if (primed) {
        row[c] = loadedvalue(k, d, col);
        continue;
      }
      row[c] = fill2(k, d, col, filename, dir);
      if (errorprocess::failed()) return false;
      primed = loaded(k);
    }
  }
  return true;
}

}  // namespace readdata::detail

namespace readdata {

// What every source unit of the module uses.
using basin::getle;
using basin::datafiles::Kind;
using basin::datafiles::missing;
using detail::fail;
using errorprocess::failed;
using errorprocess::traceback;
namespace df = basin::datafiles;

}  // namespace readdata
