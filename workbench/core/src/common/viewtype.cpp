/*
 * Maps the workbench's data types, units, intervals, months and lakes to display names, file codes
 * and outlook labels, and parses some of those names back. One table, indexed by the ordinal of
 * TDataType, gives each type's name, five-letter file code, unit, accumulation, history kind and
 * outlook label. info() sends any out-of-range ordinal to the final Undefined row. Precipitation
 * for NBS is the only type whose name depends on outside data, an over-lake code read from the
 * BSNNM file through a reader that can be swapped. The public two-argument forms plug in the
 * reader that calls GetOverLakeCode.
 */
#include "tarv/common/viewtype.h"

#include <array>
#include <optional>

#include "basin/fcstutil.h"
#include "basin/paths.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/bsnnm.h"
#include "tarv/common/lakenames.h"

namespace tarv {

namespace {

using vorneutil::sametextnocase;

// One row per data type. A string_view here always refers to a literal, so the views stay valid
// for the life of the program.
struct DataTypeInfo {
  std::string_view name;       // display name
  std::string_view filecode;   // 5-letter file code
  std::optional<TUnitType> unit;
  std::string_view accumulate;
  std::string_view history;
  std::string_view otlklabel;  // outlook row label
};

using U = TUnitType;
// The text for a missing table value. Outlook labels that are "unknown" mean a type that has no
// outlook row.
constexpr std::string_view unknown = "unknown";

// Indexed by the ordinal of TDataType; the last entry is undefinedDT.
const std::array<DataTypeInfo, NumDataTypes + 1> datatypes{{
    {"Overlake Runoff", "RUNLK", U::centimeters, "Total", "Simulated", "Total Basin Runoff to Lake (mm)"},
    {"Overland Runoff", "RUNLD", U::centimeters, "Total", "Simulated", unknown},
    {"Overlake Precipitation", "PRCLK", U::centimeters, "Total", "Observed", unknown},
    {"Overland Precipitation", "PRCLD", U::centimeters, "Total", "Observed", unknown},
    {"Overbasin Precipitation", "PRCBS", U::centimeters, "Total", "Observed", unknown},
    {"Precipitation For NBS", "PRECP", U::centimeters, "Total", "Observed", "Total Over-Lake Precipitation (mm)"},
    {"Evaporation", "EVAPO", U::centimeters, "Total", "Simulated", "Total Lake Evaporation (mm)"},
    {"Net Basin Supply", "NBSPL", U::centimeters, "Total", "Simulated", "Total Net Basin Supply to Lake (mm)"},
    {"Water Surface Temperature", "WTEMP", U::Celsius, "Mean", "Simulated", "Mean Lake Surface Temperature (C)"},
    {"OverLand Air Temperature", "ATLND", U::Celsius, "Mean", "Observed", "Mean Over-Land Air Temperature (C)"},
    {"OverLake Air Temperature", "ATEMP", U::Celsius, "Mean", "Observed", "Mean Over-Lake Air Temperature (C)"},
    {"Vapor Pressure", "VAPOR", U::millibars, "Mean", "Observed", "Mean Over-Lake Vapor Pressure (mb)"},
    {"Wind Speed", "WNDSP", U::MetersPerSecond, "Mean", "Observed", "Mean Over-Lake Wind Speed (m/s)"},
    {"Cloud Cover", "CLOUD", U::percent, "Mean", "Observed", "Mean Over-Lake Cloud Cover (%)"},
    {"Incident Shortwave", "SHTWV", U::WattsPerSquareMeter, "Mean", "Simulated",
     "Mean Lake Surface Incident SW Radiation (w/m2)"},
    {"Reflected Radiation", "REFLC", U::WattsPerSquareMeter, "Mean", "Simulated", "Mean Lake Surface Reflection (w/m2)"},
    {"Net Longwave Radiation", "NETLW", U::WattsPerSquareMeter, "Mean", "Simulated",
     "Mean Lake Surface Net Long Wave Radiation (w/m2)"},
    {"Latent Heat Flux", "LATNT", U::WattsPerSquareMeter, "Mean", "Simulated", "Mean Lake Surface Latent Heat Flux (w/m2)"},
    {"Sensible Heat Flux", "SNSBL", U::WattsPerSquareMeter, "Mean", "Simulated",
     "Mean Lake Surface Sensible Heat Flux (w/m2)"},
    {"Surface Flux", "SRFCF", U::WattsPerSquareMeter, "Mean", "Simulated", "Mean Lake Surface Net Surface Flux (w/m2)"},
    {"Ice Temperature", "ICETM", U::Celsius, "Mean", "Simulated", "Mean Lake-Ice Surface Temperature (C)"},
    {"Ice Area", "ICEAR", U::percent, "Mean", "Simulated", "Mean Lake Ice Cover (%)"},
    {"Lake Heat Storage", "HTSTO", U::caloriesE17, "End", "Simulated", "End-of-Month Lake Heat Storage (cal/10e17)"},
    {"Soil Moisture Storage", "SOILM", U::centimeters, "End", "Simulated", "End-of-Month Basin Soil Moisture (cm)"},
    {"Groundwater Moisture Storage", "GRNDM", U::centimeters, "End", "Simulated",
     "End-of-Month Basin Groundwater Moisture (cm)"},
    {"Surface Moisture Storage", "SRFCM", U::centimeters, "End", "Simulated", "End-of-Month Basin Surface Moisture (cm)"},
    {"Snowpack Moisture Storage", "SNOWM", U::centimeters, "End", "Simulated", "End-of-Month Basin Snow Pack (cm)"},
    {"Total Moisture Storage", "TOTLM", U::centimeters, "End", "Simulated", "End-of-Month Basin Total Moisture (cm)"},
    {"Mean Lake Level", "MEANL", U::meters, "Mean", "Simulated", "Mean Lake Level (meters, IGLD85)"},
    {"End-of-month Lake Level", "EOMLV", U::meters, "End", "Simulated", "End-of-Month Lake Level (meters, IGLD85)"},
    {"Inflow", "INFLW", U::CubicMetersPerSecond, "Mean", "Simulated", "Mean Inflow (cms)"},
    {"Outflow", "OTFLW", U::CubicMetersPerSecond, "Mean", "Simulated", "Mean Outflow (cms)"},
    {"Total Basin Supply", "TBSPL", U::CubicMetersPerSecond, "Mean", "Simulated", "Mean Total Basin Supply (cms)"},
    {"Undefined", unknown, std::nullopt, unknown, unknown, unknown},
}};

// An ordinal past the table gives the Undefined row, so the field accessors below never index out
// of range.
const DataTypeInfo& info(TDataType t) {
  const std::size_t i = static_cast<std::size_t>(t);
  return datatypes[i < datatypes.size() ? i : datatypes.size() - 1];
}

// Indexed by the ordinal of TUnitType. UnitTypeAbbrev gives "unknown" for an ordinal beyond these
// 11 entries.
constexpr std::array<std::string_view, 11> unitabbrevs{
    "mm", "cm", "meters, IGLD85", "m2", "m/s", "watts/m2", "10^17 calories", "%", "C", "mb", "cms"};

constexpr std::array<std::string_view, 6> intervalnames{"Daily", "Weekly", "Quarter-Monthly", "Monthly", "Yearly",
                                                        "Undefined"};

// Several spellings map to one interval. DataIntervalFromString compares whole words without
// regard to case, so "annual" and "YEARLY" both give yearly.
constexpr std::array<std::pair<std::string_view, TDataInterval>, 8> intervalwords{{
    {"Daily", TDataInterval::daily},
    {"Weekly", TDataInterval::weekly},
    {"Qtrmonthly", TDataInterval::qtrmonthly},
    {"Qtr-monthly", TDataInterval::qtrmonthly},
    {"Quarter-monthly", TDataInterval::qtrmonthly},
    {"Monthly", TDataInterval::monthly},
    {"Annual", TDataInterval::yearly},
    {"Yearly", TDataInterval::yearly},
}};

// The words an outlook label may begin with, in the order they are tried.
constexpr std::array<std::string_view, 8> accumulationwords{
    "Total", "Mean", "Average", "End-of-year", "End-of-month", "End-of-qtrmonth", "End-of-week", "End-of-day"};

}  // namespace

std::string DataTypeString(TDataType DataType, std::string_view BsnnmDir, const OverLakeCodeReader& ReadOption) {
  // Every type except precip_nbs takes its table name and never calls the reader.
  if (DataType != TDataType::precip_nbs) return std::string(info(DataType).name);
  const std::string fname = basin::paths::join(vorneutil::stripped(BsnnmDir), "BSNNM");
  std::string option;
  // Without a reader, or when reading fails, a generic name is given. An over-lake code other than
  // LAKE or BASN gives "unknown".
  if (!ReadOption || !ReadOption(fname, option)) return "Precipitation used for NBS";
  if (option == "LAKE") return "Overlake Precipitation ";
  if (option == "BASN") return "Overbasin Precipitation";
  return std::string(unknown);
}

namespace {
// Adapts GetOverLakeCode to the OverLakeCodeReader shape that the three-argument forms take.
bool readoption(const std::string& FName, std::string& OTLP) { return GetOverLakeCode(FName, OTLP); }
}  // namespace

std::string DataTypeString(TDataType DataType, std::string_view BsnnmDir) {
  return DataTypeString(DataType, BsnnmDir, readoption);
}

std::string DataTypeStringHdr(TDataType DataType, std::string_view BsnnmDir) {
  return DataTypeStringHdr(DataType, BsnnmDir, readoption);
}

TDataType DataTypeFromString(std::string_view S) {
  const std::string_view want = vorneutil::stripped(S);
  // The loop stops before the Undefined row, so the text "Undefined" gives undefinedDT by falling
  // through, not by matching.
  for (int i = 0; i < NumDataTypes; ++i) {
    if (sametextnocase(datatypes[static_cast<std::size_t>(i)].name, want)) return static_cast<TDataType>(i);
  }
  return TDataType::undefinedDT;
}

std::string DataTypeStringHdr(TDataType DataType, std::string_view BsnnmDir, const OverLakeCodeReader& ReadOption) {
  TUnitType unit{};
  // A type without a unit, such as undefinedDT, gets "unknown units" in its header, for example
  // "Undefined (unknown units)".
  const std::string units = DataTypeUnit(DataType, unit) ? UnitTypeAbbrev(unit) : "unknown units";
  return DataTypeString(DataType, BsnnmDir, ReadOption) + " (" + units + ")";
}

std::string DataTypeFileNameString5(TDataType DataType) { return std::string(info(DataType).filecode); }

std::string HowToAccumulate(TDataType DataType) { return std::string(info(DataType).accumulate); }

std::string HistTypeString(TDataType DataType) { return std::string(info(DataType).history); }

std::string OtlkFileTypeString(TDataType DataType) { return std::string(info(DataType).otlklabel); }

// Turns an outlook row label back into a type. For example, "Mean Over-Lake Wind Speed (m/s)"
// matches "Mean" and leaves " Over-Lake Wind Speed (m/s)". The text before the parenthesis,
// stripped, is "Over-Lake Wind Speed", which is found inside the wind speed row's label.
TDataType DataTypeStringLongToDataType(std::string_view Label) {
  std::string_view rest;
  bool matched = false;
  for (std::string_view word : accumulationwords) {
    // Each word is tested against the whole label; the last match wins.
    if (Label.size() >= word.size() && sametextnocase(Label.substr(0, word.size()), word)) {
      // At most 99 characters after the word are kept. substr stops at the label's end.
      rest = Label.substr(word.size(), 99);
      matched = true;
    }
  }
  // Nothing after the word counts as no match, as a word alone does.
  if (!matched || rest.size() <= 1) return TDataType::undefinedDT;
  const std::size_t paren = rest.find('(');
  if (paren == std::string_view::npos) return TDataType::undefinedDT;
  const std::string_view variable = vorneutil::stripped(rest.substr(0, paren));
  // The search runs in table order and the first label containing the text wins. A text that also
  // occurs in an earlier row's label resolves to that earlier type.
  for (std::size_t i = 0; i < datatypes.size(); ++i) {
    if (datatypes[i].otlklabel.find(variable) != std::string_view::npos) return static_cast<TDataType>(i);
  }
  return TDataType::undefinedDT;
}

// Unit is written only when the type has one. On false it keeps what the caller put in it.
bool DataTypeUnit(TDataType DataType, TUnitType& Unit) {
  const auto& u = info(DataType).unit;
  if (!u) return false;
  Unit = *u;
  return true;
}

std::string UnitTypeAbbrev(TUnitType UnitType) {
  const std::size_t i = static_cast<std::size_t>(UnitType);
  return std::string(i < unitabbrevs.size() ? unitabbrevs[i] : unknown);
}

std::string DataIntervalString(TDataInterval DataInterval) {
  const std::size_t i = static_cast<std::size_t>(DataInterval);
  // The Undefined name sits at the last index, so an interval ordinal past it gives "unknown"
  // instead.
  return std::string(i < intervalnames.size() ? intervalnames[i] : unknown);
}

TDataInterval DataIntervalFromString(std::string_view S) {
  const std::string_view want = vorneutil::stripped(S);
  for (const auto& [word, interval] : intervalwords) {
    if (sametextnocase(word, want)) return interval;
  }
  return TDataInterval::undefinedDI;
}

std::string MonthCode3(int Month) {
  // The month number itself is the index into the name table. Months outside 1..12 give an empty
  // string.
  return Month >= 1 && Month <= 12 ? std::string(::fcstutil::monthname3[static_cast<std::size_t>(Month)])
                                   : std::string();
}

std::string MonthNameFull(int Month) {
  return Month >= 1 && Month <= 12 ? std::string(::fcstutil::monthname10[static_cast<std::size_t>(Month)])
                                   : std::string();
}

std::string LakeString(std::string_view Code) {
  // The lake table's full names; MHG too names Michigan-Huron.
  int lake = LakeCodeToLakeNum(Code);
  // A lake number of 0 is taken as an unknown code. MHG is then looked up as MHU, so both give the
  // Michigan-Huron name.
  if (lake == 0 && sametextnocase(Code, "MHG")) lake = LakeCodeToLakeNum("MHU");
  return lake > 0 ? std::string(vorneutil::stripped(FullLakeName[static_cast<std::size_t>(lake)])) : "Lake ???";
}

}  // namespace tarv
