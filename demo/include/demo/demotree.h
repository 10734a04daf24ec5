// The demo lake tree: a complete, plausible lake tree for the seven lakes
// and Michigan-Huron, generated from a seeded synthetic climate with the
// fixture writers of testsupport; the forecast run of one lake as the
// workbench makes it (the chain harness standing in for the workbench and
// the outside forecast chain); and the checks of the outlook tables the run
// ends with.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/chain.h"
#include "testsupport/lakefiles.h"

namespace demo {

// ---- The lakes ------------------------------------------------------------------

struct LakeInfo {
  int32_t number = 0;       // lake number 1..8
  std::string_view code;    // SUP .. MHU: directory name and file names
  std::string_view name;    // record 1 of BSNNM, line 1 of SIMULATE
  bool forecast = true;     // a SIMULATE file may name it (not MHU)
  float airmean = 0;        // annual mean of the daily mean air temperature (deg C)
  float airamp = 0;         // half its annual range
  float precip = 0;         // mean precipitation over land (mm a day)
  float mixrate = 0;        // daily approach of the surface water to the over-lake air
  std::string_view levelcode;  // code of its lake-level file (DLYLEV.<code>), empty if none
  float level = 0;          // mean lake level (m, IGLD85)
  float inflow = 0;         // mean inflow from upstream (cms)
  float outflow = 0;        // mean outflow at the mean level (cms)
};

const std::array<LakeInfo, 8>& lakes();
// The lake of a code (upper case), or nullptr.
const LakeInfo* findlake(std::string_view code);

// ---- Settings -----------------------------------------------------------------------

struct Settings {
  std::vector<std::string> lakes;  // lake codes; empty: all eight
  testsupport::Dmy fcststart{1, 6, 2020};
  int32_t fcstmonths = 24;
  // Scenario years: the latest numyears years whose whole scenario period
  // lies in the long-term record (which ends on 31 December of the year
  // before the forecast start's).
  int32_t numyears = 60;
  // First year of the history; moved earlier when the scenario years need it.
  int32_t historystart = 1950;
  uint64_t seed = 20200601;

  std::vector<std::string> lakecodes() const;  // lakes, or all eight
  std::vector<int32_t> scenarioyears() const;
  int32_t firstyear() const;  // of the history
};

// The small tree the tests of the whole chain run on: Lake Superior and
// Lake Erie, three scenario years, a twelve-month forecast, history from
// 2012.
inline Settings twolakes() {
  Settings s;
  s.lakes = {"SUP", "ERI"};
  s.numyears = 3;
  s.fcstmonths = 12;
  s.historystart = 2012;
  return s;
}

// ---- The synthetic history of one lake ------------------------------------------------

// Daily series from 1 January of the first year to the day before the
// forecast start, lake-wide: the land meteorology, the over-lake
// precipitation, the runoff model's summary and the evaporation model's
// sixteen outputs (in their files' units and order), and the lake level.
struct History {
  int32_t first = 0;  // day sequence number of index 0
  int32_t days = 0;
  std::vector<std::array<float, 3>> land;  // minimum and maximum air temperature (deg C), precipitation (mm)
  std::vector<float> lakeprecip;           // mm
  // Runoff (cm over land), upper and lower soil moisture, groundwater,
  // surface moisture, snow pack (cm).
  std::vector<std::array<float, 6>> run;
  // Evaporation (cm), surface water, over-lake air temperature (deg C),
  // vapour pressure (mb), wind (m/s), cloud cover (fraction), incident
  // short-wave, reflected, net long-wave, latent, sensible and other heat
  // flux (W/m2), ice surface temperature (deg C), ice cover (fraction), heat
  // storage (1e17 cal) and the same in cal.
  std::vector<std::array<float, 16>> evap;
  std::vector<float> level;  // m

  std::size_t index(int32_t seq) const { return static_cast<std::size_t>(seq - first); }
};

// The history to the day before the forecast start, or to lastday when it
// is later (the weather of the days after the tree's forecast start: the
// station data of later forecasts). The days they share are the same.
History history(const LakeInfo& lake, const Settings& settings, int32_t lastday = 0);

// The lake whose levels and flows the level outlooks of a lake use: its own,
// Michigan-Huron's for Michigan, Huron and Georgian Bay.
const LakeInfo& levellake(const LakeInfo& lake);

// ---- The tree -----------------------------------------------------------------------

// Names of the directories beside the lake directories.
inline constexpr std::string_view leveldirname = "Levels";
inline constexpr std::string_view archivedirname = "Archives";
inline constexpr std::string_view programdirname = "Programs";
// The workbench's files: its configuration (tarv::DefaultConfigFileName,
// with the password store it names, tarv::CredentialsFileLeaf, empty), and
// the folder of the station data with the MCC-format input of the last
// stationdays days before the forecast start.
inline constexpr std::string_view stationdirname = "Stations";
inline constexpr std::string_view mccname = "STATIONS.MCC";
inline constexpr int32_t stationdays = 7;
// The file that says how the tree was made.
inline constexpr std::string_view markername = "DEMOTREE.TXT";
// The list of what the demo wrote in the tree: one entry a line, its path
// relative to the tree's folder, folders with a final "/". While a run
// writes, the list claims what it makes before any of it is made: its files
// at the top and its folders whole ("<folder>/*": the folder and everything
// below it).
inline constexpr std::string_view listname = "DEMOFILES.LIS";

// Writes the tree below top (created when missing): FORECAST.CFG, one
// directory per lake and the lake-level, archive and programs directories,
// and the list of what it wrote. An earlier tree is removed first, entry by
// entry from its list (with what a killed writer of a listed file left
// beside it); when the folder holds anything that is not on it, nothing is
// removed or written and the first such entry is named. A run that fails
// or is killed leaves the list claiming what it began, so the next run
// replaces that tree too. A path with blanks or too long for the
// configuration is refused before anything is created. Throws
// std::runtime_error with the reason (a file that cannot be written: "cannot
// write <path>: <reason>").
void generate(const std::filesystem::path& top, const Settings& settings);

// Writes the workbench's files of the tree below top for the chosen lakes
// (part of generate).
void writeworkbenchfiles(const std::filesystem::path& top, const std::vector<const LakeInfo*>& chosen,
                         const Settings& settings, const std::vector<int32_t>& years);

// Writes the tree's MCC-format station file (stationdirname/mccname) anew
// with the days first..last of the synthetic weather of the settings' lakes:
// two runoff-model stations and one evaporation-model station per lake, in
// the middle of its search box. The generator writes the stationdays days
// before the forecast start; later forecasts take the days after it.
void writestationfile(const std::filesystem::path& top, const Settings& settings, int32_t first, int32_t last);

// What the workbench's plots and the outlooks' level mode take from outside
// the system for a forecast lake: in its lake directory dir the record
// monthly limits LIMITS.<lake> of every variable of the outlook tables (the
// history's monthly maxima, minima and means over the long-term record, to
// recordend); in levelsdir the lake-level forecasts of its level lake
// (levellake): LFT<code>PR.INT, the history of its levels and flows to the
// day before the forecast start, and LFT<code><yyyy>.INT of every scenario
// year over the forecast fcstfirst..fcstlast, replaying that year's changes
// from the level of the day before the forecast start. (A forecast run
// deletes every .INT file of a lake directory: the lake-level forecasts
// join the lake directories after it, as the lake-level model leaves them.)
void writeplotinputs(const std::filesystem::path& dir, const std::filesystem::path& levelsdir, const LakeInfo& lake,
                     const Settings& settings, const History& history, int32_t recordend, int32_t fcstfirst,
                     int32_t fcstlast);

// Adds to the tree's list everything below top that is not on it yet: the
// files that a run of the tree writes (its call ends that run).
void recordtree(const std::filesystem::path& top);

// ---- The forecast run of one lake ---------------------------------------------------

// The chain of the lake directory top/<code> over the files there (BSNNM,
// SIMULATE, and the history that the outside chain replays): constructing it
// stages the scenario years as the outside forecast set-up does. The lake
// directory is current while the chain lives.
std::unique_ptr<testsupport::Chain> makechain(const std::filesystem::path& top, std::string_view code,
                                              int32_t handle = 0);

struct LakeRun {
  bool ok = false;
  int32_t years = 0;
  std::string stopped;             // why the run stopped
  std::vector<std::string> texts;  // the status window's texts
};

// The whole forecast post-processing run of one lake: the evaporation pass
// and the runoff pass, every status text received on the window handle.
LakeRun runlake(const std::filesystem::path& top, std::string_view code);

// The lake codes below top that have a forecast run (a SIMULATE file), in
// lake-number order.
std::vector<std::string> forecastlakes(const std::filesystem::path& top);

// ---- Checks of the outlook tables -----------------------------------------------------

// The text tables a lake's outlook run ends with.
inline constexpr std::array<std::string_view, 7> tablenames{
    "OTLKYEAR.PRN", "OTLKMNTH.PRN", "OTLKQMON.PRN", "OTLKWKLY.PRN", "OTLKDALY.PRN", "OTLK_OND.PRN", "CDF_OND.PRN"};

// The problems of one table: asterisks, a field that does not read as a
// number, a period line whose nine values are all missing (-9999.9),
// quantiles that decrease along a period line (CDF_OND: a missing value,
// values or cumulative probabilities that decrease within a block), a table
// without any period line. Empty when the table is sound.
std::vector<std::string> checktable(const std::filesystem::path& p);

// The problems of a lake's graphs: a data type of the monthly outlook table
// that does not load as the plot page loads it (with histvalues history
// months), or loads without any history or outlook value, or whose graph
// files <code>_<file code>.WMF and .BMP are missing. Empty when every graph
// shows its data.
std::vector<std::string> checkgraphs(const std::filesystem::path& lakedir, std::string_view code,
                                     int32_t histvalues = 24);

// The period lines of one variable of an outlook table: those under the
// first title line that holds the given text.
struct TableRow {
  std::string label;  // the period, as the table writes it
  std::array<float, 9> q{};
};
std::vector<TableRow> tablerows(const std::filesystem::path& p, std::string_view title);

}  // namespace demo
