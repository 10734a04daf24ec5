// demogen: writes the demo lake tree into the folder named on the command
// line.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "basin/fileio.h"
#include "demo/demotree.h"

namespace {

// Parses the whole text as a 32-bit integer. `from_chars` stops at the first character it cannot
// use, so text like "12x" leaves `end` short of the string's end and is rejected. Empty text and
// values outside the int32 range set `ec` and are rejected as well; the error message names the
// option.
int32_t number(const std::string& option, const char* text) {
  int32_t v = 0;
  const std::string_view t(text);
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) throw std::runtime_error(option + " needs a whole number");
  return v;
}

// Returns 2 so that a wrong command line exits with a different status from a failed generation,
// which exits with 1.
int usage() {
  std::cerr << "usage: demogen [--lakes SUP,MIC,...] [--years N] [--months M] [--seed S] FOLDER\n"
               "Writes the demo lake tree (FORECAST.CFG, the lake directories of the seven lakes and\n"
               "Michigan-Huron, the lake-level, archive and programs directories) into FOLDER.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  basin::nosignalatfilesizelimit();
  demo::Settings s;
  std::string folder;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      // An option given as the last argument, with no value after it, fails this test and so
      // reaches the final else, which prints the usage.
      const bool more = i + 1 < argc;
      if (a == "--lakes" && more) {
        std::stringstream list(argv[++i]);
        // Every comma-separated piece is appended, empty ones included: "SUP,,MIC" gives three
        // codes, the middle one empty.
        for (std::string code; std::getline(list, code, ',');) s.lakes.push_back(code);
      } else if (a == "--years" && more) {
        s.numyears = number(a, argv[++i]);
      } else if (a == "--months" && more) {
        s.fcstmonths = number(a, argv[++i]);
      } else if (a == "--seed" && more) {
        // A negative number converts to a large unsigned seed; for example, -1 becomes 2^64-1.
        s.seed = static_cast<uint64_t>(number(a, argv[++i]));
      } else if (!a.starts_with("-") && folder.empty()) {
        folder = a;
      } else {
        return usage();
      }
    }
    if (folder.empty()) return usage();
    const auto t0 = std::chrono::steady_clock::now();
    demo::generate(folder, s);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // `front()` and `back()` need a non-empty list; `generate` has already thrown unless there are
    // at least `numyears` (at least 2) scenario years.
    const auto years = s.scenarioyears();
    std::cout << "demogen: lakes";
    for (const auto& code : s.lakecodes()) std::cout << " " << code;
    std::cout << "; scenario years " << years.front()
              << "-" << years.back() << ", history from " << s.firstyear() << ", forecast of " << s.fcstmonths
              << " months from " << s.fcststart.day << "/" << s.fcststart.month << "/" << s.fcststart.year << " ("
              << std::fixed << std::setprecision(1) << secs << " s)\n";
  } catch (const std::exception& e) {
    // Errors from both parsing and generation end up here and exit with 1.
    std::cerr << "demogen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
