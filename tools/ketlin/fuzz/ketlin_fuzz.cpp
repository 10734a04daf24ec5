// Feeds arbitrary bytes as runoff summary files to Ketlin, which tabulates
// the St. Clair and Detroit river tributaries' flow into Ketlin.txt.
//
// Input: byte 1 chooses which of the eight summary files (bit k: file k)
// hold the rest of the input; the others hold a sound file of 20 days.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basin/datafiles.h"
#include "basin/errorprocess.h"
#include "basin/fileio.h"
#include "ketlin/ketlin.h"
#include "testsupport/datafiles.h"
#include "testsupport/fuzzing.h"
#include "testsupport/lakefiles.h"
#include "testsupport/messages.h"

namespace {

void quiet(std::string_view) {}

constexpr int32_t soundfirst = 730426;
constexpr int32_t sounddays = 20;

// The scratch directory as the current directory, with FORECAST.CFG naming
// it for STCDIR and ERIDIR; the sound summary file's bytes.
const std::string& setup() {
  static const std::string sound = [] {
    auto& s = testsupport::fuzz::Scratch::get();
    testsupport::writeforecastcfg(s / "FORECAST.CFG", {{5, s.dir()}, {6, s.dir()}});
    if (::chdir(s.path().c_str()) != 0) return std::string();
    const auto raw = testsupport::rawseries(sounddays, 6, [](int32_t d, int c) { return 100 * d + c; });
    return testsupport::fuzz::written([&](const auto& p) {
      testsupport::writeintfile(p, basin::datafiles::Kind::sum, soundfirst, raw);
    });
  }();
  return sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string& sound = setup();
  const std::string_view bytes = testsupport::fuzz::text(data + 1, size - 1);
  // A period of years is sound but makes an input take a large part of a
  // second (a line a day): such inputs are left out, so that the fuzzer
  // tries more of the short ones (the refusal of more than maxdays is kept).
  if (bytes.size() >= 16) {
    const int64_t first = basin::getle<int32_t>(bytes.data(), basin::datafiles::hoff_first);
    const int64_t last = basin::getle<int32_t>(bytes.data(), 12 + basin::datafiles::hoff_last);
    const int64_t days = std::max<int64_t>(last, soundfirst + sounddays - 1) -
                         std::min<int64_t>(first, soundfirst) + 1;
    if (days > 800 && days <= ketlin::maxdays) return 0;
  }
  auto& s = testsupport::fuzz::Scratch::get();
  for (std::size_t k = 0; k < ketlin::subbasins.size(); ++k) {
    s.put(std::string(ketlin::subbasins[k].code) + ".SUM", data[0] >> k & 1 ? bytes : sound);
  }
  testsupport::resetcore();
  errorprocess::setsink(&quiet);
  ketlin::run();
  testsupport::resetcore();
  return 0;
}
