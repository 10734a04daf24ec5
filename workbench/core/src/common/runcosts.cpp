#include "tarv/common/runcosts.h"

#include <atomic>
#include <ctime>

namespace tarv::runcosts {

namespace {

std::atomic<Ledger*> installed{nullptr};
thread_local int depth = 0;

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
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

void Install(Ledger* L) { installed.store(L); }

Charge::Charge(Part What) : what_(What) {
  if (depth++ > 0) return;
  ledger_ = installed.load(std::memory_order_relaxed);
  if (ledger_ == nullptr) return;
  wall_ = seconds(CLOCK_MONOTONIC);
  cpu_ = seconds(CLOCK_THREAD_CPUTIME_ID);
}

Charge::~Charge() {
  --depth;
  if (ledger_ == nullptr) return;
  ledger_->Add(what_, Tally{seconds(CLOCK_MONOTONIC) - wall_, seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_});
}

}  // namespace tarv::runcosts
