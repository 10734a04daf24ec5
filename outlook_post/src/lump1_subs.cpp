// Module lump1_subs: area-weighted land meteorology over a range of days,
// and the observed precipitation and evaporation of the days of the
// forecast-start month before the forecast start.
#include "lump1_subs.h"

#include <algorithm>
#include <optional>

#include "basin/datafiles.h"
#include "basin/fcstutil.h"
#include "basin/fixedformat.h"
#include "basin/readdata.h"
#include "entry.h"

namespace kelvad2::lump1_subs {

State state;

void State::reset() { *this = State{}; }

namespace {

namespace df = basin::datafiles;
using errorprocess::failed;
using errorprocess::traceback;

constexpr int metcols = 4;
constexpr int evapcols = 16;

const std::string& lakedir() { return fcstutil::state.thislakedir; }

// Days of first..last (0 for an empty range).
std::size_t daysof(int32_t first, int32_t last) {
  return static_cast<std::size_t>(std::max<int64_t>(int64_t{last} - first + 1, 0));
}

// One subbasin's meteorology of first..last into state.mdata.
bool readsubbasin(int32_t first, int32_t last, std::string_view bsn, int32_t sub, std::size_t days) {
  // readmet3 sets every cell before it reads (and nothing is used after a failure).
  state.mdata.resize(std::max<std::size_t>(days, 1) * metcols);
  readdata::readmet3(first, last, readdata::Table(state.mdata, metcols), bsn, sub, lakedir());
  return !failed();
}

float met(std::size_t day, int col) { return state.mdata[day * metcols + static_cast<std::size_t>(col)]; }

// The days of the forecast-start month before the forecast start: first and
// last, and how many there are (none when the forecast starts on the 1st).
// Every value missing first; nothing after a calendar failure, with the
// traceback line tb.
std::optional<std::size_t> startmonth(int32_t fcststart, MonthValues& values, int32_t& first, int32_t& last,
                                      std::string_view tb) {
  values.fill(basin::datafiles::missing);
  int32_t day = 0, month = 0, year = 0;
  vorneutil::sequencedate(day, month, year, fcststart);
  if (!failed()) vorneutil::datesequence(1, month, year, first);
  if (failed()) {
    traceback(tb);
    return std::nullopt;
  }
  last = fcststart - 1;
  return last < first ? 0 : std::min(daysof(first, last), monthdays);
}

}  // namespace

bool readareafile(std::string_view step, std::string_view bsn, int32_t count, std::vector<float>& areas) {
  const std::string prefix(step);
  std::string path;
  if (!lakepath(prefix, "AREA." + std::string(bsn), path)) return false;
  const int32_t unit = vorneutil::openfile(path, basin::OpenMode::read);
  if (unit < 0) {
    if (!failed()) errorprocess::report(prefix + ": Error opening file " + path);
    return false;
  }
  if (!basin::datafiles::readareas(*vorneutil::unitfile(unit), count, areas)) {
    errorprocess::report(prefix + ": Error reading file " + path);
    return false;
  }
  vorneutil::closefile(unit);
  return true;
}

namespace {

// The area-weighted sums of the land subbasins 1..n over first..last into
// lumped: each subbasin's area (AREA.<bsn>) handed to add(lumped, area)
// once its meteorology is read. The number of days; nullopt after a
// failure, with the traceback of the caller.
template <std::size_t N, class Add>
std::optional<std::size_t> lumpland(int32_t first, int32_t last, std::string_view bsn, int32_t n,
                                    basin::AreaWeighted<N>& lumped, Add add, std::string_view tb) {
  if (!readareafile("LUMPOUT1 ", bsn, n, state.area)) {
    traceback(tb);
    return std::nullopt;
  }
  const std::size_t days = daysof(first, last);
  lumped.start(days);
  for (int32_t i = 1; i <= n; ++i) {
    if (!readsubbasin(first, last, bsn, i, days)) {
      traceback(tb);
      return std::nullopt;
    }
    add(lumped, state.area[static_cast<std::size_t>(i - 1)]);
  }
  return days;
}

}  // namespace

void readlandprecip(int32_t first, int32_t last, std::string_view bsn, int32_t n, std::span<float> series) {
  const std::optional<std::size_t> days =
      lumpland(first, last, bsn, n, state.precip,
               [](basin::AreaWeighted<1>& lumped, float area) {
                 lumped.add(area, [](std::size_t d, std::size_t, float a) -> std::optional<float> {
                   const float p = met(d, 2);
                   if (p >= 0.0f) return a * p;
                   return std::nullopt;
                 });
               },
               "ReadLandPrecip...");
  if (!days) return;
  std::fill(series.begin(), series.end(), nolandvalue);
  for (std::size_t d = 0; d < std::min(*days, series.size()); ++d) {
    series[d] = state.precip.mean(d, 0, 0.0f, nolandvalue);
  }
}

void readlandairtemps(int32_t first, int32_t last, std::string_view bsn, int32_t n, std::span<float> tmin,
                      std::span<float> tmax) {
  // A subbasin counts on a day only with both of its temperatures
  // (minimum: value 0, maximum: value 1).
  const std::optional<std::size_t> days =
      lumpland(first, last, bsn, n, state.temps,
               [](basin::AreaWeighted<2>& lumped, float area) {
                 lumped.addwhole(
                     area, [](std::size_t d) { return met(d, 0) >= -99.99f && met(d, 1) >= -99.99f; },
                     [](std::size_t d, std::size_t c, float a) { return a * met(d, static_cast<int>(c)); });
               },
               "ReadLandAirTemps...");
  if (!days) return;
  std::fill(tmin.begin(), tmin.end(), nolandvalue);
  std::fill(tmax.begin(), tmax.end(), nolandvalue);
  for (std::size_t d = 0; d < *days; ++d) {
    if (d < tmin.size()) tmin[d] = state.temps.mean(d, 0, 0.0f, nolandvalue);
    if (d < tmax.size()) tmax[d] = state.temps.mean(d, 1, 0.0f, nolandvalue);
  }
}

void gethprecip(int32_t fcststart, MonthValues& values, std::string_view bsn, int32_t n, int32_t from,
                int32_t to) {
  constexpr std::string_view tb = "GetHPrecip...";
  int32_t first = 0, last = 0;
  const std::optional<std::size_t> before = startmonth(fcststart, values, first, last, tb);
  if (!before || *before == 0) return;
  const std::size_t days = *before;

  // Lines 1..n are the land subbasins, line n + 1 the lake surface (subbasin 0).
  const int32_t lands = std::max(n, 0);
  if (!readareafile("LUMPOUT1", bsn, lands + 1, state.area)) {
    traceback(tb);
    return;
  }
  const auto areaof = [&](int32_t i) { return state.area[static_cast<std::size_t>(i == 0 ? lands : i - 1)]; };

  state.water.start(days);
  for (int32_t i = std::max(from, 0); i <= std::min(to, lands); ++i) {
    if (!readsubbasin(first, last, bsn, i, days)) {
      traceback(tb);
      return;
    }
    state.water.add(areaof(i), [](std::size_t d, std::size_t, float a) -> std::optional<float> {
      const float w = a * met(d, 2) / 1000.0f;  // cubic metres of water
      if (w >= 0.0f) return w;
      return std::nullopt;
    });
  }
  for (std::size_t d = 0; d < days; ++d) {
    values[d] = state.water.area(d, 0) > 1.0f ? state.water.mean(d, 0, 1.0f, 0.0f) * 100.0f : df::missing;
  }
}

void hlakeprc(int32_t fcststart, MonthValues& values, std::string_view bsn, int32_t n) {
  gethprecip(fcststart, values, bsn, n, 0, 0);
  if (failed()) traceback("HLakePrc...");
}

void hlandprc(int32_t fcststart, MonthValues& values, std::string_view bsn, int32_t n) {
  gethprecip(fcststart, values, bsn, n, 1, n);
  if (failed()) traceback("HLandPrc...");
}

void hbasnprc(int32_t fcststart, MonthValues& values, std::string_view bsn, int32_t n) {
  gethprecip(fcststart, values, bsn, n, 0, n);
  if (failed()) traceback("HBasnPrc...");
}

void histevp(int32_t fcststart, MonthValues& values, std::string_view bsn) {
  constexpr std::string_view tb = "HistEvp...";
  int32_t first = 0, last = 0;
  const std::optional<std::size_t> before = startmonth(fcststart, values, first, last, tb);
  if (!before || *before == 0) return;
  const std::size_t days = *before;
  state.evdata.assign(monthdays * evapcols, df::missing);
  readdata::readevpchoose(first, last, readdata::Table(state.evdata, evapcols), bsn, lakedir());
  if (failed()) {
    traceback(tb);
    return;
  }
  for (std::size_t d = 0; d < days; ++d) values[d] = state.evdata[d * evapcols];
}

}  // namespace kelvad2::lump1_subs
