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

}  // namespace

CfgPath::CfgPath(std::string_view Text, const fs::path& Base)
    : text_(vorneutil::stripped(Text)), path_(onfs(text_, Base)) {
  if (const std::size_t cut = text_.find_last_of("\\/"); cut != std::string::npos) {
    folder_ = onfs(std::string_view(text_).substr(0, cut + 1), Base);
  }
}

std::string CfgPath::Dir() const { return WithTrailingSeparator(path_.string()); }

fs::path CfgPath::In(std::string_view Name) const { return fs::path(Dir() + std::string(Name)); }

}  // namespace tarv
