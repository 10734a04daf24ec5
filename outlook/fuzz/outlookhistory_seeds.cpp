// Seeds of the outlookhistory target (see outlookfuzz.h).
#include <vector>

#include "outlookfuzz.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() { return outlookfuzz::outlookhistoryseeds(); }
