// Module vorneutil, calendar part. See basin/vorneutil_calendar.h.
#include "basin/vorneutil_calendar.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "basin/calendar.h"
#include "basin/errorprocess.h"

namespace vorneutil {

namespace {

using errorprocess::failed;
using errorprocess::report;

constexpr int32_t firstcheckedyear = 1;
constexpr int32_t lastcheckedyear = 2999;  // month and quarter-month routines

bool fitsint32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Integer in a field of w columns with at least m digits, right-aligned;
// a value that does not fit is w asterisks (the Iw.m edit descriptor).
std::string fixedint(int64_t v, std::size_t w, std::size_t m) {
  const uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string text = std::to_string(mag);
  if (text.size() < m) text.insert(0, m - text.size(), '0');
  if (v < 0) text.insert(0, 1, '-');
  if (text.size() > w) return std::string(w, '*');
  return std::string(w - text.size(), ' ') + text;
}

// The date as the DateSequence messages show it: MM/DD/YYYY with the year
// right-aligned in four columns.
std::string messagedate(int64_t day, int64_t month, int64_t year) {
  return fixedint(month, 2, 2) + '/' + fixedint(day, 2, 2) + '/' + fixedint(year, 4, 1);
}

// datesequence on 64-bit parts, so that callers that add to the day before
// converting cannot wrap. The arithmetic is done in 64 bits; a result that
// does not fit in a 32-bit day sequence number (a year beyond about
// 5.8 million, or a huge day count) is reported with its own message
// instead of wrapping, and seq is left unwritten as for a refused year.
bool datesequence64(int64_t day, int64_t month, int64_t year, int32_t& seq) {
  if (year <= 0) {
    report(" DateSequence: Year .LE. BaseYear   MM/DD/YYYY=" + messagedate(day, month, year));
    return false;
  }
  const std::optional<int32_t> s = basin::calendar::daynumber(day, month, year);
  if (!s) {
    report(" DateSequence: Day sequence number out of range   MM/DD/YYYY=" +
           messagedate(day, month, year));
    return false;
  }
  seq = *s;
  return true;
}

bool validmonthyear(int32_t month, int32_t year) {
  return month >= 1 && month <= 12 && year >= firstcheckedyear && year <= lastcheckedyear;
}

// The quarter-month table of a month length (28..31).
const std::array<int32_t, 4>& qtable(int32_t monthlength) {
  switch (monthlength) {
    case 28: return q28;
    case 29: return q29;
    case 30: return q30;
    default: return q31;
  }
}

bool validqtr(int32_t monthlength, int32_t q) {
  return monthlength >= 28 && monthlength <= 31 && q >= 1 && q <= 4;
}

// Shared check of endofqtr3 and startofqtr3: the month's length, 0 with the
// given message when the date is refused, and 0 without one when daysinmonth
// leaves errorlevel set.
int32_t checkedmonthlength(int32_t day, int32_t month, int32_t year, std::string_view message) {
  if (!validmonthyear(month, year)) {
    report(message);
    return 0;
  }
  const int32_t ml = daysinmonth(month, year);
  if (failed()) return 0;
  if (day < 1 || day > ml) {
    report(message);
    return 0;
  }
  return ml;
}

// A free-form integer field: leading blanks skipped, an optional sign and
// digits, ended by a blank, a comma, a "/" or the end of the field; what
// follows is ignored. False for a field that does not start with a number
// or whose number does not fit in 32 bits.
bool readfreeint(std::string_view field, int32_t& value) {
  std::size_t i = field.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  bool negative = false;
  if (field[i] == '+' || field[i] == '-') {
    negative = field[i] == '-';
    ++i;
  }
  const std::size_t first = i;
  int64_t n = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
    n = n * 10 + (field[i] - '0');
    if (n > int64_t{1} << 31) return false;
    ++i;
  }
  if (i == first) return false;
  if (i < field.size() && field[i] != ' ' && field[i] != ',' && field[i] != '/') return false;
  if (negative) n = -n;
  if (!fitsint32(n)) return false;
  value = static_cast<int32_t>(n);
  return true;
}

constexpr std::size_t maxfield = 50;

// Splits a date text into n fields at its first n - 1 slashes; the text
// before each slash is cut to 50 characters, and so is the rest after it.
// False when a slash is missing or a field is not a number.
template <std::size_t n>
bool splitdatetext(std::string_view text, std::array<int32_t, n>& values) {
  std::string_view rest = text;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view field = rest.substr(0, std::min(slash, maxfield));
    if (!readfreeint(field, values[k])) return false;
    rest = rest.substr(slash + 1).substr(0, maxfield);
  }
  return readfreeint(rest, values[n - 1]);
}

}  // namespace

// ---- Conversions and lengths ------------------------------------------------

void datesequence(int32_t day, int32_t month, int32_t year, int32_t& seq) {
  datesequence64(day, month, year, seq);
}

void sequencedate(int32_t& day, int32_t& month, int32_t& year, int32_t seq) {
  if (seq < 0) {
    report(" SequenceDate: SequenceNumber <0 not allowed.   SeqNum=" + std::to_string(seq));
    return;
  }
  const basin::calendar::Dmy d = *basin::calendar::dateof(seq);
  day = d.day;
  month = d.month;
  year = d.year;
}

basin::calendar::Dmy sequencedate(int32_t seq) {
  basin::calendar::Dmy d;
  sequencedate(d.day, d.month, d.year, seq);
  return d;
}

void hdmysequence(int32_t hour, int32_t day, int32_t month, int32_t year, int32_t& hseq) {
  int32_t seq = 0;
  datesequence(day, month, year, seq);
  if (failed()) return;
  const int64_t h = int64_t{24} * seq + hour - 1;
  if (!fitsint32(h)) {
    report(" HDMYSequence: Hourly sequence number out of range");
    return;
  }
  hseq = static_cast<int32_t>(h);
}

void sequencehdmy(int32_t& hour, int32_t& day, int32_t& month, int32_t& year, int32_t hseq) {
  const int32_t s = hseq / 24;
  hour = hseq - 24 * s + 1;
  sequencedate(day, month, year, s);
}

int32_t daysinmonth(int32_t month, int32_t year) {
  if (!validmonthyear(month, year)) {
    report("Bad parameter in routine DaysInMonth");
    return 0;
  }
  int32_t first = 0;
  int32_t next = 0;
  datesequence(1, month, year, first);
  if (failed()) return 0;
  if (month == 12) {
    datesequence(1, 1, year + 1, next);
  } else {
    datesequence(1, month + 1, year, next);
  }
  if (failed()) return 0;
  return next - first;
}

int32_t daysinyear(int32_t year) {
  if (year < firstcheckedyear || year > lastcheckedyear) {
    report("Bad parameter in routine DaysInYear");
    return 0;
  }
  int32_t first = 0;
  int32_t last = 0;
  datesequence(1, 1, year, first);
  if (failed()) return 0;
  datesequence(31, 12, year, last);
  if (failed()) return 0;
  return last - first + 1;
}

bool islastdayofmonth(int32_t day, int32_t month, int32_t year) {
  const int32_t ml = daysinmonth(month, year);
  if (failed()) return false;
  return day == ml;
}

int32_t dayofyearfromdmy(int32_t day, int32_t month, int32_t year) {
  constexpr int32_t failure = -9999;
  if (day < 1 || day > 31) {
    report("Invalid day specified in DayOfYear() function!");
    return failure;
  }
  if (month < 1 || month > 12) {
    report("Invalid month specified in DayOfYear() function!");
    return failure;
  }
  if (year < 1 || year > 9999) {
    report("Invalid year specified in DayOfYear() function!");
    return failure;
  }
  int32_t seq = 0;
  int32_t first = 0;
  datesequence(day, month, year, seq);
  if (failed()) return failure;
  datesequence(1, 1, year, first);
  if (failed()) return failure;
  return seq - first + 1;
}

int32_t dayofyearfromseq(int32_t seq) {
  int32_t julianday = 0;
  int32_t year = 0;
  seqnumtojulianday(seq, julianday, year);
  if (failed()) return -9999;
  return julianday;
}

void seqnumtojulianday(int32_t seq, int32_t& julianday, int32_t& year) {
  int32_t d = 0;
  int32_t m = 0;
  sequencedate(d, m, year, seq);
  if (failed()) return;
  int32_t first = 0;
  datesequence(1, 1, year, first);
  if (failed()) return;
  julianday = seq - first + 1;
}

int32_t juliandaytoseqnum(int32_t year, int32_t julianday) {
  constexpr int32_t failure = -999999999;
  int32_t first = 0;
  datesequence(1, 1, year, first);
  if (failed()) return failure;
  const int64_t seq = int64_t{first} + julianday - 1;
  if (!fitsint32(seq)) {
    report(" JulianDayToSeqNum: Day sequence number out of range");
    return failure;
  }
  return static_cast<int32_t>(seq);
}

// ---- Quarter-months -----------------------------------------------------------

int32_t endofqtr2(int32_t monthlength, int32_t q) {
  if (!validqtr(monthlength, q)) {
    report("Invalid parameter in routine LastDayOfQtrMon(D,Q)");
    return 0;
  }
  return qtable(monthlength)[static_cast<std::size_t>(q - 1)];
}

int32_t startofqtr2(int32_t monthlength, int32_t q) {
  if (!validqtr(monthlength, q)) {
    report("Invalid parameter in routine FirstDayOfQtrMon(D,Q)");
    return 0;
  }
  return q == 1 ? 1 : qtable(monthlength)[static_cast<std::size_t>(q - 2)] + 1;
}

int32_t qtrmonnumber(int32_t day, int32_t month, int32_t year) {
  const int32_t ml = daysinmonth(month, year);
  if (failed()) return 0;
  // The smallest quarter-month whose last day is not before the day; none
  // qualifies for a day after the end of the month.
  int32_t q = 0;
  for (int32_t k = 4; k >= 1; --k) {
    const int32_t last = endofqtr2(ml, k);
    if (failed()) return 0;
    if (last >= day) q = k;
  }
  return q;
}

namespace {

// The day that bound(monthlength, q) gives in the quarter-month q of a date;
// 0 when the calendar fails (message when the date is refused).
int32_t qtrmonbound(int32_t day, int32_t month, int32_t year, std::string_view message,
                    int32_t (*bound)(int32_t, int32_t)) {
  const int32_t ml = checkedmonthlength(day, month, year, message);
  if (failed()) return 0;
  const int32_t q = qtrmonnumber(day, month, year);
  if (failed()) return 0;
  const int32_t d = bound(ml, q);
  if (failed()) return 0;
  return d;
}

}  // namespace

int32_t endofqtr3(int32_t day, int32_t month, int32_t year) {
  return qtrmonbound(day, month, year, "Invalid parameter in routine LastDayOfQtrMon(D,M,Y)", endofqtr2);
}

int32_t startofqtr3(int32_t day, int32_t month, int32_t year) {
  return qtrmonbound(day, month, year, "Invalid parameter in routine FirstDayOfQtrMon(D,M,Y)", startofqtr2);
}

namespace {

// f(day, month, year) of the date of seq; 0 when the calendar fails.
template <class F>
int32_t ondate(int32_t seq, F f) {
  int32_t d = 0, m = 0, y = 0;
  sequencedate(d, m, y, seq);
  if (failed()) return 0;
  return f(d, m, y);
}

// The day sequence number of a date; 0 when datesequence refuses it.
int32_t sequenceof(int32_t day, int32_t month, int32_t year) {
  int32_t seq = 0;
  datesequence(day, month, year, seq);
  return seq;
}

// Moves seq to the day sequence number that to(day, month, year) gives for
// its date; seq stays as it is when the calendar fails.
template <class To>
void movedate(int32_t& seq, To to) {
  const int32_t moved = ondate(seq, to);
  if (!failed()) seq = moved;
}

}  // namespace

int32_t endofqtr1(int32_t seq) { return ondate(seq, endofqtr3); }

int32_t startofqtr1(int32_t seq) { return ondate(seq, startofqtr3); }

int32_t dayofqtrmon(int32_t day, int32_t month, int32_t year) {
  // No failure value of its own: startofqtr3 gives 0 when it fails.
  const int64_t first = startofqtr3(day, month, year);
  return static_cast<int32_t>(int64_t{day} - first + 1);
}

int32_t daysinqtrmon(int32_t q, int32_t month, int32_t year) {
  const int32_t ml = daysinmonth(month, year);
  if (failed()) return 0;
  const int32_t last = endofqtr2(ml, q);
  if (failed()) return 0;
  const int32_t first = startofqtr2(ml, q);
  if (failed()) return 0;
  return last - first + 1;
}

namespace {

// Whether day is what bound(monthlength, q) gives for one of the month's
// quarter-months; false when the calendar fails.
bool isqtrmonbound(int32_t day, int32_t month, int32_t year, int32_t (*bound)(int32_t, int32_t)) {
  const int32_t ml = daysinmonth(month, year);
  if (failed()) return false;
  for (int32_t q = 1; q <= 4; ++q) {
    if (day == bound(ml, q)) return true;
  }
  return false;
}

}  // namespace

bool islastdayofqtrmon(int32_t day, int32_t month, int32_t year) {
  return isqtrmonbound(day, month, year, endofqtr2);
}

bool isfirstdayofqtrmon(int32_t day, int32_t month, int32_t year) {
  return isqtrmonbound(day, month, year, startofqtr2);
}

int32_t sequencefromymqd(int32_t year, int32_t month, int32_t q, int32_t dayinq) {
  // The quarter-months before q are summed without stopping at a failure, so
  // a bad month or year is reported once for each of them.
  int64_t before = 0;
  for (int64_t i = 1; i < q; ++i) before += daysinqtrmon(static_cast<int32_t>(i), month, year);
  if (failed()) return 0;
  int32_t seq = 0;
  if (!datesequence64(before + dayinq, month, year, seq)) return 0;
  if (failed()) return 0;
  return seq;
}

// ---- Moving a day sequence number in place ------------------------------------

void adjusttostartofyear(int32_t& seq) {
  movedate(seq, [](int32_t, int32_t, int32_t y) { return sequenceof(1, 1, y); });
}

void adjusttoendofyear(int32_t& seq) {
  movedate(seq, [](int32_t, int32_t, int32_t y) { return sequenceof(31, 12, y); });
}

void adjusttostartofmonth(int32_t& seq) {
  movedate(seq, [](int32_t, int32_t m, int32_t y) { return sequenceof(1, m, y); });
}

void adjusttoendofmonth(int32_t& seq) {
  // The day before the first of the next month.
  movedate(seq, [](int32_t, int32_t m, int32_t y) {
    return (m == 12 ? sequenceof(1, 1, y + 1) : sequenceof(1, m + 1, y)) - 1;
  });
}

void adjusttostartofqtrmonth(int32_t& seq) {
  movedate(seq, [](int32_t d, int32_t m, int32_t y) {
    const int32_t first = startofqtr3(d, m, y);
    return failed() ? 0 : sequenceof(first, m, y);
  });
}

void adjusttoendofqtrmonth(int32_t& seq) {
  movedate(seq, [](int32_t d, int32_t m, int32_t y) {
    const int32_t last = endofqtr3(d, m, y);
    return failed() ? 0 : sequenceof(last, m, y);
  });
}

// ---- Counting whole periods -----------------------------------------------------

int32_t getnumweeks(int32_t startseq, int32_t endseq) {
  if (endseq < startseq) return 0;
  return static_cast<int32_t>((int64_t{endseq} - startseq + 1) / 7);
}

namespace {

// The whole quarter-month nearest seq inward: forward, a start inside its
// quarter-month moves to the first day of the next one; backward, an end
// inside its quarter-month moves to the last day of the previous one. The
// date reached and its quarter-month number; false when the calendar fails.
bool inwardqtrmon(int32_t seq, bool forward, int32_t& d, int32_t& m, int32_t& y, int32_t& q) {
  int32_t (*const sameedge)(int32_t, int32_t, int32_t) = forward ? startofqtr3 : endofqtr3;
  int32_t (*const otheredge)(int32_t, int32_t, int32_t) = forward ? endofqtr3 : startofqtr3;
  sequencedate(d, m, y, seq);
  if (failed()) return false;
  const int32_t bound = sameedge(d, m, y);
  if (failed()) return false;
  if (d != bound) {
    const int32_t other = otheredge(d, m, y);
    if (failed()) return false;
    int32_t edge = 0;
    datesequence(other, m, y, edge);
    if (failed()) return false;
    sequencedate(d, m, y, forward ? edge + 1 : edge - 1);
    if (failed()) return false;
  }
  q = qtrmonnumber(d, m, y);
  return !failed();
}

}  // namespace

int32_t getnumqtrmons(int32_t startseq, int32_t endseq) {
  int32_t d1 = 0, m1 = 0, y1 = 0, q1 = 0, d2 = 0, m2 = 0, y2 = 0, q2 = 0;
  if (!inwardqtrmon(startseq, true, d1, m1, y1, q1) || !inwardqtrmon(endseq, false, d2, m2, y2, q2)) return -1;
  return ((y2 - y1) * 12 + (m2 - m1)) * 4 + q2 - q1 + 1;
}

int32_t getnummonths(int32_t startseq, int32_t endseq) {
  constexpr int32_t failure = -1;
  int32_t d1 = 0, m1 = 0, y1 = 0, d2 = 0, m2 = 0, y2 = 0;
  sequencedate(d1, m1, y1, startseq);
  if (failed()) return failure;
  if (d1 != 1) ++m1;  // no carry into the year: month 13 counts as such
  sequencedate(d2, m2, y2, endseq);
  if (failed()) return failure;
  const bool lastday = islastdayofmonth(d2, m2, y2);
  if (failed()) return failure;
  if (!lastday) --m2;
  return static_cast<int32_t>((int64_t{y2} - y1) * 12 + m2 - m1 + 1);
}

int32_t getnumyears(int32_t startseq, int32_t endseq) {
  constexpr int32_t failure = -1;
  int32_t d1 = 0, m1 = 0, y1 = 0, d2 = 0, m2 = 0, y2 = 0;
  sequencedate(d1, m1, y1, startseq);
  if (failed()) return failure;
  if (d1 != 1 || m1 != 1) ++y1;
  sequencedate(d2, m2, y2, endseq);
  if (failed()) return failure;
  if (d2 != 31 || m2 != 12) --y2;
  return y2 - y1 + 1;
}

// ---- Date texts and the clock ------------------------------------------------

int32_t datestringmdytoseq(std::string_view text) {
  std::array<int32_t, 3> f{};  // month, day, year
  if (!splitdatetext(text, f)) return -1;
  const auto [month, day, year] = f;
  if (month < 1 || month > 12) return -1;
  if (year < 1000 || year > 2999) return -1;
  const int32_t ml = daysinmonth(month, year);
  if (failed()) return -1;
  if (day < 1 || day > ml) return -1;
  int32_t seq = 0;
  datesequence(day, month, year, seq);
  if (failed()) return -1;
  return seq;
}

int32_t datestring10toseq(std::string_view text) {
  return datestringmdytoseq(text.substr(0, 10));
}

int32_t datestringmdhytoseq(std::string_view text) {
  std::array<int32_t, 4> f{};  // month, day, hour, year
  if (!splitdatetext(text, f)) return -1;
  const auto [month, day, hour, year] = f;
  if (month < 1 || month > 12) return -1;
  if (year < 1 || year > 9999) return -1;
  if (day < 1) return -1;
  // Years 3000..9999 get this far and are refused by daysinmonth, which
  // reports them.
  const int32_t ml = daysinmonth(month, year);
  if (failed()) return -1;
  if (day > ml) return -1;
  if (hour < 1 || hour > 24) return -1;
  int32_t hseq = 0;
  hdmysequence(hour, day, month, year, hseq);
  if (failed()) return -1;
  return hseq;
}

std::string seqtodatestring10(int32_t seq) {
  int32_t d = 0, m = 0, y = 0;
  sequencedate(d, m, y, seq);
  if (failed()) return std::string(10, ' ');
  return fixedint(m, 2, 2) + '/' + fixedint(d, 2, 2) + '/' + fixedint(y, 4, 4);
}

void gettodaysdatetime(std::string& date, std::string& time, const std::tm& now) {
  std::fill(date.begin(), date.end(), ' ');
  std::fill(time.begin(), time.end(), ' ');
  if (date.size() >= 10) {
    const std::string text = fixedint(now.tm_mon + 1, 2, 2) + '/' + fixedint(now.tm_mday, 2, 2) +
                             '/' + fixedint(int64_t{now.tm_year} + 1900, 4, 4);
    date.replace(0, text.size(), text);
  }
  if (time.size() >= 5) {
    const std::string text = fixedint(now.tm_hour, 2, 2) + ':' + fixedint(now.tm_min, 2, 2);
    time.replace(0, text.size(), text);
  }
}

void gettodaysdatetime(std::string& date, std::string& time) {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  gettodaysdatetime(date, time, now);
}

}  // namespace vorneutil
