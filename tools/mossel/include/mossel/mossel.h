// Mossel: archives the flow-forecast texts of a lake directory into
// ArchivedFlow-<CCYYMMDD>.zip beside them, dated with today's date.
//
// Runs with the lake directory current and takes no arguments. The archive
// receives every DLYFLOW*.TXT, MONFLOW*.TXT and YellowPerch*.TXT and
// PerchDebug.txt (names matched without regard to case), replacing entries
// of the same names; with none of them no archive is made. Silent when all
// goes well (exit code 0); when the archive cannot be read or written, one
// console line says so, the archive is left as it was and the exit code
// is 1.
#pragma once

#include <array>
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>

namespace mossel {

// The file patterns, in the order they are added.
inline constexpr std::array<std::string_view, 4> patterns{"DLYFLOW*.TXT", "MONFLOW*.TXT",
                                                          "YellowPerch*.TXT", "PerchDebug.txt"};

// "ArchivedFlow-" + CCYYMMDD + ".zip" for the local date today.
std::string archivename(const std::tm& today);

// Runs the program in the current directory with today's local date.
// Returns the exit code.
int run(const std::tm& today, std::ostream& out);

}  // namespace mossel
