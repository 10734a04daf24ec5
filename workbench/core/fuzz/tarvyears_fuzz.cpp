// Feeds arbitrary bytes to the forecast worker's own readers of a lake
// directory: the listing of the scenario-year files DAT<pass>????.INT and
// the list DATENAME.LIS made of it, the year tag of the list's first line
// (as the year-file step leaves the list), the run snapshot of the
// directory's listing and SIMULATE file, and the dates of an
// evaporation-model file.
//
// Input: byte 1 chooses the pass (bit 0: pass 2); the rest is DATENAME.LIS,
// the names of further files of the directory (one a line, made empty; at
// most maxnames, none with a "/" or naming one of the other files), SIMULATE
// and ZSEVAP.STC, cut at the separator of testsupport/fuzzing.h.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "basin/fileio.h"
#include "tarv/forecast/fcstprvthread.h"
#include "testsupport/fuzzing.h"

namespace {

constexpr std::size_t maxnames = 64;
constexpr std::string_view own[] = {"DATENAME.LIS", "SIMULATE", "ZSEVAP.STC"};

bool usable(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  for (const auto o : own) {
    if (name == o) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static auto& s = [] () -> testsupport::fuzz::Scratch& {
    auto& scratch = testsupport::fuzz::Scratch::get();
    std::filesystem::create_directories(scratch / "yr");
    return scratch;
  }();
  static std::set<std::string> made;  // the further files there are
  const char pass = data[0] & 1 ? '2' : '1';
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data + 1, size - 1), 4);

  std::set<std::string> names;
  for (const std::string_view line : basin::splitlines(parts[1])) {
    if (usable(line) && names.size() < maxnames) names.emplace(line);
  }
  for (const std::string& n : made) {
    if (!names.count(n)) s.drop("yr/" + n);
  }
  for (const std::string& n : names) {
    if (!made.count(n)) s.put("yr/" + n, "");
  }
  made = names;
  s.put("yr/DATENAME.LIS", parts[0]);
  s.put("yr/SIMULATE", parts[2]);
  s.put("yr/ZSEVAP.STC", parts[3]);

  const std::string dir = s.dir() + "yr/";
  using W = tarv::TFcstPrvThread;
  W::DateNameText(W::YearFilesIn(dir, pass));
  W::FirstYearTag(dir + "DATENAME.LIS");
  W::SimulTmpText(s.dir() + "yr", "STC");
  int32_t first = 0, last = 0;
  W::GetEvapFileDates(dir + "ZSEVAP.STC", first, last);
  return 0;
}
