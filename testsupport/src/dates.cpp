/*
 * Converts dates to calendar day numbers and back; an invalid date gives 0, and an invalid number
 * gives a default-built Dmy.
 */
#include "testsupport/dates.h"

namespace testsupport {

int32_t seq(int32_t day, int32_t month, int32_t year) {
  return basin::calendar::daynumber(day, month, year).value_or(0);
}

int32_t seq(const Dmy& d) { return seq(d.day, d.month, d.year); }

Dmy dmyof(int32_t s) { return basin::calendar::dateof(s).value_or(Dmy{}); }

}  // namespace testsupport
