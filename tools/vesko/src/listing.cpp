/*
 * Matches file names against "*" and "?" patterns without regard to case, lists the matching
 * regular files of a directory in a case-blind order, and splits text into lines. listfiles
 * filters directory entries through wildmatch and then sorts them. splitlines returns views into
 * the caller's text, so that text must outlive the lines.
 */
#include "vesko/listing.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace vesko {

namespace fs = std::filesystem;

namespace {
// The cast to unsigned char keeps std::toupper defined for bytes above 127.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string uppered(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upper(c);
  return u;
}
}  // namespace

bool haswildcard(std::string_view spec) {
  return spec.find_first_of("*?") != std::string_view::npos;
}

bool wildmatch(std::string_view pattern, std::string_view name) {
  // Greedy match that falls back to the last "*" on a mismatch.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // The last "*" swallows one more name character and the pattern is retried just after it.
      // For example, "*B" against "AB" first fails at A, then resumes at n = 1 and matches B.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> listfiles(const fs::path& dir, std::string_view pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // The error_code overloads turn an unreadable directory into an empty list instead of an
  // exception.
  if (ec) return names;
  for (const fs::directory_entry& e : it) {
    const std::string name = e.path().filename().string();
    std::error_code fec;
    if (wildmatch(pattern, name) && e.is_regular_file(fec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string ua = uppered(a);
    const std::string ub = uppered(b);
    // Names equal apart from case, such as "ea" and "EA", fall back to their bytes, so upper case
    // comes first.
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

std::vector<std::string_view> splitlines(std::string_view all) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < all.size()) {
    const std::size_t nl = all.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? all.size() : nl;
    std::string_view line = all.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

}  // namespace vesko
