// Stovel: archives the outlook tables of a lake directory, and on request
// its outlook graphs, into ..\Archives\<stamp>-PRN.ZIP.
//
//   stovel [GIF] [MONTHLY] [HELP]
//
// Runs with the lake directory current. The lake code is the first three
// characters of record 1 of BSNNM, and must be three letters; the stamp
// YYYY_MM_DD is the day after the end of the provisional data (record 4 of
// BSNNM and EBSNNM, which must agree). The archive receives OTLKMNTH.PRN
// and, without MONTHLY, OTLKYEAR.PRN, OTLKQMON.PRN and OTLKWKLY.PRN, each
// under the name OTLKxxxx_<code>.PRN, then with GIF every ../GIF/<code>_*.GIF;
// entries of the same names are replaced. A table or graph that is missing
// is named on the console and the others are archived.
//
// Console lines begin with a blank. Exit code 0 after archiving or HELP, 1
// when the basin header files cannot be read, disagree (silently) or name no
// three-letter lake, and when the archive cannot be written (it is then left
// as it was).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace stovel {

// Words of the command line that are examined (the program name included).
inline constexpr int maxwords = 6;
// Characters of the command line that count.
inline constexpr std::size_t linelength = 80;

// Runs the program in the current directory; args[0] is the program name.
// Returns the exit code.
int run(const std::vector<std::string>& args, std::ostream& out);

}  // namespace stovel
