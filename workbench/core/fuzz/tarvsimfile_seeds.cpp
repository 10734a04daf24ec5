// Seeds of the tarvsimfile target: the one-lake form as the workbench and
// the testsupport writer make it, and the older multi-lake form.
#include <cstdint>
#include <string>
#include <vector>

#include "tarv/forecast/simfile.h"
#include "testsupport/fuzzing.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  const std::vector<int32_t> years{1950, 0, 1951, 1999};
  return {
      {"testsupport", testsupport::crlf(testsupport::simulatelines({}))},
      {"workbench", tarv::SimulateFileText("ONTARIO", 730578, "MatchFcstStart", 6, years, 730570)},
      {"workbench_mmdd", tarv::SimulateFileText("ERIE", 730578, "03/15", 12, years, 730570)},
      {"multilake", testsupport::crlf({"  2", "SUPERIOR", "MICHIGAN", " 01 06 2000", " 15 03",
                                       " 31 05 2000", "   12", "  2", "1950", "1951"})},
  };
}
