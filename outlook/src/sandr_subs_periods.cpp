// Module sandr_subs: the output periods of an interval and the aggregation of
// one scenario year's daily values into them.
#include <algorithm>
#include <array>
#include <vector>

#include "basin/calendar.h"
#include "basin/errorprocess.h"
#include "basin/vorneutil.h"
#include "outlook/sandr_subs.h"

namespace sandr_subs {

using errorprocess::failed;
using errorprocess::traceback;

namespace {

using Dmy = basin::calendar::Dmy;

Dmy dateof(int32_t seq) {
  Dmy t;
  vorneutil::sequencedate(t.day, t.month, t.year, seq);
  return t;
}

int32_t seqof(int32_t d, int32_t m, int32_t y) {
  int32_t s = 0;
  vorneutil::datesequence(d, m, y, s);
  return s;
}

}  // namespace

void outputdates(int32_t interval) {
  auto& s = state;
  int32_t periods = 0;
  switch (interval) {
    case daily:
      s.OutStart = s.FcStrt;
      s.OutEnd = s.FcEnd;
      periods = s.OutEnd - s.OutStart + 1;
      break;
    case weekly: {
      s.OutStart = s.FcStrt;
      const int32_t n = (s.FcEnd - s.FcStrt + 1) / 7;
      s.OutEnd = s.FcStrt + 7 * n - 1;
      periods = vorneutil::getnumweeks(s.OutStart, s.OutEnd);
      break;
    }
    case qtrmonthly: {
      const Dmy t = dateof(s.FcStrt);
      if (failed()) return;
      const int32_t first = vorneutil::startofqtr3(t.day, t.month, t.year);
      if (failed()) return;
      s.OutStart = seqof(first, t.month, t.year);
      if (failed()) return;
      s.OutEnd = s.FcEnd;
      periods = vorneutil::getnumqtrmons(s.OutStart, s.OutEnd);
      break;
    }
    case monthly: {
      const Dmy t = dateof(s.FcStrt);
      if (failed()) return;
      s.OutStart = seqof(1, t.month, t.year);
      if (failed()) return;
      s.OutEnd = s.FcEnd;
      periods = vorneutil::getnummonths(s.OutStart, s.OutEnd);
      break;
    }
    case octnovdec: {
      const Dmy t = dateof(s.FcStrt);
      if (failed()) return;
      s.OutStart = seqof(1, 10, t.year);
      if (failed()) return;
      const Dmy e = dateof(s.FcEnd);
      if (failed()) return;
      s.OutEnd = e.month == 12 ? s.FcEnd : seqof(31, 12, e.year - 1);
      if (failed()) return;
      // One period for each calendar year from the start's to the end's.
      periods = e.month == 12 ? e.year - t.year + 1 : e.year - t.year;
      break;
    }
    case annual: {
      const Dmy t = dateof(s.FcStrt);
      if (failed()) return;
      s.OutStart = seqof(1, 1, t.year);
      if (failed()) return;
      const Dmy e = dateof(s.FcEnd);
      if (failed()) return;
      s.OutEnd = e.month == 12 ? s.FcEnd : seqof(31, 12, e.year - 1);
      if (failed()) return;
      periods = vorneutil::getnumyears(s.OutStart, s.OutEnd);
      break;
    }
    default:
      break;
  }
  if (failed()) return;
  // A forecast without a whole period has none (the counts give 0 or less).
  s.numperiods = s.OutEnd < s.OutStart ? 0 : std::max(0, periods);
}

int32_t nextperiodstart(int32_t interval, int32_t seq) {
  switch (interval) {
    case daily: return seq + 1;
    case weekly: return seq + 7;
    case qtrmonthly: {
      int32_t e = seq;
      vorneutil::adjusttoendofqtrmonth(e);
      return e + 1;
    }
    case monthly: {
      int32_t e = seq;
      vorneutil::adjusttoendofmonth(e);
      return e + 1;
    }
    case annual:
    case octnovdec: {
      int32_t e = seq;
      vorneutil::adjusttoendofyear(e);
      return e + 1;
    }
    default: return seq + 1;
  }
}

float dayvalue(int32_t v, int32_t j) {
  auto& s = state;
  return j < s.FcStrt ? s.hist(v, j - s.dlyhiststart + 1) : s.otlk(v, j - s.dlyotlkstart + 1);
}

namespace {

// Every day counts in its period.
struct EveryDay {
  bool operator()(int32_t) const { return true; }
};

// Sums, counts and stores the periods of one scenario year; periodend(j)
// tells whether day j ends a period, counted(j) whether its values enter
// the period's sums (both false after a calendar failure, which the caller
// detects through errorlevel).
template <class PeriodEnd, class Counted = EveryDay>
void aggregateperiods(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy,
                      PeriodEnd periodend, Counted counted = {}) {
  auto& s = state;
  (void)fcstrt;
  const OutputTypes& type = s.profile->outputtype;
  std::array<float, numvars + 1> sum{};
  std::array<int32_t, numvars + 1> count{};
  int32_t p = 0;
  for (int32_t j = outstart; j <= outend; ++j) {
    const bool last = periodend(j);
    if (failed()) return;
    const bool take = counted(j);
    if (failed()) return;
    if (last) ++p;
    for (int32_t v = 1; v <= numvars; ++v) {
      const float x = dayvalue(v, j);
      if (take && x > presentabove) {
        sum[v] += x;
        ++count[v];
      }
      if (!last) continue;
      // A period without any present day has no total and no mean.
      const float mean = count[v] > 0 ? sum[v] / static_cast<float>(count[v]) : missingvalue;
      float out;
      switch (type[v]) {
        case 1: out = count[v] > 0 ? sum[v] : missingvalue; break;
        case 2: out = mean; break;
        default: out = x; break;
      }
      if (s.docms && v <= 4) out = mean;
      if (p <= s.numperiods) s.data(v, p, iy) = out;
      sum[v] = 0.0f;
      count[v] = 0;
    }
  }
}

}  // namespace

void computedly(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy) {
  (void)fcstrt;
  auto& s = state;
  const int32_t last = std::min(outend, outstart + s.numperiods - 1);
  for (int32_t v = 1; v <= numvars; ++v) {
    for (int32_t j = outstart; j <= last; ++j) s.data(v, j - outstart + 1, iy) = dayvalue(v, j);
  }
}

void computewkl(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy) {
  aggregateperiods(fcstrt, outstart, outend, iy,
                   [outstart](int32_t j) { return (j - outstart + 1) % 7 == 0; });
}

void computeqmn(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy) {
  aggregateperiods(fcstrt, outstart, outend, iy, [](int32_t j) {
    const Dmy t = dateof(j);
    return !failed() && vorneutil::islastdayofqtrmon(t.day, t.month, t.year);
  });
  if (failed()) traceback("ComputeQmn...");
}

void computemon(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy) {
  aggregateperiods(fcstrt, outstart, outend, iy, [](int32_t j) {
    const Dmy t = dateof(j);
    return !failed() && vorneutil::islastdayofmonth(t.day, t.month, t.year);
  });
  if (failed()) traceback("ComputeMon...");
}

void computeann(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy) {
  aggregateperiods(fcstrt, outstart, outend, iy, [](int32_t j) {
    const Dmy t = dateof(j);
    return !failed() && t.day == 31 && t.month == 12;
  });
  if (failed()) traceback("ComputeAnn...");
}

void computeoctnovdec(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy) {
  aggregateperiods(
      fcstrt, outstart, outend, iy,
      [](int32_t j) {
        const Dmy t = dateof(j);
        return !failed() && t.day == 31 && t.month == 12;
      },
      [](int32_t j) {
        const Dmy t = dateof(j);
        return !failed() && t.month >= 10;
      });
  if (failed()) traceback("ComputeOctNovDec...");
}

void aggregate(int32_t interval, int32_t iy) {
  const auto& s = state;
  switch (interval) {
    case daily: computedly(s.FcStrt, s.OutStart, s.OutEnd, iy); break;
    case weekly: computewkl(s.FcStrt, s.OutStart, s.OutEnd, iy); break;
    case qtrmonthly: computeqmn(s.FcStrt, s.OutStart, s.OutEnd, iy); break;
    case monthly: computemon(s.FcStrt, s.OutStart, s.OutEnd, iy); break;
    case annual: computeann(s.FcStrt, s.OutStart, s.OutEnd, iy); break;
    case octnovdec: computeoctnovdec(s.FcStrt, s.OutStart, s.OutEnd, iy); break;
    default: break;
  }
}

}  // namespace sandr_subs
