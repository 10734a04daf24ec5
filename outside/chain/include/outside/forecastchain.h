// The outside forecast chain of a lake directory: what the package's forecast
// set-up, evaporation model, runoff model Ovek and lumping steps (library
// Kelvad1) leave on disk between the calls of Kelvad2, worked out from the
// files of the lake directory alone (BSNNM, EBSNNM, SIMULATE, DATEFILE.INT,
// the model data files).
//
// These are stand-ins, not the models: a scenario year's evaporation output
// and runoff summary replay the lake's own history over that year's scenario
// period (the storages eased from the state at the forecast start into the
// scenario year's), and the runoff and evaporation "models" run when history
// must be rebuilt are a few lines of deterministic bookkeeping over the
// meteorology. What they leave is exactly what the later steps read:
//
//   step                    leaves
//   setupforecast (frcst_)  DAT1<yyyy>.INT per scenario year (start day,
//                           month, year; end day, month, year; months, each
//                           "(I4)"), YEARFILE.INT, LENGTH.<lake> (the
//                           months), records 5, 6, 7 of BSNNM and EBSNNM
//                           (forecast start and end, plot start)
//   evaporationyear         ZSEV<yyyy>.INT of the staged year (DATEFILE.INT)
//                           around its scenario period, descriptor 8 (EBSNNM)
//   evaporationhistory      ZSEVAP.<lake> to the day before the base date
//                           (descriptor -9), ZSEVAPPR.<lake> from that day to
//                           the day before the forecast start (4, and after
//                           the provisional preparation 6; then also record 8
//                           of EBSNNM, the forecast start); then descriptor 0
//   ovekresults             <lake><nn>.SUM of the provisional run: the days
//                           from BSNNM record 8 to the day before the
//                           forecast start, from the provisional meteorology
//   lumpstor (provisional)  <lake>ALL.SUM: the subbasins' summaries combined
//                           from BSNNM record 9 to the day before the
//                           forecast start
//   lumpingyear             <lake>ALL.SUM: its days before the forecast start
//                           kept, the staged year's replay to the forecast
//                           end; descriptor 9 (BSNNM)
//
// and the provisional data steps (library Drosk):
//
//   provisionalmeteorology  <lake>MD.PRV (evaporation model) or <lake><nn>.PRV
//   (disavmet_)             of every subbasin (runoff model) carried on with
//                           the days of the station data, record 4 of EBSNNM
//                           or BSNNM (end of the provisional data)
//   lumpland (lump_prv_)    <lake>ALL.CLM and <lake>ALL.PRV: the land
//                           subbasins' meteorology, area-weighted
//
// History stays history: the days a file already holds keep their bytes
// (the provisional runs begin where the last one ended, as the basin
// headers record it), and the days between two forecast starts come from
// the provisional data, never from a scenario year.
//
// Nothing here reports through the error state of the core: every step
// returns a Result whose message names the step as the system's messages do
// ("XEVAPOUT: Error opening file " and the path).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace outside {

struct Result {
  int32_t status = 0;   // 0 done; anything else: the step failed
  std::string message;  // why, in the step's words
  bool ok() const { return status == 0; }
};

// ---- The forecast the lake directory describes ---------------------------------

struct Forecast {
  std::string code;            // characters 1-3 of BSNNM record 1, upper-cased
  int32_t first = 0;           // forecast start (SIMULATE), day sequence number
  int32_t last = 0;            // forecast end: the last day of the month months - 1
                               // months after first's (one more when first is
                               // not the 1st), as Sandor checks it
  int32_t months = 0;          // forecast length
  int32_t phsday = 1;          // partial historical start: a scenario year's
  int32_t phsmonth = 1;        // period starts on this day of that year
  std::vector<int32_t> years;  // scenario years, as SIMULATE lists them
  int32_t days() const { return last - first + 1; }
  int32_t scenariostart(int32_t year) const;
};

// BSNNM record 1 and the lake's SIMULATE file (either form).
Result readforecast(const std::filesystem::path& dir, Forecast& f, std::string_view step);

// The scenario year DATEFILE.INT stages (lines 1-3: day, month, year).
Result stagedyear(const std::filesystem::path& dir, int32_t& year, std::string_view step);

// ---- Where the models' values come from ------------------------------------------

// Value c (0..15) of the evaporation model's output on the day that lies day
// days after the scenario start of year (for year 0, after the forecast start).
using EvapSource = std::function<float(int32_t year, int32_t day, int c)>;
// Stored value c (0..5) of <lake>ALL.SUM on day sequence number seq as the
// lumping of scenario year year writes it (days before the forecast start too).
using SumSource = std::function<int16_t(int32_t year, int32_t seq, int c)>;

struct Models {
  EvapSource evap;
  SumSource sum;
};

// The replay of the lake's history: ZSEVAP.<lake> and ZSEVAPPR.<lake>, and
// the days of <lake>ALL.SUM before the forecast start. A scenario day gives
// the history's value of the same day of the scenario year (the evaporation
// model's missing value, or the stored -999, where the history has none); the
// runoff summary's storages are the scenario year's plus the difference
// between the states the day before the forecast start and the day before the
// scenario start, fading with a time scale of 45 days.
Result historyreplay(const std::filesystem::path& dir, const Forecast& f, Models& models,
                     std::string_view step);

// ---- The steps -----------------------------------------------------------------------

// Days the evaporation output of a scenario year reaches beyond its period
// on either side.
inline constexpr int32_t zsevmargin = 10;

// The line of LENGTH.<lake>: a label in 45 columns, then the months "(I5)".
std::string lengthline(int32_t months, std::string_view label = "Length of forecast in months");

// Refuses with a message that names the year and its dates a scenario
// period that the over-lake climate record <lake>MD.CLM does not hold.
Result setupforecast(const std::filesystem::path& dir);
Result evaporationyear(const std::filesystem::path& dir, const Forecast& f, const Models& models,
                       int32_t margin = zsevmargin);
Result lumpingyear(const std::filesystem::path& dir, const Forecast& f, const Models& models);

// The descriptor values of EBSNNM that the evaporation model answers: -9
// (history rebuilt), 4 (provisional output rebuilt), 6 (left by the
// provisional preparation: provisional output brought up to date) and 7
// (left by Kelvad2 before a scenario year: that year's output).
inline constexpr int32_t evaphistoryrun = -9;
inline constexpr int32_t evapprovisionalrun = 4;
inline constexpr int32_t evapprepared = 6;
inline constexpr int32_t evapscenariorun = 7;
// The files the workbench moves aside while the evaporation history is
// rebuilt: their days are kept like those of the files themselves.
std::string evapbackupname(std::string_view file);  // "ZSEVAP.SUP" -> "ZSEVAP_BKP.SUP"
// Every day the history files (and their backups) hold keeps its values;
// the model runs the other days. A provisional run needs the over-lake
// meteorology to the day before the forecast start, else it ends with a
// message that names the day and the file.
Result evaporationhistory(const std::filesystem::path& dir, const Forecast& f, int32_t descriptor);

// The evaporation model's run as EBSNNM's descriptor asks for it (history,
// provisional or scenario year, the last replaying the history); any other
// descriptor is an invalid sequence.
Result xevapout(const std::filesystem::path& dir);
// The provisional preparation of the evaporation model: descriptor 6.
Result cpffuopm(const std::filesystem::path& dir);
// The lumping: in the runoff pass (BSNNM descriptor 8) lumpingyear with the
// history replay; otherwise the provisional combination: the land
// subbasins' summaries <lake><nn>.SUM, area-weighted (AREA.<lake>), make the
// days of <lake>ALL.SUM from BSNNM record 9 (or the day after the file's
// last, when earlier) to the day before the forecast start; the days before
// keep their bytes, days after it (a scenario year's) are dropped.
Result lumpstor(const std::filesystem::path& dir);

// ---- Runoff model Ovek ---------------------------------------------------------------

// Mode of a run: the whole data period, the provisional period, a scenario
// year.
inline constexpr int32_t ovekwhole = -9;
inline constexpr int32_t ovekprovisional = 1;
inline constexpr int32_t ovekscenario = 2;
// Boundary-condition values of a run (the first array length).
inline constexpr int32_t ovekboundary = 6;

// The days of a run of mode pf: [first, last]. The whole period from the
// start of the climate record (or the base date), the provisional period
// from BSNNM record 8 (the first day the model has not run over, the base
// date at the earliest), both to the day before the forecast start; a
// scenario year over the forecast period.
Result ovekperiod(const std::filesystem::path& dir, int32_t pf, int32_t& first, int32_t& last,
                  std::string_view step);

struct OvekInput {
  std::vector<int32_t> ibcd;                                     // boundary: mode, subbasin, first day, days, ...
  std::array<std::vector<float>, 5> stores;                      // upper, lower, ground, surface, snow (cm)
  std::vector<int16_t> tmx, tmn, prc;                            // hundredths of deg C and mm
};
struct OvekOutput {
  std::array<std::vector<float>, 6> series;  // runoff, upper, lower, ground, surface, snow (cm)
};

// The input of subbasin sub for a run of mode pf: its meteorology
// <lake><nn>.PRV then .CLM over the run's days (missing days -9999), the
// stores of the day before the run from <lake><nn>.SUM (at rest when it has
// none). The provisional and the whole-period runs need the meteorology to
// the run's last day, else the message names the day and the file.
Result ovekinput(const std::filesystem::path& dir, int32_t pf, int32_t sub, OvekInput& in,
                 std::string_view step);
// The model: outside/snowsoil.h, day by day; stores[2] holds the slow and
// the shallow groundwater store.
void ovekguts(const OvekInput& in, OvekOutput& out);
// The results of subbasin sub: a scenario year to SUBSUM<nn>.INT, the other
// modes merged into <lake><nn>.SUM (its earlier days kept); SUM layout,
// hundredths.
Result ovekresults(const std::filesystem::path& dir, int32_t pf, int32_t sub, const OvekOutput& out,
                   std::string_view step);
// The runoff model's run file PARAM<nn>.INT: mode, subbasin and days.
Result ovekparameters(const std::filesystem::path& dir, int32_t pf, int32_t sub, std::string_view step);
// Subbasin flows: SUBFLOW_PRV.TXT of the provisional period, or in the
// runoff pass DLYFLOW_<yyyy>.TXT of the staged year.
Result extractsubflows(const std::filesystem::path& dir);

// ---- The provisional data (library Drosk) -------------------------------------------------

// The provisional station data of a model: EPRVSNAL.<lake> (evprun 0) or
// PROVSNAL.<lake> (1), lines of the station file's name in 20 columns and a
// data line "(2I3, I5, nI4)" (values in tenths). The days after the last day
// of the model's provisional meteorology are added from the mean over the
// stations of each day (a station's last line for a day counts): over-lake
// <lake>MD.PRV from the evaporation-model stations (air temperature as the
// minimum and the maximum, no precipitation, cloud cover), <lake><nn>.PRV of
// every subbasin 00..N from the runoff-model stations (minimum and maximum
// temperature, precipitation). A day without station data in between is
// missing (-9999). Record 4 of EBSNNM or BSNNM becomes the last day of the
// provisional meteorology.
Result provisionalmeteorology(const std::filesystem::path& dir, int32_t evprun, std::string_view step);

// The station and the day of a line of the provisional station data: its
// first 20 columns (the station file's name) and the day of the date
// "(2I3, I5)" after them; nothing when the line is too short for a date or
// its date is no day. A station holds one line a day.
std::optional<std::pair<std::string, int32_t>> stationday(std::string_view line);

// The lumping of the land subbasins 01..N (basis "LAND"): <lake>ALL.CLM and
// <lake>ALL.PRV, day by day the area-weighted mean of each value over the
// subbasins that have it, from the subbasins' common days. A file that
// exists keeps its days and is carried on to the subbasins' last day.
Result lumpland(const std::filesystem::path& dir, std::string_view basis, std::string_view step);

// ---- Historical statistics -------------------------------------------------------------

// The statistics of one interval (5 year, 4 month, 3 quarter-month, 2 week,
// 1 day) over the nvals periods that end before the forecast start: the mean
// of each runoff-summary value per period, HISTYEAR.PRN .. HISTDALY.PRN.
Result historicalstatistics(const std::filesystem::path& dir, int32_t interval, int32_t nvals);

}  // namespace outside
