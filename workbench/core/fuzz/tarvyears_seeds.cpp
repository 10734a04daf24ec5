// Seeds of the tarvyears target: a lake directory's year files of both
// passes among other files, the list as the year-file step leaves it and as
// the worker writes it, the SIMULATE file and the evaporation history as
// the testsupport writers make them.
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "tarv/forecast/fcstprvthread.h"
#include "testsupport/datafiles.h"
#include "testsupport/fuzzing.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using testsupport::fuzz::join;
  const std::string simulate = testsupport::crlf(testsupport::simulatelines({}));
  const std::string zsevap = testsupport::fuzz::written([](const auto& p) {
    testsupport::writeevapfile(p, 730426, testsupport::realseries(3, 16, [](int32_t d, int c) {
                                 return static_cast<float>(d + c) / 10.0f;
                               }));
  });
  const std::string names =
      "DAT11950.INT\nDAT11951.INT\ndat21952.int\nDAT2195X.INT\nDAT11950.INT.OLD\nSTC01.CLM\nDATEFILE.INT\nOTLKMNTH.PRN\n";
  const std::string written = tarv::TFcstPrvThread::DateNameText({"DAT11950.INT", "DAT11951.INT"});
  return {
      {"pass1", std::string(1, '\0') + join({"FOR OUTLOOK YEAR 1950:\r\n", names, simulate, zsevap})},
      {"pass2", "\x01" + join({"FOR OUTLOOK YEAR 1952:", names, "", ""})},
      {"listed", std::string(1, '\0') + join({written, names, simulate, ""})},
  };
}
