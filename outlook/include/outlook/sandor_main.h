// Module sandor_main: the outlook driver of Sandor and its main program.
//
// do_sandor takes the option fields that the workbench hands the historical
// statistics library for an outlook (interval word, level word, CMS word,
// lake code) and any further elements (QUIET); sandrmon_DOS is the console
// program over it.
#pragma once

#include "basin/fcstutil.h"
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sandor_main {

// Sandor's build of the library: 12 lakes, FORECAST.CFG lines read to 100
// characters.
inline constexpr fcstutil::Build sandorbuild{.numlakes = 12, .cfglinelength = 100};

// Longest command line the program looks at, its own path included.
inline constexpr std::size_t cmdlinelength = 80;

// Computes the outlook tables of one lake for one interval. errflag is the
// error level at the end (0 success, 1 failure, ERROR.INT then written into
// the current directory); handle goes to winhandle.
void do_sandor(int32_t& errflag, int32_t handle, std::span<const std::string> options);

// The option elements of a command line (the program's path first; at most
// cmdlinelength characters are looked at): interval word, LEVEL, CMS, the
// lake code given, QUIET.
std::array<std::string, 5> sandoroptions(std::string_view cmdline, std::string_view lakecode);

// The main program: reads the lake code from BSNNM of the current
// directory, turns the command line into options and runs do_sandor.
// Returns the process exit code: 0 after success, 1 after a failure (the
// one that wrote ERROR.INT).
int sandrmon_DOS(std::string_view cmdline);

}  // namespace sandor_main
