/*
 * Builds the main window's widgets and forwards what the user does to the Program, which calls
 * back through the ProgramWindow overrides here to show its log, status, caption, placement and
 * the open page. The constructor creates program_ first, then the vertical splitter (page area
 * above, log panel below), the status bar's splitter (text panel and progress bar), and finally
 * the menus and tool bar, whose items call loadpage, openconfigdialog or showabout. fittoolbar
 * keeps every tool button visible as the window's width changes. The log is printed to a printer
 * when one exists; otherwise it is rendered as PDF bytes in memory and handed to the Program to
 * write.
 */
#include "mainform.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "formcfgfile.h"
#include "namedwidgets.h"
#include "pages.h"
#include "dialogs.h"
#include "qtext.h"
#include "tarv/shell/placement.h"

namespace tarv {

namespace {

// A log line stays one line of the log: nothing in it starts a new block
// of the view's document.
std::string oneline(std::string_view s) {
  // Each of the five characters becomes a space, so "a\r\nb" turns into "a  b": one block of the
  // log view per log line.
  QString q = qs(s);
  for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::ParagraphSeparator), QChar(0xfdd0), QChar(0xfdd1)}) {
    q.replace(c, QLatin1Char(' '));
  }
  return q.toStdString();
}

}  // namespace

// The window serves as both the ProgramWindow and the CallLater; gui_, a member built before this
// body runs, queues workers' calls. The screen size is filled in only when Qt reports a primary
// screen.
MainWindow::MainWindow(SettingsStore Store) {
  ProgramUi ui{*this, gui_, *this, [this](LoggedDialogs::Log log) { return makedialogs(this, std::move(log)); },
               viewpages(*this)};
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    ui.ScreenWidth = screen->size().width();
    ui.ScreenHeight = screen->size().height();
  }
  // program_ must exist before the widgets: the status label below takes its first text from it,
  // and the splitter handler calls into it.
  program_ = std::make_unique<Program>(std::move(ui), std::move(Store));
  setWindowTitle(QStringLiteral("Vorne Tarv"));
  setMinimumSize(MainMinWidth, MainMinHeight);

  // The page area above, the log below, a thin splitter between them.
  splitter_ = named(new QSplitter(Qt::Vertical, this), "Splitter1");
  splitter_->setHandleWidth(2);
  splitter_->setChildrenCollapsible(false);

  pagearea_ = named(new QWidget(splitter_), "Panel1");
  // The page area's height is held between these two bounds; the splitter never drags it past
  // either.
  pagearea_->setMinimumHeight(PageAreaMinHeight);
  pagearea_->setMaximumHeight(PageAreaMaxHeight);
  auto* pagelayout = new QVBoxLayout(pagearea_);
  pagelayout->setContentsMargins(0, 0, 0, 0);

  auto* logpanel = named(new QWidget(splitter_), "Panel2");
  logpanel->setMinimumHeight(45);
  auto* loglayout = new QVBoxLayout(logpanel);
  loglayout->setContentsMargins(0, 4, 0, 0);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  printlog_ = named(new QPushButton(QStringLiteral("Print Log"), logpanel), "BtnPrintLog");
  clearlog_ = named(new QPushButton(QStringLiteral("Clear Log"), logpanel), "BtnClearLog");
  buttons->addWidget(printlog_);
  buttons->addSpacing(20);
  buttons->addWidget(clearlog_);
  buttons->addStretch(1);
  loglayout->addLayout(buttons);
  logview_ = named(new QPlainTextEdit(logpanel), "StatusMemo");
  logview_->setReadOnly(true);
  // Nobody undoes a line of a read-only log: without a history of its
  // insertions a long run's log costs its text alone.
  logview_->setUndoRedoEnabled(false);
  logview_->setLineWrapMode(QPlainTextEdit::NoWrap);
  logview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  logview_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  loglayout->addWidget(logview_, 1);

  splitter_->addWidget(pagearea_);
  splitter_->addWidget(logpanel);
  // Only the page area has a stretch factor, so extra height from a resize goes to it first and
  // the log keeps its height.
  splitter_->setStretchFactor(0, 1);
  setCentralWidget(splitter_);

  statustext_ = named(new QLabel(qs(program_->StatusText()), this), "StatusBar1");
  progress_ = named(new QProgressBar(this), "ProgressBar1");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  // The status bar's text panel and the progress bar, a splitter between.
  barsplitter_ = named(new QSplitter(Qt::Horizontal, this), "Panel3");
  barsplitter_->setChildrenCollapsible(false);
  barsplitter_->addWidget(statustext_);
  barsplitter_->addWidget(progress_);
  barsplitter_->setStretchFactor(0, 1);
  statusBar()->addWidget(barsplitter_, 1);

  connect(clearlog_, &QPushButton::clicked, this, [this] { clearlog(); });
  connect(printlog_, &QPushButton::clicked, this, [this] { printlog(); });
  connect(splitter_, &QSplitter::splitterMoved, this, [this] {
    // Before start() there is no program state to tell about the move.
    if (!started()) return;
    // The Program may answer with a different height. Example: sizes {300, 200} and an answer of
    // 250 give {250, 250}, the same total. The max(1, ...) keeps the log from getting zero height.
    const int h = program_->SplitterMoved(pagearea_->height());
    if (h != pagearea_->height()) {
      const QList<int> sizes = splitter_->sizes();
      splitter_->setSizes({h, std::max(1, sizes.value(0) + sizes.value(1) - h)});
    }
  });
  buildmenus();
}

// The program, the last member, goes first: its pages wait for their
// workers, whose end handlers may still reach the program through the
// window.
MainWindow::~MainWindow() = default;

// ---- Menus and tool bar -------------------------------------------------------------------------

void MainWindow::buildmenus() {
  QMenuBar* bar = menuBar();
  // The object name lets the action be found by name; with no fn the action is connected to
  // nothing.
  const auto item = [this](QMenu* menu, const char* name, const QString& text, bool enabled,
                           std::function<void()> fn) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    a->setEnabled(enabled);
    if (fn) connect(a, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
    return a;
  };
  const auto menu = [bar](const char* name, const QString& text) {
    QMenu* m = bar->addMenu(text);
    m->setObjectName(QLatin1String(name));
    return m;
  };
  QMenu* app = menu("MM1_App", QStringLiteral("&Application"));
  item(app, "MM1_App_CFG", QStringLiteral("&Load/Save Configuration File"), true, [this] { openconfigdialog(); });
  app->addSeparator();
  item(app, "MM1_App_Exit", QStringLiteral("E&xit"), true, [this] { close(); });
  QMenu* stn = menu("MM1_Stn", QStringLiteral("&Station"));
  item(stn, "MM1_Stn_Add", QStringLiteral("&Add station data"), true,
       [this] { loadpage(TMyActiveWindow::AWStation); });
  QMenu* otlk = menu("MM1_Otlk", QStringLiteral("&Outlooks"));
  item(otlk, "MM1_Otlk_Add", QStringLiteral("&Add Climatic Outlooks"), true, nullptr);
  // The whole Outlooks menu is disabled, title included, and its only item has no handler.
  otlk->setEnabled(false);
  otlk->menuAction()->setEnabled(false);
  QMenu* fcst = menu("MM1_Fcst", QStringLiteral("&Forecast"));
  item(fcst, "MM1_Fcst_Settings", QStringLiteral("&Settings"), false,
       [this] { loadpage(TMyActiveWindow::AWSimFile); });
  item(fcst, "MM1_Fcst_Run", QStringLiteral("&Run"), true, [this] { loadpage(TMyActiveWindow::AWForecast); });
  QMenu* view = menu("MM1_View", QStringLiteral("&View"));
  item(view, "MM1_View_Tables", QStringLiteral("&Tables"), false, nullptr);
  item(view, "MM1_View_Plot", QStringLiteral("&Plots"), true, [this] { loadpage(TMyActiveWindow::AWView); });
  QMenu* help = menu("MM1_Help", QStringLiteral("&Help"));
  item(help, "MM1_Help_About", QStringLiteral("&About"), true, [this] { showabout(); });

  QToolBar* tools = addToolBar(QStringLiteral("ToolBar1"));
  toolbar_ = tools;
  tools->setObjectName(QStringLiteral("ToolBar1"));
  tools->setMovable(false);
  tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Every button's caption goes into captions_ for fittoolbar. Only buttons for a page kind are
  // checkable and listed in toolbuttons_, which PageOpened marks. A button with no fn is disabled.
  // Each button is followed by a separator.
  const auto button = [this, tools](const char* name, const QString& text, const QString& hint,
                                    TMyActiveWindow kind, std::function<void()> fn) {
    auto* b = new QToolButton(tools);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint.isEmpty() ? text : hint);
    b->setAutoRaise(true);
    captions_.emplace_back(b, text);
    if (kind != TMyActiveWindow::AWNone) {
      b->setCheckable(true);
      toolbuttons_[kind] = b;
    }
    if (fn) {
      connect(b, &QToolButton::clicked, this, [fn = std::move(fn)] { fn(); });
    } else {
      b->setEnabled(false);
    }
    tools->addWidget(b);
    tools->addSeparator();
    return b;
  };
  button("TBCfgFile", QStringLiteral("Configuration File"), QStringLiteral("Load/Save Configuration File"),
         TMyActiveWindow::AWNone, [this] { openconfigdialog(); });
  button("TBStation", QStringLiteral("Station Data"), {}, TMyActiveWindow::AWStation,
         [this] { loadpage(TMyActiveWindow::AWStation); });
  button("TBOutlooks", QStringLiteral("Outlooks"), {}, TMyActiveWindow::AWNone, nullptr);
  button("TBFcstSettings", QStringLiteral("Forecast Settings"), {}, TMyActiveWindow::AWSimFile,
         [this] { loadpage(TMyActiveWindow::AWSimFile); });
  button("TBRunFcst", QStringLiteral("Run Forecast"), {}, TMyActiveWindow::AWForecast,
         [this] { loadpage(TMyActiveWindow::AWForecast); });
  button("TBPlots", QStringLiteral("Plots"), {}, TMyActiveWindow::AWView,
         [this] { loadpage(TMyActiveWindow::AWView); });
}

// The width the tool bar needs is the sum of its widgets' one-line size hints, plus margins, one
// spacing per action (separators count too) and the handle's extent. Example: a need of 900 pixels
// in a window 800 wide shows "Run Forecast" as "Run" over "Forecast".
void MainWindow::fittoolbar() {
  if (toolbar_ == nullptr) return;
  const auto set = [this](bool twolines) {
    for (const auto& [b, text] : captions_) {
      QString shown = text;
      if (twolines) shown.replace(QLatin1Char(' '), QLatin1Char('\n'));
      if (b->text() != shown) b->setText(shown);
    }
  };
  set(false);
  int needed = 0;
  for (QAction* a : toolbar_->actions()) {
    if (QWidget* w = toolbar_->widgetForAction(a)) needed += w->sizeHint().width();
  }
  const QMargins m = toolbar_->contentsMargins();
  const int spacing = toolbar_->layout() != nullptr ? toolbar_->layout()->spacing() : 0;
  needed += m.left() + m.right() + spacing * static_cast<int>(toolbar_->actions().size()) +
            toolbar_->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, toolbar_);
  set(needed > width());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // This runs after the base class has taken the new width, which fittoolbar compares against.
  fittoolbar();
}

void MainWindow::PageOpened(TMyActiveWindow Kind) {
  // Only the button of Kind ends up checked. AWNone has no button, so passing it unchecks all of
  // them.
  for (const auto& [k, b] : toolbuttons_) b->setChecked(k == Kind);
}

// ---- Start --------------------------------------------------------------------------------------

bool MainWindow::start(const std::vector<std::string>& args) {
  // With an error_code, a current directory that cannot be read yields an empty path instead of an
  // exception.
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  // The offscreen and minimal platforms count as having no display.
  const bool hasdisplay = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                          QGuiApplication::platformName() != QLatin1String("minimal");
  return program_->Start(args, cwd, hasdisplay);
}

void MainWindow::Place(const TPlacement& p) {
  move(p.Left, p.Top);
  // A stored size below the window's minimum is raised to the minimum.
  resize(std::max(p.Width, minimumWidth()), std::max(p.Height, minimumHeight()));
  switch (p.State) {
    case TWindowState::wsMaximized: showMaximized(); break;
    case TWindowState::wsMinimized: showMinimized(); break;
    case TWindowState::wsNormal: show(); break;
  }
  // The inner sizes once the window has its own.
  QApplication::sendPostedEvents();
  // A height of zero or less leaves the splitter's own split. Example: a total of 500 and a
  // TopPanelHeight of 350 give {350, 150}.
  if (p.TopPanelHeight > 0) {
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    splitter_->setSizes({p.TopPanelHeight, std::max(1, total - p.TopPanelHeight)});
  }
  if (p.StatusBarWidth > 0) {
    const QList<int> sizes = barsplitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    barsplitter_->setSizes({p.StatusBarWidth, std::max(1, total - p.StatusBarWidth)});
  }
}

TPlacement MainWindow::placement() const {
  TPlacement p;
  // A maximized or minimized window stores its normal geometry, so a restored window gets back the
  // size it had. In the normal state the position is pos(), the frame's own, which is what move()
  // takes in Place.
  const QRect g = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  const QPoint at = isMaximized() || isMinimized() ? g.topLeft() : pos();
  p.Left = at.x();
  p.Top = at.y();
  p.Width = g.width();
  p.Height = g.height();
  p.State = isMaximized()   ? TWindowState::wsMaximized
            : isMinimized() ? TWindowState::wsMinimized
                            : TWindowState::wsNormal;
  // What is stored is the width of the status text panel and the page area's actual height; Place
  // reads the same two values back.
  p.StatusBarWidth = barsplitter_->sizes().value(0);
  p.TopPanelHeight = pagearea_->height();
  return p;
}

// The timer is bound to the window, so Qt drops Fn if the window is destroyed before the timer
// fires.
void MainWindow::After(int Ms, std::function<void()> Fn) { QTimer::singleShot(Ms, this, std::move(Fn)); }

// ---- Configuration dialog, about box, log -------------------------------------------------------

void MainWindow::openconfigdialog() {
  // Before start() there is no configuration to edit.
  if (!started()) return;
  // The dialog starts from a copy of the configuration: the pages' settings
  // go into it first.
  program_->Shell().ExitPages();
  CfgFileDialog dialog(
      global(), dialogs(), cfgfile(), [this](const std::filesystem::path& Folder) { return program_->HoldFolder(Folder); },
      this);
  // Nobody to fill it in: logged and cancelled, its default.
  const bool accepted = !UnansweredWindow("Configuration File", "shown", "Cancel", logline()) &&
                        dialog.exec() == QDialog::Accepted;
  // A cancelled dialog may have saved into the program's file: the pages
  // take what it now holds.
  if (accepted || dialog.model().HandedOver) handovercfg();
}

void MainWindow::showabout() {
  // With nobody to answer, the about box is only logged and never shown.
  if (UnansweredWindow("About", "Vorne Tarv", "OK", logline())) return;
  AboutBox box(this);
  box.exec();
}

namespace {

// The lines on pages of a paint device in the log's font, one text line
// each, as many to a page as fit.
bool printlines(const std::vector<std::string>& lines, const QFont& font, QPagedPaintDevice& device) {
  // The font is rebuilt for the device's resolution, so a high-resolution printer gets the same
  // point size. Each line is drawn at its baseline, the first at the ascent. A page break happens
  // only when the next baseline falls below the viewport, and drawing stops when the device
  // refuses a new page.
  QPainter p;
  if (!p.begin(&device)) return false;
  QFont f(font, &device);
  p.setFont(f);
  const QFontMetrics m(f, &device);
  const int step = std::max(1, m.lineSpacing());
  const int height = p.viewport().height();
  int y = m.ascent();
  for (const std::string& line : lines) {
    if (y > height) {
      if (!device.newPage()) break;
      y = m.ascent();
    }
    p.drawText(0, y, QString::fromStdString(line));
    y += step;
  }
  return p.end();
}

// Either a default printer or any available printer counts.
bool haveprinter() { return !QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinters().isEmpty(); }

}  // namespace

bool MainWindow::printlog() {
  if (haveprinter()) {
    // The printer path prints straight to the printer, without a print dialog.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Tarv log"));
    return printlines(loglines(), logview_->font(), printer);
  }
  // The Program chooses where the PDF goes; this lambda only renders the lines to bytes, or
  // returns nullopt when painting failed.
  return program_->WriteLogPdf([this](const std::vector<std::string>& lines) -> std::optional<std::string> {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool painted = false;
    {
      // The writer lives only in this inner block, so it is gone before the buffer's bytes are
      // read.
      QPdfWriter pdf(&buffer);
      pdf.setPageSize(QPageSize(QPageSize::Letter));
      pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
      pdf.setTitle(QStringLiteral("Tarv log"));
      pdf.setCreator(QStringLiteral("Tarv"));
      painted = printlines(lines, logview_->font(), pdf);
    }
    if (!painted) return std::nullopt;
    return buffer.data().toStdString();
  });
}

// ---- Close, log and status bar -----------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
  // Program::CloseQuery decides; an ignored event leaves the window open.
  if (program_->CloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}

std::string MainWindow::LogLine(std::string_view Line) const { return oneline(Line); }

// Unchanged is the number of leading lines the view already shows, and it must not exceed the
// number of blocks it holds.
void MainWindow::ShowLog(const std::vector<std::string>& Lines, std::size_t Unchanged) {
  // The view keeps its lines up to the first that changed and takes the
  // rest in one insertion: one layout and one paint for a batch of lines.
  QTextDocument* doc = logview_->document();
  QTextCursor c(doc);
  if (Unchanged == 0) {
    logview_->clear();
  } else {
    // The cut starts at the end of block Unchanged-1 (its length counts the separator that
    // follows), so the newline after it goes too. Example: the view shows a, b, c; Lines is a, b,
    // x, y; Unchanged is 2. Then "\nc" is removed and "\nx\ny" inserted.
    const QTextBlock last = doc->findBlockByNumber(static_cast<int>(Unchanged) - 1);
    c.setPosition(last.position() + last.length() - 1);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
  }
  QString text;
  for (std::size_t i = Unchanged; i < Lines.size(); ++i) {
    // A line after a kept one starts with its separator; when Unchanged is 0 the first line has
    // none.
    if (i > 0) text += QLatin1Char('\n');
    text += qs(Lines[i]);
  }
  c.movePosition(QTextCursor::End);
  if (!text.isEmpty()) c.insertText(text);
  QScrollBar* bar = logview_->verticalScrollBar();
  // The view then scrolls to the newest line.
  bar->setValue(bar->maximum());
}

void MainWindow::ShowStatus(int Progress, std::string_view Text) {
  // Widgets are touched only on a change, which saves repaints when the same status is sent again.
  if (progress_->value() != Progress) progress_->setValue(Progress);
  const QString text = qs(Text);
  if (statustext_->text() != text) statustext_->setText(text);
}

// The Program composes the caption; the window only shows it.
void MainWindow::SetCaption(std::string_view Caption) { setWindowTitle(qs(Caption)); }

}  // namespace tarv
