// Module sandr_subs: the output periods of an interval and the aggregation of
// one scenario year's daily values into them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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
    case qtrmonthly:
    case monthly: {
      // From the first day of the start's quarter-month or month.
      const Dmy t = vorneutil::sequencedate(s.FcStrt);
      if (failed()) return;
      const int32_t first = interval == monthly ? 1 : vorneutil::startofqtr3(t.day, t.month, t.year);
      if (failed()) return;
      vorneutil::datesequence(first, t.month, t.year, s.OutStart);
      if (failed()) return;
      s.OutEnd = s.FcEnd;
      periods = interval == monthly ? vorneutil::getnummonths(s.OutStart, s.OutEnd)
                                    : vorneutil::getnumqtrmons(s.OutStart, s.OutEnd);
      break;
    }
    case octnovdec:
    case annual: {
      // From 1 October or 1 January of the start's year to the last
      // 31 December of the forecast.
      const Dmy t = vorneutil::sequencedate(s.FcStrt);
      if (failed()) return;
      vorneutil::datesequence(1, interval == annual ? 1 : 10, t.year, s.OutStart);
      if (failed()) return;
      const Dmy e = vorneutil::sequencedate(s.FcEnd);
      if (failed()) return;
      s.OutEnd = s.FcEnd;
      if (e.month != 12) vorneutil::datesequence(31, 12, e.year - 1, s.OutEnd);
      if (failed()) return;
      // Octnovdec: one period for each calendar year from the start's to the end's.
      periods = interval == annual ? vorneutil::getnumyears(s.OutStart, s.OutEnd)
                                   : (e.month == 12 ? e.year - t.year + 1 : e.year - t.year);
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

// The values of every variable on day j of the output series (variable v at
// v - 1), as dayvalue finds them.
const float* dayrow(int32_t j) {
  const auto& s = state;
  const std::size_t d = static_cast<std::size_t>(j < s.FcStrt ? j - s.dlyhiststart : j - s.dlyotlkstart);
  return (j < s.FcStrt ? s.dlyhist.data() : s.dlyotlk.data()) + d * numvars;
}

// What the calendar says of each day of an output series: whether it ends a
// period and whether its values enter the period's sums. The same for every
// scenario year, so worked out at the first year and kept in the state
// (seriesdays) while the series and the rules stay the same.
enum DayFlag : uint8_t { endsperiod = 1, counts = 2 };
enum class Rules : int32_t { week = 1, qtrmonth, month, year, octnovdec };

// The flags of outstart..outend under the rules; nullptr after a calendar
// failure (errorlevel set).
const uint8_t* dayflags(Rules rules, int32_t outstart, int32_t outend) {
  State::SeriesDays& k = state.seriesdays;
  const auto code = static_cast<int32_t>(rules);
  if (k.rules == code && k.first == outstart && k.last == outend) return k.flags.data();
  k.rules = 0;
  k.flags.assign(static_cast<std::size_t>(std::max(0, outend - outstart + 1)), 0);
  for (int32_t j = outstart; j <= outend; ++j) {
    bool last = false;
    bool take = true;
    if (rules == Rules::week) {
      last = (j - outstart + 1) % 7 == 0;
    } else {
      const Dmy t = vorneutil::sequencedate(j);
      if (failed()) return nullptr;
      switch (rules) {
        case Rules::qtrmonth: last = vorneutil::islastdayofqtrmon(t.day, t.month, t.year); break;
        case Rules::month: last = vorneutil::islastdayofmonth(t.day, t.month, t.year); break;
        case Rules::year: last = t.day == 31 && t.month == 12; break;
        case Rules::octnovdec:
          last = t.day == 31 && t.month == 12;
          take = t.month >= 10;
          break;
        default: break;
      }
      if (failed()) return nullptr;
    }
    k.flags[static_cast<std::size_t>(j - outstart)] =
        static_cast<uint8_t>((last ? endsperiod : 0) | (take ? counts : 0));
  }
  k.rules = code;
  k.first = outstart;
  k.last = outend;
  return k.flags.data();
}

// Sums, counts and stores the periods of one scenario year under the rules
// of its interval (nothing after a calendar failure, which the caller
// detects through errorlevel).
void storeperiods(int32_t outstart, int32_t outend, int32_t iy, Rules rules) {
  auto& s = state;
  const uint8_t* flags = dayflags(rules, outstart, outend);
  if (flags == nullptr) return;
  const OutputTypes& type = s.profile->outputtype;
  // Variable v at v - 1. A sum is never -0 (it starts at +0, and x + -x is
  // +0), so adding +0 for a day without a value leaves it as it is. Four
  // variables at a time, each in its own lane (every sum still adds its
  // days in their order), the last one alone.
  typedef float Floats __attribute__((vector_size(16)));
  typedef int32_t Ints __attribute__((vector_size(16)));
  constexpr std::size_t lanes = 4;
  constexpr std::size_t blocks = numvars / lanes;
  static_assert(numvars == blocks * lanes + 1);
  std::array<Floats, blocks> sums{};
  std::array<Ints, blocks> counts4{};
  std::array<float, numvars> sum{};
  std::array<int32_t, numvars> count{};
  const Floats above = Floats{} + presentabove;
  int32_t p = 0;
  for (int32_t j = outstart; j <= outend; ++j) {
    const uint8_t f = flags[j - outstart];
    const float* row = dayrow(j);
    if ((f & counts) != 0) {
      for (std::size_t b = 0; b < blocks; ++b) {
        Floats x;
        std::memcpy(&x, row + b * lanes, sizeof x);
        const Ints present = x > above;  // -1 where present
        sums[b] += reinterpret_cast<Floats>(reinterpret_cast<Ints>(x) & present);
        counts4[b] -= present;
      }
      const float x = row[numvars - 1];
      const bool present = x > presentabove;
      sum[numvars - 1] += present ? x : 0.0f;
      count[numvars - 1] += present ? 1 : 0;
    }
    if ((f & endsperiod) == 0) continue;
    ++p;
    for (std::size_t b = 0; b < blocks; ++b) {
      for (std::size_t l = 0; l < lanes; ++l) {
        sum[b * lanes + l] = sums[b][l];
        count[b * lanes + l] = counts4[b][l];
      }
      sums[b] = Floats{};
      counts4[b] = Ints{};
    }
    for (int32_t v = 1; v <= numvars; ++v) {
      const auto i = static_cast<std::size_t>(v - 1);
      // A period without any present day has no total and no mean.
      const float mean = count[i] > 0 ? sum[i] / static_cast<float>(count[i]) : missingvalue;
      float out;
      switch (type[static_cast<std::size_t>(v)]) {
        case 1: out = count[i] > 0 ? sum[i] : missingvalue; break;
        case 2: out = mean; break;
        default: out = row[i]; break;
      }
      if (s.docms && v <= 4) out = mean;
      if (p <= s.numperiods) s.data(v, p, iy) = out;
      sum[i] = 0.0f;
      count[i] = 0;
    }
  }
}

// storeperiods, then on failure the traceback line tb (when there is one).
void aggregateperiods(int32_t outstart, int32_t outend, int32_t iy, Rules rules, std::string_view tb) {
  storeperiods(outstart, outend, iy, rules);
  if (!tb.empty() && failed()) traceback(tb);
}

}  // namespace

void computedly(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy) {
  (void)fcstrt;
  auto& s = state;
  const int32_t last = std::min(outend, outstart + s.numperiods - 1);
  if (last < outstart) return;
  // Day by day into each variable's row of periods.
  std::array<float*, numvars> to{};
  for (int32_t v = 1; v <= numvars; ++v) to[static_cast<std::size_t>(v - 1)] = &s.data(v, 1, iy);
  for (int32_t j = outstart; j <= last; ++j) {
    const float* row = dayrow(j);
    const auto p = static_cast<std::size_t>(j - outstart);
    for (std::size_t v = 0; v < numvars; ++v) to[v][p] = row[v];
  }
}

void computewkl(int32_t, int32_t outstart, int32_t outend, int32_t iy) {
  aggregateperiods(outstart, outend, iy, Rules::week, {});
}

void computeqmn(int32_t, int32_t outstart, int32_t outend, int32_t iy) {
  aggregateperiods(outstart, outend, iy, Rules::qtrmonth, "ComputeQmn...");
}

void computemon(int32_t, int32_t outstart, int32_t outend, int32_t iy) {
  aggregateperiods(outstart, outend, iy, Rules::month, "ComputeMon...");
}

void computeann(int32_t, int32_t outstart, int32_t outend, int32_t iy) {
  aggregateperiods(outstart, outend, iy, Rules::year, "ComputeAnn...");
}

void computeoctnovdec(int32_t, int32_t outstart, int32_t outend, int32_t iy) {
  aggregateperiods(outstart, outend, iy, Rules::octnovdec, "ComputeOctNovDec...");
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
