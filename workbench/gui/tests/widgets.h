// Small helpers of the GUI tests: finding a view's named child and clicking
// a label as a user would.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLatin1String>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace guitest {

// The child of w named name; a test failure when there is none.
template <class W>
W* child(QWidget& w, const char* name) {
  W* c = w.findChild<W*>(QLatin1String(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// A left click (press and release) near the label's top left corner.
inline void clicklabel(QLabel* l) {
  const QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, l->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, l->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(l, &press);
  QApplication::sendEvent(l, &release);
}

}  // namespace guitest
