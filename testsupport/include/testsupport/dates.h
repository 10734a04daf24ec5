// Dates for fixtures: the calendar's day-month-year value and day sequence
// numbers in both directions, for the sound dates that tests build.
#pragma once

#include <cstdint>

#include "basin/calendar.h"

namespace testsupport {

using Dmy = basin::calendar::Dmy;

// The day sequence number of a date; 0 for a date the calendar refuses.
int32_t seq(int32_t day, int32_t month, int32_t year);
int32_t seq(const Dmy& d);

// The date of a day sequence number; all zero for a negative one.
Dmy dmyof(int32_t seq);

}  // namespace testsupport
