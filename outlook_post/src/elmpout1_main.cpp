// elmpout1_: the evaporation outlook of one scenario year. The days of the
// evaporation model's output ZSEV<yyyy>.INT that lie at the forecast's
// distance from the scenario start are re-dated to the forecast calendar and
// written as ESTOTL<yyyy>.INT, one record per forecast day; then the
// evaporation chain's descriptor moves from 8 to 10.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "basin/datafiles.h"
#include "basin/fixedformat.h"
#include "basin/yearfiles.h"
#include "descriptor.h"
#include "entry.h"

namespace kelvad2 {

namespace {

constexpr Step step{"ELMPOUT1"};

// Fixed units of the step.
constexpr int32_t datefileunit = 11;  // DATEFILE.INT
constexpr int32_t headerunit = 21;    // EBSNNM
constexpr int32_t zsevunit = 31;      // ZSEV<yyyy>.INT
constexpr int32_t estotlunit = 41;    // ESTOTL<yyyy>.INT

namespace df = basin::datafiles;
using basin::yearfiles::EstotlRecord;
constexpr std::size_t zsevlen = df::reclen(df::Kind::zsevap);

// Days copied per block (bounds the buffers for long forecasts).
constexpr int64_t blockdays = 4096;

// Step 1: the scenario start S and the scenario-year tag from DATEFILE.INT.
bool scenariostart(int32_t& start, std::string& tag) {
  static const basin::ff::Format i4("(I4)");
  std::string path;
  return step.openon(datefileunit, "DATEFILE.INT", basin::OpenMode::read, 0, path) &&
         readscenariostart(step, datefileunit, path, i4, start, nullptr, &tag);
}

// Steps 2 and 3: the descriptor check and the forecast period F0..F1.
bool forecastperiod(int32_t& first, int32_t& last) {
  std::string path;
  if (!step.openon(headerunit, "EBSNNM", basin::OpenMode::read, headerreclen, path)) return false;
  Descriptor d;
  if (!readdescriptor(headerunit, Chain::evaporation, d)) return step.fail("Error reading file ", path);
  if (d.descriptor != 8) {
    errorprocess::report("ELMPOUT1: Invalid sequencing of forecast programs.");
    return false;
  }
  basin::calendar::Dmy t;
  if (!step.headerday(headerunit, path, bh::fcststart, t, first)) return false;
  if (!step.headerday(headerunit, path, bh::fcstend, t, last)) return false;
  vorneutil::closefile(headerunit);
  return true;
}

// Step 7: forecast day d (1..n) takes ZSEV record d + (S - Z0 + 1). Records
// are read and written in blocks; a block that cannot be read whole is read
// day by day, so the records before a missing one are still written.
bool copydays(int32_t first, int64_t n, int64_t firstrec, const std::string& zsevpath,
              const std::string& estotlpath) {
  basin::File* in = vorneutil::unitfile(zsevunit);
  basin::File* out = vorneutil::unitfile(estotlunit);
  std::vector<unsigned char> values;
  std::vector<unsigned char> records;
  basin::calendar::Dmy date;  // of the day last written
  for (int64_t done = 0; done < n;) {
    const int64_t count = std::min(blockdays, n - done);
    values.resize(static_cast<std::size_t>(count) * zsevlen);
    int64_t got = count;
    if (!in->readrecs(firstrec + done, count, values.data())) {
      got = 0;
      while (got < count && in->readrec(firstrec + done + got, values.data() + got * zsevlen)) ++got;
    }
    records.resize(static_cast<std::size_t>(got) * EstotlRecord::length);
    for (int64_t k = 0; k < got; ++k) {
      EstotlRecord r;
      if (done + k == 0) {
        vorneutil::sequencedate(date.day, date.month, date.year, first);
        if (errorprocess::failed()) return false;
      } else {
        date = basin::calendar::nextday(date);
      }
      r.date = {static_cast<int16_t>(date.day), static_cast<int16_t>(date.month), static_cast<int16_t>(date.year)};
      const unsigned char* v = values.data() + k * zsevlen;
      for (std::size_t c = 0; c < r.values.size(); ++c) {
        r.values[c] = basin::getle<float>(v, df::valueoffset(df::Kind::zsevap, static_cast<int>(c)));
      }
      r.encode(records.data() + k * EstotlRecord::length);
    }
    // The file was created empty: its records follow one another from byte 0.
    if (!records.empty() && !out->write(records.data(), records.size())) {
      return step.fail("Error writing file ", estotlpath);
    }
    if (got < count) return step.fail("Error reading file ", zsevpath);
    done += count;
  }
  return true;
}

}  // namespace

void do_elmp1(int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  auto body = [&]() -> bool {
    int32_t start = 0;
    std::string tag;
    if (!scenariostart(start, tag)) return false;

    int32_t first = 0, last = 0;
    if (!forecastperiod(first, last)) return false;
    const int64_t n = static_cast<int64_t>(last) - first + 1;

    std::string zsevpath;
    if (!step.openon(zsevunit, "ZSEV" + tag + ".INT", basin::OpenMode::read, zsevlen, zsevpath)) {
      return false;
    }
    df::Header header;
    if (!df::readrecord1(*vorneutil::unitfile(zsevunit), df::Kind::zsevap, header)) {
      return step.fail("Error reading file ", zsevpath);
    }
    const int32_t z0 = header.first;
    const int32_t z1 = header.last;

    if (start < z0 || static_cast<int64_t>(start) + n - 1 > z1) {
      errorprocess::report("ELMPOUT1: The historic meteorologic scenario selected");
      errorprocess::report("          for the forecast begins or ends outside");
      errorprocess::report("          the available period.");
      return false;
    }

    std::string estotlpath;
    if (!step.openon(estotlunit, "ESTOTL" + tag + ".INT", basin::OpenMode::create, EstotlRecord::length,
                estotlpath)) {
      return false;
    }
    const int64_t firstrec = df::dayrecord(df::Kind::zsevap, z0, start);
    if (!copydays(first, n, firstrec, zsevpath, estotlpath)) return false;
    const bool written = vorneutil::closeunit(estotlunit);
    vorneutil::filewasclosed(estotlunit);
    if (!written) return step.fail("Error writing file ", estotlpath);
    vorneutil::closefile(zsevunit);

    // Only now, with the year's outlook complete, does the chain move on.
    std::string headerpath;
    if (!step.openon(headerunit, "EBSNNM", basin::OpenMode::update, headerreclen, headerpath)) return false;
    if (!writedescriptor(headerunit, Chain::evaporation, Descriptor{}, 10)) {
      return step.fail("Error writing file ", headerpath);
    }
    const bool closed = vorneutil::closeunit(headerunit);
    vorneutil::filewasclosed(headerunit);
    if (!closed) return step.fail("Error writing file ", headerpath);
    return true;
  };

  if (commonstart(handle, lake, lakelen)) body();
  commonend(status, entrypoint("elmpout1_").traceback);
}

}  // namespace kelvad2
