#include "autorun.h"

#include "mainform.h"

namespace tarv {

AutoRunner::AutoRunner(MainWindow& Main) {
  pages_ = std::make_unique<TShellAutoPages>(
      Main.global(), Main.shell(), Main.gui(), [&Main](TMyActiveWindow Kind) { return Main.openpage(Kind); },
      [&Main] { Main.close(); });
  run_ = std::make_unique<TAutoRun>(Main.global(), *pages_, Main.dialogs(), Main.startup());
  autorun_.setSingleShot(true);
  autorun_.setInterval(autoruninterval());
  autoclose_.setInterval(autocloseinterval());
  QObject::connect(&autorun_, &QTimer::timeout, [this] { tick(); });
  QObject::connect(&autoclose_, &QTimer::timeout, [this] { closetick(); });
}

AutoRunner::~AutoRunner() {
  autorun_.stop();
  autoclose_.stop();
}

void AutoRunner::start() { autorun_.start(); }

void AutoRunner::tick() {
  // The timer is off while the tick runs (single shot) and starts again
  // unless the close timer takes over.
  if (run_->Tick() == TAutoRun::TickResult::closing) {
    autoclose_.start();
  } else {
    autorun_.start();
  }
}

void AutoRunner::closetick() {
  if (run_->CloseTick()) autoclose_.stop();
}

}  // namespace tarv
