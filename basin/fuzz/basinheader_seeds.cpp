// Seeds of the basinheader target: the header files as the testsupport
// writers make them.
#include <string>
#include <vector>

#include "testsupport/fuzzing.h"
#include "testsupport/lakefiles.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  testsupport::BasinHeader h;
  testsupport::BasinHeader lev;
  lev.lakename = "LEVELS";
  lev.descriptor = -9;
  testsupport::BasinHeader stc;
  stc.lakename = "ST. CLAIR";
  stc.numsubbasins = 7;
  stc.descriptor = 3;
  stc.precipoption = "BASN";
  return {
      {"bsnnm", testsupport::bsnnmbytes(h)},
      {"ebsnnm", testsupport::ebsnnmbytes(h)},
      {"bsnnm_lev", testsupport::ebsnnmbytes(lev)},
      {"bsnnm_stc", testsupport::bsnnmbytes(stc)},
      {"short", testsupport::bsnnmbytes(h).substr(0, 30)},
  };
}
