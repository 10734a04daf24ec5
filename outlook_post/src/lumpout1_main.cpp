// lumpout1_: the runoff outlook of one scenario year. The runoff model's
// lake-wide summary <lake>ALL.SUM of the forecast days, the scenario year's
// meteorology and the evaporation model's output ZSEV<yyyy>.INT become
//   STOOTL<yyyy>.INT  daily basin storages,
//   DLYTBL<yyyy>.INT  daily temperatures, runoff, precipitation, evaporation
//                     and net basin supply (mm),
//   NBSOTL<yyyy>.INT  daily net basin supply (cm),
//   FCSTBL<yyyy>.INT  monthly totals (mm), the first month completed with the
//                     observed days before the forecast start;
// then the runoff chain's descriptor moves from 9 to 10 and ZSEV<yyyy>.INT
// is deleted. Until the descriptor is written nothing is deleted, so a
// failed year can be run again.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "basin/calendar.h"
#include "basin/datafiles.h"
#include "basin/fcstutil.h"
#include "basin/fixedformat.h"
#include "basin/yearfiles.h"
#include "descriptor.h"
#include "entry.h"
#include "lump1_subs.h"

namespace kelvad2 {

namespace lumpout1_main {

// The working tables of one call, sized by its forecast.
struct State {
  std::vector<float> qdlypc;                              // over-lake precipitation of the forecast days, cm
  std::vector<float> qdlytmin;                            // minimum land air temperature, deg C
  std::vector<float> qdlytmax;                            // maximum land air temperature, deg C
  std::vector<float> dlynbs;                              // net basin supply, cm
  std::vector<float> monrun, monprc, monevp;              // monthly totals, cm; index 0 = month 1
  lump1_subs::MonthValues hprc{}, hevp{};                 // observed days of the start month, cm
  std::vector<unsigned char> sumrecs, zsevrecs, clmrecs;  // day records as read
  void reset() { *this = State{}; }
};

State state;

}  // namespace lumpout1_main

namespace {

namespace df = basin::datafiles;
namespace yf = basin::yearfiles;
using errorprocess::failed;
using lumpout1_main::state;

constexpr Step step{"LUMPOUT1"};

constexpr std::size_t lengthreclen = 52;  // LENGTH.<lake>: text read as 52-byte records
constexpr int32_t maxlength = 1200;       // months of the monthly table
constexpr int64_t maxforecastdays = 36526;

constexpr std::size_t sumlen = df::reclen(df::Kind::sum);
constexpr std::size_t zsevlen = df::reclen(df::Kind::zsevap);
constexpr std::size_t clmlen = df::reclen(df::Kind::nnclm);

// A value of the daily computation counts when above this.
constexpr float counts = -99.0f;

// Appends bytes to a file written from its start.
bool writebytes(basin::File& f, const std::vector<unsigned char>& bytes) {
  return bytes.empty() || f.write(bytes.data(), bytes.size());
}

using Dates = basin::calendar::Dmy;

// The scenario start and the scenario-year tag from DATEFILE.INT.
bool scenariostart(int32_t& start, std::string& tag) {
  static const basin::ff::Format i4("(I4)");
  int32_t unit = -1;
  std::string path;
  return step.open("DATEFILE.INT", basin::OpenMode::read, 0, unit, path) &&
         readscenariostart(step, unit, path, i4, start, nullptr, &tag);
}

// What the call reads from BSNNM.
struct Basin {
  std::string bsn;  // lake code: the first three characters of record 1
  Descriptor record2;
  Dates start, end;
  int32_t fcststart = 0, fcstend = 0;
};

bool basinheader(Basin& b) {
  int32_t unit = -1;
  std::string path;
  if (!step.open("BSNNM", basin::OpenMode::read, headerreclen, unit, path)) return false;
  std::string rec1;
  if (!readheader(unit, bh::lakename, rec1)) return step.fail("Error reading file ", path);
  b.bsn = bh::lakecode(rec1);
  if (!readdescriptor(unit, Chain::runoff, b.record2)) return step.fail("Error reading file ", path);
  if (b.record2.descriptor != 9) {
    errorprocess::report("LUMPOUT1: Invalid sequencing of forecast programs.");
    return false;
  }
  if (b.record2.precipoption != "BASN" && b.record2.precipoption != "LAKE") {
    errorprocess::report("LUMPOUT1: Unknown specification for computation of lake precipitation.");
    errorprocess::report("          Place \"BASN\" or \"LAKE\" in file BSNNM and rerun.");
    return false;
  }
  if (!readheaderdate(unit, bh::fcststart, b.start)) {
    return step.fail("Error reading file ", path);
  }
  vorneutil::datesequence(b.start.day, b.start.month, b.start.year, b.fcststart);
  if (failed()) return false;
  if (!readheaderdate(unit, bh::fcstend, b.end)) return step.fail("Error reading file ", path);
  vorneutil::datesequence(b.end.day, b.end.month, b.end.year, b.fcstend);
  if (failed()) return false;
  vorneutil::closefile(unit);
  return true;
}

// The months of the monthly table from LENGTH.<lake>, record 1 "(45X, I5)".
bool tablelength(const std::string& bsn, int32_t& length) {
  static const basin::ff::Format months("(45X, I5)");
  int32_t unit = -1;
  std::string path;
  if (!step.open("LENGTH." + bsn, basin::OpenMode::read, lengthreclen, unit, path)) return false;
  std::array<char, lengthreclen> rec{};
  if (!vorneutil::unitfile(unit)->readrec(1, rec.data()) ||
      !months.read(std::string_view(rec.data(), rec.size()), &length)) {
    return step.fail("Error reading file ", path);
  }
  vorneutil::closefile(unit);
  return true;
}

// The lake number of a code of the lake table whose lake area is known;
// 0 when there is none.
int32_t usablelake(const std::string& bsn) {
  for (int32_t k = 1; k <= fcstutil::maxlakes; ++k) {
    if (bsn == fcstutil::lakename3[static_cast<std::size_t>(k)]) {
      return k <= 12 && fcstutil::coordlakearea[static_cast<std::size_t>(k)] >= 0.0f ? k : 0;
    }
  }
  return 0;
}

// Over-lake precipitation of the scenario days from the lake subbasin's
// historical file <lake>00.CLM, in cm.
bool lakeprecip(const std::string& bsn, int32_t scenstart, int64_t nd) {
  int32_t unit = -1;
  std::string path;
  if (!step.open(bsn + "00.CLM", basin::OpenMode::read, clmlen, unit, path)) return false;
  basin::File& f = *vorneutil::unitfile(unit);
  df::Header header;
  if (!df::readrecord1(f, df::Kind::nnclm, header)) return step.fail("Error reading file ", path);
  const int32_t first = header.first;
  // A day before the file's first day has no record (the records before it
  // are the header).
  if (nd > 0 && scenstart < first) return step.fail("Error reading file ", path);
  if (basin::readupto(f, df::dayrecord(df::Kind::nnclm, first, scenstart), nd, state.clmrecs) < nd) {
    return step.fail("Error reading file ", path);
  }
  for (int64_t k = 0; k < nd; ++k) {
    const auto v =
        basin::getle<int16_t>(state.clmrecs.data() + k * clmlen, df::valueoffset(df::Kind::nnclm, 2));
    state.qdlypc[static_cast<std::size_t>(k)] = v < -9998 ? df::missing : static_cast<float>(v) / 1000.0f;
  }
  vorneutil::closefile(unit);
  return true;
}

// The open runoff summary: its unit, path, first day and groundwater factor.
struct Summary {
  int32_t unit = -1;
  std::string path;
  int32_t first = 0;
  int16_t factor = 1;
};

// Reads the records of days s..s + count - 1 into state.sumrecs; returns
// how many of them, from the first, the file holds.
int64_t summarydays(const Summary& sum, int64_t s, int64_t count) {
  if (count <= 0 || s < sum.first) return 0;
  return basin::readupto(*vorneutil::unitfile(sum.unit), df::dayrecord(df::Kind::sum, sum.first, s), count,
                   state.sumrecs);
}

int16_t sumvalue(int64_t k, int c) {
  return basin::getle<int16_t>(state.sumrecs.data() + k * sumlen, df::valueoffset(df::Kind::sum, c));
}

// Runoff of a day of the summary spread over the lake, cm.
float runoffof(int16_t c1, float arearatio) {
  const float r = df::decodesum(c1);
  return r < df::missingbelow ? df::missing : r * arearatio;
}

// Calendar months from the month of a through the month of b (at least 1).
std::size_t monthsspanned(const Dates& a, const Dates& b) {
  const int64_t m = (int64_t{b.year} * 12 + b.month) - (int64_t{a.year} * 12 + a.month) + 1;
  return static_cast<std::size_t>(std::max<int64_t>(m, 1));
}

// first: the forecast start's own date (the label of the first line).
bool writetables(const std::string& tag, const Basin& b, const Dates& first, int32_t length, int64_t nd) {
  // NBSOTL: one float a day.
  int32_t unit = -1;
  std::string path;
  if (!step.open("NBSOTL" + tag + ".INT", basin::OpenMode::create, yf::nbsotllength, unit, path)) return false;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(nd) * yf::nbsotllength);
  for (int64_t k = 0; k < nd; ++k) {
    basin::putle<float>(bytes.data(), static_cast<std::size_t>(k) * yf::nbsotllength,
                        state.dlynbs[static_cast<std::size_t>(k)]);
  }
  if (!writebytes(*vorneutil::unitfile(unit), bytes)) return step.fail("Error writing file ", path);
  if (!closewritten(unit)) return step.fail("Error writing file ", path);

  // FCSTBL: one line a month from the forecast-start month; a first month
  // that began before the forecast start adds a line.
  static const basin::ff::Format line("(4F8.2, 5X, I2, '/', I4)");
  if (!step.open("FCSTBL" + tag + ".INT", basin::OpenMode::create, 0, unit, path)) return false;
  const int64_t lines = int64_t{length} + (b.start.day != 1 ? 1 : 0);
  int32_t month = first.month, year = first.year;
  std::string text;
  for (int64_t i = 0; i < lines; ++i) {
    const auto m = static_cast<std::size_t>(i);
    const float run = state.monrun[m], prc = state.monprc[m], evp = state.monevp[m];
    text += line.write(run * 10.0f, prc * 10.0f, evp * 10.0f, (run + prc - evp) * 10.0f, month, year);
    text += "\r\n";
    if (++month > 12) {
      month -= 12;
      ++year;
    }
  }
  if (!vorneutil::unitfile(unit)->write(text)) return step.fail("Error writing file ", path);
  if (!closewritten(unit)) return step.fail("Error writing file ", path);
  return true;
}

bool lumpout1() {
  state.reset();
  lump1_subs::state.reset();
  int32_t scenstart = 0;
  std::string tag;
  if (!scenariostart(scenstart, tag)) return false;

  Basin b;
  if (!basinheader(b)) return false;
  const int32_t n = b.record2.numsubbasins;
  const int64_t nd = int64_t{b.fcstend} - b.fcststart + 1;
  // The forecast's first and last day as calendar dates (the records may
  // hold days that roll over into another month).
  Dates first, last;
  vorneutil::sequencedate(first.day, first.month, first.year, b.fcststart);
  if (failed()) return false;
  vorneutil::sequencedate(last.day, last.month, last.year, b.fcstend);
  if (failed()) return false;

  int32_t length = 0;
  if (!tablelength(b.bsn, length)) return false;
  if (length > maxlength || nd > maxforecastdays) {
    errorprocess::report("LUMPOUT1: Forecast period length exceeds program limits.");
    return false;
  }
  const std::size_t days = static_cast<std::size_t>(std::max<int64_t>(nd, 0));

  // The first month of the table, LENGTH - 1 months before the forecast-end month.
  int32_t tablemonth = b.end.month - length + 1;
  int32_t tableyear = b.end.year;
  while (tablemonth <= 0) {
    tablemonth += 12;
    --tableyear;
  }

  float landarea = 0.0f;
  {
    std::vector<float> areas;
    if (!lump1_subs::readareafile(step, b.bsn, n, areas)) return false;
    for (float a : areas) landarea += a;
  }

  const int32_t lake = usablelake(b.bsn);
  if (lake == 0) {
    errorprocess::report("LUMPOUT1: Incorrect basin name in BSNNM.");
    return false;
  }
  const float arearatio = landarea / fcstutil::coordlakearea[static_cast<std::size_t>(lake)];

  // Over-lake precipitation of the forecast days (cm) and the observed days
  // of the start month.
  state.qdlypc.assign(days, df::missing);
  state.qdlytmin.assign(days, lump1_subs::nolandvalue);
  state.qdlytmax.assign(days, lump1_subs::nolandvalue);
  state.hprc.fill(df::missing);
  state.hevp.fill(df::missing);
  const int32_t scenlast = static_cast<int32_t>(scenstart + nd - 1);
  if (b.record2.precipoption == "BASN") {
    lump1_subs::readlandprecip(scenstart, scenlast, b.bsn, n, state.qdlypc);
    if (failed()) return false;
    for (float& p : state.qdlypc) p = p / 10.0f;
    if (b.start.day != 1) {
      lump1_subs::hlandprc(b.fcststart, state.hprc, b.bsn, n);
      if (failed()) return false;
    }
  } else {
    if (!lakeprecip(b.bsn, scenstart, nd)) return false;
    if (b.start.day != 1) {
      lump1_subs::hlakeprc(b.fcststart, state.hprc, b.bsn, n);
      if (failed()) return false;
    }
  }

  lump1_subs::readlandairtemps(scenstart, scenlast, b.bsn, n, state.qdlytmin, state.qdlytmax);
  if (failed()) return false;

  Summary sum;
  if (!step.open(b.bsn + "ALL.SUM", basin::OpenMode::read, sumlen, sum.unit, sum.path)) return false;
  {
    df::Header header;
    if (!df::readrecord1(*vorneutil::unitfile(sum.unit), df::Kind::sum, header)) {
      return step.fail("Error reading file ", sum.path);
    }
    sum.first = header.first;
    sum.factor = header.factor;
  }

  int32_t tablestart = 0;
  vorneutil::datesequence(1, tablemonth, tableyear, tablestart);
  if (failed()) return false;
  if (tablestart < b.fcststart) {
    errorprocess::report("LUMPOUT1: Internal error which should never happen!");
    return false;
  }

  // Monthly totals: index 0 is the forecast-start month, one more for each
  // further calendar month of the forecast.
  const int64_t lines = int64_t{length} + (b.start.day != 1 ? 1 : 0);
  const std::size_t months = std::max<std::size_t>(monthsspanned(first, last),
                                                   static_cast<std::size_t>(std::max<int64_t>(lines, 1)));
  state.monrun.assign(months, 0.0f);
  state.monprc.assign(months, 0.0f);
  state.monevp.assign(months, 0.0f);

  // The observed days of the start month before the forecast start.
  if (b.start.day != 1) {
    lump1_subs::histevp(b.fcststart, state.hevp, b.bsn);
    if (failed()) return false;
    const int64_t observed = b.start.day - 1;
    if (summarydays(sum, int64_t{b.fcststart} - observed, observed) < observed) {
      return step.fail("Error reading file ", sum.path);
    }
    for (int64_t j = 0; j < observed; ++j) {
      const int16_t c1 = sumvalue(j, 0);
      if (c1 >= 0) state.monrun[0] += static_cast<float>(c1) / 100.0f * arearatio;
      const auto jj = static_cast<std::size_t>(j);
      if (jj < state.hprc.size() && state.hprc[jj] >= 0.0f) state.monprc[0] += state.hprc[jj];
      if (jj < state.hevp.size() && state.hevp[jj] >= 0.0f) state.monevp[0] += state.hevp[jj];
    }
  }

  // The evaporation model's output must cover every scenario day.
  int32_t zsevunit = -1;
  std::string zsevpath;
  if (!step.open("ZSEV" + tag + ".INT", basin::OpenMode::read, zsevlen, zsevunit, zsevpath)) return false;
  int32_t zfirst = 0, zlast = 0;
  {
    df::Header header;
    if (!df::readrecord1(*vorneutil::unitfile(zsevunit), df::Kind::zsevap, header)) {
      return step.fail("Error reading file ", zsevpath);
    }
    zfirst = header.first;
    zlast = header.last;
  }
  if (scenstart < zfirst || int64_t{scenlast} > zlast) {
    errorprocess::report("LUMPOUT1: The historic meteorologic scenario selected begins or");
    errorprocess::report("          ends on a date outside the period available for");
    errorprocess::report("          historic evaporation and groundwater flux.");
    return false;
  }

  int32_t stootlunit = -1, dlytblunit = -1;
  std::string stootlpath, dlytblpath;
  if (!step.open("STOOTL" + tag + ".INT", basin::OpenMode::create, yf::StootlRecord::length, stootlunit,
              stootlpath) ||
      !step.open("DLYTBL" + tag + ".INT", basin::OpenMode::create, yf::DlytblRecord::length, dlytblunit,
              dlytblpath)) {
    return false;
  }
  basin::File& stootl = *vorneutil::unitfile(stootlunit);
  basin::File& dlytbl = *vorneutil::unitfile(dlytblunit);
  {
    unsigned char rec[yf::DlytblHeader::length];
    yf::DlytblHeader{b.fcststart, b.fcstend}.encode(rec);
    if (!dlytbl.write(rec, sizeof rec)) return step.fail("Error writing file ", dlytblpath);
  }

  // The day records of the forecast days: ALL.SUM on the forecast dates,
  // ZSEV on the scenario dates. Days are written up to the first record
  // that cannot be read.
  const int64_t gotsum = summarydays(sum, b.fcststart, nd);
  const int64_t gotzsev = basin::readupto(*vorneutil::unitfile(zsevunit),
                                    df::dayrecord(df::Kind::zsevap, zfirst, scenstart), nd, state.zsevrecs);
  const int64_t stoodays = std::min(gotsum, std::min(gotzsev + 1, nd));
  const int64_t dlydays = std::min(gotsum, gotzsev);

  state.dlynbs.assign(days, df::missing);
  std::vector<unsigned char> stoo(static_cast<std::size_t>(stoodays) * yf::StootlRecord::length);
  std::vector<unsigned char> dly(static_cast<std::size_t>(dlydays) * yf::DlytblRecord::length);
  std::size_t month = 0;
  int32_t currentmonth = first.month;
  for (int64_t k = 0; k < stoodays; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    int32_t day = 0, mon = 0, year = 0;
    vorneutil::sequencedate(day, mon, year, static_cast<int32_t>(b.fcststart + k));
    if (failed()) return false;

    yf::StootlRecord s;
    s.date = {static_cast<int16_t>(day), static_cast<int16_t>(mon), static_cast<int16_t>(year)};
    s.soil = static_cast<float>(sumvalue(k, 1)) / 100.0f + static_cast<float>(sumvalue(k, 2)) / 100.0f;
    s.groundwater = static_cast<float>(sumvalue(k, 3)) / 100.0f * static_cast<float>(sum.factor);
    s.surface = static_cast<float>(sumvalue(k, 4)) / 100.0f;
    s.snow = static_cast<float>(sumvalue(k, 5)) / 100.0f;
    s.total = s.soil + s.groundwater + s.surface + s.snow;
    s.encode(stoo.data() + kk * yf::StootlRecord::length);
    if (k >= dlydays) break;

    const float r = runoffof(sumvalue(k, 0), arearatio);
    const float e =
        basin::getle<float>(state.zsevrecs.data() + kk * zsevlen, df::valueoffset(df::Kind::zsevap, 0));
    const float p = state.qdlypc[kk];
    if (mon != currentmonth) {
      ++month;
      currentmonth = mon;
    }
    if (month < state.monrun.size()) {
      if (r > counts) state.monrun[month] += r;
      if (p > counts) state.monprc[month] += p;
      if (e > counts) state.monevp[month] += e;
    }
    state.dlynbs[kk] = r > counts && p > counts && e > counts ? p + r - e : df::missing;

    yf::DlytblRecord d;
    d.mintemp = state.qdlytmin[kk];
    d.maxtemp = state.qdlytmax[kk];
    d.runoff = r * 10.0f;
    d.precip = p * 10.0f;
    d.evap = e * 10.0f;
    d.nbs = state.dlynbs[kk] * 10.0f;
    d.encode(dly.data() + kk * yf::DlytblRecord::length);
  }
  if (!writebytes(stootl, stoo)) return step.fail("Error writing file ", stootlpath);
  if (!writebytes(dlytbl, dly)) return step.fail("Error writing file ", dlytblpath);
  if (gotsum < nd && gotsum <= gotzsev) return step.fail("Error reading file ", sum.path);
  if (gotzsev < nd) return step.fail("Error reading file ", zsevpath);

  vorneutil::closefile(sum.unit);
  if (!closewritten(stootlunit)) return step.fail("Error writing file ", stootlpath);
  if (!closewritten(dlytblunit)) return step.fail("Error writing file ", dlytblpath);

  if (!writetables(tag, b, first, length, nd)) return false;

  // The year's outlook is complete: the chain moves on.
  int32_t unit = -1;
  std::string path;
  if (!step.open("BSNNM", basin::OpenMode::update, headerreclen, unit, path)) return false;
  if (!writedescriptor(unit, Chain::runoff, b.record2, 10)) return step.fail("Error writing file ", path);
  if (!closewritten(unit)) return step.fail("Error writing file ", path);

  // Only now is the evaporation output of the year used up.
  vorneutil::closeunitdelete(zsevunit);
  vorneutil::filewasclosed(zsevunit);
  return true;
}

}  // namespace

void do_lmp1(int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  if (commonstart(handle, lake, lakelen)) lumpout1();
  commonend(status, entrypoint("lumpout1_").traceback);
}

}  // namespace kelvad2
