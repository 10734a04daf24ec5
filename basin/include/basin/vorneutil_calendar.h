// Module vorneutil, calendar part: day sequence numbers, hourly sequence
// numbers, month and year lengths, quarter-months, moving a day to the edge of
// its period, counting whole periods, date texts and today's date.
//
// Day sequence number: 1 is 1 March of year 0 of the proleptic Gregorian
// calendar (Rata Die + 306); 307 is 1 January of year 1, 730426 is 1 January
// 2000. Hourly sequence number: 24 * day sequence number + hour - 1, hours
// numbered 1..24.
//
// Every routine reports a failure through the error state (errorprocess):
// message, passmsg, errorlevel 1, and returns its failure value. None clears
// errorlevel, and a routine that calls another gives up as soon as errorlevel
// is set after that call (also when it was already set on entry). Integer
// division truncates toward zero throughout.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "basin/calendar.h"

namespace vorneutil {

// Last day of quarter-months 1..4 in a month of 28, 29, 30 and 31 days.
inline constexpr std::array<int32_t, 4> q28{7, 14, 21, 28};
inline constexpr std::array<int32_t, 4> q29{7, 14, 21, 29};
inline constexpr std::array<int32_t, 4> q30{8, 15, 23, 30};
inline constexpr std::array<int32_t, 4> q31{8, 15, 23, 31};

// ---- Conversions and lengths ------------------------------------------------

// seq = day sequence number of the date. Day and month are not checked and
// roll over arithmetically ((0,3,2000) is 29/2/2000, month 13 is January of
// the next year). Fails for year <= 0, and for a date whose number does not
// fit in 32 bits; seq is then not written.
void datesequence(int32_t day, int32_t month, int32_t year, int32_t& seq);

// The date of a day sequence number (0 gives day 0, month 3, year 0). Fails
// for seq < 0; the outputs are then not written.
void sequencedate(int32_t& day, int32_t& month, int32_t& year, int32_t seq);
// The same as a date: every field 0 after the failure.
basin::calendar::Dmy sequencedate(int32_t seq);

// hseq = 24 * datesequence(day, month, year) + hour - 1. On failure hseq is
// not written.
void hdmysequence(int32_t hour, int32_t day, int32_t month, int32_t year, int32_t& hseq);

// Splits an hourly sequence number; hour is always written, day, month and
// year only when sequencedate accepts hseq div 24.
void sequencehdmy(int32_t& hour, int32_t& day, int32_t& month, int32_t& year, int32_t hseq);

// 28..31; month 1..12 and year 1..2999, else 0.
int32_t daysinmonth(int32_t month, int32_t year);

// 365 or 366; year 1..2999, else 0.
int32_t daysinyear(int32_t year);

// day == daysinmonth(month, year); false on failure.
bool islastdayofmonth(int32_t day, int32_t month, int32_t year);

// Day of the year; the day is only checked against 1..31. Failure -9999.
int32_t dayofyearfromdmy(int32_t day, int32_t month, int32_t year);

// Day of the year (1..366) of seq >= 307. Failure -9999.
int32_t dayofyearfromseq(int32_t seq);

// year = year of seq, julianday = its day of the year. On failure julianday
// is not written.
void seqnumtojulianday(int32_t seq, int32_t& julianday, int32_t& year);

// Inverse of seqnumtojulianday. Failure -999999999.
int32_t juliandaytoseqnum(int32_t year, int32_t julianday);

// ---- Quarter-months -----------------------------------------------------------

// Last (first) day of quarter-month q in a month of monthlength days;
// monthlength 28..31 and q 1..4, else 0.
int32_t endofqtr2(int32_t monthlength, int32_t q);
int32_t startofqtr2(int32_t monthlength, int32_t q);

// Quarter-month 1..4 of the date; a day of 0 or less gives 1. 0 when the
// month or year is refused by daysinmonth, and (without a message) for a day
// after the last day of the month.
int32_t qtrmonnumber(int32_t day, int32_t month, int32_t year);

// Last (first) day of the date's quarter-month; year 1..2999, month 1..12 and
// day within the month, else 0.
int32_t endofqtr3(int32_t day, int32_t month, int32_t year);
int32_t startofqtr3(int32_t day, int32_t month, int32_t year);

// endofqtr3 (startofqtr3) of the date of seq; 0 on failure.
int32_t endofqtr1(int32_t seq);
int32_t startofqtr1(int32_t seq);

// Day within the quarter-month: day - startofqtr3 + 1 (day + 1 after a
// failure of startofqtr3).
int32_t dayofqtrmon(int32_t day, int32_t month, int32_t year);

// Length of quarter-month q of the month; 0 on failure.
int32_t daysinqtrmon(int32_t q, int32_t month, int32_t year);

// True when day is the last (first) day of one of the month's four
// quarter-months; false for a day outside the month and on failure.
bool islastdayofqtrmon(int32_t day, int32_t month, int32_t year);
bool isfirstdayofqtrmon(int32_t day, int32_t month, int32_t year);

// Day sequence number of day dayinq of quarter-month q (q <= 1 adds nothing
// before dayinq, q = 5 the whole month). 0 on failure; a bad month or year is
// reported once for each quarter-month summed.
int32_t sequencefromymqd(int32_t year, int32_t month, int32_t q, int32_t dayinq);

// ---- Moving a day sequence number in place (unchanged on failure) -----------

void adjusttostartofyear(int32_t& seq);
void adjusttoendofyear(int32_t& seq);
void adjusttostartofmonth(int32_t& seq);
void adjusttoendofmonth(int32_t& seq);
void adjusttostartofqtrmonth(int32_t& seq);
void adjusttoendofqtrmonth(int32_t& seq);

// ---- Counting whole periods in startseq..endseq (inclusive) ------------------

// Whole 7-day blocks from startseq: (endseq - startseq + 1) div 7, 0 when
// endseq < startseq. Never fails.
int32_t getnumweeks(int32_t startseq, int32_t endseq);

// Whole quarter-months, months and years. A range without a whole period
// gives 0 or -1; -1 is also the failure value.
int32_t getnumqtrmons(int32_t startseq, int32_t endseq);
int32_t getnummonths(int32_t startseq, int32_t endseq);
int32_t getnumyears(int32_t startseq, int32_t endseq);

// ---- Date texts and the clock ------------------------------------------------

// Day sequence number of a text M/D/YYYY (free-form integer fields, blanks
// and leading zeros allowed); month 1..12, year 1000..2999, day within the
// month, else -1 without a message.
int32_t datestringmdytoseq(std::string_view text);

// datestringmdytoseq of the first 10 characters (MM/DD/YYYY).
int32_t datestring10toseq(std::string_view text);

// Hourly sequence number of a text M/D/H/Y; -1 when refused (with the
// DaysInMonth message for a year 3000..9999, silently otherwise).
int32_t datestringmdhytoseq(std::string_view text);

// MM/DD/YYYY (a year above 9999 shows as ****); 10 blanks on failure.
std::string seqtodatestring10(int32_t seq);

// Local date and time of the system clock. The strings' sizes are their
// lengths: both are blanked; a date of at least 10 characters receives
// MM/DD/YYYY and a time of at least 5 characters hh:mm, blank-padded; a
// shorter one stays blank.
void gettodaysdatetime(std::string& date, std::string& time);

// The same for a given local time.
void gettodaysdatetime(std::string& date, std::string& time, const std::tm& now);

}  // namespace vorneutil
