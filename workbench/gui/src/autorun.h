// The automatic mode in the main window: the chain over the window's pages
// (each step the page's own, through the page shell), the timer that steps
// the chain and the close timer that ends it.
#pragma once

#include <QTimer>
#include <memory>

#include "tarv/shell/autorun.h"

namespace tarv {

class MainWindow;

class AutoRunner final {
 public:
  explicit AutoRunner(MainWindow& Main);
  ~AutoRunner();
  AutoRunner(const AutoRunner&) = delete;
  AutoRunner& operator=(const AutoRunner&) = delete;

  // Starts the chain's timer (AutoRunTimer).
  void start();
  // The program's exit code once the window has closed (see TAutoRun).
  int exitcode() const { return run_->ExitCode(); }

 private:
  void tick();
  void closetick();

  std::unique_ptr<TShellAutoPages> pages_;
  std::unique_ptr<TAutoRun> run_;
  QTimer autorun_;
  QTimer autoclose_;
};

}  // namespace tarv
