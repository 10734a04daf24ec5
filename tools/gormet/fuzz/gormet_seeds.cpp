// Seeds of the gormet target: BSNNM.LEV for each program descriptor, daily
// level files and ForceLevels.txt as the testsupport writers make them.
#include <cstdint>
#include <string>
#include <vector>

#include "basin/fixedformat.h"
#include "testsupport/fuzzing.h"
#include "testsupport/levelfiles.h"
#include "testsupport/tempdir.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using testsupport::fuzz::join;
  static const basin::ff::Format force("(I4, 2I3, 4F7.2)");
  std::vector<float> levels;
  for (int k = 0; k < 60; ++k) levels.push_back(k == 7 ? -1.0f : 183.0f + 0.01f * static_cast<float>(k));
  const std::string dly = testsupport::dlylevbytes(730426 + 150, levels);
  const std::string forced = testsupport::crlf({force.write(2000, 6, 1, 183.2, 176.4, 175.1, 174.3),
                                               "bad line", force.write(2000, 2, 30, 1.0, 2.0, 3.0, 4.0)});
  const auto lev = [](int32_t pd) {
    return testsupport::bsnnmlevbytes(pd, {1, 1, 1950}, {31, 5, 2000}, {1, 6, 2000}, {30, 6, 2000});
  };
  // Byte 1, then the day of the level readers: 1/6/2000 (offset 152).
  const auto head = [](int which) { return std::string{static_cast<char>(which), char{-104}, 0, 0, 0}; };
  return {
      {"pd_minus9", head(3) + join({lev(-9), dly, forced})},
      {"pd_1", head(1) + join({lev(1), dly, forced})},
      {"pd_3", head(1) + join({lev(3), dly, ""})},
      {"pd_bad", head(1) + join({lev(7), dly, forced})},
      {"readers", head(2) + join({lev(1), dly, forced})},
  };
}
