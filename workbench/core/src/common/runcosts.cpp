/*
 * Charges the wall-clock and processor time of marked calls to parts of a ledger that can be
 * switched on at run time. Install records the ledger, the calling thread as the GUI thread and
 * that thread's processor clock. A Charge samples the clocks when it is made and adds the
 * differences to its part when it is destroyed. Nested charges on one thread count once, through
 * the outermost charge. On the GUI thread a charge counts that thread's own processor time; on any
 * other thread it counts the process's processor time minus the GUI thread's. Take hands back the
 * totals and zeroes them, under the ledger's mutex.
 */
#include "tarv/common/runcosts.h"

#include <pthread.h>

#include <atomic>
#include <ctime>

namespace tarv::runcosts {

namespace {

// Null means nothing is recorded: Charge does not sample clocks and GuiThreadCpu returns 0.
std::atomic<Ledger*> installed{nullptr};
// The processor-time clock of the thread that installed the ledger.
std::atomic<clockid_t> guiclock{CLOCK_THREAD_CPUTIME_ID};
std::atomic<pthread_t> guithread{};
// Charges made on this thread and not yet destroyed; only a charge made at depth 0 records
// anything.
thread_local int depth = 0;

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The thread that last installed a non-null ledger counts as the GUI thread.
bool onguithread() { return pthread_equal(pthread_self(), guithread.load(std::memory_order_relaxed)) != 0; }

// What a charge on the calling thread counts as its processor time so far.
double cpunow(bool gui) {
  if (gui) return seconds(CLOCK_THREAD_CPUTIME_ID);
  // Time spent by the GUI thread is taken out of the process total. For example, 10 s for the
  // process and 4 s for the GUI thread count as 6 s here.
  return seconds(CLOCK_PROCESS_CPUTIME_ID) - seconds(guiclock.load(std::memory_order_relaxed));
}

}  // namespace

void Ledger::Add(Part What, Tally T) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Tally& t = tallies_[static_cast<std::size_t>(What)];
  t.Wall += T.Wall;
  t.Cpu += T.Cpu;
}

std::array<Tally, PartCount> Ledger::Take() {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::array<Tally, PartCount> t = tallies_;
  tallies_ = {};
  return t;
}

void Install(Ledger* L) {
  if (L != nullptr) {
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    // If the thread's clock id cannot be had, the generic thread clock id is kept. Read from
    // another thread, that id gives the reading thread's time, not the GUI thread's.
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0) clock = CLOCK_THREAD_CPUTIME_ID;
    guithread.store(pthread_self());
    guiclock.store(clock);
  }
  installed.store(L);
}

double GuiThreadCpu() {
  if (installed.load() == nullptr) return 0;
  return onguithread() ? seconds(CLOCK_THREAD_CPUTIME_ID) : seconds(guiclock.load());
}

Charge::Charge(Part What) : what_(What) {
  // depth is raised even when nothing is recorded, and the destructor always lowers it, so the
  // count stays balanced with or without a ledger.
  if (depth++ > 0) return;
  ledger_ = installed.load(std::memory_order_relaxed);
  if (ledger_ == nullptr) return;
  gui_ = onguithread();
  wall_ = seconds(CLOCK_MONOTONIC);
  cpu_ = cpunow(gui_);
}

Charge::~Charge() {
  --depth;
  if (ledger_ == nullptr) return;
  // Uses the ledger captured at construction, so a ledger installed or removed during the call
  // does not change where this charge goes.
  ledger_->Add(what_, Tally{seconds(CLOCK_MONOTONIC) - wall_, cpunow(gui_) - cpu_});
}

}  // namespace tarv::runcosts
