// Module lump1_subs: the land meteorology and lake evaporation that the
// runoff outlook step needs besides the runoff model's output.
//
//   readlandprecip, readlandairtemps: area-weighted means over the lake's
//     land subbasins 1..n for a range of days (precipitation in mm,
//     temperatures in deg C); -999.99 on a day without any usable subbasin
//     value and in every entry beyond the range.
//   gethprecip (hlakeprc, hlandprc, hbasnprc), histevp: the observed
//     over-lake precipitation and lake evaporation (cm) of days 1..d0 - 1 of
//     the forecast-start month, d0 the forecast start day; -999.9 elsewhere.
//
// The lake directory is fcstutil's thislakedir; the subbasin weights come
// from AREA.<lake> (land subbasins 1..n, then the lake surface). Failures
// follow the library's convention: message, errorlevel 1, the routine's
// traceback line, and the caller gives up.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basin/areaweighted.h"

namespace kelvad2::lump1_subs {

// Entries of the start-month tables (days of one month).
inline constexpr std::size_t monthdays = 31;
using MonthValues = std::array<float, monthdays>;

// Value of a land series on a day without any subbasin value.
inline constexpr float nolandvalue = -999.99f;

// Work tables, sized by the request (days of the range, subbasins of the lake).
struct State {
  std::vector<float> area;              // subbasin areas as read from AREA.<lake>
  basin::AreaWeighted<1> precip;        // per day: area x precipitation, and the areas
  basin::AreaWeighted<2> temps;         // per day: area x minimum and x maximum temperature
  basin::AreaWeighted<1> water;         // gethprecip: per day, area x water, and the areas
  std::vector<float> mdata;             // one subbasin's meteorology, 4 values a day
  std::vector<float> evdata;            // histevp: the evaporation model's 16 values a day
  void reset();
};

extern State state;

// Reads the first count values "(E13.6E2)" of AREA.<bsn> in the lake
// directory into areas. Messages begin with step ("LUMPOUT1" or
// "LUMPOUT1 "): step + ": Error opening file " + path, or
// step + ": Error reading file " + path when a line is missing or does not
// read. False on failure (no traceback line).
bool readareafile(std::string_view step, std::string_view bsn, int32_t count, std::vector<float>& areas);

// series[d - 1] for day d of first..last.
void readlandprecip(int32_t first, int32_t last, std::string_view bsn, int32_t n, std::span<float> series);
void readlandairtemps(int32_t first, int32_t last, std::string_view bsn, int32_t n, std::span<float> tmin,
                      std::span<float> tmax);

// values[j - 1] for day j of the forecast-start month, over subbasins
// from..to (0 the lake surface).
void gethprecip(int32_t fcststart, MonthValues& values, std::string_view bsn, int32_t n, int32_t from,
                int32_t to);
void hlakeprc(int32_t fcststart, MonthValues& values, std::string_view bsn, int32_t n);
void hlandprc(int32_t fcststart, MonthValues& values, std::string_view bsn, int32_t n);
void hbasnprc(int32_t fcststart, MonthValues& values, std::string_view bsn, int32_t n);
void histevp(int32_t fcststart, MonthValues& values, std::string_view bsn);

}  // namespace kelvad2::lump1_subs
