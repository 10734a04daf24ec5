// The files of one scenario year as the outlook programs read them
// (DLYTBL, ESTOTL and STOOTL<yyyy>.INT, the lake-level file LFT<lake><yyyy>.INT)
// and the lake-level history LFT<lake>PR.INT, on a lake whose set-up is
// sound (a year file takes the input, the year's others stay as they are,
// and the year is read); then the year's values aggregated into the periods of the interval
// and their quantiles. Byte 0 chooses the file that takes the input, byte 1
// the interval (bits 0-2), level mode (bit 3), CMS mode (bit 4) and
// Brevik's profile (bit 5); the rest is the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "basin/errorprocess.h"
#include "outlook/sandr_subs.h"
#include "outlookfuzz.h"

namespace {

namespace ss = sandr_subs;
using errorprocess::failed;

constexpr const char* files[] = {"DLYTBL1951.INT", "ESTOTL1951.INT", "STOOTL1951.INT", "LFTSTC1951.INT",
                                 "LFTSTCPR.INT"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t which = data[0] % 5;
  const uint8_t opts = data[1];
  outlookfuzz::put(files[which], std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

  const bool brevik = (opts & 0x20) != 0;
  outlookfuzz::begin(brevik ? ss::brevikprofile() : ss::sandorprofile());
  auto& s = ss::state;
  const int32_t interval = brevik ? ss::octnovdec : 1 + (opts & 7) % 5;
  const bool levelmode = which >= 3 || (opts & 0x08) != 0;
  outlookfuzz::restore(interval, levelmode, (opts & 0x10) != 0);
  if (which < 4) {
    ss::readscenarioyear(1951);
  } else {
    ss::histlft();
    if (!failed()) ss::maphistory();
  }
  if (!failed() && s.allocate(1)) {
    ss::aggregate(interval, 1);
    for (int32_t v = 1; v <= ss::numvars && !failed(); ++v) {
      for (int32_t p = 1; p <= s.numperiods; ++p) {
        const std::array<float, 1> x{s.data(v, p, 1)};
        const std::array<float, 1> w{1.0f};
        const int32_t n = x[0] > ss::presentabove ? 1 : 0;
        (void)ss::weightedquantiles(x, w, n, ss::allowneg[static_cast<std::size_t>(v)] != 0,
                                    s.profile->weightfloor);
      }
    }
  }
  outlookfuzz::end();
  return 0;
}
