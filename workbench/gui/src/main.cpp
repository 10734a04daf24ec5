// Tarv: the forecast workbench.
#include <QApplication>

#include "mainwindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vorne Tarv"));
  tarv::MainWindow window;
  window.show();
  return QApplication::exec();
}
