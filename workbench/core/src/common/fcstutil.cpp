/*
 * Derives forecast date limits from day sequence numbers, which TMyDate splits into day, month and
 * year. It takes the provisional data end date from each chosen lake directory's BSNNM and EBSNNM
 * headers, does quarter-month arithmetic on the month-length tables, and counts whole weeks,
 * quarter-months, months and years inside a range. It also reads the start and end sequence
 * numbers stored at fixed offsets in the heads of met and summary files.
 */
#include "tarv/common/fcstutil.h"

#include <algorithm>
#include <filesystem>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/vorneutil_calendar.h"
#include "tarv/common/bsnnm.h"
#include "tarv/common/mydates.h"
#include "basin/vorneutil_text.h"

namespace tarv::FcstUtil {

namespace {

// ProvEnd stays NoDateSeq unless the directory text has at least three characters and the header
// of name inside it yields a date.
void provend(std::string_view Dir, std::string_view name, std::int32_t& ProvEnd) {
  ProvEnd = NoDateSeq;
  if (Dir.size() < 3) return;
  std::int32_t s = 0;
  if (GetProvEndDateSeq(basin::paths::join(Dir, name), s)) ProvEnd = s;
}

// The first n bytes of a file; false when it cannot be read or is shorter.
bool readhead(std::string_view FName, std::size_t n, std::string& bytes) {
  basin::File f;
  if (!f.open(basin::paths::resolve(basin::paths::posix(FName)), basin::OpenMode::read, n)) return false;
  bytes.resize(n);
  return f.readrec(1, bytes.data());
}

}  // namespace

void GetProvDataEndDate_Run(std::string_view Dir, std::int32_t& ProvEnd) { provend(Dir, "BSNNM", ProvEnd); }

void GetProvDataEndDate_Evap(std::string_view Dir, std::int32_t& ProvEnd) { provend(Dir, "EBSNNM", ProvEnd); }

std::int32_t GetCommonProvDataEndDate(const IdxArray<bool, 1, 7>& DoLake, const CfgDirectories& Cfg,
                                      const StatusSender& Send) {
  // The earliest positive date across the chosen lakes' run and evaporation headers wins; a
  // missing or non-positive date is skipped, so one unreadable header does not hide the others.
  std::int32_t best = NoDateSeq;
  for (int lake = 1; lake <= 7; ++lake) {
    if (!DoLake[lake]) continue;
    std::int32_t run = NoDateSeq, evap = NoDateSeq;
    // An entry of fewer than three characters names no lake directory.
    if (const CfgPath& dir = Cfg.LakeDirs[lake]; dir.Text().size() >= 3) {
      GetProvDataEndDate_Run(dir.Path().string(), run);
      GetProvDataEndDate_Evap(dir.Path().string(), evap);
    }
    for (std::int32_t v : {run, evap}) {
      if (v > 0 && (best == NoDateSeq || v < best)) best = v;
    }
  }
  if (best == NoDateSeq && Send) Send("Unable to get provisional data end date with configuration info.");
  return best;
}

void GetQtrMonthBounds(std::int32_t Year, std::int32_t Month, std::array<std::int32_t, 4>& Qtr) {
  const std::int32_t n = DaysInMonth(Year, Month);
  // A length outside 28..31 means DaysInMonth failed; Qtr then keeps what the caller put in it.
  if (n < 28 || n > 31) return;
  for (std::int32_t q = 1; q <= 4; ++q) Qtr[static_cast<std::size_t>(q - 1)] = LastDayInQtrMon(n, q);
}

std::int32_t GetQtrMonthNumber(std::int32_t SeqNum) {
  const TMyDate t = TMyDate::OfSeq(SeqNum);
  // Starts from the 31-day bounds so that a month GetQtrMonthBounds cannot size still gets an
  // answer; the quarter-month is one plus the number of the first three bounds that lie before the
  // day.
  std::array<std::int32_t, 4> bounds = vorneutil::q31;
  GetQtrMonthBounds(t.Year, t.Month, bounds);
  std::int32_t q = 1;
  for (std::size_t i = 0; i < 3; ++i) {
    if (bounds[i] < t.Day) ++q;
  }
  return q;
}

std::int32_t GetQtrMonthStartDay(std::int32_t Year, std::int32_t Month, std::int32_t Qtr) {
  // Qtr 5 gives the day after the fourth quarter-month's last day.
  if (Qtr < 1 || Qtr > 5) return -1;
  if (Qtr == 1) return 1;
  return LastDayInQtrMon(DaysInMonth(Year, Month), Qtr - 1) + 1;
}

// Steps back one quarter-month, wrapping through month and year: 2021, month 1, quarter 1 becomes
// 2020, 12, 4.
void DecrementQtrMonth(std::int32_t& Year, std::int32_t& Month, std::int32_t& Qtr) {
  Qtr = Qtr - 1;
  if (Qtr <= 0) {
    Qtr += 4;
    Month -= 1;
    if (Month <= 0) {
      Month += 12;
      Year -= 1;
    }
  }
}

// Both ends count and integer division drops a partial week: 14 days give 2, 13 give 1.
std::int32_t GetNumberOfFullWeeks(std::int32_t Start, std::int32_t Finish) { return (Finish - Start + 1) / 7; }

std::int32_t GetNumberOfFullQtrMons(std::int32_t Start, std::int32_t Finish) {
  const TMyDate s = TMyDate::OfSeq(Start);
  const TMyDate f = TMyDate::OfSeq(Finish);
  std::array<std::int32_t, 4> se = vorneutil::q31;
  std::array<std::int32_t, 4> fe = vorneutil::q31;
  GetQtrMonthBounds(s.Year, s.Month, se);
  GetQtrMonthBounds(f.Year, f.Month, fe);
  // Quarter-months of the first month wholly inside the range.
  std::int32_t first = 0;
  // A start on the first keeps all four; a start no later than the day after a bound keeps the
  // quarter-months after that bound whole.
  if (s.Day == 1) {
    first = 4;
  } else if (s.Day <= se[0] + 1) {
    first = 3;
  } else if (s.Day <= se[1] + 1) {
    first = 2;
  } else if (s.Day <= se[2] + 1) {
    first = 1;
  }
  // Quarter-months of the last month inside the range.
  std::int32_t last = 0;
  for (std::int32_t e : fe) {
    if (e <= f.Day) ++last;
  }
  // Whole months strictly between the two (-1 when both are one month).
  std::int32_t am = s.Month + 1, ay = s.Year;
  if (am > 12) {
    am = 1;
    ++ay;
  }
  std::int32_t bm = f.Month - 1, by = f.Year;
  if (bm < 1) {
    bm = 12;
    --by;
  }
  // From 1 March to 31 May: first 4, last 4, April alone lies between so between is 1, giving 12.
  // From 1 to 31 January, between is -1, giving 4 + 4 - 4 = 4.
  const std::int32_t between = (by - ay) * 12 + (bm - am) + 1;
  return last + 4 * between + first;
}

std::int32_t GetNumberOfFullMonths(std::int32_t Start, std::int32_t Finish) {
  const TMyDate s = TMyDate::OfSeq(Start);
  const TMyDate f = TMyDate::OfSeq(Finish);
  std::int32_t fm = s.Month, fy = s.Year;
  if (s.Day != 1) {
    if (++fm > 12) {
      fm = 1;
      ++fy;
    }
  }
  std::int32_t lm = f.Month, ly = f.Year;
  // Finish ends its month only when the next day is a first; otherwise the last whole month is the
  // one before. 15 January to 31 March gives February and March, 2.
  if (TMyDate::OfSeq(Finish + 1).Day != 1) {
    if (--lm < 1) {
      lm = 12;
      --ly;
    }
  }
  return (ly - fy) * 12 + lm - fm + 1;
}

std::int32_t GetNumberOfFullYears(std::int32_t Start, std::int32_t Finish) {
  const TMyDate s = TMyDate::OfSeq(Start);
  const TMyDate f = TMyDate::OfSeq(Finish);
  const std::int32_t first = s.Day == 1 && s.Month == 1 ? s.Year : s.Year + 1;
  const std::int32_t last = f.Day == 31 && f.Month == 12 ? f.Year : f.Year - 1;
  return last - first + 1;
}

bool GetMetFileDateLimits(std::string_view FName, std::int32_t& SSeq, std::int32_t& ESeq) {
  std::string head;
  if (!readhead(FName, 16, head)) return false;
  const std::string name = basin::paths::posix(FName);
  const std::string base = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
  // A name whose fourth and fifth characters are MD, in any case, has its end sequence at offset 8
  // instead of 6; both values are little-endian 32-bit integers.
  const bool md = base.size() >= 5 && vorneutil::sametextnocase(std::string_view(base).substr(3, 2), "MD");
  SSeq = basin::getle<std::int32_t>(head.data(), 2);
  ESeq = basin::getle<std::int32_t>(head.data(), md ? 8 : 6);
  return true;
}

bool GetSumFileDateLimits(std::string_view FName, std::int32_t& SSeq, std::int32_t& VSeq, std::int32_t& TSeq) {
  std::string head;
  if (!readhead(FName, 24, head)) return false;
  // The three sequence numbers sit at offsets 2, 12 and 16 of the first 24 bytes, little-endian.
  SSeq = basin::getle<std::int32_t>(head.data(), 2);
  VSeq = basin::getle<std::int32_t>(head.data(), 12);
  TSeq = basin::getle<std::int32_t>(head.data(), 16);
  return true;
}

}  // namespace tarv::FcstUtil
