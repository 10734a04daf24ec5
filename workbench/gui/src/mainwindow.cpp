/*
 * Builds the main window: a vertical splitter with the page area above and a read-only, unwrapped
 * log below it, plus a status bar with a text label and a 0 to 100 progress bar. The StatusView
 * methods treat each block of the log's document as one log line. The flag logempty_ tells a truly
 * empty log apart from the single empty block that a cleared document still holds, and every log
 * method checks it first. The constructor makes the dialogs before the dispatcher, because the
 * dispatcher is built over *dialogs_ and gui_. The dialogs write their lines through
 * appendlogline.
 */
#include "mainwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "qtdialogs.h"

namespace tarv {

namespace {
// Converts with an explicit length, so a string_view that is not NUL-terminated converts
// correctly.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A log line stays one line of the log.
QString oneline(std::string_view s) {
  // CR and LF become spaces, so "a\nb" stays one block, "a b", and the block count stays equal to
  // the line count.
  QString q = qs(s);
  q.replace(QLatin1Char('\r'), QLatin1Char(' '));
  q.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return q;
}
}  // namespace

MainWindow::MainWindow() {
  setWindowTitle(QStringLiteral("Vorne Tarv"));
  setMinimumSize(475, 565);

  // The page area above, the log below, a thin splitter between them.
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setHandleWidth(2);
  splitter_->setChildrenCollapsible(false);

  pagearea_ = new QWidget(splitter_);
  pagearea_->setObjectName(QStringLiteral("Panel1"));
  pagearea_->setMinimumHeight(250);
  pagearea_->setMaximumHeight(999);
  auto* pagelayout = new QVBoxLayout(pagearea_);
  pagelayout->setContentsMargins(0, 0, 0, 0);

  auto* logpanel = new QWidget(splitter_);
  logpanel->setObjectName(QStringLiteral("Panel2"));
  logpanel->setMinimumHeight(45);
  auto* loglayout = new QVBoxLayout(logpanel);
  loglayout->setContentsMargins(0, 4, 0, 0);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  printlog_ = new QPushButton(QStringLiteral("Print Log"), logpanel);
  clearlog_ = new QPushButton(QStringLiteral("Clear Log"), logpanel);
  buttons->addWidget(printlog_);
  buttons->addSpacing(20);
  buttons->addWidget(clearlog_);
  buttons->addStretch(1);
  loglayout->addLayout(buttons);
  log_ = new QPlainTextEdit(logpanel);
  log_->setObjectName(QStringLiteral("StatusMemo"));
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  loglayout->addWidget(log_, 1);

  splitter_->addWidget(pagearea_);
  splitter_->addWidget(logpanel);
  // Only the page area (index 0) takes extra height when the window grows; the log keeps its size.
  splitter_->setStretchFactor(0, 1);
  setCentralWidget(splitter_);

  statustext_ = new QLabel(QStringLiteral("Status Message"), this);
  statustext_->setObjectName(QStringLiteral("StatusBar1"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  statusBar()->addWidget(statustext_, 1);
  statusBar()->addPermanentWidget(progress_, 1);

  connect(clearlog_, &QPushButton::clicked, this, [this] { clearlog(); });
  // handle_ is kept so that the destructor can remove this handler again.
  handle_ = messages_.add([](int, std::intptr_t, std::intptr_t) {});

  dialogs_ = makedialogs(this, [this](std::string_view line) { appendlogline(line); });
  dispatcher_ = std::make_unique<StatusDispatcher>(*this, *dialogs_, &gui_);
}

MainWindow::~MainWindow() { messages_.remove(handle_); }

std::vector<std::string> MainWindow::loglines() const {
  std::vector<std::string> lines;
  // A cleared document still has one empty block; without this check, the result would be one
  // empty line.
  if (logempty_) return lines;
  for (QTextBlock b = log_->document()->begin(); b.isValid(); b = b.next()) {
    lines.push_back(b.text().toStdString());
  }
  return lines;
}

void MainWindow::clearlog() {
  log_->clear();
  logempty_ = true;
}

int MainWindow::progress() const { return progress_->value(); }

std::string MainWindow::statustext() const { return statustext_->text().toStdString(); }

std::size_t MainWindow::loglinecount() const {
  // blockCount() is never below 1, so an empty log must be answered from the flag.
  return logempty_ ? 0 : static_cast<std::size_t>(log_->document()->blockCount());
}

void MainWindow::scrolltoend() {
  QScrollBar* bar = log_->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void MainWindow::appendlogline(std::string_view line) {
  QTextCursor c(log_->document());
  c.movePosition(QTextCursor::End);
  // The first line goes into the existing empty block. Each later line opens a new block first, so
  // appending "a" and then "b" gives two blocks.
  if (!logempty_) c.insertBlock();
  c.insertText(oneline(line));
  logempty_ = false;
  scrolltoend();
}

void MainWindow::replacelastlogline(std::string_view line) {
  // An empty log has no last line to replace, so nothing is added.
  if (logempty_) return;
  QTextCursor c(log_->document());
  c.movePosition(QTextCursor::End);
  // Selects the whole last block, from its end back to its start; insertText then replaces the
  // selection.
  c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  c.insertText(oneline(line));
  scrolltoend();
}

void MainWindow::deletelastlogline() {
  if (logempty_) return;
  // With a single block, clearing also resets logempty_, so the next append reuses the empty block
  // instead of leaving a blank first line.
  if (log_->document()->blockCount() < 2) {
    clearlog();
    return;
  }
  QTextCursor c(log_->document());
  c.movePosition(QTextCursor::End);
  c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  // Extends the selection back over the separator before the last block, so that removing it drops
  // the whole block. For the lines "a" and "b", this leaves "a".
  c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
  c.removeSelectedText();
}

void MainWindow::setprogress(int position) { progress_->setValue(position); }

void MainWindow::setstatustext(std::string_view text) { statustext_->setText(qs(text)); }

void MainWindow::setcaption(std::string_view caption) { setWindowTitle(qs(caption)); }

}  // namespace tarv
