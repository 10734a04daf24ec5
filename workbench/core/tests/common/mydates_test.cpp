/*
 * Checks the day-number calendar and the forecast utilities built on it. A day sequence number
 * makes 1/1/1 equal to 307, and numbers below that fall in year 0. DateSequence and SequenceDate
 * convert both ways, rolling days and months past their range onward and refusing years below 1.
 * The other tests cover quarter months, texts in five formats, system dates counted from
 * 30/12/1899, and counts of whole periods between two day numbers.
 */
#include "tarv/common/mydates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "basin/calendar.h"
#include "tarv/common/fcstutil.h"

namespace tarv {
namespace {

// Fails the current test when a date has no day number, so the tables can be written as dates.
std::int32_t seq(std::int32_t d, std::int32_t m, std::int32_t y) {
  std::int32_t s = 0;
  EXPECT_TRUE(DateSequence(d, m, y, s)) << d << "/" << m << "/" << y;
  return s;
}

TEST(MyDates, DaySequenceNumbers) {
  struct Case {
    std::int32_t d, m, y, sn;
  } cases[] = {
      {1, 1, 1, 307},        {1, 3, 1, 366},       {1, 1, 2000, 730426}, {1, 3, 2000, 730486},
      {0, 3, 2000, 730485},  {29, 2, 2000, 730485}, {1, 13, 1999, 730426}, {32, 12, 1999, 730426},
      {31, 12, 2013, 735539},
  };
  // 1/1/2000 is 730426; adding January's 31 days and leap February's 29 gives 730486 for 1/3/2000.
  // Day 0 of March and month 13 roll to the neighbouring real date.
  for (const auto& c : cases) {
    std::int32_t sn = 0;
    EXPECT_TRUE(DateSequence(c.d, c.m, c.y, sn));
    EXPECT_EQ(sn, c.sn) << c.d << "/" << c.m << "/" << c.y;
  }
  // A year of 0 or less has no day sequence number: a failure value, no stop.
  for (std::int32_t y : {0, -1}) {
    std::int32_t sn = 5;
    EXPECT_FALSE(DateSequence(1, 1, y, sn));
    EXPECT_EQ(sn, NoDateSeq);
  }
  std::int32_t d = 0, m = 0, y = 0;
  EXPECT_TRUE(SequenceDate(d, m, y, 730486));
  EXPECT_EQ(d * 10000 + m * 1000 + y, 1 * 10000 + 3 * 1000 + 2000);
  EXPECT_TRUE(SequenceDate(d, m, y, 306));  // dates of year 0 below 307
  EXPECT_EQ(y, 0);
  // A negative number has no date and fails.
  EXPECT_FALSE(SequenceDate(d, m, y, -1));

  // TMyDate starts at SeqNum 0. SetDay fills SeqNum and SetSeq fills Day, Month and Year; a year
  // of 0 stores NoDateSeq.
  TMyDate date;
  EXPECT_EQ(date.SeqNum, 0);
  date.SetDay(29, 2, 2000);
  EXPECT_EQ(date.SeqNum, 730485);
  date.SetSeq(307);
  EXPECT_EQ(date.Day, 1);
  EXPECT_EQ(date.Month, 1);
  EXPECT_EQ(date.Year, 1);
  date.SetDay(1, 1, 0);
  EXPECT_EQ(date.SeqNum, NoDateSeq);
}

TEST(MyDates, RoundTripFromYear1To2999) {
  std::int32_t d = 0, m = 0, y = 0;
  const std::int32_t last = seq(31, 12, 2999);
  std::int32_t expectday = 1, expectmonth = 1, expectyear = 1;
  // Walks every day from 1/1/1 to 31/12/2999 against a counter advanced with DaysInMonth, checking
  // SequenceDate and then DateSequence back, so a slip in any month length shows at the first
  // wrong day.
  for (std::int32_t s = seq(1, 1, 1); s <= last; ++s) {
    ASSERT_TRUE(SequenceDate(d, m, y, s));
    ASSERT_EQ(d, expectday) << s;
    ASSERT_EQ(m, expectmonth) << s;
    ASSERT_EQ(y, expectyear) << s;
    std::int32_t back = 0;
    ASSERT_TRUE(DateSequence(d, m, y, back));
    ASSERT_EQ(back, s);
    if (++expectday > DaysInMonth(expectyear, expectmonth)) {
      expectday = 1;
      if (++expectmonth > 12) {
        expectmonth = 1;
        ++expectyear;
      }
    }
  }
  // Reaching year 3000 shows that the loop covered the whole range.
  EXPECT_EQ(expectyear, 3000);
}

TEST(MyDates, MonthsAndQuarterMonths) {
  // Leap years follow the Gregorian rule: 2000 has 29 days in February and 1900 only 28; year 0
  // gives 0 days.
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(1999, 12), 31);
  EXPECT_EQ(DaysInMonth(2014, 4), 30);
  EXPECT_EQ(DaysInMonth(0, 4), 0);

  // For 28- and 29-day months, quarter months end on days 7, 14, 21 and the month's end; for 30
  // and 31 days they end on 8, 15, 23 and the end. Any other length takes the 31-day last days but
  // the 28-day first days.
  struct Qtr {
    std::int32_t days;
    std::array<std::int32_t, 4> last, first;
  } table[] = {
      {28, {7, 14, 21, 28}, {1, 8, 15, 22}},
      {29, {7, 14, 21, 29}, {1, 8, 15, 22}},
      {30, {8, 15, 23, 30}, {1, 9, 16, 24}},
      {31, {8, 15, 23, 31}, {1, 9, 16, 24}},
      {27, {8, 15, 23, 31}, {1, 8, 15, 22}},  // other lengths
  };
  for (const auto& t : table) {
    for (std::int32_t q = 1; q <= 4; ++q) {
      EXPECT_EQ(LastDayInQtrMon(t.days, q), t.last[static_cast<std::size_t>(q - 1)]);
      EXPECT_EQ(FirstDayInQtrMon(t.days, q), t.first[static_cast<std::size_t>(q - 1)]);
    }
    // A quarter outside 1 to 4 gives -1 for both ends.
    for (std::int32_t q : {0, 5, -1}) {
      EXPECT_EQ(LastDayInQtrMon(t.days, q), -1);
      EXPECT_EQ(FirstDayInQtrMon(t.days, q), -1);
    }
  }

  struct Number {
    std::int32_t y, m, d, q;
  } numbers[] = {
      {2014, 1, 8, 1},  {2014, 1, 9, 2},  {2014, 1, 23, 3}, {2014, 1, 24, 4}, {2014, 1, 31, 4},
      {2014, 2, 22, 4}, {2014, 2, 21, 3}, {2014, 2, 29, -1}, {2014, 1, 32, -1}, {2000, 2, 29, 4},
  };
  // QtrMonthNumber checks the day against its month, so 29/2/2014 and 32/1 give -1. Valid days are
  // also checked in day-number form.
  for (const auto& n : numbers) {
    EXPECT_EQ(QtrMonthNumber(n.y, n.m, n.d), n.q) << n.d << "/" << n.m;
    if (n.q > 0) {
      EXPECT_EQ(FcstUtil::GetQtrMonthNumber(seq(n.d, n.m, n.y)), n.q) << n.d << "/" << n.m;
    }
  }
  // Quarter 4 of January 2014 runs from 24 to 31, 8 days; quarter 3 of April runs from 16 to 23.
  EXPECT_EQ(DaysInQtrMon(2014, 1, 4), 8);
  EXPECT_EQ(DaysInQtrMon(2014, 2, 1), 7);
  EXPECT_EQ(DaysInQtrMon(2014, 4, 3), 8);
  EXPECT_EQ(DaysInQtrMon(2014, 4, 0), -1);
}

TEST(MyDates, Adjusting) {
  struct Case {
    std::int32_t in;
    std::int32_t startq, endq, startm, endm;
  } cases[] = {
      {seq(10, 1, 2014), seq(9, 1, 2014), seq(15, 1, 2014), seq(1, 1, 2014), seq(31, 1, 2014)},
      {seq(22, 2, 2000), seq(22, 2, 2000), seq(29, 2, 2000), seq(1, 2, 2000), seq(29, 2, 2000)},
      {seq(30, 12, 1999), seq(24, 12, 1999), seq(31, 12, 1999), seq(1, 12, 1999), seq(31, 12, 1999)},
      {seq(8, 4, 2014), seq(1, 4, 2014), seq(8, 4, 2014), seq(1, 4, 2014), seq(30, 4, 2014)},
  };
  // Each input moves to its quarter month's first and last day and to its month's. For example,
  // 10/1/2014 lies in quarter 2, days 9 to 15.
  for (const auto& c : cases) {
    std::int32_t s = c.in;
    AdjustToStartOfQtrMonth(s);
    EXPECT_EQ(s, c.startq);
    s = c.in;
    AdjustToEndOfQtrMonth(s);
    EXPECT_EQ(s, c.endq);
    s = c.in;
    AdjustToStartOfMonth(s);
    EXPECT_EQ(s, c.startm);
    s = c.in;
    AdjustToEndOfMonth(s);
    EXPECT_EQ(s, c.endm);
  }
  // A day number with no date is left as it is.
  std::int32_t none = -5;
  AdjustToEndOfMonth(none);
  EXPECT_EQ(none, -5);
}

TEST(MyDates, TextsAndOleDates) {
  const std::int32_t jan1 = seq(1, 1, 2000);
  struct Case {
    std::int32_t seq, format;
    const char* text;
  } cases[] = {
      {jan1, 1, "Jan 01, 2000"},           {jan1, 2, "January 01, 2000"}, {jan1, 3, "01Jan2000"},
      {jan1, 4, "01/01/2000"},             {jan1, 5, " 01 01 2000"},      {jan1, 0, ""},
      {jan1, 6, ""},                       {seq(4, 7, 999), 4, "07/04/ 999"},
      {seq(25, 12, 2013), 2, "December 25, 2013"}, {-1, 4, ""},
  };
  // Formats 0 and 6, and a number with no date, give an empty text; format 4 pads a three-digit
  // year to four characters with a blank.
  for (const auto& c : cases) EXPECT_EQ(SeqNumToString(c.seq, c.format), c.text) << c.format;

  // MMDDYYYY_To_Seq rolls a day beyond its month on; MMDDYYYY_To_DaySeq
  // takes only days of the calendar.
  struct Parse {
    const char* text;
    std::int32_t sn;
    std::int32_t day;
  } parses[] = {
      {"12/31/2013", seq(31, 12, 2013), seq(31, 12, 2013)},
      {"07/04/2014", seq(4, 7, 2014), seq(4, 7, 2014)},
      {"02/29/2016", seq(29, 2, 2016), seq(29, 2, 2016)},
      {"1/31/2013", -1, -1},
      {"12/31/201x", -1, -1},
      {"12/  /2013", -1, -1},
      {"", -1, -1},
      {"01/01/0000", -1, -1},  // year 0: a failure value
      {"02/30/2013", seq(2, 3, 2013), -1},
      {"02/29/2015", seq(1, 3, 2015), -1},
      {"04/31/2013", seq(1, 5, 2013), -1},
      {"13/01/2013", seq(1, 1, 2014), -1},
      {"00/10/2013", seq(10, 12, 2012), -1},
      {"06/00/2013", seq(31, 5, 2013), -1},
  };
  // In MMDDYYYY_To_Seq, 13/01/2013 rolls to 1/1/2014 and 00/10/2013 back to 10/12/2012. Fields
  // need two, two and four digits, so "1/31/2013" fails in both parsers.
  for (const auto& p : parses) {
    EXPECT_EQ(MMDDYYYY_To_Seq(p.text), p.sn) << p.text;
    EXPECT_EQ(MMDDYYYY_To_DaySeq(p.text), p.day) << p.text;
  }

  // System dates count days with 30/12/1899 as 0, so 1/1/1900 is 2 and 1/1/2000 is 36526.
  EXPECT_EQ(MyDateToSystemDate(seq(30, 12, 1899)), 0.0);
  EXPECT_EQ(MyDateToSystemDate(seq(1, 1, 1900)), 2.0);
  EXPECT_EQ(MyDateToSystemDate(seq(1, 1, 2000)), 36526.0);
  // The fraction of a day is dropped, and -1.0 is 29/12/1899. Values with no 32-bit day number, or
  // NaN, give NoDateSeq.
  EXPECT_EQ(SystemDateToMyDate(36526.75), seq(1, 1, 2000));
  EXPECT_EQ(SystemDateToMyDate(-1.0), seq(29, 12, 1899));
  EXPECT_EQ(SystemDateToMyDate(1.0e12), NoDateSeq);
  EXPECT_EQ(SystemDateToMyDate(std::nan("")), NoDateSeq);
  // The days at both ends of the 32-bit day numbers, and those just beyond
  // them (within the range checked first), which have none: never a day
  // wrapped round to the other end.
  const double first = MyDateToSystemDate(INT32_MIN), last = MyDateToSystemDate(INT32_MAX);
  const struct {
    double value;
    std::int32_t seq;
  } ends[] = {
      {last, INT32_MAX},        {last + 0.5, INT32_MAX}, {last + 1.0, NoDateSeq}, {3.0e9, NoDateSeq},
      {first, INT32_MIN},       {first - 1.0, NoDateSeq}, {-3.0e9, NoDateSeq},
      {HUGE_VAL, NoDateSeq},    {-HUGE_VAL, NoDateSeq},
  };
  // Half a day past the last day is still that day; one whole day past has no day number.
  for (const auto& e : ends) EXPECT_EQ(SystemDateToMyDate(e.value), e.seq) << std::fixed << e.value;

  // Month names need exactly three letters in any case; "Sept" or an empty name gives -1.
  EXPECT_EQ(MonthName3ToInt("Jan"), 1);
  EXPECT_EQ(MonthName3ToInt("dEC"), 12);
  EXPECT_EQ(MonthName3ToInt("Sept"), -1);
  EXPECT_EQ(MonthName3ToInt(""), -1);
  EXPECT_GT(SystemTodaySeq(), seq(1, 1, 2020));
}

TEST(FcstUtil, QuarterMonthBoundsAndStepping) {
  std::array<std::int32_t, 4> q{};
  // Fills the last days of the four quarters, following DaysInMonth for a leap February.
  FcstUtil::GetQtrMonthBounds(2000, 2, q);
  EXPECT_EQ(q, (std::array<std::int32_t, 4>{7, 14, 21, 29}));
  FcstUtil::GetQtrMonthBounds(2014, 9, q);
  EXPECT_EQ(q, (std::array<std::int32_t, 4>{8, 15, 23, 30}));
  q = {1, 2, 3, 4};
  FcstUtil::GetQtrMonthBounds(0, 9, q);  // no such month: unchanged
  EXPECT_EQ(q, (std::array<std::int32_t, 4>{1, 2, 3, 4}));

  // Quarter 5 gives the day after the month's end, 29 for February 2014; quarters 0 and 6 give -1.
  EXPECT_EQ(FcstUtil::GetQtrMonthStartDay(2014, 1, 1), 1);
  EXPECT_EQ(FcstUtil::GetQtrMonthStartDay(2014, 1, 2), 9);
  EXPECT_EQ(FcstUtil::GetQtrMonthStartDay(2014, 2, 4), 22);
  EXPECT_EQ(FcstUtil::GetQtrMonthStartDay(2014, 2, 5), 29);
  EXPECT_EQ(FcstUtil::GetQtrMonthStartDay(2014, 2, 6), -1);
  EXPECT_EQ(FcstUtil::GetQtrMonthStartDay(2014, 2, 0), -1);

  struct Step {
    std::int32_t y, m, q, y2, m2, q2;
  } steps[] = {{2014, 5, 3, 2014, 5, 2}, {2014, 5, 1, 2014, 4, 4}, {2014, 1, 1, 2013, 12, 4}};
  // Steps back one quarter, crossing into the previous month's quarter 4 and, from January, into
  // the previous year.
  for (const auto& s : steps) {
    std::int32_t y = s.y, m = s.m, qq = s.q;
    FcstUtil::DecrementQtrMonth(y, m, qq);
    EXPECT_EQ(y, s.y2);
    EXPECT_EQ(m, s.m2);
    EXPECT_EQ(qq, s.q2);
  }
}

TEST(FcstUtil, WholePeriodCounts) {
  struct Case {
    std::int32_t start, finish;
    std::int32_t weeks, qtrmons, months, years;
  } cases[] = {
      {seq(1, 1, 2014), seq(13, 1, 2014), 1, 1, 0, 0},
      {seq(1, 1, 2014), seq(14, 1, 2014), 2, 1, 0, 0},
      {seq(1, 1, 2014), seq(31, 1, 2014), 4, 4, 1, 0},
      {seq(9, 1, 2014), seq(23, 1, 2014), 2, 2, -1, -1},
      {seq(2, 1, 2014), seq(7, 2, 2014), 5, 4, 0, -1},
      {seq(15, 1, 2014), seq(14, 3, 2014), 8, 7, 1, -1},
      {seq(1, 1, 2014), seq(31, 12, 2014), 52, 48, 12, 1},
      {seq(1, 1, 2014), seq(30, 12, 2014), 52, 47, 11, 0},  // December before the 31st
      {seq(2, 1, 2000), seq(31, 12, 2001), 104, 95, 23, 1},
      {seq(20, 1, 2014), seq(10, 1, 2014), -1, -2, -1, -1},
  };
  // Counts are of whole periods inside the inclusive range: 1/1 to 13/1 is 13 days, one full week,
  // and 14 days make two. From 15/1/2014 to 14/3/2014 there are seven whole quarter months (two in
  // January, four in February, one in March) and one whole month, February. A reversed range gives
  // negative counts.
  for (const auto& c : cases) {
    SCOPED_TRACE(SeqNumToString(c.start, 4) + " - " + SeqNumToString(c.finish, 4));
    EXPECT_EQ(FcstUtil::GetNumberOfFullWeeks(c.start, c.finish), c.weeks);
    EXPECT_EQ(FcstUtil::GetNumberOfFullQtrMons(c.start, c.finish), c.qtrmons);
    EXPECT_EQ(FcstUtil::GetNumberOfFullMonths(c.start, c.finish), c.months);
    EXPECT_EQ(FcstUtil::GetNumberOfFullYears(c.start, c.finish), c.years);
  }
}

}  // namespace
}  // namespace tarv
