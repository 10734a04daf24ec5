#include "stovel/stovel_subs.h"

#include "basin/vorneutil_calendar.h"

namespace stovel_subs {

bool datesequence(int32_t day, int32_t month, int32_t year, int32_t& seq, std::ostream& out) {
  if (year <= 0) {
    out << " Year .LE. BaseYear\n";
    return false;
  }
  // A year that fits the five columns of its field always gives a number
  // the library accepts.
  vorneutil::datesequence(day, month, year, seq);
  return true;
}

bool sequencedate(int32_t& day, int32_t& month, int32_t& year, int32_t seq, std::ostream& out) {
  if (seq < 0) {
    out << " SequenceNumber <0 not allowed.\n";
    return false;
  }
  vorneutil::sequencedate(day, month, year, seq);
  return true;
}

}  // namespace stovel_subs
