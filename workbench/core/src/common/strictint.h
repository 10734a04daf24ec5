// Whole-text integer conversion as the workbench's readers do it: leading
// blanks, an optional sign, then digits and nothing else. An empty or blank
// text is not a number (unlike a Fortran field, which reads as 0).
#pragma once

#include <cstdint>
#include <string_view>

namespace tarv::detail {

inline bool strictint(std::string_view s, std::int32_t& v) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  std::int64_t n = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    n = n * 10 + (s[i] - '0');
    if (n > 2147483648LL) return false;
  }
  if (negative) n = -n;
  if (n > 2147483647LL) return false;
  v = static_cast<std::int32_t>(n);
  return true;
}

// Characters first..first+count-1 (1-based) of s, as far as present.
inline std::string_view columns(std::string_view s, std::size_t first, std::size_t count) {
  if (first < 1 || first > s.size()) return {};
  return s.substr(first - 1, count);
}

}  // namespace tarv::detail
