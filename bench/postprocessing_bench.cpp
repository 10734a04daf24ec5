// The forecast post-processing of one large lake, measured whole: Kelvad2's
// steps over every scenario year as the workbench calls them (the chain
// harness in the place of the workbench and the outside models, whose own
// time is not counted), then the built sandor for the five intervals and
// brevik, started from the lake directory.
//
// Each part is measured with the bytes it read and wrote (counted by the
// kernel, /proc/self/io, reaped programs included) and the files it
// created, renamed, removed and synced (kernel counters on the system
// calls, inherited by threads and started programs: creating opens,
// rename*, unlink*/rmdir, fsync/fdatasync). Beside each part and the whole
// stand two floors: plain buffered reading and writing of as many bytes,
// and the same bytes written into as many files as the part created, with
// as many fsyncs, renames and removes. The ratio is against the second.
// When the kernel does not let the counters be opened (they need
// perf_event_paranoid <= 1, or root, and tracefs) the file operations are
// reported as not counted and both floors are the bytes alone.
// Processor time is printed beside the time (of use on a busy machine).
// Peak resident memory (ru_maxrss): of this process (Kelvad2 and the
// harness) and of the largest outlook program.
//
// The lake is a demo lake (default SUP, 90 scenario years, a 60-month
// forecast), generated beforehand in a child process so that its memory
// does not count, in a new directory under --dir (default /tmp); the file
// system there is printed with the figures. Nothing is synced, so the
// bytes stay in the page cache either way, but a disk file system adds
// costs of its own that depend on what else ran on it lately (ext4 without
// a journal, for one, looks past every inode freed in the last minutes
// when it makes a file), which the floor's quick repeated runs escape:
// a memory file system (tmpfs) shows the program against plain I/O alone.
// Each part and the whole are the fastest of --runs runs (default 3), each
// in a new tree, as the floors are the fastest of three. With --keep the
// last tree stays (its path is printed), for runs of the programs by hand.
//
//   postprocessing_bench [--lake SUP] [--years 90] [--months 60] [--dir /tmp] [--runs 3] [--keep]
#include <fcntl.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "demo/demotree.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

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

// File operations of the system calls that create, rename, remove and sync.
struct Ops {
  uint64_t creates = 0;
  uint64_t renames = 0;
  uint64_t removes = 0;
  uint64_t syncs = 0;

  Ops& operator+=(const Ops& o) {
    creates += o.creates;
    renames += o.renames;
    removes += o.removes;
    syncs += o.syncs;
    return *this;
  }
};

// Counters on the system-call tracepoints of this process, its later
// threads and the programs it starts (counted when they are reaped).
class OpCounter {
 public:
  OpCounter() {
    struct Event {
      const char* name;
      uint64_t Ops::*field;
      const char* filter;
    };
    const Event events[] = {
        {"sys_enter_openat", &Ops::creates, "flags & 64"},  // O_CREAT
        {"sys_enter_open", &Ops::creates, "flags & 64"},
        {"sys_enter_creat", &Ops::creates, nullptr},
        {"sys_enter_rename", &Ops::renames, nullptr},
        {"sys_enter_renameat", &Ops::renames, nullptr},
        {"sys_enter_renameat2", &Ops::renames, nullptr},
        {"sys_enter_unlink", &Ops::removes, nullptr},
        {"sys_enter_unlinkat", &Ops::removes, nullptr},
        {"sys_enter_rmdir", &Ops::removes, nullptr},
        {"sys_enter_fsync", &Ops::syncs, nullptr},
        {"sys_enter_fdatasync", &Ops::syncs, nullptr},
    };
    for (const Event& e : events) {
      const int fd = open(e.name, e.filter);
      if (fd < 0) {
        close();
        return;
      }
      counters_.push_back({fd, e.field});
    }
  }
  ~OpCounter() { close(); }
  OpCounter(const OpCounter&) = delete;
  OpCounter& operator=(const OpCounter&) = delete;

  bool ok() const { return !counters_.empty(); }

  Ops read() const {
    Ops ops;
    for (const Counter& c : counters_) {
      uint64_t v = 0;
      if (::read(c.fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v)) ops.*c.field += v;
    }
    return ops;
  }

 private:
  struct Counter {
    int fd;
    uint64_t Ops::*field;
  };
  std::vector<Counter> counters_;

  static int open(const char* event, const char* filter) {
    uint64_t id = 0;
    for (const char* base : {"/sys/kernel/tracing", "/sys/kernel/debug/tracing"}) {
      std::ifstream in(std::string(base) + "/events/syscalls/" + event + "/id");
      if (in >> id) break;
    }
    if (id == 0) return -1;
    perf_event_attr attr{};
    attr.type = PERF_TYPE_TRACEPOINT;
    attr.size = sizeof attr;
    attr.config = id;
    attr.inherit = 1;
    const int fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    if (fd < 0) return -1;
    if (filter && ioctl(fd, PERF_EVENT_IOC_SET_FILTER, filter) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  void close() {
    for (const Counter& c : counters_) ::close(c.fd);
    counters_.clear();
  }
};

struct Part {
  explicit Part(std::string n) : name(std::move(n)) {}
  std::string name;
  double seconds = 0;
  double user = 0;  // seconds of processor time in user space and in the kernel,
  double sys = 0;   // this process and the programs started
  Io io;
  Ops ops;
  long maxrss = 0;  // KiB: of a program (started programs inherit the harness's as their least)
  double floorbytes = 0;
  double floorfiles = 0;
};

// Processor time in user space and in the kernel of this process and its
// reaped children.
std::pair<double, double> cputime() {
  double user = 0;
  double sys = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage ru{};
    getrusage(who, &ru);
    user += static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6;
    sys += static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) / 1e6;
  }
  return {user, sys};
}

// Runs f, adding its time, its bytes and its file operations to the part.
template <class F>
auto measured(Part& part, const OpCounter& counter, F&& f) {
  const Io io0 = iocount();
  const Ops ops0 = counter.read();
  const auto cpu0 = cputime();
  const auto t0 = Clock::now();
  auto result = f();
  part.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  const auto cpu1 = cputime();
  part.user += cpu1.first - cpu0.first;
  part.sys += cpu1.second - cpu0.second;
  const Io io1 = iocount();
  const Ops ops1 = counter.read();
  part.io.read += io1.read - io0.read;
  part.io.written += io1.written - io0.written;
  part.ops.creates += ops1.creates - ops0.creates;
  part.ops.renames += ops1.renames - ops0.renames;
  part.ops.removes += ops1.removes - ops0.removes;
  part.ops.syncs += ops1.syncs - ops0.syncs;
  return result;
}

// A built program started from dir by its short name, output discarded;
// false when it fails. maxrss receives its peak resident memory (KiB).
bool runprogram(const fs::path& dir, const std::vector<std::string>& args, long& maxrss) {
  long peak = 0;
  const fs::path program = fs::path(testsupport::bindir()) / args[0];
  const int pid =
      testsupport::startexecutable(program, {args.begin() + 1, args.end()}, dir, "/dev/null", {.argzero = args[0]});
  const int code = testsupport::waitprogram(pid, &peak);
  maxrss = std::max(maxrss, peak);
  return code == 0 && !fs::exists(dir / "ERROR.INT");
}

// The floor of a part: reads io.read bytes from the files of dir in turn,
// 64 KiB at a time through stdio, and writes io.written bytes into new files
// of dir itself (the lake directory, where the run made its files: creating
// a file costs more in a directory, and on a file system, where many were
// just removed). With no operations, into one file; otherwise into
// ops.creates files (at least one), the bytes shared among them, then as
// many fsyncs (before the files are closed), renames and removes as ops
// holds, spread over the files in turn (removes beyond the files created
// take files made beforehand, untimed; each rename replaces a file of the
// same size made beforehand, untimed, as the system's renames replace the
// files they renew). The seconds, best of runs.
double floortime(const fs::path& dir, const Io& io, const Ops& ops, int runs) {
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && e.file_size() > 0) inputs.push_back(e.path());
  }
  std::vector<char> buffer(1 << 16);
  const std::vector<char> chunk(1 << 16, 'x');
  const uint64_t nfiles = std::max<uint64_t>(ops.creates, 1);
  const uint64_t extraremoves = ops.removes > nfiles ? ops.removes - nfiles : 0;
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    std::vector<fs::path> names;
    for (uint64_t k = 0; k < nfiles; ++k) names.push_back(dir / ("~FLOOR" + std::to_string(k)));
    std::vector<fs::path> leftovers;
    for (uint64_t k = 0; k < extraremoves; ++k) {
      leftovers.push_back(dir / ("~FLOORL" + std::to_string(k)));
      std::FILE* f = std::fopen(leftovers.back().c_str(), "wb");
      if (f) std::fclose(f);
    }
    // Each rename puts a file in place of an older one of its size, as the
    // system replaces its files.
    std::vector<fs::path> replaced;
    for (uint64_t r = 0; r < ops.renames; ++r) {
      replaced.push_back(dir / ("~FLOORR" + std::to_string(r)));
      std::FILE* f = std::fopen(replaced.back().c_str(), "wb");
      for (uint64_t w = io.written / nfiles; f && w > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(w, chunk.size()));
        std::fwrite(chunk.data(), 1, n, f);
        w -= n;
      }
      if (f) std::fclose(f);
    }

    const auto t0 = Clock::now();
    uint64_t left = io.read;
    for (std::size_t k = 0; left > 0 && !inputs.empty(); k = (k + 1) % inputs.size()) {
      std::FILE* f = std::fopen(inputs[k].c_str(), "rb");
      if (!f) continue;
      while (left > 0) {
        const std::size_t n = std::fread(buffer.data(), 1, std::min<uint64_t>(left, buffer.size()), f);
        if (n == 0) break;
        left -= n;
      }
      std::fclose(f);
    }
    for (uint64_t k = 0; k < nfiles; ++k) {
      std::FILE* o = std::fopen(names[k].c_str(), "wb");
      if (!o) continue;
      uint64_t w = io.written / nfiles + (k == 0 ? io.written % nfiles : 0);
      while (w > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(w, chunk.size()));
        std::fwrite(chunk.data(), 1, n, o);
        w -= n;
      }
      // Sync k, k + nfiles, ... of ops.syncs fall on this file.
      for (uint64_t s = k; s < ops.syncs; s += nfiles) {
        std::fflush(o);
        ::fsync(fileno(o));
      }
      std::fclose(o);
    }
    for (uint64_t r = 0; r < ops.renames; ++r) {
      fs::path& from = names[r % nfiles];
      std::rename(from.c_str(), replaced[r].c_str());
      from = replaced[r];
    }
    for (uint64_t r = 0; r < ops.removes; ++r) {
      ::unlink(r < nfiles ? names[r].c_str() : leftovers[r - nfiles].c_str());
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    std::error_code ec;
    for (const fs::path& f : names) fs::remove(f, ec);
    for (const fs::path& f : leftovers) fs::remove(f, ec);
    for (const fs::path& f : replaced) fs::remove(f, ec);
  }
  return best;
}

std::string mb(uint64_t bytes) {
  char b[32];
  std::snprintf(b, sizeof b, "%7.1f", static_cast<double>(bytes) / 1.0e6);
  return b;
}

void header(bool counted) {
  std::printf("  %-26s %7s %7s %7s %7s %7s %6s %6s %6s %6s %8s %8s %6s %6s\n", "", "time s", "user s", "sys s", "read",
              "written", "create", "rename", "remove", "sync", "floor1 s", "floor2 s", "ratio", "peak");
  std::printf("  %-26s %7s %7s %7s %7s %7s %27s %8s %8s %6s %6s\n", "", "", "", "", "MB", "MB",
              counted ? "file operations" : "(not counted)", "bytes", "+files", "", "MB");
}

void line(const Part& p) {
  char peak[16] = "";
  if (p.maxrss > 0) std::snprintf(peak, sizeof peak, "%6.1f", static_cast<double>(p.maxrss) / 1024.0);
  std::printf("  %-26s %7.3f %7.3f %7.3f %7s %7s %6llu %6llu %6llu %6llu %8.3f %8.3f %6.1f %6s\n", p.name.c_str(),
              p.seconds, p.user, p.sys, mb(p.io.read).c_str(), mb(p.io.written).c_str(), static_cast<unsigned long long>(p.ops.creates),
              static_cast<unsigned long long>(p.ops.renames), static_cast<unsigned long long>(p.ops.removes),
              static_cast<unsigned long long>(p.ops.syncs), p.floorbytes, p.floorfiles, p.seconds / p.floorfiles, peak);
}

bool isentrypoint(const std::string& name) {
  for (const char* e : {"datename_", "cpffsrom_", "elmpout1_", "ecsqfpos_", "elmpout2_", "lumpout1_", "csqfposr_",
                        "lumpout2_"}) {
    if (name == e) return true;
  }
  return false;
}

// One run: the lake generated in top (in a child process, untimed), then
// Kelvad2's steps (the stand-ins of the workbench and of the outside models
// run untimed between them) and the outlook programs as a user runs them in
// the lake directory dir, measured part by part into parts.
bool onerun(const fs::path& top, const fs::path& dir, const std::string& code, const demo::Settings& s,
            const OpCounter& counter, std::vector<Part>& parts) {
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
    return false;
  }
  Part kelvad2("Kelvad2 (8 entry points)");
  {
    auto chain = demo::makechain(top, code);
    for (auto* list : {&chain->evapyear, &chain->evapend, &chain->runoffyear, &chain->runoffend}) {
      for (auto& step : *list) {
        if (!isentrypoint(step.name)) continue;
        step.run = [inner = step.run, &kelvad2, &counter] { return measured(kelvad2, counter, inner); };
      }
    }
    if (!chain->run()) {
      std::cerr << "postprocessing_bench: " << chain->stopped() << "\n";
      return false;
    }
  }
  parts = {kelvad2};
  for (const char* interval : {"YEAR", "MONTH", "QTRMONTH", "WEEK", "DAY"}) {
    Part p(std::string("sandor ") + interval);
    if (!measured(p, counter, [&] { return runprogram(dir, {"sandor", interval, "QUIET"}, p.maxrss); })) {
      std::cerr << "postprocessing_bench: sandor " << interval << " failed\n";
      return false;
    }
    parts.push_back(p);
  }
  Part brevik("brevik");
  if (!measured(brevik, counter, [&] { return runprogram(dir, {"brevik", "QUIET"}, brevik.maxrss); })) {
    std::cerr << "postprocessing_bench: brevik failed\n";
    return false;
  }
  parts.push_back(brevik);
  return true;
}

// The kind of file system holding p, as far as it is told apart here.
std::string filesystemname(const fs::path& p) {
  struct statfs st {};
  if (::statfs(p.c_str(), &st) != 0) return "file system unknown";
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0x01021994UL: return "tmpfs, in memory";
    case 0xEF53UL: return "ext2/3/4, on disk";
    case 0x58465342UL: return "xfs, on disk";
    case 0x9123683EUL: return "btrfs, on disk";
    case 0x794C7630UL: return "overlayfs";
    default: {
      char b[48];
      std::snprintf(b, sizeof b, "file system 0x%lx", static_cast<unsigned long>(st.f_type));
      return b;
    }
  }
}

int usage() {
  std::cerr << "usage: postprocessing_bench [--lake SUP] [--years 90] [--months 60] [--dir /tmp] [--runs 3] [--keep]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  demo::Settings s;
  s.lakes = {"SUP"};
  s.numyears = 90;
  s.fcstmonths = 60;
  std::filesystem::path base = "/tmp";
  int runs = 3;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keep") {
      keep = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    if (a == "--lake") {
      s.lakes = {argv[++i]};
    } else if (a == "--years") {
      s.numyears = std::atoi(argv[++i]);
    } else if (a == "--months") {
      s.fcstmonths = std::atoi(argv[++i]);
    } else if (a == "--dir") {
      base = argv[++i];
    } else if (a == "--runs") {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      return usage();
    }
  }
  const std::string code = s.lakes[0];
  const demo::LakeInfo* info = demo::findlake(code);
  if (!info || !info->forecast) return usage();

  const std::vector<int32_t> years = s.scenarioyears();

  try {
    const OpCounter counter;
    // Each run in a new lake tree; each part and the whole the fastest of
    // the runs, as the floors are (the machine's other work only ever
    // slows a run down). The last tree stays for the floors.
    std::unique_ptr<testsupport::TempDir> tmp;
    fs::path top;
    fs::path dir;
    std::vector<Part> parts;
    Part whole("whole post-processing");
    long programrss = 0;
    long selfrss = 0;
    for (int run = 0; run < runs; ++run) {
      tmp.reset();
      tmp = std::make_unique<testsupport::TempDir>(false, base);
      top = *tmp / "tree";
      dir = top / code;
      std::vector<Part> these;
      if (!onerun(top, dir, code, s, counter, these)) return 1;
      rusage self{};
      getrusage(RUSAGE_SELF, &self);
      selfrss = std::max(selfrss, self.ru_maxrss);
      Part total("whole post-processing");
      for (const Part& p : these) {
        total.seconds += p.seconds;
        total.user += p.user;
        total.sys += p.sys;
        total.io.read += p.io.read;
        total.io.written += p.io.written;
        total.ops += p.ops;
        programrss = std::max(programrss, p.maxrss);
      }
      if (run == 0 || total.seconds < whole.seconds) whole = total;
      if (run == 0) {
        parts = these;
        continue;
      }
      for (std::size_t k = 0; k < parts.size(); ++k) {
        const long rss = std::max(parts[k].maxrss, these[k].maxrss);
        if (these[k].seconds < parts[k].seconds) parts[k] = these[k];
        parts[k].maxrss = rss;
      }
    }
    // The floors, best of three.
    parts.push_back(whole);
    for (Part& p : parts) {
      p.floorbytes = floortime(dir, p.io, Ops{}, 3);
      p.floorfiles = floortime(dir, p.io, p.ops, 3);
    }
    whole = parts.back();
    parts.pop_back();

    std::printf("Forecast post-processing of one lake: %s, %zu scenario years (%d-%d), %d-month forecast\n",
                code.c_str(), years.size(), years.front(), years.back(), s.fcstmonths);
    std::printf("  in %s (%s)\n", top.c_str(), filesystemname(top).c_str());
    header(counter.ok());
    for (const Part& p : parts) line(p);
    line(whole);
    std::printf("  each part and the whole: the fastest of %d runs, each in a new lake tree\n", runs);
    std::printf("  floor1: plain buffered I/O of the same bytes; floor2: the same with as many files created,\n"
                "  renamed, removed and synced; ratio = time / floor2\n");
    std::printf("  ratio post-processing / floor2: %.1f (floor1 %.3f s, floor2 %.3f s)\n", whole.seconds / whole.floorfiles,
                whole.floorbytes, whole.floorfiles);
    std::printf("  ratio Kelvad2's steps / their floor2: %.1f\n", parts.front().seconds / parts.front().floorfiles);
    std::printf("  peak memory (ru_maxrss): %.1f MB this process (Kelvad2 and the harness), %.1f MB largest outlook "
                "program\n",
                static_cast<double>(selfrss) / 1024.0, static_cast<double>(programrss) / 1024.0);
    if (keep) {
      // Out of the temporary directory, which goes with tmp.
      const fs::path kept = base / (tmp->path().filename().string() + "-tree");
      fs::rename(top, kept);
      std::printf("  the last lake tree is kept in %s\n", kept.c_str());
    }
  } catch (const std::exception& e) {
    std::cerr << "postprocessing_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
