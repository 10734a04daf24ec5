// Feeds arbitrary bytes as station files to Taldrin, which gathers them
// into EVTP.DAT.
//
// Input: an evaporation and a runoff station file (E1.STN, m2.stn), cut at
// the separator of testsupport/fuzzing.h; an empty part leaves its file out.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "taldrin/taldrin.h"
#include "testsupport/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static auto& scratch = [] () -> testsupport::fuzz::Scratch& {
    testsupport::fuzz::limitfilesize(1 << 20);
    return testsupport::fuzz::Scratch::get();
  }();
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data, size), 2);
  constexpr std::string_view names[2] = {"E1.STN", "m2.stn"};
  for (int k = 0; k < 2; ++k) {
    if (parts[k].empty()) {
      scratch.drop(names[k]);
    } else {
      scratch.put(names[k], parts[k]);
    }
  }
  std::ostringstream err;
  taldrin::run(err, scratch.path());
  return 0;
}
