// Module stovel_subs: Stovel's own forms of the calendar routines, which
// write their messages to the console and report failure by their result
// instead of through the library's error state, and the command-line
// helpers it shares with the library.
#pragma once

#include <cstdint>
#include <ostream>

#include "basin/vorneutil_text.h"

namespace stovel_subs {

using vorneutil::caps;
using vorneutil::parsecmdline;
using vorneutil::parsecmdlineonearg;

// seq = day sequence number of the date (day and month roll over as in the
// library). A year of 0 or less writes " Year .LE. BaseYear" and gives false.
bool datesequence(int32_t day, int32_t month, int32_t year, int32_t& seq, std::ostream& out);

// The date of seq. A negative seq writes " SequenceNumber <0 not allowed."
// and gives false, the outputs unchanged.
bool sequencedate(int32_t& day, int32_t& month, int32_t& year, int32_t seq, std::ostream& out);

}  // namespace stovel_subs
