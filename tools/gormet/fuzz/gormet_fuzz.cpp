// Feeds arbitrary bytes to Gormet (BSNNM.LEV and the daily level files) and
// to the other readers of the lake-level directory in its module
// misclevsubs (the beginning-of-day levels, ForceLevels.txt, the flow
// scenario names).
//
// Input: byte 1 chooses the run (bit 0 Gormet, bit 1 the level readers),
// bytes 2-5 the day of the level readers (an offset from 1/1/2000); the
// rest is BSNNM.LEV, DLYLEV.<lake> (the four lakes' alike) and
// UserEdited/ForceLevels.txt, cut at the separator of testsupport/fuzzing.h.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "gormet/gormet.h"
#include "gormet/misclevsubs.h"
#include "testsupport/fuzzing.h"
#include "testsupport/lakefiles.h"
#include "testsupport/messages.h"

namespace {

void quiet(std::string_view) {}

// The scratch directory holds FORECAST.CFG (LEVDIR = lev/) and the folder
// run/, the current directory.
testsupport::fuzz::Scratch& setup() {
  static testsupport::fuzz::Scratch& s = [] () -> testsupport::fuzz::Scratch& {
    auto& sc = testsupport::fuzz::Scratch::get();
    ::mkdir((sc / "run").c_str(), 0755);
    ::mkdir((sc / "lev").c_str(), 0755);
    ::mkdir((sc / "lev/UserEdited").c_str(), 0755);
    testsupport::writeforecastcfg(sc / "FORECAST.CFG", {}, sc.dir() + "lev/");
    sc.put("lev/SUPFLOW.BASE", "");
    sc.put("lev/supflow.wet", "");
    if (::chdir((sc / "run").c_str()) != 0) std::abort();
    return sc;
  }();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& s = setup();
  testsupport::fuzz::Picker pick(testsupport::fuzz::text(data, size));
  const uint8_t which = pick.byte();
  const int32_t day = 730426 + pick.i32() % 4000;
  const auto parts = testsupport::fuzz::split(pick.rest(), 3);
  s.put("lev/BSNNM.LEV", parts[0]);
  for (const char* lake : {"SUP", "MHU", "STC", "ERI"}) s.put(std::string("lev/DLYLEV.") + lake, parts[1]);
  s.put("lev/UserEdited/ForceLevels.txt", parts[2]);

  testsupport::resetcore();
  errorprocess::setsink(&quiet);
  if (which & 1) {
    gormet::run();
  }
  if (which & 2) {
    testsupport::resetcore();
    errorprocess::setsink(&quiet);
    fcstutil::state.levdir = s.dir() + "lev/";
    std::array<float, misclevsubs::numlevlakes> levels{};
    misclevsubs::read_bod_levels(levels, day);
    errorprocess::state.errorlevel = 0;
    misclevsubs::readforcedlevels(levels, day);
    errorprocess::state.errorlevel = 0;
    float level = 0.0f;
    misclevsubs::get_bod_level(s.dir() + "lev/DLYLEV.SUP", "SUP", day, level);
    errorprocess::state.errorlevel = 0;
    std::array<std::string, 4> names;
    int32_t count = 0;
    misclevsubs::fillscenarray(count, names, 8);
  }
  testsupport::resetcore();
  return 0;
}
