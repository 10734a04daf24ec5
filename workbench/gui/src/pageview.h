// What the page views and the FTP dialog's view share: a model event is a
// round trip (the widgets copied into the model, the model's handler, the
// model shown again), a page stores itself into the configuration when the
// focus leaves it, and its summary rows open the sub-pages that set them.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace tarv {

// The round trip of a view View with pull() (the widgets into the model) and
// push() (the model into the widgets), private to View, which befriends
// ModelView<View>. push() sets pushing_ while it fills the widgets: their
// signals then run no event.
template <class View>
class ModelView {
 protected:
  // Runs a model event between pull and push; nothing while push runs.
  template <class F>
  void run(F&& event) {
    if (pushing_) return;
    View& view = static_cast<View&>(*this);
    view.pull();
    event();
    view.push();
  }

  bool pushing_ = false;
};

// Runs left whenever the application's focus moves from inside page to
// outside it; the connection ends with page or when it is disconnected.
inline QMetaObject::Connection onfocusleaving(QWidget* page, std::function<void()> left) {
  return QObject::connect(qApp, &QApplication::focusChanged, page,
                          [page, left = std::move(left)](QWidget* old, QWidget* now) {
                            const bool wasin = old != nullptr && page->isAncestorOf(old);
                            const bool isin = now != nullptr && page->isAncestorOf(now);
                            if (wasin && !isin) left();
                          });
}

// The sub-page a summary row opens: the row's int property name, when event
// is the mouse released over it; nothing for any other object or event.
inline std::optional<int> clickedpage(const QObject* watched, const QEvent* event, const char* name) {
  if (event->type() != QEvent::MouseButtonRelease) return std::nullopt;
  const QVariant target = watched->property(name);
  if (!target.isValid()) return std::nullopt;
  return target.toInt();
}

}  // namespace tarv
