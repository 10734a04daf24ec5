// Feeds arbitrary bytes to Mossel as the day's flow archive it updates
// with the flow-forecast texts.
//
// Input: the archive ArchivedFlow-20260614.zip (empty: none).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "mossel/mossel.h"
#include "testsupport/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static testsupport::fuzz::Scratch& s = [] () -> testsupport::fuzz::Scratch& {
    auto& sc = testsupport::fuzz::Scratch::get();
    sc.put("DLYFLOW1.TXT", "daily\r\n");
    sc.put("monflow2.txt", "monthly\r\n");
    sc.put("PerchDebug.txt", "debug\r\n");
    if (::chdir(sc.path().c_str()) != 0) std::abort();
    return sc;
  }();
  std::tm today{};
  today.tm_year = 2026 - 1900;
  today.tm_mon = 5;
  today.tm_mday = 14;
  if (size == 0) {
    s.drop("ArchivedFlow-20260614.zip");
  } else {
    s.put("ArchivedFlow-20260614.zip", testsupport::fuzz::text(data, size));
  }
  std::ostringstream out;
  mossel::run(today, out);
  return 0;
}
