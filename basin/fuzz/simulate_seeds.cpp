// Seeds of the simulate target: the one-lake SIMULATE file as the
// testsupport writer makes it, and the counted multi-lake form, each with
// a basin header.
#include <string>
#include <vector>

#include "testsupport/fuzzing.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using testsupport::fuzz::join;
  testsupport::Simulate sim;
  const std::string one = testsupport::crlf(testsupport::simulatelines(sim));
  const std::string bsnnm = testsupport::bsnnmbytes({});
  const std::string counted = testsupport::crlf(
      {"  2", "SUP", "MIC", "  1  6 2020", "  1  6", " 31  5 2020", "   12", "  3", "1950", "1951",
       "1952"});
  testsupport::Simulate many;
  many.lakename = "ERIE";
  many.years.clear();
  for (int y = 1900; y < 1990; ++y) many.years.push_back(y);
  return {
      {"onelake", std::string(1, 0) + join({one, bsnnm})},
      {"counted", std::string(1, 1) + join({counted, bsnnm})},
      {"erie90", std::string(1, 0) + join({testsupport::crlf(testsupport::simulatelines(many)), ""})},
  };
}
