// Module sandr_subs, scenario years: the daily outlook files of one scenario
// year.
#include <algorithm>
#include <optional>
#include <initializer_list>
#include <string>

#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "basin/status.h"
#include "basin/datafiles.h"
#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"
#include "basin/yearfiles.h"
#include "outlook/sandr_subs.h"
#include "orderedwork.h"
#include "sandr_subs_internal.h"

namespace sandr_subs {

// ---- Scenario years -------------------------------------------------------------------

namespace {

int32_t forecastdays() { return std::max(0, state.FcEnd - state.FcStrt + 1); }

// Reads records 1..count of a scenario-year file in one call. On a short
// file, tells whether record 1 at least was there (the period checks come
// before the read message).
bool readyearfile(basin::File* f, int64_t count, std::vector<unsigned char>& buf, bool& first) {
  buf.resize(static_cast<std::size_t>(count) * f->reclen());
  if (f->readrecs(1, count, buf.data())) {
    first = true;
    return true;
  }
  first = f->readrecs(1, 1, buf.data());
  return false;
}

// Record 1 of ESTOTL and STOOTL carries FcStrt's date.
bool startsonfcstrt(const unsigned char* rec) {
  int32_t d = 0;
  int32_t m = 0;
  int32_t y = 0;
  vorneutil::sequencedate(d, m, y, state.FcStrt);
  return basin::getle<int16_t>(rec, 0) == d && basin::getle<int16_t>(rec, 2) == m &&
         basin::getle<int16_t>(rec, 4) == y;
}

void notatstart(const std::string& path) {
  report(prefixed(path + " does not start on the forecast start date!"));
}

// The file of a scenario year, read whole; nullptr-free result only when
// every record is there and the first passes check.
template <class Check, class Fail>
bool loadyearfile(const std::string& path, std::size_t reclen, int64_t count,
                  std::vector<unsigned char>& buf, Check check, Fail periodfail) {
  const int32_t unit = detail::openlakefile(path, reclen, state.profile->prefix);
  if (unit < 0) return false;
  bool first = false;
  const bool all = readyearfile(vorneutil::unitfile(unit), count, buf, first);
  if (first && !check(buf.data())) {
    periodfail();
    return false;
  }
  if (!all) {
    report(prefixed("Error reading file " + path));
    return false;
  }
  vorneutil::closefile(unit);
  return !failed();
}

}  // namespace

namespace {

// Where a year's daily values go, in dlyotlk's layout: variable v of day d
// at (d - 1) * numvars + v - 1 of cells.
struct Days {
  float* cells;
};

float& at(const Days& otlk, int32_t v, int32_t d) {
  return otlk.cells[static_cast<std::size_t>(d - 1) * numvars + static_cast<std::size_t>(v - 1)];
}

bool dlytblperiod(const unsigned char* rec) {
  const auto h = yf::DlytblHeader::decode(rec);
  return h.firstday == state.FcStrt && h.lastday >= state.FcEnd;
}

// Days first..last of a DLYTBL file (recs: their records, day d in record
// d + 1 of the file) into otlk.
void storedlytbl(const unsigned char* recs, int32_t first, int32_t last, const Days& otlk) {
  const auto& s = state;
  for (int32_t d = first; d <= last; ++d) {
    const auto r = yf::DlytblRecord::decode(recs + static_cast<std::size_t>(d - first) * yf::DlytblRecord::length);
    const float values[4] = {r.runoff, r.precip, r.evap, r.nbs};
    for (int32_t v = 1; v <= 4; ++v) {
      const float x = values[v - 1];
      if (x > -999.0f) at(otlk, v, d) = s.docms ? mm2cms(x, s.lakearea, 86400.0f) : x;
    }
    // A day without air temperatures keeps its mean missing.
    if (r.mintemp > -999.0f && r.maxtemp > -999.0f) at(otlk, 5, d) = (r.mintemp + r.maxtemp) / 2.0f;
  }
}

// Days first..last of an ESTOTL file (recs: their records) into otlk.
void storeestotl(const unsigned char* recs, int32_t first, int32_t last, const Days& otlk) {
  for (int32_t d = first; d <= last; ++d) {
    const auto rec = yf::EstotlRecord::decode(recs + static_cast<std::size_t>(d - first) * yf::EstotlRecord::length);
    const auto& r = rec.values;  // r1..r16 at r[0..15]
    auto in = [&](std::initializer_list<int> idx) {
      return std::all_of(idx.begin(), idx.end(), [&](int i) { return r[i - 1] > -999.0f; });
    };
    // Each value, and the inputs it is formed from, must be present.
    auto store = [&](int32_t v, float x, bool inputs) {
      if (inputs && x > -999.0f) at(otlk, v, d) = x;
    };
    for (int32_t v = 6; v <= 9; ++v) store(v, r[v - 5], true);
    store(10, r[5] * 100.0f, in({6}));
    for (int32_t v = 11; v <= 15; ++v) store(v, r[v - 5], true);
    store(16, r[6] + r[7] + r[8] + r[9] + r[10] + r[11], in({7, 8, 9, 10, 11, 12}));
    store(17, r[12], true);
    store(18, r[13] * 100.0f, in({14}));
    store(19, r[15] / 1.0e17f, in({16}));
    const float ice = at(otlk, 18, d);
    if (present(ice) && ice < 0.005f) at(otlk, 17, d) = 0.0f;
  }
}

// Days first..last of a STOOTL file (recs: their records) into otlk.
void storestootl(const unsigned char* recs, int32_t first, int32_t last, const Days& otlk) {
  for (int32_t d = first; d <= last; ++d) {
    const auto r = yf::StootlRecord::decode(recs + static_cast<std::size_t>(d - first) * yf::StootlRecord::length);
    const float values[5] = {r.soil, r.groundwater, r.surface, r.snow, r.total};
    for (int32_t v = 20; v <= 24; ++v) {
      if (values[v - 20] > -999.0f) at(otlk, v, d) = values[v - 20];
    }
  }
}

// The values of one day of a lake-level file into otlk.
void storelftday(const float (&v)[4], int32_t d, const Days& otlk) {
  if (v[0] > -999.0f) {
    at(otlk, 25, d) = v[0];
    at(otlk, 26, d) = v[0];
  }
  if (v[1] > -999.0f) at(otlk, 27, d) = v[1];
  if (v[2] > -999.0f) at(otlk, 28, d) = v[2];
  if (v[3] > -99999.0f) at(otlk, 29, d) = v[3] / 100.0f;
}

}  // namespace

void readdlytbl(std::string_view tag) {
  const std::string path = lakefile("DLYTBL" + std::string(tag) + ".INT");
  const int32_t nd = forecastdays();
  std::vector<unsigned char> buf;
  const bool ok = loadyearfile(
      path, yf::DlytblRecord::length, int64_t{nd} + 1, buf, dlytblperiod,
      [&] { report(prefixed("Data period in " + path + " incompatible for forecast!")); });
  if (!ok) return;
  storedlytbl(buf.data() + yf::DlytblRecord::length, 1, nd, Days{state.dlyotlk.data()});
}

namespace {

// An ESTOTL or STOOTL file of the year (one record a forecast day, the first
// on the forecast start) into dlyotlk through store.
void readdayfile(std::string_view stem, std::string_view tag, std::size_t reclen,
                 void (*store)(const unsigned char*, int32_t, int32_t, const Days&)) {
  const std::string path = lakefile(std::string(stem) + std::string(tag) + ".INT");
  const int32_t nd = forecastdays();
  std::vector<unsigned char> buf;
  if (!loadyearfile(path, reclen, std::max(nd, 1), buf, startsonfcstrt, [&] { notatstart(path); })) return;
  store(buf.data(), 1, nd, Days{state.dlyotlk.data()});
}

}  // namespace

void readestotl(std::string_view tag) { readdayfile("ESTOTL", tag, yf::EstotlRecord::length, storeestotl); }

void readstootl(std::string_view tag) { readdayfile("STOOTL", tag, yf::StootlRecord::length, storestootl); }

void readlftyear(std::string_view tag) {
  auto& s = state;
  LftFile lft;
  if (!lft.load(lakefile(fcstutil::lftyearfile(s.bsn, tag))) || !lft.heading()) return;
  if (lft.first != s.FcStrt || lft.last != s.FcEnd) {
    notatstart(lft.path);
    return;
  }
  const int32_t nd = forecastdays();
  for (int32_t d = 1; d <= nd; ++d) {
    float v[4];
    if (!lft.day(s.FcStrt + d - 1, v)) return;
    storelftday(v, d, Days{s.dlyotlk.data()});
  }
}

void readscenarioyear(int32_t year) {
  auto& s = state;
  // Nothing of the previous scenario year may remain in the forecast days
  // (the only days filled and read).
  const std::size_t days = std::min(static_cast<std::size_t>(forecastdays()), s.dlyotlk.size() / numvars);
  std::fill_n(s.dlyotlk.begin(), days * numvars, missingvalue);
  const std::string tag = detail::yeartag(year);
  readdlytbl(tag);
  if (failed()) return;
  readestotl(tag);
  if (failed()) return;
  readstootl(tag);
  if (failed()) return;
  if (s.levelmode) readlftyear(tag);
}


namespace {

// The files of one scenario year, opened and checked apart from the module
// (on any thread), each kept open to be read a piece at a time.
struct YearFiles {
  std::string names[3];  // DLYTBL, ESTOTL, STOOTL, as the program names them
  basin::File files[3];
  std::vector<float> levels;  // level mode: the lake-level file's four values of each forecast day
  bool ok = false;
};

constexpr std::size_t reclens[3] = {yf::DlytblRecord::length, yf::EstotlRecord::length,
                                    yf::StootlRecord::length};
// Records before the first forecast day's: DLYTBL's header.
constexpr int32_t skips[3] = {1, 0, 0};

// A day-month-year as a day number, as datesequence makes it; nothing where
// datesequence would refuse it.
std::optional<int32_t> daynumber(int32_t day, int32_t month, int32_t year) {
  if (year <= 0) return std::nullopt;
  return basin::calendar::daynumber(day, month, year);
}

// Opens the files of year and checks them, without bookkeeping or message:
// every file there with all the records of the forecast days, record 1
// passing its check (the header's period, or the first day's date: start,
// FcStrt's), and in level mode the lake-level file of the forecast's period
// with a line that reads for every day. y is ok only then; whatever fails
// here is read again by readscenarioyear, which tells it as it does.
void openyear(int32_t year, const basin::calendar::Dmy& start, YearFiles& y, std::vector<unsigned char>& buf) {
  const auto& s = state;
  y.ok = false;
  const int32_t nd = forecastdays();
  if (nd < 1 || static_cast<std::size_t>(nd) > s.dlyotlk.size() / numvars) return;
  const std::string tag = detail::yeartag(year);
  const auto startson = [&](const unsigned char* rec) {
    return basin::getle<int16_t>(rec, 0) == start.day && basin::getle<int16_t>(rec, 2) == start.month &&
           basin::getle<int16_t>(rec, 4) == start.year;
  };
  static constexpr std::string_view stems[3] = {"DLYTBL", "ESTOTL", "STOOTL"};
  for (std::size_t k = 0; k < 3; ++k) {
    y.names[k] = lakefile(std::string(stems[k]) + tag + ".INT");
    basin::File& f = y.files[k];
    const auto len = static_cast<int64_t>(reclens[k]);
    const int64_t records = int64_t{nd} + skips[k];
    if (!basin::paths::openresolved(f, y.names[k], OpenMode::read, reclens[k]) || f.size() < records * len) return;
    buf.resize(reclens[k]);
    if (!f.readrec(1, buf.data()) || !(k == 0 ? dlytblperiod(buf.data()) : startson(buf.data()))) return;
  }
  if (s.levelmode) {
    basin::File f;
    std::string text;
    std::vector<std::string_view> lines;
    if (!basin::paths::openresolved(f, lakefile(fcstutil::lftyearfile(s.bsn, tag)), OpenMode::read) ||
        !f.readall(text)) {
      return;
    }
    detail::splitlines(text, lines);
    int32_t yy = 0;
    int32_t m = 0;
    int32_t d = 0;
    if (lines.size() < 5 || !LftFile::datefmt().read(lines[2], &yy, &m, &d)) return;
    const std::optional<int32_t> first = daynumber(d, m, yy);
    if (!first || !LftFile::datefmt().read(lines[3], &yy, &m, &d)) return;
    const std::optional<int32_t> last = daynumber(d, m, yy);
    if (!last || *first != s.FcStrt || *last != s.FcEnd) return;
    y.levels.resize(static_cast<std::size_t>(nd) * 4);
    for (int32_t day = 1; day <= nd; ++day) {
      float v[4];
      if (!LftFile::values(lines, *first, s.FcStrt + day - 1, v)) return;
      std::copy_n(v, 4, y.levels.begin() + static_cast<std::ptrdiff_t>(day - 1) * 4);
    }
  }
  y.ok = true;
}

// Forecast days first..last of a year that is ok into otlk, whose day 1 is
// day first: every value missing first, then the files'. buf holds the
// records read. Returns the name of a file that did not read (nothing to
// tell, else).
std::optional<std::string> readyeardays(YearFiles& y, int32_t first, int32_t last, std::vector<unsigned char>& buf,
                                        const Days& otlk) {
  const int32_t count = last - first + 1;
  for (int32_t v = 1; v <= numvars; ++v) {
    for (int32_t d = 1; d <= count; ++d) at(otlk, v, d) = missingvalue;
  }
  static constexpr void (*store[3])(const unsigned char*, int32_t, int32_t, const Days&) = {storedlytbl, storeestotl,
                                                                                           storestootl};
  for (std::size_t k = 0; k < 3; ++k) {
    buf.resize(static_cast<std::size_t>(count) * reclens[k]);
    if (!y.files[k].readrecs(int64_t{first} + skips[k], count, buf.data())) return y.names[k];
    store[k](buf.data(), 1, count, otlk);
  }
  if (!y.levels.empty()) {
    for (int32_t d = 1; d <= count; ++d) {
      float v[4];
      std::copy_n(y.levels.begin() + static_cast<std::ptrdiff_t>(first + d - 2) * 4, 4, v);
      storelftday(v, d, otlk);
    }
  }
  return std::nullopt;
}

// One scenario year read and decoded apart from the module (on any thread):
// its forecast days as readscenarioyear leaves them in dlyotlk, or not ok (to
// be read again by readscenarioyear).
struct YearValues {
  std::vector<float> otlk;  // days 1..nd, numvars values a day
  bool ok = false;
};

void makeyear(int32_t year, const basin::calendar::Dmy& start, YearValues& y) {
  y.ok = false;
  std::vector<unsigned char> buf;
  YearFiles files;
  openyear(year, start, files, buf);
  if (!files.ok) return;
  // A few hundred days at a time: the files' bytes are held only while the
  // year is decoded, so that the years waiting to be taken hold their values
  // alone.
  constexpr int32_t piece = 256;
  const int32_t nd = forecastdays();
  y.otlk.resize(static_cast<std::size_t>(nd) * numvars);
  for (int32_t first = 1; first <= nd; first += piece) {
    const Days otlk{y.otlk.data() + static_cast<std::size_t>(first - 1) * numvars};
    if (readyeardays(files, first, std::min(nd, first + piece - 1), buf, otlk)) return;
  }
  y.ok = true;
}

}  // namespace

bool scenarioyears(int32_t count, const std::function<void(int32_t)>& before,
                   const std::function<bool(int32_t)>& after, const YearWork& work) {
  auto& s = state;
  // Three workers reading ahead keep up with the aggregation; each more
  // would hold more years in memory. A year's work is more than its
  // reading: every thread may read them.
  const int32_t threads = work ? threadcount() : std::min(threadcount(), 3);
  const std::optional<basin::calendar::Dmy> start =
      s.FcStrt >= 0 ? basin::calendar::dateof(s.FcStrt) : std::nullopt;
  if (threads <= 1 || count <= 1 || !start) {
    for (int32_t iy = 1; iy <= count; ++iy) {
      before(iy);
      readscenarioyear(s.otlkyr[static_cast<std::size_t>(iy - 1)]);
      if (failed()) return false;
      if (work) work(iy, s.dlyotlk.data());
      if (!after(iy)) return false;
    }
    return true;
  }
  // The years are read ahead on other threads and taken in their order.
  const auto make = [&](int32_t i, YearValues& y) {
    makeyear(s.otlkyr[static_cast<std::size_t>(i)], *start, y);
    if (y.ok && work) work(i + 1, y.otlk.data());
  };
  const auto take = [&](int32_t i, YearValues& y) {
    before(i + 1);
    if (y.ok) {
      std::copy(y.otlk.begin(), y.otlk.end(), s.dlyotlk.begin());
    } else {
      readscenarioyear(s.otlkyr[static_cast<std::size_t>(i)]);
      if (failed()) return false;
      if (work) work(i + 1, s.dlyotlk.data());
    }
    return after(i + 1) && !failed();
  };
  return detail::inorder<YearValues>(count, threads, make, take);
}

}  // namespace sandr_subs
