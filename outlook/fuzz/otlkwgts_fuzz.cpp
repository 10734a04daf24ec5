// The outlook weights file OTLKWGTS.<lake> as Sandor and Brevik read it
// (getotlkwghts under each program's rules, then readweights against the
// scenario years of SIMULATE), and the weighted quantiles of the weights
// read: the input is the whole file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

#include "basin/errorprocess.h"
#include "outlook/sandr_subs.h"
#include "outlookfuzz.h"

namespace {

namespace ss = sandr_subs;

// The quantiles of values 1..n (descending in file order, so that the sort
// moves every weight) under the weights read.
void quantiles(int32_t n) {
  auto& s = ss::state;
  std::vector<float> x(static_cast<std::size_t>(n));
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    x[static_cast<std::size_t>(i)] = static_cast<float>(n - i);
    order[static_cast<std::size_t>(i)] = i;
  }
  ss::sorttwo(x, order, n);
  std::vector<float> w(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    w[static_cast<std::size_t>(i)] = s.otlkwght[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
  }
  for (bool keepnegative : {false, true}) {
    (void)ss::weightedquantiles(x, w, n, keepnegative, s.profile->weightfloor);
  }
}

void run(const ss::Profile& profile) {
  outlookfuzz::begin(profile);
  auto& s = ss::state;
  s.bsn = "STC";
  s.numsimyears = 3;
  const int32_t count = ss::readweights();
  if (count > 0 && !errorprocess::failed()) quantiles(count);
  outlookfuzz::end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  outlookfuzz::put("OTLKWGTS.STC", std::string_view(reinterpret_cast<const char*>(data), size));
  run(ss::sandorprofile());
  run(ss::brevikprofile());
  return 0;
}
