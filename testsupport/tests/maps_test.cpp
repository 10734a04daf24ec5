// The folder maps held to their folders. Each folder that DESIGN.md lists
// has a map, its README.md, and the test reads the source tree:
//
// - every source, header, test and fuzz file of the folder (.c, .cpp, .h,
//   .hpp, .py, .map, .dict; seed corpora aside) is named by its map;
// - every file the map names is a file of the tree, and every unit (or
//   view) of its tables names at least one file of its folder.
//
// A map names a file by a text in backticks, matched against the end of the
// file's path, a component at a time ("*" matches any characters within a
// component): a text with an extension names the file of that name
// (`entry.h`, `chain/src/chainfiles.cpp`, `sandor_*_test.cpp`); a text
// without one names a unit, every file whose name less its extension is the
// text, or is the text followed by _test, _fuzz or _seeds (`common/bsnnm`:
// core/include/tarv/common/bsnnm.h, core/src/common/bsnnm.cpp and
// core/tests/common/bsnnm_test.cpp; the fuzz target `readdata`:
// readdata_fuzz.cpp, readdata_seeds.cpp). A text with "<" is a pattern of
// the convention (`include/basin/<unit>.h`) and names nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

namespace {

// The extensions of the files a map must name.
const std::set<std::string, std::less<>> mapped{".c", ".cpp", ".h", ".hpp", ".py", ".map", ".dict"};

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = path.find('/', from)) != std::string_view::npos; from = at + 1) {
    parts.emplace_back(path.substr(from, at - from));
  }
  parts.emplace_back(path.substr(from));
  return parts;
}

// Whether text matches pattern, in which "*" stands for any characters.
bool matches(std::string_view pattern, std::string_view text) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == text;
  if (!text.starts_with(pattern.substr(0, star))) return false;
  for (std::size_t k = star; k <= text.size(); ++k) {
    if (matches(pattern.substr(star + 1), text.substr(k))) return true;
  }
  return false;
}

bool haslastextension(std::string_view name) {
  return components(name).back().find('.') != std::string::npos;
}

// Whether the map's text name names the file at path (relative to any
// folder above it).
bool names(std::string_view name, std::string_view path) {
  const std::vector<std::string> n = components(name), p = components(path);
  if (n.size() > p.size()) return false;
  const std::size_t off = p.size() - n.size();
  for (std::size_t i = 0; i + 1 < n.size(); ++i) {
    if (!matches(n[i], p[off + i])) return false;
  }
  const std::string& leaf = p.back();
  if (haslastextension(name)) return matches(n.back(), leaf);
  const std::string stem = fs::path(leaf).stem().string();
  if (matches(n.back(), stem)) return true;
  for (std::string_view role : {"_test", "_fuzz", "_seeds"}) {
    if (stem.ends_with(role) && matches(n.back(), std::string_view(stem).substr(0, stem.size() - role.size()))) {
      return true;
    }
  }
  return false;
}

// A text in backticks that may name a file: letters, digits, "_", "-",
// ".", "/" and "*", a letter among them, not a directory (ending in "/").
bool namelike(std::string_view t) {
  const bool chars = std::all_of(t.begin(), t.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/' || c == '*';
  });
  return chars && !t.ends_with('/') &&
         std::any_of(t.begin(), t.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

std::vector<std::string> backticked(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; (at = text.find('`', at)) != std::string_view::npos;) {
    const std::size_t end = text.find('`', at + 1);
    if (end == std::string_view::npos) break;
    const std::string_view t = text.substr(at + 1, end - at - 1);
    if (namelike(t)) out.emplace_back(t);
    at = end + 1;
  }
  return out;
}

struct Map {
  std::string file;    // basin/README.md
  std::string folder;  // basin
  std::vector<std::string> names;
  std::vector<std::string> units;  // the names in the unit or view column of its tables
};

Map readmap(const fs::path& top, const std::string& file) {
  Map m{file, fs::path(file).parent_path().generic_string(), {}, {}};
  const std::string text = testsupport::readfile(top / file);
  m.names = backticked(text);
  std::istringstream lines(text);
  std::string line;
  int column = -1;
  bool intable = false;
  while (std::getline(lines, line)) {
    if (!line.starts_with('|')) {
      intable = false;
      continue;
    }
    std::vector<std::string> cells;
    std::stringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    if (!intable) {  // the header
      intable = true;
      column = -1;
      for (std::size_t i = 0; i < cells.size() && column < 0; ++i) {
        const std::string c = std::regex_replace(cells[i], std::regex("^ +| +$"), "");
        if (c == "unit" || c == "view") column = static_cast<int>(i);
      }
      continue;
    }
    if (column < 0 || static_cast<std::size_t>(column) >= cells.size()) continue;
    for (const std::string& n : backticked(cells[static_cast<std::size_t>(column)])) m.units.push_back(n);
  }
  return m;
}

// Every file of the tree, relative to its top, outside the build folders,
// hidden folders and seed corpora.
std::vector<std::string> treefiles(const fs::path& top) {
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      if (name.starts_with("build") || name.starts_with('.') || name == "demo-run" || name == "corpus") {
        it.disable_recursion_pending();
      }
      continue;
    }
    files.push_back(fs::relative(it->path(), top).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The maps DESIGN.md lists: the links to a README.md in its table of pieces.
std::vector<std::string> mapsof(const fs::path& top) {
  const std::string design = testsupport::readfile(top / "DESIGN.md");
  std::vector<std::string> maps;
  const std::regex link(R"(\]\(([A-Za-z0-9_/]+/README\.md)\))");
  for (auto it = std::sregex_iterator(design.begin(), design.end(), link); it != std::sregex_iterator(); ++it) {
    maps.push_back((*it)[1]);
  }
  return maps;
}

TEST(FolderMaps, EachMapNamesTheFilesOfItsFolderAndNoOther) {
  const fs::path top = GLF_SOURCE_DIR;
  const std::vector<std::string> files = treefiles(top);
  ASSERT_GT(files.size(), 300u);
  std::vector<Map> maps;
  for (const std::string& file : mapsof(top)) {
    if (!fs::is_regular_file(top / file)) {
      ADD_FAILURE() << "DESIGN.md lists the map " << file << ", which does not exist";
      continue;
    }
    maps.push_back(readmap(top, file));
  }
  ASSERT_FALSE(maps.empty()) << "DESIGN.md's table of pieces links no folder's README.md";

  for (const std::string& file : files) {
    if (mapped.count(fs::path(file).extension().string()) == 0) continue;
    const auto map = std::find_if(maps.begin(), maps.end(),
                                  [&](const Map& m) { return file.starts_with(m.folder + "/"); });
    if (map == maps.end()) {
      ADD_FAILURE() << "no map holds " << file << ": its folder has no README.md in DESIGN.md's table of pieces";
      continue;
    }
    const std::string inner = file.substr(map->folder.size() + 1);
    const bool named =
        std::any_of(map->names.begin(), map->names.end(), [&](const std::string& n) { return names(n, inner); });
    EXPECT_TRUE(named) << map->file << " does not name " << file
                       << ": give it a row (its unit, or its name in backticks)";
  }

  for (const Map& m : maps) {
    for (const std::string& n : m.names) {
      if (n.find('*') != std::string::npos || mapped.count(fs::path(n).extension().string()) == 0) continue;
      const bool exists = std::any_of(files.begin(), files.end(), [&](const std::string& f) { return names(n, f); });
      EXPECT_TRUE(exists) << m.file << " names `" << n << "`, which is no file of the tree";
    }
    for (const std::string& n : m.units) {
      const bool exists = std::any_of(files.begin(), files.end(), [&](const std::string& f) {
        return f.starts_with(m.folder + "/") && mapped.count(fs::path(f).extension().string()) != 0 &&
               names(n, f.substr(m.folder.size() + 1));
      });
      EXPECT_TRUE(exists) << m.file << " has a row for `" << n << "`, which names no file of " << m.folder << "/";
    }
  }
}

// The rule by which a map's text names a file.
TEST(FolderMaps, ATextNamesTheFilesOfItsUnitOrOfItsName) {
  struct Case {
    std::string_view name, path;
    bool named;
  };
  const Case cases[] = {
      {"common/bsnnm", "core/include/tarv/common/bsnnm.h", true},
      {"common/bsnnm", "core/src/common/bsnnm.cpp", true},
      {"common/bsnnm", "core/tests/common/bsnnm_test.cpp", true},
      {"common/bsnnm", "core/tests/config/bsnnm_test.cpp", false},  // another track
      {"common/bsnnm", "core/tests/common/bsnnm_extra_test.cpp", false},
      {"common/bsnnm_test", "core/tests/common/bsnnm_test.cpp", true},
      {"readdata", "fuzz/readdata_fuzz.cpp", true},
      {"readdata", "fuzz/readdata_seeds.cpp", true},
      {"readdata", "fuzz/readdata.dict", true},
      {"readdata", "src/readdata_run.cpp", false},
      {"entry.h", "src/entry.h", true},
      {"entry.h", "tests/entry_test.cpp", false},  // a file's name names that file alone
      {"include/kelvad2.h", "include/kelvad2.h", true},
      {"include/kelvad2.h", "src/kelvad2.cpp", false},
      {"chain/src/chainfiles.cpp", "chain/src/chainfiles.cpp", true},
      {"sandor_*_test.cpp", "tests/sandor_driver_test.cpp", true},
      {"sandor_*_test.cpp", "tests/brevik_driver_test.cpp", false},
      {"testsupport/dates.h", "testsupport/include/testsupport/dates.h", true},
      {"kelvad1/kelvad1.map", "kelvad1/kelvad1.map", true},
  };
  for (const Case& c : cases) EXPECT_EQ(names(c.name, c.path), c.named) << c.name << " / " << c.path;
  EXPECT_EQ(backticked("| `areaweighted` (header) | `<lake>ALL.MET`, `core/`, `a b`, `::`, `x.h` |"),
            (std::vector<std::string>{"areaweighted", "x.h"}));
}

}  // namespace
