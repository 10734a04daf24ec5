#include "storagequantiles.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "basin/fileio.h"
#include "descriptor.h"
#include "entry.h"

namespace kelvad2 {

namespace {

constexpr int32_t daysofyear = 366;
constexpr int32_t levels = 9;
// The levels written, in their order within a quantity.
constexpr std::array<int32_t, 3> selected{2, 5, 8};
constexpr int32_t nselected = static_cast<int32_t>(selected.size());

// Half width of the running mean.
constexpr int32_t margin = 4;
// The means are worked through a buffer of 400 days: chunks of 392 days and
// the margin days on either side.
constexpr int32_t bufferdays = 400;
constexpr int32_t chunkdays = bufferdays - 2 * margin;

constexpr std::size_t valuelength = 4;

// The lake code (record 1), the forecast end (record 6) and the plot start
// (record 7) of the basin header file.
bool readbasinheader(const QuantileStep& s, std::string& code, int32_t& plotstart, int32_t& fcstend) {
  int32_t unit = -1;
  std::string path;
  if (!Step(s.routine).open(s.header, basin::OpenMode::read, headerreclen, unit, path)) return false;
  std::string name;
  basin::calendar::Dmy end, plot;
  if (!readheader(unit, bh::lakename, name) || !readheaderdate(unit, bh::fcstend, end) ||
      !readheaderdate(unit, bh::plotstart, plot)) {
    return Step(s.routine).fail("Error reading file ", path);
  }
  vorneutil::closefile(unit);
  code = bh::lakecode(name);
  vorneutil::datesequence(end.day, end.month, end.year, fcstend);
  if (errorprocess::failed()) return false;
  vorneutil::datesequence(plot.day, plot.month, plot.year, plotstart);
  if (errorprocess::failed()) return false;
  // A date outside the calendar (years 1 to 9999) is no date: one of year
  // 99999 would make the output gigabytes long.
  if (!basin::calendar::isday(plotstart) || !basin::calendar::isday(fcstend)) {
    return Step(s.routine).fail("Error reading file ", path);
  }
  return true;
}

// The whole quantile table, in record order.
bool readtable(const QuantileStep& s, const std::string& code, std::vector<float>& quantile) {
  int32_t unit = -1;
  std::string path;
  if (!Step(s.routine).open(std::string(s.table) + code, basin::OpenMode::read, valuelength, unit, path)) {
    return false;
  }
  const std::size_t n =
      static_cast<std::size_t>(daysofyear) * static_cast<std::size_t>(s.nquantities) * levels;
  std::vector<unsigned char> bytes(n * valuelength);
  if (!vorneutil::unitfile(unit)->readrecs(1, static_cast<int64_t>(n), bytes.data())) {
    return Step(s.routine).fail("Error reading file ", path);
  }
  vorneutil::closefile(unit);
  quantile.resize(n);
  for (std::size_t k = 0; k < n; ++k) quantile[k] = basin::getle<float>(bytes.data(), k * valuelength);
  return true;
}

// The smoothed series of the days plotstart..fcstend, written to the open
// output unit record after record.
bool writeoutlook(const QuantileStep& s, const std::vector<float>& quantile, int32_t plotstart,
                  int32_t fcstend, int32_t unit, const std::string& path) {
  const int32_t nq = s.nquantities;
  const std::size_t reclen = static_cast<std::size_t>(nq) * nselected * valuelength;
  // quant: buffer day i (0 = margin days before the chunk), quantity q, selected level k.
  std::vector<float> quant(static_cast<std::size_t>(bufferdays) * static_cast<std::size_t>(nq) * nselected);
  auto at = [nq](int64_t i, int32_t q, int32_t k) {
    return static_cast<std::size_t>((i * nq + q) * nselected + k);
  };
  std::vector<unsigned char> records;
  basin::File* out = vorneutil::unitfile(unit);

  for (int64_t first = plotstart; first <= fcstend;) {
    const int64_t last = std::min<int64_t>(first + chunkdays - 1, fcstend);

    // Table values of the days first-4 .. last+4, each at its own day of year.
    for (int64_t x = first - margin; x <= last + margin; ++x) {
      int32_t doy = 0, year = 0;
      vorneutil::seqnumtojulianday(static_cast<int32_t>(x), doy, year);
      if (errorprocess::failed()) return false;
      const int64_t i = x - (first - margin);
      for (int32_t q = 0; q < nq; ++q) {
        for (int32_t k = 0; k < nselected; ++k) {
          const auto rec =
              (static_cast<std::size_t>(selected[static_cast<std::size_t>(k)] - 1) * nq + q) * daysofyear +
              static_cast<std::size_t>(doy - 1);
          quant[at(i, q, k)] = quantile[rec];
        }
      }
    }

    records.assign(static_cast<std::size_t>(last - first + 1) * reclen, 0);
    for (int64_t day = first; day <= last; ++day) {
      const int64_t i = day - (first - margin);
      unsigned char* rec = records.data() + static_cast<std::size_t>(day - first) * reclen;
      std::size_t offset = 0;
      for (int32_t q = 0; q < nq; ++q) {
        for (int32_t k = 0; k < nselected; ++k) {
          float sum = 0.0f;
          for (int32_t j = -margin; j <= margin; ++j) sum += quant[at(i + j, q, k)];
          basin::putle<float>(rec, offset, sum / 9.0f);
          offset += valuelength;
        }
      }
    }
    // The output was created empty: its records follow one another from byte 0.
    if (!out->write(records.data(), records.size())) return Step(s.routine).fail("Error writing file ", path);
    first = last + 1;
  }
  return true;
}

}  // namespace

void quantileoutlook(const QuantileStep& s, int32_t& status, int32_t handle, const char* lake,
                     int32_t lakelen) {
  auto body = [&]() -> bool {
    std::string code;
    int32_t plotstart = 0, fcstend = 0;
    if (!readbasinheader(s, code, plotstart, fcstend)) return false;

    std::vector<float> quantile;
    if (!readtable(s, code, quantile)) return false;

    const std::size_t reclen = static_cast<std::size_t>(s.nquantities) * nselected * valuelength;
    int32_t unit = -1;
    std::string path;
    if (!Step(s.routine).open(s.output, basin::OpenMode::create, reclen, unit, path)) return false;
    if (!writeoutlook(s, quantile, plotstart, fcstend, unit, path)) return false;
    const bool written = vorneutil::closeunit(unit);
    vorneutil::filewasclosed(unit);
    if (!written) return Step(s.routine).fail("Error writing file ", path);
    return true;
  };

  if (commonstart(handle, lake, lakelen)) body();
  commonend(status, s.traceback);
}

}  // namespace kelvad2
