// Feeds arbitrary lake files to the readers of the stand-in libraries: the
// fault injection of STANDIN.CFG, the forecast of BSNNM and SIMULATE, the
// staged year of DATEFILE.INT, the provisional station data and the
// meteorology they carry on, the history the scenario years replay, and the
// subbasins' year files of the runoff pass.
//
// Input: byte 1 picks the step (its low 3 bits), byte 2 a model or a
// subbasin where the step takes one; the rest is cut at the separator of
// testsupport/fuzzing.h into BSNNM, EBSNNM, SIMULATE, DATEFILE.INT and the
// step's own two files (see ownfiles). Each input touches only the files of
// its step's readers; inputs whose dates span more than longestspan days
// are passed over.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "basin/datafiles.h"
#include "basin/fileio.h"
#include "outside/forecastchain.h"
#include "outside/standin.h"
#include "testsupport/fuzzing.h"

namespace {

namespace fs = std::filesystem;

// The files of each step besides the basin headers, SIMULATE and
// DATEFILE.INT.
constexpr std::string_view ownfiles[8][2] = {
    {"STANDIN.CFG", ""},           {"", ""},
    {"", ""},                      {"EPRVSNAL.SUP", "SUPMD.CLM"},
    {"PROVSNAL.SUP", "SUP01.CLM"}, {"ZSEVAP.SUP", "SUPALL.SUM"},
    {"SUBSUM01.INT", "SUP01.SUM"}, {"ZSEVAPPR.SUP", "SUPALL.SUM"},
};

namespace df = basin::datafiles;

// The steps go over every day between two dates in one loop (the carrying
// on of the provisional meteorology, the subbasins' daily flows): a date
// anywhere in the calendar makes a span of centuries that costs an input
// seconds and reaches nothing a span of a few years does not. An input
// whose span holds more than longestspan day values is passed over.
constexpr int64_t longestspan = 4000;

// The subbasins BSNNM names (record 2, columns 1-3). The steps look for
// each subbasin's files; the file names hold two digits, so that beyond
// 99 subbasins every one looks for the same files ("**") again.
constexpr int32_t mostsubbasins = 99;
int32_t subbasins(std::string_view bsnnm) {
  namespace bh = basin::basinheader;
  bh::Program p;
  if (bsnnm.size() < bh::reclen + 3 || !bh::parsecountandoption(bsnnm.substr(bh::reclen, bh::textlength), p)) return 0;
  return p.numsubbasins;
}

// The days from the end of a climate file (bytes) to the last station day
// that a provisional station file (text) holds: the days the step carries
// the provisional meteorology on.
int64_t carriedspan(std::string_view clm, df::Kind kind, std::string_view stations) {
  const std::size_t last = df::reclen(kind) + df::hoff_last;
  if (clm.size() < last + 4) return 0;
  const int64_t end = basin::getle<int32_t>(clm.data(), last);
  int64_t laststation = end;
  while (!stations.empty()) {
    const std::size_t eol = std::min(stations.find('\n'), stations.size());
    if (const auto day = testsupport::fuzz::dayat(stations.substr(0, eol), 20)) {
      laststation = std::max(laststation, *day);
    }
    stations.remove_prefix(std::min(eol + 1, stations.size()));
  }
  return laststation - end;
}

// The values of the flows the runoff pass's subbasin step writes: a line a
// day from the basin header's base date to the forecast start, or over the
// forecast, with a value a subbasin. The base date is read as the step
// reads it: a date the calendar holds no day for (day 0, year 0) still
// counts.
int64_t flowspan(const fs::path& dir, std::string_view bsnnm) {
  namespace bh = basin::basinheader;
  outside::Forecast f;
  if (!outside::readforecast(dir, f, "").ok()) return 0;
  basin::File header;
  basin::calendar::Dmy d;
  std::optional<int32_t> base;
  if (header.open(dir / "BSNNM", basin::OpenMode::read, bh::reclen) && bh::readdate(header, bh::basedate, d)) {
    base = basin::calendar::daynumber(d);
  }
  const int64_t days = std::max<int64_t>(f.last - f.first, base ? int64_t{f.first} - *base : 0);
  return days * (std::max(subbasins(bsnnm), 0) + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static auto& s = [] () -> testsupport::fuzz::Scratch& {
    auto& scratch = testsupport::fuzz::Scratch::get();
    // STANDIN.CFG is read in the current directory, the lake directory of
    // every call; a long history stops at the first long write.
    fs::current_path(scratch.path());
    testsupport::fuzz::limitfilesize(std::size_t{4} << 20);
    return scratch;
  }();
  const int step = data[0] & 7;
  const uint8_t arg = data[1];
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data + 2, size - 2), 6);
  static constexpr std::string_view names[4] = {"BSNNM", "EBSNNM", "SIMULATE", "DATEFILE.INT"};
  for (int k = 0; k < 4; ++k) s.put(names[k], parts[static_cast<std::size_t>(k)]);
  // Files the steps write are removed, so that each input starts from its own.
  const auto& own = ownfiles[step];
  s.clearexcept({"BSNNM", "EBSNNM", "SIMULATE", "DATEFILE.INT", std::string(own[0]), std::string(own[1])});
  for (std::size_t k = 0; k < 2; ++k) {
    if (!own[k].empty()) s.put(own[k], parts[4 + k]);
  }

  const fs::path& dir = s.path();
  const int64_t span = step == 3   ? carriedspan(parts[5], df::Kind::mdclm, parts[4])
                       : step == 4 ? carriedspan(parts[5], df::Kind::nnclm, parts[4])
                       : step == 6 ? flowspan(dir, parts[0])
                                   : 0;
  if (span > longestspan || subbasins(parts[0]) > mostsubbasins) return -1;
  outside::Forecast f;
  int32_t year = 0;
  switch (step) {
    case 0: outside::standin::injected(arg & 1 ? "frcst_" : "disavmet_"); break;
    case 1: outside::readforecast(dir, f, "FRCST"); break;
    case 2: outside::stagedyear(dir, year, "XEVAPOUT"); break;
    case 3: outside::provisionalmeteorology(dir, 0, "DISAVMET"); break;
    case 4: outside::provisionalmeteorology(dir, 1, "DISAVMET"); break;
    case 5:
    case 7:
      if (outside::readforecast(dir, f, "LUMPSTOR").ok()) {
        outside::Models models;
        if (outside::historyreplay(dir, f, models, "LUMPSTOR").ok()) {
          for (int32_t d = 0; d < 4; ++d) {
            models.evap(arg & 1 ? 0 : f.years.empty() ? 0 : f.years[0], d * 97, d);
            models.sum(f.years.empty() ? 0 : f.years[0], f.first + d * 97 - 200, d);
          }
        }
      }
      break;
    case 6: outside::extractsubflows(dir); break;
  }
  return 0;
}
