// Seeds of the readdata target: for each reader call, a small sound file of
// the kind it reads (a month of days, a few of them stored as missing).
#include <cstdint>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "testsupport/datafiles.h"
#include "testsupport/fuzzing.h"

namespace {

using basin::datafiles::Kind;
using testsupport::fuzz::Seed;

// Also the target's default base day when its file part is under 6 bytes.
constexpr int32_t first = 730426;  // 1/1/2000
constexpr int32_t days = 30;

// Fills 30 days of the kind's columns with 10 * d + c, e.g. day 3, column 2 gives 32. Days where d
// % 11 == 5 (5, 16 and 27) get -9999 in every column.
std::string intfile(Kind kind) {
  const int ncols = basin::datafiles::nvalues(kind);
  const auto raw = testsupport::rawseries(days, ncols, [](int32_t d, int c) {
    return d % 11 == 5 ? -9999 : 10 * d + c;
  });
  return testsupport::fuzz::written(
      [&](const auto& p) { testsupport::writeintfile(p, kind, first, raw); });
}

// Sixteen real values a day, 0.5 * d + c, so day 4, column 1 holds 3.0.
std::string evapfile() {
  const auto v = testsupport::realseries(days, 16, [](int32_t d, int c) { return 0.5 * d + c; });
  return testsupport::fuzz::written([&](const auto& p) { testsupport::writeevapfile(p, first, v); });
}

// The 4-byte head the target reads: the case, the options byte, a length of 20 days (20 % 32) and
// an offset of 3 days from the header's first day. Options bit 0 asks for filling, and bits 1-2
// choose the probe, so 2, 4 and 6 give probes 1, 2 and 3.
Seed seed(std::string name, int which, int options, const std::string& file) {
  std::string bytes{static_cast<char>(which), static_cast<char>(options), char{20}, char{3}};
  return {std::move(name), bytes + file};
}

}  // namespace

// The day and summary files are built once and shared by the several cases that read that kind.
std::vector<Seed> fuzzseeds() {
  const std::string clm = intfile(Kind::nnclm);
  const std::string sum = intfile(Kind::sum);
  return {
      seed("probe_nnclm", 0, 0, clm),
      seed("probe_mdprv", 0, 2, intfile(Kind::mdprv)),
      seed("probe_sum", 0, 4, sum),
      seed("probe_zsevappr", 0, 6, evapfile()),
      seed("kind_clm", 1, 0, clm),
      seed("met_period", 2, 0, clm),
      seed("run3", 3, 1, sum),
      seed("run2", 4, 0, sum),
      seed("evap_pair", 5, 0, evapfile()),
      seed("evap_one", 6, 0, evapfile()),
      seed("met3", 7, 1, clm),
      seed("lakesub_md", 8, 1, intfile(Kind::mdclm)),
      seed("met1_md", 9, 0, intfile(Kind::mdprv)),
      seed("met2_basin", 10, 1, clm),
      seed("landmet", 11, 1, clm),
      seed("met2_area", 12, 0, clm),
      seed("fillrun", 13, 0, sum),
      seed("fillmet", 14, 0, clm),
      seed("runformissing", 15, 0, sum),
  };
}
