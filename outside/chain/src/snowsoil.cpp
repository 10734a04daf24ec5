/*
 * Steps a snow and soil water state one day at a time. Precipitation becomes snow when air is
 * below 0.5, and melt and rain split between the upper store and the surface. Evaporation draws on
 * upper storage, then lower, and water percolates, drains deep and leaves as interflow, baseflow
 * and overland flow. fromsummary rebuilds a state from totals.
 */
#include "outside/snowsoil.h"

#include <algorithm>

namespace outside {

double SnowSoil::day(double air, double precip) {
  double rain = precip;
  if (air < 0.5) {
    snow += rain;
    rain = 0.0;
  }
  const double melt = air > 0.0 ? std::min(snow, 0.3 * air) : 0.0;
  snow -= melt;
  const double input = rain + melt;
  // The share that infiltrates falls with the square of upper's fill: when upper is half full, an
  // input of 2 gives 1.5 to upper and 0.5 to surface.
  const double infiltration = input * (1.0 - (upper / uppercap) * (upper / uppercap));
  upper += infiltration;
  surface += input - infiltration;
  const double pet = air > 0.0 ? 0.022 * air + 0.04 : 0.0;
  const double etupper = std::min(upper, pet * upper / uppercap);
  upper -= etupper;
  const double etlower = std::min(lower, (pet - etupper) * lower / lowercap);
  lower -= etlower;
  const double percolation = 0.05 * upper;
  upper -= percolation;
  lower += 0.5 * percolation;
  shallow += 0.5 * percolation;
  // Lower loses 0.6% a day plus whatever exceeds lowercap, and all of it goes to ground.
  const double deep = 0.006 * lower + std::max(lower - lowercap, 0.0);
  lower -= deep;
  ground += deep;
  const double interflow = 0.01 * upper;
  const double slowflow = 0.004 * ground;
  const double quickflow = 0.03 * shallow;
  const double baseflow = slowflow + quickflow;
  const double overland = 0.3 * surface;
  upper -= interflow;
  ground -= slowflow;
  shallow -= quickflow;
  surface -= overland;
  return interflow + baseflow + overland;
}

SnowSoil SnowSoil::fromsummary(double upper, double lower, double groundwater, double surface, double snow) {
  const SnowSoil rest;
  SnowSoil s;
  s.snow = std::max(snow, 0.0);
  s.upper = std::max(upper, 0.0);
  s.lower = std::max(lower, 0.0);
  // Groundwater is divided between shallow and ground in the same proportion as in a
  // default-constructed state.
  const double share = rest.shallow / (rest.ground + rest.shallow);
  s.shallow = std::max(groundwater, 0.0) * share;
  s.ground = std::max(groundwater, 0.0) - s.shallow;
  s.surface = std::max(surface, 0.0);
  return s;
}

}  // namespace outside
