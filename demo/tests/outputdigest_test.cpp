// Every byte of the forecast post-processing, pinned: a small lake tree made
// by the generator of the post-processing benchmark (one lake, twelve
// scenario years, a fifteen-month forecast) goes through Kelvad2's steps as
// the workbench calls them, the built sandor for its five intervals and
// brevik; then every file below the tree's folder is compared with the
// recorded list in postprocessing.digests (relative path, size, FNV-1a 64
// hash of the bytes). Work on the speed of these programs must leave that
// list as it is.
//
// The tree's folder, which FORECAST.CFG and Tarv.CFG spell out, is replaced
// by "<TREE>" before a file is measured.
//
// When an output is meant to change, the list is written anew from the
// build's programs (and the change to it reviewed with the commit):
//
//   GLF_WRITE_DIGESTS=1 build/tests/demo_tests --gtest_filter='PostProcessingOutputs.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "demo/demotree.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

namespace {

struct Digest {
  uint64_t size = 0;
  uint64_t hash = 0;
  bool operator==(const Digest&) const = default;
};

using Digests = std::map<std::string, Digest>;  // by path relative to the tree

uint64_t fnv1a64(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::string hex(uint64_t v) {
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

// Every file below top with its digest, the text of top replaced by <TREE>.
Digests digestsbelow(const fs::path& top) {
  const std::string folder = top.string();
  Digests d;
  for (const auto& e : fs::recursive_directory_iterator(top)) {
    if (!e.is_regular_file()) continue;
    std::string bytes = testsupport::readfile(e.path());
    for (std::size_t at = bytes.find(folder); at != std::string::npos; at = bytes.find(folder, at)) {
      bytes.replace(at, folder.size(), "<TREE>");
    }
    d[fs::relative(e.path(), top).generic_string()] = Digest{bytes.size(), fnv1a64(bytes)};
  }
  return d;
}

std::string line(const std::string& name, const Digest& d) {
  return name + " " + std::to_string(d.size) + " " + hex(d.hash);
}

Digests readdigests(const fs::path& p) {
  Digests d;
  std::ifstream in(p);
  for (std::string text; std::getline(in, text);) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    std::string name, hash;
    Digest digest;
    fields >> name >> digest.size >> hash;
    digest.hash = std::strtoull(hash.c_str(), nullptr, 16);
    d[name] = digest;
  }
  return d;
}

void writedigests(const fs::path& p, const Digests& d, const demo::Settings& s) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << "# Every file of a small demo lake tree after the forecast post-processing\n"
         "# (lake "
      << s.lakes[0] << ", " << s.numyears << " scenario years, a " << s.fcstmonths
      << "-month forecast): path below the tree, size, FNV-1a 64 of the bytes\n"
         "# with the tree's folder written as <TREE>. Written by\n"
         "#   GLF_WRITE_DIGESTS=1 build/tests/demo_tests --gtest_filter='PostProcessingOutputs.*'\n";
  for (const auto& [name, digest] : d) out << line(name, digest) << "\n";
}

}  // namespace

TEST(PostProcessingOutputs, EveryFileOfASmallLakeTreeKeepsItsRecordedBytes) {
  testsupport::TempDir tmp;
  demo::Settings s;
  s.lakes = {"SUP"};
  s.numyears = 12;
  s.fcstmonths = 15;
  s.historystart = 2004;
  const fs::path top = tmp / "tree";
  demo::generate(top, s);
  const fs::path lake = top / "SUP";
  {
    auto chain = demo::makechain(top, "SUP");
    ASSERT_TRUE(chain->run()) << chain->stopped();
  }
  const fs::path console = tmp / "console.txt";
  for (const char* interval : {"YEAR", "MONTH", "QTRMONTH", "WEEK", "DAY"}) {
    ASSERT_EQ(testsupport::runprogram("sandor", {interval, "QUIET"}, lake, console), 0)
        << interval << ": " << testsupport::readfile(console);
  }
  ASSERT_EQ(testsupport::runprogram("brevik", {"QUIET"}, lake, console), 0) << testsupport::readfile(console);
  ASSERT_FALSE(fs::exists(lake / "ERROR.INT")) << testsupport::readfile(lake / "ERROR.INT");

  const Digests now = digestsbelow(top);
  const fs::path recorded(DEMO_DIGESTS);
  if (const char* w = std::getenv("GLF_WRITE_DIGESTS"); w && std::string(w) == "1") {
    writedigests(recorded, now, s);
    GTEST_SKIP() << "wrote " << now.size() << " digests into " << recorded;
  }
  const Digests expected = readdigests(recorded);
  ASSERT_FALSE(expected.empty()) << "no digests in " << recorded;
  for (const auto& [name, digest] : expected) {
    const auto it = now.find(name);
    if (it == now.end()) {
      ADD_FAILURE() << "missing: " << name;
    } else if (!(it->second == digest)) {
      ADD_FAILURE() << "changed: " << line(name, it->second) << ", recorded " << line(name, digest);
    }
  }
  for (const auto& [name, digest] : now) {
    if (!expected.contains(name)) ADD_FAILURE() << "new: " << line(name, digest);
  }
}
