// Helpers shared by the source units of module sandr_subs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sandr_subs::detail {

// thislakedir without trailing blanks, followed by name.
std::string lakefile(std::string_view name);

// The running program's prefix followed by text.
std::string prefixed(std::string_view text);

// Opens an existing file of the lake directory for reading (records of
// reclen bytes, 0 for text) on a recorded unit. Returns -1 after
// prefix + "Error opening file " + path (nothing when quietmissing), or after
// a failure of the bookkeeping, which has reported itself.
int32_t openlakefile(const std::string& path, std::size_t reclen, std::string_view prefix,
                     bool quietmissing = false);

// The whole text file of a unit split into lines (LF or CRLF ends, the last
// line with or without one); the views point into bytes.
bool textlines(int32_t unit, std::vector<std::string_view>& lines, std::string& bytes);

// A scenario year as its files name it: "(I4)".
std::string yeartag(int32_t year);

}  // namespace sandr_subs::detail
