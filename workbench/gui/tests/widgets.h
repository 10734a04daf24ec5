// Small helpers of the GUI tests: finding a view's named child, clicking a
// label and using the mouse as a user would, and a page's controls
// scrolled into view and shown whole (in parts, when wider than the view)
// at every window size.
#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <string>
#include <vector>
#include <QLatin1String>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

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

// The parts of w that the innermost scroll area holding it shows at once:
// w's rectangle cut into pieces no wider and no higher than the area's
// viewport, left to right, top to bottom (w's whole rectangle when it fits,
// or outside a scroll area).
inline std::vector<QRect> viewparts(QWidget* w) {
  QSize view = w->size();
  for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
    auto* scroll = qobject_cast<QScrollArea*>(p);
    if (scroll == nullptr || scroll->widget() == nullptr) continue;
    // A pixel on each side to spare (reveal's margins).
    view = view.boundedTo(scroll->viewport()->size() - QSize(2, 2));
    break;
  }
  std::vector<QRect> parts;
  for (int y = 0; y < w->height(); y += std::max(1, view.height())) {
    for (int x = 0; x < w->width(); x += std::max(1, view.width())) {
      parts.push_back(QRect(x, y, std::min(view.width(), w->width() - x), std::min(view.height(), w->height() - y)));
    }
  }
  return parts;
}

// Every scroll area holding w scrolled until the whole of part (of w's
// rectangle) is in its view, as a user scrolls to it (ensureWidgetVisible
// would show no more of a spin box than its text cursor).
inline void reveal(QWidget* w, const QRect& part) {
  for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
    auto* scroll = qobject_cast<QScrollArea*>(p);
    if (scroll == nullptr || scroll->widget() == nullptr) continue;
    const QRect r(w->mapTo(scroll->widget(), part.topLeft()), part.size());
    scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
  }
  QApplication::processEvents();
}

// Whether the whole of part (of w's rectangle) shows in page: at each of
// its corners the page has w (or a part of it) on top, not cut off by an
// edge nor covered.
inline bool showswhole(QWidget& page, QWidget* w, const QRect& part) {
  for (const QPoint corner : {part.topLeft(), part.topRight(), part.bottomLeft(), part.bottomRight()}) {
    QWidget* at = page.childAt(w->mapTo(&page, corner));
    if (at != w && !w->isAncestorOf(at)) return false;
  }
  return true;
}

// A page-size test's own check of a control (its name in the messages);
// true when it took the control, whose least size is then not checked.
using ControlCheck = std::function<bool(QWidget* Control, const std::string& Name)>;

// At each of the window sizes (page's window resized to it), with each
// navigation label's sub-page shown: every visible control of the page (a
// button, a spin box, a label with text), scrolled into view as a user
// scrolls to it, shows whole (one wider or higher than its sub-page's
// view, each of its view-sized parts in turn), and is not squeezed below
// its least size unless Each took it. Every sub-page holds a control.
inline void expecteverycontrolwhole(QWidget& page, QStackedWidget* pages, const std::vector<const char*>& labels,
                                    const std::vector<QSize>& sizes, const ControlCheck& Each = {}) {
  for (const QSize size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    page.window()->resize(size);
    for (const char* label : labels) {
      clicklabel(child<QLabel>(page, label));
      QApplication::processEvents();
      QWidget* sub = pages->currentWidget();
      int controls = 0;
      for (QWidget* w : page.findChildren<QWidget*>()) {
        const auto* text = qobject_cast<QLabel*>(w);
        const bool control = qobject_cast<QAbstractButton*>(w) != nullptr ||
                             qobject_cast<QAbstractSpinBox*>(w) != nullptr ||
                             (text != nullptr && !text->text().isEmpty());
        if (!control || !w->isVisible()) continue;
        if (sub->isAncestorOf(w)) ++controls;
        const std::string name = w->objectName().toStdString() + " " +
                                 w->property("text").toString().toStdString() + " on " + label;
        for (const QRect& part : viewparts(w)) {
          reveal(w, part);
          EXPECT_TRUE(showswhole(page, w, part)) << name << " at " << part.x() << "," << part.y();
        }
        if (Each && Each(w, name)) continue;
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
      }
      EXPECT_GT(controls, 0) << label;
    }
  }
}

}  // namespace guitest
