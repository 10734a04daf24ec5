// Module brevik_main: Brevik, the October-December outlook program: its
// driver do_brevik, its main program brevik_dos and its diagnostic files.
//
// Brevik runs the outlook computation of sandr_subs under its own profile
// (sandr_subs::brevikprofile) over one kind of period, the October, November
// and December days of each calendar year the forecast covers
// (sandr_subs::octnovdec). It writes OTLK_OND.PRN (.MXD in level mode),
// OTLK_OND.INT and CDF_OND.PRN (.MXD), and, with its debug switch on, the
// daily values behind them: O_OND.INT and one Debug_<name>.txt per variable.
// Messages go through the console sink with progress markers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basin/calendar.h"
#include "basin/fcstutil.h"
#include "basin/paths.h"
#include "outlook/sandr_subs.h"

namespace sandr_subs::detail {
class OutputFile;
}

namespace brevik_main {

// Brevik's build of the library: 13 lakes, FORECAST.CFG lines read to 80
// characters.
inline constexpr fcstutil::Build brevikbuild{.numlakes = 13, .cfglinelength = 80};

// Longest command line the program looks at, its own path included.
inline constexpr std::size_t cmdlinelength = 80;

// The driver's debug switch: the option dump, the status lines of the run
// and the diagnostic files. Fixed, not an option.
inline constexpr bool debug = true;

// errflag of a run that stopped because the forecast holds no complete
// October-December period: nothing written, no ERROR.INT.
inline constexpr int32_t nocompleteperiod = 2;

// Diagnostic file name of each variable: Debug_<name>.txt.
inline constexpr std::array<std::string_view, 30> debugfilename{
    "",
    "Runoff",
    "Precipitation",
    "Evaporation",
    "NetBasinSupply",
    "LandAirTemp",
    "WaterTemp",
    "LakeAirTemp",
    "VaporPressure",
    "WindSpeed",
    "CloudCover",
    "IncidentSWRad",
    "ReflectionRad",
    "NetLongWaveRad",
    "LatentHeatFlux",
    "SensibleHeatFlux",
    "NetSurfaceFlux",
    "IceTemperature",
    "IceCoverPercent",
    "HeatStorage",
    "SoilMoisture",
    "Groundwater",
    "SurfaceMoisture",
    "SnowPack",
    "TotalMoisture",
    "LakeLevel_EOP",
    "LakeLevel_Mean",
    "Inflow",
    "Outflow",
    "TotalBasinSupply"};

// ---- Module state ------------------------------------------------------------------

struct State {
  // The daily values of every scenario year as the diagnostic files show
  // them, for the variables of the run: specialdbgval(k, variable, scenario
  // year), k the day of the output series (1 = OutStart). Each scenario
  // year's values lie together, a variable's days in a row.
  sandr_subs::LargeArray specialdbgval;
  int32_t dbgdays = 0;
  int32_t dbgvariables = 0;
  int32_t dbgyears = 0;
  // The dates of the output series, OutStart first.
  std::vector<basin::calendar::Dmy> seriesdates;
  // O_OND.INT while the scenario years are written into it, made before the
  // first (yeardumpopen when that succeeded). Every year's text has the same
  // length (yearbytes) and its own place in the file, where the thread that
  // makes it writes it; yearwritten: whether each year's text is there whole.
  std::unique_ptr<sandr_subs::detail::OutputFile> yeardump;
  bool yeardumpopen = false;
  std::size_t yearbytes = 0;
  std::vector<uint8_t> yearwritten;

  State();
  ~State();
  State(State&&) noexcept;
  State& operator=(State&&) noexcept;
  void reset();
  // The array of the output series OutStart..OutEnd of sandr_subs::state
  // (and its dates) for this many variables and years, its cells not set;
  // false when there is no memory for it.
  bool allocate(int32_t variables, int32_t years);
  void release();
  float& dbg(int32_t k, int32_t v, int32_t iy) {
    std::size_t i = static_cast<std::size_t>(iy - 1) * static_cast<std::size_t>(dbgvariables) +
                    static_cast<std::size_t>(v - 1);
    return specialdbgval[i * static_cast<std::size_t>(dbgdays) + static_cast<std::size_t>(k - 1)];
  }
};

extern State state;

// ---- Driver and main program ----------------------------------------------------------

// Computes the October-December outlooks of one lake. StringArray holds the
// option elements (LEVEL or MIXED, CMS, the lake code, QUIET, in any
// elements). errflag is the error level at the end (0 success, 1 failure,
// ERROR.INT then written into the current directory), or nocompleteperiod;
// handle goes to winhandle.
void do_brevik(int32_t& errflag, int32_t handle, std::span<const std::string> StringArray);

// The option elements of a command line (the program's path first; at most
// cmdlinelength characters are looked at, searched whole, path included):
// "LEVEL", "CMS", the lake code given, "QUIET", blank.
std::array<std::string, 5> brevikoptions(std::string_view cmdline, std::string_view lakecode);

// The main program: reads the lake code from BSNNM of the current
// directory, turns the command line into options and runs do_brevik.
// Returns the process exit code: 0 after success and after the stop for a
// forecast without a complete period, 1 after a failure (ERROR.INT written).
int brevik_dos(std::string_view cmdline);

// ---- Diagnostic files ---------------------------------------------------------------

// Title of variable v as O_OND.INT shows it: the CMS title for 1-4 in CMS
// mode, padded with blanks to 60 characters.
std::string outputheaderline(int32_t v);

// Before the first of count scenario years: the length of a year's text in
// O_OND.INT, and the new file made, without a word (writeyeardump tells of
// it in the first year); its name looked up through lake, when given.
void openyeardump(int32_t count, basin::paths::KeptListings* lake = nullptr);
// The text of O_OND.INT of the iy-th scenario year from its forecast days
// (dlyotlk's layout; the days before the forecast start from the history),
// written into its place of the new file a piece at a time; the year's days
// of every variable kept in its cells of specialdbgval. Touches nothing but
// what belongs to year iy (it runs on the thread that read the year) and
// sends no message.
void yeargrids(int32_t iy, const float* days);
// O_OND.INT after the iy-th scenario year's grids: "Creating file" in the
// first year (and why it cannot be made, when it could not), the message of
// a write that failed.
void writeyeardump(int32_t iy);
// After the last scenario year: the new O_OND.INT in place of the old one.
// A run that fails before leaves the old one as it was.
void closeyeardump();

// Debug_<name>.txt of every variable of the run, from specialdbgval; their
// names looked up through lake, when given.
void writevariabledumps(basin::paths::KeptListings* lake = nullptr);

}  // namespace brevik_main
