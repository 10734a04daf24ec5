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

}  // namespace
