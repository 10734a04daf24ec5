// The seed corpus of a fuzz target, made by its fuzzseeds() (see
// cmake/glf.cmake):
//   <name>_fuzz_seeds <corpus dir>          checks that the folder holds
//                                           exactly those files (the CTest
//                                           FuzzSeeds.<name>)
//   <name>_fuzz_seeds --write <corpus dir>  makes it hold exactly them
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "basin/fileio.h"
#include "testsupport/fuzzing.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds();

int main(int argc, char** argv) {
  basin::nosignalatfilesizelimit();
  namespace fs = std::filesystem;
  const bool write = argc == 3 && std::string_view(argv[1]) == "--write";
  if (argc != 2 && !write) {
    std::fprintf(stderr, "usage: %s [--write] <corpus dir>\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[argc - 1];
  // Dates written into seeds (a zip entry's) do not depend on the zone.
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::vector<testsupport::fuzz::Seed> seeds = fuzzseeds();
  std::set<std::string> names;
  int faults = 0;
  if (write) fs::create_directories(dir);
  for (const auto& s : seeds) {
    if (!names.insert(s.name).second) {
      std::fprintf(stderr, "seed %s made twice\n", s.name.c_str());
      ++faults;
    }
    if (write) {
      std::FILE* f = std::fopen((dir / s.name).c_str(), "wb");
      if (!f || std::fwrite(s.bytes.data(), 1, s.bytes.size(), f) != s.bytes.size()) ++faults;
      if (f) std::fclose(f);
    } else if (testsupport::fuzz::readback(dir / s.name) != s.bytes || !fs::exists(dir / s.name)) {
      std::fprintf(stderr, "seed %s differs from the one made (regenerate with --write)\n",
                   s.name.c_str());
      ++faults;
    }
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (names.count(name)) continue;
    if (write) {
      fs::remove(e.path(), ec);
    } else {
      std::fprintf(stderr, "%s is not a seed that is made\n", name.c_str());
      ++faults;
    }
  }
  if (faults) return 1;
  std::printf("%zu seeds %s\n", seeds.size(), write ? "written" : "as made");
  return 0;
}
