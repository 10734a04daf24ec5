// The history files as the outlook programs read them for the days of the
// forecast start's year before the forecast start (readhistory: the lake's
// meteorology, the runoff summary, the evaporation model's output, the land
// subbasins' air temperatures, then the daily series of every variable),
// on a lake whose set-up is sound. Byte 0 chooses the file that takes the
// input, byte 1 level mode (bit 3), CMS mode (bit 4) and Brevik's profile
// (bit 5); the rest is the file. The annual interval starts the output on
// 1 January, so that the history has days.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "basin/errorprocess.h"
#include "outlook/sandr_subs.h"
#include "outlookfuzz.h"

namespace {

namespace ss = sandr_subs;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto& files = outlookfuzz::historyfiles;
  const std::size_t which = data[0] % files.size();
  const uint8_t opts = data[1];
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (k != which) outlookfuzz::put(files[k], outlookfuzz::original(files[k]));
  }
  outlookfuzz::put(files[which], std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

  outlookfuzz::begin((opts & 0x20) != 0 ? ss::brevikprofile() : ss::sandorprofile());
  outlookfuzz::restore(ss::annual, (opts & 0x08) != 0, (opts & 0x10) != 0);
  ss::readhistory();
  outlookfuzz::end();
  return 0;
}
