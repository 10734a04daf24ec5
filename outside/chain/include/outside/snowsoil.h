// The toy snow, soil-moisture and groundwater model of this tree: the
// runoff model Ovek's stand-in runs it over a subbasin's meteorology, and
// the demo's synthetic history runs it over the lake-wide meteorology, so
// that the stand-in's new days continue the history's kind of numbers.
//
// Stores in centimetres of water: a snow pack, two soil layers (upper and
// lower, with capacities), a slow and a shallow groundwater store and
// surface moisture. One day takes the air temperature and the
// precipitation; it returns the day's runoff (interflow, baseflow and
// overland flow). The same numbers for the same input, in double precision
// throughout.
#pragma once

#include <array>

namespace outside {

struct SnowSoil {
  static constexpr double uppercap = 5.0;
  static constexpr double lowercap = 25.0;

  // The state at rest.
  double snow = 0.0;
  double upper = 2.0;
  double lower = 15.0;
  double ground = 15.0;
  double shallow = 2.0;
  double surface = 0.0;

  // One day: mean air temperature (deg C) and precipitation (cm of water);
  // the day's runoff (cm).
  double day(double air, double precip);

  // The values of a runoff summary day (runoff, upper and lower soil
  // moisture, groundwater, surface moisture, snow pack; cm) after a day with
  // that runoff. Groundwater is the slow and the shallow store together.
  std::array<double, 6> summary(double runoff) const {
    return {runoff, upper, lower, ground + shallow, surface, snow};
  }
  // The state a runoff summary's storages describe; the groundwater is
  // shared between the slow and the shallow store as at rest.
  static SnowSoil fromsummary(double upper, double lower, double groundwater, double surface, double snow);
};

}  // namespace outside
