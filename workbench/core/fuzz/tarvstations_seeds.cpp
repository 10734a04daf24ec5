// Seeds of the tarvstations target: MCC-format input as the testsupport
// writers make it, with stations of every type and both models.
#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/fuzzing.h"
#include "testsupport/mccfiles.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  std::vector<testsupport::MccStation> stations(5);
  stations[0].id = "0123";
  stations[0].evap = true;
  stations[1].id = "6123";
  stations[2].id = "N77";
  stations[2].evap = true;
  stations[3].id = "S12";
  stations[3].days = 3;
  stations[4].id = "XY";
  stations[4].year = 1999;
  stations[4].month = 12;
  stations[4].day = 31;
  const std::string all = testsupport::mccinput(stations);
  return {{"both", "\x03" + all}, {"evap", "\x01" + all}, {"runoff", "\x02" + all}};
}
