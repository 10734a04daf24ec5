// elmpout2_: the evaporation outlook summary over the scenario years, which
// closes the evaporation pass. It writes
//   ESMULSTO.INT  the evaporation model's provisional output ZSEVAPPR.<lake>
//                 for the lead-in days, plot start to the day before the
//                 forecast start, as stored;
//   ESTOTLKS.INT  per forecast day, the mean over the scenario years of the
//                 first six values of ESTOTL<yyyy>.INT, missing values left out;
// and then moves the evaporation chain's descriptor from 10 to 0.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "basin/calendar.h"
#include "basin/datafiles.h"
#include "basin/fixedformat.h"
#include "basin/yearfiles.h"
#include "descriptor.h"
#include "entry.h"
#include "yearfilemean.h"
#include "yearlist.h"

namespace kelvad2 {

namespace elmpout2_main {

inline constexpr int32_t nvalues = 6;

// The working storage of one call.
struct State {
  std::vector<std::string> years;                 // scenario-year tags, in the order of YEARFILE.INT
  std::array<std::vector<float>, nvalues> sums;   // per day of a chunk, the present values' sum
  std::array<std::vector<int32_t>, nvalues> counts;  // and their number
  std::vector<unsigned char> records;             // records as read
  std::string text;                               // lines to be written
  void reset() { *this = State{}; }
};

State state;

}  // namespace elmpout2_main

namespace {

namespace df = basin::datafiles;
namespace yf = basin::yearfiles;
using elmpout2_main::nvalues;
using elmpout2_main::state;
using errorprocess::failed;

constexpr Step step{"ELMPOUT2"};

// Fixed units of the step.
constexpr int32_t ebsnnmunit = 11;    // EBSNNM
constexpr int32_t yearfileunit = 21;  // YEARFILE.INT
constexpr int32_t zsevapprunit = 31;  // ZSEVAPPR.<lake>
constexpr int32_t esmulstounit = 41;  // ESMULSTO.INT
constexpr int32_t estotlksunit = 51;  // ESTOTLKS.INT
constexpr int32_t estotlunit = 61;    // ESTOTL<yyyy>.INT

constexpr std::size_t zsevlen = df::reclen(df::Kind::zsevap);
constexpr int64_t chunkdays = 500;  // forecast days of one pass over the ESTOTL files
constexpr int64_t blockdays = 4096;  // lead-in days read at a time

// A value is present when above this; a mean without any is nomean.
constexpr float present = -99.0f;
constexpr float nomean = -99.9f;

// Reads count records from record k into state.records; returns how many of
// them, from the first, the file holds.
int64_t readrecords(basin::File& f, int64_t k, int64_t count) {
  return basin::readupto(f, k, count, state.records);
}

using Dmy = basin::calendar::Dmy;

// What the call reads from EBSNNM.
struct Basin {
  std::string code;  // the first three characters of record 1, as stored
  int32_t fcststart = 0, fcstend = 0, plotstart = 0;
  Dmy plot;  // record 7 as read
};

// The line of one day: its date, then the six values.
const basin::ff::Format& dayline() {
  static const basin::ff::Format f("(2I3, I5, 6F8.4)");
  return f;
}

bool appendday(int32_t seq, const std::array<float, nvalues>& v) {
  Dmy d;
  vorneutil::sequencedate(d.day, d.month, d.year, seq);
  if (failed()) return false;
  dayline().append(state.text, d.day, d.month, d.year, v[0], v[1], v[2], v[3], v[4], v[5]);
  state.text += "\r\n";
  return true;
}

// Records 1 and 2 of EBSNNM, the year list, then records 5 to 7; EBSNNM
// stays open while the year list is read.
bool basinheader(Basin& b) {
  std::string path;
  if (!step.openon(ebsnnmunit, "EBSNNM", basin::OpenMode::read, headerreclen, path)) return false;
  std::string rec1;
  Descriptor d;
  if (!readheader(ebsnnmunit, bh::lakename, rec1) || !readdescriptor(ebsnnmunit, Chain::evaporation, d)) {
    return step.fail("Error reading file ", path);
  }
  b.code = bh::lakecode(rec1);
  if (d.descriptor != 10) {
    static const basin::ff::Format pd("(I3)");
    errorprocess::report("ELMPOUT2: Invalid sequencing of forecast programs. Pd=" + pd.write(d.descriptor));
    return false;
  }

  if (!readyearlist(step, yearfileunit, state.years)) return false;

  Dmy f;
  if (!step.headerday(ebsnnmunit, path, bh::fcststart, f, b.fcststart) ||
      !step.headerday(ebsnnmunit, path, bh::fcstend, f, b.fcstend) ||
      !step.headerday(ebsnnmunit, path, bh::plotstart, b.plot, b.plotstart)) {
    return false;
  }
  vorneutil::closefile(ebsnnmunit);
  return true;
}

// ESMULSTO.INT: the first six values of ZSEVAPPR.<lake> on the days plot
// start .. forecast start - 1, as stored.
bool esmulsto(const Basin& b, int64_t ndays) {
  static const basin::ff::Format count("(I5)");
  static const basin::ff::Format date("(2I3, I5)");
  std::string zpath;
  if (!step.openon(zsevapprunit, "ZSEVAPPR." + b.code, basin::OpenMode::read, zsevlen, zpath)) return false;
  basin::File& z = *vorneutil::unitfile(zsevapprunit);
  df::Header header;
  if (!df::readrecord1(z, df::Kind::zsevappr, header)) return step.fail("Error reading file ", zpath);
  const int32_t first = header.first;

  std::string path;
  if (!step.openon(esmulstounit, "ESMULSTO.INT", basin::OpenMode::create, 0, path)) return false;
  state.text = count.write(ndays) + "\r\n" + date.write(b.plot.day, b.plot.month, b.plot.year) + "\r\n";
  if (!step.write(esmulstounit, state.text, path)) return false;

  for (int64_t s = b.plotstart; s < b.fcststart;) {
    // A day before the file's first day has no record: record 1 is the header.
    if (s < first) return step.fail("Error reading file ", zpath);
    const int64_t want = std::min<int64_t>(blockdays, b.fcststart - s);
    const int64_t got = readrecords(z, df::dayrecord(df::Kind::zsevappr, first, s), want);
    state.text.clear();
    for (int64_t k = 0; k < got; ++k) {
      const unsigned char* rec = state.records.data() + k * zsevlen;
      std::array<float, nvalues> v{};
      for (int c = 0; c < nvalues; ++c) {
        v[static_cast<std::size_t>(c)] = basin::getle<float>(rec, df::valueoffset(df::Kind::zsevappr, c));
      }
      if (!appendday(static_cast<int32_t>(s + k), v)) return false;
    }
    if (!step.write(esmulstounit, state.text, path)) return false;
    if (got < want) return step.fail("Error reading file ", zpath);
    s += want;
  }
  vorneutil::closefile(zsevapprunit);
  return step.closewritten(esmulstounit, path);
}

// ESTOTLKS.INT: per forecast day the mean of the present values of each of
// the six quantities over the scenario years, formed chunk by chunk.
bool estotlks(const Basin& b, int64_t ndays) {
  std::string path;
  if (!step.openon(estotlksunit, "ESTOTLKS.INT", basin::OpenMode::create, 0, path)) return false;
  const YearFiles files{"ESTOTL", estotlunit, yf::EstotlRecord::length};
  const auto begin = [](std::size_t n) {
    for (auto& s : state.sums) s.assign(n, 0.0f);
    for (auto& c : state.counts) c.assign(n, 0);
  };
  const auto add = [](std::size_t k, const unsigned char* rec) {
    const auto r = yf::EstotlRecord::decode(rec);
    for (std::size_t q = 0; q < nvalues; ++q) {
      const float v = r.values[q];
      if (v > present) {
        state.sums[q][k] += v;
        ++state.counts[q][k];
      }
    }
  };
  const auto emit = [&b](std::size_t k, int64_t j) {
    std::array<float, nvalues> mean{};
    for (std::size_t q = 0; q < nvalues; ++q) {
      const int32_t c = state.counts[q][k];
      mean[q] = c != 0 ? state.sums[q][k] / static_cast<float>(c) : nomean;
    }
    return appendday(static_cast<int32_t>(b.fcststart + j - 1), mean);
  };
  if (!yearfilemean(step, files, state.years, ndays, chunkdays, estotlksunit, path, state.records, state.text,
                    begin, add, emit)) {
    return false;
  }
  return step.closewritten(estotlksunit, path);
}

bool elmpout2() {
  state.reset();

  Basin b;
  if (!basinheader(b)) return false;
  const int64_t ndays = int64_t{b.fcstend} - b.fcststart + 1;
  if (!esmulsto(b, ndays)) return false;
  if (!estotlks(b, ndays)) return false;

  // Both summaries are written: the evaporation chain ends.
  std::string path;
  if (!step.openon(ebsnnmunit, "EBSNNM", basin::OpenMode::update, headerreclen, path)) return false;
  if (!writedescriptor(ebsnnmunit, Chain::evaporation, Descriptor{}, 0)) {
    return step.fail("Error writing file ", path);
  }
  return step.closewritten(ebsnnmunit, path);
}

}  // namespace

void do_elmp2(int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  if (commonstart(handle, lake, lakelen)) elmpout2();
  commonend(status, entrypoint("elmpout2_").traceback);
}

}  // namespace kelvad2
