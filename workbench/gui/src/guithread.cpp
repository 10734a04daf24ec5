#include "guithread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <exception>

namespace tarv {

void GuiThreadContext::runnext() { gui_.runnext(); }

void QtGuiThread::post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> g(lock_);
    calls_.push_back(std::move(fn));
  }
  // One queued call of the loop for each: the calls run in their order,
  // among the loop's other events as they were posted.
  QMetaObject::invokeMethod(&context_, "runnext", Qt::QueuedConnection);
}

void QtGuiThread::runnext() {
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (calls_.empty()) return;
    call = std::move(calls_.front());
    calls_.pop_front();
  }
  try {
    call();
  } catch (...) {
    // A queued call has nobody to report to; its owner logs its own
    // failures.
  }
}

void QtGuiThread::processevents() { QCoreApplication::processEvents(); }

}  // namespace tarv
