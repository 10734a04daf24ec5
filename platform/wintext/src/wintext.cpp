#include "wintext.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Receiver {
  wintext_receiver fn;
  void* user;
};

struct Channel {
  std::mutex lock;
  std::condition_variable idle;
  std::map<int32_t, std::shared_ptr<Receiver>> receivers;
};

Channel& channel() {
  static Channel c;
  return c;
}

// The receiver this thread is inside of, so that a receiver may unregister
// its own handle without waiting for itself.
thread_local const Receiver* inside = nullptr;

}  // namespace

extern "C" void wintext_register(int32_t handle, wintext_receiver fn, void* user) {
  Channel& c = channel();
  std::lock_guard<std::mutex> g(c.lock);
  if (fn) {
    c.receivers[handle] = std::make_shared<Receiver>(Receiver{fn, user});
  } else {
    c.receivers.erase(handle);
  }
}

extern "C" void wintext_unregister(int32_t handle) {
  Channel& c = channel();
  std::unique_lock<std::mutex> g(c.lock);
  const auto it = c.receivers.find(handle);
  if (it == c.receivers.end()) return;
  std::weak_ptr<Receiver> gone = it->second;
  const bool self = inside == it->second.get();
  c.receivers.erase(it);
  // Wait for calls in other threads; a receiver unregistering itself holds
  // one reference of its own.
  const long own = self ? 1 : 0;
  c.idle.wait(g, [&] { return gone.use_count() <= own; });
}

extern "C" int32_t wintext_set(int32_t handle, const char* text) {
  if (!text) return 0;
  Channel& c = channel();
  std::shared_ptr<Receiver> r;
  {
    std::lock_guard<std::mutex> g(c.lock);
    const auto it = c.receivers.find(handle);
    if (it == c.receivers.end()) return 0;
    r = it->second;
  }
  const Receiver* outer = inside;
  inside = r.get();
  r->fn(r->user, text);
  inside = outer;
  {
    std::lock_guard<std::mutex> g(c.lock);
    r.reset();
  }
  c.idle.notify_all();
  return 1;
}
