// Seeds of the stovel target: the basin header files as the testsupport
// writers make them, with and without an archive to update.
#include <string>
#include <vector>

#include "testsupport/fuzzing.h"
#include "testsupport/lakefiles.h"
#include "testsupport/zipfiles.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using testsupport::fuzz::join;
  testsupport::BasinHeader h;
  h.provend = {31, 5, 2000};
  testsupport::BasinHeader other = h;
  other.provend = {30, 4, 2000};
  const std::string zip = testsupport::fuzz::written([](const auto& p) {
    testsupport::writezip(p, {{"OTLKMNTH_SUP.PRN", "old"}, {"SUP_1.GIF", "GIF87a"}});
  });
  const std::string b = testsupport::bsnnmbytes(h);
  const std::string e = testsupport::ebsnnmbytes(h);
  return {
      {"new_archive", std::string(1, 0) + join({b, e, ""})},
      {"update_gif", std::string(1, 1) + join({b, e, zip})},
      {"monthly", std::string(1, 2) + join({b, e, zip})},
      {"not_in_step", std::string(1, 0) + join({b, testsupport::ebsnnmbytes(other), ""})},
      {"help", std::string(1, 4) + join({b, e, ""})},
  };
}
