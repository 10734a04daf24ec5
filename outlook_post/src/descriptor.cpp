#include "descriptor.h"

#include "basin/fixedformat.h"
#include "entry.h"

namespace kelvad2 {

namespace {
const basin::ff::Format& bsnnmread() {
  static const basin::ff::Format f("(2I3, A4)");
  return f;
}
const basin::ff::Format& bsnnmwrite() {
  static const basin::ff::Format f("(2I3, A4, 1X)");
  return f;
}
const basin::ff::Format& ebsnnmform() {
  static const basin::ff::Format f("(3X, I3)");
  return f;
}
}  // namespace

bool readdescriptor(int32_t unit, Chain chain, Descriptor& d) {
  std::string rec;
  if (!readheader(unit, 2, rec)) return false;
  if (chain == Chain::runoff) {
    return bsnnmread().read(rec, &d.numsubbasins, &d.value, &d.precipoption);
  }
  return ebsnnmform().read(rec, &d.value);
}

bool writedescriptor(int32_t unit, Chain chain, const Descriptor& d, int32_t value) {
  // writeheader blank-pads to 11 characters and adds the line feed.
  const std::string rec = chain == Chain::runoff
                              ? bsnnmwrite().write(d.numsubbasins, value, d.precipoption)
                              : ebsnnmform().write(value);
  return writeheader(unit, 2, rec);
}

bool readheaderdate(int32_t unit, int64_t k, int32_t& day, int32_t& month, int32_t& year) {
  static const basin::ff::Format date("(2I3, I5)");
  std::string rec;
  return readheader(unit, k, rec) && date.read(rec, &day, &month, &year);
}

}  // namespace kelvad2
