// Small helpers of the GUI tests: finding a view's named child, clicking a
// label and using the mouse as a user would.
#pragma once

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <vector>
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

// A navigation label of a page and the sub-page it shows.
struct NavTarget {
  const char* label;
  const char* page;
};

// Every navigation label reached by the keyboard alone, in the window
// holding page: its access key (Alt and the underlined letter) shows its
// sub-page and gives it the focus; Tab goes from each label to the next
// one, and Space on it shows its sub-page. Each label is wide enough for
// its text in bold (the active label's look).
inline void expectkeyboardreach(QWidget& page, QStackedWidget* pages, const std::vector<NavTarget>& targets) {
  // At the width the page has in the main window's least width.
  const QSize oldsize = page.size();
  page.resize(455, page.height());
  QApplication::processEvents();
  QWidget* window = page.window();
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window, 2000));
  const auto shown = [&] { return pages->currentWidget()->objectName().toStdString(); };
  QWidget* box = child<QLabel>(page, targets.front().label)->parentWidget();
  int boxwidth = -1;
  for (const NavTarget& t : targets) {
    auto* l = child<QLabel>(page, t.label);
    ASSERT_NE(l, nullptr);
    const QString text = l->text();
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    ASSERT_GE(amp, 0) << t.label << ": no access key";
    const QChar key = text.at(amp + 1).toUpper();
    QTest::keyClick(window, static_cast<Qt::Key>(key.unicode()), Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(shown(), t.page) << "Alt+" << key.toLatin1();
    EXPECT_EQ(QApplication::focusWidget(), l) << t.label;
    // No label is cut in bold.
    QFont bold = l->font();
    bold.setBold(true);
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    EXPECT_GE(l->width(), QFontMetrics(bold).horizontalAdvance(plain)) << t.label;
    EXPECT_GE(l->contentsRect().width(), QFontMetrics(bold).horizontalAdvance(plain)) << t.label;
    // Nor does the box change its width with the active label.
    if (boxwidth < 0) boxwidth = box->width();
    EXPECT_EQ(box->width(), boxwidth) << t.label;
  }
  // Tab from each label to the next, Space to open its sub-page.
  child<QLabel>(page, targets.front().label)->setFocus(Qt::TabFocusReason);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    auto* l = child<QLabel>(page, targets[i].label);
    EXPECT_EQ(QApplication::focusWidget(), l) << "Tab to " << targets[i].label;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(shown(), targets[i].page) << "Space on " << targets[i].label;
    l->setFocus(Qt::TabFocusReason);
    QTest::keyClick(l, Qt::Key_Tab);
    QApplication::processEvents();
  }
  page.resize(oldsize);
  QApplication::processEvents();
}

}  // namespace guitest
