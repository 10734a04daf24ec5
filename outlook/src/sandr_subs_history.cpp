// Module sandr_subs, history: the daily series of the historical period from
// the readers and the lake-level history.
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

// ---- History -------------------------------------------------------------------------

float mm2cms(float mm, float area, float seconds) { return area * (mm / 1000.0f) / seconds; }

namespace {

// Every history array has this many rows, whatever the window's length; rows past the window keep
// the missing marker.
constexpr std::size_t histrows = maxhistdays;

// A reader's value, or the history's missing marker for the reader's.
float fromreader(float v) { return v < basin::datafiles::missingbelow ? missingvalue : v; }


// The common run of the history routines: the work array out blank (cols
// columns), the range checked against it, then read(table) with the
// reader's table of start..end (width columns) into work; false after a
// failure, its messages and traceback line (name...) sent.
template <class Read>
bool histread(int32_t start, int32_t end, std::vector<float>& out, std::size_t cols, std::string_view name,
              std::vector<float>& work, std::size_t width, Read&& read) {
  // out is blanked before the range check, so a failed call still leaves a full-size array of
  // missing values.
  out.assign(histrows * cols, missingvalue);
  // The difference is taken in 64 bits so extreme day numbers cannot overflow. A window of exactly
  // maxhistdays passes and one more day fails; an empty window (end < start) passes.
  if (int64_t{end} - start + 1 > maxhistdays) {
    report("SANDOR: Too many days of historical data requested in " + std::string(name) + "()");
    traceback(std::string(name) + "...");
    return false;
  }
  // width may exceed cols: HistTPc reads 4 columns and keeps 3, HistLandAir reads 3 and keeps 1.
  work.assign(histrows * width, 0.0f);
  read(readdata::Table(work, width));
  // The reader has already reported its own failure, so only this routine's traceback line is
  // added.
  if (failed()) {
    traceback(std::string(name) + "...");
    return false;
  }
  return true;
}

// Rows of a window start..end (0 when empty).
std::size_t windowrows(int32_t start, int32_t end) {
  // For example, 10..12 gives 3 rows, and 10..9 gives 0.
  return end < start ? 0 : static_cast<std::size_t>(end - start + 1);
}

}  // namespace

// The fourth column the reader fills is never copied out.
void histtpc(int32_t start, int32_t end, std::vector<float>& hdlytpc, std::string_view basis) {
  std::vector<float> work;
  if (!histread(start, end, hdlytpc, 3, "HistTPc", work, 4, [&](readdata::Table t) {
        // The flag is set on the reader's state just before readmet2 runs.
        readdata::state.rd_fillmetmissing = true;
        readdata::readmet2(start, end, t, state.bsn, basis, fcstutil::state.thislakedir);
      })) {
    return;
  }
  for (std::size_t k = 0; k < windowrows(start, end); ++k) {
    for (std::size_t c = 0; c < 3; ++c) hdlytpc[k * 3 + c] = fromreader(work[k * 4 + c]);
  }
}

void histrun(int32_t start, int32_t end, std::vector<float>& hdlyrun) {
  std::vector<float> work;
  if (!histread(start, end, hdlyrun, 6, "HistRun", work, 6, [&](readdata::Table t) {
        readdata::readrun2(start, end, t, state.bsn, "ALL", fcstutil::state.thislakedir);
      })) {
    return;
  }
  // Both arrays are 6 columns wide and row-major, so the window's rows copy as one flat run of
  // rows × 6 values.
  for (std::size_t i = 0; i < windowrows(start, end) * 6; ++i) hdlyrun[i] = fromreader(work[i]);
}

void histevp(int32_t start, int32_t end, std::vector<float>& hdlyevp) {
  std::vector<float> work;
  if (!histread(start, end, hdlyevp, 16, "HistEvp", work, 16, [&](readdata::Table t) {
        readdata::readevpchoose(start, end, t, state.bsn, fcstutil::state.thislakedir);
      })) {
    return;
  }
  for (std::size_t k = 0; k < windowrows(start, end); ++k) {
    float* row = hdlyevp.data() + k * 16;
    for (std::size_t c = 0; c < 16; ++c) row[c] = fromreader(work[k * 16 + c]);
    // Cloud and ice cover as fractions.
    if (present(row[5])) row[5] = row[5] / 100.0f;
    // The present check keeps the missing marker from being scaled. maphistory turns both columns
    // back into percent.
    if (present(row[13])) row[13] = row[13] / 100.0f;
  }
}

void histlandair(int32_t start, int32_t end, std::vector<float>& hdlyldair) {
  std::vector<float> work;
  if (!histread(start, end, hdlyldair, 1, "HistLandAir", work, 3, [&](readdata::Table t) {
        readdata::state.rd_fillmetmissing = true;
        readdata::readlandmet(start, end, t, state.bsn, fcstutil::state.thislakedir);
      })) {
    return;
  }
  for (std::size_t k = 0; k < windowrows(start, end); ++k) {
    const float t1 = work[k * 3];
    const float t2 = work[k * 3 + 1];
    // A day gets the mean of the reader's first two columns only when both pass -99.98: 5 and 7
    // give 6, while 5 and -99.99 give missing. The third column is ignored.
    hdlyldair[k] = t1 > -99.98f && t2 > -99.98f ? (t1 + t2) / 2.0f : missingvalue;
  }
}

void histlft() {
  auto& s = state;
  // The array is blanked first, so every early return, including the one outside level mode,
  // leaves it all missing.
  s.hdlylft.assign(histrows * 4, missingvalue);
  if (!s.levelmode) return;
  LftFile lft;
  // A file that cannot be opened returns quietly and leaves the array blank. Read errors are
  // reported, and readhistory's failed() check then stops the run.
  if (!lft.load(lakefile(fcstutil::lfthistoryfile(s.bsn)))) return;
  // dlyhiststart and dlyhistend must already be set, which readhistorydata does before calling
  // here.
  if (lft.first > s.dlyhiststart || lft.last < s.dlyhistend) {
    report(prefixed(lft.path + " does not contain data for the required period!"));
    return;
  }
  if (!lft.heading()) return;
  // Every day of the file is read in turn, so a bad line even outside the window stops the loop.
  for (int32_t day = lft.first; day <= lft.last; ++day) {
    float v[4];
    if (!lft.day(day, v)) return;
    if (day < s.OutStart || day >= s.FcStrt) continue;
    // For example, with OutStart 1000, day 1002 fills row 2, starting at offset 8.
    float* row = s.hdlylft.data() + static_cast<std::size_t>(day - s.OutStart) * 4;
    row[0] = v[0] > -999.0f ? v[0] : missingvalue;
    row[1] = v[1] > -999.0f ? v[1] : missingvalue;
    row[2] = v[2] > -999.0f ? v[2] : missingvalue;
    row[3] = v[3] > -99999.0f ? v[3] / 100.0f : missingvalue;
  }
}

// d counts from dlyhiststart (d = 1 on that day). With dlyhiststart 1000 and OutStart 1005, day
// 1005 reads history row k = 0 and writes hist column d = 6.
void maphistory() {
  auto& s = state;
  // Days before OutStart stay missing.
  std::fill(s.dlyhist.begin(), s.dlyhist.end(), missingvalue);
  for (int32_t day = s.OutStart; day < s.FcStrt; ++day) {
    const auto k = static_cast<std::size_t>(day - s.OutStart);
    const int32_t d = day - s.dlyhiststart + 1;
    const float* run = s.hdlyrun.data() + k * 6;
    const float* tpc = s.hdlytpc.data() + k * 3;
    const float* evp = s.hdlyevp.data() + k * 16;
    const float* lft = s.hdlylft.data() + k * 4;
    auto set = [&](int32_t v, float x) { s.hist(v, d) = x; };
    auto all = [](std::initializer_list<float> xs) {
      return std::all_of(xs.begin(), xs.end(), [](float x) { return present(x); });
    };

    // Variable 4 is v1 + v2 - v3, but only when all three are present.
    const float v1 = present(run[0]) ? 10.0f * run[0] * s.landtolakeratio : missingvalue;
    const float v2 = tpc[2];
    const float v3 = present(evp[0]) ? 10.0f * evp[0] : missingvalue;
    set(1, v1);
    set(2, v2);
    set(3, v3);
    set(4, all({v1, v2, v3}) ? v1 + v2 - v3 : missingvalue);
    set(5, s.hdlyldair[k]);
    // Variables 6-9 take evp[1..4], variable 10 takes evp[5] back in percent, and variables 11-17
    // take evp[6..12].
    for (int32_t v = 6; v <= 9; ++v) set(v, evp[v - 5]);
    set(10, present(evp[5]) ? evp[5] * 100.0f : missingvalue);
    for (int32_t v = 11; v <= 17; ++v) set(v, evp[v - 5]);
    // Ice cover in percent like the outlook days; heat storage in 1e17 cal.
    set(18, present(evp[13]) ? evp[13] * 100.0f : missingvalue);
    set(19, evp[15]);
    set(20, all({run[1], run[2]}) ? run[1] + run[2] : missingvalue);
    set(21, run[3]);
    set(22, run[4]);
    set(23, run[5]);
    set(24, all({run[1], run[2], run[3], run[4], run[5]})
                ? run[1] + run[2] + run[3] + run[4] + run[5]
                : missingvalue);
    set(25, lft[0]);
    set(26, lft[0]);
    set(27, lft[1]);
    set(28, lft[2]);
    set(29, lft[3]);
    // Variables 1-4 are converted with mm2cms over one day. For example, 1 mm over an area of 1e9
    // gives 1e9 × 0.001 / 86400 ≈ 11.57.
    if (s.docms) {
      for (int32_t v = 1; v <= 4; ++v) {
        float& x = s.hist(v, d);
        if (present(x)) x = mm2cms(x, s.lakearea, 86400.0f);
      }
    }
  }
}

void readhistorydata() {
  auto& s = state;
  // The readers cover OutStart..FcStrt-1, the same days maphistory walks.
  const int32_t end = s.FcStrt - 1;
  histtpc(s.OutStart, end, s.hdlytpc, s.basis);
  if (failed()) return;
  progress(13);
  histrun(s.OutStart, end, s.hdlyrun);
  if (failed()) return;
  progress(16);
  histevp(s.OutStart, end, s.hdlyevp);
  if (failed()) return;
  progress(19);
  histlandair(s.OutStart, end, s.hdlyldair);
  if (failed()) return;
  progress(22);

  int32_t d = 0;
  int32_t m = 0;
  int32_t y = 0;
  vorneutil::sequencedate(d, m, y, s.FcStrt);
  if (failed()) return;
  // dlyhiststart is January 1 of the year that holds FcStrt.
  vorneutil::datesequence(1, 1, y, s.dlyhiststart);
  if (failed()) return;
  // It must be set before histlft, which checks the level file's coverage against it.
  s.dlyhistend = s.FcStrt - 1;

  histlft();
  if (failed()) return;
  progress(25);
}

void readhistory() {
  readhistorydata();
  if (failed()) return;
  // Mapping runs only after every read has succeeded.
  maphistory();
  progress(30);
}

}  // namespace sandr_subs
