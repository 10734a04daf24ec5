// The lake trees of the tarvplot and tarvhist targets and their seeds: St.
// Clair with a three-month outlook from 1 April 2015, written once below a
// folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "testsupport/outlookfiles.h"

namespace tarvplotlake {

inline testsupport::OutlookLakeSpec spec() {
  testsupport::OutlookLakeSpec s = testsupport::defaultoutlooklake();
  s.lake = "STC";
  s.fcststart = {1, 4, 2015};
  s.fcstmonths = 3;
  s.years = {1951, 1952, 1953, 1954};
  s.weights = {0.5f, 1.0f, 1.5f, 1.0f};
  return s;
}

// The tarvhist target's tree: the same with its lake-level history.
inline testsupport::OutlookLakeSpec histspec() {
  testsupport::OutlookLakeSpec s = spec();
  s.levelfiles = true;
  return s;
}

// St. Clair's land subbasins (1..7; 0 is the lake surface).
inline constexpr int subbasins = 7;

// The most history periods a load asks for: the plot page takes as many as
// the configuration's PlotHistVals, which a graph of a few hundred periods
// still shows.
inline constexpr int32_t MaxHistPeriods = 300;
// Years are the exception: a history of a century of days costs an input a
// millisecond (every reader goes over every day), and three centuries
// would take most of the target's time for no other code.
inline constexpr int32_t MaxHistYears = 100;

// The most history periods of interval di (TDataInterval's order).
inline constexpr int32_t maxhist(int di) { return di == 4 ? MaxHistYears : MaxHistPeriods; }

// The five outlook tables, in the order of TDataInterval.
inline constexpr const char* tables[5] = {"OTLKDALY.PRN", "OTLKWKLY.PRN", "OTLKQMON.PRN",
                                          "OTLKMNTH.PRN", "OTLKYEAR.PRN"};

}  // namespace tarvplotlake
