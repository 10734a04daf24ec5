// Small helpers of the GUI tests: finding a view's named child, clicking a
// label and using the mouse as a user would.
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

// A mouse event of type t at local point at on w: button is the one that
// changed, buttons those held after it.
inline void mouse(QWidget* w, QEvent::Type t, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  const QPointF p(at);
  QMouseEvent e(t, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A left-button drag from one point to another, through the middle.
inline void drag(QWidget* w, QPoint from, QPoint to) {
  mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  mouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

}  // namespace guitest
