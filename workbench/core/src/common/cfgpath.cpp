#include "tarv/common/cfgpath.h"

#include <system_error>

#include "basin/paths.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/myutils.h"

namespace fs = std::filesystem;

namespace tarv {

namespace {

// The text as a path of this file system, from Base when relative.
fs::path onfs(std::string_view text, const fs::path& Base) {
  if (text.empty()) return {};
  fs::path p(basin::paths::posix(text));
  if (p.is_absolute()) return p;
  if (!Base.empty()) return Base / p;
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  return ec ? p : here / p;
}

// The text as Tarv.CFG gives it back: without control characters (its
// reading drops them from every line) and without blanks at either end.
std::string kepttext(std::string_view Text) {
  std::string kept;
  for (const char c : Text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u != 127) kept += c;
  }
  return std::string(vorneutil::stripped(kept));
}

}  // namespace

CfgPath::CfgPath(std::string_view Text, const fs::path& Base) : text_(kepttext(Text)), path_(onfs(text_, Base)) {
  if (const std::size_t cut = text_.find_last_of("\\/"); cut != std::string::npos) {
    // Its separators at the end dropped, but the root's.
    const std::size_t last = text_.find_last_not_of("\\/", cut);
    const std::string_view folder =
        last == std::string::npos ? std::string_view("/") : std::string_view(text_).substr(0, last + 1);
    folder_ = onfs(folder, Base);
  }
}

std::string CfgPath::Dir() const { return WithTrailingSeparator(path_.string()); }

fs::path CfgPath::In(std::string_view Name) const { return fs::path(Dir() + std::string(Name)); }

}  // namespace tarv
