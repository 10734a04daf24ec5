// Seeds of the quantilesteps target: each file of its choices as the
// forecast chain leaves it (see kelvad2fuzz.h), and the inputs that found
// faults.
#include <string>
#include <vector>

#include "kelvad2fuzz.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  namespace kf = kelvad2fuzz;
  std::vector<testsupport::fuzz::Seed> seeds = kf::seeds(kf::quantilechoices);
  // EBSNNM whose forecast end lies in year 99999: a 2.6 GB output.
  std::string ebsnnm = kf::original(kf::Step::ecsqfpos, "EBSNNM");
  ebsnnm.replace(5 * 12 + 6, 5, "99999");
  seeds.push_back({"fault_ebsnnm_year_99999", std::string(1, '\3') + ebsnnm});
  return seeds;
}
