// The GUI tests' own main: one QApplication for every test, drawn offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "basin/fileio.h"

int main(int argc, char** argv) {
  // A write past a file-size limit fails as on a full disk, as in the
  // program.
  basin::nosignalatfilesizelimit();
  // Never a window on somebody's screen, nor a dialog waiting for a person,
  // even when the program is started by hand.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("TARV_NONINTERACTIVE", "1", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
