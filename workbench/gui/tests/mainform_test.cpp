#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QMessageBox>
#include <QProgressBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <string>
#include <vector>

#include "mainform.h"
#include "tarv/common/mytypes.h"
#include "testsupport/envvar.h"

namespace {

using Lines = std::vector<std::string>;

TEST(MainWindow, OpensOffscreenWithLogStatusBarAndEmptyPageArea) {
  tarv::MainWindow w;
  w.show();
  QApplication::processEvents();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle().toStdString(), "Vorne Tarv");
  EXPECT_GE(w.width(), 475);
  EXPECT_GE(w.height(), 565);
  ASSERT_NE(w.pagearea(), nullptr);
  EXPECT_TRUE(w.pagearea()->findChildren<QWidget*>().isEmpty());
  EXPECT_GE(w.pagearea()->height(), 250);
  EXPECT_EQ(w.statustext(), "Status Message");
  EXPECT_EQ(w.progress(), 0);
  EXPECT_TRUE(w.loglines().empty());
  auto* log = w.findChild<QPlainTextEdit*>(QStringLiteral("StatusMemo"));
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->isReadOnly());
  EXPECT_TRUE(log->isVisible());
  EXPECT_NE(w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1")), nullptr);
  // The requests of a page running a worker are taken and change nothing.
  for (int m : {tarv::WM_DISABLEMENU, tarv::WM_DISABLETOOLBAR, tarv::WM_ENABLEMENU,
                tarv::WM_ENABLETOOLBAR}) {
    EXPECT_TRUE(w.messages().SendMessage(w.handle(), m));
  }
  EXPECT_TRUE(w.isEnabled());
  // Painted as on a screen (fonts and all); no pixels are compared.
  const QPixmap shot = w.grab();
  EXPECT_EQ(shot.size(), w.size());
}

TEST(MainWindow, EveryToolButtonShowsAtTheLeastWidth) {
  tarv::MainWindow w;
  for (const int width : {475, 1000, 475}) {
    w.resize(width, 600);
    w.show();
    QApplication::processEvents();
    auto* bar = w.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    ASSERT_NE(bar, nullptr);
    const auto buttons = bar->findChildren<QToolButton*>();
    int named = 0;
    for (QToolButton* b : buttons) {
      if (!b->objectName().startsWith(QStringLiteral("TB"))) continue;  // the overflow button
      ++named;
      EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString() << " at " << width;
      EXPECT_LE(b->geometry().right(), bar->width()) << b->objectName().toStdString() << " at " << width;
    }
    EXPECT_EQ(named, 6);
  }
}

TEST(MainWindow, DispatchedMessagesReachLogStatusBarProgressAndCaption) {
  tarv::MainWindow w;
  w.show();
  tarv::StatusDispatcher& d = w.dispatcher();
  d.EBHiddenChange("first");
  d.EBHiddenChange("  second  ");
  d.EBHiddenChange("~^~Subbasin 1");
  d.EBHiddenChange("~^~Subbasin 2");
  d.EBHiddenChange("");
  d.EBHiddenChange("~%~55");
  d.EBHiddenChange("~B~Running selected forecasts...");
  d.EBHiddenChange("~t~Processing Lake Erie");
  d.EBHiddenChange("~x~dropped");
  d.EBHiddenChange("~P~Lake Erie");
  EXPECT_EQ(w.loglines(), (Lines{"first", "Subbasin 2", ""}));
  EXPECT_EQ(w.progress(), 55);
  EXPECT_EQ(w.statustext(), "Running selected forecasts...");
  EXPECT_EQ(w.windowTitle().toStdString(), "Vorne Tarv - Processing Lake Erie");

  d.EBHiddenChange("~-~back");  // three lines: the third goes, the second is replaced
  EXPECT_EQ(w.loglines(), (Lines{"first", "back"}));
  d.EBHiddenChange("~%~abc");
  d.EBHiddenChange("~%~300");
  EXPECT_EQ(w.progress(), 100);
  d.EBHiddenChange("~T~");
  EXPECT_EQ(w.windowTitle().toStdString(), "Vorne Tarv");

  w.clearlog();
  EXPECT_TRUE(w.loglines().empty());
  d.EBHiddenChange("~-~only");
  EXPECT_EQ(w.loglines(), Lines{"only"});
  d.EBHiddenChange("~-~still only");
  EXPECT_EQ(w.loglines(), Lines{"still only"});
  d.EBHiddenChange("two\nparts");
  EXPECT_EQ(w.loglines(), (Lines{"still only", "two parts"}));
}

// A long run sends its progress and status texts many times a second: the
// status bar shows them in batches, a few paints a second, never one per
// message, and ends showing the last ones.
TEST(MainWindow, TheStatusBarIsPaintedInBatchesNotPerMessage) {
  tarv::MainWindow w;
  w.show();
  QApplication::processEvents();
  auto* bar = w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
  auto* text = w.findChild<QLabel*>(QStringLiteral("StatusBar1"));
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(text, nullptr);
  struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } count;
  bar->installEventFilter(&count);
  text->installEventFilter(&count);
  constexpr int Messages = 300;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < Messages; ++i) {
    w.dispatcher().EBHiddenChange("~%~" + std::to_string(i % 2 == 0 ? 100 : 3));
    w.dispatcher().EBHiddenChange("~B~Reading period " + std::to_string(i));
  }
  const qint64 elapsed = clock.elapsed();
  // What the window reports is the last message's at once.
  EXPECT_EQ(w.progress(), 3);
  EXPECT_EQ(w.statustext(), "Reading period 299");
  // Two widgets, one paint each per batch.
  EXPECT_LE(count.paints, 2 * (elapsed / tarv::MainWindow::SyncMs + 2)) << "in " << elapsed << " ms";
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < 2000 && (bar->value() != 3 || text->text() != QStringLiteral("Reading period 299"))) {
    QApplication::processEvents();
  }
  EXPECT_EQ(bar->value(), 3);
  EXPECT_EQ(text->text().toStdString(), "Reading period 299");
}

// The log view's document keeps the log's text and nothing to undo: a
// read-only log that grows for a whole unattended run would otherwise keep
// every insertion a second time, in its undo history.
TEST(MainWindow, TheLogViewKeepsItsTextAndNoUndoHistory) {
  tarv::MainWindow w;
  w.show();
  auto* view = w.findChild<QPlainTextEdit*>(QStringLiteral("StatusMemo"));
  ASSERT_NE(view, nullptr);
  QTextDocument* doc = view->document();
  tarv::StatusDispatcher& d = w.dispatcher();
  const auto shown = [&] {
    QString want;
    for (const std::string& l : w.loglines()) want += (want.isEmpty() ? "" : "\n") + QString::fromStdString(l);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 5000 && doc->toPlainText() != want) QApplication::processEvents();
    return doc->toPlainText() == want;
  };
  // Batches of lines, a last line replaced and deleted, the log cleared.
  for (int batch = 0; batch < 3; ++batch) {
    for (int i = 0; i < 50; ++i) d.EBHiddenChange("Line " + std::to_string(batch) + "." + std::to_string(i));
    d.EBHiddenChange("~^~Subbasin " + std::to_string(batch));
    ASSERT_TRUE(shown()) << batch;
  }
  d.EBHiddenChange("~-~back");
  ASSERT_TRUE(shown());
  EXPECT_EQ(doc->availableUndoSteps(), 0);
  EXPECT_FALSE(doc->isUndoAvailable());
  w.clearlog();
  d.EBHiddenChange("after");
  ASSERT_TRUE(shown());
  EXPECT_EQ(doc->toPlainText(), QStringLiteral("after"));
  EXPECT_EQ(doc->availableUndoSteps(), 0);
}

TEST(MainWindow, ErrorMarkerIsLoggedAndAnsweredWithoutAPerson) {
  // TARV_NONINTERACTIVE=1 holds for these tests: the dialog goes to the log
  // and to standard error instead of waiting.
  ASSERT_TRUE(tarv::noninteractive());
  tarv::MainWindow w;
  testing::internal::CaptureStderr();
  w.dispatcher().EBHiddenChange("~!~Cannot read BSNNM.");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.loglines(), (Lines{"Dialog (error): Cannot read BSNNM.", "Dialog answer: OK"}));
  EXPECT_EQ(err, "Dialog (error): Cannot read BSNNM.\nDialog answer: OK\n");
  EXPECT_EQ(w.dialogs().yesno("Overwrite?", tarv::Answer::no), tarv::Answer::no);
}

// In interactive use a person answers the dialogs; their texts and answers
// reach the log all the same (Print Log and logfile.txt tell the errors).
TEST(MainWindow, DialogsAPersonAnswersAreLoggedToo) {
  testsupport::EnvVar interactive("TARV_NONINTERACTIVE", std::nullopt);
  tarv::MainWindow w;
  w.show();
  // The person: presses Yes on a question, OK on anything else.
  int answered = 0;
  QTimer person;
  person.setInterval(5);
  QObject::connect(&person, &QTimer::timeout, [&answered] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    QAbstractButton* b = box->button(QMessageBox::Yes);
    if (b == nullptr) b = box->button(QMessageBox::Ok);
    if (b == nullptr) return;
    ++answered;
    b->click();
  });
  person.start();
  w.dispatcher().EBHiddenChange("~!~Could not get lake name from BSNNM-format file [/l/SUP/BSNNM]");
  EXPECT_EQ(w.dialogs().yesno("Delete it?\nIt cannot be undone.", tarv::Answer::no), tarv::Answer::yes);
  person.stop();
  EXPECT_EQ(answered, 2);
  EXPECT_EQ(w.loglines(), (Lines{"Dialog (error): Could not get lake name from BSNNM-format file [/l/SUP/BSNNM]",
                                 "Dialog answer: OK", "Dialog (question): Delete it?",
                                 "Dialog (question): It cannot be undone.", "Dialog answer: Yes"}));
}

}  // namespace
