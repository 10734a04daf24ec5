// Feeds arbitrary bytes as existing station files to the station-file
// worker, which reads each one's position, sorts them into the lakes'
// boxes and packs them per lake into EVP<code>.ZIP and RUN<code>.ZIP.
//
// Input: three station files (E1.STN, M1.STN and e2.stn), cut at the
// separator of testsupport/fuzzing.h; an empty part leaves its file out.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tarv/station/mkstnthread.h"
#include "tarv/common/mytypes.h"
#include "quietdialogs.h"
#include "testsupport/fuzzing.h"

namespace {

// The run's settings: the station files in stn/, copied to dest/ and
// archived there; every station is placed in every lake's box, but only
// Superior's evaporation and St. Clair's runoff stations are archived (an
// archive costs more than all the reading: at most two are written per
// input).
const tarv::TMakeStnInfo& settings(testsupport::fuzz::Scratch& s) {
  static const tarv::TMakeStnInfo info = [&s] {
    tarv::TMakeStnInfo i;
    tarv::FillStationSearchBoxes(i.LatBox, i.LongBox);
    for (int l = 1; l <= 7; ++l) {
      const std::filesystem::path d = s / "lakes" / std::string(tarv::LakeCode[l]);
      std::filesystem::create_directories(d);
      i.Lake_Path[l] = tarv::CfgPath(d.string());
      i.ProcessList[l] = {l == 1, l == 5};
    }
    std::filesystem::create_directories(s / "stn");
    std::filesystem::create_directories(s / "dest");
    i.FileSrc = tarv::TStationFileSrc::FSExistingFiles;
    i.EBStnDirText = tarv::CfgPath(s.dir() + "stn");
    i.EBDestDirText = tarv::CfgPath(s.dir() + "dest");
    i.DeleteStns = true;
    i.DoEvapStns = true;
    i.DoRunStns = true;
    return i;
  }();
  return info;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& s = testsupport::fuzz::Scratch::get();
  const tarv::TMakeStnInfo& info = settings(s);
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data, size), 3);
  constexpr std::string_view names[3] = {"stn/E1.STN", "stn/M1.STN", "stn/e2.stn"};
  for (std::size_t k = 0; k < 3; ++k) {
    if (parts[k].empty()) {
      s.drop(names[k]);
    } else {
      s.put(names[k], parts[k]);
    }
  }
  tarvfuzz::QuietDialogs dialogs;
  std::atomic<bool> terminated{false};
  tarv::TMkStnThread t(info, [](const std::string&) {}, dialogs);
  t.Execute(terminated);
  return 0;
}
