// lumpout2_: the runoff outlook summary over the scenario years, which closes
// the runoff pass. It writes
//   SIMULSTO.INT  the basin storages of the runoff model's own run for the
//                 lead-in days, plot start to the day before the forecast start;
//   STOOTLKS.INT  per forecast day, the mean over the scenario years of the
//                 five storages of STOOTL<yyyy>.INT;
//   MFCSTTBL.INT  per forecast month, the means over the scenario years of
//                 FCSTBL<yyyy>.INT beside the middle climatological quantile
//                 of runoff and net basin supply of that calendar month;
// and then moves the runoff chain's descriptor from 10 to 0.
//
// The rows of MFCSTTBL.INT are labelled with the month whose values they
// hold: row m holds line m of every FCSTBL<yyyy>.INT, which is the m-th
// calendar month from the forecast start's month, also when the forecast
// starts after the 1st; its quantiles are those of the same calendar month.
#include "yearlist.h"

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
#include "yearfilemean.h"

namespace kelvad2 {

namespace lumpout2_main {

inline constexpr int32_t nstorages = 5;
inline constexpr int32_t nmonthly = 4;  // runoff, precipitation, evaporation, net basin supply
inline constexpr int32_t nlevels = 9;

// The working storage of one call.
struct State {
  std::vector<std::string> years;  // scenario-year tags, in the order of YEARFILE.INT
  std::array<std::vector<float>, nstorages> sums;  // daily storage sums of one chunk
  std::array<std::vector<float>, nmonthly> monsum;
  std::array<std::vector<int32_t>, nmonthly> moncount;
  // Climatological quantiles: [month 0..11][level 0..8].
  std::array<std::array<float, nlevels>, 12> runquant{}, nbsquant{};
  std::vector<unsigned char> records;  // records as read
  std::string text;                    // lines to be written
  void reset() { *this = State{}; }
};

State state;

}  // namespace lumpout2_main

namespace {

namespace df = basin::datafiles;
namespace yf = basin::yearfiles;
using errorprocess::failed;
using lumpout2_main::nlevels;
using lumpout2_main::nmonthly;
using lumpout2_main::nstorages;
using lumpout2_main::state;

constexpr Step step{"LUMPOUT2"};

// Fixed units of the step.
constexpr int32_t bsnnmunit = 11;     // BSNNM
constexpr int32_t yearfileunit = 21;  // YEARFILE.INT
constexpr int32_t allsumunit = 31;    // <lake>ALL.SUM
constexpr int32_t simulstounit = 41;  // SIMULSTO.INT
constexpr int32_t stootlksunit = 51;  // STOOTLKS.INT
constexpr int32_t stootlunit = 61;    // STOOTL<yyyy>.INT
constexpr int32_t lengthunit = 66;    // LENGTH.<lake>
constexpr int32_t fcstblunit = 71;    // FCSTBL<yyyy>.INT
constexpr int32_t runquantunit = 76;  // RUNQUANT.<lake>
constexpr int32_t nbsquantunit = 81;  // NBSQUANT.<lake>
constexpr int32_t mfcsttblunit = 86;  // MFCSTTBL.INT

constexpr std::size_t sumlen = df::reclen(df::Kind::sum);
constexpr std::size_t lengthreclen = 52;  // LENGTH.<lake>: text read as 52-byte records
constexpr int32_t maxlength = 1200;       // months of the monthly table
constexpr int64_t chunkdays = 1200;       // forecast days of one pass over the STOOTL files
constexpr int64_t blockdays = 4096;       // lead-in days read at a time

// A monthly value counts when above this; a mean without any is nomean.
constexpr float counts = -999.0f;
constexpr float nomean = -999.99f;
constexpr float placeholder = -999.0f;

// Reads count records from record k into state.records; returns how many of
// them, from the first, the file holds.
int64_t readrecords(basin::File& f, int64_t k, int64_t count) {
  return basin::readupto(f, k, count, state.records);
}

using Dmy = basin::calendar::Dmy;

// What the call reads from BSNNM.
struct Basin {
  std::string code;  // the first three characters of record 1, as stored
  Descriptor record2;
  int32_t fcststart = 0, fcstend = 0, plotstart = 0;
  Dmy plot;  // record 7 as read
};

bool basinheader(Basin& b) {
  std::string path;
  if (!step.openon(bsnnmunit, "BSNNM", basin::OpenMode::read, headerreclen, path)) return false;
  std::string rec1;
  if (!readheader(bsnnmunit, bh::lakename, rec1) || !readdescriptor(bsnnmunit, Chain::runoff, b.record2)) {
    return step.fail("Error reading file ", path);
  }
  b.code = bh::lakecode(rec1);
  if (b.record2.descriptor != 10) {
    errorprocess::report("LUMPOUT2: Invalid sequencing of forecast programs.");
    return false;
  }
  Dmy d;
  if (!step.headerday(bsnnmunit, path, bh::fcststart, d, b.fcststart) ||
      !step.headerday(bsnnmunit, path, bh::fcstend, d, b.fcstend) ||
      !step.headerday(bsnnmunit, path, bh::plotstart, b.plot, b.plotstart)) {
    return false;
  }
  vorneutil::closefile(bsnnmunit);
  return true;
}

// The line of one day: its date, then the values.
const basin::ff::Format& dayline() {
  static const basin::ff::Format f("(I5, I3, I5, 5F13.4)");
  return f;
}

bool appendday(int32_t seq, const std::array<float, nstorages>& v) {
  Dmy d;
  vorneutil::sequencedate(d.day, d.month, d.year, seq);
  if (failed()) return false;
  dayline().append(state.text, d.day, d.month, d.year, v[0], v[1], v[2], v[3], v[4]);
  state.text += "\r\n";
  return true;
}

// SIMULSTO.INT: the storages of <lake>ALL.SUM on the days plot start ..
// forecast start - 1.
bool simulsto(const Basin& b, int64_t ndays) {
  static const basin::ff::Format count("(I5)");
  static const basin::ff::Format date("(I5, I3, I5)");
  std::string sumpath;
  if (!step.openon(allsumunit, b.code + "ALL.SUM", basin::OpenMode::read, sumlen, sumpath)) return false;
  basin::File& sum = *vorneutil::unitfile(allsumunit);
  df::Header header;
  if (!df::readrecord1(sum, df::Kind::sum, header)) return step.fail("Error reading file ", sumpath);
  const int32_t first = header.first;
  const auto factor = static_cast<float>(header.factor);

  std::string path;
  if (!step.openon(simulstounit, "SIMULSTO.INT", basin::OpenMode::create, 0, path)) return false;
  state.text = count.write(ndays) + "\r\n" + date.write(b.plot.day, b.plot.month, b.plot.year) + "\r\n";
  if (!step.write(simulstounit, state.text, path)) return false;

  for (int64_t s = b.plotstart; s < b.fcststart;) {
    // A day before the summary's first day has no record: the records
    // before the first day record are the header.
    if (s < first) return step.fail("Error reading file ", sumpath);
    const int64_t want = std::min<int64_t>(blockdays, b.fcststart - s);
    const int64_t got = readrecords(sum, df::dayrecord(df::Kind::sum, first, s), want);
    state.text.clear();
    for (int64_t k = 0; k < got; ++k) {
      const unsigned char* rec = state.records.data() + k * sumlen;
      auto value = [rec](int c) {
        return static_cast<float>(basin::getle<int16_t>(rec, df::valueoffset(df::Kind::sum, c))) / 100.0f;
      };
      const float a = value(1), bb = value(2), c = value(3) * factor, e = value(4), f = value(5);
      const std::array<float, nstorages> v{
          static_cast<float>(double{a} + double{bb}), c, e, f,
          static_cast<float>(double{a} + double{bb} + double{c} + double{e} + double{f})};
      if (!appendday(static_cast<int32_t>(s + k), v)) return false;
    }
    if (!step.write(simulstounit, state.text, path)) return false;
    if (got < want) return step.fail("Error reading file ", sumpath);
    s += want;
  }
  vorneutil::closefile(allsumunit);
  return step.closewritten(simulstounit, path);
}

// STOOTLKS.INT: per forecast day the mean of the five storages over the
// scenario years, formed chunk by chunk.
bool stootlks(const Basin& b, int64_t ndays) {
  std::string path;
  if (!step.openon(stootlksunit, "STOOTLKS.INT", basin::OpenMode::create, 0, path)) return false;
  const auto n = static_cast<double>(state.years.size());
  const YearFiles files{"STOOTL", stootlunit, yf::StootlRecord::length};
  const auto begin = [](std::size_t days) {
    for (auto& s : state.sums) s.assign(days, 0.0f);
  };
  const auto add = [n](std::size_t k, const unsigned char* rec) {
    const auto r = yf::StootlRecord::decode(rec);
    const std::array<float, nstorages> v{r.soil, r.groundwater, r.surface, r.snow, r.total};
    for (std::size_t q = 0; q < nstorages; ++q) {
      state.sums[q][k] = static_cast<float>(double{state.sums[q][k]} + double{v[q]} / n);
    }
  };
  const auto emit = [&b](std::size_t k, int64_t j) {
    const std::array<float, nstorages> v{state.sums[0][k], state.sums[1][k], state.sums[2][k], state.sums[3][k],
                                         state.sums[4][k]};
    return appendday(static_cast<int32_t>(b.fcststart + j - 1), v);
  };
  if (!yearfilemean(step, files, state.years, ndays, chunkdays, stootlksunit, path, state.records, state.text,
                    begin, add, emit)) {
    return false;
  }
  return step.closewritten(stootlksunit, path);
}

// The months of the monthly table from LENGTH.<lake>, record 1 "(45X, I5)".
bool tablelength(const std::string& code, int32_t& length) {
  static const basin::ff::Format months("(45X, I5)");
  std::string path;
  if (!step.openon(lengthunit, "LENGTH." + code, basin::OpenMode::read, lengthreclen, path)) return false;
  std::array<char, lengthreclen> rec{};
  if (!vorneutil::unitfile(lengthunit)->readrec(1, rec.data()) ||
      !months.read(std::string_view(rec.data(), rec.size()), &length)) {
    return step.fail("Error reading file ", path);
  }
  vorneutil::closefile(lengthunit);
  return true;
}

// The sums and counts of the first length lines of every FCSTBL<yyyy>.INT.
bool monthlysums(int32_t length) {
  static const basin::ff::Format line("(4F8.2)");
  const auto months = static_cast<std::size_t>(std::max(length, 0));
  for (auto& s : state.monsum) s.assign(months, 0.0f);
  for (auto& c : state.moncount) c.assign(months, 0);
  std::string text;
  for (const std::string& tag : state.years) {
    std::string path;
    if (!step.openon(fcstblunit, "FCSTBL" + tag + ".INT", basin::OpenMode::read, 0, path)) return false;
    basin::File& f = *vorneutil::unitfile(fcstblunit);
    for (std::size_t m = 0; m < months; ++m) {
      std::array<float, nmonthly> v{};
      if (f.readline(text) != basin::ReadStatus::ok || !line.read(text, &v[0], &v[1], &v[2], &v[3])) {
        return step.fail("Error reading file ", path);
      }
      for (std::size_t q = 0; q < nmonthly; ++q) {
        if (v[q] > counts) {
          state.monsum[q][m] += v[q];
          ++state.moncount[q][m];
        }
      }
    }
    vorneutil::closefile(fcstblunit);
  }
  return true;
}

// A climatological quantile table: 12 lines "(9X, 9E13.6E2)", January to December.
bool quantiletable(int32_t unit, const std::string& name, std::array<std::array<float, nlevels>, 12>& q) {
  static const basin::ff::Format line("(9X, 9E13.6E2)");
  std::string path;
  if (!step.openon(unit, name, basin::OpenMode::read, 0, path)) return false;
  basin::File& f = *vorneutil::unitfile(unit);
  std::string text;
  for (auto& m : q) {
    if (f.readline(text) != basin::ReadStatus::ok ||
        !line.read(text, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8])) {
      return step.fail("Error reading file ", path);
    }
  }
  vorneutil::closefile(unit);
  return true;
}

// MFCSTTBL.INT: one line per forecast month, labelled from the forecast
// start's month on.
bool mfcsttbl(const Basin& b, int32_t length) {
  static const basin::ff::Format line("(A10, I5, 10F8.2)");
  Dmy label;
  vorneutil::sequencedate(label.day, label.month, label.year, b.fcststart);
  if (failed()) return false;

  std::string path;
  if (!step.openon(mfcsttblunit, "MFCSTTBL.INT", basin::OpenMode::create, 0, path)) return false;
  state.text.clear();
  for (std::size_t m = 0; m < static_cast<std::size_t>(std::max(length, 0)); ++m) {
    std::array<float, nmonthly> mean{};
    for (std::size_t q = 0; q < nmonthly; ++q) {
      const int32_t c = state.moncount[q][m];
      mean[q] = c >= 1 ? state.monsum[q][m] / static_cast<float>(c) : nomean;
    }
    const auto mi = static_cast<std::size_t>(label.month - 1);
    std::string name(fcstutil::monthname10[mi + 1]);
    name.resize(10, ' ');
    const float runq = state.runquant[mi][4] * 10.0f;
    const float nbsq = state.nbsquant[mi][4] * 10.0f;
    line.append(state.text, name, label.year, mean[0], runq, mean[3], nbsq, placeholder, placeholder,
                placeholder, placeholder, mean[1], mean[2]);
    state.text += "\r\n";
    if (++label.month > 12) {
      label.month -= 12;
      ++label.year;
    }
  }
  if (!step.write(mfcsttblunit, state.text, path)) return false;
  return step.closewritten(mfcsttblunit, path);
}

bool lumpout2() {
  state.reset();

  Basin b;
  if (!basinheader(b)) return false;
  const int64_t ndays = int64_t{b.fcstend} - b.fcststart + 1;

  if (!readyearlist(step, yearfileunit, state.years)) return false;
  if (!simulsto(b, ndays)) return false;
  if (!stootlks(b, ndays)) return false;

  int32_t length = 0;
  if (!tablelength(b.code, length)) return false;
  if (length > maxlength) {
    errorprocess::report("LUMPOUT2: Forecast period length exceeds program limits.");
    return false;
  }
  if (!monthlysums(length)) return false;
  if (!quantiletable(runquantunit, "RUNQUANT." + b.code, state.runquant)) return false;
  if (!quantiletable(nbsquantunit, "NBSQUANT." + b.code, state.nbsquant)) return false;
  if (!mfcsttbl(b, length)) return false;

  // All three summaries are written: the runoff chain ends.
  std::string path;
  if (!step.openon(bsnnmunit, "BSNNM", basin::OpenMode::update, headerreclen, path)) return false;
  if (!writedescriptor(bsnnmunit, Chain::runoff, b.record2, 0)) return step.fail("Error writing file ", path);
  return step.closewritten(bsnnmunit, path);
}

}  // namespace

void do_lmp2(int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  if (commonstart(handle, lake, lakelen)) lumpout2();
  commonend(status, entrypoint("lumpout2_").traceback);
}

}  // namespace kelvad2
