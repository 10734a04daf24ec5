#include "guithread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

namespace tarv {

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
