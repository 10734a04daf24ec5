/*
 * Builds daily level file bytes and a lake-level basin header for tests, and writes each to a
 * file.
 */
#include "testsupport/levelfiles.h"

#include "basin/fileio.h"
#include "testsupport/tempdir.h"

namespace testsupport {

std::string dlylevbytes(int32_t first, std::span<const float> levels, std::optional<int32_t> last) {
  std::string b((levels.size() + 2) * 4, '\0');
  basin::putle<int32_t>(b.data(), 0, first);
  // First and last day numbers lead as little-endian int32, then one float per level. Without
  // last, it is first + count - 1, worked in 64 bits: first 100 with 3 levels gives 102.
  basin::putle<int32_t>(
      b.data(), 4,
      last ? *last : static_cast<int32_t>(int64_t{first} + static_cast<int64_t>(levels.size()) - 1));
  for (std::size_t i = 0; i < levels.size(); ++i) basin::putle<float>(b.data(), 8 + 4 * i, levels[i]);
  return b;
}

void writedlylev(const std::filesystem::path& p, int32_t first, std::span<const float> levels,
                 std::optional<int32_t> last) {
  writefile(p, dlylevbytes(first, levels, last));
}

std::string bsnnmlevbytes(int32_t descriptor, const Dmy& basedate, const Dmy& provend,
                          const Dmy& fcststart, const Dmy& fcstend) {
  // Fields not set here keep BasinHeader's defaults.
  BasinHeader h;
  h.lakename = "LAKE LEVELS";
  h.descriptor = descriptor;
  h.basedate = basedate;
  h.provend = provend;
  h.fcststart = fcststart;
  h.fcstend = fcstend;
  return ebsnnmbytes(h);  // the same record layout
}

void writebsnnmlev(const std::filesystem::path& p, int32_t descriptor, const Dmy& basedate,
                   const Dmy& provend, const Dmy& fcststart, const Dmy& fcstend) {
  writefile(p, bsnnmlevbytes(descriptor, basedate, provend, fcststart, fcstend));
}

}  // namespace testsupport
