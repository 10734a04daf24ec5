// Seeds of the tarvmkstn target: station files as the workbench's
// conversion makes them from MCC-format input (testsupport's stations in
// and around the lakes' boxes).
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tarv/station/mkstnthread.h"
#include "tarv/common/mytypes.h"
#include "tarv/station/stationfiles.h"
#include "testsupport/fuzzing.h"
#include "testsupport/mccfiles.h"

// Builds the tarvmkstn target's seeds from station files that the workbench's own conversion
// writes into made/, using MCC input with testsupport's stations in and around each lake's box
// (lake l's bounds go to boxes[l - 1]). The names are sorted so the seeds keep one order, then
// split into those starting with 'E' and all others. A seed takes e[k], m[k] and e[k + 1] for even
// k while k + 1 is below the smaller count; with five E and three other files, only k = 0
// qualifies. One more seed holds only the last non-E file, and then made/ and IN.MCC are removed.
std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  auto& s = testsupport::fuzz::Scratch::get();
  tarv::TLLBoxArray lat{};
  tarv::TLLBoxArray lon{};
  tarv::FillStationSearchBoxes(lat, lon);
  std::array<testsupport::StationBox, 7> boxes{};
  for (int l = 1; l <= 7; ++l) {
    boxes[static_cast<std::size_t>(l - 1)] = {lat[l][1], lat[l][2], lon[l][1], lon[l][2]};
  }
  s.put("IN.MCC", testsupport::mccinput(testsupport::mccboxstations(boxes)));
  std::filesystem::create_directories(s / "made");
  tarv::StationFileJob job;
  job.FileToProcess = s / "IN.MCC";
  job.DestDir = s.dir() + "made/";
  job.DoEvapStns = job.DoRunStns = true;
  tarv::CreateStationFiles(job, [](const std::string&) {}, [] { return false; });
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(s / "made")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  const auto file = [&](const std::string& n) { return testsupport::fuzz::readback(s / "made" / n); };
  std::vector<std::string> e;
  std::vector<std::string> m;
  for (const auto& n : names) (n[0] == 'E' ? e : m).push_back(n);
  using testsupport::fuzz::join;
  std::vector<testsupport::fuzz::Seed> seeds;
  for (std::size_t k = 0; k + 1 < std::min(e.size(), m.size()); k += 2) {
    seeds.push_back({"stations" + std::to_string(k), join({file(e[k]), file(m[k]), file(e[k + 1])})});
  }
  if (!m.empty()) seeds.push_back({"runoff_only", join({"", file(m.back()), ""})});
  std::filesystem::remove_all(s / "made");
  s.drop("IN.MCC");
  return seeds;
}
