// Feeds arbitrary bytes as the SIMULATE file (and the basin header the
// counted multi-lake form takes its lake from) to the computing programs'
// SIMULATE reader.
//
// Input: byte 1 chooses the program variant (12 or 13 lakes); the rest is
// SIMULATE and BSNNM, cut at the separator of testsupport/fuzzing.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "testsupport/fuzzing.h"
#include "testsupport/messages.h"

namespace {
void quiet(std::string_view) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  auto& scratch = testsupport::fuzz::Scratch::get();
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data + 1, size - 1), 2);
  scratch.put("SIMULATE", parts[0]);
  scratch.put("BSNNM", parts[1]);
  testsupport::resetcore();
  errorprocess::setsink(&quiet);
  fcstutil::Build build;
  build.numlakes = data[0] & 1 ? 12 : 13;
  fcstutil::setbuild(build);
  fcstutil::state.thislakedir = scratch.dir();
  std::string bns;
  int32_t fcststart = 0, phsday = 0, phsmonth = 0, fcstdate = 0, fcstlength = 0, numyears = 0;
  std::vector<int32_t> years;
  fcstutil::readsimulatefile(bns, fcststart, phsday, phsmonth, fcstdate, fcstlength, numyears, years);
  testsupport::resetcore();
  return 0;
}
