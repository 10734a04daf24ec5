// Widgets made with their object names (the names the tests and the
// system's forms know them by), and a page's part that scrolls.
#pragma once

#include <QFrame>
#include <QLatin1String>
#include <QPushButton>
#include <QScrollArea>

namespace tarv {

// The widget, named.
template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// A page's part that scrolls, across and down, when the page is smaller
// than it: every control of it stays whole and can be reached at every
// window size, none squeezed or cut off at the page's edge. The scroll
// area, named, holds inner.
inline QScrollArea* scrolling(QWidget* inner, const char* name, QWidget* parent) {
  auto* scroll = named(new QScrollArea(parent), name);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(inner);
  return scroll;
}

// A dialog's button that Enter does not press by default.
inline QPushButton* dialogbutton(const char* text, const char* name, QWidget* parent) {
  auto* b = named(new QPushButton(QLatin1String(text), parent), name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace tarv
