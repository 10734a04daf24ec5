#include "tarv/shell/commandline.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "basin/vorneutil_text.h"
#include "tarv/common/lakenames.h"

namespace fs = std::filesystem;

namespace tarv {

namespace {

// The name stands for an existing file of any kind but a folder: a FIFO
// or a device named as the configuration is named, and its reading says
// why it is not read.
bool isfile(const fs::path& p) {
  std::error_code ec;
  const fs::file_status s = fs::status(p, ec);
  return !p.empty() && !ec && fs::exists(s) && !fs::is_directory(s);
}

}  // namespace

fs::path AbsoluteFrom(const fs::path& P, const fs::path& Cwd) {
  if (P.is_absolute()) return P.lexically_normal();
  if (!Cwd.empty()) return (Cwd / P).lexically_normal();
  std::error_code ec;
  fs::path a = fs::absolute(P, ec);
  return ec ? P : a.lexically_normal();
}

TCommandLine ParseCommandLine(const std::vector<std::string>& Args, const fs::path& Cwd) {
  TCommandLine c;
  for (const std::string& a : Args) {
    if (!a.empty()) {
      const fs::path p = AbsoluteFrom(fs::path(a), Cwd);
      if (isfile(p)) c.ConfigCandidate = p.string();
    }
    const std::string w = vorneutil::capsof(a);
    if (w == "AUTOSTN") c.AutoStn = true;
    if (w == "AUTOFCST") c.AutoFcst = true;
    if (w == "AUTOPLOT") c.AutoPlot = true;
    if (w == "PAUSEERROR") c.PauseOnError = true;
    if (w == AllLakesWord || std::find(LakeWords.begin(), LakeWords.end(), w) != LakeWords.end()) {
      c.LakeToAutoPlot = w;
    }
  }
  return c;
}

}  // namespace tarv
