// The GUI thread as the workbench's logic sees it: the one thread that owns
// the views, reached from the worker threads by a blocking call and by a
// queued call. The program implements it over Qt's event loop; EventQueue
// below is a headless one for tests and for logic run without widgets.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tarv {

// The thread that creates a GuiThread is the GUI thread.
class GuiThread {
 public:
  GuiThread();
  virtual ~GuiThread() = default;
  // True when the calling thread is the GUI thread.
  bool isguithread() const;
  // Runs fn on the GUI thread and returns after it has run; called on the
  // GUI thread it runs fn at once. What fn throws is thrown again here.
  void invoke(const std::function<void()>& fn);
  // Queues fn to run on the GUI thread later, after everything queued
  // before it; returns at once.
  virtual void post(std::function<void()> fn) = 0;
  // Handles what is pending for the GUI thread (GUI thread only).
  virtual void processevents() = 0;

 private:
  std::thread::id owner_;
};

// A GUI thread without widgets: calls from other threads wait in a queue
// until the GUI thread calls processevents() or rununtil().
class EventQueue final : public GuiThread {
 public:
  void post(std::function<void()> fn) override;
  void processevents() override;
  // Handles queued calls, waiting for new ones, until done() is true (checked
  // after each call and whenever nothing is queued). GUI thread only.
  void rununtil(const std::function<bool()>& done);
  // Wakes rununtil() so that it checks its condition again.
  void wake();

 private:
  bool runone(std::unique_lock<std::mutex>& lock);

  std::mutex lock_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace tarv
