// A lake tree for a Brevik run, with the lake directory current and the
// messages captured (the core's state, Brevik's build variant included, is
// reset with the capture).
#pragma once

#include <string>
#include <vector>

#include "basin/fcstutil.h"
#include "outlook/brevik_main.h"
#include "sandor_fixture.h"

namespace breviktest {

using sandortest::Lines;
using sandortest::seq;

// A lake whose forecast starts on start and lasts months, with these
// scenario years (weights 1).
inline testsupport::OutlookLakeSpec ondlake(testsupport::Dmy start, int32_t months,
                                            std::vector<int32_t> years = {1951, 1952}) {
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  spec.fcststart = start;
  spec.fcstmonths = months;
  spec.years = std::move(years);
  return spec;
}

class BrevikTree : public sandortest::SandorTree {
 public:
  explicit BrevikTree(testsupport::OutlookLakeSpec spec) : SandorTree(std::move(spec)) {
    brevik_main::state.reset();
  }
  ~BrevikTree() { brevik_main::state.reset(); }

  // do_brevik with these options; the error flag.
  int32_t brevik(const std::vector<std::string>& options) {
    clearmessages();
    int32_t errflag = -1;
    brevik_main::do_brevik(errflag, 0, options);
    return errflag;
  }
};

}  // namespace breviktest
