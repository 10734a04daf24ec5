// ViewType: the names of the plotted quantities, the plotting intervals and
// the units, and every text the workbench shows or writes for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// Reads the over-lake precipitation option (record 2, characters 7-10) of the
// basin header file FName; false when it cannot be read.
using OverLakeCodeReader = std::function<bool(const std::string& FName, std::string& OTLP)>;

// The display name; the value of the configuration key "PlotDataType". The
// name of precip_nbs depends on the lake: the option of Trim(BsnnmDir) +
// "BSNNM", read by ReadOption, "LAKE" giving "Overlake Precipitation " (one
// trailing blank) and "BASN" "Overbasin Precipitation"; another option gives
// "unknown", and a file that cannot be read "Precipitation used for NBS".
std::string DataTypeString(TDataType DataType, std::string_view BsnnmDir, const OverLakeCodeReader& ReadOption);
// The same, reading the lake's basin header file (GetOverLakeCode).
std::string DataTypeString(TDataType DataType, std::string_view BsnnmDir);
// The data type whose display name equals the trimmed text, without regard
// to case ("Precipitation For NBS" for precip_nbs); undefinedDT when none does.
TDataType DataTypeFromString(std::string_view S);

// The axis title: the display name, " (", the unit text and ")".
std::string DataTypeStringHdr(TDataType DataType, std::string_view BsnnmDir, const OverLakeCodeReader& ReadOption);
std::string DataTypeStringHdr(TDataType DataType, std::string_view BsnnmDir);
// The 5-letter code that forms plot file names; "unknown" for undefinedDT.
std::string DataTypeFileNameString5(TDataType DataType);
// How a period's daily values combine: "Total", "Mean", "End" or "unknown".
std::string HowToAccumulate(TDataType DataType);
// The legend word: "Observed", "Simulated" or "unknown".
std::string HistTypeString(TDataType DataType);
// The label of the data type's block in an outlook table and in the
// record-limits file, or "unknown".
std::string OtlkFileTypeString(TDataType DataType);
// The data type of an outlook table's label line: the text after its
// accumulation word, up to its "(", is looked for in the outlook labels in
// ordinal order; undefinedDT when there is none.
TDataType DataTypeStringLongToDataType(std::string_view Label);

// The unit each data type is plotted in; false for undefinedDT.
bool DataTypeUnit(TDataType DataType, TUnitType& Unit);
std::string UnitTypeAbbrev(TUnitType UnitType);

std::string DataIntervalString(TDataInterval DataInterval);
// "Daily", "Weekly", "Qtrmonthly", "Qtr-monthly", "Quarter-monthly",
// "Monthly", "Annual", "Yearly" (trimmed, any case); undefinedDI otherwise.
TDataInterval DataIntervalFromString(std::string_view S);

// "Jan" .. "Dec" and "January" .. "December" for 1..12; "" otherwise.
std::string MonthCode3(int Month);
std::string MonthNameFull(int Month);

// The lake name of a plot title for a lake code compared whole and without
// regard to case ("MHG" also names Michigan-Huron); "Lake ???" otherwise.
std::string LakeString(std::string_view Code);

}  // namespace tarv
