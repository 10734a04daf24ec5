// The forecast post-processing of one large lake, measured whole: Kelvad2's
// steps over every scenario year as the workbench calls them (the chain
// harness in the place of the workbench and the outside models, whose own
// time is not counted), then the built sandor for the five intervals and
// brevik, started from the lake directory. In the same run, the floor: plain
// buffered reading and writing of as many bytes as the post-processing read
// and wrote (counted by the kernel, /proc/self/io, reaped programs
// included). Prints both, their ratio and the peak resident memory
// (ru_maxrss) of this process and of the largest outlook program.
//
// The lake is a demo lake (default SUP, 90 scenario years, a 60-month
// forecast), generated beforehand in a child process so that its memory
// does not count.
//
//   postprocessing_bench [--lake SUP] [--years 90] [--months 60]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "demo/demotree.h"
#include "testsupport/tempdir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Io {
  uint64_t read = 0;
  uint64_t written = 0;
};

Io iocount() {
  Io io;
  std::ifstream in("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (in >> key >> value) {
    if (key == "rchar:") io.read = value;
    if (key == "wchar:") io.written = value;
  }
  return io;
}

struct Part {
  explicit Part(std::string n) : name(std::move(n)) {}
  std::string name;
  double seconds = 0;
  Io io;
};

// Runs f, adding its time and its bytes to the part.
template <class F>
auto measured(Part& part, F&& f) {
  const Io io0 = iocount();
  const auto t0 = Clock::now();
  auto result = f();
  part.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  const Io io1 = iocount();
  part.io.read += io1.read - io0.read;
  part.io.written += io1.written - io0.written;
  return result;
}

// A built program started from dir by its short name, output discarded;
// false when it fails. maxrss receives its peak resident memory (KiB).
bool runprogram(const fs::path& dir, const std::vector<std::string>& args, long& maxrss) {
  const std::string path = testsupport::bindir() + "/" + args[0];
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const fs::path saved = fs::current_path();
  fs::current_path(dir);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  rusage ru{};
  const bool started = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ) == 0;
  if (started) wait4(pid, &status, 0, &ru);
  posix_spawn_file_actions_destroy(&fa);
  fs::current_path(saved);
  maxrss = std::max(maxrss, ru.ru_maxrss);
  return started && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !fs::exists(dir / "ERROR.INT");
}

// Reads io.read bytes from the files of dir in turn and writes io.written
// bytes into one new file, 64 KiB at a time through stdio; the seconds.
double floortime(const fs::path& dir, const fs::path& scratch, const Io& io) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && e.file_size() > 0) files.push_back(e.path());
  }
  std::vector<char> buffer(1 << 16);
  const std::vector<char> chunk(1 << 16, 'x');
  const auto t0 = Clock::now();
  uint64_t left = io.read;
  for (std::size_t k = 0; left > 0 && !files.empty(); k = (k + 1) % files.size()) {
    std::FILE* f = std::fopen(files[k].c_str(), "rb");
    if (!f) continue;
    while (left > 0) {
      const std::size_t n = std::fread(buffer.data(), 1, std::min<uint64_t>(left, buffer.size()), f);
      if (n == 0) break;
      left -= n;
    }
    std::fclose(f);
  }
  std::FILE* o = std::fopen(scratch.c_str(), "wb");
  for (uint64_t w = io.written; o && w > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(w, chunk.size()));
    std::fwrite(chunk.data(), 1, n, o);
    w -= n;
  }
  if (o) std::fclose(o);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  fs::remove(scratch);
  return seconds;
}

std::string mb(uint64_t bytes) {
  char b[32];
  std::snprintf(b, sizeof b, "%9.1f MB", static_cast<double>(bytes) / 1.0e6);
  return b;
}

void line(const std::string& what, double seconds, const Io& io) {
  std::printf("  %-30s %8.3f s %s read %s written\n", what.c_str(), seconds, mb(io.read).c_str(),
              mb(io.written).c_str());
}

bool isentrypoint(const std::string& name) {
  for (const char* e : {"datename_", "cpffsrom_", "elmpout1_", "ecsqfpos_", "elmpout2_", "lumpout1_", "csqfposr_",
                        "lumpout2_"}) {
    if (name == e) return true;
  }
  return false;
}

int usage() {
  std::cerr << "usage: postprocessing_bench [--lake SUP] [--years 90] [--months 60]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  demo::Settings s;
  s.lakes = {"SUP"};
  s.numyears = 90;
  s.fcstmonths = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    if (a == "--lake") {
      s.lakes = {argv[++i]};
    } else if (a == "--years") {
      s.numyears = std::atoi(argv[++i]);
    } else if (a == "--months") {
      s.fcstmonths = std::atoi(argv[++i]);
    } else {
      return usage();
    }
  }
  const std::string code = s.lakes[0];
  const demo::LakeInfo* info = demo::findlake(code);
  if (!info || !info->forecast) return usage();

  testsupport::TempDir tmp(false);
  const fs::path top = tmp / "tree";
  const fs::path dir = top / code;

  // The lake, generated in a child process.
  const pid_t child = fork();
  if (child == 0) {
    try {
      demo::generate(top, s);
      _exit(0);
    } catch (const std::exception& e) {
      std::cerr << "postprocessing_bench: " << e.what() << "\n";
      _exit(1);
    }
  }
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "postprocessing_bench: the lake could not be generated\n";
    return 1;
  }
  const std::vector<int32_t> years = s.scenarioyears();

  try {
    // Kelvad2's steps; the stand-ins of the workbench and of the outside
    // models run untimed between them.
    Part kelvad2("Kelvad2 (8 entry points)");
    {
      auto chain = demo::makechain(top, code);
      for (auto* list : {&chain->evapyear, &chain->evapend, &chain->runoffyear, &chain->runoffend}) {
        for (auto& step : *list) {
          if (!isentrypoint(step.name)) continue;
          step.run = [inner = step.run, &kelvad2] { return measured(kelvad2, inner); };
        }
      }
      if (!chain->run()) {
        std::cerr << "postprocessing_bench: " << chain->stopped() << "\n";
        return 1;
      }
    }
    rusage self{};
    getrusage(RUSAGE_SELF, &self);

    // The outlook programs, as a user runs them in the lake directory.
    std::vector<Part> parts{kelvad2};
    long programrss = 0;
    for (const char* interval : {"YEAR", "MONTH", "QTRMONTH", "WEEK", "DAY"}) {
      Part p(std::string("sandor ") + interval);
      if (!measured(p, [&] { return runprogram(dir, {"sandor", interval, "QUIET"}, programrss); })) {
        std::cerr << "postprocessing_bench: sandor " << interval << " failed\n";
        return 1;
      }
      parts.push_back(p);
    }
    Part brevik("brevik");
    if (!measured(brevik, [&] { return runprogram(dir, {"brevik", "QUIET"}, programrss); })) {
      std::cerr << "postprocessing_bench: brevik failed\n";
      return 1;
    }
    parts.push_back(brevik);

    Part whole("whole post-processing");
    for (const Part& p : parts) {
      whole.seconds += p.seconds;
      whole.io.read += p.io.read;
      whole.io.written += p.io.written;
    }
    // The floor, best of three.
    double best = 1e300;
    for (int k = 0; k < 3; ++k) best = std::min(best, floortime(dir, tmp / "floor.out", whole.io));

    std::printf("Forecast post-processing of one lake: %s, %zu scenario years (%d-%d), %d-month forecast\n",
                code.c_str(), years.size(), years.front(), years.back(), s.fcstmonths);
    for (const Part& p : parts) line(p.name, p.seconds, p.io);
    line(whole.name, whole.seconds, whole.io);
    line("floor: plain buffered I/O", best, whole.io);
    std::printf("  ratio post-processing / floor: %.1f\n", whole.seconds / best);
    std::printf("  peak memory (ru_maxrss): %.1f MB this process (Kelvad2 and the harness), %.1f MB largest outlook "
                "program\n",
                static_cast<double>(self.ru_maxrss) / 1024.0, static_cast<double>(programrss) / 1024.0);
  } catch (const std::exception& e) {
    std::cerr << "postprocessing_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
