// The GUI thread over Qt's event loop: a blocking queued call from a worker,
// a direct call on the GUI thread itself.
#pragma once

#include <QObject>

#include "tarv/runtime/guithread.h"

namespace tarv {

class QtGuiThread final : public GuiThread {
 public:
  // Create it on the GUI thread, after the application object.
  QtGuiThread();
  bool isguithread() const override;
  void invoke(const std::function<void()>& fn) override;
  void post(std::function<void()> fn) override;
  void processevents() override;

 private:
  // Lives on the GUI thread; queued calls run in its thread's event loop.
  QObject context_;
};

}  // namespace tarv
