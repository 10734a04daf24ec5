// Work made on several threads and taken in order on the calling thread: the
// outlook tables compute each variable's runs of periods (and Brevik each
// variable's diagnostic lines) apart, and write them in the order of the file.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sandr_subs::detail {

// A set of worker threads that run one job at a time, each thread the whole
// job: kept across several pieces of work to spare starting threads for each.
class Workers {
 public:
  // Up to count threads (as many as the system gives).
  explicit Workers(int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
      try {
        threads_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  ~Workers() {
    {
      std::lock_guard lock(m_);
      quit_ = true;
    }
    go_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  int32_t size() const { return static_cast<int32_t>(threads_.size()); }

  // Starts job on every thread; finish() waits until each has returned from it.
  void start(std::function<void()> job) {
    {
      std::lock_guard lock(m_);
      job_ = std::move(job);
      running_ = size();
      ++round_;
    }
    go_.notify_all();
  }
  void finish() {
    std::unique_lock lock(m_);
    done_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;
  }

 private:
  void serve() {
    uint64_t seen = 0;
    for (;;) {
      std::function<void()>* job = nullptr;
      {
        std::unique_lock lock(m_);
        go_.wait(lock, [&] { return quit_ || round_ != seen; });
        if (quit_) return;
        seen = round_;
        job = &job_;
      }
      (*job)();
      {
        std::lock_guard lock(m_);
        --running_;
      }
      done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable go_;
  std::condition_variable done_;
  std::function<void()> job_;
  uint64_t round_ = 0;
  int32_t running_ = 0;
  bool quit_ = false;
};

// Waits until ready() holds: a short while on the processor first (a piece
// of work is made or taken in some microseconds, far less than putting a
// thread to sleep and waking it costs), then on cv under m. sleepers counts
// the threads asleep on cv, so that whoever makes ready() hold wakes them
// only when there are any.
template <class Ready>
void waituntil(std::mutex& m, std::condition_variable& cv, std::atomic<int32_t>& sleepers, Ready&& ready) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::microseconds(50);
  for (int32_t k = 1;; ++k) {
    if (ready()) return;
    if (k % 64 == 0 && Clock::now() >= until) break;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  std::unique_lock lock(m);
  sleepers.fetch_add(1);
  cv.wait(lock, ready);
  sleepers.fetch_sub(1);
}

// Wakes the threads asleep on cv, if any (after what they wait for was made
// to hold).
inline void wake(std::mutex& m, std::condition_variable& cv, const std::atomic<int32_t>& sleepers, bool all) {
  if (sleepers.load() == 0) return;
  std::lock_guard lock(m);
  if (all) {
    cv.notify_all();
  } else {
    cv.notify_one();
  }
}

// Waits until count reaches target: a short while on the processor, then
// asleep until countone makes it so.
inline void awaitcount(const std::atomic<int32_t>& count, int32_t target) {
  for (int32_t k = 0; k < 4096; ++k) {
    if (count.load() >= target) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (int32_t now = count.load(); now < target; now = count.load()) count.wait(now);
}

// Counts one more towards target (waking who waits for it when reached).
inline void countone(std::atomic<int32_t>& count, int32_t target) {
  if (count.fetch_add(1) + 1 == target) count.notify_all();
}

// Items 0..count-1 made and taken in turn on the calling thread, in one slot.
template <class Slot, class Make, class Take>
bool oneafteranother(int32_t count, Make&& make, Take&& take) {
  Slot slot;
  for (int32_t i = 0; i < count; ++i) {
    make(i, slot);
    if (!take(i, slot)) return false;
  }
  return true;
}

// Items 0..count-1: make(item, slot) fills a slot on one of the workers, or on
// the calling thread when it needs an item that no worker has begun (on the
// calling thread alone when there is no worker or only one item), and
// take(item, slot) runs on the calling thread in the order of the items,
// returning false to stop: the items not yet taken are then dropped. make
// must touch nothing but its slot and data that no one changes meanwhile (no
// messages, no error state); take does everything else. At most two items
// more than there are workers are made ahead of the one taken, each in its
// own slot, so the slots bound the memory. Returns whether every item was
// taken.
template <class Slot, class Make, class Take>
bool inorder(Workers& workers, int32_t count, Make&& make, Take&& take) {
  if (workers.size() == 0 || count <= 1) return oneafteranother<Slot>(count, make, take);
  const int32_t depth = workers.size() + 2;
  std::vector<Slot> slots(static_cast<std::size_t>(depth));
  // The item each slot holds once it is made (-1: none). Sequentially
  // consistent throughout, with the sleeper counts: a thread that goes to
  // sleep and one that makes its wait end always see each other. Each
  // counter on a cache line of its own, as the threads write them.
  struct alignas(64) Counter {
    std::atomic<int32_t> v{0};
  };
  std::unique_ptr<Counter[]> made(new Counter[static_cast<std::size_t>(depth)]);
  for (int32_t k = 0; k < depth; ++k) made[static_cast<std::size_t>(k)].v.store(-1);
  Counter nextitem;   // the next item to make
  Counter takenitems; // items taken
  std::atomic<int32_t>& next = nextitem.v;
  std::atomic<int32_t>& taken = takenitems.v;
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable callercv;  // an item is made (the caller waits)
  std::condition_variable workercv;  // a slot was freed or the work stops (workers wait)
  Counter callersleeps;
  Counter workersleeps;

  // Claims the next item for a worker while its slot is free; -1 when there
  // is none to claim now, count when the work is over.
  const auto claim = [&]() -> int32_t {
    for (;;) {
      if (stop.load()) return count;
      int32_t i = next.load();
      if (i >= count) return count;
      if (i >= taken.load() + depth) return -1;
      if (next.compare_exchange_weak(i, i + 1)) return i;
    }
  };
  workers.start([&] {
    for (;;) {
      int32_t i = claim();
      if (i < 0) {
        waituntil(m, workercv, workersleeps.v, [&] {
          i = claim();
          return i >= 0;
        });
      }
      if (i >= count) return;
      make(i, slots[static_cast<std::size_t>(i % depth)]);
      made[static_cast<std::size_t>(i % depth)].v.store(i);
      wake(m, callercv, callersleeps.v, false);
    }
  });
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    const auto at = static_cast<std::size_t>(i % depth);
    // An item no worker has begun yet (they may be waiting for a
    // processor) the calling thread makes itself.
    int32_t expected = i;
    if (next.load() == i && next.compare_exchange_strong(expected, i + 1)) {
      make(i, slots[at]);
      made[at].v.store(i);
    }
    if (made[at].v.load() != i) {
      // The workers fall behind: one asleep may help.
      wake(m, workercv, workersleeps.v, false);
      waituntil(m, callercv, callersleeps.v, [&] { return made[at].v.load() == i; });
    }
    ok = take(i, slots[at]);
    if (!ok) stop.store(true);
    taken.store(i + 1);
    // Workers asleep wait for room: while the slots are more than half full
    // those awake keep up, and waking one for each slot freed would cost
    // more than it makes. All go on when the work stops.
    if (!ok || 2 * (next.load() - (i + 1)) <= depth) wake(m, workercv, workersleeps.v, !ok);
  }
  // Every item is taken: a worker still asleep finds nothing left to claim.
  wake(m, workercv, workersleeps.v, true);
  workers.finish();
  return ok;
}

// Items 0..count-1 made on the workers into slots of their own, and taken on
// the calling thread as they are made, in whatever order (for pieces of
// work whose places are known beforehand). The workers claim the items in
// their order, so make may wait for an earlier item to be made (never for a
// later one); each item takes a free slot of slots (at least workers + 1)
// before its make, and gives it back when it is taken. take returns false to
// stop: the items made after it are not taken (make should see that and do
// nothing). On the calling thread alone, in order, when there is no worker.
// Returns whether every item was taken.
template <class Slot, class Make, class Take>
bool asmade(Workers& workers, int32_t count, int32_t slots, Make&& make, Take&& take) {
  if (workers.size() == 0 || count <= 1) return oneafteranother<Slot>(count, make, take);
  const int32_t depth = std::max(slots, workers.size() + 1);
  std::vector<Slot> slot(static_cast<std::size_t>(depth));
  // Per slot: free, being made, or the item made in it (waiting to be
  // taken). On cache lines of their own, as the threads write them.
  constexpr int32_t free = -2;
  constexpr int32_t making = -1;
  struct alignas(64) Counter {
    std::atomic<int32_t> v{0};
  };
  std::unique_ptr<Counter[]> state(new Counter[static_cast<std::size_t>(depth)]);
  for (int32_t k = 0; k < depth; ++k) state[static_cast<std::size_t>(k)].v.store(free);
  Counter nextitem;
  Counter madeitems;  // made and not yet taken
  Counter freeslots;
  freeslots.v.store(depth);
  std::mutex m;
  std::condition_variable callercv;  // an item is made
  std::condition_variable workercv;  // a slot is free
  Counter callersleeps;
  Counter workersleeps;

  // A free slot made this worker's, or -1.
  const auto claimslot = [&]() -> int32_t {
    if (freeslots.v.load() == 0) return -1;
    for (int32_t k = 0; k < depth; ++k) {
      int32_t expected = free;
      if (state[static_cast<std::size_t>(k)].v.compare_exchange_strong(expected, making)) {
        freeslots.v.fetch_sub(1);
        return k;
      }
    }
    return -1;
  };
  workers.start([&] {
    for (;;) {
      const int32_t i = nextitem.v.fetch_add(1);
      if (i >= count) return;
      int32_t k = claimslot();
      if (k < 0) {
        waituntil(m, workercv, workersleeps.v, [&] {
          k = claimslot();
          return k >= 0;
        });
      }
      make(i, slot[static_cast<std::size_t>(k)]);
      state[static_cast<std::size_t>(k)].v.store(i);
      madeitems.v.fetch_add(1);
      wake(m, callercv, callersleeps.v, false);
    }
  });
  bool ok = true;
  for (int32_t taken = 0; taken < count;) {
    if (madeitems.v.load() == 0) {
      // Nothing to take: the workers asleep for want of a slot go on, as
      // their items may be what the others wait for.
      if (freeslots.v.load() > 0) wake(m, workercv, workersleeps.v, true);
      waituntil(m, callercv, callersleeps.v, [&] { return madeitems.v.load() > 0; });
    }
    for (int32_t k = 0; k < depth; ++k) {
      const int32_t i = state[static_cast<std::size_t>(k)].v.load();
      if (i < 0) continue;
      if (ok) ok = take(i, slot[static_cast<std::size_t>(k)]);
      ++taken;
      madeitems.v.fetch_sub(1);
      state[static_cast<std::size_t>(k)].v.store(free);
      // Workers asleep for want of a slot go on together once half the
      // slots are free: woken one a slot, each would make one item and
      // sleep again, and waking costs more than an item.
      if (2 * freeslots.v.fetch_add(1) + 2 >= depth) wake(m, workercv, workersleeps.v, true);
    }
  }
  workers.finish();
  return ok;
}

// The same on threads threads, the calling one included: workers of its
// own (fewer when there are fewer items), started for this work alone.
template <class Slot, class Make, class Take>
bool inorder(int32_t count, int32_t threads, Make&& make, Take&& take) {
  Workers workers(std::min(threads, count) - 1);
  return inorder<Slot>(workers, count, make, take);
}

}  // namespace sandr_subs::detail
