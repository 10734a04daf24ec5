// Vesko: converts station files into daily data files ("Vorne format").
//
// For each station file named by the file specification (one name, or a
// pattern with "*" and "?" matched in the directory without regard to case,
// taken in name order) it writes <name up to its first ".">DAT: the header
// (id, position, name), the From and To dates, the number of days, and one
// line of values for every day from the first to the last date, a
// missing-value line for every day the station file lacks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vesko {

// Runs the program on the command-line arguments (without the program's own
// name) in directory dir, with its console messages going to out. Returns
// the exit code: 0 after the run; 1 when the file specification is blank, or
// when the run stopped ("File not found", "Year .LE. BaseYear").
int run(const std::vector<std::string>& args, std::ostream& out,
        const std::filesystem::path& dir = ".");

// The file specification of the command tail (the arguments joined by
// blanks): the whole tail from its first non-blank character, trailing
// blanks removed, however long: the names the workbench gives its station
// files run past 12 characters. Empty when the tail is blank.
std::string filespec(const std::vector<std::string>& args);

// The daily data file's name: the station file's name up to and including
// its first "." followed by "DAT" (EU123.STN gives EU123.DAT, a name without
// "." gives DAT).
std::string outputname(std::string_view name);

// The day sequence number of a date (1 January of year 1 is 307); day and
// month roll over. nullopt for a year of 0 or less.
std::optional<int64_t> daysequence(int64_t day, int64_t month, int64_t year);

}  // namespace vesko
