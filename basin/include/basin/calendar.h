// The calendar without reports: a day-month-year value and the day sequence
// number, in both directions. Nothing here touches the error state, so the
// workbench's threads may use it; vorneutil::datesequence and
// vorneutil::sequencedate are the reporting forms over it.
//
// Day sequence number: 1 is 1 March of year 0 of the proleptic Gregorian
// calendar; 307 is 1 January of year 1, 730426 is 1 January 2000. Day and
// month are not checked: they roll over arithmetically ((0,3,2000) is
// 29/2/2000, month 13 is January of the next year). Integer division
// truncates toward zero.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace basin::calendar {

struct Dmy {
  int32_t day = 0;
  int32_t month = 0;
  int32_t year = 0;
  friend constexpr bool operator==(const Dmy&, const Dmy&) = default;
};

// The calendar's limits for a date read from a file: years 1 to 9999 (four
// digits in every date text and file name the system writes).
inline constexpr int32_t firstyear = 1;
inline constexpr int32_t lastyear = 9999;

// Days of the month (28..31); 0 for a month outside 1..12.
constexpr int32_t monthlength(int64_t month, int64_t year) {
  if (month < 1 || month > 12) return 0;
  if (month == 2) return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
  return (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
}

// A day of the calendar: year within firstyear..lastyear, month 1..12 and
// the day within its month (no roll-over).
constexpr bool isdate(int64_t day, int64_t month, int64_t year) {
  return year >= firstyear && year <= lastyear && day >= 1 && day <= monthlength(month, year);
}
constexpr bool isdate(const Dmy& d) { return isdate(d.day, d.month, d.year); }

// The day sequence number in 64 bits; nothing for a year of 0 or less.
constexpr std::optional<int64_t> daynumber64(int64_t day, int64_t month, int64_t year) {
  if (year <= 0) return std::nullopt;
  const int64_t a = (month + 9) / 12 + year - 1;
  const int64_t c = a / 100;
  return 365 * a + a / 4 - (c - c / 4) + (((month + 9) % 12) * 153 + 2) / 5 + day;
}

// The day sequence number; nothing for a year of 0 or less and for a number
// that does not fit in 32 bits.
constexpr std::optional<int32_t> daynumber(int64_t day, int64_t month, int64_t year) {
  const std::optional<int64_t> s = daynumber64(day, month, year);
  if (!s || *s < std::numeric_limits<int32_t>::min() || *s > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*s);
}

constexpr std::optional<int32_t> daynumber(const Dmy& d) { return daynumber(d.day, d.month, d.year); }

// The days of the calendar's limits, 1 January of firstyear and 31 December
// of lastyear, and whether a day number read from a file lies between them.
inline constexpr int32_t firstday = *daynumber(1, 1, firstyear);
inline constexpr int32_t lastday = *daynumber(31, 12, lastyear);
constexpr bool isday(int64_t seq) { return seq >= firstday && seq <= lastday; }

// The date of a day sequence number (0 gives day 0, month 3, year 0);
// nothing for a negative number.
constexpr std::optional<Dmy> dateof(int32_t seq) {
  if (seq < 0) return std::nullopt;
  // Century blocks run from 1 March of a year divisible by 100 to the end of
  // February 100 years later; the one ending on 29 February of a year
  // divisible by 400 holds 36525 days. Whole 400-year cycles (146097 days)
  // are taken off first, which leaves exactly what the block walk would.
  int32_t s = seq;
  int32_t c = 0;
  const int32_t cycles = (s - 1) / 146097;
  s -= cycles * 146097;
  c += cycles * 400;
  int32_t l = 36524;
  while (s > l) {
    c += 100;
    s -= l;
    l = (c + 100) % 400 == 0 ? 36525 : 36524;
  }
  const int32_t y = (s - 1 - s / 1461) / 365;
  const int32_t d = s - 365 * y - y / 4;
  const int32_t m = ((5 * d - 3) / 153 + 2) % 12 + 1;
  Dmy out;
  out.year = y + c + 1 - (m + 9) / 12;
  out.day = d - (((m + 9) % 12) * 153 + 2) / 5;
  out.month = m;
  return out;
}

// The day after a date of the calendar (a day within its month 1..12, as
// dateof gives it): the date dateof gives for the next number, without the
// division.
constexpr Dmy nextday(Dmy d) {
  if (d.day < monthlength(d.month, d.year)) {
    ++d.day;
  } else {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
  return d;
}

}  // namespace basin::calendar
