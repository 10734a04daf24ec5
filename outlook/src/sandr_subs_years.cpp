// Module sandr_subs, scenario years: the daily outlook files of one scenario
// year.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "basin/basinheader.h"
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
#include "sandr_subs_internal.h"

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

void readdlytbl(std::string_view tag) {
  auto& s = state;
  const std::string path = lakefile("DLYTBL" + std::string(tag) + ".INT");
  const int32_t nd = forecastdays();
  std::vector<unsigned char> buf;
  const bool ok = loadyearfile(
      path, yf::DlytblRecord::length, int64_t{nd} + 1, buf,
      [&](const unsigned char* rec) {
        const auto h = yf::DlytblHeader::decode(rec);
        return h.firstday == s.FcStrt && h.lastday >= s.FcEnd;
      },
      [&] { report(prefixed("Data period in " + path + " incompatible for forecast!")); });
  if (!ok) return;
  for (int32_t d = 1; d <= nd; ++d) {
    const auto r = yf::DlytblRecord::decode(buf.data() + static_cast<std::size_t>(d) * yf::DlytblRecord::length);
    const float values[4] = {r.runoff, r.precip, r.evap, r.nbs};
    for (int32_t v = 1; v <= 4; ++v) {
      const float x = values[v - 1];
      if (x > -999.0f) s.otlk(v, d) = s.docms ? mm2cms(x, s.lakearea, 86400.0f) : x;
    }
    // A day without air temperatures keeps its mean missing.
    if (r.mintemp > -999.0f && r.maxtemp > -999.0f) s.otlk(5, d) = (r.mintemp + r.maxtemp) / 2.0f;
  }
}

void readestotl(std::string_view tag) {
  auto& s = state;
  const std::string path = lakefile("ESTOTL" + std::string(tag) + ".INT");
  const int32_t nd = forecastdays();
  std::vector<unsigned char> buf;
  if (!loadyearfile(path, yf::EstotlRecord::length, std::max(nd, 1), buf, startsonfcstrt,
                    [&] { notatstart(path); })) {
    return;
  }
  for (int32_t d = 1; d <= nd; ++d) {
    const auto rec = yf::EstotlRecord::decode(buf.data() + static_cast<std::size_t>(d - 1) * yf::EstotlRecord::length);
    const auto& r = rec.values;  // r1..r16 at r[0..15]
    auto in = [&](std::initializer_list<int> idx) {
      return std::all_of(idx.begin(), idx.end(), [&](int i) { return r[i - 1] > -999.0f; });
    };
    // Each value, and the inputs it is formed from, must be present.
    auto store = [&](int32_t v, float x, bool inputs) {
      if (inputs && x > -999.0f) s.otlk(v, d) = x;
    };
    for (int32_t v = 6; v <= 9; ++v) store(v, r[v - 5], true);
    store(10, r[5] * 100.0f, in({6}));
    for (int32_t v = 11; v <= 15; ++v) store(v, r[v - 5], true);
    store(16, r[6] + r[7] + r[8] + r[9] + r[10] + r[11], in({7, 8, 9, 10, 11, 12}));
    store(17, r[12], true);
    store(18, r[13] * 100.0f, in({14}));
    store(19, r[15] / 1.0e17f, in({16}));
    const float ice = s.otlk(18, d);
    if (present(ice) && ice < 0.005f) s.otlk(17, d) = 0.0f;
  }
}

void readstootl(std::string_view tag) {
  auto& s = state;
  const std::string path = lakefile("STOOTL" + std::string(tag) + ".INT");
  const int32_t nd = forecastdays();
  std::vector<unsigned char> buf;
  if (!loadyearfile(path, yf::StootlRecord::length, std::max(nd, 1), buf, startsonfcstrt,
                    [&] { notatstart(path); })) {
    return;
  }
  for (int32_t d = 1; d <= nd; ++d) {
    const auto r = yf::StootlRecord::decode(buf.data() + static_cast<std::size_t>(d - 1) * yf::StootlRecord::length);
    const float values[5] = {r.soil, r.groundwater, r.surface, r.snow, r.total};
    for (int32_t v = 20; v <= 24; ++v) {
      if (values[v - 20] > -999.0f) s.otlk(v, d) = values[v - 20];
    }
  }
}

void readlftyear(std::string_view tag) {
  auto& s = state;
  LftFile lft;
  if (!lft.load(lakefile(lftname(s.bsn) + std::string(tag) + ".INT")) || !lft.heading()) return;
  if (lft.first != s.FcStrt || lft.last != s.FcEnd) {
    notatstart(lft.path);
    return;
  }
  const int32_t nd = forecastdays();
  for (int32_t d = 1; d <= nd; ++d) {
    float v[4];
    if (!lft.day(s.FcStrt + d - 1, v)) return;
    if (v[0] > -999.0f) {
      s.otlk(25, d) = v[0];
      s.otlk(26, d) = v[0];
    }
    if (v[1] > -999.0f) s.otlk(27, d) = v[1];
    if (v[2] > -999.0f) s.otlk(28, d) = v[2];
    if (v[3] > -99999.0f) s.otlk(29, d) = v[3] / 100.0f;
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

}  // namespace sandr_subs
