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
// its step's readers.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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
