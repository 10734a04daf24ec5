// Feeds arbitrary bytes as a SIMULATE file to the workbench's reader (both
// forms) and its forecast-start lookup.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tarv/common/mytypes.h"
#include "tarv/forecast/simfile.h"
#include "testsupport/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& s = testsupport::fuzz::Scratch::get();
  s.put("SIMULATE", testsupport::fuzz::text(data, size));
  const std::string path = s.dir() + "SIMULATE";
  const tarv::StatusSender quiet = [](const std::string&) {};
  tarv::TSimFileInfo info;
  tarv::ReadSimulateFile(path, info, quiet);
  int32_t start = 0;
  tarv::GetSimFileFcstStartDate(path, start, quiet);
  return 0;
}
