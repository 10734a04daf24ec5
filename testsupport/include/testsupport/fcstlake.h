// A lake directory for the forecast worker's model-update steps, each of
// whose paths a test chooses: whether the evaporation-model history files
// match the base date, whether the meteorology starts before the runoff
// summary, Force_Ovek.TXT, and the dates of new meteorological and lumped
// data (BSNNM records 8 and 9) against the forecast start.
//
//   testsupport::FcstLake lake;            // every file agrees: no update due
//   lake.zsevaplast = -2;                  // the history ends too early
//   lake.newmet = -30;                     // new provisional data
//   testsupport::writefcstlake(dir, lake);
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/dates.h"

namespace testsupport {

struct FcstLake {
  std::string code = "SUP";           // lake code: file names, BSNNM record 1
  std::string lakename = "SUPERIOR";  // BSNNM and EBSNNM record 1, SIMULATE line 1
  int32_t numsubbasins = 22;
  Dmy basedate{1, 1, 2020};   // record 3 of both headers
  Dmy fcststart{1, 6, 2020};  // SIMULATE and record 5
  std::vector<int32_t> years{1950, 1951, 1952};  // scenario years of SIMULATE
  // ZSEVAP.<code> from the year before the base date to the day before the
  // base date plus zsevaplast; nothing when absent.
  bool zsevap = true;
  int32_t zsevaplast = 0;
  // ZSEVAPPR.<code> from the day before the base date plus zsevapprfirst to
  // the day before the forecast start plus zsevapprlast.
  bool zsevappr = true;
  int32_t zsevapprfirst = 0;
  int32_t zsevapprlast = 0;
  // <code>01.SUM from 1 January 2010; <code>01.CLM from that day plus
  // clmfirst (negative: the meteorology starts before the summary); both to
  // the day before the forecast start. A file left out when absent.
  bool sum = true;
  bool clm = true;
  int32_t clmfirst = 0;
  bool forceovek = false;  // Force_Ovek.TXT
  // BSNNM records 8 and 9: the forecast start plus these days.
  int32_t newmet = 0;
  int32_t newlump = 0;
  int32_t descriptor = 0;  // record 2 of both headers
};

// Writes BSNNM, EBSNNM, SIMULATE and the files chosen above into dir
// (created when missing).
void writefcstlake(const std::filesystem::path& dir, const FcstLake& lake);

// The day sequence numbers the fixture's dates stand for.
int32_t basedateseq(const FcstLake& lake);
int32_t fcststartseq(const FcstLake& lake);

}  // namespace testsupport
