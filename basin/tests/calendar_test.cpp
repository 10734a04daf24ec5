/*
 * Checks the day-numbering calendar of vorneutil and basin::calendar against fixed values and
 * against std::chrono. Days are numbered so that 1 March of year 0 is 1 and 1 January of year 1 is
 * 307, and hourly numbers give each day 24 hours numbered 1 to 24. The fixture sends every error
 * message into captured and clears the error state, so each test checks both the values and the
 * messages and error level left behind. A table of failure cases shows the value and message each
 * routine gives for arguments out of range, and the last two tests check the calendar's own
 * validity predicates directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "basin/calendar.h"
#include "basin/errorprocess.h"
#include "basin/vorneutil.h"

namespace {

using namespace vorneutil;

// Messages received in the current test; capture is installed as the errorprocess sink in SetUp.
std::vector<std::string> captured;

void capture(std::string_view text) { captured.emplace_back(text); }

// Every test starts with a clear error state and collects the messages sent.
class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    errorprocess::state.reset();
    captured.clear();
    errorprocess::setsink(capture);
  }
  void TearDown() override {
    // The sink is removed so tests outside this fixture send nothing into captured.
    errorprocess::setsink(nullptr);
    errorprocess::state.reset();
  }
  // The error level the routines leave behind; 0 means no failure was flagged.
  static int32_t level() { return errorprocess::state.errorlevel; }
};

// Day number of a date. The start value -12345 stays in place if datesequence refuses the date.
int32_t seqof(int32_t d, int32_t m, int32_t y) {
  int32_t s = -12345;
  datesequence(d, m, y, s);
  return s;
}

// Independent count: days since 1970-01-01 from the standard library, plus
// the day sequence number of 1 January 1970 (Rata Die 719163, + 306).
int32_t chronoseq(std::chrono::year_month_day ymd) {
  // 1 January 2000 is 10957 days after 1970-01-01, and 10957 + 719469 = 730426, the fixed value
  // checked below.
  return static_cast<int32_t>(std::chrono::sys_days{ymd}.time_since_epoch().count()) + 719469;
}

struct Date {
  int32_t d, m, y;
};

// Converts seq back to a date and checks all three parts; the -1 start values make an untouched
// output fail too.
void expectdate(int32_t seq, Date want) {
  Date got{-1, -1, -1};
  sequencedate(got.d, got.m, got.y, seq);
  EXPECT_EQ(got.d, want.d) << "seq " << seq;
  EXPECT_EQ(got.m, want.m) << "seq " << seq;
  EXPECT_EQ(got.y, want.y) << "seq " << seq;
}

// ---- Conversions ---------------------------------------------------------------

using CalendarSequence = CalendarTest;

TEST_F(CalendarSequence, FixedPointsBothWays) {
  struct Case {
    Date date;
    int32_t seq;
  };
  // The pairs around 100 and 400 check the century rule: 100 is not a leap year, so 28 February is
  // followed directly by 1 March, while 29 February 400 is 146097 = 400 * 365 + 97, one full
  // 400-year cycle counted from 1 March of year 0.
  const Case cases[] = {
      {{1, 1, 1}, 307},         {{1, 1, 1900}, 693902},  {{1, 1, 2000}, 730426},
      {{29, 2, 2000}, 730485},  {{31, 12, 2014}, 735904}, {{31, 12, 2999}, 1095668},
      {{28, 2, 100}, 36524},    {{1, 3, 100}, 36525},     {{29, 2, 400}, 146097},
      {{1, 3, 400}, 146098},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seqof(c.date.d, c.date.m, c.date.y), c.seq);
    expectdate(c.seq, c.date);
  }
  // Below 1 January of year 1 only the split works.
  expectdate(0, {0, 3, 0});
  expectdate(1, {1, 3, 0});
  // March to December hold 306 days, so day 306 is 31 December of year 0, the last day before year
  // 1.
  expectdate(306, {31, 12, 0});
  EXPECT_EQ(level(), 0);
  EXPECT_TRUE(captured.empty());
}

// Walks every day from 1 January of year 1 to 31 December 2999, checking nextday, both
// conversions, the day of year and, on each first of a month, the month length. Value mismatches
// are collected and the walk stops after 11; a nextday or month-length mismatch stops the test at
// once.
TEST_F(CalendarSequence, EveryDayFromYear1To2999MatchesChrono) {
  using namespace std::chrono;
  const sys_days end{year{2999} / December / 31};
  int32_t count = 0;
  // nextday starts from 31 December of year 0, so its first step gives 1 January of year 1.
  basin::calendar::Dmy before{31, 12, 0};
  for (sys_days day{year{1} / January / 1}; day <= end; day += days{1}) {
    const year_month_day ymd{day};
    const auto y = static_cast<int32_t>(int{ymd.year()});
    const auto m = static_cast<int32_t>(unsigned{ymd.month()});
    const auto d = static_cast<int32_t>(unsigned{ymd.day()});
    before = basin::calendar::nextday(before);
    ASSERT_EQ(before, (basin::calendar::Dmy{d, m, y}));
    const int32_t want = chronoseq(ymd);
    int32_t s = 0;
    datesequence(d, m, y, s);
    Date back{0, 0, 0};
    sequencedate(back.d, back.m, back.y, want);
    // Day of year: days since 1 January of the same year, plus one.
    const auto doy = static_cast<int32_t>((day - sys_days{ymd.year() / January / 1}).count()) + 1;
    if (s != want || back.d != d || back.m != m || back.y != y || dayofyearfromseq(want) != doy) {
      ADD_FAILURE() << d << "/" << m << "/" << y << ": seq " << s << " want " << want;
      if (++count > 10) break;
    }
    if (d == 1) {
      const auto len = static_cast<int32_t>(unsigned{year_month_day_last{ymd.year() / ymd.month() / last}.day()});
      ASSERT_EQ(daysinmonth(m, y), len) << m << "/" << y;
    }
  }
  EXPECT_EQ(level(), 0);
}

// Days and months outside their range carry into the neighbours: month 13 of 2000 is January 2001,
// month -9 of 2000 is March 1999 (-9 + 12 = 3), day 0 is the last day of the month before, day 366
// of January 2000 is 31 December because 2000 has 366 days, and day -30 of March 2001 is 29
// January, since day 0 there is 28 February.
TEST_F(CalendarSequence, DayAndMonthRollOver) {
  struct Case {
    Date rolled, plain;
  };
  const Case cases[] = {
      {{1, 13, 2000}, {1, 1, 2001}},  {{1, 0, 2000}, {1, 12, 1999}},
      {{0, 3, 2000}, {29, 2, 2000}},  {{32, 1, 2000}, {1, 2, 2000}},
      {{0, 1, 2000}, {31, 12, 1999}}, {{1, -9, 2000}, {1, 3, 1999}},
      {{366, 1, 2000}, {31, 12, 2000}}, {{-30, 3, 2001}, {29, 1, 2001}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seqof(c.rolled.d, c.rolled.m, c.rolled.y), seqof(c.plain.d, c.plain.m, c.plain.y))
        << c.rolled.d << "/" << c.rolled.m << "/" << c.rolled.y;
  }
  EXPECT_EQ(level(), 0);
}

TEST_F(CalendarSequence, LargeYearsStillInvert) {
  // No upper year limit while the number fits in 32 bits.
  for (const int32_t y : {10000, 1000000, 5000000}) {
    const int32_t s = seqof(1, 3, y);
    expectdate(s, {1, 3, y});
    // The day before 1 March is 29 or 28 February by the leap rule, which checks the rule still
    // holds for these years.
    expectdate(s - 1, {y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) ? 29 : 28, 2, y});
  }
  // The largest int32 day number converts to a date and back to itself exactly.
  Date top{0, 0, 0};
  sequencedate(top.d, top.m, top.y, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(seqof(top.d, top.m, top.y), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(level(), 0);
}

// An hourly number is 24 times the day number plus the hour less one, hours running 1 to 24 and
// arguments given as hour, day, month, year: 24 * 730426 = 17530224 is hour 1 of 1 January 2000,
// hour 24 is 17530247, and 17530248 is hour 1 of the next day.
TEST_F(CalendarSequence, HourlyNumbers) {
  int32_t h = 0;
  hdmysequence(1, 1, 1, 2000, h);
  EXPECT_EQ(h, 17530224);
  hdmysequence(24, 1, 1, 2000, h);
  EXPECT_EQ(h, 17530247);

  Date d{0, 0, 0};
  int32_t hour = 0;
  sequencehdmy(hour, d.d, d.m, d.y, 17530247);
  EXPECT_EQ(hour, 24);
  EXPECT_EQ(d.d, 1);
  EXPECT_EQ(d.m, 1);
  EXPECT_EQ(d.y, 2000);
  sequencehdmy(hour, d.d, d.m, d.y, 17530248);
  EXPECT_EQ(hour, 1);
  EXPECT_EQ(d.d, 2);
  EXPECT_EQ(level(), 0);
}

TEST_F(CalendarSequence, LengthsAndDayOfYear) {
  struct Month {
    int32_t m, y, days;
  };
  // The years cover the century rule (1900 not leap, 2000 and 2400 leap) and the first year of the
  // calendar.
  for (const auto& c : {Month{2, 1900, 28}, Month{2, 2000, 29}, Month{2, 2001, 28}, Month{2, 2400, 29},
                        Month{12, 2999, 31}, Month{4, 1, 30}}) {
    EXPECT_EQ(daysinmonth(c.m, c.y), c.days) << c.m << "/" << c.y;
    EXPECT_TRUE(islastdayofmonth(c.days, c.m, c.y));
    EXPECT_FALSE(islastdayofmonth(c.days - 1, c.m, c.y));
  }
  EXPECT_EQ(daysinyear(2000), 366);
  EXPECT_EQ(daysinyear(1900), 365);
  EXPECT_EQ(daysinyear(2001), 365);
  EXPECT_EQ(daysinyear(1), 365);

  EXPECT_EQ(dayofyearfromdmy(31, 2, 2001), 62);  // the day is only compared with 31
  EXPECT_EQ(dayofyearfromdmy(31, 12, 2000), 366);
  EXPECT_EQ(dayofyearfromdmy(1, 1, 9999), 1);
  EXPECT_EQ(dayofyearfromseq(307), 1);

  int32_t jd = 0, y = 0;
  // Day 5 of 2000: 730430 - 730426 + 1.
  seqnumtojulianday(730430, jd, y);
  EXPECT_EQ(jd, 5);
  EXPECT_EQ(y, 2000);
  EXPECT_EQ(juliandaytoseqnum(2000, 1), 730426);
  // Day numbers past the year's end carry into the next year: day 367 of 2000 is 1 January 2001.
  EXPECT_EQ(juliandaytoseqnum(2000, 367), seqof(1, 1, 2001));
  EXPECT_EQ(level(), 0);
}

// ---- Quarter-months -----------------------------------------------------------

using CalendarQuarterMonth = CalendarTest;

// Each month is cut into four quarter-months whose last days are held in q28 to q31, one table per
// month length; a part's length is its last day less the previous part's. The extra days go to
// part 4 in a 29-day month, to parts 1 and 3 in a 30-day month, and to parts 1, 3 and 4 in a
// 31-day month.
TEST_F(CalendarQuarterMonth, TablesGiveFirstLastAndLength) {
  struct Row {
    int32_t monthlength, month, year;  // a month of that length
    std::array<int32_t, 4> last, first, length;
  };
  const Row rows[] = {
      {28, 2, 2001, {7, 14, 21, 28}, {1, 8, 15, 22}, {7, 7, 7, 7}},
      {29, 2, 2000, {7, 14, 21, 29}, {1, 8, 15, 22}, {7, 7, 7, 8}},
      {30, 4, 2000, {8, 15, 23, 30}, {1, 9, 16, 24}, {8, 7, 8, 7}},
      {31, 1, 2000, {8, 15, 23, 31}, {1, 9, 16, 24}, {8, 7, 8, 8}},
  };
  EXPECT_EQ(q28, rows[0].last);
  EXPECT_EQ(q29, rows[1].last);
  EXPECT_EQ(q30, rows[2].last);
  EXPECT_EQ(q31, rows[3].last);
  for (const auto& r : rows) {
    for (int32_t q = 1; q <= 4; ++q) {
      const auto i = static_cast<std::size_t>(q - 1);
      EXPECT_EQ(endofqtr2(r.monthlength, q), r.last[i]);
      EXPECT_EQ(startofqtr2(r.monthlength, q), r.first[i]);
      EXPECT_EQ(daysinqtrmon(q, r.month, r.year), r.length[i]);
    }
  }
  EXPECT_EQ(level(), 0);
}

// dayinq counts from 1 at the quarter-month's first day. 23 April 2001 ends part 3 (16 to 23),
// because April's 30 days split as 8, 7, 8, 7.
TEST_F(CalendarQuarterMonth, DayLookups) {
  struct Case {
    Date date;
    int32_t q, first, last, dayinq;
    bool isfirst, islast;
  };
  const Case cases[] = {
      {{1, 1, 2001}, 1, 1, 8, 1, true, false},
      {{8, 1, 2001}, 1, 1, 8, 8, false, true},
      {{9, 1, 2001}, 2, 9, 15, 1, true, false},
      {{22, 2, 2001}, 4, 22, 28, 1, true, false},
      {{28, 2, 2000}, 4, 22, 29, 7, false, false},
      {{29, 2, 2000}, 4, 22, 29, 8, false, true},
      {{9, 3, 2001}, 2, 9, 15, 1, true, false},
      {{23, 4, 2001}, 3, 16, 23, 8, false, true},
      {{24, 4, 2001}, 4, 24, 30, 1, true, false},
  };
  for (const auto& c : cases) {
    const auto [d, m, y] = c.date;
    SCOPED_TRACE(std::to_string(d) + "/" + std::to_string(m) + "/" + std::to_string(y));
    EXPECT_EQ(qtrmonnumber(d, m, y), c.q);
    EXPECT_EQ(startofqtr3(d, m, y), c.first);
    EXPECT_EQ(endofqtr3(d, m, y), c.last);
    // The versions taking a day number must agree with those taking day, month and year.
    EXPECT_EQ(startofqtr1(seqof(d, m, y)), c.first);
    EXPECT_EQ(endofqtr1(seqof(d, m, y)), c.last);
    EXPECT_EQ(dayofqtrmon(d, m, y), c.dayinq);
    EXPECT_EQ(isfirstdayofqtrmon(d, m, y), c.isfirst);
    EXPECT_EQ(islastdayofqtrmon(d, m, y), c.islast);
  }
  // Days outside the month: quarter-month 1 below it, none above, no flags.
  EXPECT_EQ(qtrmonnumber(0, 1, 2001), 1);
  EXPECT_EQ(qtrmonnumber(-5, 1, 2001), 1);
  EXPECT_EQ(qtrmonnumber(32, 1, 2001), 0);
  EXPECT_FALSE(islastdayofqtrmon(32, 1, 2001));
  EXPECT_FALSE(isfirstdayofqtrmon(0, 1, 2001));
  EXPECT_EQ(level(), 0);
  EXPECT_TRUE(captured.empty());
}

// A quarter-month and a day in it give a day number, and values past the month carry forward:
// quarter 5 is the first day of the next month, day 0 of quarter 5 in February 2001 is 28
// February, and day 9 of quarter 4 in December 2000, which starts on the 24th, is 24 + 8 = 32, so
// 1 January 2001. Quarter 0 gives the same day as quarter 1 here.
TEST_F(CalendarQuarterMonth, SequenceFromYearMonthQuarterDay) {
  struct Case {
    int32_t year, month, q, dayinq;
    Date want;
  };
  const Case cases[] = {
      {2000, 1, 3, 1, {16, 1, 2000}}, {2000, 1, 5, 1, {1, 2, 2000}}, {2000, 1, 1, 5, {5, 1, 2000}},
      {2000, 1, 0, 5, {5, 1, 2000}},  {2000, 2, 4, 8, {29, 2, 2000}}, {2001, 2, 5, 0, {28, 2, 2001}},
      {2000, 12, 4, 9, {1, 1, 2001}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sequencefromymqd(c.year, c.month, c.q, c.dayinq), seqof(c.want.d, c.want.m, c.want.y))
        << c.year << " " << c.month << " q" << c.q << " d" << c.dayinq;
  }
  EXPECT_EQ(level(), 0);
}

// ---- Moving and counting --------------------------------------------------------

using CalendarPeriods = CalendarTest;

// Each adjust call moves a day number to the first or last day of its year, month or
// quarter-month, in place.
TEST_F(CalendarPeriods, AdjustMovesToTheEdge) {
  struct Case {
    const char* name;
    void (*adjust)(int32_t&);
    Date from, to;
  };
  const Case cases[] = {
      {"startofyear", adjusttostartofyear, {15, 7, 2000}, {1, 1, 2000}},
      {"endofyear", adjusttoendofyear, {15, 7, 2000}, {31, 12, 2000}},
      {"startofmonth", adjusttostartofmonth, {29, 2, 2000}, {1, 2, 2000}},
      {"endofmonth", adjusttoendofmonth, {15, 12, 1999}, {31, 12, 1999}},
      {"endofmonth", adjusttoendofmonth, {1, 2, 2000}, {29, 2, 2000}},
      {"endofmonth", adjusttoendofmonth, {31, 12, 0}, {31, 12, 0}},
      {"startofqtrmonth", adjusttostartofqtrmonth, {10, 2, 2000}, {8, 2, 2000}},
      {"startofqtrmonth", adjusttostartofqtrmonth, {31, 1, 2000}, {24, 1, 2000}},
      {"endofqtrmonth", adjusttoendofqtrmonth, {10, 2, 2000}, {14, 2, 2000}},
      {"endofqtrmonth", adjusttoendofqtrmonth, {22, 2, 2000}, {29, 2, 2000}},
  };
  for (const auto& c : cases) {
    // Year 0 is reached by giving 306, 31 December of year 0, directly, since datesequence refuses
    // year 0.
    int32_t s = c.from.y == 0 ? 306 : seqof(c.from.d, c.from.m, c.from.y);
    c.adjust(s);
    expectdate(s, c.to);
    // The failing case is named once and the loop stops, so one fault does not repeat through
    // every later case.
    if (HasFailure()) {
      ADD_FAILURE() << c.name;
      break;
    }
  }
  EXPECT_EQ(level(), 0);
}

// getnumweeks counts whole 7-day runs in an inclusive range: s to s + 6 is 7 days and one week, s
// to s + 5 only 6 days, and a reversed range gives 0. The full int32 range spans 2^32 days, which
// does not fit in 32 bits, and 4294967296 / 7 gives 613566756 whole weeks.
TEST_F(CalendarPeriods, CountWholePeriods) {
  const int32_t s = 730426;
  EXPECT_EQ(getnumweeks(s, s + 6), 1);
  EXPECT_EQ(getnumweeks(s, s + 5), 0);
  EXPECT_EQ(getnumweeks(s, s + 13), 2);
  EXPECT_EQ(getnumweeks(s, s - 1), 0);
  EXPECT_EQ(getnumweeks(s, s - 100), 0);
  EXPECT_EQ(getnumweeks(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()),
            613566756);

  struct Case {
    int32_t (*count)(int32_t, int32_t);
    Date from, to;
    int32_t want;
  };
  // The cases show the rule of the other counters: a start that is not a period's first day moves
  // forward to the next period, an end that is not a last day moves back to the previous one, and
  // the result is the number of whole periods between, -1 when the two cross. For 10 January to 10
  // January the start moves to 16 January and the end back to 8 January, giving -1; 16 December
  // 1999 to 15 January 2000 covers December's parts 3 and 4 and January's parts 1 and 2, giving 4.
  const Case cases[] = {
      {getnumqtrmons, {1, 1, 2000}, {31, 12, 2000}, 48},
      {getnumqtrmons, {2, 1, 2000}, {8, 1, 2000}, 0},
      {getnumqtrmons, {10, 1, 2000}, {10, 1, 2000}, -1},
      {getnumqtrmons, {1, 1, 2000}, {8, 1, 2000}, 1},
      {getnumqtrmons, {16, 12, 1999}, {15, 1, 2000}, 4},
      {getnumqtrmons, {17, 12, 1999}, {16, 1, 2000}, 3},
      {getnumqtrmons, {22, 2, 2000}, {29, 2, 2000}, 1},
      {getnummonths, {10, 1, 2000}, {20, 1, 2000}, -1},
      {getnummonths, {1, 1, 2000}, {31, 12, 2000}, 12},
      {getnummonths, {2, 1, 2000}, {31, 1, 2000}, 0},
      {getnummonths, {1, 12, 1999}, {29, 2, 2000}, 3},
      {getnummonths, {15, 12, 1999}, {31, 1, 2000}, 1},
      {getnummonths, {1, 2, 2000}, {28, 2, 2000}, 0},
      {getnumyears, {2, 1, 2000}, {30, 12, 2001}, 0},
      {getnumyears, {1, 1, 2000}, {31, 12, 2001}, 2},
      {getnumyears, {1, 1, 2000}, {30, 12, 2000}, 0},
      {getnumyears, {2, 1, 2000}, {30, 12, 2000}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.count(seqof(c.from.d, c.from.m, c.from.y), seqof(c.to.d, c.to.m, c.to.y)), c.want)
        << c.from.d << "/" << c.from.m << "/" << c.from.y << " .. " << c.to.d << "/" << c.to.m << "/"
        << c.to.y;
  }
  EXPECT_EQ(level(), 0);
  EXPECT_TRUE(captured.empty());
}

// ---- Date texts and the clock ---------------------------------------------------

using CalendarText = CalendarTest;

// Texts are month/day/year with blanks allowed around each number and a leading plus sign
// accepted; the year must be 1000 to 2999 and the day must exist in that month. The year ends at a
// blank, comma or slash and what follows is ignored, while a letter joined to any number makes the
// text invalid. Every failure here gives -1 without a message.
TEST_F(CalendarText, ReadDateTexts) {
  struct Case {
    std::string text;
    int32_t want;
  };
  const Case mdy[] = {
      {"1/5/2000", 730430},
      {"01/05/2000", 730430},
      {"  1 /  5 / 2000   ", 730430},
      {"+1/05/2000", 730430},
      {"1/5/2000/17", 730430},  // the year ends at the slash
      {"1/5/2000,9", 730430},
      {"1/5/2000 junk", 730430},
      {"2/29/2000", 730485},
      {"12/31/2999", 1095668},
      {"1/1/1000", seqof(1, 1, 1000)},
      {std::string(49, ' ') + "1/5/2000", 730430},
      {std::string(50, ' ') + "1/5/2000", -1},  // the month field is cut to 50 blanks
      {"13/5/2000", -1},
      {"0/5/2000", -1},
      {"2/30/2000", -1},
      {"2/29/2001", -1},
      {"1/0/2000", -1},
      {"1/5/999", -1},
      {"1/5/3000", -1},
      {"1//2000", -1},
      {"1/ /2000", -1},
      {"1/5/", -1},
      {"1/5", -1},
      {"152000", -1},
      {"", -1},
      {"x/5/2000", -1},
      {"1/5/2000x", -1},
      {"1/5x/2000", -1},
      {"-/5/2000", -1},
      {"1/5/99999999999", -1},
  };
  for (const auto& c : mdy) EXPECT_EQ(datestringmdytoseq(c.text), c.want) << '"' << c.text << '"';

  EXPECT_EQ(datestring10toseq("01/05/2000"), 730430);
  EXPECT_EQ(datestring10toseq("01/05/2000junk"), 730430);  // only 10 characters are read
  // The same text read in full fails, since the junk is joined to the year.
  EXPECT_EQ(datestringmdytoseq("01/05/2000junk"), -1);

  // Month/day/hour/year texts give hourly numbers; hours 1 to 24 and years 1 to 9999 pass the text
  // checks: 1/1/24/2000 is 24 * 730426 + 23 = 17530247. Year 3000 passes the text but is refused
  // by the month-length lookup, as a failure case below shows.
  const Case mdhy[] = {
      {"1/1/1/2000", 17530224},
      {" 01 / 01 / 24 / 2000 ", 17530247},
      {"1/1/25/2000", -1},
      {"1/1/0/2000", -1},
      {"2/30/1/2000", -1},
      {"1/0/1/2000", -1},
      {"1/1/1/10000", -1},
      {"1/1/1/0", -1},
      {"1/1/1", -1},
      {"1/1/1/", -1},
  };
  for (const auto& c : mdhy) EXPECT_EQ(datestringmdhytoseq(c.text), c.want) << '"' << c.text << '"';
  // Unlike the month/day/year reader this one takes year 1: hour 1 of 1 March of year 1 is exactly
  // 24 times its day number.
  EXPECT_EQ(datestringmdhytoseq("3/1/1/1"), 24 * seqof(1, 3, 1));

  EXPECT_EQ(level(), 0);
  EXPECT_TRUE(captured.empty());
}

// Writes MM/DD/YYYY with zero padding. Day number 0 gives "03/00/0000", day 0 of March in year 0,
// and a year with more than four digits is filled with asterisks.
TEST_F(CalendarText, WriteDateText) {
  EXPECT_EQ(seqtodatestring10(730426), "01/01/2000");
  EXPECT_EQ(seqtodatestring10(1095668), "12/31/2999");
  EXPECT_EQ(seqtodatestring10(307), "01/01/0001");
  EXPECT_EQ(seqtodatestring10(0), "03/00/0000");
  EXPECT_EQ(seqtodatestring10(seqof(1, 1, 10000)), "01/01/****");
  EXPECT_EQ(datestring10toseq(seqtodatestring10(735904)), 735904);
  EXPECT_EQ(level(), 0);
}

// The date and time are fitted to the lengths the strings already have: 10 and 5 give the values,
// longer strings are padded with blanks, shorter ones are blanked out rather than cut, and empty
// ones stay empty. tm_mon counts from 0, so 6 is July.
TEST_F(CalendarText, TodaysDateAndTime) {
  std::tm now{};
  now.tm_year = 2021 - 1900;
  now.tm_mon = 6;
  now.tm_mday = 4;
  now.tm_hour = 9;
  now.tm_min = 5;
  struct Case {
    std::size_t datelength, timelength;
    std::string date, time;
  };
  const Case cases[] = {
      {10, 5, "07/04/2021", "09:05"},
      {12, 7, "07/04/2021  ", "09:05  "},
      {8, 4, "        ", "    "},
      {0, 0, "", ""},
  };
  for (const auto& c : cases) {
    std::string date(c.datelength, 'x');
    std::string time(c.timelength, 'x');
    gettodaysdatetime(date, time, now);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
  }

  // With the real clock only the form can be checked: a date after 1 January 2000 and a colon in
  // the time.
  std::string date(10, ' ');
  std::string time(5, ' ');
  gettodaysdatetime(date, time);
  EXPECT_GT(datestring10toseq(date), 730426) << date;
  EXPECT_EQ(time[2], ':') << time;
  EXPECT_EQ(level(), 0);
}

// ---- Failures --------------------------------------------------------------------

using CalendarFailure = CalendarTest;

// Each case must leave error level 1, exactly the listed messages, and the last of them as the
// stored error message.
TEST_F(CalendarFailure, MessagesAndFailureValues) {
  constexpr int32_t untouched = -12345;
  const std::string datesequence0103 = " DateSequence: Year .LE. BaseYear   MM/DD/YYYY=03/01/   0";
  const std::string datesequence0101 = " DateSequence: Year .LE. BaseYear   MM/DD/YYYY=01/01/   0";
  const std::string daysinmonthbad = "Bad parameter in routine DaysInMonth";
  struct Case {
    const char* what;
    std::function<int64_t()> call;
    int64_t want;
    std::vector<std::string> messages;
  };
  // A failing inner call leaves its own message and the outer routine gives its failure value:
  // sequencefromymqd with month 13 reports daysinmonth twice, and dayofqtrmon(40, 1, 2000) gives
  // 41 because startofqtr3 fails with 0, so 40 - 0 + 1.
  const Case cases[] = {
      {"datesequence year 0",
       [] {
         int32_t s = untouched;
         datesequence(1, 3, 0, s);
         return s;
       },
       untouched, {datesequence0103}},
      {"datesequence fields too wide",
       [] {
         int32_t s = untouched;
         // Day 123 and month -4 need more than two places and year -1000 more than four, so the
         // message shows asterisks for each.
         datesequence(123, -4, -1000, s);
         return s;
       },
       untouched, {" DateSequence: Year .LE. BaseYear   MM/DD/YYYY=**/**/****"}},
      {"datesequence negative year fits",
       [] {
         int32_t s = untouched;
         // -999 fits in four places, so it is printed as it is.
         datesequence(7, 12, -999, s);
         return s;
       },
       untouched, {" DateSequence: Year .LE. BaseYear   MM/DD/YYYY=12/07/-999"}},
      {"datesequence beyond 32 bits",
       [] {
         int32_t s = untouched;
         // The date has a valid form, but its day number would pass INT32_MAX, so it is reported
         // and s is left unchanged.
         datesequence(1, 1, std::numeric_limits<int32_t>::max(), s);
         return s;
       },
       untouched, {" DateSequence: Day sequence number out of range   MM/DD/YYYY=01/01/****"}},
      {"datesequence day count beyond 32 bits",
       [] {
         int32_t s = untouched;
         datesequence(std::numeric_limits<int32_t>::max(), 1, 2000, s);
         return s;
       },
       untouched, {" DateSequence: Day sequence number out of range   MM/DD/YYYY=01/**/2000"}},
      {"sequencedate negative",
       [] {
         int32_t d = untouched, m = untouched, y = untouched;
         // Nothing is written when the day number is negative.
         sequencedate(d, m, y, -5);
         return int64_t{d} + m + y;
       },
       3 * int64_t{untouched}, {" SequenceDate: SequenceNumber <0 not allowed.   SeqNum=-5"}},
      {"hdmysequence year 0",
       [] {
         int32_t h = untouched;
         // The hourly routine hands the date to datesequence, so the message is datesequence's and
         // shows month 3, day 1.
         hdmysequence(1, 1, 3, 0, h);
         return h;
       },
       untouched, {datesequence0103}},
      {"hdmysequence beyond 32 bits",
       [] {
         int32_t h = untouched;
         // A day number in year 1000000 fits in 32 bits, but 24 times it does not.
         hdmysequence(1, 1, 1, 1000000, h);
         return h;
       },
       untouched, {" HDMYSequence: Hourly sequence number out of range"}},
      {"sequencehdmy below 0 writes the hour only",
       [] {
         int32_t hour = untouched, d = untouched, m = untouched, y = untouched;
         sequencehdmy(hour, d, m, y, -24);
         // The hour, -24 mod 24 + 1 = 1, is written before the day number -24 / 24 = -1 is
         // refused, so only the hour changes.
         return int64_t{hour} * 1000000000 + d + m + y;
       },
       int64_t{1} * 1000000000 + 3 * int64_t{untouched},
       {" SequenceDate: SequenceNumber <0 not allowed.   SeqNum=-1"}},
      {"daysinmonth month 13", [] { return daysinmonth(13, 2000); }, 0, {daysinmonthbad}},
      {"daysinmonth month 0", [] { return daysinmonth(0, 2000); }, 0, {daysinmonthbad}},
      {"daysinmonth year 3000", [] { return daysinmonth(1, 3000); }, 0, {daysinmonthbad}},
      {"daysinmonth year 0", [] { return daysinmonth(1, 0); }, 0, {daysinmonthbad}},
      {"daysinyear year 3000", [] { return daysinyear(3000); }, 0, {"Bad parameter in routine DaysInYear"}},
      {"daysinyear year 0", [] { return daysinyear(0); }, 0, {"Bad parameter in routine DaysInYear"}},
      {"islastdayofmonth", [] { return int64_t{islastdayofmonth(31, 12, 3000)}; }, 0, {daysinmonthbad}},
      {"dayofyearfromdmy day", [] { return dayofyearfromdmy(32, 1, 2000); }, -9999,
       {"Invalid day specified in DayOfYear() function!"}},
      {"dayofyearfromdmy day before month", [] { return dayofyearfromdmy(0, 13, 0); }, -9999,
       {"Invalid day specified in DayOfYear() function!"}},
      {"dayofyearfromdmy month", [] { return dayofyearfromdmy(1, 13, 0); }, -9999,
       {"Invalid month specified in DayOfYear() function!"}},
      {"dayofyearfromdmy year", [] { return dayofyearfromdmy(1, 1, 10000); }, -9999,
       {"Invalid year specified in DayOfYear() function!"}},
      {"dayofyearfromseq year 0", [] { return dayofyearfromseq(306); }, -9999, {datesequence0101}},
      {"dayofyearfromseq negative", [] { return dayofyearfromseq(-1); }, -9999,
       {" SequenceDate: SequenceNumber <0 not allowed.   SeqNum=-1"}},
      {"seqnumtojulianday year 0",
       [] {
         int32_t jd = untouched, y = untouched;
         // Day number 1 is 1 March of year 0, and looking up 1 January of that year fails.
         seqnumtojulianday(1, jd, y);
         return jd;
       },
       untouched, {datesequence0101}},
      {"juliandaytoseqnum year 0", [] { return juliandaytoseqnum(0, 1); }, -999999999, {datesequence0101}},
      {"juliandaytoseqnum beyond 32 bits",
       [] { return juliandaytoseqnum(2000, std::numeric_limits<int32_t>::max()); }, -999999999,
       {" JulianDayToSeqNum: Day sequence number out of range"}},
      {"endofqtr2 length", [] { return endofqtr2(27, 1); }, 0,
       {"Invalid parameter in routine LastDayOfQtrMon(D,Q)"}},
      {"endofqtr2 quarter", [] { return endofqtr2(31, 5); }, 0,
       {"Invalid parameter in routine LastDayOfQtrMon(D,Q)"}},
      {"startofqtr2 quarter", [] { return startofqtr2(31, 0); }, 0,
       {"Invalid parameter in routine FirstDayOfQtrMon(D,Q)"}},
      {"startofqtr2 length", [] { return startofqtr2(32, 2); }, 0,
       {"Invalid parameter in routine FirstDayOfQtrMon(D,Q)"}},
      {"endofqtr3 day", [] { return endofqtr3(30, 2, 2000); }, 0,
       {"Invalid parameter in routine LastDayOfQtrMon(D,M,Y)"}},
      {"endofqtr3 year", [] { return endofqtr3(1, 1, 3000); }, 0,
       {"Invalid parameter in routine LastDayOfQtrMon(D,M,Y)"}},
      {"startofqtr3 month", [] { return startofqtr3(1, 13, 2000); }, 0,
       {"Invalid parameter in routine FirstDayOfQtrMon(D,M,Y)"}},
      {"startofqtr3 day", [] { return startofqtr3(0, 1, 2000); }, 0,
       {"Invalid parameter in routine FirstDayOfQtrMon(D,M,Y)"}},
      {"endofqtr1 year 0", [] { return endofqtr1(100); }, 0,
       {"Invalid parameter in routine LastDayOfQtrMon(D,M,Y)"}},
      {"startofqtr1 negative", [] { return startofqtr1(-7); }, 0,
       {" SequenceDate: SequenceNumber <0 not allowed.   SeqNum=-7"}},
      {"qtrmonnumber", [] { return qtrmonnumber(1, 13, 2000); }, 0, {daysinmonthbad}},
      {"dayofqtrmon gives day + 1", [] { return dayofqtrmon(40, 1, 2000); }, 41,
       {"Invalid parameter in routine FirstDayOfQtrMon(D,M,Y)"}},
      {"daysinqtrmon month", [] { return daysinqtrmon(1, 0, 2000); }, 0, {daysinmonthbad}},
      {"daysinqtrmon quarter", [] { return daysinqtrmon(5, 1, 2000); }, 0,
       {"Invalid parameter in routine LastDayOfQtrMon(D,Q)"}},
      {"islastdayofqtrmon", [] { return int64_t{islastdayofqtrmon(8, 1, 3000)}; }, 0, {daysinmonthbad}},
      {"isfirstdayofqtrmon", [] { return int64_t{isfirstdayofqtrmon(1, 0, 2000)}; }, 0, {daysinmonthbad}},
      {"sequencefromymqd reports each quarter-month", [] { return sequencefromymqd(2000, 13, 3, 1); }, 0,
       {daysinmonthbad, daysinmonthbad}},
      {"sequencefromymqd quarter 6", [] { return sequencefromymqd(2000, 1, 6, 1); }, 0,
       {"Invalid parameter in routine LastDayOfQtrMon(D,Q)"}},
      {"sequencefromymqd year 0", [] { return sequencefromymqd(0, 3, 1, 1); }, 0, {datesequence0103}},
      {"adjusttostartofyear year 0",
       [] {
         int32_t s = 100;
         // Day 100 lies in year 0, whose first day datesequence refuses, so s keeps its value.
         adjusttostartofyear(s);
         return s;
       },
       100, {datesequence0101}},
      {"adjusttoendofyear negative",
       [] {
         int32_t s = -3;
         adjusttoendofyear(s);
         return s;
       },
       -3, {" SequenceDate: SequenceNumber <0 not allowed.   SeqNum=-3"}},
      {"adjusttostartofmonth year 0",
       [] {
         int32_t s = 100;
         // Day 100 is 8 June of year 0 (1 March is day 1), so the start of its month is 1 June of
         // year 0, which is refused.
         adjusttostartofmonth(s);
         return s;
       },
       100, {" DateSequence: Year .LE. BaseYear   MM/DD/YYYY=06/01/   0"}},
      {"adjusttoendofmonth year 0",
       [] {
         int32_t s = 100;
         // The message shows that the month's end is reached through 1 July of year 0.
         adjusttoendofmonth(s);
         return s;
       },
       100, {" DateSequence: Year .LE. BaseYear   MM/DD/YYYY=07/01/   0"}},
      {"adjusttostartofqtrmonth year 3000",
       [] {
         // Day 1095669 is 1 January 3000, one past 31 December 2999.
         int32_t s = 1095669;
         adjusttostartofqtrmonth(s);
         return s;
       },
       1095669, {"Invalid parameter in routine FirstDayOfQtrMon(D,M,Y)"}},
      {"adjusttoendofqtrmonth year 0",
       [] {
         int32_t s = 100;
         adjusttoendofqtrmonth(s);
         return s;
       },
       100, {"Invalid parameter in routine LastDayOfQtrMon(D,M,Y)"}},
      {"getnumqtrmons negative start", [] { return getnumqtrmons(-1, 730426); }, -1,
       {" SequenceDate: SequenceNumber <0 not allowed.   SeqNum=-1"}},
      {"getnumqtrmons start moves into 3000", [] { return getnumqtrmons(1095662, 1095668); }, -1,
       {daysinmonthbad}},
      {"getnumqtrmons end year 0", [] { return getnumqtrmons(307, 306); }, -1,
       {"Invalid parameter in routine LastDayOfQtrMon(D,M,Y)"}},
      {"getnummonths end year 3000", [] { return getnummonths(730426, 1095669); }, -1, {daysinmonthbad}},
      {"getnumyears negative end", [] { return getnumyears(730426, -2); }, -1,
       {" SequenceDate: SequenceNumber <0 not allowed.   SeqNum=-2"}},
      {"datestringmdhytoseq year 3000", [] { return datestringmdhytoseq("1/1/1/3000"); }, -1,
       {daysinmonthbad}},
      {"seqtodatestring10 negative", [] { return int64_t{seqtodatestring10(-1) == std::string(10, ' ')}; }, 1,
       {" SequenceDate: SequenceNumber <0 not allowed.   SeqNum=-1"}},
  };
  for (const auto& c : cases) {
    // Each case resets the state and sink itself, since the fixture does so only once per test.
    errorprocess::state.reset();
    errorprocess::setsink(capture);
    captured.clear();
    EXPECT_EQ(c.call(), c.want) << c.what;
    EXPECT_EQ(level(), 1) << c.what;
    EXPECT_EQ(captured, c.messages) << c.what;
    // The stored message is the last one sent, which matters where a case sends two.
    EXPECT_EQ(errorprocess::state.errormessage, c.messages.back()) << c.what;
  }
}

TEST_F(CalendarFailure, SetErrorLevelIsKeptAndStopsCallers) {
  errorprocess::state.errorlevel = 1;
  // A leaf routine works and leaves the level alone ...
  EXPECT_EQ(seqof(1, 1, 2000), 730426);
  // ... while a routine that tests the level after its inner calls gives up
  // without a message of its own.
  EXPECT_EQ(daysinmonth(2, 2000), 0);
  EXPECT_EQ(endofqtr3(1, 1, 2000), 0);
  EXPECT_EQ(getnumyears(730426, 735904), -1);
  EXPECT_EQ(datestringmdytoseq("1/5/2000"), -1);
  int32_t s = 730430;
  adjusttostartofmonth(s);
  // As in its failure case, a refused adjustment leaves s as it was.
  EXPECT_EQ(s, 730430);
  EXPECT_TRUE(captured.empty());
  EXPECT_EQ(level(), 1);
}

}  // namespace

// isdate is compared with std::chrono for days -1 to 33 and months -1 to 14 in a range of years up
// to 9999. The m >= 1 and d >= 1 terms give the expected false for negative inputs, whose casts to
// unsigned chrono types cannot be relied on to be rejected.
TEST(CalendarLimits, DatesOfTheCalendarOnly) {
  namespace cal = basin::calendar;
  // Every day a month can name in a few years, against the standard library.
  for (int32_t y : {1, 4, 100, 1900, 2000, 2023, 2024, 9999}) {
    for (int32_t m = -1; m <= 14; ++m) {
      for (int32_t d = -1; d <= 33; ++d) {
        const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                              std::chrono::day(static_cast<unsigned>(d))};
        EXPECT_EQ(cal::isdate(d, m, y), m >= 1 && d >= 1 && ymd.ok()) << d << "/" << m << "/" << y;
      }
    }
  }
  // Wide, negative and impossible values that isdate must refuse, including year 10000 and 29
  // February 1900.
  const struct {
    int64_t day, month, year;
  } outside[] = {{99, 99, 9999}, {1, 1, 0}, {1, 1, -5}, {1, 1, 10000}, {1, 1, 99999}, {-99, -99, 2000},
                 {31, 4, 2000},  {29, 2, 1900}, {0, 3, 2000}};
  for (const auto& o : outside) EXPECT_FALSE(cal::isdate(o.day, o.month, o.year)) << o.day << "/" << o.month << "/" << o.year;
  EXPECT_TRUE(cal::isdate(cal::Dmy{29, 2, 2000}));
  EXPECT_TRUE(cal::isdate(31, 12, cal::lastyear));
}

// firstday is 1 January of year 1 and lastday is 31 December of lastyear; isday accepts only day
// numbers between them, refusing 306, negative numbers and values past 32 bits such as 2^40.
TEST(CalendarLimits, DayNumbersOfTheCalendarOnly) {
  namespace cal = basin::calendar;
  EXPECT_EQ(cal::firstday, 307);
  EXPECT_EQ(cal::dateof(cal::lastday), (cal::Dmy{31, 12, cal::lastyear}));
  for (int64_t seq : {int64_t{307}, int64_t{730426}, int64_t{cal::lastday}}) EXPECT_TRUE(cal::isday(seq)) << seq;
  for (int64_t seq : {int64_t{306}, int64_t{0}, int64_t{-2000000000}, int64_t{cal::lastday} + 1, int64_t{1} << 40}) {
    EXPECT_FALSE(cal::isday(seq)) << seq;
  }
}
