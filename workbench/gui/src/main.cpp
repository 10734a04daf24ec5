// Tarv: the forecast workbench.
#include <QApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "addressspace.h"
#include "basin/fileio.h"
#include "mainform.h"

int main(int argc, char** argv) {
  basin::nosignalatfilesizelimit();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vorne Tarv"));
  // Without the room a run needs the program ends here, before anything of
  // a tree is locked or written, at once (nothing to close yet, and a
  // thread pool that may wait for a thread that never started).
  if (!tarv::RoomToRun()) std::_Exit(1);
  const std::vector<std::string> args(argv + 1, argv + argc);
  tarv::MainWindow window;
  // The program ends with its window, also when the window never showed.
  window.setonclosed([] { QCoreApplication::quit(); });
  if (window.start(args)) window.showplaced();
  const int rc = QApplication::exec();
  // An automatic run tells a script whether every step it asked for succeeded.
  return window.autorun() ? window.exitcode() : rc;
}
