// Seeds of the ketlin target: summary files written by the testsupport
// writer, overlapping the others' period, with missing days, and with a
// header that disagrees with the records.
#include <cstdint>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "testsupport/datafiles.h"
#include "testsupport/fuzzing.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using basin::datafiles::Kind;
  const auto sum = [](int32_t first, int32_t days, testsupport::IntHeader h = {}) {
    const auto raw = testsupport::rawseries(days, 6, [](int32_t d, int c) {
      return d % 7 == 3 ? -999 : 50 * d - c;
    });
    return testsupport::fuzz::written([&](const auto& p) { testsupport::writeintfile(p, Kind::sum, first, raw, h); });
  };
  return {
      {"one_early", "\x01" + sum(730416, 15)},
      {"all_same", "\xff" + sum(730426, 20)},
      {"erie_late", "\x80" + sum(730440, 30)},
      {"header_long", "\x02" + sum(730426, 5, {.last = 730500})},
  };
}
