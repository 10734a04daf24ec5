// Module misclevsubs: readers of the lake-level chain's files in the
// lake-level directory (fcstutil::state.levdir).
//
// DLYLEV.<lake>: 4-byte records: record 1 the first day's sequence number,
// record 2 the last day's, record n + 3 the level (float) of day first + n; a
// level of 0 or less is missing.
//
// The four level lakes are SUP, MHU, STC and ERI (fcstutil::levlkcode3 1..4);
// arrays of four levels follow that order. Failures follow the library's
// convention (message, passmsg, errorlevel 1); a file still open after a
// failure stays recorded for the caller's closeallfiles.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace misclevsubs {

inline constexpr int32_t numlevlakes = 4;
inline constexpr int32_t maxscenarios = 70;
inline constexpr float nobodlevel = -999.99f;  // get_bod_level: neither day has a level
inline constexpr float nolevel = -99.99f;      // the other readers: no level

// Beginning-of-day level of startdate from the daily level file filename:
// the mean of the positive levels of the day before and of the day itself
// (those of the two that the file holds), nobodlevel when neither is
// positive. A start date before the first day or more than one day after the
// last is refused with " Requested start date is outside bounds of " + name.
// Other failures: "Error opening " / "Error reading " + name. Every failure
// ends with "[traceback] : Get_BOD_Level...". lakecode is not used.
void get_bod_level(std::string_view filename, std::string_view lakecode, int32_t startdate,
                   float& level);

// Beginning-of-day levels of day seq for the four level lakes, from levdir +
// "DLYLEV." + code; a day outside first..last + 1 or without a positive level
// gives nolevel. Failures "Error opening " / "Error reading " + path, without
// a traceback line; the lakes after a failed one are not read.
void read_bod_levels(std::array<float, numlevlakes>& values, int32_t seq);

// The four levels that the first line of levdir + "UserEdited/ForceLevels.txt"
// dated seq gives (lines "(I4, 2I3, 4F7.2)": year, month, day, levels; lines
// that do not read or whose date is not a real date from 1800 to 2200 are
// skipped); all nolevel when no line matches. A file that cannot be opened:
// "Error opening " + path, "[traceback] : ReadForcedLevels...".
void readforcedlevels(std::array<float, numlevlakes>& levels, int32_t seq);

// The flow scenarios of the lake-level directory: for every file SUPFLOW.*
// (letters in any case), in name order, the part of its name (at most 15
// characters of it) after the first "."; stored from scenarios[0], each cut
// to elemlen characters. More names than maxscenarios, or than scenarios
// holds: "Too many scenarios specified for program.", "[traceback] :
// FillScenArray...", with the names stored so far kept.
void fillscenarray(int32_t& count, std::span<std::string> scenarios, std::size_t elemlen);

}  // namespace misclevsubs
