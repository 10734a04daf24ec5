// Station files without a shell: the names of the regular files of a
// directory that match a pattern with "*" and "?", as DIR/B/On gives them,
// and the lines of a text file. Shared by Vesko and Taldrin.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vesko {

// True when the text holds "*" or "?".
bool haswildcard(std::string_view spec);

// True when name matches pattern: "*" stands for any run of characters, "?"
// for exactly one; letters are compared without regard to case.
bool wildmatch(std::string_view pattern, std::string_view name);

// The names of the regular files in dir (symbolic links followed) that match
// pattern, sorted by name without regard to case (ties by the exact bytes).
// A directory that cannot be read gives an empty list.
std::vector<std::string> listfiles(const std::filesystem::path& dir, std::string_view pattern);

// The lines of a text file, LF or CRLF line ends removed; a last line without
// a line end counts, an empty text has no lines. The views point into all.
std::vector<std::string_view> splitlines(std::string_view all);

}  // namespace vesko
