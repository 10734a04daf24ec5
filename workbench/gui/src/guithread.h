// The GUI thread over Qt's event loop: calls from workers queued to it.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "tarv/runtime/guithread.h"

namespace tarv {

class QtGuiThread;

// The object on the GUI thread whose queued method runs the oldest call.
class GuiThreadContext final : public QObject {
  Q_OBJECT
 public:
  explicit GuiThreadContext(QtGuiThread& gui) : gui_(gui) {}
  Q_INVOKABLE void runnext();

 private:
  QtGuiThread& gui_;
};

// Create it on the GUI thread, after the application object.
class QtGuiThread final : public GuiThread {
 public:
  void post(std::function<void()> fn) override;
  void processevents() override;

 private:
  friend class GuiThreadContext;
  // Runs the oldest queued call (GUI thread).
  void runnext();

  // The calls wait here, under the standard library's mutex, and each
  // queued call of Qt's loop runs the oldest one. What a worker made before
  // it posted reaches the GUI thread through this mutex alone, and nothing
  // of ours travels in Qt's event (a method queued by its name), so that the
  // ThreadSanitizer build, which cannot see into Qt's own locks, sees the
  // hand-over.
  std::mutex lock_;
  std::deque<std::function<void()>> calls_;
  // Declared last, destroyed first: its queued calls still pending are
  // dropped, then the calls they would have run (a caller of invoke()
  // waiting for one is let go).
  GuiThreadContext context_{*this};
};

}  // namespace tarv
