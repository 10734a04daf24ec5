// Feeds arbitrary bytes as a station file to Vesko's conversion into a
// daily data file.
//
// Input: byte 1 chooses the station's kind by its file name (evaporation
// E*.STN or runoff M*.STN) and whether it is named alone or by a pattern;
// the rest is the station file. Files written are limited to 256 KB (a
// longer daily data file fails as on a full disk).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/fuzzing.h"
#include "vesko/vesko.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static auto& scratch = [] () -> testsupport::fuzz::Scratch& {
    testsupport::fuzz::limitfilesize(256 << 10);
    return testsupport::fuzz::Scratch::get();
  }();
  const bool runoff = data[0] & 1;
  const std::string name = runoff ? "M1.STN" : "E1.STN";
  scratch.drop(runoff ? "E1.STN" : "M1.STN");
  scratch.put(name, testsupport::fuzz::text(data + 1, size - 1));
  std::ostringstream out;
  vesko::run({data[0] & 2 ? std::string("?1.stn") : name}, out, scratch.path());
  scratch.drop("E1.DAT");
  scratch.drop("M1.DAT");
  return 0;
}
