// Module sandr_subs, set-up checks: the lake, the forecast period of SIMULATE
// and of the basin header files, the land areas.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "basin/basinheader.h"
#include "basin/status.h"
#include "basin/datafiles.h"
#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"
#include "basin/yearfiles.h"
#include "outlook/sandr_subs.h"
#include "sandr_subs_internal.h"

namespace sandr_subs {

// ---- Set-up ----------------------------------------------------------------------

int32_t findlake(std::string_view bsn) {
  // Searches the three-letter lake names at indexes 1..11 for an exact match with the basin name;
  // lake stays -1 when none matches, and the failure is reported.
  int32_t lake = -1;
  for (int32_t k = 1; k <= 11; ++k) {
    if (fcstutil::lakename3[static_cast<std::size_t>(k)] == bsn) {
      lake = k;
      break;
    }
  }
  if (lake < 0) {
    report(prefixed("Error in lake name in file SIMULATE!"));
    return -1;
  }
  // Lakes 9..11 carry no surface area in the lake tables.
  if (!(fcstutil::digitlakearea[static_cast<std::size_t>(lake)] > 0.0f)) {
    report(prefixed("No lake surface area is known for " + std::string(bsn) + "!"));
    return -1;
  }
  return lake;
}

int32_t forecastend(int32_t fcstrt, int32_t months) {
  int32_t d = 0;
  int32_t m = 0;
  int32_t y = 0;
  vorneutil::sequencedate(d, m, y, fcstrt);
  if (failed()) return 0;
  // The end month counts the start month as the first, plus one more when the start is not a 1st.
  // Example: day 15 of month 11 with 3 months gives 11 + 3 - 1 + 1 = 14, which wraps to month 2 of
  // the next year.
  m = m + months - 1;
  if (d != 1) m = m + 1;
  while (m > 12) {
    m -= 12;
    y += 1;
  }
  int32_t end = 0;
  // Day 28 exists in every month; the adjustment then moves it to that month's last day.
  vorneutil::datesequence(28, m, y, end);
  // On a calendar failure the result is 0, and callers must check failed() instead of using it.
  if (failed()) return 0;
  vorneutil::adjusttoendofmonth(end);
  return end;
}

void readsimulate() {
  auto& s = state;
  const std::string path = lakefile("SIMULATE");
  if (!basin::paths::isfile(path)) {
    report(prefixed("Error opening file " + path));
    return;
  }
  std::string bsn;
  int32_t phsday = 0;
  int32_t phsmonth = 0;
  int32_t fcstdate = 0;
  // Start, month count and simulation years go straight into the state; the start day and month
  // and the forecast date read here are not used.
  fcstutil::readsimulatefile(bsn, s.FcStrt, phsday, phsmonth, fcstdate, s.fcstmonths,
                             s.numsimyears, s.simyears);
  if (failed()) return;
  // Capitalised and trimmed first, because findlake compares the name exactly.
  vorneutil::caps(bsn);
  s.bsn = std::string(vorneutil::trimmed(bsn));
  s.lakenumber = findlake(s.bsn);
  if (failed()) return;

  // FcEnd from BSNNM is later checked against this value, so readsimulate must run before
  // readbsnnm.
  s.computedend = forecastend(s.FcStrt, s.fcstmonths);
  if (failed()) return;
  // Widened to 64 bits before subtracting; the day count includes both the start and the end.
  if (int64_t{s.computedend} - s.FcStrt + 1 > maxotlkdays) {
    report(prefixed("Forecast length exceeds program limits: redimension"));
  }
}

namespace {

// A date record "(2I3, I5)" of a basin header file as a day sequence number.
bool headerdate(basin::File* f, int64_t record, const std::string& path, int32_t& seq) {
  basin::calendar::Dmy d;
  // A read error is reported here; a calendar failure is left in the error state, and the result
  // is false in both cases.
  if (!basin::basinheader::readdate(*f, record, d)) {
    report(prefixed("Error reading file " + path));
    return false;
  }
  vorneutil::datesequence(d.day, d.month, d.year, seq);
  return !failed();
}

// The lines " <label><dd> <Mon> <yyyy>" of a date that does not match.
void dateline(std::string_view label, int32_t seq) {
  static const basin::ff::Format fmt("(1X, A, I2, 1X, A3, 1X, I4)");
  int32_t d = 0;
  int32_t m = 0;
  int32_t y = 0;
  vorneutil::sequencedate(d, m, y, seq);
  const std::string_view month =
      m >= 1 && m <= 12 ? fcstutil::monthname3[static_cast<std::size_t>(m)] : "???";
  errorprocess::setmessage(fmt.write(label, d, month, y));
  errorprocess::passmsg();
}

void mismatch(std::string_view what, int32_t bsnnmdate, int32_t simdate) {
  report(prefixed("Forecast period in BSNNM does not match SIMULATE file!"));
  dateline("BSNNM " + std::string(what) + " date = ", bsnnmdate);
  dateline("SIMULATE " + std::string(what) + " date = ", simdate);
}

}  // namespace

void readbsnnm() {
  namespace bh = basin::basinheader;
  auto& s = state;
  const std::string path = lakefile("BSNNM");
  const int32_t unit = detail::openlakefile(path, bh::reclen, s.profile->prefix);
  if (unit < 0) return;
  basin::File* f = vorneutil::unitfile(unit);
  std::string rec;
  bh::Program program;
  // The record must both be read and parse into the subbasin count and the precipitation option.
  if (!bh::readtext(*f, bh::program, rec) || !bh::parsecountandoption(rec, program)) {
    report(prefixed("Error reading file " + path));
    return;
  }
  s.numlandsubbasins = program.numsubbasins;
  s.basis = program.precipoption;
  if (!headerdate(f, bh::fcststart, path, s.bsnnmstart)) return;
  if (!headerdate(f, bh::fcstend, path, s.FcEnd)) return;
  vorneutil::closefile(unit);
  if (failed()) return;

  // On a start mismatch this returns, so the end date is not compared and only one mismatch is
  // reported.
  if (s.bsnnmstart != s.FcStrt) {
    mismatch("start", s.bsnnmstart, s.FcStrt);
    return;
  }
  if (s.FcEnd != s.computedend) mismatch("end", s.FcEnd, s.computedend);
}

void readebsnnm() {
  auto& s = state;
  const std::string path = lakefile("EBSNNM");
  const int32_t unit = detail::openlakefile(path, basin::basinheader::reclen, s.profile->prefix);
  if (unit < 0) return;
  // Only the start date of EBSNNM is kept, for checkstarts to compare.
  if (!headerdate(vorneutil::unitfile(unit), basin::basinheader::fcststart, path, s.ebsnnmstart)) return;
  vorneutil::closefile(unit);
}

void readareas() {
  auto& s = state;
  const std::string path = lakefile("AREA." + s.bsn);
  const int32_t unit = detail::openlakefile(path, 0, s.profile->prefix);
  if (unit < 0) return;
  std::vector<float> areas;
  // Needs numlandsubbasins from readbsnnm and bsn and lakenumber from readsimulate.
  if (!basin::datafiles::readareas(*vorneutil::unitfile(unit), s.numlandsubbasins, areas)) {
    report(prefixed("Error reading file " + path));
    return;
  }
  float sum = 0.0f;
  for (const float a : areas) sum += a;
  vorneutil::closefile(unit);
  if (failed()) return;
  s.landarea = sum;
  s.lakearea = fcstutil::digitlakearea[static_cast<std::size_t>(s.lakenumber)];
  // The divisor is greater than zero here, because findlake rejects lakes without a positive
  // surface area.
  s.landtolakeratio = s.landarea / s.lakearea;
}

void checkstarts() {
  // Both starts must already have been read by readbsnnm and readebsnnm.
  if (state.bsnnmstart != state.ebsnnmstart) {
    report(prefixed("Inconsistent dates; update data to same date!"));
  }
}

}  // namespace sandr_subs
