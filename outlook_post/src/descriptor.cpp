/*
 * Reads and writes basin header records through the file bound to a unit; each function returns
 * false when the unit has no open file or the record call fails.
 */
#include "descriptor.h"

#include "basin/vorneutil.h"

namespace kelvad2 {

bool readdescriptor(int32_t unit, Chain chain, Descriptor& d) {
  basin::File* f = vorneutil::unitfile(unit);
  return f && bh::readprogram(*f, chain, d);
}

bool writedescriptor(int32_t unit, Chain chain, const Descriptor& d, int32_t value) {
  basin::File* f = vorneutil::unitfile(unit);
  // A copy, so the caller's d keeps its own descriptor value.
  Descriptor out = d;
  out.descriptor = value;
  return f && bh::writeprogram(*f, chain, out);
}

bool readheaderdate(int32_t unit, int64_t k, basin::calendar::Dmy& d) {
  basin::File* f = vorneutil::unitfile(unit);
  return f && bh::readdate(*f, k, d);
}

}  // namespace kelvad2
