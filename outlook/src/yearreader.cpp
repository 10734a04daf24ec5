// The reader of one scenario year (yearreader.h): its files opened,
// checked and decoded apart from the module, on any thread.
#include "yearreader.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "basin/calendar.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/yearfiles.h"
#include "outlook/sandr_subs.h"
#include "sandr_subs_internal.h"

namespace sandr_subs::detail {

int32_t forecastdays() { return std::max(0, state.FcEnd - state.FcStrt + 1); }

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

YearFault yearfault(YearFault::Kind kind, const std::string& path) { return {kind, path, {}}; }

// The files of one scenario year, opened and checked apart from the module
// (on any thread), each kept open to be read a piece at a time.
struct YearFiles {
  std::string names[3];  // DLYTBL, ESTOTL, STOOTL, as the program names them
  basin::File files[3];
  std::vector<float> levels;  // level mode: the lake-level file's four values of each forecast day
};

constexpr std::size_t reclens[3] = {yf::DlytblRecord::length, yf::EstotlRecord::length,
                                    yf::StootlRecord::length};
// Records before the first forecast day's: DLYTBL's header.
constexpr int32_t skips[3] = {1, 0, 0};

// The lake-level file of the year, read whole, into y.levels: its period
// (lines 3 and 4, "(5X, I5, 2I3)") the forecast's, a line 5 (the heading)
// and a day line that reads for every forecast day. A file that is not
// there leaves the levels missing.
YearFault readlevels(const std::string& path, int32_t nd, YearFiles& y) {
  const auto& s = state;
  basin::File f;
  if (!basin::paths::openresolved(f, path, OpenMode::read)) return {};
  std::string text;
  std::vector<std::string_view> lines;
  if (!f.readall(text)) return yearfault(YearFault::Kind::read, path);
  detail::splitlines(text, lines);
  // Each date as datesequence takes it; a date it refuses is told in its
  // words.
  const auto dateon = [&](std::size_t line, int32_t& seq) -> std::optional<YearFault> {
    basin::calendar::Dmy d;
    if (!LftFile::datefmt().read(lines[line], &d.year, &d.month, &d.day)) {
      return yearfault(YearFault::Kind::read, path);
    }
    const std::optional<int32_t> n =
        d.year > 0 ? basin::calendar::daynumber(d.day, d.month, d.year) : std::nullopt;
    if (!n) return YearFault{YearFault::Kind::date, path, d};
    seq = *n;
    return std::nullopt;
  };
  int32_t first = 0;
  int32_t last = 0;
  if (lines.size() < 4) return yearfault(YearFault::Kind::read, path);
  if (auto fault = dateon(2, first)) return *fault;
  if (auto fault = dateon(3, last)) return *fault;
  if (lines.size() < 5) return yearfault(YearFault::Kind::read, path);
  if (first != s.FcStrt || last != s.FcEnd) return yearfault(YearFault::Kind::start, path);
  y.levels.resize(static_cast<std::size_t>(nd) * 4);
  for (int32_t day = 1; day <= nd; ++day) {
    float v[4];
    if (!LftFile::values(lines, first, s.FcStrt + day - 1, v)) return yearfault(YearFault::Kind::read, path);
    std::copy_n(v, 4, y.levels.begin() + static_cast<std::ptrdiff_t>(day - 1) * 4);
  }
  return {};
}

// Opens the files of year and checks them, without bookkeeping or message,
// in the order their faults are told: for DLYTBL, ESTOTL and STOOTL in turn
// the opening, record 1 passing its check (the header's period, or the
// first day's date: start, FcStrt's), and every record of the forecast
// days (at least record 1); then, in level mode, the lake-level file.
YearFault openyear(int32_t year, const basin::calendar::Dmy& start, YearFiles& y,
                   std::vector<unsigned char>& buf) {
  const auto& s = state;
  const int32_t nd = forecastdays();
  const std::string tag = detail::yeartag(year);
  const auto startson = [&](const unsigned char* rec) {
    return basin::getle<int16_t>(rec, 0) == start.day && basin::getle<int16_t>(rec, 2) == start.month &&
           basin::getle<int16_t>(rec, 4) == start.year;
  };
  static constexpr std::string_view stems[3] = {"DLYTBL", "ESTOTL", "STOOTL"};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string& path = y.names[k] = lakefile(std::string(stems[k]) + tag + ".INT");
    basin::File& f = y.files[k];
    const auto len = static_cast<int64_t>(reclens[k]);
    const int64_t records = std::max<int64_t>(int64_t{nd} + skips[k], 1);
    if (!basin::paths::openresolved(f, path, OpenMode::read, reclens[k])) {
      return yearfault(YearFault::Kind::open, path);
    }
    buf.resize(reclens[k]);
    if (!f.readrec(1, buf.data())) return yearfault(YearFault::Kind::read, path);
    if (k == 0 ? !dlytblperiod(buf.data()) : !startson(buf.data())) {
      return yearfault(k == 0 ? YearFault::Kind::period : YearFault::Kind::start, path);
    }
    if (f.size() < records * len) return yearfault(YearFault::Kind::read, path);
  }
  if (s.levelmode) return readlevels(lakefile(fcstutil::lftyearfile(s.bsn, tag)), nd, y);
  return {};
}

// Forecast days first..last of an open year into otlk, whose day 1 is day
// first: every value missing first, then the files'. buf holds the records
// read.
YearFault readyeardays(YearFiles& y, int32_t first, int32_t last, std::vector<unsigned char>& buf,
                       const Days& otlk) {
  const int32_t count = last - first + 1;
  for (int32_t v = 1; v <= numvars; ++v) {
    for (int32_t d = 1; d <= count; ++d) at(otlk, v, d) = missingvalue;
  }
  static constexpr void (*store[3])(const unsigned char*, int32_t, int32_t, const Days&) = {storedlytbl, storeestotl,
                                                                                           storestootl};
  for (std::size_t k = 0; k < 3; ++k) {
    buf.resize(static_cast<std::size_t>(count) * reclens[k]);
    if (!y.files[k].readrecs(int64_t{first} + skips[k], count, buf.data())) {
      return yearfault(YearFault::Kind::read, y.names[k]);
    }
    store[k](buf.data(), 1, count, otlk);
  }
  if (!y.levels.empty()) {
    for (int32_t d = 1; d <= count; ++d) {
      float v[4];
      std::copy_n(y.levels.begin() + static_cast<std::ptrdiff_t>(first + d - 2) * 4, 4, v);
      storelftday(v, d, otlk);
    }
  }
  return {};
}

}  // namespace

// A few hundred days at a time: the files' bytes are held only while the
// year is decoded, so that the years waiting to be taken hold their values
// alone.
YearFault readyear(int32_t year, const basin::calendar::Dmy& start, float* otlk) {
  std::vector<unsigned char> buf;
  YearFiles files;
  if (YearFault fault = openyear(year, start, files, buf); fault.kind != YearFault::Kind::none) return fault;
  constexpr int32_t piece = 256;
  const int32_t nd = forecastdays();
  for (int32_t first = 1; first <= nd; first += piece) {
    const Days days{otlk + static_cast<std::size_t>(first - 1) * numvars};
    if (YearFault fault = readyeardays(files, first, std::min(nd, first + piece - 1), buf, days);
        fault.kind != YearFault::Kind::none) {
      return fault;
    }
  }
  return {};
}

}  // namespace sandr_subs::detail
