// Seeds of the vesko target: station files of both kinds written with the
// station layouts, with a gap, across a year's end, and by a pattern.
#include <cstdint>
#include <string>
#include <vector>

#include "basin/fixedformat.h"
#include "testsupport/fuzzing.h"
#include "testsupport/tempdir.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  static const basin::ff::Format header("(1X, A10, 2F10.3, 1X, A40)");
  static const basin::ff::Format eday("(2I3, I5, 4I4)");
  static const basin::ff::Format mday("(2I3, I5, 3I4)");
  const std::vector<std::string> evap{header.write("EU123", 42.95, 82.42, "PORT HURON"),
                                      eday.write(30, 12, 1999, 10, 20, 30, 5),
                                      eday.write(31, 12, 1999, 11, -21, 31, 6),
                                      eday.write(4, 1, 2000, 12, 22, 32, 999)};
  std::vector<std::string> runoff{header.write("M 7", 46.5, 84.3, "SAULT STE MARIE")};
  for (int32_t d = 1; d <= 10; ++d) runoff.push_back(mday.write(d, 6, 2026, d, -d, 100 + d));
  return {
      {"evap", std::string(1, 0) + testsupport::crlf(evap)},
      {"runoff", "\x01" + testsupport::crlf(runoff)},
      {"pattern", "\x03" + testsupport::crlf(runoff)},
  };
}
