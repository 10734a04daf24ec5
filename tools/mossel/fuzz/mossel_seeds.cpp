// Seeds of the mossel target: flow archives as libzip writes them.
#include <string>
#include <vector>

#include "testsupport/fuzzing.h"
#include "testsupport/zipfiles.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  const auto zip = [](const testsupport::ZipEntries& entries) {
    return testsupport::fuzz::written([&](const auto& p) { testsupport::writezip(p, entries); });
  };
  return {
      {"earlier", zip({{"DLYFLOW1.TXT", "earlier\r\n"}, {"YellowPerch1.TXT", "perch"}})},
      {"other", zip({{"notes.txt", "n"}})},
      {"none", ""},
  };
}
