/*
 * Converts between day sequence numbers and calendar dates through basin::calendar, and builds
 * quarter-month, month and OLE Automation date arithmetic and text formats on top of that. A month
 * splits into four quarter-months, whose first days come from this file and last days from the
 * basin library's tables, each chosen by the month's length. Failed conversions give NoDateSeq,
 * zero fields, -1 or an empty string rather than throwing.
 */
#include "tarv/common/mydates.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "basin/calendar.h"
#include "basin/vorneutil_calendar.h"
#include "common/strictint.h"
#include "tarv/common/viewtype.h"
#include "basin/vorneutil_text.h"

namespace tarv {

namespace {

// First days of the quarter-months by the length of the month (their last
// days are the basin library's tables).
constexpr std::array<std::int32_t, 4> firstshort{1, 8, 15, 22};
constexpr std::array<std::int32_t, 4> firstlong{1, 9, 16, 24};

// Any length other than 28, 29 or 30, including the 0 of a failed DaysInMonth, uses the 31-day
// table.
const std::array<std::int32_t, 4>& lastdays(std::int32_t DaysInMon) {
  switch (DaysInMon) {
    case 28: return vorneutil::q28;
    case 29: return vorneutil::q29;
    case 30: return vorneutil::q30;
    default: return vorneutil::q31;
  }
}

// Day sequence number of 30 December 1899, day 0 of OLE Automation dates.
constexpr std::int32_t oleday0 = *basin::calendar::daynumber(30, 12, 1899);

}  // namespace

void TMyDate::SetSeq(std::int32_t SN) {
  SeqNum = SN;
  // The fields are set even when SN has no date; they then read 0.
  SequenceDate(Day, Month, Year, SN);
}

void TMyDate::SetDay(std::int32_t D, std::int32_t M, std::int32_t Y) {
  Day = D;
  Month = M;
  Year = Y;
  // An impossible date leaves SeqNum at NoDateSeq.
  DateSequence(D, M, Y, SeqNum);
}

bool DateSequence(std::int32_t D, std::int32_t M, std::int32_t Y, std::int32_t& SN) {
  const auto s = basin::calendar::daynumber(D, M, Y);
  SN = s ? *s : NoDateSeq;
  return s.has_value();
}

bool SequenceDate(std::int32_t& D, std::int32_t& M, std::int32_t& Y, std::int32_t SN) {
  const auto d = basin::calendar::dateof(SN);
  D = d ? d->day : 0;
  M = d ? d->month : 0;
  Y = d ? d->year : 0;
  return d.has_value();
}

std::int32_t DaysInMonth(std::int32_t Year, std::int32_t Month) {
  // 64-bit day numbers keep December's Year + 1 from overflowing, and an invalid month gives 0.
  // For February 2024, 1 March minus 1 February is 29.
  const auto first = basin::calendar::daynumber64(1, Month, Year);
  const auto next = Month == 12 ? basin::calendar::daynumber64(1, 1, std::int64_t{Year} + 1)
                                : basin::calendar::daynumber64(1, std::int64_t{Month} + 1, Year);
  if (!first || !next) return 0;
  return static_cast<std::int32_t>(*next - *first);
}

std::int32_t LastDayInQtrMon(std::int32_t DaysInMon, std::int32_t Qtr) {
  if (Qtr < 1 || Qtr > 4) return -1;
  return lastdays(DaysInMon)[static_cast<std::size_t>(Qtr - 1)];
}

std::int32_t FirstDayInQtrMon(std::int32_t DaysInMon, std::int32_t Qtr) {
  if (Qtr < 1 || Qtr > 4) return -1;
  // 28- and 29-day months use the short first days; 30- and 31-day months use the long ones.
  return (DaysInMon < 30 ? firstshort : firstlong)[static_cast<std::size_t>(Qtr - 1)];
}

std::int32_t QtrMonthNumber(std::int32_t Year, std::int32_t Month, std::int32_t Day) {
  const std::int32_t n = DaysInMonth(Year, Month);
  for (std::int32_t q = 1; q <= 4; ++q) {
    if (LastDayInQtrMon(n, q) >= Day) return q;
  }
  // A day past the last quarter-month's end gives -1.
  return -1;
}

std::int32_t DaysInQtrMon(std::int32_t Year, std::int32_t Month, std::int32_t Qtr) {
  if (Qtr < 1 || Qtr > 4) return -1;
  const std::int32_t n = DaysInMonth(Year, Month);
  return LastDayInQtrMon(n, Qtr) - FirstDayInQtrMon(n, Qtr) + 1;
}

namespace {

// SeqNum moved to the day of its quarter-month that Day names (the first or
// the last); unchanged when it has no date.
void movewithinqtrmonth(std::int32_t& SeqNum, std::int32_t (*Day)(std::int32_t DaysInMon, std::int32_t Qtr)) {
  std::int32_t d = 0, m = 0, y = 0;
  if (!SequenceDate(d, m, y, SeqNum)) return;
  const std::int32_t q = QtrMonthNumber(y, m, d);
  std::int32_t s = 0;
  // Only the day changes; a date with no quarter-month is left as it was.
  if (q > 0 && DateSequence(Day(DaysInMonth(y, m), q), m, y, s)) SeqNum = s;
}

}  // namespace

void AdjustToStartOfQtrMonth(std::int32_t& SeqNum) { movewithinqtrmonth(SeqNum, FirstDayInQtrMon); }

void AdjustToEndOfQtrMonth(std::int32_t& SeqNum) { movewithinqtrmonth(SeqNum, LastDayInQtrMon); }

void AdjustToStartOfMonth(std::int32_t& SeqNum) {
  std::int32_t d = 0, m = 0, y = 0;
  std::int32_t s = 0;
  if (SequenceDate(d, m, y, SeqNum) && DateSequence(1, m, y, s)) SeqNum = s;
}

void AdjustToEndOfMonth(std::int32_t& SeqNum) {
  // The day before the first of the next month.
  std::int32_t d = 0, m = 0, y = 0;
  std::int32_t s = 0;
  // The month's length is its last day, e.g. 30 for April.
  if (SequenceDate(d, m, y, SeqNum) && DateSequence(DaysInMonth(y, m), m, y, s)) SeqNum = s;
}

// 31 December 1899 comes out as 1.0.
double MyDateToSystemDate(std::int32_t SeqNum) { return static_cast<double>(SeqNum) - oleday0; }

std::int32_t SystemDateToMyDate(double SystemDate) {
  // A value whose day has no 32-bit day sequence number (or no value at all)
  // gives NoDateSeq.
  if (!(std::fabs(SystemDate) < 4.0e9)) return NoDateSeq;
  // trunc goes toward zero, so -0.5 lands on day 0, 30 December 1899.
  const std::int64_t s = static_cast<std::int64_t>(std::trunc(SystemDate)) + oleday0;
  if (s < INT32_MIN || s > INT32_MAX) return NoDateSeq;
  return static_cast<std::int32_t>(s);
}

std::int32_t MonthName3ToInt(std::string_view Mon3) {
  for (int m = 1; m <= 12; ++m) {
    if (vorneutil::sametextnocase(Mon3, MonthCode3(m))) return m;
  }
  return -1;
}

std::string SeqNumToString(std::int32_t Seq, std::int32_t FormatNum) {
  std::int32_t d = 0, m = 0, y = 0;
  if (!SequenceDate(d, m, y, Seq)) return {};
  char buf[64];
  switch (FormatNum) {
    // Format 4 of 7 March 2021 reads "03/07/2021"; format 5 puts a blank before the day, the month
    // and the year.
    case 1: std::snprintf(buf, sizeof buf, "%s %02d, %4d", MonthCode3(m).c_str(), d, y); break;
    case 2: std::snprintf(buf, sizeof buf, "%s %02d, %4d", MonthNameFull(m).c_str(), d, y); break;
    case 3: std::snprintf(buf, sizeof buf, "%02d%s%4d", d, MonthCode3(m).c_str(), y); break;
    case 4: std::snprintf(buf, sizeof buf, "%02d/%02d/%4d", m, d, y); break;
    case 5: std::snprintf(buf, sizeof buf, " %02d %02d %4d", d, m, y); break;
    default: return {};
  }
  return buf;
}

std::int32_t MMDDYYYY_To_Seq(std::string_view MMDDYYYY) {
  std::int32_t m = 0, d = 0, y = 0;
  // The month is in columns 1-2, the day in 4-5 and the year in 7-10; the characters in columns 3
  // and 6 are not checked.
  if (!detail::strictint(detail::columns(MMDDYYYY, 1, 2), m) || !detail::strictint(detail::columns(MMDDYYYY, 4, 2), d) ||
      !detail::strictint(detail::columns(MMDDYYYY, 7, 4), y)) {
    return -1;
  }
  std::int32_t s = 0;
  return DateSequence(d, m, y, s) ? s : -1;
}

std::int32_t MMDDYYYY_To_DaySeq(std::string_view MMDDYYYY) {
  std::int32_t m = 0, d = 0, y = 0;
  if (!detail::strictint(detail::columns(MMDDYYYY, 1, 2), m) || !detail::strictint(detail::columns(MMDDYYYY, 4, 2), d) ||
      !detail::strictint(detail::columns(MMDDYYYY, 7, 4), y) || !basin::calendar::isdate(d, m, y)) {
    return -1;
  }
  return MMDDYYYY_To_Seq(MMDDYYYY);
}

std::int32_t SystemTodaySeq() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Gives the local calendar day; tm_mon counts from 0 and tm_year from 1900.
  localtime_r(&now, &local);
  std::int32_t s = 0;
  DateSequence(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, s);
  return s;
}

}  // namespace tarv
