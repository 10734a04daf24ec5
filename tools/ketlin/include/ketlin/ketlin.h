// Ketlin: the daily runoff of the St. Clair and Detroit river tributaries in
// cubic feet per second, from the runoff summaries of the seven Lake St.
// Clair subbasins and of Lake Erie subbasin 1, written to Ketlin.txt.
//
// Runs in the directory that holds FORECAST.CFG: STCDIR and ERIDIR name the
// directories of STC01.SUM .. STC07.SUM and ERI01.SUM. The table covers the
// union of the eight files' periods; a day outside a file's own period, or
// stored as missing (below -998), shows -999.99.
//
// Messages go through passmsg (errorprocess); a failure ends with
// "[traceback] : Ketlin..." and exit code 1, and leaves any earlier
// Ketlin.txt as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ketlin {

// Days the table holds at most.
inline constexpr int32_t maxdays = 100000;

struct Subbasin {
  int32_t lake;           // lake number: 5 St. Clair (STCDIR), 6 Erie (ERIDIR)
  std::string_view code;  // file name without ".SUM"
  float area;             // square metres
};

// The table's columns, in order.
inline constexpr std::array<Subbasin, 8> subbasins{{{5, "STC01", 3.113E9f},
                                                    {5, "STC02", 4.34E8f},
                                                    {5, "STC03", 1.921E9f},
                                                    {5, "STC04", 2.23E8f},
                                                    {5, "STC05", 7.10E8f},
                                                    {5, "STC06", 5.754E9f},
                                                    {5, "STC07", 3.582E9f},
                                                    {6, "ERI01", 1.70E9f}}};

// Flow in cubic feet per second of a day's stored runoff v (1.0E-4 metre)
// over area: ((1.0E-4 v) area) (1/86400) 35.31467, formed in that order in
// extended precision from the single-precision constants and rounded once.
float flow(int16_t v, float area);

// Runs the program in the current directory; returns the exit code.
int run();

}  // namespace ketlin
