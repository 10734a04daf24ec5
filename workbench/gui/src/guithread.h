// The GUI thread over Qt's event loop: calls from workers queued to it.
#pragma once

#include <QObject>

#include "tarv/runtime/guithread.h"

namespace tarv {

// Create it on the GUI thread, after the application object.
class QtGuiThread final : public GuiThread {
 public:
  void post(std::function<void()> fn) override;
  void processevents() override;

 private:
  // Lives on the GUI thread; queued calls run in its thread's event loop.
  QObject context_;
};

}  // namespace tarv
