// demorun: the forecast post-processing of every lake of a demo tree, as the
// workbench runs it (Kelvad2's steps between those of the outside forecast
// chain); with --check, the checks of the outlook tables written afterwards;
// with --record, the files of the run added to the tree's list, so that the
// next generation may replace them.
#include <chrono>
#include <exception>
#include <iomanip>
#include <iostream>
#include <string>

#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "demo/demotree.h"

namespace {

int usage() {
  std::cerr << "usage: demorun FOLDER           forecast post-processing of every lake of the demo tree\n"
               "       demorun --check FOLDER   checks of every lake's outlook tables\n"
               "       demorun --record FOLDER  adds the files of the run to the tree's list of its files\n";
  return 2;
}

std::string fullname(const std::string& code) {
  // The lake's number is the index into the table of full names.
  return std::string(fcstutil::fulllakename13[static_cast<std::size_t>(demo::findlake(code)->number)]);
}

int run(const std::string& top) {
  const auto codes = demo::forecastlakes(top);
  if (codes.empty()) {
    std::cerr << "demorun: no lake with a SIMULATE file below " << top << "\n";
    return 1;
  }
  // Lakes run in the order `forecastlakes` returns them, and the first failure ends the whole run,
  // so later lakes are left unprocessed.
  for (const std::string& code : codes) {
    const auto t0 = std::chrono::steady_clock::now();
    const demo::LakeRun r = demo::runlake(top, code);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Prints why the lake stopped and each accompanying text line, indented, before exiting with
    // 1.
    if (!r.ok) {
      std::cerr << "demorun: " << code << ": " << r.stopped << "\n";
      for (const auto& t : r.texts) std::cerr << "  " << t << "\n";
      return 1;
    }
    // `std::left` pads the name to 20 columns; `std::right` is then restored for the year count.
    std::cout << "  " << code << "  " << std::left << std::setw(20) << fullname(code) << std::right << r.years
              << " scenario years, evaporation and runoff passes (" << std::fixed << std::setprecision(1) << secs
              << " s)\n";
  }
  return 0;
}

int check(const std::string& top) {
  const auto codes = demo::forecastlakes(top);
  if (codes.empty()) {
    std::cerr << "demorun: no lake with a SIMULATE file below " << top << "\n";
    return 1;
  }
  // Counts every problem reported across all lakes and tables; the summary line is printed only
  // when none was found.
  int bad = 0;
  for (const std::string& code : codes) {
    for (std::string_view name : demo::tablenames) {
      for (const auto& p : demo::checktable(std::filesystem::path(top) / code / name)) {
        std::cerr << "demorun: " << code << "/" << name << ": " << p << "\n";
        ++bad;
      }
    }
  }
  if (bad == 0) {
    std::cout << "  " << codes.size() << " lakes, " << codes.size() * demo::tablenames.size()
              << " outlook tables: no asterisks, no row of missing values, quantiles non-decreasing\n";
  }
  // The graph check runs even when the table checks failed, so one call reports both kinds of
  // problem.
  int badgraphs = 0;
  for (const std::string& code : codes) {
    for (const auto& p : demo::checkgraphs(std::filesystem::path(top) / code, code)) {
      std::cerr << "demorun: " << code << " graphs: " << p << "\n";
      ++badgraphs;
    }
  }
  if (badgraphs == 0) {
    std::cout << "  every graph of the " << codes.size() << " lakes shows history and outlook\n";
  }
  // The exit status is 0 only when both the table and graph checks found nothing.
  return bad == 0 && badgraphs == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  basin::nosignalatfilesizelimit();
  try {
    // `rfind('-', 0)` tests only the first character, so a single argument that does not begin
    // with '-' is taken as the folder.
    if (argc == 2 && std::string(argv[1]).rfind('-', 0) != 0) return run(argv[1]);
    if (argc == 3 && std::string(argv[1]) == "--check") return check(argv[2]);
    // Rewrites the tree's list from every entry now below the folder.
    if (argc == 3 && std::string(argv[1]) == "--record") {
      demo::recordtree(argv[2]);
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "demorun: " << e.what() << "\n";
    return 1;
  }
  // Any other argument count or option, including a bare "--check", prints the usage and exits
  // with 2.
  return usage();
}
