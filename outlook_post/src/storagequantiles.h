// The climatological quantile outlook shared by csqfposr_ (the five storages
// of the runoff chain) and ecsqfpos_ (the six quantities of the evaporation
// chain): a table of daily quantiles by day of year becomes a daily series
// from the plot start (record 7 of the basin header file) through the
// forecast end (record 6), each of the levels 2, 5 and 8 smoothed by a 9-day
// centred mean.
//
// Table <prefix><lake> (<lake> the first three characters of record 1 of the
// header file, as stored): 4-byte little-endian floats, the value of day of
// year d (1..366), quantity q (1..Q) and level l (1..9) in record
// (l-1)*366*Q + (q-1)*366 + d.
//
// Output: one record of 12*Q bytes per day, record 1 the plot start; per
// quantity the means of levels 2, 5 and 8. The mean of day D is the float sum
// of the table values of the days D-4 .. D+4, in that order, each at its own
// day of year (the window crosses year ends), divided by 9 in float.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelvad2 {

struct QuantileStep {
  std::string_view routine;    // name that begins the messages
  std::string_view header;     // basin header file
  std::string_view table;      // quantile table name before the lake code
  int32_t nquantities;         // Q
  std::string_view output;     // file written
  std::string_view traceback;  // traceback name of the body
};

// The two steps, one row each: routine, header file, table, Q, output, traceback.
inline constexpr QuantileStep storagestep{"CSQFPOSR", "BSNNM", "STOQUANT.", 5, "STOQUANT.INT", "DO_CSQF..."};
inline constexpr QuantileStep evaporationstep{"ECSQFPOS", "EBSNNM", "EVPQUANT.", 6, "ESTOQUAN.INT", "DO_ECSQ..."};

// The whole call: common start, the outlook, common end.
void quantileoutlook(const QuantileStep& s, int32_t& status, int32_t handle, const char* lake,
                     int32_t lakelen);

}  // namespace kelvad2
