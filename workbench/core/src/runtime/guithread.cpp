#include "tarv/runtime/guithread.h"

#include <chrono>
#include <exception>
#include <memory>

namespace tarv {

GuiThread::GuiThread() : owner_(std::this_thread::get_id()) {}

bool GuiThread::isguithread() const { return std::this_thread::get_id() == owner_; }

void GuiThread::invoke(const std::function<void()>& fn) {
  if (isguithread()) {
    fn();
    return;
  }
  // The state is shared with the queued call. When the call is dropped
  // without running (its event thrown away with the GUI thread's objects),
  // the last copy of it lets the caller go, as a blocking call across
  // threads does; the caller then returns without fn having run.
  struct Pending {
    std::mutex lock;
    std::condition_variable ran;
    bool done = false;
    std::exception_ptr error;
    void finish(std::exception_ptr e) {
      std::lock_guard<std::mutex> g(lock);
      if (done) return;
      error = std::move(e);
      done = true;
      ran.notify_one();
    }
  };
  struct Release {
    explicit Release(std::shared_ptr<Pending> p) : pending(std::move(p)) {}
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    ~Release() { pending->finish(nullptr); }
    std::shared_ptr<Pending> pending;
  };
  auto pending = std::make_shared<Pending>();
  auto release = std::make_shared<Release>(pending);
  post([&fn, pending, release] {
    std::exception_ptr error;
    try {
      fn();
    } catch (...) {
      error = std::current_exception();
    }
    pending->finish(error);
  });
  release.reset();
  std::unique_lock<std::mutex> g(pending->lock);
  pending->ran.wait(g, [&] { return pending->done; });
  if (pending->error) std::rethrow_exception(pending->error);
}

void EventQueue::post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> g(lock_);
    calls_.push_back(std::move(fn));
  }
  queued_.notify_all();
}

bool EventQueue::runone(std::unique_lock<std::mutex>& lock) {
  if (calls_.empty()) return false;
  std::function<void()> call = std::move(calls_.front());
  calls_.pop_front();
  lock.unlock();
  call();
  lock.lock();
  return true;
}

void EventQueue::processevents() {
  // Only what is queued now: a call that queues another does not keep this
  // loop going for ever.
  std::unique_lock<std::mutex> g(lock_);
  for (std::size_t n = calls_.size(); n > 0 && runone(g); --n) {
  }
}

void EventQueue::rununtil(const std::function<bool()>& done) {
  std::unique_lock<std::mutex> g(lock_);
  for (;;) {
    g.unlock();
    const bool finished = done();
    g.lock();
    if (finished) return;
    if (!runone(g)) {
      // A condition may change in another thread without a queued call.
      queued_.wait_for(g, std::chrono::milliseconds(5));
    }
  }
}

void EventQueue::wake() { queued_.notify_all(); }

}  // namespace tarv
