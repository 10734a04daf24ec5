/*
 * Pins every text the data-type vocabulary produces and reads, with precip_nbs as the special case
 * whose name comes from the lake's basin file. The rows table gives, for each TDataType in
 * enumeration order, its display name, five-letter file code, unit, accumulation word, history
 * kind and outlook row label. EveryDataTypeWithEveryText walks the table through each text
 * function and through the readers that map a text back. FakeOption stands in for the
 * OverLakeCodeReader so that the precip_nbs name can be steered without files, while the last test
 * drives that name through a real BSNNM file written by testsupport. Intervals, month names and
 * lake codes are checked in their own tables.
 */
#include "tarv/common/viewtype.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarv {
namespace {

// A reader that answers with a fixed option, or fails; it records the file asked for.
struct FakeOption {
  FakeOption(bool k, std::string o) : ok(k), option(std::move(o)) {}
  bool ok = true;
  std::string option;
  // The reader lambda is made from a const object, so the file it is asked for is recorded through
  // a mutable member.
  mutable std::string asked;
  // The lambda captures this, so the FakeOption must outlive every call of the reader it hands
  // out; on failure the option string is left as it was and false is returned.
  OverLakeCodeReader reader() const {
    return [this](const std::string& f, std::string& o) {
      asked = f;
      if (ok) o = option;
      return ok;
    };
  }
};

// One row per data type: name is null only for precip_nbs, whose display name depends on the
// lake's precipitation option, and label is "unknown" for types without an outlook row.
struct Row {
  TDataType t;
  const char* name;
  const char* code;
  const char* unit;
  const char* accumulate;
  const char* history;
  const char* label;
};

// Every data type with every text.
const std::vector<Row> rows{
    {TDataType::runoff_lake, "Overlake Runoff", "RUNLK", "cm", "Total", "Simulated", "Total Basin Runoff to Lake (mm)"},
    {TDataType::runoff_land, "Overland Runoff", "RUNLD", "cm", "Total", "Simulated", "unknown"},
    {TDataType::precip_lake, "Overlake Precipitation", "PRCLK", "cm", "Total", "Observed", "unknown"},
    {TDataType::precip_land, "Overland Precipitation", "PRCLD", "cm", "Total", "Observed", "unknown"},
    {TDataType::precip_basn, "Overbasin Precipitation", "PRCBS", "cm", "Total", "Observed", "unknown"},
    {TDataType::precip_nbs, nullptr, "PRECP", "cm", "Total", "Observed", "Total Over-Lake Precipitation (mm)"},
    {TDataType::evaporation, "Evaporation", "EVAPO", "cm", "Total", "Simulated", "Total Lake Evaporation (mm)"},
    {TDataType::nbs, "Net Basin Supply", "NBSPL", "cm", "Total", "Simulated", "Total Net Basin Supply to Lake (mm)"},
    {TDataType::watertemp, "Water Surface Temperature", "WTEMP", "C", "Mean", "Simulated",
     "Mean Lake Surface Temperature (C)"},
    {TDataType::landairtemp, "OverLand Air Temperature", "ATLND", "C", "Mean", "Observed",
     "Mean Over-Land Air Temperature (C)"},
    {TDataType::lakeairtemp, "OverLake Air Temperature", "ATEMP", "C", "Mean", "Observed",
     "Mean Over-Lake Air Temperature (C)"},
    {TDataType::vaporpressure, "Vapor Pressure", "VAPOR", "mb", "Mean", "Observed", "Mean Over-Lake Vapor Pressure (mb)"},
    {TDataType::windspeed, "Wind Speed", "WNDSP", "m/s", "Mean", "Observed", "Mean Over-Lake Wind Speed (m/s)"},
    {TDataType::cloudcover, "Cloud Cover", "CLOUD", "%", "Mean", "Observed", "Mean Over-Lake Cloud Cover (%)"},
    {TDataType::shortwave, "Incident Shortwave", "SHTWV", "watts/m2", "Mean", "Simulated",
     "Mean Lake Surface Incident SW Radiation (w/m2)"},
    {TDataType::reflected, "Reflected Radiation", "REFLC", "watts/m2", "Mean", "Simulated",
     "Mean Lake Surface Reflection (w/m2)"},
    {TDataType::longwave, "Net Longwave Radiation", "NETLW", "watts/m2", "Mean", "Simulated",
     "Mean Lake Surface Net Long Wave Radiation (w/m2)"},
    {TDataType::latent, "Latent Heat Flux", "LATNT", "watts/m2", "Mean", "Simulated",
     "Mean Lake Surface Latent Heat Flux (w/m2)"},
    {TDataType::sensible, "Sensible Heat Flux", "SNSBL", "watts/m2", "Mean", "Simulated",
     "Mean Lake Surface Sensible Heat Flux (w/m2)"},
    {TDataType::surfaceflux, "Surface Flux", "SRFCF", "watts/m2", "Mean", "Simulated",
     "Mean Lake Surface Net Surface Flux (w/m2)"},
    {TDataType::icetemp, "Ice Temperature", "ICETM", "C", "Mean", "Simulated", "Mean Lake-Ice Surface Temperature (C)"},
    {TDataType::icearea, "Ice Area", "ICEAR", "%", "Mean", "Simulated", "Mean Lake Ice Cover (%)"},
    {TDataType::lakeheat, "Lake Heat Storage", "HTSTO", "10^17 calories", "End", "Simulated",
     "End-of-Month Lake Heat Storage (cal/10e17)"},
    {TDataType::soilmoisture, "Soil Moisture Storage", "SOILM", "cm", "End", "Simulated",
     "End-of-Month Basin Soil Moisture (cm)"},
    {TDataType::groundwater, "Groundwater Moisture Storage", "GRNDM", "cm", "End", "Simulated",
     "End-of-Month Basin Groundwater Moisture (cm)"},
    {TDataType::srfcmoist, "Surface Moisture Storage", "SRFCM", "cm", "End", "Simulated",
     "End-of-Month Basin Surface Moisture (cm)"},
    {TDataType::snowpack, "Snowpack Moisture Storage", "SNOWM", "cm", "End", "Simulated",
     "End-of-Month Basin Snow Pack (cm)"},
    {TDataType::totalmoisture, "Total Moisture Storage", "TOTLM", "cm", "End", "Simulated",
     "End-of-Month Basin Total Moisture (cm)"},
    {TDataType::meanlevel, "Mean Lake Level", "MEANL", "meters, IGLD85", "Mean", "Simulated",
     "Mean Lake Level (meters, IGLD85)"},
    {TDataType::eomlevel, "End-of-month Lake Level", "EOMLV", "meters, IGLD85", "End", "Simulated",
     "End-of-Month Lake Level (meters, IGLD85)"},
    {TDataType::inflow, "Inflow", "INFLW", "cms", "Mean", "Simulated", "Mean Inflow (cms)"},
    {TDataType::outflow, "Outflow", "OTFLW", "cms", "Mean", "Simulated", "Mean Outflow (cms)"},
    {TDataType::totalsupply, "Total Basin Supply", "TBSPL", "cms", "Mean", "Simulated", "Mean Total Basin Supply (cms)"},
    {TDataType::undefinedDT, "Undefined", "unknown", "unknown units", "unknown", "unknown", "unknown"},
};

TEST(ViewType, EveryDataTypeWithEveryText) {
  // The rows must cover every data type plus undefinedDT, and row i must hold ordinal i, so a type
  // added to the enumeration without a row here fails at once instead of being skipped.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(NumDataTypes) + 1);
  const FakeOption lake{true, "LAKE"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(i);
    ASSERT_EQ(static_cast<std::size_t>(r.t), i);
    // With the LAKE option, precip_nbs shows as "Overlake Precipitation" with a trailing blank,
    // the text used when its row has no name.
    const std::string name = r.name ? r.name : "Overlake Precipitation ";
    EXPECT_EQ(DataTypeString(r.t, "/l/", lake.reader()), name);
    // The header is the name, a blank and the unit in parentheses, so precip_nbs's trailing blank
    // yields two blanks before the parenthesis.
    EXPECT_EQ(DataTypeStringHdr(r.t, "/l/", lake.reader()), name + " (" + r.unit + ")");
    EXPECT_EQ(DataTypeFileNameString5(r.t), r.code);
    EXPECT_EQ(HowToAccumulate(r.t), r.accumulate);
    EXPECT_EQ(HistTypeString(r.t), r.history);
    EXPECT_EQ(OtlkFileTypeString(r.t), r.label);
    // The display name reads back (except precip_nbs, whose name is the lake's).
    if (r.name) {
      // The blanks added at both ends show that DataTypeFromString trims before it compares.
      EXPECT_EQ(DataTypeFromString(std::string("  ") + r.name + " "), r.t);
    }
    // The row label reads back, except the two lake levels (both read as the mean).
    const std::string label = r.label;
    if (label != "unknown") {
      // eomlevel's label "End-of-Month Lake Level ..." reads back as meanlevel, because the reader
      // maps both level labels to the mean.
      EXPECT_EQ(DataTypeStringLongToDataType(label),
                r.t == TDataType::eomlevel ? TDataType::meanlevel : r.t);
    }
  }
  // Past the enumeration: the undefined texts.
  const auto beyond = static_cast<TDataType>(40);
  EXPECT_EQ(DataTypeFileNameString5(beyond), "unknown");
  EXPECT_EQ(HowToAccumulate(beyond), "unknown");
  EXPECT_EQ(UnitTypeAbbrev(static_cast<TUnitType>(11)), "unknown");
  EXPECT_EQ(UnitTypeAbbrev(TUnitType::millimeters), "mm");
  EXPECT_EQ(UnitTypeAbbrev(TUnitType::SquareMeters), "m2");
}

// Only the exact upper-case options LAKE and BASN give a name; other spellings give "unknown", and
// a reader that fails gives the fallback "Precipitation used for NBS".
TEST(ViewType, PrecipitationForNbsByTheLakesOption) {
  struct Case {
    bool ok;
    const char* option;
    const char* name;
  } cases[] = {
      {true, "LAKE", "Overlake Precipitation "},
      {true, "BASN", "Overbasin Precipitation"},
      {true, "lake", "unknown"},
      {true, "BASIN", "unknown"},
      {false, "", "Precipitation used for NBS"},
  };
  for (const auto& c : cases) {
    const FakeOption f{c.ok, c.option};
    // The directory is passed with blanks at both ends; the reader is asked for the trimmed
    // directory with "BSNNM" appended.
    EXPECT_EQ(DataTypeString(TDataType::precip_nbs, " /lakes/sup/ ", f.reader()), c.name) << c.option;
    EXPECT_EQ(f.asked, "/lakes/sup/BSNNM");
  }
  // A default-constructed reader holds no function and gives the same fallback name as a failing
  // reader.
  EXPECT_EQ(DataTypeString(TDataType::precip_nbs, "/l/", OverLakeCodeReader{}), "Precipitation used for NBS");
  // Two blanks before the parenthesis with the LAKE option.
  const FakeOption lake{true, "LAKE"};
  EXPECT_EQ(DataTypeStringHdr(TDataType::precip_nbs, "/l/", lake.reader()), "Overlake Precipitation  (cm)");
  // The lake's name does not read back as precip_nbs; only "Precipitation For NBS" does.
  EXPECT_EQ(DataTypeFromString("Overlake Precipitation "), TDataType::precip_lake);
  EXPECT_EQ(DataTypeFromString("Overbasin Precipitation"), TDataType::precip_basn);
  // The fallback name does not read back as any type.
  EXPECT_EQ(DataTypeFromString("Precipitation used for NBS"), TDataType::undefinedDT);
  EXPECT_EQ(DataTypeFromString("precipitation for nbs"), TDataType::precip_nbs);
  EXPECT_EQ(DataTypeFromString("Undefined"), TDataType::undefinedDT);
  // The configuration reader's default.
  EXPECT_EQ(DataTypeString(TDataType::runoff_lake, ".\\", OverLakeCodeReader{}), "Overlake Runoff");
}

// Labels are accepted after several leading words ("Average", "Total", "Mean", and End-of forms
// for Month, Year, QtrMonth, Week and Day in any case), and the rest is matched against the
// variable title. The unit in parentheses need not be the one OtlkFileTypeString writes, so runoff
// in (cms) still reads as runoff_lake. "Daily" is not such a word, and a cut, empty or unknown
// label gives undefinedDT.
TEST(ViewType, RowLabelsToDataTypes) {
  struct Case {
    const char* label;
    TDataType t;
  } cases[] = {
      {"Average Over-Land Air Temperature (C)", TDataType::landairtemp},
      {"Average Total Basin Supply (cms)", TDataType::totalsupply},
      {"End-of-Month Lake Level (meters, IGLD85)", TDataType::meanlevel},
      {"Average Lake Level (meters, IGLD85)", TDataType::meanlevel},
      {"End-of-Year Lake Heat Storage (cal/10e17)", TDataType::lakeheat},
      {"End-of-QtrMonth Basin Snow Pack (cm)", TDataType::snowpack},
      {"End-of-Week Basin Soil Moisture (cm)", TDataType::soilmoisture},
      {"END-OF-DAY Lake Ice Cover (%)", TDataType::icearea},
      {"Average Basin Runoff to Lake (cms)", TDataType::runoff_lake},
      {"Average Over-Lake Precipitation (cms)", TDataType::precip_nbs},
      {"Total Net Basin Supply", TDataType::undefinedDT},
      {"Daily Over-Land Air Temperature (C)", TDataType::undefinedDT},
      {"Total", TDataType::undefinedDT},
      {"Total(", TDataType::undefinedDT},
      {"Mean Nothing Known (x)", TDataType::undefinedDT},
      {"", TDataType::undefinedDT},
  };
  for (const auto& c : cases) EXPECT_EQ(DataTypeStringLongToDataType(c.label), c.t) << c.label;
}

TEST(ViewType, IntervalsMonthsAndLakes) {
  struct IntervalCase {
    TDataInterval i;
    const char* text;
  } intervals[] = {
      {TDataInterval::daily, "Daily"},     {TDataInterval::weekly, "Weekly"},
      {TDataInterval::qtrmonthly, "Quarter-Monthly"}, {TDataInterval::monthly, "Monthly"},
      {TDataInterval::yearly, "Yearly"},   {TDataInterval::undefinedDI, "Undefined"},
  };
  for (const auto& c : intervals) {
    EXPECT_EQ(DataIntervalString(c.i), c.text);
    if (c.i != TDataInterval::undefinedDI) {
      // Each interval name except Undefined reads back to its interval; the reader also trims,
      // ignores case, and takes "Qtrmonthly", "qtr-monthly" and "annual".
      EXPECT_EQ(DataIntervalFromString(c.text), c.i) << c.text;
    }
  }
  // Ordinal 6 is one past undefinedDI, so the name falls back to "unknown".
  EXPECT_EQ(DataIntervalString(static_cast<TDataInterval>(6)), "unknown");
  for (const char* s : {" quarter-MONTHLY ", "Qtrmonthly", "qtr-monthly"})
    EXPECT_EQ(DataIntervalFromString(s), TDataInterval::qtrmonthly) << s;
  EXPECT_EQ(DataIntervalFromString("annual"), TDataInterval::yearly);
  for (const char* s : {"Undefined", "Quarterly", "Year", ""})
    EXPECT_EQ(DataIntervalFromString(s), TDataInterval::undefinedDI) << s;

  // Months are numbered 1 to 12; 0 and 13 give the empty string rather than a neighbouring month's
  // name.
  EXPECT_EQ(MonthCode3(1), "Jan");
  EXPECT_EQ(MonthCode3(12), "Dec");
  EXPECT_EQ(MonthNameFull(9), "September");
  EXPECT_EQ(MonthCode3(0), "");
  EXPECT_EQ(MonthNameFull(13), "");

  struct LakeCase {
    const char* code;
    const char* name;
  } lakes[] = {
      {"SUP", "Lake Superior"}, {"sup", "Lake Superior"}, {"MIC", "Lake Michigan"}, {"HUR", "Lake Huron"},
      {"GEO", "Georgian Bay"},  {"STC", "Lake St. Clair"}, {"ERI", "Lake Erie"},   {"ONT", "Lake Ontario"},
      {"MHU", "Lake Michigan-Huron"}, {"mhg", "Lake Michigan-Huron"}, {"SUP ", "Lake ???"}, {"", "Lake ???"},
  };
  for (const auto& c : lakes) EXPECT_EQ(LakeString(c.code), c.name) << "[" << c.code << "]";
}

}  // namespace
}  // namespace tarv

#include "tarv/common/bsnnm.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"

namespace tarv {
namespace {

// The two-argument DataTypeString uses the default reader, which opens BSNNM in the given
// directory; a directory that does not exist gives the same fallback as a failing reader.
TEST(ViewType, PrecipitationForNbsFromTheLakesBasinHeader) {
  testsupport::TempDir tmp;
  testsupport::BasinHeader h;
  h.precipoption = "BASN";
  testsupport::writebsnnm(tmp / "BSNNM", h);
  EXPECT_EQ(DataTypeString(TDataType::precip_nbs, tmp.dir()), "Overbasin Precipitation");
  EXPECT_EQ(DataTypeStringHdr(TDataType::precip_nbs, tmp.dir()), "Overbasin Precipitation (cm)");
  EXPECT_EQ(DataTypeString(TDataType::precip_nbs, tmp.dir() + "none/"), "Precipitation used for NBS");
}

}  // namespace
}  // namespace tarv
