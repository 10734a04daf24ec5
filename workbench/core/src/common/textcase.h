// Letter-case helpers shared by the workbench's units (ASCII letters only,
// as the system compares its names).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace tarv::detail {

inline char upperchar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

inline std::string uppercased(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upperchar(c);
  return u;
}

inline bool sametextnocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperchar(a[i]) != upperchar(b[i])) return false;
  }
  return true;
}

}  // namespace tarv::detail
