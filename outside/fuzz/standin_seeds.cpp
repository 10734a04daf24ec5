// Seeds of the standin target: a lake directory of Lake Superior as the
// testsupport writers make it (basin headers, SIMULATE, a staged year, the
// meteorology, the summaries and the evaporation history), with provisional
// station data of both models and fault requests.
#include <cstdint>
#include <string>
#include <vector>

#include "basin/calendar.h"
#include "basin/datafiles.h"
#include "testsupport/datafiles.h"
#include "testsupport/fuzzing.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using testsupport::fuzz::join;
  using testsupport::fuzz::written;
  namespace df = basin::datafiles;
  testsupport::BasinHeader h;
  h.numsubbasins = 2;
  // The history starts five months before the forecast: the steps that go
  // over it day by day (the subbasin flows of the provisional period) stay
  // quick, as the mutated inputs do that keep the dates.
  h.basedate = {1, 1, 2020};
  const std::string bsnnm = testsupport::bsnnmbytes(h);
  h.descriptor = 8;
  const std::string runoffpass = testsupport::bsnnmbytes(h);
  const std::string ebsnnm = testsupport::ebsnnmbytes(h);
  testsupport::Simulate sim;
  sim.years = {1950};
  const std::string simulate = testsupport::crlf(testsupport::simulatelines(sim));
  const std::string datefile = testsupport::crlf({"   1", "   6", "1950"});
  const int32_t may31 = *basin::calendar::daynumber(31, 5, 2020);
  const auto ints = [](df::Kind kind, int32_t first, int32_t days, int ncols) {
    return written([&](const auto& p) {
      testsupport::writeintfile(p, kind, first, testsupport::rawseries(days, ncols, [](int32_t d, int c) {
                                  return static_cast<int16_t>(100 + d * 3 + c);
                                }));
    });
  };
  const std::string evap = written([&](const auto& p) {
    testsupport::writeevapfile(p, may31 - 40, testsupport::realseries(40, 16, [](int32_t d, int c) {
                                 return static_cast<float>(d + c) / 10.0f;
                               }));
  });
  const std::string evpstations = testsupport::crlf({"EU0123.STN            1  6 2020  11  21   3   5",
                                                     "EU0124.STN            1  6 2020   1  -2   0   7",
                                                     "EU0124.STN            3  6 2020 -999  -2   0   7"});
  const std::string runstations = testsupport::crlf({"MU0123.STN            1  6 2020  11  21   0",
                                                     "MU0123.STN            2  6 2020   1   2   3",
                                                     "MU0124.STN            2  6 2020   4   5  -1"});
  const auto seed = [&](int step, int arg, const std::string& a, const std::string& b,
                        const std::string& header = "") {
    return std::string{static_cast<char>(step), static_cast<char>(arg)} +
           join({header.empty() ? bsnnm : header, ebsnnm, simulate, datefile, a, b});
  };
  return {
      {"standin", seed(0, 1, "FAIL=FRCST_:3\r\nFAIL=disavmet_\r\n", "")},
      {"standinzero", seed(0, 0, "fail = Disavmet_ : 0\n", "")},
      {"forecast", seed(1, 0, "", "")},
      {"stagedyear", seed(2, 0, "", "")},
      {"evapstations", seed(3, 0, evpstations, ints(df::Kind::mdclm, may31 - 30, 30, 4))},
      {"runstations", seed(4, 0, runstations, ints(df::Kind::nnclm, may31 - 30, 30, 3))},
      {"replay", seed(5, 0, evap, ints(df::Kind::sum, may31 - 400, 400, 6))},
      {"subflows", seed(6, 0, ints(df::Kind::sum, may31 + 1, 365, 6), ints(df::Kind::sum, may31 - 30, 30, 6), runoffpass)},
      {"replayprov", seed(7, 1, evap, ints(df::Kind::sum, may31 - 400, 400, 6))},
  };
}
