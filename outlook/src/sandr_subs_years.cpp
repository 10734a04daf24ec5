// Module sandr_subs, scenario years: each year's forecast days read by the
// one reader (yearreader.h), on the calling thread or ahead on others, and
// what it found wrong told.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "basin/calendar.h"
#include "basin/errorprocess.h"
#include "basin/vorneutil.h"
#include "outlook/sandr_subs.h"
#include "orderedwork.h"
#include "sandr_subs_internal.h"
#include "yearreader.h"

namespace sandr_subs {

// ---- Scenario years -------------------------------------------------------------------

namespace {

using detail::forecastdays;
using detail::readyear;
using detail::YearFault;

// Tells what the reader found wrong (on the calling thread), as a failure.
void tell(const YearFault& fault) {
  using Kind = YearFault::Kind;
  const std::string& path = fault.path;
  switch (fault.kind) {
    case Kind::none: return;
    case Kind::open: report(prefixed("Error opening file " + path)); return;
    case Kind::period: report(prefixed("Data period in " + path + " incompatible for forecast!")); return;
    case Kind::start: report(prefixed(path + " does not start on the forecast start date!")); return;
    case Kind::read: report(prefixed("Error reading file " + path)); return;
    case Kind::date: {
      int32_t seq = 0;
      vorneutil::datesequence(fault.date.day, fault.date.month, fault.date.year, seq);
      return;
    }
  }
}

// One scenario year read apart from the module (on any thread): its
// forecast days, or what was found wrong, to be told when it is taken.
struct YearValues {
  std::vector<float> otlk;  // days 1..nd, numvars values a day
  YearFault fault;
};

void makeyear(int32_t year, const basin::calendar::Dmy& start, YearValues& y) {
  y.otlk.resize(static_cast<std::size_t>(forecastdays()) * numvars);
  y.fault = readyear(year, start, y.otlk.data());
}

}  // namespace

void readscenarioyear(int32_t year) {
  auto& s = state;
  const int32_t nd = forecastdays();
  if (static_cast<std::size_t>(nd) > s.dlyotlk.size() / numvars) {
    report(prefixed("Forecast length exceeds program limits: redimension"));
    return;
  }
  const std::optional<basin::calendar::Dmy> start =
      s.FcStrt >= 0 ? basin::calendar::dateof(s.FcStrt) : std::nullopt;
  if (!start) {
    vorneutil::sequencedate(s.FcStrt);  // its message
    return;
  }
  tell(readyear(year, *start, s.dlyotlk.data()));
}

bool scenarioyears(int32_t count, const std::function<void(int32_t)>& before,
                   const std::function<bool(int32_t)>& after, const YearWork& work) {
  auto& s = state;
  // Three workers reading ahead keep up with the aggregation; each more
  // would hold more years in memory. A year's work is more than its
  // reading: every thread may read them.
  const int32_t threads = work ? threadcount() : std::min(threadcount(), 3);
  const std::optional<basin::calendar::Dmy> start =
      s.FcStrt >= 0 ? basin::calendar::dateof(s.FcStrt) : std::nullopt;
  // A forecast longer than dlyotlk holds is readscenarioyear's to tell.
  const bool fits = static_cast<std::size_t>(forecastdays()) <= s.dlyotlk.size() / numvars;
  if (threads <= 1 || count <= 1 || !start || !fits) {
    for (int32_t iy = 1; iy <= count; ++iy) {
      before(iy);
      readscenarioyear(s.otlkyr[static_cast<std::size_t>(iy - 1)]);
      if (failed()) return false;
      if (work) work(iy, s.dlyotlk.data());
      if (!after(iy)) return false;
    }
    return true;
  }
  // The years are read ahead on other threads and taken in their order.
  const auto make = [&](int32_t i, YearValues& y) {
    makeyear(s.otlkyr[static_cast<std::size_t>(i)], *start, y);
    if (y.fault.kind == YearFault::Kind::none && work) work(i + 1, y.otlk.data());
  };
  const auto take = [&](int32_t i, YearValues& y) {
    before(i + 1);
    if (y.fault.kind != YearFault::Kind::none) {
      tell(y.fault);
      return false;
    }
    std::copy(y.otlk.begin(), y.otlk.end(), s.dlyotlk.begin());
    return after(i + 1) && !failed();
  };
  return detail::inorder<YearValues>(count, threads, make, take);
}

}  // namespace sandr_subs
