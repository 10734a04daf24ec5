// Text, command-line and path helpers of module vorneutil.
//
// The system's texts are fixed-length and blank-padded; here they are
// std::strings whose trailing blanks carry no meaning. Where a routine cuts a
// text to a length, the length is an argument.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorneutil {

// Length up to the last non-blank character (0 for an all-blank text).
std::size_t trimlen(std::string_view s);
// The text without its trailing blanks.
std::string_view trimmed(std::string_view s);
// The text without leading and trailing blanks.
std::string_view stripped(std::string_view s);
// The text without leading and trailing characters of the set blanks (" \t"
// for blanks and tabs).
std::string_view stripped(std::string_view s, std::string_view blanks);

// n in decimal with at least two digits ("%02d": 7 is "07", 123 is "123").
std::string twodigits(int32_t n);

// Left-adjusts s in place: its leading blanks move to the end.
void stripleadingblanks(std::string& s);

bool charisletter(char ch);
bool charisnumber(char ch);
bool charisspecial(char ch);

// Upper- or lower-cases ASCII letters within the trimmed length of s.
void caps(std::string& s);
void small(std::string& s);
// The text with its ASCII letters upper-cased; every other byte as it is
// (the one upper-casing of the system's names, files and words).
std::string capsof(std::string_view s);
// The character upper-cased when it is an ASCII letter, else as it is.
constexpr char capchar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// a and b are the same text without regard to the case of ASCII letters.
bool sametextnocase(std::string_view a, std::string_view b);

// Splits a directory and a file name into the directory to use (fp, ending
// in a separator, or blank for the current directory) and the bare,
// upper-cased file name (fn). A directory given in dir replaces a path found
// in file. A relative directory stays relative (to the current directory).
void processpathandfilename(std::string_view dir, std::string_view file, std::string& fp,
                            std::string& fn);

// Splits a configuration line at its first "=" into a left-adjusted key and
// value, each cut to its length; no "=" gives a blank key and value.
void parsecfgline(std::string_view line, std::string& key, std::string& value,
                  std::size_t keylen = 150, std::size_t valuelen = 150);

// Splits at blanks. n is the number of words, also when it exceeds
// args.size(); elements beyond the stored words are left as they were.
void parsecmdline(std::string_view line, std::span<std::string> args, std::size_t elemlen,
                  int32_t& n);

// The k-th blank-separated word (k >= 1), blank when there are fewer words.
std::string parsecmdlineonearg(std::string_view cline, int32_t k);

// Splits at TAB characters; n as for parsecmdline.
void parsetabdelimitedline(std::string_view line, std::span<std::string> args,
                           std::size_t elemlen, int32_t& n);

// Splits at commas over the whole line (trailing blanks included). With
// clearfirst every element is blanked first; without it elements beyond the
// last field keep their content.
void parsecommasepline(std::string_view line, std::span<std::string> strings,
                       std::size_t elemlen, bool clearfirst = true);

}  // namespace vorneutil
