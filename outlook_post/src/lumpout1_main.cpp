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
//
// A call reads everything it needs (readinputs), computes the year's tables
// in memory (computeoutlook) and writes them (writeoutlook). Day records
// that cannot be read are told only when the tables are written: the days
// before the first of them are written first.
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

using Dates = basin::calendar::Dmy;

// What the call reads from BSNNM.
struct Basin {
  std::string bsn;  // lake code: the first three characters of record 1
  Descriptor record2;
  Dates start, end;
  int32_t fcststart = 0, fcstend = 0;
};

// The open runoff summary: its unit, path, first day and groundwater factor.
struct Summary {
  int32_t unit = -1;
  std::string path;
  int32_t first = 0;
  int16_t factor = 1;
};

// What one year's outlook is made from, as read.
struct Inputs {
  std::string tag;       // the scenario year's tag
  int32_t scenstart = 0;  // the scenario's first day
  Basin b;
  Dates first, last;  // the forecast's first and last day as dates
  int64_t nd = 0;     // forecast days
  int32_t length = 0;  // months of the monthly table
  float arearatio = 0.0f;  // land area over lake area
  std::vector<float> qdlypc;    // over-lake precipitation of the forecast days, cm
  std::vector<float> qdlytmin;  // minimum land air temperature, deg C
  std::vector<float> qdlytmax;  // maximum land air temperature, deg C
  lump1_subs::MonthValues hprc{}, hevp{};  // observed days of the start month, cm
  Summary sum;
  std::vector<unsigned char> observedrecs;  // ALL.SUM, the observed days of the start month
  std::vector<unsigned char> sumrecs;       // ALL.SUM, the forecast days as far as held
  int64_t gotsum = 0;
  int32_t zsevunit = -1;
  std::string zsevpath;
  std::vector<unsigned char> zsevrecs;  // ZSEV, the scenario days as far as held
  int64_t gotzsev = 0;
};

// The year's tables, computed.
struct Outlook {
  std::vector<unsigned char> stootl;  // STOOTL day records
  std::vector<unsigned char> dlytbl;  // DLYTBL day records (after its header)
  std::vector<float> dlynbs;          // net basin supply, cm
  std::vector<float> monrun, monprc, monevp;  // monthly totals, cm; index 0 = month 1
};

// The working tables of one call, sized by its forecast.
struct State {
  Inputs in;
  Outlook out;
  void reset() { *this = State{}; }
};

State state;

}  // namespace lumpout1_main

namespace {

namespace df = basin::datafiles;
namespace yf = basin::yearfiles;
using errorprocess::failed;
using lumpout1_main::Basin;
using lumpout1_main::Dates;
using lumpout1_main::Inputs;
using lumpout1_main::Outlook;
using lumpout1_main::state;
using lumpout1_main::Summary;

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

// The scenario start and the scenario-year tag from DATEFILE.INT.
bool scenariostart(int32_t& start, std::string& tag) {
  static const basin::ff::Format i4("(I4)");
  return step.scenariostart(i4, start, &tag);
}

bool basinheader(Basin& b) {
  int32_t unit = -1;
  std::string path;
  if (!step.openheader("BSNNM", unit, path, b.bsn)) return false;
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
  if (!step.headerday(unit, path, bh::fcststart, b.start, b.fcststart) ||
      !step.headerday(unit, path, bh::fcstend, b.end, b.fcstend)) {
    return false;
  }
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
bool lakeprecip(const std::string& bsn, int32_t scenstart, int64_t nd, std::vector<float>& qdlypc) {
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
  std::vector<unsigned char> recs;
  if (basin::readupto(f, df::dayrecord(df::Kind::nnclm, first, scenstart), nd, recs) < nd) {
    return step.fail("Error reading file ", path);
  }
  for (int64_t k = 0; k < nd; ++k) {
    const auto v = basin::getle<int16_t>(recs.data() + k * clmlen, df::valueoffset(df::Kind::nnclm, 2));
    qdlypc[static_cast<std::size_t>(k)] = v < -9998 ? df::missing : static_cast<float>(v) / 1000.0f;
  }
  vorneutil::closefile(unit);
  return true;
}

// Reads the records of days s..s + count - 1 into recs; returns how many of
// them, from the first, the file holds.
int64_t summarydays(const Summary& sum, int64_t s, int64_t count, std::vector<unsigned char>& recs) {
  recs.clear();
  if (count <= 0 || s < sum.first) return 0;
  return basin::readupto(*vorneutil::unitfile(sum.unit), df::dayrecord(df::Kind::sum, sum.first, s), count, recs);
}

// Value c (0-based) of the k-th record of recs.
int16_t sumvalue(const std::vector<unsigned char>& recs, int64_t k, int c) {
  return basin::getle<int16_t>(recs.data() + k * sumlen, df::valueoffset(df::Kind::sum, c));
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

// NBSOTL and FCSTBL. in.first: the forecast start's own date (the label of
// the first line).
bool writetables(const Inputs& in, const Outlook& out) {
  const std::string& tag = in.tag;
  const Basin& b = in.b;
  const Dates& first = in.first;
  const int32_t length = in.length;
  const int64_t nd = in.nd;
  // NBSOTL: one float a day.
  int32_t unit = -1;
  std::string path;
  if (!step.open("NBSOTL" + tag + ".INT", basin::OpenMode::create, yf::nbsotllength, unit, path)) return false;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(nd) * yf::nbsotllength);
  for (int64_t k = 0; k < nd; ++k) {
    basin::putle<float>(bytes.data(), static_cast<std::size_t>(k) * yf::nbsotllength,
                        out.dlynbs[static_cast<std::size_t>(k)]);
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
    const float run = out.monrun[m], prc = out.monprc[m], evp = out.monevp[m];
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

// Over-lake precipitation of the forecast days (cm) and of the observed
// days of the start month, and the land air temperatures of the forecast
// days, from the scenario days through scenlast.
bool readmeteorology(Inputs& in, int32_t scenlast) {
  const Basin& b = in.b;
  const int32_t n = b.record2.numsubbasins;
  const std::size_t days = static_cast<std::size_t>(std::max<int64_t>(in.nd, 0));
  in.qdlypc.assign(days, df::missing);
  in.qdlytmin.assign(days, lump1_subs::nolandvalue);
  in.qdlytmax.assign(days, lump1_subs::nolandvalue);
  in.hprc.fill(df::missing);
  in.hevp.fill(df::missing);
  if (b.record2.precipoption == "BASN") {
    lump1_subs::readlandprecip(in.scenstart, scenlast, b.bsn, n, in.qdlypc);
    if (failed()) return false;
    for (float& p : in.qdlypc) p = p / 10.0f;
    if (b.start.day != 1) {
      lump1_subs::hlandprc(b.fcststart, in.hprc, b.bsn, n);
      if (failed()) return false;
    }
  } else {
    if (!lakeprecip(b.bsn, in.scenstart, in.nd, in.qdlypc)) return false;
    if (b.start.day != 1) {
      lump1_subs::hlakeprc(b.fcststart, in.hprc, b.bsn, n);
      if (failed()) return false;
    }
  }
  lump1_subs::readlandairtemps(in.scenstart, scenlast, b.bsn, n, in.qdlytmin, in.qdlytmax);
  return !failed();
}

// Everything the year's outlook is made from, in the order the files are
// read; the day records that the files do not hold are told later.
bool readinputs(Inputs& in) {
  if (!scenariostart(in.scenstart, in.tag)) return false;
  Basin& b = in.b;
  if (!basinheader(b)) return false;
  const int32_t n = b.record2.numsubbasins;
  in.nd = int64_t{b.fcstend} - b.fcststart + 1;
  const int64_t nd = in.nd;
  // The forecast's first and last day as calendar dates (the records may
  // hold days that roll over into another month).
  vorneutil::sequencedate(in.first.day, in.first.month, in.first.year, b.fcststart);
  if (failed()) return false;
  vorneutil::sequencedate(in.last.day, in.last.month, in.last.year, b.fcstend);
  if (failed()) return false;

  if (!tablelength(b.bsn, in.length)) return false;
  if (in.length > maxlength || nd > maxforecastdays) {
    errorprocess::report("LUMPOUT1: Forecast period length exceeds program limits.");
    return false;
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
  in.arearatio = landarea / fcstutil::coordlakearea[static_cast<std::size_t>(lake)];

  const int32_t scenlast = static_cast<int32_t>(in.scenstart + nd - 1);
  if (!readmeteorology(in, scenlast)) return false;

  Summary& sum = in.sum;
  if (!step.open(b.bsn + "ALL.SUM", basin::OpenMode::read, sumlen, sum.unit, sum.path)) return false;
  {
    df::Header header;
    if (!df::readrecord1(*vorneutil::unitfile(sum.unit), df::Kind::sum, header)) {
      return step.fail("Error reading file ", sum.path);
    }
    sum.first = header.first;
    sum.factor = header.factor;
  }

  // The monthly table's first month, LENGTH - 1 months before the
  // forecast-end month, may not begin before the forecast.
  int32_t tablemonth = b.end.month - in.length + 1;
  int32_t tableyear = b.end.year;
  while (tablemonth <= 0) {
    tablemonth += 12;
    --tableyear;
  }
  int32_t tablestart = 0;
  vorneutil::datesequence(1, tablemonth, tableyear, tablestart);
  if (failed()) return false;
  if (tablestart < b.fcststart) {
    errorprocess::report("LUMPOUT1: Internal error which should never happen!");
    return false;
  }

  // The observed days of the start month before the forecast start.
  if (b.start.day != 1) {
    lump1_subs::histevp(b.fcststart, in.hevp, b.bsn);
    if (failed()) return false;
    const int64_t observed = b.start.day - 1;
    if (summarydays(sum, int64_t{b.fcststart} - observed, observed, in.observedrecs) < observed) {
      return step.fail("Error reading file ", sum.path);
    }
  }

  // The evaporation model's output must cover every scenario day.
  if (!step.open("ZSEV" + in.tag + ".INT", basin::OpenMode::read, zsevlen, in.zsevunit, in.zsevpath)) return false;
  int32_t zfirst = 0, zlast = 0;
  {
    df::Header header;
    if (!df::readrecord1(*vorneutil::unitfile(in.zsevunit), df::Kind::zsevap, header)) {
      return step.fail("Error reading file ", in.zsevpath);
    }
    zfirst = header.first;
    zlast = header.last;
  }
  if (in.scenstart < zfirst || int64_t{scenlast} > zlast) {
    errorprocess::report("LUMPOUT1: The historic meteorologic scenario selected begins or");
    errorprocess::report("          ends on a date outside the period available for");
    errorprocess::report("          historic evaporation and groundwater flux.");
    return false;
  }

  // The day records of the forecast days: ALL.SUM on the forecast dates,
  // ZSEV on the scenario dates.
  in.gotsum = summarydays(sum, b.fcststart, nd, in.sumrecs);
  in.gotzsev = basin::readupto(*vorneutil::unitfile(in.zsevunit), df::dayrecord(df::Kind::zsevap, zfirst, in.scenstart),
                               nd, in.zsevrecs);
  return true;
}

// The year's tables from what was read, up to the first day record that
// could not be read. Touches no file.
bool computeoutlook(const Inputs& in, Outlook& out) {
  const Basin& b = in.b;
  const int64_t nd = in.nd;
  const std::size_t days = static_cast<std::size_t>(std::max<int64_t>(nd, 0));

  // Monthly totals: index 0 is the forecast-start month, one more for each
  // further calendar month of the forecast.
  const int64_t lines = int64_t{in.length} + (b.start.day != 1 ? 1 : 0);
  const std::size_t months = std::max<std::size_t>(monthsspanned(in.first, in.last),
                                                   static_cast<std::size_t>(std::max<int64_t>(lines, 1)));
  out.monrun.assign(months, 0.0f);
  out.monprc.assign(months, 0.0f);
  out.monevp.assign(months, 0.0f);

  // The observed days of the start month before the forecast start.
  if (b.start.day != 1) {
    const int64_t observed = b.start.day - 1;
    for (int64_t j = 0; j < observed; ++j) {
      const int16_t c1 = sumvalue(in.observedrecs, j, 0);
      if (c1 >= 0) out.monrun[0] += static_cast<float>(c1) / 100.0f * in.arearatio;
      const auto jj = static_cast<std::size_t>(j);
      if (jj < in.hprc.size() && in.hprc[jj] >= 0.0f) out.monprc[0] += in.hprc[jj];
      if (jj < in.hevp.size() && in.hevp[jj] >= 0.0f) out.monevp[0] += in.hevp[jj];
    }
  }

  // Days up to the first record that could not be read.
  const int64_t stoodays = std::min(in.gotsum, std::min(in.gotzsev + 1, nd));
  const int64_t dlydays = std::min(in.gotsum, in.gotzsev);
  out.dlynbs.assign(days, df::missing);
  out.stootl.assign(static_cast<std::size_t>(stoodays) * yf::StootlRecord::length, 0);
  out.dlytbl.assign(static_cast<std::size_t>(dlydays) * yf::DlytblRecord::length, 0);
  std::size_t month = 0;
  int32_t currentmonth = in.first.month;
  Dates date = in.first;  // of day k
  for (int64_t k = 0; k < stoodays; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    if (k > 0) date = basin::calendar::nextday(date);
    const int32_t day = date.day, mon = date.month, year = date.year;

    const auto sumof = [&](int c) { return sumvalue(in.sumrecs, k, c); };
    yf::StootlRecord s;
    s.date = {static_cast<int16_t>(day), static_cast<int16_t>(mon), static_cast<int16_t>(year)};
    s.soil = static_cast<float>(sumof(1)) / 100.0f + static_cast<float>(sumof(2)) / 100.0f;
    s.groundwater = static_cast<float>(sumof(3)) / 100.0f * static_cast<float>(in.sum.factor);
    s.surface = static_cast<float>(sumof(4)) / 100.0f;
    s.snow = static_cast<float>(sumof(5)) / 100.0f;
    s.total = s.soil + s.groundwater + s.surface + s.snow;
    s.encode(out.stootl.data() + kk * yf::StootlRecord::length);
    if (k >= dlydays) break;

    const float r = runoffof(sumof(0), in.arearatio);
    const float e = basin::getle<float>(in.zsevrecs.data() + kk * zsevlen, df::valueoffset(df::Kind::zsevap, 0));
    const float p = in.qdlypc[kk];
    if (mon != currentmonth) {
      ++month;
      currentmonth = mon;
    }
    if (month < out.monrun.size()) {
      if (r > counts) out.monrun[month] += r;
      if (p > counts) out.monprc[month] += p;
      if (e > counts) out.monevp[month] += e;
    }
    out.dlynbs[kk] = r > counts && p > counts && e > counts ? p + r - e : df::missing;

    yf::DlytblRecord d;
    d.mintemp = in.qdlytmin[kk];
    d.maxtemp = in.qdlytmax[kk];
    d.runoff = r * 10.0f;
    d.precip = p * 10.0f;
    d.evap = e * 10.0f;
    d.nbs = out.dlynbs[kk] * 10.0f;
    d.encode(out.dlytbl.data() + kk * yf::DlytblRecord::length);
  }
  return true;
}

// The year's files; then the day records that could not be read are told,
// or the chain moves on and the evaporation output of the year is deleted.
bool writeoutlook(const Inputs& in, const Outlook& out) {
  const Basin& b = in.b;
  int32_t stootlunit = -1, dlytblunit = -1;
  std::string stootlpath, dlytblpath;
  if (!step.open("STOOTL" + in.tag + ".INT", basin::OpenMode::create, yf::StootlRecord::length, stootlunit,
                 stootlpath) ||
      !step.open("DLYTBL" + in.tag + ".INT", basin::OpenMode::create, yf::DlytblRecord::length, dlytblunit,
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
  if (!writebytes(stootl, out.stootl)) return step.fail("Error writing file ", stootlpath);
  if (!writebytes(dlytbl, out.dlytbl)) return step.fail("Error writing file ", dlytblpath);
  if (in.gotsum < in.nd && in.gotsum <= in.gotzsev) return step.fail("Error reading file ", in.sum.path);
  if (in.gotzsev < in.nd) return step.fail("Error reading file ", in.zsevpath);

  vorneutil::closefile(in.sum.unit);
  if (!closewritten(stootlunit)) return step.fail("Error writing file ", stootlpath);
  if (!closewritten(dlytblunit)) return step.fail("Error writing file ", dlytblpath);

  if (!writetables(in, out)) return false;

  // The year's outlook is complete: the chain moves on.
  int32_t unit = -1;
  std::string path;
  if (!step.open("BSNNM", basin::OpenMode::update, headerreclen, unit, path)) return false;
  if (!writedescriptor(unit, Chain::runoff, b.record2, 10)) return step.fail("Error writing file ", path);
  if (!closewritten(unit)) return step.fail("Error writing file ", path);

  // Only now is the evaporation output of the year used up.
  vorneutil::closeunitdelete(in.zsevunit);
  vorneutil::filewasclosed(in.zsevunit);
  return true;
}

bool lumpout1() {
  state.reset();
  lump1_subs::state.reset();
  return readinputs(state.in) && computeoutlook(state.in, state.out) && writeoutlook(state.in, state.out);
}

}  // namespace

void do_lmp1(int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  if (commonstart(handle, lake, lakelen)) lumpout1();
  commonend(status, entrypoint("lumpout1_").traceback);
}

}  // namespace kelvad2
