// The main job, tarv AUTOSTN AUTOFCST AUTOPLOT ALL, on the demo tree (the
// tree scripts/demo writes: every lake, 60 scenario years, a 24-month
// forecast), run in this process as the program runs it (offscreen, every
// dialog answered by default; the automatic mode's pause between steps
// shortened to 10 ms). Each phase is printed with its time and the
// process's processor time (user + system): the station step; per lake of
// the forecast run the outside libraries' stand-ins (Kelvad1, Drosk,
// Kelvad3's statistics), Kelvad2, Sandor (Kelvad3's sandor_), the
// workbench's own work (the forecast thread's processor time outside those
// calls: its copies, deletions, listings, SIMULATE and BSNNM updates; the
// process's time less the GUI thread's and the libraries', a library's call
// charged with every thread but the GUI thread while it runs, so with the
// threads it starts) and
// the log (the GUI thread's handling of the status messages: the log's view
// and logfile.txt, the status bar, the events handed over) and the GUI
// thread's whole processor time (during the forecast run: the log, the
// delivery of each message from the forecast thread, the paints, the
// automatic mode's steps); then the plots (every lake's graphs as WMF and
// BMP: everything after the forecast run). The library times are charged by
// the outside libraries' binding to an installed ledger
// (tarv/common/runcosts.h).
//
//   mainjob_bench [--dir /tmp] [--runs 1]
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "demo/demotree.h"
#include "mainform.h"
#include "tarv/common/runcosts.h"

namespace fs = std::filesystem;
using tarv::runcosts::Part;

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The process's processor time, all its threads (ended ones too).
double processcpu() { return seconds(CLOCK_PROCESS_CPUTIME_ID); }

// The processor time of the GUI thread (the process's main thread, where
// the benchmark runs). The rest of the process's time in a phase of the
// forecast run is the forecast thread's and the threads the libraries start
// for a call (Qt's own helper threads take next to nothing).
double guicpu() { return seconds(CLOCK_THREAD_CPUTIME_ID); }

struct Phase {
  double wall = 0, cpu = 0, worker = 0;
  std::array<tarv::runcosts::Tally, tarv::runcosts::PartCount> parts{};
};

// One run of the main job on a new demo tree under dir; the phases in the
// order they began.
std::vector<std::pair<std::string, Phase>> runonce(const fs::path& dir) {
  std::string tmpl = (dir / "mjXXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  const fs::path tmp = tmpl, top = tmp / "t";
  demo::generate(top, demo::Settings{});
  setenv("TARV_SETTINGS_FILE", (tmp / "Tarv.ini").c_str(), 1);
  setenv("TARV_CREDENTIALS_FILE", (tmp / "Tarv.credentials").c_str(), 1);

  tarv::runcosts::Ledger ledger;
  tarv::runcosts::Install(&ledger);
  std::vector<std::pair<std::string, Phase>> phases;
  std::map<std::string, std::size_t> index;
  int exitcode = 0;
  {
    tarv::MainWindow w;
    bool closed = false;
    tarv::TMyGlobal& g = w.global();
    std::string current = "start";
    bool fcstseen = false, fcstdone = false;
    double wall = now(), cpu = processcpu(), gui = guicpu();
    const auto close = [&](const std::string& next) {
      const double wall1 = now(), cpu1 = processcpu(), gui1 = guicpu();
      auto [it, added] = index.emplace(current, phases.size());
      if (added) phases.emplace_back(current, Phase{});
      Phase& p = phases[it->second].second;
      p.wall += wall1 - wall;
      p.cpu += cpu1 - cpu;
      p.worker += (cpu1 - cpu) - (gui1 - gui);
      const auto parts = ledger.Take();
      for (std::size_t i = 0; i < parts.size(); ++i) {
        p.parts[i].Wall += parts[i].Wall;
        p.parts[i].Cpu += parts[i].Cpu;
      }
      wall = wall1;
      cpu = cpu1;
      gui = gui1;
      current = next;
    };
    // The phases are looked at every 10 ms from the event loop (a loop of
    // our own that polled would take the GUI thread's time it measures).
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
      // The steps follow one another; a plot pass may begin and end inside
      // one handling of events, so everything after the forecast run is
      // the plots'.
      if (!fcstseen && !g.FinishedProcessingFcst) fcstseen = true;
      if (fcstseen && !fcstdone && g.FinishedProcessingFcst) fcstdone = true;
      std::string state = current;
      if (fcstdone) {
        state = "plots";
      } else if (fcstseen) {
        const std::string lake = fs::path(g.DirToRunIn.get()).parent_path().filename().string();
        state = "forecast " + (lake.empty() ? std::string("start") : lake);
      } else if (!g.FinishedProcessingStn) {
        state = "station step";
      }
      if (state != current) close(state);
    });
    w.setonclosed([&closed, &loop] {
      closed = true;
      loop.quit();
    });
    look.start();
    const std::string cfg = (top / tarv::DefaultConfigFileName).string();
    if (w.start({"AUTOSTN", "AUTOFCST", "AUTOPLOT", "ALL", cfg})) w.showplaced();
    if (!closed) loop.exec();
    look.stop();
    close("end");
    exitcode = w.exitcode();
  }
  tarv::runcosts::Install(nullptr);
  if (exitcode != 0) {
    std::fprintf(stderr, "mainjob_bench: the main job ended with exit code %d (see %s)\n", exitcode,
                 (top / "logfile.txt").c_str());
    std::exit(1);
  }
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return phases;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = "/tmp";
  int runs = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--dir") {
      dir = argv[i + 1];
    } else if (a == "--runs") {
      runs = std::max(1, std::atoi(argv[i + 1]));
    } else {
      std::fprintf(stderr, "usage: mainjob_bench [--dir /tmp] [--runs 1]\n");
      return 2;
    }
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("TARV_NONINTERACTIVE", "1", 1);
  setenv("TARV_AUTORUN_INTERVAL_MS", "10", 1);
  QApplication app(argc, argv);

  for (int r = 1; r <= runs; ++r) {
    const auto phases = runonce(dir);
    std::printf("run %d of tarv AUTOSTN AUTOFCST AUTOPLOT ALL on the demo tree in %s (seconds: wall, processor)\n", r,
                dir.c_str());
    std::printf("%-22s %8s %8s | %15s %15s %15s %15s %15s %8s\n", "phase", "wall", "cpu", "stand-ins", "Kelvad2",
                "Sandor", "workbench own", "log", "gui cpu");
    Phase total, fcst;
    for (const auto& [name, p] : phases) {
      const auto& s = p.parts;
      const auto cpuof = [&](Part x) { return s[static_cast<std::size_t>(x)].Cpu; };
      const auto wallof = [&](Part x) { return s[static_cast<std::size_t>(x)].Wall; };
      const double libs = cpuof(Part::StandIns) + cpuof(Part::Kelvad2) + cpuof(Part::Sandor);
      const double own = std::max(0.0, p.worker - libs);
      std::printf("%-22s %8.2f %8.2f | %6.2f %8.2f %6.2f %8.2f %6.2f %8.2f %6s %8.2f %6.2f %8.2f %8.2f\n",
                  name.c_str(), p.wall, p.cpu, wallof(Part::StandIns), cpuof(Part::StandIns), wallof(Part::Kelvad2),
                  cpuof(Part::Kelvad2), wallof(Part::Sandor), cpuof(Part::Sandor), "", own, wallof(Part::Log),
                  cpuof(Part::Log), p.cpu - p.worker);
      total.wall += p.wall;
      total.cpu += p.cpu;
      if (name.starts_with("forecast")) {
        fcst.wall += p.wall;
        fcst.cpu += p.cpu;
        fcst.worker += p.worker;
        for (std::size_t i = 0; i < s.size(); ++i) fcst.parts[i].Cpu += s[i].Cpu;
      }
    }
    std::printf("%-22s %8.2f %8.2f\n", "whole", total.wall, total.cpu);
    const double logshare = fcst.cpu > 0 ? 100.0 * fcst.parts[static_cast<std::size_t>(Part::Log)].Cpu / fcst.cpu : 0;
    const double guishare = fcst.cpu > 0 ? 100.0 * (fcst.cpu - fcst.worker) / fcst.cpu : 0;
    std::printf("forecast run: %.2f s wall, %.2f s processor, of it the log %.1f %% (the GUI thread as a whole %.1f %%)\n",
                fcst.wall, fcst.cpu, logshare, guishare);
  }
  return 0;
}
