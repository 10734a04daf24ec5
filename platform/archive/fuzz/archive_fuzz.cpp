// Feeds arbitrary bytes as a zip archive to the archive layer: listing,
// extraction of everything or of one entry (under lowered limits, as a
// caller may set them), and an update that adds a file and rewrites the
// archive.
//
// Input: byte 1 chooses the operation; the rest is the archive.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "testsupport/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  auto& scratch = testsupport::fuzz::Scratch::get();
  scratch.put("IN.ZIP", testsupport::fuzz::text(data + 1, size - 1));
  const auto zip = scratch / "IN.ZIP";
  const auto out = scratch / "x";
  std::error_code ec;
  std::filesystem::create_directory(out, ec);

  archive::Archive a;
  switch (data[0] % 4) {
    case 0:
    case 1: {
      if (!a.open(zip, archive::Mode::readonly)) break;
      const std::vector<std::string> names = a.list();
      a.setlimits({std::uint64_t{1} << 20, 50, std::uint64_t{64} << 10});
      if (data[0] % 4 == 0) {
        a.extractall(out);
      } else if (!names.empty()) {
        a.extract(names[data[0] / 4 % names.size()], out);
      }
      a.close();
      break;
    }
    case 2:
      scratch.put("OTLKMNTH.PRN", "table\r\n");
      if (a.open(zip, archive::Mode::openorcreate) && a.add(scratch / "OTLKMNTH.PRN", "OTLKMNTH_SUP.PRN")) {
        a.list();
        a.close();
      }
      break;
    default:
      if (a.open(zip, archive::Mode::openorcreate)) {
        a.list();
        a.discard();
      }
      break;
  }
  if (!std::filesystem::is_empty(out, ec)) std::filesystem::remove_all(out, ec);
  return 0;
}
