// Helpers shared by the source units of module readdata.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basin/datafiles.h"
#include "basin/errorprocess.h"
#include "basin/fileio.h"
#include "basin/readdata.h"

namespace readdata::detail {

using basin::datafiles::Kind;

// errormessage = text, passmsg, errorlevel 1, then the traceback line.
inline void fail(std::string_view text, std::string_view name) {
  errorprocess::report(text);
  errorprocess::traceback(name);
}

// The text without leading and trailing blanks.
std::string_view stripped(std::string_view s);

// Directory and file name combined by processpathandfilename into the path
// to open (the directory as given, the name part upper-cased). False when
// the error state is set afterwards (the traceback line is the caller's).
bool fullpath(std::string_view dir, std::string_view file, std::string& path,
              std::string* dirpart = nullptr, std::string* namepart = nullptr);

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

// Subbasin number 0..99 as two digits.
std::string twodigits(int32_t n);

}  // namespace readdata::detail
