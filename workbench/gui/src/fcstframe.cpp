/*
 * Shows the forecast page's model as Qt widgets: a five-column table inside a panel, a combo box
 * that floats over one table cell, and a start/stop button below. The model is made after the
 * widgets exist and holds all of the page's state. Each user event goes through run, which calls
 * one model handler and then push, which rewrites every cell, the combo and the button from the
 * model's Controls. The pushing_ flag stops signals raised while push writes the widgets from
 * reaching the model again. Column widths grow to fit their texts and are reported back to the
 * model after each mouse release.
 */
#include "fcstframe.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <utility>

#include "qtext.h"
#include "tarv/shell/pagemodels.h"

namespace tarv {

namespace {

// The grid's minimum size and the page's margins around it.
constexpr int GridMinWidth = 360;
constexpr int GridMinHeight = 125;
const QColor LightGrey(224, 224, 224);
const QColor Silver(192, 192, 192);

// The check column: the cell's background and the check box centred in it.
class CentredCheck final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Draws the item's background with no text and no check indicator of its own. Then, only when
  // the item carries a check state, it draws the check box centred in the cell instead of at the
  // left edge, with focus stripped so no focus frame appears around it.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QVariant state = index.data(Qt::CheckStateRole);
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    const QWidget* w = option.widget;
    QStyle* st = w != nullptr ? w->style() : QApplication::style();
    st->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    // An item whose check state is an empty QVariant (push sets one when the configuration is not
    // valid) shows only its background.
    if (!state.isValid()) return;
    QStyleOptionViewItem check = opt;
    const QSize size(st->pixelMetric(QStyle::PM_IndicatorWidth, &opt, w),
                     st->pixelMetric(QStyle::PM_IndicatorHeight, &opt, w));
    check.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, opt.rect);
    check.state &= ~QStyle::State_HasFocus;
    check.state |= state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    st->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, w);
  }
};

}  // namespace

FcstFrameView::FcstFrameView(const PageContext& Ctx, TCfgFile& CfgFile, std::unique_ptr<TFcstWorker> Worker,
                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("FcstFrame"));
  // The view adds itself to the parent's layout when there is one, so the caller need not.
  if (QLayout* l = parent != nullptr ? parent->layout() : nullptr) l->addWidget(this);
  build();
  // Until this assignment model_ is null, so a Changed call made while the model is being built
  // leaves the widgets alone; applywidths and push then fill them once.
  model_ = MakeForecastPage(Ctx, CfgFile, this, std::move(Worker));
  applywidths();
  push();
}

// Resetting here ends the model while the panel, grid, combo and button still exist, before
// ~QWidget deletes the child widgets.
FcstFrameView::~FcstFrameView() { model_.reset(); }

void FcstFrameView::build() {
  // Leaves room for the grid plus the 5-pixel margins and the button row: at least 370 by 175.
  setMinimumSize(GridMinWidth + 10, GridMinHeight + 50);
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("Panel1"));
  grid_ = new QTableWidget(0, 5, panel_);
  grid_->setObjectName(QStringLiteral("StringGrid1"));
  grid_->setMinimumSize(GridMinWidth, GridMinHeight);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(18);
  grid_->horizontalHeader()->setDefaultSectionSize(80);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->horizontalHeader()->setStretchLastSection(false);
  grid_->setShowGrid(true);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  QPalette pal = grid_->palette();
  pal.setColor(QPalette::Base, Silver);
  grid_->setPalette(pal);
  for (int col = 0; col < 5; ++col) {
    // Header texts and tooltips come from the model's five-entry tables, indexed by column.
    auto* h = new QTableWidgetItem(qs(FcstColumnTitles[static_cast<std::size_t>(col)]));
    h->setToolTip(qs(FcstColumnHints[static_cast<std::size_t>(col)]));
    grid_->setHorizontalHeaderItem(col, h);
  }
  grid_->setItemDelegateForColumn(0, new CentredCheck(grid_));
  grid_->installEventFilter(this);
  // Filters on the grid (the Space key), its viewport and the header's viewport (mouse release
  // after a click or a column drag) all feed eventFilter.
  grid_->viewport()->installEventFilter(this);
  grid_->horizontalHeader()->viewport()->installEventFilter(this);
  connect(grid_, &QTableWidget::cellClicked, this,
          [this](int row, int col) { run([&] { model_->GridClick(col, row + 1); }); });

  combo_ = new QComboBox(grid_->viewport());
  combo_->setObjectName(QStringLiteral("ComboBox1"));
  combo_->setMaxVisibleItems(2);
  combo_->hide();
  combo_->installEventFilter(this);
  connect(combo_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    // Text changes made while push fills the combo are not passed on. This path bypasses run, so
    // the widgets are not pushed again after each keystroke.
    if (!pushing_ && model_) model_->ComboTextChange(text.toStdString());
  });
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    // The item text is copied before run, so the handler gets the chosen text even after push
    // clears the combo.
    const std::string item = combo_->itemText(index).toStdString();
    run([&] { model_->ComboChoose(item); });
  });

  button_ = new QPushButton(this);
  button_->setObjectName(QStringLiteral("BtnDoFcst"));
  button_->setMinimumWidth(140);
  button_->resize(140, 28);
  connect(button_, &QPushButton::clicked, this, [this] { run([&] { model_->BtnDoFcstClick(); }); });
}

template <class F>
void FcstFrameView::run(F&& event) {
  // Events that arrive during push, or before the model exists, are dropped, so handlers never see
  // half-written widgets.
  if (pushing_ || !model_) return;
  event();
  push();
}

void FcstFrameView::Changed() { push(); }

int FcstFrameView::neededwidth(int col) const {
  // The column's sample text, and every text it shows, with its margin.
  const auto i = static_cast<std::size_t>(col);
  const QFontMetrics fm(grid_->font());
  int text = fm.horizontalAdvance(qs(FcstColumnSamples[i]));
  for (const TFcstRow& row : model_->Controls().Rows) {
    // Column 0 holds only a check box, so only its sample text counts.
    if (col != 0) text = std::max(text, fm.horizontalAdvance(qs(row.Cell(col))));
  }
  return text + FcstColumnMargins[i];
}

void FcstFrameView::applywidths() {
  // The stored widths, each at least as wide as its column's texts need.
  const TFcstFrameControls& c = model_->Controls();
  bool usable = true;
  // A single stored width of 0, or of 4000 and above, discards all five: {80, 0, 90, 90, 90} gives
  // every column just its needed width.
  for (const std::int32_t w : c.ColWidths) usable = usable && w > 0 && w < 4000;
  for (int col = 0; col < 5; ++col) {
    const int stored = usable ? c.ColWidths[static_cast<std::size_t>(col)] : 0;
    grid_->setColumnWidth(col, std::max(stored, neededwidth(col)));
  }
}

void FcstFrameView::widentofit() {
  for (int col = 0; col < 5; ++col) {
    // Only widens: a column the user made wider than its texts keeps its width.
    if (grid_->columnWidth(col) < neededwidth(col)) grid_->setColumnWidth(col, neededwidth(col));
  }
}

void FcstFrameView::push() {
  if (!model_ || pushing_) return;
  pushing_ = true;
  const TFcstFrameControls& c = model_->Controls();
  const bool valid = model_->CfgDataIsValid();
  const int rows = static_cast<int>(c.Rows.size());
  // The row count is set only when it changes, so existing items are reused and filled in place
  // below.
  if (grid_->rowCount() != rows) grid_->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const TFcstRow& row = c.Rows[static_cast<std::size_t>(r)];
    for (int col = 0; col < 5; ++col) {
      QTableWidgetItem* item = grid_->item(r, col);
      if (item == nullptr) {
        item = new QTableWidgetItem;
        grid_->setItem(r, col, item);
      }
      // Cells are never editable in place; changes come only through the model's click, space and
      // combo handlers.
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      if (col == 0) {
        item->setText(QString());
        if (valid) {
          // Only "Y" or "y" counts as checked; any other text is unchecked.
          const bool on = row.Process == "Y" || row.Process == "y";
          item->setData(Qt::CheckStateRole, on ? Qt::Checked : Qt::Unchecked);
        } else {
          item->setData(Qt::CheckStateRole, QVariant());
        }
      } else {
        item->setText(qs(row.Cell(col)));
        item->setForeground(Qt::black);
      }
      // The check column and the combo column (0 and 3) are shaded only when the configuration is
      // valid.
      item->setBackground((col == 0 || col == 3) && valid ? QBrush(LightGrey) : QBrush());
    }
  }
  // After the texts change, columns only grow to fit them.
  widentofit();
  panel_->setEnabled(c.PanelEnabled);
  button_->setText(qs(c.BtnCaption));
  button_->setIcon(style()->standardIcon(c.BtnGlyph == "STOPBTN" ? QStyle::SP_MediaStop
                                                                 : QStyle::SP_MediaPlay));
  button_->setEnabled(c.BtnEnabled);
  // ComboRow is 1-based like the model's rows; a row outside 1..rows hides the combo instead.
  if (c.ComboVisible && c.ComboRow >= 1 && c.ComboRow <= rows) {
    combo_->clear();
    for (const std::string& s : c.ComboItems) combo_->addItem(qs(s));
    combo_->setCurrentText(qs(c.ComboText));
    // Over the cell, never narrower nor lower than the list needs to show
    // its items whole.
    const QRect cell = grid_->visualItemRect(grid_->item(c.ComboRow - 1, 3));
    const QSize need = combo_->sizeHint();
    combo_->setGeometry(QRect(cell.topLeft(), QSize(std::max(cell.width(), need.width()),
                                                    std::max(cell.height(), need.height()))));
    combo_->show();
    // The combo takes the focus so that losing it later (FocusOut in eventFilter) tells the model
    // the edit has ended.
    combo_->setFocus();
  } else if (combo_->isVisible() || combo_->count() > 0) {
    combo_->hide();
    combo_->clear();
  }
  grid_->viewport()->update();
  pushing_ = false;
}

bool FcstFrameView::eventFilter(QObject* watched, QEvent* event) {
  if (model_ && watched == grid_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    bool consumed = false;
    const int col = grid_->currentColumn();
    const int row = grid_->currentRow() + 1;
    run([&] { consumed = model_->GridSpace(col, row); });
    if (consumed) return true;
  }
  if (model_ && (watched == grid_->viewport() || watched == grid_->horizontalHeader()->viewport()) &&
      event->type() == QEvent::MouseButtonRelease) {
    std::array<std::int32_t, 5> widths{};
    for (int col = 0; col < 5; ++col) widths[static_cast<std::size_t>(col)] = grid_->columnWidth(col);
    // Any mouse release on the cells or the header reports all five current widths, so a dragged
    // column border reaches the model.
    model_->GridMouseUp(widths);
  }
  if (model_ && watched == combo_ && event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !combo_->view()->isVisible()) {
    run([&] { model_->ComboExit(); });
  }
  return QWidget::eventFilter(watched, event);
}

void FcstFrameView::layoutpage() {
  // The panel fills the page less the 5-pixel margins and the button row; the button is centred 5
  // pixels below the panel.
  panel_->setGeometry(5, 5, width() - 10, height() - 5 - button_->height() - 10);
  grid_->setGeometry(0, 0, panel_->width(), panel_->height());
  button_->move(width() / 2 - button_->width() / 2, panel_->geometry().bottom() + 1 + 5);
}

void FcstFrameView::resizeEvent(QResizeEvent* event) {
  // While the combo is shown the model is told first, so the push that follows can place the combo
  // over its cell again.
  if (model_ && model_->Controls().ComboVisible) run([&] { model_->FrameResize(); });
  layoutpage();
  QWidget::resizeEvent(event);
}

}  // namespace tarv
