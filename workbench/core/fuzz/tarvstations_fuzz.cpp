// Feeds arbitrary bytes as MCC-format station data (as downloaded) to the
// workbench's conversion into station files, and each station file's first
// line to the position reader.
//
// Input: byte 1 chooses the models whose stations are made (bit 0
// evaporation, bit 1 runoff); the rest is the MCC-format input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tarv/station/stationfiles.h"
#include "testsupport/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static auto& s = [] () -> testsupport::fuzz::Scratch& {
    testsupport::fuzz::limitfilesize(1 << 20);
    return testsupport::fuzz::Scratch::get();
  }();
  s.put("IN.MCC", testsupport::fuzz::text(data + 1, size - 1));
  std::error_code ec;
  std::filesystem::create_directory(s / "stn", ec);
  tarv::StationFileJob job;
  job.FileToProcess = s / "IN.MCC";
  job.DestDir = s.dir() + "stn/";
  job.DoEvapStns = data[0] & 1;
  job.DoRunStns = data[0] & 2;
  tarv::CreateStationFiles(job, [](const std::string&) {}, [] { return false; });
  for (const auto& e : std::filesystem::directory_iterator(s / "stn", ec)) {
    const std::string bytes = testsupport::fuzz::readback(e.path());
    tarv::ReadStationPosition(std::string_view(bytes).substr(0, bytes.find('\n')));
  }
  // A working file kept after a failure goes at the next conversion.
  std::filesystem::remove_all(s / "stn", ec);
  return 0;
}
