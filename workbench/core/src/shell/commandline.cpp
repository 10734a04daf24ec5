#include "tarv/shell/commandline.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "basin/vorneutil_text.h"
#include "tarv/common/lakenames.h"

namespace fs = std::filesystem;

namespace tarv {

fs::path AbsoluteFrom(const fs::path& P, const fs::path& Cwd) {
  // Never normalised: "LNK/../x" is the file the system (and the shell
  // that completed the name) reaches, beside the folder LNK leads to.
  if (P.is_absolute()) return P;
  if (!Cwd.empty()) return Cwd / P;
  std::error_code ec;
  fs::path a = fs::absolute(P, ec);
  return ec ? P : a;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& Args, const fs::path& Cwd) {
  TCommandLine c;
  std::string folder;
  for (const std::string& a : Args) {
    if (!a.empty()) {
      const fs::path p = AbsoluteFrom(fs::path(a), Cwd);
      std::error_code ec;
      const fs::file_status s = fs::status(p, ec);
      if (!ec && fs::is_directory(s)) {
        folder = p.string();
      } else if (!ec && fs::exists(s)) {
        c.ConfigCandidate = p.string();
      }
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
  // A folder named where no file is: its reading says it is a folder.
  if (c.ConfigCandidate.empty()) c.ConfigCandidate = folder;
  return c;
}

}  // namespace tarv
