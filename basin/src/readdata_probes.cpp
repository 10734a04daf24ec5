// Module readdata: the date-range probes (getse1 .. getse4, getstartend*).
#include <algorithm>
#include <cmath>

#include "basin/vorneutil.h"
#include "readdata_internal.h"

namespace readdata {

namespace {

// The probes hold directory, name and path in texts of 199 characters, the
// single-file probes in texts of 200.
constexpr std::size_t probepath = 199;
constexpr std::size_t startendpath = 200;

// 1 January 9999: the first and last day of getse1 until the header is read.
constexpr int32_t noday = 3652001;

// Opens path with the kind's layout, reads the two days and closes it.
void headerdays(const std::string& path, Kind k, int32_t& first, int32_t& last,
                std::size_t limit, std::string_view tb) {
  int32_t unit = -1;
  if (detail::openwithheader(path, k, path, limit, tb, unit, first, last)) vorneutil::closefile(unit);
}

// ---- Content probes ------------------------------------------------------------

// The calendar year of a plausible header day lies in 1000..3000. A negative
// day number is refused here without the calendar's message: a probe reading
// a file of another layout meets such numbers, and the file may be sound.
bool plausibleday(int32_t seq) {
  if (seq < 0) return false;
  int32_t d = 0;
  int32_t m = 0;
  int32_t y = 0;
  vorneutil::sequencedate(d, m, y, seq);
  return !failed() && y >= 1000 && y <= 3000;
}

// The missing code is not a value: it takes no part in the order tests.
bool ordered(int16_t lo, int16_t hi) {
  return lo == df::metmissingcode || hi == df::metmissingcode || lo <= hi;
}

bool metday(const unsigned char* r) {
  const auto x1 = getle<int16_t>(r, 0);
  const auto x2 = getle<int16_t>(r, 2);
  const auto x3 = getle<int16_t>(r, 4);
  return x1 >= -9999 && x2 >= -9999 && x3 >= -9999 && x1 <= 10000 && x2 <= 10000 &&
         ordered(x1, x2) && (x3 >= 0 || x3 == -9999);
}

bool mdday(const unsigned char* r) {
  const auto x1 = getle<int16_t>(r, 0);
  const auto x2 = getle<int16_t>(r, 2);
  const auto x3 = getle<int16_t>(r, 4);
  const auto x4 = getle<int16_t>(r, 6);
  return x1 >= -9999 && x2 >= -9999 && x3 >= -9999 && x4 >= -9999 && x1 <= 10000 &&
         x2 <= 10000 && ordered(x2, x1) && (x3 >= 0 || x3 == -9999) &&
         (x4 >= 0 || x4 == -9999) && x3 <= 100 && x4 <= 10;
}

bool sumday(const unsigned char* r, int16_t factor) {
  int16_t x[6];
  for (int i = 0; i < 6; ++i) {
    x[i] = getle<int16_t>(r, static_cast<std::size_t>(2 * i));
    if (x[i] < -9999) return false;
  }
  return x[0] <= 10000 && x[1] <= 10000 && x[2] <= 10000 &&
         int64_t{x[3]} * int64_t{factor} <= 1000000 && x[4] <= 10000 && x[5] <= 10000;
}

// Comparisons written so that a value that compares unordered passes.
bool evapday(const unsigned char* r) {
  float v[16];
  for (int i = 0; i < 16; ++i) {
    v[i] = getle<float>(r, static_cast<std::size_t>(4 * i));
    if (v[i] < -99999.0f) return false;
  }
  if (v[0] > 1000.0f || v[1] > 100.0f || v[2] > 50.0f || v[3] > 1000.0f || v[4] > 50.0f ||
      v[5] > 1.0f)
    return false;
  for (int i = 6; i < 12; ++i) {
    if (std::fabs(v[i]) > 1000.0f) return false;
  }
  return !(v[12] > 1.0f || v[13] > 1.0f || v[14] > 20.0f || v[15] > 1.0E22f);
}

// Header and first days of an open file tried as kind k.
bool probeopen(basin::File& f, Kind k) {
  df::Header head;
  if (!df::readheader(f, k, head)) return false;
  const int32_t first = head.first;
  const int32_t last = head.last;
  const int16_t factor = head.factor;
  if (df::isevap(k)) {
    if (!plausibleday(first)) return false;
  } else if (!plausibleday(first) || !plausibleday(last) || head.h < 100 || head.h > 2000) {
    return false;
  }
  const int64_t span = int64_t{last} - first;
  if (span < 0) return false;
  const int64_t n = std::min<int64_t>(20, span);
  std::vector<unsigned char> buf;
  if (basin::readupto(f, df::dayrecord(k, first, first), n, buf) != n) return false;
  const std::size_t L = df::reclen(k);
  for (int64_t d = 0; d < n; ++d) {
    const unsigned char* r = buf.data() + static_cast<std::size_t>(d) * L;
    bool ok = false;
    switch (k) {
      case Kind::nnclm: ok = metday(r); break;
      case Kind::mdclm: ok = mdday(r); break;
      case Kind::sum: ok = sumday(r, factor); break;
      default: ok = evapday(r); break;
    }
    if (!ok) return false;
  }
  return true;
}

// One probe on its own unit, not recorded in the bookkeeping.
bool probe(const std::string& path, Kind k) {
  if (path.size() > probepath) return false;
  const int32_t unit = vorneutil::getfreeunitnumber();
  if (unit < 0) return false;
  if (!vorneutil::openunit(unit, path, basin::OpenMode::read, df::reclen(k))) return false;
  const bool ok = probeopen(*vorneutil::unitfile(unit), k);
  vorneutil::closeunit(unit);
  return ok;
}

}  // namespace

void getse1(std::string_view filename, std::string_view type, int32_t& firstday,
            int32_t& lastday, std::string_view dir) {
  constexpr std::string_view tb = "GetSE1";
  firstday = noday;
  lastday = noday;
  std::string path;
  if (!detail::fullpath(dir, filename, path, tb)) return;
  const auto kind = df::kindfromword(type.substr(0, std::min<std::size_t>(type.size(), 199)));
  if (!kind) {
    fail("Unknown file type specified to GetStartEnd()", tb);
    return;
  }
  headerdays(path, *kind, firstday, lastday, probepath, tb);
}

void getse2(std::string_view filename, int32_t& firstday, int32_t& lastday,
            std::string_view dir) {
  constexpr std::string_view tb = "GetSE2";
  firstday = 0;
  lastday = 0;
  std::string path;
  if (!detail::fullpath(dir, filename, path, tb)) return;
  // The probes' own failures (no free unit, unreadable records) are not
  // errors of the caller: the level is put back as it was on entry.
  const int32_t entrylevel = errorprocess::state.errorlevel;
  for (Kind k : {Kind::nnclm, Kind::mdclm, Kind::sum, Kind::zsevap}) {
    const bool match = probe(path, k);
    errorprocess::state.errorlevel = entrylevel;
    if (match) {
      getse1(path, df::typeword(k), firstday, lastday, dir);
      if (failed()) traceback(tb);
      return;
    }
  }
  fail("Specified file does not match recognized types in GetStartEnd()", tb);
}

void getse3(std::string_view type, std::string_view lake, std::string_view sub,
            int32_t& firstday, int32_t& lastday, std::string_view dir) {
  constexpr std::string_view tb = "GetSE3";
  std::string fp;
  if (!detail::directoryof(dir, fp, tb)) return;
  const auto kind = df::kindfromword(type);
  if (!kind) {
    fail("Invalid file type specified in GetStartEnd()", tb);
    return;
  }
  const std::string l(vorneutil::stripped(lake));
  const std::string s(vorneutil::stripped(sub));
  std::string name;
  switch (*kind) {
    case Kind::nnclm: name = l + s + ".CLM"; break;
    case Kind::nnprv: name = l + s + ".PRV"; break;
    case Kind::mdclm: name = l + "MD.CLM"; break;
    case Kind::mdprv: name = l + "MD.PRV"; break;
    case Kind::sum: name = l + s + ".SUM"; break;
    case Kind::zsevap: name = "ZSEVAP." + l; break;
    case Kind::zsevappr: name = "ZSEVAPPR." + l; break;
  }
  getse1(name, type, firstday, lastday, fp);
  if (failed()) traceback(tb);
}

void getse4(std::string_view type, std::string_view lake, int32_t subnum, int32_t& firstday,
            int32_t& lastday, std::string_view dir) {
  constexpr std::string_view tb = "GetSE4";
  if (subnum < 0 || subnum > 99) {
    fail("Invalid subbasin number in GetStartEnd()", tb);
    return;
  }
  getse3(type, lake, vorneutil::twodigits(subnum), firstday, lastday, dir);
  if (failed()) traceback(tb);
}

namespace {

// The meteorology probes' subbasin text: upper-cased, the specifiers of the
// area-weighted readers mapped to the file whose days they report.
std::string metsub(std::string_view sub, std::size_t& reclen) {
  std::string copy(sub.substr(0, std::min<std::size_t>(sub.size(), 20)));
  vorneutil::caps(copy);
  reclen = copy.starts_with("MD") ? 8 : 6;
  const std::string_view t = vorneutil::trimmed(copy);
  if (t == "LAKE") return "00";
  if (t == "LAND" || t == "BASN" || t == "BASIN") return "01";
  return std::string(t);
}

void startend(std::string_view lake, std::string_view sub, std::string_view dir,
              int32_t& firstday, int32_t& lastday, std::string_view ext, std::string_view tb) {
  std::size_t reclen = 12;
  const std::string s = ext == ".SUM" ? std::string(vorneutil::trimmed(sub)) : metsub(sub, reclen);
  const std::string name = std::string(vorneutil::trimmed(lake)) + s + std::string(ext);
  std::string path;
  if (!detail::fullpath(dir, name, path, tb)) return;
  const Kind k = reclen == 12 ? Kind::sum : reclen == 8 ? Kind::mdclm : Kind::nnclm;
  headerdays(path, k, firstday, lastday, startendpath, tb);
}

}  // namespace

void getstartendsum(std::string_view lake, std::string_view sub, std::string_view dir,
                    int32_t& firstday, int32_t& lastday) {
  startend(lake, sub, dir, firstday, lastday, ".SUM", "GetStartEndSUM");
}

void getstartendclm(std::string_view lake, std::string_view sub, std::string_view dir,
                    int32_t& firstday, int32_t& lastday) {
  startend(lake, sub, dir, firstday, lastday, ".CLM", "GetStartEndCLM");
}

void getstartendprv(std::string_view lake, std::string_view sub, std::string_view dir,
                    int32_t& firstday, int32_t& lastday) {
  startend(lake, sub, dir, firstday, lastday, ".PRV", "GetStartEndPRV");
}

void getstartendmet(std::string_view lake, std::string_view sub, std::string_view dir,
                    int32_t& firstday, int32_t& lastday) {
  constexpr std::string_view tb = "GetStartEndMet";
  // The CLM file's days, then (when they read) the PRV file's.
  int32_t f1 = firstday, l1 = lastday, f2 = firstday, l2 = lastday;
  getstartendclm(lake, sub, dir, f1, l1);
  if (!failed()) getstartendprv(lake, sub, dir, f2, l2);
  if (failed()) {
    traceback(tb);
    return;
  }
  firstday = std::min(f1, f2);
  lastday = std::max(l1, l2);
}

}  // namespace readdata
