// A page's worker thread.
//
// The body runs off the GUI thread and checks its stop flag between steps.
// When it returns, the end handler runs on the GUI thread, queued behind
// every status text the body sent (each send returns only after the GUI
// thread has handled it), so the end handler sees the last message and may
// then let go of the page's status window. The GUI thread never joins a
// worker that could be blocked in a send: it asks it to stop and goes on
// handling events; the thread is joined in the end handler, when it has
// nothing left to do.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "tarv/runtime/guithread.h"

namespace tarv {

class Worker {
 public:
  using Body = std::function<void(const std::atomic<bool>& terminated)>;

  explicit Worker(GuiThread& gui);
  // A worker still running is asked to stop, and the GUI thread's events are
  // handled until it has ended; its end handler is not run then (the owner is
  // going away). Destroy the worker before the status window it writes to.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Starts body on a new thread (GUI thread only); false, and nothing
  // started, while a worker is running or when the system gives no thread
  // (too little memory, or a limit on threads or address space reached):
  // startfailure() then says so. An exception leaving body ends the worker
  // as if body had returned.
  bool start(Body body, std::function<void()> onend);
  // Why the last start made no thread, the step's failure to tell; empty
  // after a start that made one or was refused for a worker running.
  const std::string& startfailure() const;
  // Sets the stop flag the body checks.
  void terminate();
  bool terminated() const;
  // From start until the end handler is called (the end handler may start
  // the next worker).
  bool running() const;
  // From start until the end handler has returned: the owner of a busy
  // worker must not be freed (the end handler may still be on the stack,
  // handling events while it reports).
  bool busy() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tarv
