// The reader of one scenario year of Sandor and Brevik: the files
// DLYTBL, ESTOTL and STOOTL<yyyy>.INT and, in level mode, the lake-level
// file LFT<lake><yyyy>.INT, opened, checked and decoded into the year's
// forecast days apart from the module (on any thread: it reads the module
// state's set-up and touches nothing), or what it found wrong, for the
// module to tell. readscenarioyear and the years read ahead by
// scenarioyears (sandr_subs_years) both read through it.
#pragma once

#include <cstdint>
#include <string>

#include "basin/calendar.h"

namespace sandr_subs::detail {

// What reading a scenario year found wrong, the first fault in the order
// of the files; nothing when the year read.
struct YearFault {
  enum class Kind {
    none,
    open,    // prefix + "Error opening file " + path
    period,  // prefix + "Data period in " + path + " incompatible for forecast!"
    start,   // prefix + path + " does not start on the forecast start date!"
    read,    // prefix + "Error reading file " + path
    date,    // datesequence's own message on date, a date of the lake-level file
  };
  Kind kind = Kind::none;
  std::string path;
  basin::calendar::Dmy date;
};

// The forecast days, FcStrt to FcEnd (none when FcEnd is before FcStrt).
int32_t forecastdays();

// Scenario year year into forecast days 1..forecastdays() of otlk (dlyotlk's
// layout: variable v of day d at (d - 1) * numvars + v - 1): every value
// missing first, then the files'. start is FcStrt's date, which the first
// records of ESTOTL and STOOTL carry. For DLYTBL, ESTOTL and STOOTL in turn:
// the opening, record 1 passing its check (DLYTBL's header: the period from
// FcStrt to at least FcEnd; the others: start), every record of the
// forecast days; then in level mode the lake-level file (LFT<lake><yyyy>.INT
// of fcstutil::lftyearfile; none there leaves the levels missing): lines 3
// and 4 the dates FcStrt and FcEnd, line 5 a heading, a day line that reads
// for every forecast day.
YearFault readyear(int32_t year, const basin::calendar::Dmy& start, float* otlk);

}  // namespace sandr_subs::detail
