// The lake trees of the tarvplot and tarvhist targets and their seeds: St.
// Clair with a three-month outlook from 1 April 2015, written once below a
// folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tarv/common/mytypes.h"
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

// The most history periods a load asks for, of any interval: as many as
// the configuration lets PlotHistVals ask for. Six centuries of years reach
// back to the 15th century, which the calendar and the history files' day
// numbers still hold.
inline constexpr int32_t MaxHistPeriods = tarv::MaxPlotHistVals;

// The history periods of an input, from two of its bytes: one input in
// eight (bits 4-6 of hi all set) asks for a long history, up to
// MaxHistPeriods (lo and the low 4 bits of hi); the others for up to
// ShortHistPeriods (lo), the configuration's default. Every reader goes over
// every day of the history, so that a long one costs an input a
// millisecond: the short ones keep the target at thousands of inputs a
// second, and the mutations still reach the long ones. Bit 7 of hi is left
// to the target.
inline constexpr int32_t ShortHistPeriods = 18;
inline constexpr int32_t histperiods(uint8_t lo, uint8_t hi) {
  if ((hi & 0x70) == 0x70) return (lo | (hi & 0x0f) << 8) % (MaxHistPeriods + 1);
  return lo % (ShortHistPeriods + 1);
}
// The two bytes that ask for n periods (n up to 4095).
inline std::string histbytes(int32_t n) {
  if (n <= ShortHistPeriods) return {static_cast<char>(n), '\0'};
  return {static_cast<char>(n & 0xff), static_cast<char>(0x70 | (n >> 8 & 0x0f))};
}

// The five outlook tables, in the order of TDataInterval.
inline constexpr const char* tables[5] = {"OTLKDALY.PRN", "OTLKWKLY.PRN", "OTLKQMON.PRN",
                                          "OTLKMNTH.PRN", "OTLKYEAR.PRN"};

}  // namespace tarvplotlake
