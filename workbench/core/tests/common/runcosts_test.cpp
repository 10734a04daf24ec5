#include "tarv/common/runcosts.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

namespace {

using tarv::runcosts::Part;

double threadcpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Keeps the calling thread busy for s seconds of its own processor time.
void burn(double s) {
  const double until = threadcpu() + s;
  volatile unsigned x = 0;
  while (threadcpu() < until) {
    for (int i = 0; i < 10000; ++i) x = x + static_cast<unsigned>(i);
  }
}

struct Installed {
  tarv::runcosts::Ledger ledger;
  Installed() { tarv::runcosts::Install(&ledger); }
  ~Installed() { tarv::runcosts::Install(nullptr); }
};

// A library call made by a worker is charged with the threads it starts,
// and not with what the GUI thread (the one that installed the ledger) does
// meanwhile; a charge on the GUI thread counts that thread alone.
TEST(RunCosts, AWorkersChargeTakesItsHelperThreadsButNotTheGuiThread) {
  Installed run;
  const double gui0 = tarv::runcosts::GuiThreadCpu();
  std::thread worker([] {
    const tarv::runcosts::Charge charge(Part::Sandor);
    std::thread helper([] { burn(0.2); });
    helper.join();
  });
  burn(0.2);  // the GUI thread, while the worker's call runs
  worker.join();
  {
    const tarv::runcosts::Charge charge(Part::Log);
    std::thread other([] { burn(0.2); });
    other.join();
  }
  EXPECT_GE(tarv::runcosts::GuiThreadCpu() - gui0, 0.2);
  const auto parts = run.ledger.Take();
  const double sandor = parts[static_cast<std::size_t>(Part::Sandor)].Cpu;
  const double log = parts[static_cast<std::size_t>(Part::Log)].Cpu;
  EXPECT_GE(sandor, 0.19);
  EXPECT_LT(sandor, 0.35);  // with the GUI thread's 0.2 it would be 0.4 at least
  EXPECT_LT(log, 0.1);      // the other thread's 0.2 is not the GUI thread's
  EXPECT_EQ(parts[static_cast<std::size_t>(Part::Kelvad2)].Cpu, 0.0);
}

}  // namespace
