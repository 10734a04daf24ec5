// MyDates: the workbench's calendar on day sequence numbers (the same numbers
// as the basin data library: 307 is 1 January of year 1, 730426 is
// 1 January 2000), quarter-months, OLE Automation dates and date texts.
//
// Nothing here reports or keeps state; a date that has no day sequence
// number (a year of 0 or less) is a failure value, never a stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarv {

// A day sequence number that could not be obtained.
inline constexpr std::int32_t NoDateSeq = -9999999;

// One date: Day, Month, Year and its SeqNum.
class TMyDate {
 public:
  std::int32_t Day = 0;
  std::int32_t Month = 0;
  std::int32_t Year = 0;
  std::int32_t SeqNum = 0;

  // Stores SN and fills Day, Month, Year from it (all 0 for a negative SN).
  void SetSeq(std::int32_t SN);
  // Stores D, M, Y and fills SeqNum (NoDateSeq when the date has none).
  void SetDay(std::int32_t D, std::int32_t M, std::int32_t Y);

  // The date of day SN (as SetSeq).
  static TMyDate OfSeq(std::int32_t SN) {
    TMyDate d;
    d.SetSeq(SN);
    return d;
  }
};

// SN := the day sequence number of the date; day and month are not checked
// and roll over ((0, 3, 2000) is 29/2/2000, month 13 is January of the next
// year). A year of 0 or less, or a number beyond 32 bits, gives false and
// SN = NoDateSeq.
bool DateSequence(std::int32_t D, std::int32_t M, std::int32_t Y, std::int32_t& SN);
// The date of a day sequence number; SN 1..306 give dates of year 0. A
// negative SN gives false and D = M = Y = 0.
bool SequenceDate(std::int32_t& D, std::int32_t& M, std::int32_t& Y, std::int32_t SN);

// Days in the month; 0 when the year is 0 or less.
std::int32_t DaysInMonth(std::int32_t Year, std::int32_t Month);
// Last and first day of quarter-month Qtr (1..4) in a month of DaysInMon
// days; -1 for another Qtr.
std::int32_t LastDayInQtrMon(std::int32_t DaysInMon, std::int32_t Qtr);
std::int32_t FirstDayInQtrMon(std::int32_t DaysInMon, std::int32_t Qtr);
// Quarter-month 1..4 holding the day; -1 when the day lies beyond the
// month's last day.
std::int32_t QtrMonthNumber(std::int32_t Year, std::int32_t Month, std::int32_t Day);
// Days of quarter-month Qtr; -1 for a Qtr outside 1..4.
std::int32_t DaysInQtrMon(std::int32_t Year, std::int32_t Month, std::int32_t Qtr);

// Move the day to the first or last day of its quarter-month or month; a
// number without a date (negative) is left as it is.
void AdjustToStartOfQtrMonth(std::int32_t& SeqNum);
void AdjustToEndOfQtrMonth(std::int32_t& SeqNum);
void AdjustToStartOfMonth(std::int32_t& SeqNum);
void AdjustToEndOfMonth(std::int32_t& SeqNum);

// The day as an OLE Automation date (days since 30 December 1899).
double MyDateToSystemDate(std::int32_t SeqNum);
// The day sequence number of an OLE Automation date's date part; NoDateSeq
// for a value beyond 32-bit day numbers (or not a number).
std::int32_t SystemDateToMyDate(double SystemDate);

// 1..12 for "Jan" .. "Dec" in any case; -1 otherwise.
std::int32_t MonthName3ToInt(std::string_view Mon3);

// The date as text, DD and MM with two digits, YYYY right-aligned in 4:
//   1 "Jan 01, 2000"   2 "January 01, 2000"   3 "01Jan2000"
//   4 "01/01/2000"     5 " 01 01 2000" (the date form of the SIMULATE file)
// Any other format, or a negative Seq, gives "".
std::string SeqNumToString(std::int32_t Seq, std::int32_t FormatNum);

// The day sequence number of "MM/DD/YYYY" (month characters 1-2, day 4-5,
// year 7-10, separators not examined, each part a whole integer); -1 when a
// part is not a number or the year is 0 or less.
std::int32_t MMDDYYYY_To_Seq(std::string_view MMDDYYYY);
// The same for a text that names a day of the calendar: -1 also for a day
// beyond its month's end or a month outside 1..12 ("02/31/2020" is no day,
// where MMDDYYYY_To_Seq rolls it into March).
std::int32_t MMDDYYYY_To_DaySeq(std::string_view MMDDYYYY);

// Today's date from the system clock (local time), as a day sequence number.
std::int32_t SystemTodaySeq();

}  // namespace tarv
