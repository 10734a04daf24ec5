#include "guithread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

namespace tarv {

QtGuiThread::QtGuiThread() = default;

bool QtGuiThread::isguithread() const { return QThread::currentThread() == context_.thread(); }

void QtGuiThread::invoke(const std::function<void()>& fn) {
  if (isguithread()) {
    fn();
    return;
  }
  // Nothing may leave a call inside Qt's event loop: a failure is carried
  // back to the calling thread.
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      &context_,
      [&fn, &error] {
        try {
          fn();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void QtGuiThread::post(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      &context_,
      [fn = std::move(fn)] {
        try {
          fn();
        } catch (...) {
          // A queued call has nobody to report to; its owner logs its own
          // failures.
        }
      },
      Qt::QueuedConnection);
}

void QtGuiThread::processevents() { QCoreApplication::processEvents(); }

}  // namespace tarv
