// Feeds arbitrary station archives to the provisional-data worker: each
// selected model's archive is unpacked into the lake directory, its station
// files listed in PROVSTNS.LIS and handed to Drosk (a stand-in that reads
// the list and the provisional data back, as the library would), then
// deleted.
//
// Input: byte 1 chooses the models (bit 0 evaporation, bit 1 runoff), whether
// the archives lie in the station directory (bit 2), whether the parts are
// archives as they stand (bit 3) or lists of entries to archive, and the
// Drosk step that fails (bits 4-6: 1-4 errchk, prvsnal, disavmet, lump_prv
// return a status; 5-7 errchk, prvsnal, disavmet throw; 0 none); the rest is cut at the separator
// of testsupport/fuzzing.h into EVPSUP.ZIP, RUNSUP.ZIP and EPRVSNAL.SUP.
// An entry list holds one line per entry: its name, then after the first
// "=" its content.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/common/outsidelibraries.h"
#include "tarv/station/provdatathread.h"
#include "testsupport/fuzzing.h"
#include "testsupport/zipfiles.h"

namespace {

namespace fs = std::filesystem;

class InputDrosk final : public tarv::DroskRoutines {
 public:
  explicit InputDrosk(int failing) : failing_(failing) {}
  void errchk(int32_t*, int32_t*, int32_t*, int32_t* ErrStat, int32_t*) override {
    listed_ += testsupport::fuzz::readback("PROVSTNS.LIS").size();
    step(1, *ErrStat);
  }
  void prvsnal(int32_t* EvpRun, int32_t* ErrStat, int32_t*) override {
    listed_ += testsupport::fuzz::readback(*EvpRun == 0 ? "EPRVSNAL.SUP" : "PROVSNAL.SUP").size();
    step(2, *ErrStat);
  }
  void disavmet(int32_t*, int32_t* ErrStat, int32_t*) override { step(3, *ErrStat); }
  void lump_prv(int32_t* ErrStat, int32_t*, const char*, int32_t) override { step(4, *ErrStat); }

 private:
  void step(int k, int32_t& status) {
    if (k == failing_) status = 1;
    if (k + 4 == failing_) throw tarv::RoutineUnavailable("stand-in");
  }
  int failing_;
  std::size_t listed_ = 0;
};

// The archive (stored entries) with one entry per line of list
// ("name=content"); nothing for an empty list.
std::optional<std::string> archivelist(std::string_view list) {
  if (list.empty()) return std::nullopt;
  testsupport::ZipEntries entries;
  while (!list.empty()) {
    const std::size_t eol = list.find('\n');
    const std::string_view line = list.substr(0, eol);
    list.remove_prefix(eol == std::string_view::npos ? list.size() : eol + 1);
    const std::size_t eq = line.find('=');
    entries.emplace_back(line.substr(0, eq), eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1));
  }
  return testsupport::zipbytes(entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static auto& s = [] () -> testsupport::fuzz::Scratch& {
    auto& scratch = testsupport::fuzz::Scratch::get();
    fs::create_directories(scratch / "SUP");
    fs::create_directories(scratch / "stn");
    return scratch;
  }();
  const uint8_t choice = data[0];
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data + 1, size - 1), 3);

  // The lake directory and the station directory start empty but for the
  // archives, which the worker deletes once unpacked, and EPRVSNAL.SUP: a
  // file written again only when its bytes change.
  const std::string zipdir = (choice & 4) ? "stn/" : "SUP/";
  const bool raw = (choice & 8) != 0;
  std::vector<std::string> keep;
  const char* names[] = {"EVPSUP.ZIP", "RUNSUP.ZIP"};
  for (int k = 0; k < 2; ++k) {
    const std::optional<std::string> zip =
        raw ? (parts[k].empty() ? std::nullopt : std::optional<std::string>(parts[k])) : archivelist(parts[k]);
    if (!zip) continue;
    s.put(zipdir + names[k], *zip);
    keep.push_back(zipdir + names[k]);
  }
  if (!parts[2].empty()) keep.push_back("SUP/EPRVSNAL.SUP");
  for (const char* d : {"SUP", "stn"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(s / d, ec)) {
      if (std::find(keep.begin(), keep.end(), std::string(d) + "/" + e.path().filename().string()) == keep.end()) {
        fs::remove_all(e.path(), ec);
      }
    }
  }
  if (!parts[2].empty()) s.put("SUP/EPRVSNAL.SUP", parts[2]);

  tarv::TAddPrvDataInfo info;
  info.ZipInStnDir = (choice & 4) != 0;
  info.ProcessList[1][0] = (choice & 1) != 0;
  info.ProcessList[1][1] = (choice & 2) != 0;
  info.Lake_Dir[1] = tarv::CfgPath((s / "SUP").string());
  info.StnSrcDir = tarv::CfgPath((s / "stn").string());
  InputDrosk drosk((choice >> 4) & 7);
  tarv::TProvDataThread thread(info, [](const std::string&) {}, 0, drosk);
  const std::atomic<bool> terminated{false};
  thread.Execute(terminated);
  return 0;
}
