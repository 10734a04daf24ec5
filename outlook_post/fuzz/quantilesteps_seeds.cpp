// Seeds of the quantilesteps target: each file of its choices as the forecast chain
// leaves it (see kelvad2fuzz.h).
#include <vector>

#include "kelvad2fuzz.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() { return kelvad2fuzz::seeds(kelvad2fuzz::quantilechoices); }
