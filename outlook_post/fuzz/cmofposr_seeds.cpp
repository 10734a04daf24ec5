// Seeds of the cmofposr target: each file of its choices as written for
// the step (see kelvad2fuzz.h), and the inputs that found faults.
#include <cstdint>
#include <string>
#include <vector>

#include "basin/fileio.h"
#include "kelvad2fuzz.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  namespace kf = kelvad2fuzz;
  std::vector<testsupport::fuzz::Seed> seeds = kf::seeds(kf::cmofposrchoices);
  // An ALL.MET that holds no day, its first day far before year 1: the file
  // grew to gigabytes.
  std::string allmet(12, '\0');
  basin::putle<int32_t>(allmet.data(), 2, -2000000000);
  basin::putle<int32_t>(allmet.data(), 6, -2000000001);
  seeds.push_back({"fault_allmet_before_the_calendar", std::string(1, '\0') + allmet});
  // BSNNM whose forecast start and lumping date lie in year 99999.
  std::string bsnnm = kf::original(kf::Step::cmofposr, "BSNNM");
  for (std::size_t record : {5, 10}) bsnnm.replace((record - 1) * 12 + 6, 5, "99999");
  seeds.push_back({"fault_bsnnm_year_99999", std::string(1, '\5') + bsnnm});
  return seeds;
}
