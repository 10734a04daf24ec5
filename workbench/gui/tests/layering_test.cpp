#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The workbench's logic stays testable without widgets: no source of
// workbench/core includes a Qt header or names a Qt module.
TEST(Layering, TheCoreIncludesNoQt) {
  const fs::path core = TARV_CORE_DIR;
  ASSERT_TRUE(fs::is_directory(core));
  std::vector<std::string> offenders;
  std::size_t seen = 0;
  for (const auto& e : fs::recursive_directory_iterator(core)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".txt")) continue;
    ++seen;
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line)) {
      const bool include = line.rfind("#include", 0) == 0 &&
                           (line.find("<Q") != std::string::npos ||
                            line.find("<qt") != std::string::npos);
      if (include || line.find("Qt6") != std::string::npos) {
        offenders.push_back(e.path().string() + ": " + line);
      }
    }
  }
  EXPECT_GT(seen, 10u);
  EXPECT_TRUE(offenders.empty()) << offenders.front();
}

// The core's units lie in tracks, each building on the ones before it:
// common, then runtime, then config, then the three pages' tracks (station,
// forecast, plots), which never include one another, then the shell. A unit
// includes only headers of its own track and of the tracks below it.
TEST(Layering, EachTrackIncludesOnlyTheTracksBelowIt) {
  const fs::path core = TARV_CORE_DIR;
  const std::vector<std::pair<std::string, int>> ranks = {
      {"common", 0}, {"runtime", 1}, {"config", 2}, {"station", 3},
      {"forecast", 3}, {"plots", 3}, {"shell", 4}};
  auto rank = [&](const std::string& track) {
    for (const auto& [name, r] : ranks) {
      if (name == track) return r;
    }
    return -1;
  };
  std::vector<std::string> offenders;
  std::size_t seen = 0;
  for (const fs::path& root : {core / "include" / "tarv", core / "src"}) {
    ASSERT_TRUE(fs::is_directory(root)) << root;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      const std::string track = fs::relative(e.path(), root).begin()->string();
      const int own = rank(track);
      if (own < 0) {
        offenders.push_back(e.path().string() + ": outside every track");
        continue;
      }
      ++seen;
      std::ifstream in(e.path());
      std::string line;
      while (std::getline(in, line)) {
        if (line.rfind("#include \"", 0) != 0) continue;
        std::string name = line.substr(10);
        name = name.substr(0, name.find('"'));
        if (name.rfind("tarv/", 0) == 0) name = name.substr(5);
        const auto slash = name.find('/');
        if (slash == std::string::npos) continue;
        const std::string other = name.substr(0, slash);
        const int r = rank(other);
        if (r < 0) continue;  // basin/, archive/, ... : not the workbench's
        if (r > own || (r == own && other != track)) {
          offenders.push_back(e.path().string() + ": " + line);
        }
      }
    }
  }
  EXPECT_GT(seen, 40u);
  EXPECT_TRUE(offenders.empty()) << offenders.front();
}

}  // namespace
