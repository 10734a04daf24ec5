// Seeds of the tarvprovdata target: both models' archives as entry lists
// (station files of both kinds, an unsafe name, a duplicate), the same as
// archives written by the archive layer (deflated), and a failing Drosk step.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "testsupport/fuzzing.h"

namespace {

// The archive layer's archive of the entries "name=content", one a line.
std::string zipped(const std::string& list) {
  auto& s = testsupport::fuzz::Scratch::get();
  std::filesystem::create_directories(s / "seedzip");
  std::vector<std::string> names;
  std::string rest = list;
  while (!rest.empty()) {
    const auto eol = rest.find('\n');
    const std::string line = rest.substr(0, eol);
    rest = eol == std::string::npos ? "" : rest.substr(eol + 1);
    const auto eq = line.find('=');
    names.push_back(line.substr(0, eq));
    s.put("seedzip/" + names.back(), eq == std::string::npos ? "" : line.substr(eq + 1));
    // The file's date goes into the archive: fixed, for the same bytes each time.
    std::filesystem::last_write_time(s / "seedzip" / names.back(),
                                     std::filesystem::file_time_type::clock::from_sys(std::chrono::sys_seconds{
                                         std::chrono::sys_days{std::chrono::year{2020} / 1 / 1}}));
  }
  return testsupport::fuzz::written([&](const std::filesystem::path& p) {
    archive::Archive a;
    a.open(p, archive::Mode::truncate);
    for (const auto& n : names) a.add(s / "seedzip" / n);
    a.close();
  });
}

}  // namespace

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using testsupport::fuzz::join;
  const std::string evp = "E0123.STN=0123 station\nE0456.STN=0456 station\nREADME.TXT=not a station";
  const std::string run = "M0123.STN=0123\nm0789.stn=0789\nM0001.STN=";
  const std::string prov = "E0001.STN           \r\n 1 1 2009 12 34 56\r\n";
  return {
      {"both", std::string(1, '\x03') + join({evp, run, prov})},
      {"stationdir", std::string(1, '\x07') + join({evp, run, ""})},
      {"unsafe", std::string(1, '\x01') + join({"../E1.STN=x\nE2.STN=y", "", ""})},
      {"twice", std::string(1, '\x02') + join({"", "M1.STN=a\nM1.STN=b", ""})},
      {"zipped", std::string(1, '\x0b') + join({zipped(evp), zipped(run), prov})},
      {"prvsnalfails", std::string(1, '\x23') + join({evp, run, prov})},
      {"disavmetthrows", std::string(1, '\x73') + join({evp, run, prov})},
  };
}
