// Work made on several threads and taken in order on the calling thread: the
// outlook tables compute each variable's runs of periods (and Brevik each
// variable's diagnostic lines) apart, and write them in the order of the file.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sandr_subs::detail {

// Threads that run the tasks handed to them, in the order handed: kept
// across several pieces of work to spare starting threads for each. A
// task's end, or the exception it threw, reaches its future.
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
  // Tasks not begun are dropped (their futures tell a broken promise).
  ~Workers() {
    {
      std::lock_guard lock(m_);
      quit_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  int32_t size() const { return static_cast<int32_t>(threads_.size()); }

  // Runs the first task not begun on the calling thread; false when there
  // is none.
  bool runone() {
    std::packaged_task<void()> task;
    {
      std::lock_guard lock(m_);
      if (tasks_.empty()) return false;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    return true;
  }

  // Hands the tasks over, to be run in their order, and wakes the threads
  // asleep together. A task's end, or the exception it threw, reaches its
  // future (taken before).
  void submit(std::vector<std::packaged_task<void()>>& tasks) {
    {
      std::lock_guard lock(m_);
      for (std::packaged_task<void()>& t : tasks) tasks_.push_back(std::move(t));
    }
    tasks.clear();
    ready_.notify_all();
  }

 private:
  void serve() {
    for (;;) {
      std::packaged_task<void()> task;
      {
        std::unique_lock lock(m_);
        ready_.wait(lock, [&] { return quit_ || !tasks_.empty(); });
        if (quit_) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable ready_;
  std::deque<std::packaged_task<void()>> tasks_;
  bool quit_ = false;
};

// For tests: called with the item on the thread that makes it (a worker, or
// the calling thread while it waits), before its make (an exception thrown
// there is the make's).
inline std::function<void(int32_t)> beforemake;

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

// Items 0..count-1: make(item, slot) fills a slot on one of the workers, or
// on the calling thread while the item it is to take is not made (it makes
// the first item no worker has begun; everything on the calling thread
// when there is no worker or only one item), and take(item, slot) runs on
// the calling thread in the order of the items, returning false to stop:
// the items not yet taken are then dropped. make must touch nothing but its
// slot and data that no one changes meanwhile (no messages, no error
// state); take does everything else. Each item is a task of the workers,
// in a slot of its own: four slots a worker, which bound the memory. The
// items are handed out in batches of half the slots, a batch once the one
// before it is taken: woken for a batch, a worker makes items until none is
// left, where waking it for each item would cost about as much as the item
// (make items of a few hundred microseconds at least). An exception of a
// make reaches the calling thread when its item is to be taken, and leaves
// inorder once every item handed out has ended. Returns whether every item
// was taken.
template <class Slot, class Make, class Take>
bool inorder(Workers& workers, int32_t count, Make&& make, Take&& take) {
  if (workers.size() == 0 || count <= 1) return oneafteranother<Slot>(count, make, take);
  const int32_t batch = 2 * workers.size();
  const int32_t depth = 2 * batch;
  std::vector<Slot> slots(static_cast<std::size_t>(depth));
  // Item i's end in place i % depth, while it is handed out and not taken.
  std::vector<std::future<void>> made(static_cast<std::size_t>(depth));
  std::atomic<bool> stop{false};
  // However this ends, the items handed out end (those not begun at once)
  // before the slots go.
  struct Drain {
    std::vector<std::future<void>>& made;
    std::atomic<bool>& stop;
    ~Drain() {
      stop.store(true);
      for (std::future<void>& f : made) {
        if (f.valid()) f.wait();
      }
    }
  } drain{made, stop};
  // Items first..last-1 handed out together.
  const auto handout = [&](int32_t first, int32_t last) {
    std::vector<std::packaged_task<void()>> tasks;
    for (int32_t i = first; i < last; ++i) {
      const auto at = static_cast<std::size_t>(i % depth);
      tasks.emplace_back([&make, &slot = slots[at], &stop, i] {
        if (stop.load()) return;
        if (beforemake) beforemake(i);
        make(i, slot);
      });
      made[at] = tasks.back().get_future();
    }
    workers.submit(tasks);
  };
  handout(0, std::min(count, depth));
  for (int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i % depth);
    // While its item is not made, the calling thread makes the items that
    // no worker has begun, in order (its own first, when no worker has).
    while (made[at].wait_for(std::chrono::seconds(0)) != std::future_status::ready && workers.runone()) {
    }
    made[at].get();
    if (!take(i, slots[at])) return false;
    // A batch taken: its slots take the batch after the next.
    const int32_t next = i + 1 + batch;
    if ((i + 1) % batch == 0 && next < count) handout(next, std::min(count, next + batch));
  }
  return true;
}

// The same on threads workers of its own (fewer when there are fewer items),
// started for this work alone: the calling thread takes, the workers make.
template <class Slot, class Make, class Take>
bool inorder(int32_t count, int32_t threads, Make&& make, Take&& take) {
  Workers workers(threads > 1 ? std::min(threads, count) : 0);
  return inorder<Slot>(workers, count, make, take);
}

}  // namespace sandr_subs::detail
