// Seeds of the forecastcfg target: FORECAST.CFG as the testsupport writer
// makes it, in each program variant.
#include <string>
#include <vector>

#include "testsupport/fuzzing.h"
#include "testsupport/lakefiles.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  const std::string all = testsupport::fuzz::written([](const auto& p) {
    testsupport::writeforecastcfg(p, {{1, "/tmp/xxAB/SUP/"}, {5, "\\\\lakes\\STC"}, {8, "MHU"}},
                                  "/tmp/xxAB/LEV/");
  });
  // Mixes a lower-case key, an unknown key, an empty value, a comment line and a 90-character
  // value.
  const std::string odd = testsupport::fuzz::written([](const auto& p) {
    testsupport::writeforecastcfg(p, {{"supdir", " /a/b "},
                                      {"ERIDIRX", "/e/"},
                                      {"LEVDIR", ""},
                                      {"# comment", "x"},
                                      {"ONTDIR", std::string(90, 'o')}});
  });
  // The first byte picks the variant from its bits. 0 gives 13 lakes and 100-character lines, 3
  // gives 12 lakes and 80, and 1 gives 12 lakes and 100.
  return {{"all13", std::string(1, 0) + all}, {"all12_80", "\x03" + all}, {"odd", "\x01" + odd}};
}
