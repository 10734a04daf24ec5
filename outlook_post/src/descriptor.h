// The basin header records (basin/basinheader.h) on a unit that the step has
// opened on BSNNM or EBSNNM with record length headerreclen. Each step gives
// its own message when one of these fails.
#pragma once

#include <cstdint>
#include <string>

#include "basin/basinheader.h"
#include "basin/calendar.h"

namespace kelvad2 {

namespace bh = basin::basinheader;  // the named records

using Chain = basin::basinheader::Form;         // runoff: BSNNM, evaporation: EBSNNM
using Descriptor = basin::basinheader::Program;  // record 2

// Reads record 2. False when the record is missing or its fields do not
// read in the chain's form.
bool readdescriptor(int32_t unit, Chain chain, Descriptor& d);

// Writes record 2 in the chain's form with the descriptor value (for BSNNM
// the count and option of d, as read before). False when the write fails.
bool writedescriptor(int32_t unit, Chain chain, const Descriptor& d, int32_t value);

// Reads date record k (3 to 10). False when the record is missing or does
// not read as a date.
bool readheaderdate(int32_t unit, int64_t k, basin::calendar::Dmy& d);

}  // namespace kelvad2
