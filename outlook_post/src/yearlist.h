// The list of scenario years in YEARFILE.INT, read by the two summary steps
// (lumpout2_, elmpout2_).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvad2 {

// YEARFILE.INT of the lake directory, opened on the fixed unit and closed
// again: one "(I4)" year per line, read up to the end of the file or the
// first line that does not read as an integer, which ends the list without a
// message. Each year becomes its scenario-year tag, written back with "(I4)"
// (52 gives two blanks and 52). The list holds every year the file lists.
// False when the file cannot be opened ("<step>: Error opening file " + path
// sent, errorlevel 1).
bool readyearlist(std::string_view step, int32_t unit, std::vector<std::string>& tags);

}  // namespace kelvad2
