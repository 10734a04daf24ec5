#include "navlabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

namespace tarv {

namespace {

// The border every look draws (dotted while the label has the focus), so
// that the label's size never changes with its look.
constexpr int Border = 1;

QString lookstyle(bool active, bool hovered) {
  const QString color = active ? QStringLiteral("blue") : QStringLiteral("black");
  const QString weight = active || hovered ? QStringLiteral("bold") : QStringLiteral("normal");
  return QStringLiteral("QLabel { color: %1; font-weight: %2; border: %3px solid transparent; }"
                        "QLabel:focus { border: %3px dotted gray; }")
      .arg(color, weight)
      .arg(Border);
}

}  // namespace

NavLabel::NavLabel(const QString& text, QWidget* parent, std::function<void()> activated)
    : QLabel(text, parent), activated_(std::move(activated)) {
  // Its own buddy: the access key is shown underlined and brings the focus
  // here (event() below takes it as a click).
  setBuddy(this);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setlook(false, false);
}

void NavLabel::setlook(bool active, bool hovered) { setStyleSheet(lookstyle(active, hovered)); }

int NavLabel::activewidth() const {
  // A label of the same text and font in the active look, measured as Qt
  // measures labels (margins, indent, border and all), and two pixels more:
  // the label itself, focused, may measure a pixel wider.
  QLabel probe(text());
  probe.setFont(font());
  probe.setBuddy(&probe);
  probe.setStyleSheet(lookstyle(true, false));
  probe.ensurePolished();
  return probe.sizeHint().width() + 2;
}

QSize NavLabel::sizeHint() const {
  QSize s = QLabel::sizeHint();
  s.setWidth(std::max(s.width(), activewidth()));
  return s;
}

QSize NavLabel::minimumSizeHint() const {
  QSize s = QLabel::minimumSizeHint();
  s.setWidth(std::max(s.width(), activewidth()));
  return s;
}

bool NavLabel::event(QEvent* e) {
  if (e->type() == QEvent::Shortcut) {
    setFocus(Qt::ShortcutFocusReason);
    if (activated_) activated_();
    return true;
  }
  return QLabel::event(e);
}

void NavLabel::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (activated_) activated_();
      e->accept();
      return;
    default:
      QLabel::keyPressEvent(e);
  }
}

void NavLabel::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    if (activated_) activated_();
    e->accept();
    return;
  }
  QLabel::mouseReleaseEvent(e);
}

}  // namespace tarv
