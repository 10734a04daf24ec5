// Work made on several threads and taken in order on the calling thread: the
// outlook tables compute each variable's runs of periods (and Brevik each
// variable's diagnostic lines) apart, and write them in the order of the file.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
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
  if (workers.size() == 0 || count <= 1) {
    Slot slot;
    for (int32_t i = 0; i < count; ++i) {
      make(i, slot);
      if (!take(i, slot)) return false;
    }
    return true;
  }
  const int32_t depth = workers.size() + 2;
  std::vector<Slot> slots(static_cast<std::size_t>(depth));
  std::vector<char> ready(static_cast<std::size_t>(depth), 0);
  std::mutex m;
  std::condition_variable made;   // an item is ready (the caller waits)
  std::condition_variable freed;  // an item was taken or the work stops (workers wait)
  int32_t next = 0;               // the next item to make
  int32_t taken = 0;              // items taken
  bool stop = false;

  workers.start([&] {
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
  });
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    const auto at = static_cast<std::size_t>(i % depth);
    {
      // An item no worker has begun yet (they may be waiting for a
      // processor) the calling thread makes itself.
      std::unique_lock lock(m);
      if (next == i) {
        ++next;
        lock.unlock();
        make(i, slots[at]);
        lock.lock();
        ready[at] = 1;
      }
      made.wait(lock, [&] { return ready[at] != 0; });
    }
    ok = take(i, slots[at]);
    {
      std::lock_guard lock(m);
      ready[at] = 0;
      taken = i + 1;
      stop = !ok;
    }
    // One slot is free: one worker may go on (all of them when the work stops).
    if (ok) {
      freed.notify_one();
    } else {
      freed.notify_all();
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
