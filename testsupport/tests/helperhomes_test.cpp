// One home per helper: each helper below is defined in one file of the
// production code (tests keep their own oracles and are not scanned, except
// for a helper of the tests themselves), and every other program uses it
// from there. The test reads the source tree and fails when a listed helper
// is defined anywhere else.
//
// To add a helper, add its row to Homes (rows in alphabetical order of the
// helper, so that rows added at the same time merge apart): the file that
// holds it, the names its copies went by (its own name included when the
// home defines it by that name), or, for a table or a text written again,
// a pattern of the copy. A copy that its owner still has to clear stays
// listed under Pending with the owner; once it is gone the test asks for
// the entry to be removed, so that the table stays true. A helper of the
// tests themselves is searched for in the tests too; a file that holds one
// for a job of its own is listed with that job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Home {
  std::string_view helper;
  // The file, relative to the top of the tree, that holds the helper.
  std::string_view home;
  // Names under which a definition counts as the helper (functions and
  // lambdas).
  std::vector<std::string_view> names;
  // Or: an ECMAScript pattern of the helper's text (comments are not
  // searched; string literals are).
  std::string_view pattern = {};
  // Files that still hold a copy, each with the helper that clears it.
  std::vector<std::pair<std::string_view, std::string_view>> pending = {};
  // Whether the tests and fuzz targets are searched too (a helper of the
  // tests themselves).
  bool intests = false;
  // Files that hold one of their own for another job, each with that job.
  std::vector<std::pair<std::string_view, std::string_view>> besides = {};
};

// clang-format off
const std::vector<Home> Homes = {
    {"CallLib (the library-call guard of the workers)", "workbench/core/include/tarv/runtime/workerthread.h",
     {"CallLib", "CallDrosk"}},
    {"capchar (an ASCII letter upper-cased)", "basin/include/basin/vorneutil_text.h", {"capchar", "upperchar"},
     R"(std::toupper|-\s*'a'\s*\+\s*'A')"},
    {"caps / capsof (a text's ASCII letters upper-cased)", "basin/src/vorneutil_text.cpp",
     {"caps", "capsof", "upper", "uppered", "uppercased"}},
    {"CfgPath (the one value of a folder or file of the configuration: its text and the path the run uses)",
     "workbench/core/src/common/cfgpath.cpp", {"CfgPath", "FolderValue", "cfgfolder", "absolutedir"}},
    {"dateof (a day number's date)", "basin/include/basin/calendar.h", {"dateof"}},
    {"daynumber (a date's day number)", "basin/include/basin/calendar.h", {"seqof"}},
    {"exceptionend (a program's end when an exception escapes it)", "basin/src/errorprocess.cpp", {"exceptionend"},
     R"((reportexception|exceptionfailure)\s*\([^;]*\)\s*;\s*(\}\s*)?try\b)"},
    {"exceptiontext (what was thrown, \"Out of memory\" for an allocation failure)", "basin/src/errorprocess.cpp",
     {"exceptiontext"}, R"("[^"\n]*Out of memory)"},
    {"FileInDir (a file the system names, inside a directory)", "workbench/core/src/common/myutils.cpp",
     {"FileInDir", "existing"}},
    {"FullLakeName (the lakes' titles, LakeString's)", "workbench/core/include/tarv/common/mytypes.h", {},
     R"(\{\s*"[A-Za-z]{3}"\s*,\s*"(Lake |Georgian Bay))"},
    {"KeptFileRefusal (why a file a person keeps was not read)", "workbench/core/src/common/myutils.cpp",
     {"KeptFileRefusal"}, R"(is not a regular file|, which no )"},
    {"LakeCodeToLakeNum (a lake of its three-letter code)", "workbench/core/src/common/lakenames.cpp",
     {"LakeCodeToLakeNum"}, R"(sametextnocase\([^;{}]*\b(LakeCode|lakename3)\s*\[)"},
    {"LakeWords / AllLakesWord (the command line's lake words)", "workbench/core/include/tarv/common/lakenames.h", {},
     R"("ALL"\s*,\s*"SUP"|"ONT"\s*,\s*"ALL"|"GEO"\s*,\s*"STC"\s*,\s*"ERI"\s*,\s*"ONT"\s*[}\]])"},
    {"lfthistoryfile / lftyearfile (the lake-level files' names)", "basin/src/fcstutil.cpp",
     {"lftname", "lftbase", "lftstem"}, R"("LFT"\s*\+|"LFTMHU)"},
    {"MainMinWidth / MainMinHeight (the main window's least sizes)", "workbench/core/include/tarv/shell/placement.h",
     {}, R"(\b475\s*,\s*565\b|[Mm]in\w*\s*[({=]\s*(475|565)\b|setM(in|ax)imumHeight\s*\(\s*(250|999)\b)"},
    {"michiganhuronpart (MIC, HUR and GEO make up Michigan-Huron)", "basin/src/fcstutil.cpp",
     {"michiganhuronpart", "ismhucode"}, R"x("(MIC|HUR|GEO)"\s*\)?\s*(\|\||&&|\?))x"},
    {"ModelView (a view's round trip of a model event)", "workbench/gui/src/pageview.h", {},
     R"(if\s*\(\s*pushing_\s*\)\s*return\s*;\s*pull\s*\(\s*\)\s*;[^;]*;\s*push\s*\(\s*\)\s*;)"},
    {"monthname3 / monthname10 (the months' names)", "basin/include/basin/fcstutil.h", {},
     R"("Sep(tember)?"\s*,\s*"Oct)"},
    {"openregular (a regular file opened without waiting)", "basin/src/fileio.cpp", {"openregular"},
     R"(\bO_NONBLOCK\b)"},
    {"PaddedLakeNameToLakeNum / ToLakeName3 (a lake of a name as the lake table holds it)",
     "workbench/core/src/common/lakenames.cpp",
     {"PaddedLakeNameToLakeNum", "PaddedLakeNameToLakeName3", "FullLakeNameToLakeName3"}},
    {"page kinds (a page's kind to the maker of its page)", "workbench/core/src/shell/pagemodels.cpp", {},
     R"(case\s+(tarv::)?TMyActiveWindow::AW(Station|SimFile|Forecast|View|Outlook)\b)"},
    {"page shell's rule (a page that cannot be shown freed, and said so)", "workbench/core/src/shell/pageshell.cpp",
     {}, R"(\bCannotShowPlotPage\s*\))"},
    {"PlotLakeNameToLakeNum (the lake of the plot settings)", "workbench/core/src/common/lakenames.cpp",
     {"PlotLakeNameToLakeNum"}},
    {"qs (a text as a QString)", "workbench/gui/src/qtext.h", {"qs"}},
    {"quarter-month last days", "basin/include/basin/vorneutil_calendar.h", {},
     R"(\{\s*(7,\s*14,\s*21,\s*2[89]|8,\s*15,\s*23,\s*3[01])\s*\})"},
    {"readentries (the one reading of a folder)", "basin/src/paths.cpp", {"readentries", "listdirectory"}},
    {"readwhole (a whole file's bytes)", "basin/src/fileio.cpp", {"readwhole"}},
    {"readyear (the one reader of a scenario year of Sandor and Brevik)", "outlook/src/yearreader.cpp",
     {"readyear", "openyear", "readdlytbl", "readestotl", "readstootl", "readlftyear", "loadyearfile",
      "readyearfile"}},
    {"RemoveIfFile", "workbench/core/src/common/myutils.cpp", {"RemoveIfFile", "removefile", "removeifthere"}},
    {"reveal / showswhole (a page's control scrolled into view as a user does, and shown whole)",
     "workbench/gui/tests/widgets.h", {"reveal", "showswhole"}, {}, {}, true},
    {"runprogram / startexecutable (a program started as a shell starts it, signals at their defaults)",
     "testsupport/src/programs.cpp", {}, R"(\bposix_spawnp?\s*\(|\bf?exec(l|lp|le|v|vp|ve|vpe)\s*\()", {}, true,
     {{"testsupport/src/ftpserver.cpp", "the loopback FTP server: its port read from a pipe, it dies with the test"}}},
    {"sametextnocase (two texts alike without regard to case)", "basin/src/vorneutil_text.cpp",
     {"sametextnocase", "iequal", "iequals"}},
    {"scrolling (a page's part that scrolls when the page is smaller than it)", "workbench/gui/src/namedwidgets.h",
     {"scrolling"}},
    {"status markers (the status vocabulary)", "basin/include/basin/status.h", {},
     R"("~[-^%!TtBbPpDdEe&*]~)"},
    {"StopCheck (the workers' stop check)", "workbench/core/src/runtime/workerthread.cpp", {"StopCheck"}},
    {"stripped / trimmed (text without its blanks)", "basin/src/vorneutil_text.cpp",
     {"trim", "trimmed", "trimmedname", "rtrim", "strip", "stripped"}},
    {"TrimmedLakeNameToLakeNum (a lake of a trimmed full name)", "workbench/core/src/common/lakenames.cpp",
     {"TrimmedLakeNameToLakeNum", "FullLakeNameToLakeNum", "lakenumin"}},
    {"twodigits", "basin/src/vorneutil_text.cpp", {"twodigits"}},
    {"WithTrailingSeparator (a directory with one trailing /)", "workbench/core/src/common/myutils.cpp",
     {"WithTrailingSeparator", "withseparator", "dirwithslash"}},
    {"WithoutTrailingSeparators (the folder a directory names, its trailing separators dropped)",
     "workbench/core/src/common/myutils.cpp", {"WithoutTrailingSeparators", "foldername", "withoutseparators"}},
};
// clang-format on

// The sources of the tree: C and C++ files outside the build folders, and
// outside the tests and the fuzz targets unless tests is true.
std::vector<std::string> sources(const fs::path& top, bool tests = false) {
  std::vector<std::string> files;
  const auto skipped = [tests](const std::string& name) {
    return (!tests && (name == "tests" || name == "internal_tests" || name == "fuzz")) ||
           name.rfind("build", 0) == 0 || name.rfind('.', 0) == 0 || name == "demo-run";
  };
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      if (skipped(name)) it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext == ".cpp" || ext == ".h" || ext == ".c" || ext == ".hpp") {
      files.push_back(fs::relative(it->path(), top).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string readall(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text with its comments blanked (and, when strings is false, the
// contents of its string and character literals too); line ends stay.
std::string blanked(const std::string& t, bool strings) {
  std::string out = t;
  std::size_t i = 0;
  const auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < out.size(); ++k) {
      if (out[k] != '\n') out[k] = ' ';
    }
  };
  while (i < t.size()) {
    if (t.compare(i, 2, "//") == 0) {
      const std::size_t e = t.find('\n', i);
      blank(i, e == std::string::npos ? t.size() : e);
      i = e == std::string::npos ? t.size() : e;
    } else if (t.compare(i, 2, "/*") == 0) {
      const std::size_t e = t.find("*/", i + 2);
      const std::size_t end = e == std::string::npos ? t.size() : e + 2;
      blank(i, end);
      i = end;
    } else if (t.compare(i, 2, "R\"") == 0 &&
               (i == 0 || !std::isalnum(static_cast<unsigned char>(t[i - 1])))) {
      const std::size_t open = t.find('(', i);
      const std::string delim = ")" + t.substr(i + 2, open - i - 2) + "\"";
      const std::size_t e = t.find(delim, open);
      const std::size_t end = e == std::string::npos ? t.size() : e + delim.size();
      if (!strings) blank(open + 1, end - delim.size());
      i = end;
    } else if (t[i] == '"' ||
               (t[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(t[i - 1]))))) {
      const char q = t[i];
      std::size_t e = i + 1;
      while (e < t.size() && t[e] != q && t[e] != '\n') e += t[e] == '\\' ? 2 : 1;
      if (!strings) blank(i + 1, e);
      i = e + 1;
    } else {
      ++i;
    }
  }
  return out;
}

bool identchar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The line of each definition of name in code (comments and literals
// blanked): a function whose name stands after a type or a qualifier and
// whose parameter list is followed by its body, or a lambda bound to name.
std::vector<int> definitions(const std::string& code, std::string_view name) {
  static const std::set<std::string, std::less<>> notypes{"return", "else",  "case",      "new",
                                                          "delete", "throw", "co_return", "co_yield",
                                                          "and",    "or",    "not",       "sizeof"};
  std::vector<int> lines;
  std::size_t at = 0;
  while ((at = code.find(name, at)) != std::string::npos) {
    const std::size_t end = at + name.size();
    const bool whole = (at == 0 || !identchar(code[at - 1])) && (end >= code.size() || !identchar(code[end]));
    std::size_t k = end;
    while (k < code.size() && std::isspace(static_cast<unsigned char>(code[k]))) ++k;
    bool def = false;
    if (whole && k < code.size() && code[k] == '=') {
      std::size_t l = k + 1;
      while (l < code.size() && std::isspace(static_cast<unsigned char>(code[l]))) ++l;
      def = l < code.size() && code[l] == '[';
    } else if (whole && k < code.size() && code[k] == '(') {
      // What stands before the name: a type's last character or "::".
      std::size_t b = at;
      while (b > 0 && (code[b - 1] == ' ' || code[b - 1] == '\t')) --b;
      const char before = b > 0 ? code[b - 1] : '\n';
      bool typed = identchar(before) || before == '*' || before == '&' ||
                   (before == '>' && (b < 2 || code[b - 2] != '-')) ||
                   (before == ':' && b >= 2 && code[b - 2] == ':');
      if (identchar(before)) {
        std::size_t w = b;
        while (w > 0 && identchar(code[w - 1])) --w;
        if (notypes.count(code.substr(w, b - w)) != 0) typed = false;
      }
      if (typed) {
        // The parameter list, then qualifiers, then "{" for a body.
        int depth = 0;
        std::size_t p = k;
        for (; p < code.size(); ++p) {
          if (code[p] == '(') ++depth;
          if (code[p] == ')' && --depth == 0) break;
        }
        std::size_t q = p + 1;
        while (q < code.size() && code[q] != '{' && code[q] != ';' && code[q] != '(' && code[q] != ',' &&
               code[q] != ')' && code[q] != '=') {
          ++q;
        }
        def = q < code.size() && code[q] == '{';
      }
    }
    if (def)
      lines.push_back(1 +
                      static_cast<int>(std::count(code.begin(), code.begin() + static_cast<long>(at), '\n')));
    at = end;
  }
  return lines;
}

// The files that hold the helper (with the first line where it stands).
std::map<std::string, int> holders(const Home& h, const fs::path& top,
                                   const std::vector<std::string>& files) {
  std::map<std::string, int> found;
  const std::regex pattern(h.pattern.empty() ? std::string("$^") : std::string(h.pattern));
  for (const std::string& f : files) {
    const std::string text = readall(top / f);
    if (!h.pattern.empty()) {
      const std::string code = blanked(text, true);
      std::smatch m;
      if (std::regex_search(code, m, pattern)) {
        found[f] = 1 + static_cast<int>(std::count(code.begin(), code.begin() + m.position(0), '\n'));
      }
    }
    if (h.names.empty()) continue;
    const std::string code = blanked(text, false);
    for (std::string_view n : h.names) {
      const std::vector<int> d = definitions(code, n);
      if (!d.empty() && found.count(f) == 0) found[f] = d.front();
    }
  }
  return found;
}

TEST(HelperHomes, EachListedHelperIsDefinedInItsHomeAlone) {
  const fs::path top = GLF_SOURCE_DIR;
  const std::vector<std::string> files = sources(top);
  const std::vector<std::string> withtests = sources(top, true);
  ASSERT_GT(files.size(), 100u);
  for (const Home& h : Homes) {
    ASSERT_TRUE(fs::is_regular_file(top / h.home)) << h.helper << ": no home " << h.home;
    const std::map<std::string, int> found = holders(h, top, h.intests ? withtests : files);
    for (const auto& [file, line] : found) {
      if (file == h.home) continue;
      if (std::any_of(h.besides.begin(), h.besides.end(), [&](const auto& b) { return b.first == file; })) continue;
      const bool pending =
          std::any_of(h.pending.begin(), h.pending.end(), [&](const auto& p) { return p.first == file; });
      EXPECT_TRUE(pending) << h.helper << " is defined again at " << file << ":" << line
                           << "; use the one in " << h.home;
    }
    for (const auto& [file, owner] : h.pending) {
      EXPECT_EQ(found.count(std::string(file)), 1u)
          << h.helper << ": " << file << " (" << owner << ") holds no copy any more; remove it from Pending";
    }
    for (const auto& [file, job] : h.besides) {
      EXPECT_EQ(found.count(std::string(file)), 1u)
          << h.helper << ": " << file << " (" << job << ") holds none any more; remove it from besides";
    }
  }
}

// The scanner itself, on a few shapes of definitions and of uses.
TEST(HelperHomes, DefinitionsAreToldFromCallsAndDeclarations) {
  const std::string code = blanked(
      "std::string trim(std::string_view s) {\n"  // 1: definition
      "  return trim(s.substr(1));\n"             // 2: a call after return
      "}\n"
      "std::string_view trim(std::string_view s);\n"  // 4: a declaration
      "x = a.trim(b) + c->trim(d);\n"                 // 5: member calls
      "const auto trim = [](int) { return 1; };\n"    // 6: a lambda
      "inline std::string ns::trim(int n) const {\n"  // 7: qualified definition
      "// std::string trim(int) {\n"                  // 8: a comment
      "f(\"std::string trim(int) {\");\n"             // 9: a literal
      "if (trim(x)) {\n",                             // 10: a condition
      false);
  EXPECT_EQ(definitions(code, "trim"), (std::vector<int>{1, 6, 7}));
}

}  // namespace
