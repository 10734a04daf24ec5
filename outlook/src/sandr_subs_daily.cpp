// Module sandr_subs: module state, progress texts, the set-up checks of a
// lake's control files and the daily outlook series.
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

using basin::OpenMode;
using errorprocess::failed;
using errorprocess::report;
using errorprocess::traceback;
namespace yf = basin::yearfiles;

// The one module state every routine here reads and fills; reset() returns it to a blank run with
// the SANDOR profile, and allocate() and release() manage its outlook table.
State state;

namespace {
// The SANDOR settings that reset() installs: at most 90 weights, checkweights off and a weight
// floor of zero, where the Brevik profile below has 117, on and 1e-6.
constexpr Profile sandor{
    .prefix = "SANDOR: ",
    .drivertrace = "DO_SANDOR...",
    .maxweights = 90,
    .checkweights = false,
    .weightfloor = 0.0f,
    .outputtype = sandoroutputtype,
    .callname = "SANDOR",
};
// Brevik: up to 117 weights, its reader's checks, years with weights below
// 1e-6 left out of the cumulative probabilities, totals and means only.
constexpr Profile brevik{
    .prefix = "Brevik: ",
    .drivertrace = "DO_Brevik...",
    .maxweights = 117,
    .checkweights = true,
    .weightfloor = 1.0e-6f,
    .outputtype = brevikoutputtype,
    .callname = "Brevik",
};
}  // namespace

// Both profiles are constexpr objects with static storage, so the returned references, and
// State::profile pointing at them, stay valid for the whole program.
const Profile& sandorprofile() { return sandor; }
const Profile& brevikprofile() { return brevik; }

// Construction goes through reset(), so a new State and a reset one begin alike.
State::State() { reset(); }

// Every field is first replaced by those of a State built from Blank; then the profile is set and
// each daily array is sized and filled with missingvalue.
void State::reset() {
  *this = State(Blank{});
  profile = &sandor;
  // dlyhist has numvars times maxhistdays cells and dlyotlk numvars times maxotlkdays; the hdly
  // arrays have 6, 3, 16, 1 and 4 cells per history day, the column counts that histrun, histtpc,
  // histevp, histlandair and histlft use.
  dlyhist.assign(static_cast<std::size_t>(numvars) * maxhistdays, missingvalue);
  dlyotlk.assign(static_cast<std::size_t>(numvars) * maxotlkdays, missingvalue);
  hdlyrun.assign(static_cast<std::size_t>(maxhistdays) * 6, missingvalue);
  hdlytpc.assign(static_cast<std::size_t>(maxhistdays) * 3, missingvalue);
  hdlyevp.assign(static_cast<std::size_t>(maxhistdays) * 16, missingvalue);
  hdlyldair.assign(static_cast<std::size_t>(maxhistdays), missingvalue);
  hdlylft.assign(static_cast<std::size_t>(maxhistdays) * 4, missingvalue);
}

// release() comes first, so a failed allocation leaves no table and otlkyears 0.
bool State::allocate(int32_t years) {
  release();
  // The table holds numvars × numperiods × years floats, with a negative count taken as zero.
  const std::size_t cells = static_cast<std::size_t>(numvars) * static_cast<std::size_t>(std::max(numperiods, 0)) *
                            static_cast<std::size_t>(std::max(years, 0));
  // Every cell is stored by the aggregation before it is read. A large table
  // is asked for in huge pages: it is filled once, page after page.
  constexpr std::size_t huge = std::size_t{2} << 20;
  // An empty table still asks for one float, so a null pointer can only mean the allocation
  // failed.
  const std::size_t bytes = std::max<std::size_t>(cells, 1) * sizeof(float);
  void* p = nullptr;
  // A request of 2 MiB or more is rounded up to whole 2 MiB units, since aligned_alloc wants the
  // size to be a multiple of the alignment: 3,000,000 bytes become 4,194,304. madvise is only a
  // hint, and its result is ignored.
  if (bytes >= huge) {
    p = std::aligned_alloc(huge, (bytes + huge - 1) / huge * huge);
    if (p) ::madvise(p, (bytes + huge - 1) / huge * huge, MADV_HUGEPAGE);
  } else {
    p = std::malloc(bytes);
  }
  if (!p) return false;
  // otlkdata's deleter, Free, calls std::free, which releases a block from malloc or from
  // aligned_alloc alike.
  otlkdata.reset(static_cast<float*>(p));
  otlkyears = years;
  return true;
}

void State::Free::operator()(float* p) const { std::free(p); }

// Leaves no table and a year count of zero.
void State::release() {
  otlkdata.reset();
  otlkyears = 0;
}

// ---- Messages ------------------------------------------------------------------

void progress(int32_t percent) {
  // The percent is written as three digits with leading zeros, so 7 becomes "007", and is composed
  // as a progress message. Quiet mode sends nothing.
  static const basin::ff::Format fmt("(I3.3)");
  if (fcstutil::state.quietmode) return;
  errorprocess::setmessage(basin::status::compose(basin::status::Kind::progress, fmt.write(percent)));
  errorprocess::passmsg();
}

// Maps scenario year iy of count onto 30 to 90 percent, truncated. For iy 5 of 20: 5 × 100 / 20 =
// 25, and 30 + 0.6 × 25 = 45.
int32_t yearprogress(int32_t iy, int32_t count) {
  const float pct = 30.0f + 0.6f * (static_cast<float>(iy) * 100.0f / static_cast<float>(count));
  return static_cast<int32_t>(pct);
}

void status(std::string_view text) {
  if (fcstutil::state.quietmode) return;
  errorprocess::setmessage(text);
  errorprocess::passmsg();
}

namespace detail {

std::string lakefile(std::string_view name) { return *fcstutil::lakefilepath(name); }

// The current profile's prefix, "SANDOR: " or "Brevik: ", followed by text.
std::string prefixed(std::string_view text) {
  std::string m(state.profile->prefix);
  m += text;
  return m;
}

// Returns the unit when the file opens. If opening failed with the error level already set, the
// negative unit comes back with no second message. Otherwise the failure is reported, unless
// quietmissing is set, and -1 is returned.
int32_t openlakefile(const std::string& path, std::size_t reclen, std::string_view prefix,
                     bool quietmissing) {
  const int32_t unit = vorneutil::openfile(path, OpenMode::read, reclen);
  if (unit >= 0 || failed()) return unit;
  if (!quietmissing) report(std::string(prefix) + "Error opening file " + path);
  return -1;
}

// Splits the whole file at '\n' and drops one trailing '\r' from each line. The views point into
// bytes, which must outlive them unchanged. "a\nb\n" gives "a" and "b", with no empty last line,
// while "a\n\nb" keeps the empty middle line.
bool textlines(int32_t unit, std::vector<std::string_view>& lines, std::string& bytes) {
  lines.clear();
  if (!vorneutil::unitfile(unit)->readall(bytes)) return false;
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return true;
}

// The year as format I4, for example 1987 gives "1987", which names the scenario-year files such
// as DLYTBL1987.INT.
std::string yeartag(int32_t year) {
  static const basin::ff::Format i4("(I4)");
  return i4.write(year);
}

}  // namespace detail

using detail::lakefile;
using detail::prefixed;

// ---- Options ---------------------------------------------------------------------

namespace {
bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}
}  // namespace

// Each option is cut to 280 characters, then trimmed and upper-cased. Order and count are kept, so
// work[i] comes from options[i].
std::vector<std::string> optiontexts(std::span<const std::string> options) {
  constexpr std::size_t worklength = 280;
  std::vector<std::string> work;
  work.reserve(options.size());
  for (const std::string& e : options) {
    std::string w(vorneutil::trimmed(std::string_view(e).substr(0, std::min(e.size(), worklength))));
    vorneutil::caps(w);
    work.push_back(std::move(w));
  }
  return work;
}

// Both flags are assigned on every call, so nothing carries over from an earlier run. The tests
// are substring tests, so "LEVELS" also turns on level mode.
void optionmodes(const std::vector<std::string>& work) {
  auto& s = state;
  s.levelmode = std::any_of(work.begin(), work.end(), [](const std::string& w) {
    return contains(w, "MIXED") || contains(w, "LEVEL");
  });
  s.docms = std::any_of(work.begin(), work.end(),
                        [](const std::string& w) { return contains(w, "CMS"); });
}

// FORECAST.CFG is read before matching. An element matches lake k when its first three characters
// equal lakename3[k] for k from 1 to 8. When several elements match, the last one wins. Lake k's
// directory is cfgdirs[k - 1].
void optionlake(const std::vector<std::string>& work) {
  fcstutil::readcfgfile("..\\FORECAST.CFG");
  if (failed()) return;
  int32_t lake = 0;
  for (const std::string& w : work) {
    for (int32_t k = 1; k <= 8; ++k) {
      if (std::string_view(w).substr(0, 3) == fcstutil::lakename3[static_cast<std::size_t>(k)]) {
        lake = k;
      }
    }
  }
  if (lake == 0) {
    report(" No lake specified when calling " + std::string(state.profile->callname) + ".");
    return;
  }
  const std::string& dir = fcstutil::state.cfgdirs[static_cast<std::size_t>(lake - 1)];
  if (vorneutil::trimlen(dir) == 0) {
    // The lake code is padded to 20 characters in the message.
    std::string code(fcstutil::lakename3[static_cast<std::size_t>(lake)]);
    code.resize(20, ' ');
    report(" No entry in FORECAST.CFG for " + code + "!");
    return;
  }
  fcstutil::state.thislakedir = dir;
}

// Works on the raw options rather than optiontexts, and needs the whole stripped element to be
// exactly QUIET, unlike the substring tests of the other options. Clearing the mode first keeps a
// previous run's setting from remaining.
void optionquiet(std::span<const std::string> options) {
  fcstutil::state.quietmode = false;
  for (const std::string& e : options) {
    std::string w(vorneutil::stripped(e));
    vorneutil::caps(w);
    if (w == "QUIET") fcstutil::state.quietmode = true;
  }
}

// ---- Set-up ----------------------------------------------------------------------

int32_t findlake(std::string_view bsn) {
  // An exact search of lakename3[1..11], where the first match wins. The negated test on the area
  // also rejects NaN, so a lake that passes has a positive area for readareas to divide by.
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

// Adds months - 1 to the start month, plus one more month when the start is not the first of a
// month, then wraps into later years. For a start on 15 March with 6 months: 3 + 5 + 1 = 9,
// September. For 1 November with 3 months: 13, which wraps to January of the next year. The 28th,
// which every month has, gives a valid date to hand to adjusttoendofmonth.
int32_t forecastend(int32_t fcstrt, int32_t months) {
  int32_t d = 0;
  int32_t m = 0;
  int32_t y = 0;
  vorneutil::sequencedate(d, m, y, fcstrt);
  if (failed()) return 0;
  m = m + months - 1;
  if (d != 1) m = m + 1;
  while (m > 12) {
    m -= 12;
    y += 1;
  }
  int32_t end = 0;
  vorneutil::datesequence(28, m, y, end);
  if (failed()) return 0;
  vorneutil::adjusttoendofmonth(end);
  return end;
}

// The existence check comes first so that a missing SIMULATE gets this message. The lake name is
// upper-cased and trimmed before findlake searches for it.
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
  fcstutil::readsimulatefile(bsn, s.FcStrt, phsday, phsmonth, fcstdate, s.fcstmonths,
                             s.numsimyears, s.simyears);
  if (failed()) return;
  vorneutil::caps(bsn);
  s.bsn = std::string(vorneutil::trimmed(bsn));
  s.lakenumber = findlake(s.bsn);
  if (failed()) return;

  s.computedend = forecastend(s.FcStrt, s.fcstmonths);
  if (failed()) return;
  // The length is computed in 64 bits so the difference cannot overflow. Too long a forecast is
  // reported, but FcStrt and computedend stay set.
  if (int64_t{s.computedend} - s.FcStrt + 1 > maxotlkdays) {
    report(prefixed("Forecast length exceeds program limits: redimension"));
  }
}

namespace {

// A date record "(2I3, I5)" of a basin header file as a day sequence number.
bool headerdate(basin::File* f, int64_t record, const std::string& path, int32_t& seq) {
  basin::calendar::Dmy d;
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

// One report, then the BSNNM date and the SIMULATE date on lines of their own.
void mismatch(std::string_view what, int32_t bsnnmdate, int32_t simdate) {
  report(prefixed("Forecast period in BSNNM does not match SIMULATE file!"));
  dateline("BSNNM " + std::string(what) + " date = ", bsnnmdate);
  dateline("SIMULATE " + std::string(what) + " date = ", simdate);
}

}  // namespace

// Takes the number of land subbasins and the precipitation option from the program record, and the
// forecast start and end from their date records. The start must equal SIMULATE's FcStrt, and the
// end must equal the end forecastend computed. A start mismatch returns before the end is
// compared.
void readbsnnm() {
  namespace bh = basin::basinheader;
  auto& s = state;
  const std::string path = lakefile("BSNNM");
  const int32_t unit = detail::openlakefile(path, bh::reclen, s.profile->prefix);
  if (unit < 0) return;
  basin::File* f = vorneutil::unitfile(unit);
  std::string rec;
  bh::Program program;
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

  if (s.bsnnmstart != s.FcStrt) {
    mismatch("start", s.bsnnmstart, s.FcStrt);
    return;
  }
  if (s.FcEnd != s.computedend) mismatch("end", s.FcEnd, s.computedend);
}

// Only the start date is read; checkstarts later compares it with BSNNM's.
void readebsnnm() {
  auto& s = state;
  const std::string path = lakefile("EBSNNM");
  const int32_t unit = detail::openlakefile(path, basin::basinheader::reclen, s.profile->prefix);
  if (unit < 0) return;
  if (!headerdate(vorneutil::unitfile(unit), basin::basinheader::fcststart, path, s.ebsnnmstart)) return;
  vorneutil::closefile(unit);
}

// The land area is the sum of the subbasin areas in AREA.<bsn>. The lake area comes from the lake
// table by the number findlake found. maphistory scales runoff by their ratio.
void readareas() {
  auto& s = state;
  const std::string path = lakefile("AREA." + s.bsn);
  const int32_t unit = detail::openlakefile(path, 0, s.profile->prefix);
  if (unit < 0) return;
  std::vector<float> areas;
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
  s.landtolakeratio = s.landarea / s.lakearea;
}

void checkstarts() {
  if (state.bsnnmstart != state.ebsnnmstart) {
    report(prefixed("Inconsistent dates; update data to same date!"));
  }
}

// ---- History -------------------------------------------------------------------------

float mm2cms(float mm, float area, float seconds) { return area * (mm / 1000.0f) / seconds; }

namespace {

// Every history work array has maxhistdays rows, whatever the length of the window read.
constexpr std::size_t histrows = maxhistdays;

// A reader's value, or the history's missing marker for the reader's.
float fromreader(float v) { return v < basin::datafiles::missingbelow ? missingvalue : v; }

bool present(float v) { return v > presentabove; }

// The common start of the history routines: the work array blank, the
// range checked against it.
bool histstart(int32_t start, int32_t end, std::vector<float>& out, std::size_t cols,
               std::string_view name) {
  // The array is blanked before the range check, so an over-long request still leaves a full array
  // of missing values. The day count is computed in 64 bits.
  out.assign(histrows * cols, missingvalue);
  if (int64_t{end} - start + 1 > maxhistdays) {
    report("SANDOR: Too many days of historical data requested in " + std::string(name) + "()");
    traceback(std::string(name) + "...");
    return false;
  }
  return true;
}

// Rows of a window start..end (0 when empty).
std::size_t windowrows(int32_t start, int32_t end) {
  // For example, start 100 and end 109 give 10 rows, and end 99 gives 0.
  return end < start ? 0 : static_cast<std::size_t>(end - start + 1);
}

}  // namespace

// The reader returns four columns per day, of which the first three are kept.
void histtpc(int32_t start, int32_t end, std::vector<float>& hdlytpc, std::string_view basis) {
  if (!histstart(start, end, hdlytpc, 3, "HistTPc")) return;
  readdata::state.rd_fillmetmissing = true;
  std::vector<float> work(histrows * 4);
  readdata::readmet2(start, end, readdata::Table(work, 4), state.bsn, basis,
                     fcstutil::state.thislakedir);
  if (failed()) {
    traceback("HistTPc...");
    return;
  }
  for (std::size_t k = 0; k < windowrows(start, end); ++k) {
    for (std::size_t c = 0; c < 3; ++c) hdlytpc[k * 3 + c] = fromreader(work[k * 4 + c]);
  }
}

// The six columns are kept as they are, so the row-major copy can run over one flat index.
void histrun(int32_t start, int32_t end, std::vector<float>& hdlyrun) {
  if (!histstart(start, end, hdlyrun, 6, "HistRun")) return;
  std::vector<float> work(histrows * 6);
  readdata::readrun2(start, end, readdata::Table(work, 6), state.bsn, "ALL",
                     fcstutil::state.thislakedir);
  if (failed()) {
    traceback("HistRun...");
    return;
  }
  for (std::size_t i = 0; i < windowrows(start, end) * 6; ++i) hdlyrun[i] = fromreader(work[i]);
}

// Columns 5 and 13 are divided by 100 only when present, so missing markers stay as they are;
// maphistory multiplies them back.
void histevp(int32_t start, int32_t end, std::vector<float>& hdlyevp) {
  if (!histstart(start, end, hdlyevp, 16, "HistEvp")) return;
  std::vector<float> work(histrows * 16);
  readdata::readevpchoose(start, end, readdata::Table(work, 16), state.bsn,
                          fcstutil::state.thislakedir);
  if (failed()) {
    traceback("HistEvp...");
    return;
  }
  for (std::size_t k = 0; k < windowrows(start, end); ++k) {
    float* row = hdlyevp.data() + k * 16;
    for (std::size_t c = 0; c < 16; ++c) row[c] = fromreader(work[k * 16 + c]);
    // Cloud and ice cover as fractions.
    if (present(row[5])) row[5] = row[5] / 100.0f;
    if (present(row[13])) row[13] = row[13] / 100.0f;
  }
}

// The day's value is the mean of the first two of the reader's three columns. It is missing when
// either is at or below -99.98.
void histlandair(int32_t start, int32_t end, std::vector<float>& hdlyldair) {
  if (!histstart(start, end, hdlyldair, 1, "HistLandAir")) return;
  readdata::state.rd_fillmetmissing = true;
  std::vector<float> work(histrows * 3);
  readdata::readlandmet(start, end, readdata::Table(work, 3), state.bsn,
                        fcstutil::state.thislakedir);
  if (failed()) {
    traceback("HistLandAir...");
    return;
  }
  for (std::size_t k = 0; k < windowrows(start, end); ++k) {
    const float t1 = work[k * 3];
    const float t2 = work[k * 3 + 1];
    hdlyldair[k] = t1 > -99.98f && t2 > -99.98f ? (t1 + t2) / 2.0f : missingvalue;
  }
}

// MIC, HUR and GEO share the file LFTMHU; any other lake uses "LFT" followed by its code.
std::string lftname(std::string_view bsn) {
  if (bsn == "MIC" || bsn == "HUR" || bsn == "GEO") return "LFTMHU";
  return "LFT" + std::string(bsn);
}

namespace {

// A lake-level file: lines 1-2 titles, 3 and 4 the first and the last day
// "(5X, I5, 2I3)", 5 a heading, then one line a day "(F8.2, 3F9.0)".
struct LftFile {
  std::string path;
  std::string bytes;
  std::vector<std::string_view> lines;
  int32_t first = 0;
  int32_t last = 0;

  // Opens and reads the file whole and its period (lines 3 and 4). False
  // with nothing reported when the file cannot be opened, or after a failure
  // (errorlevel).
  bool load(const std::string& p) {
    static const basin::ff::Format datefmt("(5X, I5, 2I3)");
    path = p;
    const int32_t unit = detail::openlakefile(path, 0, state.profile->prefix, true);
    if (unit < 0) return false;
    if (!detail::textlines(unit, lines, bytes)) return readerror();
    vorneutil::closefile(unit);
    if (failed()) return false;
    int32_t y = 0;
    int32_t m = 0;
    int32_t d = 0;
    if (lines.size() < 4 || !datefmt.read(lines[2], &y, &m, &d)) return readerror();
    vorneutil::datesequence(d, m, y, first);
    if (failed()) return false;
    if (!datefmt.read(lines[3], &y, &m, &d)) return readerror();
    vorneutil::datesequence(d, m, y, last);
    return !failed();
  }

  // Skips line 5, the heading of the days.
  bool heading() { return lines.size() >= 5 || readerror(); }

  // The values of day seq: level, inflow, outflow and the fourth value.
  bool day(int32_t seq, float (&v)[4]) {
    static const basin::ff::Format dayfmt("(F8.2, 3F9.0)");
    // Day seq is on line index seq - first + 5, so the first day is the sixth line. With first
    // 1000, seq 1002 is at index 7. A day before first or beyond the last line is a read error.
    const int64_t i = int64_t{seq} - first + 5;
    if (i < 5 || i >= static_cast<int64_t>(lines.size()) ||
        !dayfmt.read(lines[static_cast<std::size_t>(i)], &v[0], &v[1], &v[2], &v[3])) {
      return readerror();
    }
    return true;
  }

  bool readerror() {
    report(prefixed("Error reading file " + path));
    return false;
  }
};

}  // namespace

// The array is blanked even outside level mode, so maphistory then reads only missing values.
void histlft() {
  auto& s = state;
  s.hdlylft.assign(histrows * 4, missingvalue);
  if (!s.levelmode) return;
  LftFile lft;
  if (!lft.load(lakefile(lftname(s.bsn) + "PR.INT"))) return;
  // The file must cover dlyhiststart to dlyhistend, which readhistorydata sets before calling
  // this.
  if (lft.first > s.dlyhiststart || lft.last < s.dlyhistend) {
    report(prefixed(lft.path + " does not contain data for the required period!"));
    return;
  }
  if (!lft.heading()) return;
  // Every line of the file is parsed in order, so a bad line anywhere stops the read. Only days
  // from OutStart to FcStrt - 1 are stored, at row day - OutStart.
  for (int32_t day = lft.first; day <= lft.last; ++day) {
    float v[4];
    if (!lft.day(day, v)) return;
    if (day < s.OutStart || day >= s.FcStrt) continue;
    float* row = s.hdlylft.data() + static_cast<std::size_t>(day - s.OutStart) * 4;
    row[0] = v[0] > -999.0f ? v[0] : missingvalue;
    row[1] = v[1] > -999.0f ? v[1] : missingvalue;
    row[2] = v[2] > -999.0f ? v[2] : missingvalue;
    // The fourth value is divided by 100 and is missing at or below -99999; the other three are
    // missing at or below -999.
    row[3] = v[3] > -99999.0f ? v[3] / 100.0f : missingvalue;
  }
}

// Each history day from OutStart to FcStrt - 1 is read from row k = day - OutStart of the hdly
// arrays and stored in hist column d = day - dlyhiststart + 1.
void maphistory() {
  auto& s = state;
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

    // Any missing input leaves the derived value missing. Variable 4 is formed only when variables
    // 1, 2 and 3 are all present.
    const float v1 = present(run[0]) ? 10.0f * run[0] * s.landtolakeratio : missingvalue;
    const float v2 = tpc[2];
    const float v3 = present(evp[0]) ? 10.0f * evp[0] : missingvalue;
    set(1, v1);
    set(2, v2);
    set(3, v3);
    set(4, all({v1, v2, v3}) ? v1 + v2 - v3 : missingvalue);
    set(5, s.hdlyldair[k]);
    // Variables 6 to 9 come from evp columns 1 to 4, and 11 to 17 from columns 6 to 12. Variable
    // 10 turns the cloud fraction back into percent.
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
    // In CMS mode variables 1 to 4 are converted after variable 4 has been formed in millimetres.
    // For example, 8.64 mm over an area of 1e6 in a day gives 1e6 × 0.00864 / 86400 = 0.1.
    if (s.docms) {
      for (int32_t v = 1; v <= 4; ++v) {
        float& x = s.hist(v, d);
        if (present(x)) x = mm2cms(x, s.lakearea, 86400.0f);
      }
    }
  }
}

// Each reader covers OutStart to the day before the forecast start, with a progress step after
// each one.
void readhistorydata() {
  auto& s = state;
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

  // dlyhiststart is 1 January of FcStrt's year. It and dlyhistend must be set before histlft,
  // which checks the LFT file against them.
  int32_t d = 0;
  int32_t m = 0;
  int32_t y = 0;
  vorneutil::sequencedate(d, m, y, s.FcStrt);
  if (failed()) return;
  vorneutil::datesequence(1, 1, y, s.dlyhiststart);
  if (failed()) return;
  s.dlyhistend = s.FcStrt - 1;

  histlft();
  if (failed()) return;
  progress(25);
}

// The history is mapped only after every file has been read without failure.
void readhistory() {
  readhistorydata();
  if (failed()) return;
  maphistory();
  progress(30);
}

// ---- Scenario years -------------------------------------------------------------------

namespace {

// Counts FcStrt to FcEnd inclusive, and 0 when the end comes before the start.
int32_t forecastdays() { return std::max(0, state.FcEnd - state.FcStrt + 1); }

// Reads records 1..count of a scenario-year file in one call. On a short
// file, tells whether record 1 at least was there (the period checks come
// before the read message).
bool readyearfile(basin::File* f, int64_t count, std::vector<unsigned char>& buf, bool& first) {
  // All records are read in one call. If that fails, record 1 is read alone so the caller can tell
  // a file of the wrong period from a short one.
  buf.resize(static_cast<std::size_t>(count) * f->reclen());
  if (f->readrecs(1, count, buf.data())) {
    first = true;
    return true;
  }
  first = f->readrecs(1, 1, buf.data());
  return false;
}

// Record 1 of ESTOTL and STOOTL carries FcStrt's date.
bool startsonfcstrt(const unsigned char* rec) {
  // Day, month and year are little-endian 16-bit integers at bytes 0, 2 and 4 of the record.
  int32_t d = 0;
  int32_t m = 0;
  int32_t y = 0;
  vorneutil::sequencedate(d, m, y, state.FcStrt);
  return basin::getle<int16_t>(rec, 0) == d && basin::getle<int16_t>(rec, 2) == m &&
         basin::getle<int16_t>(rec, 4) == y;
}

void notatstart(const std::string& path) {
  report(prefixed(path + " does not start on the forecast start date!"));
}

// The file of a scenario year, read whole; nullptr-free result only when
// every record is there and the first passes check.
template <class Check, class Fail>
bool loadyearfile(const std::string& path, std::size_t reclen, int64_t count,
                  std::vector<unsigned char>& buf, Check check, Fail periodfail) {
  // The period check on record 1 comes before the read message, so a file of another period gets
  // the period message even when it is also short.
  const int32_t unit = detail::openlakefile(path, reclen, state.profile->prefix);
  if (unit < 0) return false;
  bool first = false;
  const bool all = readyearfile(vorneutil::unitfile(unit), count, buf, first);
  if (first && !check(buf.data())) {
    periodfail();
    return false;
  }
  if (!all) {
    report(prefixed("Error reading file " + path));
    return false;
  }
  vorneutil::closefile(unit);
  return !failed();
}

}  // namespace

void readdlytbl(std::string_view tag) {
  auto& s = state;
  const std::string path = lakefile("DLYTBL" + std::string(tag) + ".INT");
  const int32_t nd = forecastdays();
  std::vector<unsigned char> buf;
  // nd + 1 records are read: record 1 is the header, and day d is record d + 1, at offset d ×
  // length. The header must start on FcStrt and reach at least FcEnd.
  const bool ok = loadyearfile(
      path, yf::DlytblRecord::length, int64_t{nd} + 1, buf,
      [&](const unsigned char* rec) {
        const auto h = yf::DlytblHeader::decode(rec);
        return h.firstday == s.FcStrt && h.lastday >= s.FcEnd;
      },
      [&] { report(prefixed("Data period in " + path + " incompatible for forecast!")); });
  if (!ok) return;
  for (int32_t d = 1; d <= nd; ++d) {
    const auto r = yf::DlytblRecord::decode(buf.data() + static_cast<std::size_t>(d) * yf::DlytblRecord::length);
    const float values[4] = {r.runoff, r.precip, r.evap, r.nbs};
    for (int32_t v = 1; v <= 4; ++v) {
      const float x = values[v - 1];
      // Values above -999 are stored, converted to flow over the lake area in CMS mode; the others
      // stay missing from the clearing in readscenarioyear.
      if (x > -999.0f) s.otlk(v, d) = s.docms ? mm2cms(x, s.lakearea, 86400.0f) : x;
    }
    // A day without air temperatures keeps its mean missing.
    if (r.mintemp > -999.0f && r.maxtemp > -999.0f) s.otlk(5, d) = (r.mintemp + r.maxtemp) / 2.0f;
  }
}

void readestotl(std::string_view tag) {
  auto& s = state;
  const std::string path = lakefile("ESTOTL" + std::string(tag) + ".INT");
  const int32_t nd = forecastdays();
  std::vector<unsigned char> buf;
  // At least one record is read even for an empty forecast, so the start check always has record
  // 1. Day d is record d, at offset d - 1.
  if (!loadyearfile(path, yf::EstotlRecord::length, std::max(nd, 1), buf, startsonfcstrt,
                    [&] { notatstart(path); })) {
    return;
  }
  for (int32_t d = 1; d <= nd; ++d) {
    const auto rec = yf::EstotlRecord::decode(buf.data() + static_cast<std::size_t>(d - 1) * yf::EstotlRecord::length);
    const auto& r = rec.values;  // r1..r16 at r[0..15]
    auto in = [&](std::initializer_list<int> idx) {
      // Takes the 1-based r numbers, so in({6}) tests r[5].
      return std::all_of(idx.begin(), idx.end(), [&](int i) { return r[i - 1] > -999.0f; });
    };
    // Each value, and the inputs it is formed from, must be present.
    auto store = [&](int32_t v, float x, bool inputs) {
      if (inputs && x > -999.0f) s.otlk(v, d) = x;
    };
    for (int32_t v = 6; v <= 9; ++v) store(v, r[v - 5], true);
    store(10, r[5] * 100.0f, in({6}));
    for (int32_t v = 11; v <= 15; ++v) store(v, r[v - 5], true);
    store(16, r[6] + r[7] + r[8] + r[9] + r[10] + r[11], in({7, 8, 9, 10, 11, 12}));
    store(17, r[12], true);
    store(18, r[13] * 100.0f, in({14}));
    // Heat storage is stored in units of 1e17.
    store(19, r[15] / 1.0e17f, in({16}));
    const float ice = s.otlk(18, d);
    // The ice cover in percent is below 0.005, for example 0.00004 × 100 = 0.004, so variable 17
    // is set to zero.
    if (present(ice) && ice < 0.005f) s.otlk(17, d) = 0.0f;
  }
}

void readstootl(std::string_view tag) {
  auto& s = state;
  const std::string path = lakefile("STOOTL" + std::string(tag) + ".INT");
  const int32_t nd = forecastdays();
  std::vector<unsigned char> buf;
  if (!loadyearfile(path, yf::StootlRecord::length, std::max(nd, 1), buf, startsonfcstrt,
                    [&] { notatstart(path); })) {
    return;
  }
  for (int32_t d = 1; d <= nd; ++d) {
    const auto r = yf::StootlRecord::decode(buf.data() + static_cast<std::size_t>(d - 1) * yf::StootlRecord::length);
    const float values[5] = {r.soil, r.groundwater, r.surface, r.snow, r.total};
    // Soil, groundwater, surface, snow and total become variables 20 to 24, each only when above
    // -999.
    for (int32_t v = 20; v <= 24; ++v) {
      if (values[v - 20] > -999.0f) s.otlk(v, d) = values[v - 20];
    }
  }
}

void readlftyear(std::string_view tag) {
  auto& s = state;
  LftFile lft;
  if (!lft.load(lakefile(lftname(s.bsn) + std::string(tag) + ".INT")) || !lft.heading()) return;
  // A scenario LFT file must cover exactly FcStrt to FcEnd; any other period gets the not-at-start
  // message.
  if (lft.first != s.FcStrt || lft.last != s.FcEnd) {
    notatstart(lft.path);
    return;
  }
  const int32_t nd = forecastdays();
  for (int32_t d = 1; d <= nd; ++d) {
    float v[4];
    if (!lft.day(s.FcStrt + d - 1, v)) return;
    if (v[0] > -999.0f) {
      s.otlk(25, d) = v[0];
      s.otlk(26, d) = v[0];
    }
    if (v[1] > -999.0f) s.otlk(27, d) = v[1];
    if (v[2] > -999.0f) s.otlk(28, d) = v[2];
    if (v[3] > -99999.0f) s.otlk(29, d) = v[3] / 100.0f;
  }
}

// The tables are read in order, and each stops the year at the first failure. The LFT file is read
// only in level mode, so otherwise variables 25 to 29 stay missing.
void readscenarioyear(int32_t year) {
  auto& s = state;
  // Nothing of the previous scenario year may remain.
  std::fill(s.dlyotlk.begin(), s.dlyotlk.end(), missingvalue);
  const std::string tag = detail::yeartag(year);
  readdlytbl(tag);
  if (failed()) return;
  readestotl(tag);
  if (failed()) return;
  readstootl(tag);
  if (failed()) return;
  if (s.levelmode) readlftyear(tag);
}

}  // namespace sandr_subs
