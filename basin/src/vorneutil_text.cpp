/*
 * Fixed-width text helpers: trimming and stripping blanks, character classes, case changes, and
 * splitting lines into fields. Only the space character counts as a blank when trimming. The field
 * splitters share eachfield, which walks a line and hands each field to a callback; splitfields
 * stores the fields with a length cap, and the command-line, tab and one-word parsers call these.
 * The comma parser and the key=value parser scan lines on their own.
 */
#include <cstdio>

#include "basin/errorprocess.h"
#include "basin/vorneutil.h"

namespace vorneutil {

namespace {
// The first len characters of s, or all of s when it is shorter.
std::string cut(std::string_view s, std::size_t len) {
  return std::string(s.substr(0, std::min(s.size(), len)));
}

// Hands each field of the line (up to its last non-blank) to each, in
// order, until each returns false: blanks before a field are skipped, and
// the field runs to the next separator sep (or the end).
template <class Each>
void eachfield(std::string_view line, char sep, Each each) {
  // Trailing blanks never join a field, but a field keeps blanks that stand before the next
  // separator. Two separators in a row give an empty field, a separator at the end starts none
  // ("a" then TAB gives just "a"), and with a blank as sep, runs of blanks act as one.
  const std::size_t L = trimlen(line);
  std::size_t p = 0;
  while (p < L) {
    while (p < L && line[p] == ' ') ++p;
    if (p >= L) return;
    std::size_t e = p;
    while (e < L && line[e] != sep) ++e;
    if (!each(line.substr(p, e - p))) return;
    p = e + 1;
  }
}

// The fields of a line into args (each cut to elemlen); n counts them all.
void splitfields(std::string_view line, char sep, std::span<std::string> args, std::size_t elemlen,
                 int32_t& n) {
  n = 0;
  eachfield(line, sep, [&](std::string_view field) {
    // n counts every field, including those past the end of args, so a caller can tell that fields
    // were dropped.
    ++n;
    if (static_cast<std::size_t>(n) <= args.size()) {
      args[static_cast<std::size_t>(n - 1)] = cut(field, elemlen);
    }
    return true;
  });
}
}  // namespace

// Length up to the last non-blank; 0 for an empty or all-blank string. Only ' ' counts, not tabs.
std::size_t trimlen(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? 0 : end + 1;
}

// The result views into s, so it must not outlive the text it was made from; the same holds for
// stripped.
std::string_view trimmed(std::string_view s) { return s.substr(0, trimlen(s)); }

std::string_view stripped(std::string_view s) { return stripped(s, " "); }

// Drops characters found in blanks from both ends; an all-blank s gives an empty view.
std::string_view stripped(std::string_view s, std::string_view blanks) {
  const auto begin = s.find_first_not_of(blanks);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(blanks) - begin + 1);
}

// Pads with a zero to two characters: 5 gives "05", while wider values keep every digit, so 123
// gives "123" and -5 gives "-5".
std::string twodigits(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(n));
  return buf;
}

// Moves the leading blanks to the end so the length stays the same: "  ab" becomes "ab  ".
void stripleadingblanks(std::string& s) {
  const auto begin = s.find_first_not_of(' ');
  if (begin == std::string::npos || begin == 0) return;
  s = s.substr(begin) + std::string(begin, ' ');
}

bool charisletter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

bool charisnumber(char ch) { return ch >= '0' && ch <= '9'; }

// Printable ASCII that is neither a letter nor a digit; the blank (32) counts as special.
bool charisspecial(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c >= 32 && c <= 126 && !charisletter(ch) && !charisnumber(ch);
}

// Only characters before the trailing blanks are changed.
void caps(std::string& s) {
  const std::size_t n = trimlen(s);
  for (std::size_t i = 0; i < n; ++i) s[i] = capchar(s[i]);
}

// Changes ASCII capitals only; every other character is left as it is.
void small(std::string& s) {
  const std::size_t n = trimlen(s);
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
  }
}

std::string capsof(std::string_view s) {
  // Blanks have no case: the whole text, as caps does within its trimmed length.
  std::string r(s);
  for (char& c : r) c = capchar(c);
  return r;
}

// The lengths must match, so trailing blanks count: "ab" and "AB " differ.
bool sametextnocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (capchar(a[i]) != capchar(b[i])) return false;
  }
  return true;
}

// Splits file into a directory part fp, up to and including its last slash or backslash, and a
// name fn. A non-blank dir replaces that directory and gets a '/' when it lacks an ending
// separator: dir "out" and file "a/b.dat" give fp "out/" and fn from "b.dat". With a blank dir and
// no separator in file, fp is empty.
void processpathandfilename(std::string_view dir, std::string_view file, std::string& fp,
                            std::string& fn) {
  fn = std::string(trimmed(file));
  fp = std::string(trimmed(dir));
  const auto k = fn.find_last_of("\\/");
  if (k != std::string::npos) {
    fp = fn.substr(0, k + 1);
    fn = fn.substr(k + 1);
  }
  if (!trimmed(dir).empty()) {
    fp = std::string(trimmed(dir));
    if (fp.back() != '\\' && fp.back() != '/') fp += '/';
  }
  // Directories are used as given: only the system-named file is upper-cased
  // (it is looked up without regard to case when opened).
  caps(fn);
  if (errorprocess::failed()) errorprocess::traceback("ProcessPathAndFileName");
}

// Splits at the first '='. Each side is first cut to 150 characters. The key is stripped at both
// ends, cut to keylen and trimmed; the value loses leading blanks, is cut to valuelen and trimmed.
// "  Name =  abc " gives key "Name" and value "abc". A line without '=' clears both.
void parsecfgline(std::string_view line, std::string& key, std::string& value,
                  std::size_t keylen, std::size_t valuelen) {
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) {
    key.clear();
    value.clear();
    return;
  }
  const std::string_view ls = line.substr(0, std::min<std::size_t>(eq, 150));
  std::string_view rs = trimmed(line).substr(std::min(trimlen(line), eq + 1));
  rs = rs.substr(0, std::min<std::size_t>(rs.size(), 150));
  key = std::string(trimmed(cut(stripped(ls), keylen)));
  const auto begin = rs.find_first_not_of(' ');
  value = begin == std::string_view::npos
              ? std::string{}
              : std::string(trimmed(cut(rs.substr(begin), valuelen)));
}

void parsecmdline(std::string_view line, std::span<std::string> args, std::size_t elemlen,
                  int32_t& n) {
  splitfields(line, ' ', args, elemlen, n);
}

// The k-th blank-separated word, counting from 1; empty when the line has fewer words or k is
// below 1. The walk stops at the k-th word.
std::string parsecmdlineonearg(std::string_view cline, int32_t k) {
  std::string word;
  int32_t j = 0;
  eachfield(cline, ' ', [&](std::string_view field) {
    if (++j < k) return true;
    if (j == k) word = std::string(field);
    return false;
  });
  return word;
}

void parsetabdelimitedline(std::string_view line, std::span<std::string> args,
                           std::size_t elemlen, int32_t& n) {
  // An empty field (two TABs in a row) gives a blank element.
  splitfields(line, '\t', args, elemlen, n);
}

// Fills strings from a comma-separated line in order. Fields are not trimmed, and empty ones are
// kept: "a,,b" gives "a", "" and "b". Once every element is filled the rest of the line is
// dropped, so "a,b,c" into two elements gives "a" and "b". Without clearfirst, elements past the
// last field keep their old text.
void parsecommasepline(std::string_view line, std::span<std::string> strings,
                       std::size_t elemlen, bool clearfirst) {
  if (clearfirst) {
    for (auto& s : strings) s.clear();
  }
  std::size_t next = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size() && next < strings.size(); ++i) {
    if (line[i] == ',') {
      strings[next++] = cut(line.substr(start, i - start), elemlen);
      start = i + 1;
    }
  }
  // The text after the last comma taken fills the next element; a line ending in a comma gives it
  // an empty field.
  if (next < strings.size()) strings[next] = cut(line.substr(std::min(start, line.size())), elemlen);
}

}  // namespace vorneutil
