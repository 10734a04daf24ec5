// The lake tree of the tarvplot target and its seeds: St. Clair with a
// three-month outlook from 1 April 2015, written once below a folder.
#pragma once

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

// The five outlook tables, in the order of TDataInterval.
inline constexpr const char* tables[5] = {"OTLKDALY.PRN", "OTLKWKLY.PRN", "OTLKQMON.PRN",
                                          "OTLKMNTH.PRN", "OTLKYEAR.PRN"};

}  // namespace tarvplotlake
