// Gormet: the start of a lake-level forecast.
//
// Run from a directory beside the lake directories. From BSNNM.LEV in the
// lake-level directory (LEVDIR of ..\FORECAST.CFG) it takes the program
// descriptor and from it the start and end dates of the next runs:
//
//   descriptor  start      end (moved to the end of its month)
//   -9          record 3   record 4
//    1          record 3   record 5 minus one day
//    3          record 5   record 6
//
// It writes START.LEV (the dates and the beginning-of-day levels of SUP, MHU,
// STC and ERI on the start date, once for the runs and once for Plan77) and
// then advances the descriptor by one. A failure leaves the descriptor as it
// was and ERROR.INT in the current directory.
#pragma once

#include <cstddef>

namespace gormet {

inline constexpr std::size_t pathlength = 99;  // levdir + a file name

// The whole program in the current directory; messages go through passmsg.
// Returns the exit code: 0 done, 1 failed.
int run();

}  // namespace gormet
