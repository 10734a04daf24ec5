// Taldrin: gathers every station file of a directory into EVTP.DAT.
//
// EVTP.DAT holds, for each E*.STN file and then each M*.STN file (names
// matched without regard to case, in name order), a line "$" followed by
// every line of the station file padded with blanks or cut to exactly 150
// characters. With no station files it is empty.
#pragma once

#include <filesystem>
#include <ostream>

namespace taldrin {

// Runs the program in directory dir. Returns 0 when EVTP.DAT was written.
// When a station file cannot be read or EVTP.DAT cannot be written, a line
// naming the file goes to err, any earlier EVTP.DAT is left as it was, and
// the result is 1.
int run(std::ostream& err, const std::filesystem::path& dir = ".");

}  // namespace taldrin
