#include "taldrin/taldrin.h"

#include <array>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/fileio.h"
#include "basin/paths.h"

namespace taldrin {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t linewidth = 150;
// Station-file names are taken up to 80 characters.
constexpr std::size_t namewidth = 80;

}  // namespace

int run(std::ostream& err, const fs::path& dir) {
  const auto fail = [&err](const std::string& message) {
    err << "Taldrin: " << message << "\n";
    err.flush();
    return 1;
  };

  // EVTP.DAT is written beside itself and put in place at the end: a run that
  // fails leaves the earlier file as it was.
  basin::paths::Replacement replacement(basin::paths::resolve((dir / "EVTP.DAT").string()));
  if (!replacement.isopen()) return fail("cannot write EVTP.DAT");
  basin::File& evtp = replacement.file();
  const auto abandon = [&](const std::string& message) {
    replacement.discard();
    return fail(message);
  };

  std::string line;
  for (const char* pattern : {"E*.STN", "M*.STN"}) {
    for (const std::string& name : basin::paths::listfiles(dir, pattern)) {
      basin::File stn;
      std::string bytes;
      if (name.size() > namewidth || !stn.open(dir / name, basin::OpenMode::read) ||
          !stn.readall(bytes)) {
        return abandon("cannot read " + name);
      }
      bool written = evtp.writeline("$");
      for (std::string_view l : basin::splitlines(bytes)) {
        line.assign(l.substr(0, linewidth));
        line.resize(linewidth, ' ');
        written = written && evtp.writeline(line);
      }
      if (!written) return abandon("cannot write EVTP.DAT");
    }
  }

  if (!replacement.commit()) return fail("cannot write EVTP.DAT");
  return 0;
}

}  // namespace taldrin
