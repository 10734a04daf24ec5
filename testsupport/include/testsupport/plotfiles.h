// Writers of the files the workbench's plot readers take besides the model
// data files: the record limits LIMITS.<lake> and the lake-wide meteorology
// <lake>ALL.CLM and <lake>ALL.PRV.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/datafiles.h"

namespace testsupport {

// One row of a limits block: its word ("MAX ", "MIN " or "MEAN", any case)
// in columns 1-4 and twelve monthly values "(12F8.2)" from column 5.
struct LimitsRow {
  std::string word = "MAX ";
  std::array<float, 12> values{};
};

// One block: a label line (an outlook row label, with an optional comment
// after it, written from "{" on) and its rows.
struct LimitsBlock {
  std::string label;
  std::string comment;  // empty: none
  std::vector<LimitsRow> rows;
};

// The lines of LIMITS.<lake>: a title line, then each block; a line "END"
// closes the file.
std::vector<std::string> limitslines(std::span<const LimitsBlock> blocks,
                                     std::string_view title = "Record monthly limits");
void writelimits(const std::filesystem::path& p, std::span<const LimitsBlock> blocks,
                 std::string_view title = "Record monthly limits");

// <lake>ALL.CLM (clm true) or <lake>ALL.PRV in lakedir: the lake-wide
// meteorology in the 6-byte layout of the subbasin files (three stored
// values a day, day 1 = first).
std::filesystem::path allmetpath(const std::filesystem::path& lakedir, std::string_view lake,
                                 bool clm);
void writeallmet(const std::filesystem::path& lakedir, std::string_view lake, bool clm,
                 int32_t first, std::span<const int16_t> raw, const IntHeader& header = {});

}  // namespace testsupport
