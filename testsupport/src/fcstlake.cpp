/*
 * Writes a test forecast-lake directory from a FcstLake description. It always writes both basin
 * headers and the SIMULATE file. The lake's flags decide whether it also writes evaporation,
 * summary and climate data files and a Force_Ovek marker. Every date is derived as a day number
 * from the base date or the forecast start, so the offsets in the description count days from
 * those.
 */
#include "testsupport/fcstlake.h"

#include <fstream>

#include "basin/datafiles.h"
#include "testsupport/datafiles.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"

namespace testsupport {

namespace fs = std::filesystem;
namespace df = basin::datafiles;

int32_t basedateseq(const FcstLake& lake) { return seq(lake.basedate); }
int32_t fcststartseq(const FcstLake& lake) { return seq(lake.fcststart); }

void writefcstlake(const fs::path& dir, const FcstLake& lake) {
  fs::create_directories(dir);
  const int32_t base = basedateseq(lake), f = fcststartseq(lake);

  BasinHeader h;
  h.lakename = lake.lakename;
  h.numsubbasins = lake.numsubbasins;
  h.descriptor = lake.descriptor;
  h.basedate = lake.basedate;
  h.provend = dmyof(f - 1);
  h.fcststart = lake.fcststart;
  // The forecast runs 365 days counting both ends: a start at day number f ends at f + 364.
  h.fcstend = dmyof(f + 364);
  h.plotstart = dmyof(f - 151);
  h.newmet = dmyof(f + lake.newmet);
  h.newlump = dmyof(f + lake.newlump);
  h.lumpdate = lake.fcststart;
  writebsnnm(dir / "BSNNM", h);
  writeebsnnm(dir / "EBSNNM", h);

  Simulate sim;
  sim.lakename = lake.lakename;
  sim.fcststart = lake.fcststart;
  sim.phsday = lake.fcststart.day;
  sim.phsmonth = lake.fcststart.month;
  sim.fcstdate = dmyof(f - 1);
  sim.years = lake.years;
  writesimulate(dir / "SIMULATE", sim);

  const auto evap = [&](const std::string& name, int32_t first, int32_t last) {
    const int32_t days = last - first + 1;
    // Each evaporation day holds 16 columns, and column c of day index d is d + c/16, so d = 2
    // with c = 8 gives 2.5.
    writeevapfile(dir / name, first, realseries(days, 16, [](int32_t d, int c) { return d + c / 16.0; }));
  };
  // ZSEVAP starts 366 days before the base date, and zsevaplast counts from the day before the
  // base date, so 0 ends it there.
  if (lake.zsevap) evap("ZSEVAP." + lake.code, base - 366, base - 1 + lake.zsevaplast);
  if (lake.zsevappr) evap("ZSEVAPPR." + lake.code, base - 1 + lake.zsevapprfirst, f - 1 + lake.zsevapprlast);

  const int32_t sumfirst = seq(1, 1, 2010);
  if (lake.sum) {
    // The summary file runs from 1 Jan 2010 up to the day before the forecast start, six columns
    // per day.
    const int32_t days = f - sumfirst;
    writeintfile(dir / (lake.code + "01.SUM"), df::Kind::sum, sumfirst,
                 rawseries(days, 6, [](int32_t, int c) { return 100 * (c + 1); }));
  }
  if (lake.clm) {
    const int32_t first = sumfirst + lake.clmfirst;
    writeintfile(dir / (lake.code + "01.CLM"), df::Kind::nnclm, first,
                 rawseries(f - first, 3, [](int32_t, int c) { return c == 2 ? 200 : 100 * c - 400; }));
  }
  if (lake.forceovek) writefile(dir / "Force_Ovek.TXT", "\r\n");
}

}  // namespace testsupport
