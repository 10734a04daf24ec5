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
  const fs::path target = basin::paths::resolve((dir / "EVTP.DAT").string());
  fs::path temp = target;
  temp += ".new~";
  const auto fail = [&err](const std::string& message) {
    err << "Taldrin: " << message << "\n";
    err.flush();
    return 1;
  };

  // EVTP.DAT is written beside itself and put in place at the end: a run that
  // fails leaves the earlier file as it was.
  basin::File evtp;
  if (!evtp.open(temp, basin::OpenMode::create)) return fail("cannot write EVTP.DAT");
  const auto abandon = [&](const std::string& message) {
    evtp.close();
    std::error_code ec;
    fs::remove(temp, ec);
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

  std::error_code ec;
  if (!evtp.close()) {
    fs::remove(temp, ec);
    return fail("cannot write EVTP.DAT");
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return fail("cannot write EVTP.DAT");
  }
  return 0;
}

}  // namespace taldrin
