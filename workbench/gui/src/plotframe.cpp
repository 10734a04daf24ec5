/*
 * Builds the plot page's widgets over a TPltFrame model and keeps the two in step. The constructor
 * makes the model with this view as its graph output and its timer, so the model later calls
 * WriteGraphFile, PrintGraph, Start and Stop here. build() lays out the panes and sends every
 * widget signal, timer tick and output-button click through run() to a model handler. push()
 * copies the model's Controls into the widgets, and pull() copies the three box indices back. The
 * chart's pop-up windows go through rundialog(), which uses a runner installed by tests or else
 * UnansweredWindow before showing the dialog modally.
 */
#include "plotframe.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "basin/vorneutil_text.h"
#include "graphchart.h"
#include "graphframe.h"
#include "tarv/plots/wmfwriter.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/shell/pagemodels.h"
#include "qtext.h"

namespace tarv {

namespace {

// The object name lets widgets be found by name, and the hint becomes the tooltip.
QPushButton* button(const char* name, const QString& text, const char* hint, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setToolTip(QLatin1String(hint));
  return b;
}

// The output buttons: the current plot or all of them to the printer (an
// icon, no text), WMF files or BMP files; the automatic mode's WMF + BMP,
// hidden.
struct OutputButton {
  TPlotButton which;
  const char* name;
  const char* text;
  const char* hint;
};
constexpr std::array<OutputButton, 3> OneButtons{{
    {TPlotButton::BtnPrintOne, "BtnPrintOne", "", "Send current plot to the printer"},
    {TPlotButton::BtnWmfOne, "BtnWmfOne", "WMF", "Send current plot to WMF file"},
    {TPlotButton::BtnBmpOne, "BtnBmpOne", "BMP", "Send current plot to BMP file"},
}};
// Its last entry must stay last: build() hides allbuttons_.back() as the automatic mode's WMF +
// BMP button.
constexpr std::array<OutputButton, 4> AllButtons{{
    {TPlotButton::BtnPrintALL, "BtnPrintALL", "", "Send ALL plots to the printer"},
    {TPlotButton::BtnWmfAll, "BtnWmfAll", "WMF", "Send ALL plots to WMF files"},
    {TPlotButton::BtnBmpAll, "BtnBmpAll", "BMP", "Send ALL plots to BMP files"},
    {TPlotButton::BtnWmfBmp, "BtnWmfBmp", "WMF + BMP", ""},
}};

QLabel* label(const char* name, const char* text, QWidget* parent) {
  auto* l = new QLabel(QLatin1String(text), parent);
  l->setObjectName(QLatin1String(name));
  return l;
}

// A printer, drawn for the print buttons (the style offers none): the
// sheet coming out of the top, the body with its paper slot and a lamp.
QPixmap printerpixmap(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawing is on a 32 by 32 grid whatever the size; for size 16 the scale is 0.5, so the body's
  // 26-unit width becomes 13 pixels.
  p.scale(size / 32.0, size / 32.0);
  const QColor ink(0x30, 0x30, 0x30);
  p.setPen(QPen(ink, 1.5));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(9, 3, 14, 11));  // the sheet going in
  p.setBrush(QColor(0xb0, 0xb4, 0xba));
  p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);  // the body
  p.setBrush(Qt::white);
  p.drawRect(QRectF(8, 20, 16, 9));  // the printed sheet
  p.setPen(QPen(ink, 1));
  for (double y : {23.0, 25.5}) p.drawLine(QPointF(11, y), QPointF(21, y));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2e, 0xa0, 0x3c));
  p.drawEllipse(QPointF(25, 16), 1.5, 1.5);  // the lamp
  return pm;
}

QIcon printericon() {
  QIcon icon;
  // Several sizes, so the icon can pick a sharp pixmap for the button's icon size.
  for (int size : {16, 24, 32, 48}) icon.addPixmap(printerpixmap(size));
  return icon;
}

void fill(QComboBox* box, const std::vector<std::string>& items, int index, bool trim) {
  // Refilling would otherwise emit currentIndexChanged and run model handlers halfway through
  // push(). Only lake names are trimmed.
  const QSignalBlocker block(box);
  box->clear();
  for (const auto& item : items) box->addItem(qs(trim ? vorneutil::trimmed(item) : std::string_view(item)));
  box->setCurrentIndex(index);
}

}  // namespace

PlotFrameView::PlotFrameView(const PageContext& Ctx, QWidget* parent) : QWidget(parent), send_(Ctx.Status) {
  setObjectName(QStringLiteral("PltFrame"));
  setMinimumSize(460, 250);
  timer_.setObjectName(QStringLiteral("PlotTimer"));
  // Each tick goes through run(), like any other event, so controls are pulled before
  // PlotTimerTimer and pushed after it.
  connect(&timer_, &QTimer::timeout, this, [this] { run([this] { model_->PlotTimerTimer(); }); });
  // The casts pick the private bases, so the model reaches only the output and timer interfaces.
  // The model must exist before build(), which reads model_->Chart and Controls.
  model_ = MakePlotPage(Ctx, static_cast<TGraphOutput&>(*this), static_cast<TPageTimer&>(*this));
  build();
  push();
}

PlotFrameView::~PlotFrameView() {
  // Stopped first, so that no tick reaches the model while it is being destroyed.
  timer_.stop();
  // graph_ is a child widget and outlives model_, which is reset below. Without this it would keep
  // a pointer to the destroyed Chart.
  graph_->SetChart(nullptr);
  model_.reset();
}

void PlotFrameView::build() {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("Splitter1"));
  splitter_->setChildrenCollapsible(false);
  outer->addWidget(splitter_);

  left_ = new QWidget(splitter_);
  left_->setObjectName(QStringLiteral("PanelLeft"));
  left_->setMinimumSize(200, 250);
  auto* l = new QVBoxLayout(left_);
  lakes_ = new QComboBox(left_);
  lakes_->setObjectName(QStringLiteral("CBLakeName"));
  lakes_->setMaxVisibleItems(5);
  intervals_ = new QComboBox(left_);
  intervals_->setObjectName(QStringLiteral("CBInterval"));
  types_ = new QComboBox(left_);
  types_->setObjectName(QStringLiteral("CBDataType"));
  types_->setMaxVisibleItems(10);
  l->addWidget(lakes_);
  l->addWidget(intervals_);
  l->addWidget(types_);

  // A row of output buttons, each handing its click to the model's handler.
  const auto outputrow = [this](const auto& Buttons, std::vector<QPushButton*>& Made,
                                void (TPltFrame::*Click)(TPlotButton)) {
    // Click is a pointer to a TPltFrame member, so one helper serves both rows. For example,
    // BtnWmfOne calls BtnOnePlotClick(BtnWmfOne).
    auto* row = new QHBoxLayout();
    for (const OutputButton& o : Buttons) {
      QPushButton* b = button(o.name, QLatin1String(o.text), o.hint, left_);
      // Both print entries have empty text, so they get the drawn printer icon instead of a
      // caption.
      if (*o.text == '\0') b->setIcon(printericon());
      const TPlotButton which = o.which;
      connect(b, &QPushButton::clicked, this,
              [this, which, Click] { run([this, which, Click] { (*model_.*Click)(which); }); });
      row->addWidget(b);
      Made.push_back(b);
    }
    return row;
  };
  l->addSpacing(12);
  l->addWidget(label("LabelOne", "Send current plot to:", left_));
  l->addLayout(outputrow(OneButtons, onebuttons_, &TPltFrame::BtnOnePlotClick));

  l->addSpacing(12);
  l->addWidget(label("LabelAllA", "For this lake and time interval,", left_));
  l->addWidget(label("LabelAllB", "create and send ALL plots to:", left_));
  l->addLayout(outputrow(AllButtons, allbuttons_, &TPltFrame::BtnAllPlotsClick));
  // Although hidden, it stays in allbuttons_, so push() still enables and disables it.
  allbuttons_.back()->setVisible(false);
  l->addStretch(1);

  auto* right = new QWidget(splitter_);
  right->setObjectName(QStringLiteral("PanelRight"));
  auto* r = new QVBoxLayout(right);
  r->setContentsMargins(0, 0, 0, 0);
  graph_ = new TGraphView(right);
  graph_->setObjectName(QStringLiteral("GF"));
  graph_->SetChart(&model_->Chart);
  // true adds the Maximize entry. The maximised window's own menu is built with false.
  graph_->SetActions(chartactions(true));
  r->addWidget(graph_);
  // In place of the graph: why the lake has none to show.
  notice_ = label("PlotNotice", "", right);
  // The notice can be long, so it wraps, stays selectable and takes the pane's spare height
  // (stretch 1).
  notice_->setWordWrap(true);
  notice_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  notice_->setContentsMargins(12, 12, 12, 12);
  notice_->hide();
  r->addWidget(notice_, 1);
  splitter_->addWidget(left_);
  splitter_->addWidget(right);
  // Extra width goes to the graph's side, and the left pane keeps its width.
  splitter_->setStretchFactor(1, 1);
  placesplitter();

  // Because fill() blocks signals, these fire only on the user's changes. intervals_ has no
  // handler; its index reaches the model through pull() on the next event.
  connect(lakes_, &QComboBox::currentIndexChanged, this, [this] { run([this] { model_->CBLakeNameChange(); }); });
  connect(types_, &QComboBox::currentIndexChanged, this, [this] { run([this] { model_->CBDataTypeChange(); }); });
  // The model keeps the left pane's width; value(0) yields 0 if the splitter reports no sizes.
  connect(splitter_, &QSplitter::splitterMoved, this,
          [this] { run([this] { model_->Splitter1Moved(splitter_->sizes().value(0)); }); });
}

void PlotFrameView::placesplitter() {
  // Clamped to the left panel's 200-pixel minimum: a stored 150 gives 200. The 600 only sets the
  // initial proportion.
  splitter_->setSizes({std::max(200, model_->Controls.LeftPaneWidth), 600});
}

// Only the three indices go back; button and splitter states come through their own handlers.
void PlotFrameView::pull() {
  model_->Controls.LakeIndex = lakes_->currentIndex();
  model_->Controls.IntervalIndex = intervals_->currentIndex();
  model_->Controls.DataTypeIndex = types_->currentIndex();
}

void PlotFrameView::push() {
  pushing_ = true;
  const TPltControls& c = model_->Controls;
  fill(lakes_, c.LakeNames, c.LakeIndex, true);
  fill(intervals_, c.Intervals, c.IntervalIndex, false);
  fill(types_, c.DataTypes, c.DataTypeIndex, false);
  // At least 50 pixels, even when the model's width is 0.
  types_->setFixedWidth(std::max(50, c.DataTypeWidth));
  graph_->Refresh();
  // An open maximised view shows the same Chart, so it is refreshed too.
  if (maximized_ != nullptr) maximized_->Refresh();
  graph_->setVisible(c.GraphVisible);
  notice_->setText(qs(c.Notice));
  notice_->setVisible(!c.Notice.empty());
  const bool running = model_->RunActive();
  // Sending one plot needs a current plot and no active run; the all-plots row needs only no
  // active run. intervals_ stays enabled during a run.
  const bool one = model_->CanSendCurrentPlot() && !running;
  for (auto* b : onebuttons_) b->setEnabled(one);
  for (auto* b : allbuttons_) b->setEnabled(!running);
  lakes_->setEnabled(!running);
  types_->setEnabled(!running);
  pushing_ = false;
}

void PlotFrameView::NewCfgInfo() {
  // Ignored while a run is active. The splitter is placed again because the new configuration can
  // change LeftPaneWidth.
  if (model_->RunActive()) return;
  run([this] { model_->NewCfgInfo(); });
  placesplitter();
}

bool PlotFrameView::PlotAllOfLake(std::string_view Code) {
  bool started = false;
  // started receives AutoStep's answer from inside run().
  run([this, Code, &started] { started = model_->AutoStep(Code); });
  return started;
}

// ---- The chart's windows -------------------------------------------------------------------------

bool PlotFrameView::rundialog(QDialog& Dialog, const char* Answer) {
  // An installed runner answers every window itself, and nothing is logged.
  if (runner_) return runner_(Dialog);
  // Nobody to answer it: logged, with its default answer.
  const auto log = [this](std::string_view line) {
    if (send_) send_(std::string(line));
  };
  // When UnansweredWindow handles the window with the default Answer, the dialog is not shown and
  // the result is false. Otherwise it runs modally and counts only if accepted.
  return !UnansweredWindow(Dialog.windowTitle().toStdString(), "shown", Answer, log) &&
         Dialog.exec() == QDialog::Accepted;
}

TGraphView::TActions PlotFrameView::chartactions(bool WithMaximize) {
  TGraphView::TActions a;
  // Customize and Export open their dialog first; only the model call after acceptance goes
  // through run(). Print goes straight to the model's print-one handler.
  a.Customize = [this] { Customize(); };
  a.Export = [this] { Export(); };
  if (WithMaximize) a.Maximize = [this] { Maximize(); };
  a.Print = [this] { run([this] { model_->BtnOnePlotClick(TPlotButton::BtnPrintOne); }); };
  return a;
}

// Dialogs opened from the maximised graph appear over its window rather than behind it.
QWidget* PlotFrameView::dialogparent() { return maximized_ != nullptr ? maximized_->window() : this; }

void PlotFrameView::Customize() {
  if (!model_->CanSendCurrentPlot()) return;
  TChartCustomizeDialog dialog(model_->Customization(), model_->Chart.SeriesChoices(), dialogparent());
  if (!rundialog(dialog, "Cancel")) return;
  // Copied before run(); the lambda captures c by reference, and c lives until run() returns.
  const TChartCustomization c = dialog.Result();
  run([this, &c] { model_->Customize(c); });
}

void PlotFrameView::Export() {
  if (!model_->CanSendCurrentPlot()) return;
  TGraphExportDialog dialog(model_->ExportProposal(TGraphFileKind::WMF), dialogparent());
  if (!rundialog(dialog, "Cancel")) return;
  const TGraphExport e = dialog.Result();
  run([this, &e] { model_->ExportGraph(e); });
}

void PlotFrameView::Maximize() {
  if (!model_->Chart.HasGraph()) return;
  TGraphWindow window(model_->Chart, this);
  TGraphView::TActions actions = chartactions(false);
  // Only the maximised view gets Close, which rejects its window.
  actions.Close = [&window] { window.reject(); };
  window.View()->SetActions(std::move(actions));
  // Set for the modal lifetime of window, so push() refreshes it and dialogparent() uses it. It is
  // cleared before window is destroyed at the end of scope.
  maximized_ = window.View();
  rundialog(window, "Close");
  maximized_ = nullptr;
  // Customising inside the maximised window may have changed the chart.
  graph_->Refresh();
}

// ---- Where the graphs go ------------------------------------------------------------------------

bool PlotFrameView::WriteGraphFile(const TGraphDescription& Graph, TGraphFileKind Kind,
                                   const std::string& FileName) {
  switch (Kind) {
    case TGraphFileKind::WMF: return SendGraphToWMFFile(Graph, FileName);
    case TGraphFileKind::BMP: return SendGraphToBMPFile(Graph, FileName);
    case TGraphFileKind::PDF: return SendGraphToPDFFile(Graph, FileName);
  }
  // Reached only for a Kind outside the three cases.
  return false;
}

bool PlotFrameView::CopyGraph(const TGraphDescription& Graph, TGraphFileKind Kind) {
  return CopyGraphToClipboard(Graph, Kind);
}

bool PlotFrameView::PrintGraph(const TGraphDescription& Graph, bool WithDialog, const std::string& PdfFile) {
  const PrintLog log = [this](const std::string& line) {
    if (send_) send_(line);
  };
  const TPrintOutcome outcome = WithDialog ? SendGraphToPrinterWithDialog(Graph, this, PdfFile, log)
                                           : SendGraphToPrinterNoDialog(Graph, PdfFile, log);
  // Every outcome except Failed counts as printed.
  return outcome != TPrintOutcome::Failed;
}

// QTimer::start restarts a running timer with the new interval.
void PlotFrameView::Start(int IntervalMs) { timer_.start(IntervalMs); }

void PlotFrameView::Stop() { timer_.stop(); }

}  // namespace tarv
