// ViewType: the names of the plotted quantities, the plotting intervals and
// the units, and every text the workbench shows or writes for them.
#pragma once

#include <cstdint>

namespace tarv {

// Every quantity the workbench can plot. The order matters: the plot arrays
// hold one slot per real data type (0..32), and the outlook row-label parser
// takes the first match in this order.
enum class TDataType : std::uint8_t {
  runoff_lake,     // 0
  runoff_land,     // 1
  precip_lake,     // 2
  precip_land,     // 3
  precip_basn,     // 4
  precip_nbs,      // 5
  evaporation,     // 6
  nbs,             // 7
  watertemp,       // 8
  landairtemp,     // 9
  lakeairtemp,     // 10
  vaporpressure,   // 11
  windspeed,       // 12
  cloudcover,      // 13
  shortwave,       // 14
  reflected,       // 15
  longwave,        // 16
  latent,          // 17
  sensible,        // 18
  surfaceflux,     // 19
  icetemp,         // 20
  icearea,         // 21
  lakeheat,        // 22
  soilmoisture,    // 23
  groundwater,     // 24
  srfcmoist,       // 25
  snowpack,        // 26
  totalmoisture,   // 27
  meanlevel,       // 28
  eomlevel,        // 29
  inflow,          // 30
  outflow,         // 31
  totalsupply,     // 32
  undefinedDT      // 33: no data type; what every parser returns on failure
};

// The number of real data types (the plot slots 0..32).
inline constexpr int NumDataTypes = 33;

enum class TDataInterval : std::uint8_t { daily, weekly, qtrmonthly, monthly, yearly, undefinedDI };

enum class TUnitType : std::uint8_t {
  millimeters,
  centimeters,
  meters,
  SquareMeters,
  MetersPerSecond,
  WattsPerSquareMeter,
  caloriesE17,
  percent,
  Celsius,
  millibars,
  CubicMetersPerSecond
};

}  // namespace tarv
