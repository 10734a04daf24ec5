// A navigation label of a page's left box (the station page, the SIMULATE
// page): a label that the mouse clicks and that the keyboard reaches as
// well, by its access key (the letter after "&" in its text, with Alt) and
// by its place in the tab order (Space or Enter while it has the focus).
// Its width holds its text in bold, the look of the active label, so that
// no label is cut when it becomes the active one.
#pragma once

#include <QLabel>
#include <functional>

namespace tarv {

class NavLabel final : public QLabel {
 public:
  // text marks its access key with "&"; activated runs on a click, the
  // access key, Space and Enter.
  NavLabel(const QString& text, QWidget* parent, std::function<void()> activated);

  // Blue and bold when active; bold when hovered; black and regular else.
  void setlook(bool active, bool hovered);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;


 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // The width the label takes in the active look (bold).
  int activewidth() const;

  std::function<void()> activated_;
};

}  // namespace tarv
