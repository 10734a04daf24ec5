// Feeds arbitrary bytes to Stovel: the basin header files it takes the
// lake code and the archive's date from, and the archive it updates.
//
// Input: byte 1 chooses the command-line words (bit 0 GIF, bit 1 MONTHLY,
// bit 2 HELP); the rest is BSNNM, EBSNNM and ../Archives/2000_06_01-PRN.ZIP
// (the archive of a provisional-data end of 31/5/2000; empty: none), cut at
// the separator of testsupport/fuzzing.h.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "stovel/stovel.h"
#include "testsupport/fuzzing.h"

namespace {

// The scratch directory holds lake/ (the current directory, with the
// tables), Archives/ and GIF/.
testsupport::fuzz::Scratch& setup() {
  static testsupport::fuzz::Scratch& s = [] () -> testsupport::fuzz::Scratch& {
    auto& sc = testsupport::fuzz::Scratch::get();
    ::mkdir((sc / "lake").c_str(), 0755);
    ::mkdir((sc / "GIF").c_str(), 0755);
    sc.put("lake/OTLKMNTH.PRN", "month\r\n");
    sc.put("lake/OTLKYEAR.PRN", "year\r\n");
    sc.put("GIF/SUP_1.GIF", "GIF89a");
    if (::chdir((sc / "lake").c_str()) != 0) std::abort();
    return sc;
  }();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  auto& s = setup();
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data + 1, size - 1), 3);
  s.put("lake/BSNNM", parts[0]);
  s.put("lake/EBSNNM", parts[1]);
  s.drop("Archives");
  if (!parts[2].empty()) {
    ::mkdir((s / "Archives").c_str(), 0755);
    s.put("Archives/2000_06_01-PRN.ZIP", parts[2]);
  }
  std::vector<std::string> args{"stovel"};
  if (data[0] & 1) args.emplace_back("gif");
  if (data[0] & 2) args.emplace_back("MONTHLY");
  if (data[0] & 4) args.emplace_back("help");
  std::ostringstream out;
  stovel::run(args, out);
  return 0;
}
