#include "mainform.h"

#include "autorun.h"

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

#include "basin/paths.h"
#include "tarv/shell/closerules.h"
#include "tarv/common/runcosts.h"
#include "formcfgfile.h"
#include "namedwidgets.h"
#include "pages.h"
#include "dialogs.h"
#include "qtext.h"

namespace tarv {

namespace {

// A log line stays one line of the log: nothing in it starts a new block
// of the view's document.
std::string oneline(std::string_view s) {
  QString q = qs(s);
  for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::ParagraphSeparator), QChar(0xfdd0), QChar(0xfdd1)}) {
    q.replace(c, QLatin1Char(' '));
  }
  return q.toStdString();
}

}  // namespace

MainWindow::MainWindow(SettingsStore Store) : store_(std::move(Store)), pagemaker_(&makepage) {
  setWindowTitle(QStringLiteral("Vorne Tarv"));
  setMinimumSize(475, 565);

  // The page area above, the log below, a thin splitter between them.
  splitter_ = named(new QSplitter(Qt::Vertical, this), "Splitter1");
  splitter_->setHandleWidth(2);
  splitter_->setChildrenCollapsible(false);

  pagearea_ = named(new QWidget(splitter_), "Panel1");
  pagearea_->setMinimumHeight(250);
  pagearea_->setMaximumHeight(999);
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
  logview_->setLineWrapMode(QPlainTextEdit::NoWrap);
  logview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  logview_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  loglayout->addWidget(logview_, 1);

  splitter_->addWidget(pagearea_);
  splitter_->addWidget(logpanel);
  splitter_->setStretchFactor(0, 1);
  setCentralWidget(splitter_);

  statusvalue_ = QStringLiteral("Status Message");
  statustext_ = named(new QLabel(statusvalue_, this), "StatusBar1");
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
    if (!started()) return;
    const int h = Splitter1Moved(global_, pagearea_->height());
    if (h != pagearea_->height()) {
      const QList<int> sizes = splitter_->sizes();
      splitter_->setSizes({h, std::max(1, sizes.value(0) + sizes.value(1) - h)});
    }
  });
  handle_ = messages_.add([](int, std::intptr_t, std::intptr_t) {});

  dialogs_ = makedialogs(this, [this](std::string_view line) { appendlogline(line); });
  dispatcher_ = std::make_unique<StatusDispatcher>(*this, *dialogs_, &gui_);

  TCfgFileEnv env;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    env.ScreenWidth = screen->size().width();
    env.ScreenHeight = screen->size().height();
  }
  env.StatusMessage = [this](const std::string& t) { dispatcher_->EBHiddenChange(t); };
  env.ErrorDialog = [this](const std::string& t) { dialogs_->error(t); };
  cfgfile_ = std::make_unique<TCfgFile>(env);

  buildmenus();
}

MainWindow::~MainWindow() {
  // The pages go first: each waits for a worker of its own that still runs.
  shell_.reset();
  messages_.remove(handle_);
}

// ---- Menus and tool bar -------------------------------------------------------------------------

void MainWindow::buildmenus() {
  QMenuBar* bar = menuBar();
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
  fittoolbar();
}

void MainWindow::markbutton(TMyActiveWindow kind) {
  for (const auto& [k, b] : toolbuttons_) b->setChecked(k == kind);
}

// ---- Start --------------------------------------------------------------------------------------

bool MainWindow::start(const std::vector<std::string>& args) {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  global_.MainWindowHandle = handle_;
  global_.FcstFrameHandle = 0;
  global_.StnFrameHandle = 0;
  // Nobody answers the dialogs of an automatic run without a display: each
  // is logged and answered by default.
  const bool hasdisplay = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                          QGuiApplication::platformName() != QLatin1String("minimal");
  if (!noninteractive() && unattended(ParseCommandLine(args, cwd).AutoRun(), hasdisplay)) {
    dialogs_ = std::make_unique<LoggedDialogs>([this](std::string_view line) { appendlogline(line); });
    dispatcher_ = std::make_unique<StatusDispatcher>(*this, *dialogs_, &gui_);
  }
  startup_ = StartUp(global_, *cfgfile_, store_, *dialogs_, args, cwd);
  shell_ = std::make_unique<TPageShell>(
      global_, *dialogs_,
      [this](TMyActiveWindow kind) { return pagemaker_ ? pagemaker_(*this, kind) : nullptr; },
      [this](const std::string& line) { appendlogline(line); });
  // An automatic run writes into its tree from the start: no other run may
  // then, and none may be writing in it now.
  if (startup_.Cmd.AutoRun() && !startup_.CloseAtOnce && !taketreelock()) {
    treebusy_ = true;
    hide();
    QTimer::singleShot(CloseAtOnceMs, this, [this] { close(); });
    return false;
  }
  // An automatic run's log goes to logfile.txt as it grows.
  if (startup_.Cmd.AutoRun() && !startup_.CloseAtOnce && OpenLogFile(global_, store_, logfile_)) logchanged();
  if (startup_.CloseAtOnce) {
    hide();
    QTimer::singleShot(CloseAtOnceMs, this, [this] { close(); });
    return false;
  }
  return true;
}

void MainWindow::applyplacement(const TPlacement& p) {
  move(p.Left, p.Top);
  resize(std::max(p.Width, minimumWidth()), std::max(p.Height, minimumHeight()));
}

void MainWindow::showplaced() {
  const TPlacement p = PlacementFromCfg(global_.GlobalCfgInfo);
  applyplacement(p);
  switch (p.State) {
    case TWindowState::wsMaximized: showMaximized(); break;
    case TWindowState::wsMinimized: showMinimized(); break;
    case TWindowState::wsNormal: show(); break;
  }
  // The inner sizes once the window has its own.
  QApplication::sendPostedEvents();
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
  loadpage(global_.GlobalCfgInfo.MainActiveWindow);
  if (autorun()) {
    autorunner_ = std::make_unique<AutoRunner>(*this);
    autorunner_->start();
  }
}

TPlacement MainWindow::placement() const {
  TPlacement p;
  const QRect g = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  const QPoint at = isMaximized() || isMinimized() ? g.topLeft() : pos();
  p.Left = at.x();
  p.Top = at.y();
  p.Width = g.width();
  p.Height = g.height();
  p.State = isMaximized()   ? TWindowState::wsMaximized
            : isMinimized() ? TWindowState::wsMinimized
                            : TWindowState::wsNormal;
  p.StatusBarWidth = barsplitter_->sizes().value(0);
  p.TopPanelHeight = pagearea_->height();
  return p;
}

// ---- Pages --------------------------------------------------------------------------------------

void MainWindow::loadpage(TMyActiveWindow kind) {
  if (!started()) return;
  shell_->Load(kind);
  markbutton(kind);
  // A page kept out of sight goes once its run has ended.
  pagechanged();
}

PageContext MainWindow::pagecontext(TMyGlobal& Global) {
  return {Global, *dialogs_, gui_, [this](const std::string& t) { dispatcher_->EBHiddenChange(t); }, &messages_};
}

TShellPage* MainWindow::openpage(TMyActiveWindow kind) {
  loadpage(kind);
  return started() ? shell_->Page(kind) : nullptr;
}

int MainWindow::exitcode() const {
  if (!autorun()) return 0;
  return autorunner_ ? autorunner_->exitcode() : 1;
}

bool MainWindow::maystartworker(TMyActiveWindow kind) {
  if (!started()) return true;
  if (closepending_) return false;
  if (!shell_->MayStartWorker(kind)) return false;
  return autorun() || taketreelock();
}

bool MainWindow::taketreelock() {
  const std::filesystem::path folder = ConfigFolder(global_.ConfigFileName, store_);
  long holder = 0;
  if (folder.empty() || treelock_.Take(folder, holder)) return true;
  dialogs_->message(TreeBusyMessage(folder, holder));
  return false;
}

void MainWindow::pagechanged() {
  if (!started() || reapqueued_) return;
  // Never from inside the page's own handler: after it, on the event loop.
  reapqueued_ = true;
  QTimer::singleShot(0, this, [this] { reap(); });
}

void MainWindow::reap() {
  reapqueued_ = false;
  if (!started()) return;
  shell_->Reap();
  // An interactive run holds its tree only while a worker writes in it.
  if (!autorun() && !shell_->AnyWorkerRunning()) treelock_.Release();
  if (closepending_ && !shell_->AnyWorkerRunning()) {
    closepending_ = false;
    close();
    return;
  }
  // While a page is kept out of sight or the close waits, look again a
  // little later: this look may have come while an end handler was still
  // on the stack (it handles events while it reports).
  const std::size_t shown = shell_->Page(shell_->ActiveWin()) != nullptr ? 1 : 0;
  if ((closepending_ || shell_->OpenPages() > shown) && !pollqueued_) {
    pollqueued_ = true;
    QTimer::singleShot(50, this, [this] {
      pollqueued_ = false;
      reap();
    });
  }
}

// ---- Configuration dialog, about box, log -------------------------------------------------------

void MainWindow::openconfigdialog() {
  if (!started()) return;
  // The dialog starts from a copy of the configuration: the pages' settings
  // go into it first.
  shell_->ExitPages();
  CfgFileDialog dialog(global_, *dialogs_, *cfgfile_, this);
  bool accepted = false;
  if (noninteractive()) {
    // Nobody to fill it in: logged and cancelled, its default.
    for (const char* line : {"Dialog (Configuration File): shown", "Dialog answer: Cancel"}) {
      std::fprintf(stderr, "%s\n", line);
      appendlogline(line);
    }
  } else {
    accepted = dialog.exec() == QDialog::Accepted;
  }
  // A cancelled dialog may have saved into the program's file: the pages
  // take what it now holds.
  if (accepted || dialog.model().HandedOver) handovercfg();
}

void MainWindow::handovercfg() {
  if (!started()) return;
  if (global_.FcstFrameHandle != 0) messages_.SendMessage(global_.FcstFrameHandle, WM_NEWCFGFILE, 0, 1);
  if (global_.StnFrameHandle != 0) messages_.SendMessage(global_.StnFrameHandle, WM_NEWCFGFILE, 0, 1);
  shell_->NewCfgInfo();
  QApplication::processEvents();
}

void MainWindow::showabout() {
  if (noninteractive()) {
    for (const char* line : {"Dialog (About): Vorne Tarv", "Dialog answer: OK"}) {
      std::fprintf(stderr, "%s\n", line);
      appendlogline(line);
    }
    return;
  }
  AboutBox box(this);
  box.exec();
}

namespace {

// The lines on pages of a paint device in the log's font, one text line
// each, as many to a page as fit.
bool printlines(const std::vector<std::string>& lines, const QFont& font, QPagedPaintDevice& device) {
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

bool haveprinter() { return !QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinters().isEmpty(); }

}  // namespace

bool MainWindow::printlog() {
  const std::vector<std::string> lines = loglines();
  if (haveprinter()) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Tarv log"));
    return printlines(lines, logview_->font(), printer);
  }
  const std::filesystem::path file = LogPdfFile(global_.ConfigFileName, store_);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  bool painted = false;
  {
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::Letter));
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    pdf.setTitle(QStringLiteral("Tarv log"));
    pdf.setCreator(QStringLiteral("Tarv"));
    painted = printlines(lines, logview_->font(), pdf);
  }
  if (!painted || file.empty() || !basin::paths::replacefile(file, buffer.data().toStdString())) {
    dialogs_->error("The log could not be written to PDF file: " + file.string());
    return false;
  }
  appendlogline("No printer found; log written to PDF file: " + file.string());
  return true;
}

// ---- Close --------------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!started() || closed_) {
    event->accept();
    return;
  }
  if (startup_.CloseAtOnce || treebusy_) {
    // Nothing to write: the start found no configuration, or another run
    // writes in its tree.
    formclose();
    event->accept();
    return;
  }
  switch (CloseQueryAction(startup_.Cmd.AutoRun(), global_.OkToClose, shell_->AnyWorkerRunning())) {
    case TCloseAction::Refuse:
      dialogs_->message(CloseIsDangerousMessage);
      event->ignore();
      return;
    case TCloseAction::StopAndWait:
      // The workers are asked to stop; their end handlers still run (the
      // event loop goes on), and the close comes back when the last has ended.
      closepending_ = true;
      shell_->StopWorkers();
      event->ignore();
      return;
    case TCloseAction::Close: break;
  }
  // Each open page hands its settings to the configuration.
  shell_->ExitPages();
  formclose();
  event->accept();
}

void MainWindow::formclose() {
  if (treebusy_) {
    // Nothing of the other run's tree is touched: no log, no configuration.
    closed_ = true;
    if (onclosed_) onclosed_();
    return;
  }
  // Without a configuration nothing ran: the last run's log stays.
  if (startup_.Cmd.AutoRun() && !startup_.CloseAtOnce && !(logfile_.IsOpen() && logfile_.Write(log_))) {
    WriteLogFile(global_, store_, loglines());
  }
  logfile_.Close();
  if (global_.SaveCfgAtClose) {
    StorePlacement(global_.GlobalCfgInfo, placement(), shell_->ActiveWin());
    QApplication::processEvents();
  }
  shell_->CloseAll();
  SaveAtClose(global_, *cfgfile_, store_);
  closed_ = true;
  if (onclosed_) onclosed_();
}

std::vector<std::string> MainWindow::loglines() const { return log_.Lines(); }

void MainWindow::clearlog() {
  log_.Clear();
  logchanged();
}

int MainWindow::progress() const { return progressvalue_; }

std::string MainWindow::statustext() const { return statusvalue_.toStdString(); }

std::size_t MainWindow::loglinecount() const { return log_.Count(); }

void MainWindow::logchanged() {
  if (logsyncqueued_) return;
  logsyncqueued_ = true;
  QTimer::singleShot(SyncMs, this, [this] { synclog(); });
}

void MainWindow::synclog() {
  const runcosts::Charge charge(runcosts::Part::Log);
  logsyncqueued_ = false;
  syncstatusbar();
  if (log_.Pending(TLogLines::View)) {
    // The view keeps its lines up to the first that changed and takes the
    // rest in one insertion: one layout and one paint for a batch of lines.
    const std::vector<std::string>& lines = log_.Lines();
    const std::size_t keep = log_.Unchanged(TLogLines::View);
    QTextDocument* doc = logview_->document();
    QTextCursor c(doc);
    if (keep == 0) {
      logview_->clear();
    } else {
      const QTextBlock last = doc->findBlockByNumber(static_cast<int>(keep) - 1);
      c.setPosition(last.position() + last.length() - 1);
      c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      c.removeSelectedText();
    }
    QString text;
    for (std::size_t i = keep; i < lines.size(); ++i) {
      if (i > 0) text += QLatin1Char('\n');
      text += qs(lines[i]);
    }
    c.movePosition(QTextCursor::End);
    if (!text.isEmpty()) c.insertText(text);
    log_.Taken(TLogLines::View);
    QScrollBar* bar = logview_->verticalScrollBar();
    bar->setValue(bar->maximum());
  }
  if (logfile_.IsOpen()) logfile_.Write(log_);
}

void MainWindow::appendlogline(std::string_view line) {
  log_.Append(oneline(line));
  logchanged();
}

void MainWindow::replacelastlogline(std::string_view line) {
  log_.ReplaceLast(oneline(line));
  logchanged();
}

void MainWindow::deletelastlogline() {
  log_.DeleteLast();
  logchanged();
}

void MainWindow::syncstatusbar() {
  if (progress_->value() != progressvalue_) progress_->setValue(progressvalue_);
  if (statustext_->text() != statusvalue_) statustext_->setText(statusvalue_);
}

void MainWindow::setprogress(int position) {
  progressvalue_ = position;
  logchanged();
}

void MainWindow::setstatustext(std::string_view text) {
  statusvalue_ = qs(text);
  logchanged();
}

void MainWindow::setcaption(std::string_view caption) { setWindowTitle(qs(caption)); }

}  // namespace tarv
