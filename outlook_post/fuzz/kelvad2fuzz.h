// Lake directories for the fuzz targets of Kelvad2's steps, each as it
// stands just before one step of a forecast run, and the seed files of
// their corpora.
//
// The directories are made once per process: a forecast chain of two
// scenario years (testsupport::Chain over Kelvad2's entry points, one month
// of forecast, two land subbasins) is run through both passes, and the lake
// directory is copied just before each step, into the scratch directory of
// testsupport/fuzzing.h (<step>/FORECAST.CFG and <step>/SUP/); cmofposr_'s
// lake (which no pass calls) is written by the testsupport writers. An input becomes one
// file of the step's directory, and the step is called through its
// exported entry point. A file is written only when its bytes differ from
// what the file holds; the files the step itself changes (the basin header
// file's descriptor, the files it deletes or replaces) are put back before
// each input.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/fuzzing.h"

namespace kelvad2fuzz {

enum class Step {
  datename,  // the evaporation pass's staging of the first scenario year
  cpffsrom,  // mode 0
  elmpout1,
  ecsqfpos,
  elmpout2,
  lumpout1,
  csqfposr,
  lumpout2,
  cmofposr,
};

// One choice of an input's first byte: the step and the file of its lake
// directory that takes the rest of the input. With overlay the input is
// laid over the start of the file as the step found it (for a table longer
// than the inputs), otherwise it is the whole file.
// Inputs that would make a step do the same work for very many days (the
// fuzzer would spend its time there) are passed over: see Choice::bound.
enum class Bound {
  none,
  // A basin header file whose plot start (record 7) and forecast end
  // (record 6) bound the days the step writes, one record a day.
  headerperiod,
  // cmofposr_'s <lake>ALL.MET, which grows to hold every day from its first
  // day to the day before the forecast start (1 June 2020 in its lake).
  allmetfirst,
  // cmofposr_'s BSNNM, whose forecast start (record 5) decides how far
  // <lake>ALL.MET (first day 1 May 2020 in its lake) grows.
  allmetgrowth,
};

struct Choice {
  Step step;
  const char* file;
  bool overlay = false;
  // Inputs that give more than longestperiod days of such work are passed
  // over (a date outside the calendar is refused at once, and is run).
  Bound bound = Bound::none;
};

inline constexpr int32_t longestperiod = 4000;

// The choices of each target.
// datename_: the list of year files and the year file it names.
inline constexpr Choice datenamechoices[] = {{Step::datename, "DATENAME.LIS"},
                                             {Step::datename, "DAT11950.INT"}};
// cpffsrom_ (mode 0): the evaporation model's parameter file and what
// decides the run period written into it.
inline constexpr Choice evpparamchoices[] = {{Step::cpffsrom, "EVPPARAM.SUP"},
                                             {Step::cpffsrom, "EBSNNM"},
                                             {Step::cpffsrom, "DATEFILE.INT"},
                                             {Step::cpffsrom, "SUPMD.CLM", true}};
// The evaporation pass's outlook steps: the year's evaporation output, the
// per-year tables and the year list, the provisional evaporation of the
// lead-in days.
inline constexpr Choice evapchoices[] = {{Step::elmpout1, "ZSEV1950.INT"},
                                         {Step::elmpout1, "DATEFILE.INT"},
                                         {Step::elmpout1, "EBSNNM"},
                                         {Step::elmpout2, "ESTOTL1950.INT"},
                                         {Step::elmpout2, "ZSEVAPPR.SUP"},
                                         {Step::elmpout2, "YEARFILE.INT"},
                                         {Step::elmpout2, "EBSNNM"}};
// The runoff pass's outlook steps: the forecast length, the lake-wide
// runoff summary, the year's evaporation output, the areas, the per-year
// tables, the year list, the monthly quantile tables, the climatological
// meteorology of the lake and of a land subbasin (longer than the inputs:
// laid over their start, which holds the scenario days).
inline constexpr Choice runoffchoices[] = {{Step::lumpout1, "LENGTH.SUP"},
                                           {Step::lumpout1, "SUPALL.SUM"},
                                           {Step::lumpout1, "ZSEV1950.INT"},
                                           {Step::lumpout1, "AREA.SUP"},
                                           {Step::lumpout1, "DATEFILE.INT"},
                                           {Step::lumpout1, "BSNNM"},
                                           {Step::lumpout2, "LENGTH.SUP"},
                                           {Step::lumpout2, "FCSTBL1950.INT"},
                                           {Step::lumpout2, "RUNQUANT.SUP"},
                                           {Step::lumpout2, "NBSQUANT.SUP"},
                                           {Step::lumpout2, "YEARFILE.INT"},
                                           {Step::lumpout2, "STOOTL1950.INT"},
                                           {Step::lumpout2, "SUPALL.SUM"},
                                           {Step::lumpout2, "BSNNM"},
                                           {Step::lumpout1, "SUP00.CLM", true},
                                           {Step::lumpout1, "SUP01.CLM", true}};
// The climatological quantile outlooks of both passes: the daily quantile
// tables (longer than the inputs: laid over their start) and the header
// files whose plot start and forecast end bound the output. Slower than the
// others: each input writes a day's record for every day of the period it
// gives.
inline constexpr Choice quantilechoices[] = {{Step::csqfposr, "STOQUANT.SUP", true},
                                             {Step::csqfposr, "BSNNM", false, Bound::headerperiod},
                                             {Step::ecsqfpos, "EVPQUANT.SUP", true},
                                             {Step::ecsqfpos, "EBSNNM", false, Bound::headerperiod}};
// cmofposr_: the lumped meteorology, the subbasins' provisional and
// climatological meteorology, the scenario start, the areas, the header.
inline constexpr Choice cmofposrchoices[] = {{Step::cmofposr, "SUPALL.MET", false, Bound::allmetfirst},
                                             {Step::cmofposr, "SUP01.PRV"},
                                             {Step::cmofposr, "SUP02.CLM"},
                                             {Step::cmofposr, "DATEFILE.INT"},
                                             {Step::cmofposr, "AREA.SUP"},
                                             {Step::cmofposr, "BSNNM", false, Bound::allmetgrowth}};

// Runs the step of choices[data[0] % size] with the rest of the input as
// the file; the entry point's status (-1 for an empty input).
int32_t run(std::span<const Choice> choices, const uint8_t* data, std::size_t size);

// The bytes of a file of a step's directory as the chain left them.
const std::string& original(Step step, const std::string& file);

// Seeds of a target: for every choice k, byte k and the file as the chain
// left it (its first bytes for an overlay), named after the step and file.
std::vector<testsupport::fuzz::Seed> seeds(std::span<const Choice> choices, std::size_t overlaybytes = 512);

}  // namespace kelvad2fuzz
