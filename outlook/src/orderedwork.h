// Work made on several threads and taken in order on the calling thread: the
// outlook tables compute each variable's runs of periods (and Brevik each
// variable's diagnostic lines) apart, and write them in the order of the file.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sandr_subs::detail {

// Items 0..count-1: make(item, slot) fills a slot, on one of up to threads
// workers (on the calling thread alone when threads is 1 or only one item
// exists, or when no thread can be started), and take(item, slot) runs on the
// calling thread in the order of the items, returning false to stop: the
// items not yet taken are then dropped. make must touch nothing but its slot
// and data that no one changes meanwhile (no messages, no error state);
// take does everything else. At most twice as many items as workers are
// made ahead of the one taken, each in its own slot, so the slots bound the
// memory. Returns whether every item was taken.
template <class Slot, class Make, class Take>
bool inorder(int32_t count, int32_t threads, Make&& make, Take&& take) {
  const int32_t workers = std::min(threads, count);
  const auto alone = [&] {
    Slot slot;
    for (int32_t i = 0; i < count; ++i) {
      make(i, slot);
      if (!take(i, slot)) return false;
    }
    return true;
  };
  if (workers <= 1) return alone();

  const int32_t depth = 2 * workers;
  std::vector<Slot> slots(static_cast<std::size_t>(depth));
  std::vector<char> ready(static_cast<std::size_t>(depth), 0);
  std::mutex m;
  std::condition_variable made;   // an item is ready (the caller waits)
  std::condition_variable freed;  // an item was taken or the work stops (workers wait)
  int32_t next = 0;               // the next item to make
  int32_t taken = 0;              // items taken
  bool stop = false;

  const auto work = [&] {
    for (;;) {
      int32_t i = 0;
      {
        std::unique_lock lock(m);
        freed.wait(lock, [&] { return stop || next >= count || next < taken + depth; });
        if (stop || next >= count) return;
        i = next++;
      }
      const auto at = static_cast<std::size_t>(i % depth);
      make(i, slots[at]);
      {
        std::lock_guard lock(m);
        ready[at] = 1;
      }
      made.notify_one();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(workers));
  for (int32_t k = 0; k < workers; ++k) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // as many as the system gives
    }
  }
  if (pool.empty()) return alone();

  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    const auto at = static_cast<std::size_t>(i % depth);
    {
      std::unique_lock lock(m);
      made.wait(lock, [&] { return ready[at] != 0; });
    }
    ok = take(i, slots[at]);
    {
      std::lock_guard lock(m);
      ready[at] = 0;
      taken = i + 1;
      stop = !ok;
    }
    freed.notify_all();
  }
  for (std::thread& t : pool) t.join();
  return ok;
}

}  // namespace sandr_subs::detail
