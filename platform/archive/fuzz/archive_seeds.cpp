// Seeds of the archive target: archives written by the archive layer
// (deflated) and by libzip directly (stored), for each operation.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "testsupport/fuzzing.h"
#include "testsupport/zipfiles.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  auto& scratch = testsupport::fuzz::Scratch::get();
  scratch.put("EU123.STN", "EU123 45.5 -82.1 PORT HURON\r\n2026 06 14  12.5  3.1\r\n");
  scratch.put("MONFLOW1.TXT", std::string(300, 'm'));
  // The files' dates go into the archive: fixed, for the same bytes each time.
  const auto date = std::filesystem::file_time_type::clock::from_sys(
      std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2020} / 1 / 1}});
  std::filesystem::last_write_time(scratch / "EU123.STN", date);
  std::filesystem::last_write_time(scratch / "MONFLOW1.TXT", date);
  const std::string layer = testsupport::fuzz::written([&](const auto& p) {
    archive::Archive a;
    a.open(p, archive::Mode::truncate);
    a.add(scratch / "EU123.STN");
    a.add(scratch / "MONFLOW1.TXT");
    a.close();
  });
  const std::string stored = testsupport::fuzz::written([](const auto& p) {
    testsupport::writezip(p, {{"OTLKMNTH_SUP.PRN", "month\r\n"}, {"A.TXT", "a"}});
  });
  // libzip refuses to write one name twice: the second name is changed
  // into the first afterwards, in its local header and its directory entry.
  std::string twice = testsupport::fuzz::written([](const auto& p) {
    testsupport::writezip(p, {{"OTLKMNTH_SUP.PRN", "one"}, {"OTLKMNTH_SUP.PRX", "two"}});
  });
  for (std::size_t at = twice.find("PRX"); at != std::string::npos; at = twice.find("PRX", at)) {
    twice.replace(at, 3, "PRN");
  }
  const std::string unsafe = testsupport::fuzz::written([](const auto& p) {
    testsupport::writezip(p, {{"../up.txt", "x"}, {"ok.txt", "y"}});
  });
  scratch.drop("EU123.STN");
  scratch.drop("MONFLOW1.TXT");
  const auto op = [](int k, const std::string& zip) { return std::string(1, static_cast<char>(k)) + zip; };
  return {
      {"extractall", op(0, layer)},   {"extract_one", op(1, layer)}, {"update", op(2, stored)},
      {"update_twice", op(2, twice)}, {"unsafe", op(0, unsafe)},     {"extract_twice", op(0, twice)},
      {"open", op(3, stored)},
  };
}
