// Seeds of the taldrin target: an evaporation and a runoff station file
// written with the station layouts.
#include <cstdint>
#include <string>
#include <vector>

#include "basin/fixedformat.h"
#include "testsupport/fuzzing.h"
#include "testsupport/tempdir.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  static const basin::ff::Format header("(1X, A10, 2F10.3, 1X, A40)");
  // Evaporation day lines carry four integers after the date, and runoff day lines carry three.
  static const basin::ff::Format eday("(2I3, I5, 4I4)");
  static const basin::ff::Format mday("(2I3, I5, 3I4)");
  const std::string evap = testsupport::crlf(
      {header.write("EU123", 42.95, 82.42, "PORT HURON"), eday.write(1, 6, 2026, 10, 20, 30, 5),
       eday.write(2, 6, 2026, 11, -21, 31, 6)});
  // The second runoff line is stretched well past 150 characters with "cut" at its end, to
  // exercise cutting long lines.
  const std::string runoff = testsupport::crlf(
      {header.write("M7", 46.5, 84.3, "SAULT STE MARIE"), mday.write(1, 6, 2026, 1, 2, 3),
       mday.write(2, 6, 2026, 4, 5, 6) + std::string(160, ' ') + "cut"});
  using testsupport::fuzz::join;
  // An empty first part drops E1.STN, so runoff_only holds only m2.stn.
  return {{"both", join({evap, runoff})}, {"evap_only", evap}, {"runoff_only", join({"", runoff})}};
}
