// Feeds arbitrary bytes as FORECAST.CFG to its reader, in the program
// variants (12 or 13 lakes, lines read to 100 or to 80 characters).
//
// Input: byte 1 chooses the variant; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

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
  scratch.put("FORECAST.CFG", testsupport::fuzz::text(data + 1, size - 1));
  testsupport::resetcore();
  errorprocess::setsink(&quiet);
  fcstutil::Build build;
  build.numlakes = data[0] & 1 ? 12 : 13;
  build.cfglinelength = data[0] & 2 ? 80 : 100;
  fcstutil::setbuild(build);
  fcstutil::readcfgfile(scratch.dir() + "FORECAST.CFG");
  testsupport::resetcore();
  return 0;
}
