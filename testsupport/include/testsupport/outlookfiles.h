// Writers of the files the outlook programs read: the per-scenario-year
// files DLYTBL, ESTOTL, STOOTL and NBSOTL (layouts in basin/yearfiles.h), the
// lake-level files LFT<lake>PR.INT and LFT<lake><yyyy>.INT, the outlook
// weights file OTLKWGTS.<ext>, and a whole lake tree for an outlook run, for
// tests, the demo and the benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "basin/yearfiles.h"
#include "testsupport/lakefiles.h"

namespace testsupport {

// ---- Scenario-year files -----------------------------------------------------

// DLYTBL<yyyy>.INT: record 1 first and last day, then one record a day.
std::string dlytblbytes(int32_t first, int32_t last,
                        std::span<const basin::yearfiles::DlytblRecord> days);
void writedlytbl(const std::filesystem::path& p, int32_t first, int32_t last,
                 std::span<const basin::yearfiles::DlytblRecord> days);
// ESTOTL<yyyy>.INT and STOOTL<yyyy>.INT: one record a day, no header.
std::string estotlbytes(std::span<const basin::yearfiles::EstotlRecord> days);
void writeestotl(const std::filesystem::path& p, std::span<const basin::yearfiles::EstotlRecord> days);
std::string stootlbytes(std::span<const basin::yearfiles::StootlRecord> days);
void writestootl(const std::filesystem::path& p, std::span<const basin::yearfiles::StootlRecord> days);
// NBSOTL<yyyy>.INT: one float a day.
void writenbsotl(const std::filesystem::path& p, std::span<const float> days);

// The date of a day sequence number as the year files carry it.
basin::yearfiles::Date yeardate(int32_t seq);

// ---- Lake-level files -----------------------------------------------------------

struct LftDay {
  float level = 0;    // m, "(F8.2)"
  float inflow = 0;   // cms, "(F9.0)"
  float outflow = 0;  // cms, "(F9.0)"
  float fourth = 0;   // a hundred times the total basin supply, "(F9.0)"
};

// The lines of a lake-level file: two title lines, the first and the last
// day "(5X, I5, 2I3)" (year, month, day), a heading, then one line a day
// "(F8.2, 3F9.0)".
std::vector<std::string> lftlines(int32_t first, int32_t last, std::span<const LftDay> days);
void writelftfile(const std::filesystem::path& p, int32_t first, int32_t last,
                  std::span<const LftDay> days);

// ---- Outlook weights ----------------------------------------------------------------

struct OutlookWeight {
  int32_t year = 0;
  float weight = 1.0f;
};

// OTLKWGTS.<ext>: a title, a heading, then one "(I6, F10.6)" line a year.
std::vector<std::string> otlkwgtslines(std::span<const OutlookWeight> weights,
                                       std::string_view title = "Outlook weights");
void writeotlkwgts(const std::filesystem::path& p, std::span<const OutlookWeight> weights,
                   std::string_view title = "Outlook weights");

// ---- A lake tree for an outlook run ------------------------------------------------

struct OutlookLakeSpec {
  std::string lake = "STC";  // lake code: directory name, file names, SIMULATE's lake
  Dmy fcststart{15, 3, 2015};
  int32_t fcstmonths = 2;
  std::vector<int32_t> years{1951, 1952, 1953};
  std::vector<float> weights;  // empty: 1 for every year
  std::string precipoption = "LAKE";
  bool levelfiles = false;  // LFT files (history and every scenario year)
  // Every history file (met, runoff, evaporation, lake levels) covers
  // histfirst .. the day before the forecast start; 0: 1 January of the
  // year before the forecast start.
  int32_t histfirst = 0;

  // Stored history values: runoff summary (6 values), subbasin meteorology
  // (sub 0..N, 3 values), evaporation model (16 values), lake levels.
  std::function<int16_t(int32_t seq, int c)> sumvalue;
  std::function<int16_t(int32_t sub, int32_t seq, int c)> metvalue;
  std::function<float(int32_t seq, int c)> evapvalue;
  std::function<LftDay(int32_t seq)> lfthistory;
  // Scenario-year values of forecast day d (1-based).
  std::function<basin::yearfiles::DlytblRecord(int32_t year, int32_t d)> dlytbl;
  std::function<std::array<float, 16>(int32_t year, int32_t d)> estotl;
  std::function<basin::yearfiles::StootlRecord(int32_t year, int32_t d)> stootl;
  std::function<LftDay(int32_t year, int32_t d)> lftyear;
};

// Default value functions, simple enough to check by hand.
OutlookLakeSpec defaultoutlooklake();

// The forecast period of a spec (day sequence numbers): the first day and the
// last day of the month forecastmonths - 1 (or forecastmonths when the start
// is not the 1st) months later.
int32_t outlookfirst(const OutlookLakeSpec& spec);
int32_t outlooklast(const OutlookLakeSpec& spec);

// Writes the tree below top: FORECAST.CFG in top, the lake directory
// top/<lake>/ with BSNNM, EBSNNM, SIMULATE, AREA.<lake>, OTLKWGTS.<lake> and
// OTLKWGTS.MXD, the history files (<lake>ALL.SUM, <lake><nn>.CLM and .PRV for
// the lake surface and every land subbasin, ZSEVAP.<lake> and
// ZSEVAPPR.<lake>, with levelfiles LFT...PR.INT) and the files of every
// scenario year. Functions left empty take the defaults.
void writeoutlooklake(const std::filesystem::path& top, const OutlookLakeSpec& spec);
// Only the files of one scenario year.
void writeoutlookyear(const std::filesystem::path& lakedir, const OutlookLakeSpec& spec,
                      int32_t year);

}  // namespace testsupport
