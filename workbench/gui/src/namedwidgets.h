// Widgets made with their object names (the names the tests and the
// system's forms know them by).
#pragma once

#include <QLatin1String>
#include <QPushButton>

namespace tarv {

// The widget, named.
template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// A dialog's button that Enter does not press by default.
inline QPushButton* dialogbutton(const char* text, const char* name, QWidget* parent) {
  auto* b = named(new QPushButton(QLatin1String(text), parent), name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace tarv
