// A forecast chain around Kelvad2's entry points, for tests and benchmarks.
//
// Chain builds a lake tree in a short temporary directory, or below a top
// directory that ChainSpec::top names (FORECAST.CFG in the top directory, the lake
// directory below it made current), and plays the two parties that surround
// Kelvad2 in a forecast run:
//   - the workbench: it writes DATENAME.LIS before each datename_ call (the
//     bare names of the matching DAT1????.INT or DAT2????.INT files, in
//     directory order), reads the outlook year back from characters 18-21 of
//     DATENAME.LIS, calls the entry points in its order, stops at the first
//     status other than 0, sets record 9 of BSNNM and the descriptor 8 before
//     the lumping steps;
//   - the outside forecast chain, through its one module
//     (outside/forecastchain.h), driven by the files of the lake directory:
//     the forecast set-up's DAT1<yyyy>.INT files and YEARFILE.INT, and per
//     scenario year the evaporation model's ZSEV<yyyy>.INT with descriptor 8
//     in EBSNNM and the lumping's <lake>ALL.SUM with descriptor 9 in BSNNM.
//
// Each pass is a list of steps (Step) that a test can edit: an entry point
// left null in EntryPoints is not in the lists, and a test can insert its own
// step, replace an outside step, or call the pieces one by one. The harness
// needs neither Kelvad2 nor the window layer: the entry points come as
// pointers and the window handle as a number.
//
// A Chain made from a ChainSpec writes a new tree whose values are simple
// enough to check by hand (the models' values are the ChainSpec's hooks); one
// made from an existing lake directory (the demo's) replays that lake's
// history, as the stand-ins of the outside libraries do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outside/forecastchain.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"

namespace testsupport {

// The entry points as kelvad2.h declares them.
using StepEntry = void (*)(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen);
using ModeEntry = void (*)(int32_t* mode, int32_t* status, int32_t* handle, const char* lake,
                           int32_t lakelen);

struct EntryPoints {
  StepEntry datename = nullptr;
  ModeEntry cpffsrom = nullptr;
  StepEntry elmpout1 = nullptr;
  StepEntry ecsqfpos = nullptr;
  StepEntry elmpout2 = nullptr;
  StepEntry lumpout1 = nullptr;
  StepEntry csqfposr = nullptr;
  StepEntry lumpout2 = nullptr;
};

// Value c (0..15) of the evaporation model's output on the day that lies day
// days after the scenario start of scenario year year (negative: before it).
// For ZSEVAPPR.<lake> year is 0 and day counts from the forecast start.
using EvapValue = outside::EvapSource;
// Stored value c (0..5) of <lake>ALL.SUM on day sequence number seq, as the
// lumping steps of scenario year year write it.
using SumValue = outside::SumSource;

// (year mod 100) * 1000 + day + (c + 1) / 2: exact in float; 1951, day 3,
// value 2 gives 51004.5.
float defaultevapvalue(int32_t year, int32_t day, int c);
// (c + 1) * 100 + year mod 100, the same every day: 1951, value 2 gives 351.
int16_t defaultsumvalue(int32_t year, int32_t seq, int c);
// Stored value c (0..2) of the meteorology of subbasin sub (0 the lake
// surface) on day sequence number seq, as the station step leaves it.
using MetValue = std::function<int16_t(int32_t sub, int32_t seq, int c)>;
// -400, 800 (minimum and maximum temperature, -4 and 8 deg C) and the
// precipitation 200 over land, 300 over the lake (2 and 3 mm).
int16_t defaultmetvalue(int32_t sub, int32_t seq, int c);

// The climatological quantile tables the summary steps read:
// value(day of year 1..366, quantity, level 1..9) of STOQUANT.<lake> and
// EVPQUANT.<lake>, value(month 1..12, level 1..9) of RUNQUANT.<lake> and
// NBSQUANT.<lake>.
using DailyQuantile = std::function<float(int32_t doy, int32_t q, int32_t level)>;
using MonthQuantile = std::function<float(int32_t month, int32_t level)>;
// 10 q + level, the same every day: the 9-day means are exact.
float defaultdailyquantile(int32_t doy, int32_t q, int32_t level);
// 10 month + level (RUNQUANT) and 100 month + level (NBSQUANT): level 5 of
// June gives 65 and 605.
float defaultrunquant(int32_t month, int32_t level);
float defaultnbsquant(int32_t month, int32_t level);

struct ChainSpec {
  std::string lake = "SUP";           // lake code; also the lake directory's name
  std::string lakename = "SUPERIOR";  // record 1 of BSNNM and EBSNNM, line 1 of SIMULATE
  // The top directory of the tree: empty for a new short temporary directory
  // that goes with the chain; otherwise an existing directory, kept, whose
  // lake directory is made if missing (files there are overwritten as usual).
  std::filesystem::path top;
  Dmy basedate{1, 1, 1950};  // record 3 of BSNNM and EBSNNM
  std::vector<int32_t> years{1950, 1951, 1952};  // scenario years, one DAT1 file each
  Dmy fcststart{1, 6, 2020};
  // The forecast ends the day before fcststart + fcstmonths (a fixture's
  // choice: the outside chain ends it at the end of a month, as Sandor
  // checks it, but Kelvad2 takes any period from the basin header files).
  int32_t fcstmonths = 12;
  Dmy plotstart{1, 1, 2020};
  int32_t evapdescriptor = 0;    // EBSNNM before the evaporation pass
  int32_t runoffdescriptor = 5;  // BSNNM before the runoff pass
  // Days the evaporation model's output reaches before the scenario start
  // and after the scenario period.
  int32_t zsevmargin = 10;
  EvapValue evapvalue = defaultevapvalue;
  SumValue sumvalue = defaultsumvalue;
  // Record 2 of BSNNM: the land subbasins and the precipitation option.
  int32_t numsubbasins = 22;
  std::string precipoption = "LAKE";
  MetValue metvalue = defaultmetvalue;  // see writerunoffinputs
  int32_t handle = 0;  // the status window's handle given to every call
  // The quantile tables of writesummaryinputs.
  DailyQuantile stoquant = defaultdailyquantile;
  DailyQuantile evpquant = defaultdailyquantile;
  MonthQuantile runquant = defaultrunquant;
  MonthQuantile nbsquant = defaultnbsquant;
};

class Chain {
 public:
  struct Step {
    std::string name;  // entry points by their exported name, outside steps by their own
    std::function<int32_t()> run;  // the status; anything but 0 ends the run
  };
  struct Call {
    std::string step;
    std::string year;  // the outlook year of DATENAME.LIS when the step ran ("" before any)
    int32_t status = 0;
  };

  Chain(ChainSpec spec, EntryPoints entries);
  // The lake directory of an existing tree (BSNNM, EBSNNM, SIMULATE and the
  // lake's history on disk; FORECAST.CFG in its parent): nothing is written
  // but what the forecast set-up writes; the models replay the history. The
  // spec() tells what the files hold (lake, name, dates, years, handle).
  Chain(const std::filesystem::path& lakedir, EntryPoints entries, int32_t handle = 0);
  ~Chain();
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  const ChainSpec& spec() const { return spec_; }
  const std::filesystem::path& top() const { return top_; }
  std::filesystem::path lakedir() const { return top_ / spec_.lake; }
  // A file of the lake directory.
  std::filesystem::path file(std::string_view name) const { return lakedir() / name; }

  // The forecast period F0..F1 and the scenario start of a year, as day
  // sequence numbers; the forecast length in days.
  int32_t fcstfirst() const { return fcstfirst_; }
  int32_t fcstlast() const { return fcstlast_; }
  int32_t fcstdays() const { return fcstlast_ - fcstfirst_ + 1; }
  int32_t scenariostart(int32_t year) const;
  // The scenario-year tag of a year: "(I4)".
  static std::string tag(int32_t year);

  // ---- The workbench -----------------------------------------------------
  // Writes DATENAME.LIS listing the DAT<pass>????.INT files (pass '1' or
  // '2'); returns how many.
  std::size_t writedatenamelis(char pass) const;
  // The DAT<pass>????.INT files of the lake directory, in directory order.
  std::vector<std::string> yearfiles(char pass) const;
  // Characters 18-21 of the first line of DATENAME.LIS ("" when absent).
  std::string outlookyear() const;
  // One call of an entry point with the chain's lake code and handle.
  int32_t call(StepEntry entry);
  int32_t call(ModeEntry entry, int32_t mode);

  // ---- The outside forecast chain ----------------------------------------
  // The evaporation model's run of the staged year (read from DATEFILE.INT):
  // ZSEV<yyyy>.INT, then descriptor 8 in EBSNNM.
  int32_t evaporationrun();
  // The workbench after the runoff model's run: BSNNM record 9 := record 5,
  // descriptor 8.
  int32_t runoffrun();
  // The lumping steps of the outlook year: <lake>ALL.SUM, descriptor 9.
  int32_t lumping();
  // Writers the steps above use, for tests that stage files themselves.
  void writezsev(int32_t year, int32_t first, int32_t last) const;
  void writeallsum(int32_t year) const;
  // What the runoff outlook step reads besides the files of the passes
  // (not written by the constructor): LENGTH.<lake> (fcstmonths),
  // AREA.<lake> (numsubbasins land subbasins sharing the lake's coordinated
  // area equally, then that area), <lake><nn>.CLM of subbasins 0..numsubbasins
  // over every scenario year's days (40 days' margin) and <lake><nn>.PRV from
  // the 1st of the forecast-start month (or the plot start, when earlier) to
  // the day before the forecast start, and ZSEVAP.<lake>: the 365 days before
  // the plot start, valued as ZSEVAPPR.<lake>.
  void writerunoffinputs() const;
  // What the evaporation pass preparation (cpffsrom_, mode 0) reads besides
  // EBSNNM and DATEFILE.INT: <lake>MD.CLM over every scenario year's days
  // (40 days' margin) and EVPPARAM.<lake>.
  void writeevapinputs() const;
  // The summary steps' quantile tables: STOQUANT.<lake>, EVPQUANT.<lake>
  // (ecsqfpos_, csqfposr_), RUNQUANT.<lake> and NBSQUANT.<lake> (lumpout2_),
  // valued by the ChainSpec's table functions.
  void writesummaryinputs() const;
  // Everything the whole chain of the lake reads that the constructor does
  // not write: writeevapinputs, writerunoffinputs, writesummaryinputs.
  void writechaininputs() const;

  // ---- The passes ----------------------------------------------------------
  // The steps of one scenario year and the steps after the last year, in
  // the workbench's order; edit them before running.
  std::vector<Step> evapyear, evapend, runoffyear, runoffend;
  // The step of a list with that name, or nullptr.
  static Step* find(std::vector<Step>& steps, std::string_view name);

  // Each scenario year while a DAT1 (DAT2) file is left, then the end steps.
  // False at the first step that returns a status other than 0, or when the
  // year files are not used up within one round per year.
  bool evaporationpass();
  bool runoffpass();
  bool run() { return evaporationpass() && runoffpass(); }
  // Every step run so far, in order.
  const std::vector<Call>& calls() const { return calls_; }
  // Why the last pass stopped ("" when it ran through).
  const std::string& stopped() const { return stopped_; }

  // Files below the tree that this process holds open.
  std::vector<std::string> openfiles() const;

 private:
  void setup();  // the forecast set-up and the passes' steps
  void enter();  // the lake directory made current
  bool pass(char which, std::vector<Step>& year, std::vector<Step>& end);
  bool runsteps(std::vector<Step>& steps);

  ChainSpec spec_;
  EntryPoints entries_;
  std::optional<TempDir> temp_;  // when ChainSpec::top is empty
  std::filesystem::path top_;
  std::filesystem::path saved_;
  int32_t fcstfirst_ = 0;
  int32_t fcstlast_ = 0;
  bool ownperiod_ = false;  // the ChainSpec's forecast end, not the outside chain's
  outside::Forecast forecast_;
  outside::Models models_;
  std::string year_;
  std::vector<Call> calls_;
  std::string stopped_;
};

}  // namespace testsupport
