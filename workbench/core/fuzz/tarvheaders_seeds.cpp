// Seeds of the tarvheaders target: the basin header files and model data
// files as the testsupport writers make them, for each reader and patch.
#include <cstdint>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "testsupport/datafiles.h"
#include "testsupport/fuzzing.h"
#include "testsupport/lakefiles.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using basin::datafiles::Kind;
  const std::string b = testsupport::bsnnmbytes({});
  const auto data = [](Kind k) {
    const auto raw = testsupport::rawseries(5, basin::datafiles::nvalues(k), [](int32_t d, int c) { return d + c; });
    return testsupport::fuzz::written([&](const auto& p) { testsupport::writeintfile(p, k, 730426, raw); });
  };
  std::vector<testsupport::fuzz::Seed> seeds;
  for (int k = 0; k < 12; ++k) {
    seeds.push_back({"bsnnm_" + std::to_string(k), std::string{static_cast<char>(k), 5} + b});
  }
  seeds.push_back({"ebsnnm", std::string{12, 0} + testsupport::ebsnnmbytes({})});
  seeds.push_back({"md_clm", std::string{13, 0} + data(Kind::mdclm)});
  seeds.push_back({"nn_prv", std::string{14, 0} + data(Kind::nnprv)});
  seeds.push_back({"sum", std::string{15, 0} + data(Kind::sum)});
  return seeds;
}
