// Writers of the lake-level chain's files: the daily level files
// DLYLEV.<lake> and the lake-level basin header file BSNNM.LEV.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "testsupport/lakefiles.h"

namespace testsupport {

// DLYLEV.<lake>: 4-byte little-endian records: the first day's sequence
// number, the last day's (by default first + levels - 1; give it to write a
// header that disagrees with the levels), then one float level per day.
std::string dlylevbytes(int32_t first, std::span<const float> levels,
                        std::optional<int32_t> last = std::nullopt);
void writedlylev(const std::filesystem::path& p, int32_t first, std::span<const float> levels,
                 std::optional<int32_t> last = std::nullopt);

// BSNNM.LEV: twelve-byte records ending in a line feed, record 2 the program
// descriptor "(3X, I3, 5X, A1)", records 3 to 6 the dates "(2I3, I5, A1)"
// (base date, end of provisional data, forecast start, forecast end); the
// rest as in a basin header file.
std::string bsnnmlevbytes(int32_t descriptor, const Dmy& basedate, const Dmy& provend,
                          const Dmy& fcststart, const Dmy& fcstend);
void writebsnnmlev(const std::filesystem::path& p, int32_t descriptor, const Dmy& basedate,
                   const Dmy& provend, const Dmy& fcststart, const Dmy& fcstend);

}  // namespace testsupport
