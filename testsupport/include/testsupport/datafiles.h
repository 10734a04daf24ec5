// Writers of the binary model data files (layouts in basin/datafiles.h) and
// of the AREA file, for tests, the demo and the benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "basin/datafiles.h"

namespace testsupport {

// Header fields of the integer kinds. last defaults to the day of the last
// record written; give it to write a header that disagrees with the records.
struct IntHeader {
  int16_t h = 1000;            // the content probe accepts 100..2000
  int16_t factor = 1;          // K of a SUM file (fourth value)
  std::optional<int32_t> last = std::nullopt;
};

// A file of an integer kind (NNCLM, NNPRV: 3 values a day; MDCLM, MDPRV: 4;
// SUM: 6). raw holds the stored integers day after day, day 1 = first.
void writeintfile(const std::filesystem::path& p, basin::datafiles::Kind kind, int32_t first,
                  std::span<const int16_t> raw, const IntHeader& header = {});

// A file of the evaporation layout (ZSEVAP, ZSEVAPPR, ZSEV<yyyy>.INT):
// sixteen stored reals a day, day 1 = first.
void writeevapfile(const std::filesystem::path& p, int32_t first, std::span<const float> values,
                   std::optional<int32_t> last = {});

// AREA.<lake>: one "(E13.6E2)" line per value (land subbasins 1..N, then the
// lake surface), CRLF line ends.
void writeareafile(const std::filesystem::path& p, std::span<const float> areas);

// Stored integers for days days of ncols values, value(day, col) with day
// and col counted from 0.
template <class F>
std::vector<int16_t> rawseries(int32_t days, int ncols, F value) {
  std::vector<int16_t> raw;
  raw.reserve(static_cast<std::size_t>(days) * static_cast<std::size_t>(ncols));
  for (int32_t d = 0; d < days; ++d) {
    for (int c = 0; c < ncols; ++c) raw.push_back(static_cast<int16_t>(value(d, c)));
  }
  return raw;
}

// The same for stored reals.
template <class F>
std::vector<float> realseries(int32_t days, int ncols, F value) {
  std::vector<float> v;
  v.reserve(static_cast<std::size_t>(days) * static_cast<std::size_t>(ncols));
  for (int32_t d = 0; d < days; ++d) {
    for (int c = 0; c < ncols; ++c) v.push_back(static_cast<float>(value(d, c)));
  }
  return v;
}

}  // namespace testsupport
