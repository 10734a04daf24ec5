// Module readdata: the state, the result table and the helpers shared by the
// readers.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "basin/fcstutil.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"
#include "readdata_internal.h"

namespace basin::datafiles {

// Trailing blanks are dropped first, so "Foo  " is compared as "Foo", and an all-blank word
// becomes empty. Each kind's typeword is then compared without regard to case, in allkinds order,
// and the first match wins.
std::optional<Kind> kindfromword(std::string_view word) {
  const auto end = word.find_last_not_of(' ');
  word = end == std::string_view::npos ? std::string_view{} : word.substr(0, end + 1);
  for (Kind k : allkinds) {
    if (vorneutil::sametextnocase(word, typeword(k))) return k;
  }
  return std::nullopt;
}

}  // namespace basin::datafiles

namespace readdata {

State state;

// Fills at most 16 cells directly, then doubles the filled run. For n=100: copies of 16, 32 and 36
// cells end at 32, 64 and 100. Each copy is at most the filled length, so memcpy's source and
// destination never overlap. An empty table copies nothing.
void Table::fill(float v) {
  // A short run filled cell by cell, then copied onto the rest in doubling
  // blocks: the library's copy is far quicker than a loop of stores.
  float* cells = cells_.data();
  const std::size_t n = cells_.size();
  std::size_t done = std::min<std::size_t>(n, 16);
  std::fill_n(cells, done, v);
  while (done < n) {
    const std::size_t k = std::min(done, n - done);
    std::memcpy(cells + done, cells, k * sizeof(float));
    done += k;
  }
}

// Assigning a value-initialised State puts every field back to its default.
void State::reset() { *this = State{}; }

namespace detail {

// path, and dirpart and namepart when given, are set before the failure check, so they hold the
// split parts even when false is returned. The traceback is added only when tb is non-empty.
bool fullpath(std::string_view dir, std::string_view file, std::string& path, std::string_view tb,
              std::string* dirpart, std::string* namepart) {
  std::string fp;
  std::string fn;
  vorneutil::processpathandfilename(dir, file, fp, fn);
  path = *fcstutil::lakefilepath(fp, vorneutil::trimmed(fn));
  if (dirpart) *dirpart = fp;
  if (namepart) *namepart = fn;
  if (!errorprocess::failed()) return true;
  if (!tb.empty()) errorprocess::traceback(tb);
  return false;
}

// The table check comes first: it clears the days when clear is set, and otherwise only checks
// their size. Then the path is built, filling at, and only then is the day count checked against
// maxdays. The result is the number of days from startseq to endseq.
std::optional<int64_t> startread(const Reader& r, int32_t startseq, int32_t endseq, Table dat, std::string_view dir,
                                 std::string_view file, Located& at, bool clear) {
  const int64_t days = daycount(startseq, endseq);
  if (clear ? !cleared(dat, days, r.fewrows, r.tb) : !holds(dat, days, r.fewrows, r.tb)) return std::nullopt;
  if (!fullpath(dir, file, at.path, r.tb, &at.dir, &at.name)) return std::nullopt;
  if (days > maxdays) {
    fail(r.toomany, r.tb);
    return std::nullopt;
  }
  return days;
}

bool openwithheader(const std::string& path, Kind k, std::string_view shown, std::size_t limit, std::string_view tb,
                    int32_t& unit, int32_t& first, int32_t& last, int16_t* factor) {
  // The record length comes from the kind. When opening fails, openread has already reported the
  // error, so only the traceback is added here.
  unit = openread(path, basin::datafiles::reclen(k), shown, limit);
  if (unit < 0) {
    errorprocess::traceback(tb);
    return false;
  }
  // first and last go in as the values the header is seeded with and come back as what it holds.
  if (!headerdays(*vorneutil::unitfile(unit), k, first, last, factor)) {
    fail("Error reading file " + std::string(shown), tb);
    return false;
  }
  return true;
}

// An empty file name makes processpathandfilename give only the directory part, in fp.
bool directoryof(std::string_view dir, std::string& fp, std::string_view tb) {
  std::string fn;
  vorneutil::processpathandfilename(dir, "", fp, fn);
  if (!errorprocess::failed()) return true;
  errorprocess::traceback(tb);
  return false;
}

int32_t openread(const std::string& path, std::size_t reclen, std::string_view shown,
                 std::size_t limit) {
  if (path.size() > limit) {
    // The system holds the path in a text of limit characters: a longer one
    // is refused rather than cut to the name of another file.
    errorprocess::report("Error opening file " + std::string(shown));
    return -1;
  }
  const int32_t unit = vorneutil::openfile(path, basin::OpenMode::read, reclen);
  // The report is made only when nothing has failed yet, so an error that openfile already
  // recorded is not reported a second time.
  if (unit < 0 && !errorprocess::failed()) {
    errorprocess::report("Error opening file " + std::string(shown));
  }
  return unit;
}

// The path is resolved at most once, and only when some unit is writing. samefile compares the
// files themselves, so a unit opened under another spelling of the path is flushed too.
void flushifopen(const std::string& path) {
  std::filesystem::path p;
  for (auto& [unit, file] : vorneutil::units.connected) {
    // Only a unit last written to can hold bytes back.
    if (!file || !file->writing()) continue;
    if (p.empty()) p = basin::paths::resolve(path);
    if (basin::paths::samefile(file->path(), p)) file->flush();
  }
}

// The factor is seeded as 0 when none is given. first, last and factor are written back even when
// readheader fails.
bool headerdays(basin::File& f, Kind k, int32_t& first, int32_t& last, int16_t* factor) {
  basin::datafiles::Header h{0, first, last, factor ? *factor : int16_t{0}};
  const bool ok = basin::datafiles::readheader(f, k, h);
  first = h.first;
  last = h.last;
  if (factor) *factor = h.factor;
  return ok;
}

namespace {
// Gregorian rule: 1900 is not a leap year, 2000 is.
bool isleap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
}  // namespace

// Returns the day of year of successive sequence numbers. Below 307, or beyond int32, each value
// is computed on its own and the tracked date is dropped. Otherwise the first call converts once
// and later calls step forward: day 365 of a common year rolls to day 1 of the next year. Returns
// -9999 when the conversion fails.
int32_t DoyCounter::next() {
  const int64_t s = next_++;
  if (s < 307 || s > INT32_MAX) {
    known_ = false;
    return vorneutil::dayofyearfromseq(static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX)));
  }
  if (!known_) {
    vorneutil::seqnumtojulianday(static_cast<int32_t>(s), doy_, year_);
    if (errorprocess::failed()) return -9999;
    known_ = true;
    return doy_;
  }
  if (++doy_ > (isleap(year_) ? 366 : 365)) {
    doy_ = 1;
    ++year_;
  }
  return doy_;
}

// A failed stat leaves the Identity default-constructed. The mtime is in nanoseconds: seconds
// times 1e9 plus nanoseconds.
template <int Cols>
typename FillBuffer<Cols>::Identity identityof(const std::string& path) {
  typename FillBuffer<Cols>::Identity id;
  struct stat st {};
  const std::filesystem::path p = basin::paths::resolve(path);
  if (::stat(p.c_str(), &st) != 0) return id;
  id.dev = static_cast<uint64_t>(st.st_dev);
  id.ino = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<int64_t>(st.st_size);
  id.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

// The buffer counts only when loaded, not racy, loaded under the same path text, and its file's
// device, inode, size and mtime are unchanged.
template <int Cols>
bool stillcurrent(const FillBuffer<Cols>& b, const std::string& path) {
  return b.valid && !b.racy && b.path == path && identityof<Cols>(path) == b.identity;
}

template <int Cols>
void markloaded(FillBuffer<Cols>& b, const std::string& path,
                const typename FillBuffer<Cols>::Identity& id) {
  // File times are kept at a coarse granularity: a change made within the
  // margin before the load could be followed by another change that leaves
  // the same time stamp and size.
  constexpr int64_t margin = 2'000'000'000;  // ns
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  b.path = path;
  b.identity = id;
  // Example: an mtime 1.5 s before now gives mtime + 2 s, which is later than now, so the load is
  // racy. A racy buffer never passes stillcurrent and is reloaded on its next use.
  b.racy = id.size < 0 || id.mtime + margin >= now;
  b.valid = true;
  ++b.loads;
}

// There are 367 day-of-year slots, indexed d*Cols+col; with Cols=4, day 32 and column 1 give 129.
// Only values above -998 count. A slot with no values gets missing. On a day-count failure, false
// is returned with ready still false.
template <int Cols>
bool buildclimatology(FillBuffer<Cols>& b) {
  auto& c = b.climatology;
  c.ready = false;
  std::array<float, 367 * Cols> sum{};
  std::array<int32_t, 367 * Cols> count{};
  const int64_t days = daycount(b.seqs, b.seqe);
  DoyCounter doy(b.seqs);
  for (int64_t r = 0; r < days; ++r) {
    const int32_t d = doy.next();
    if (errorprocess::failed()) return false;
    const float* row = b.daily.data() + r * Cols;
    for (int col = 0; col < Cols; ++col) {
      if (row[col] > -998.0f) {
        sum[static_cast<std::size_t>(d * Cols + col)] += row[col];
        ++count[static_cast<std::size_t>(d * Cols + col)];
      }
    }
  }
  for (std::size_t i = 0; i < sum.size(); ++i) {
    c.mean[i] = count[i] > 0 ? sum[i] / static_cast<float>(count[i]) : basin::datafiles::missing;
  }
  c.ready = true;
  return true;
}

template <int Cols>
float climatologicalvalue(const FillBuffer<Cols>& b, int32_t doy, int32_t col) {
  // col is 1-based and readiness is not checked here. Days or columns out of range give missing.
  if (doy < 1 || doy > 366 || col < 1 || col > Cols) return basin::datafiles::missing;
  return b.climatology.mean[static_cast<std::size_t>(doy * Cols + col - 1)];
}

// Explicit instantiations for the 6- and 4-column buffers, the widths defined in this file.
template FillBuffer<6>::Identity identityof<6>(const std::string&);
template FillBuffer<4>::Identity identityof<4>(const std::string&);
template bool stillcurrent<6>(const FillBuffer<6>&, const std::string&);
template bool stillcurrent<4>(const FillBuffer<4>&, const std::string&);
template void markloaded<6>(FillBuffer<6>&, const std::string&, const FillBuffer<6>::Identity&);
template void markloaded<4>(FillBuffer<4>&, const std::string&, const FillBuffer<4>::Identity&);
template bool buildclimatology<6>(FillBuffer<6>&);
template bool buildclimatology<4>(FillBuffer<4>&);
template float climatologicalvalue<6>(const FillBuffer<6>&, int32_t, int32_t);
template float climatologicalvalue<4>(const FillBuffer<4>&, int32_t, int32_t);

}  // namespace detail
}  // namespace readdata
