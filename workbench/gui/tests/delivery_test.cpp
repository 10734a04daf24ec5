/*
 * Checks that status texts from a worker thread, a plain library thread and the GUI thread reach
 * the main window in order. Every text is handled on the GUI thread and applied to the window's
 * log, status text or progress. Page joins a MainWindow to a StatusWindow whose callback passes
 * each text to the window's dispatcher, counts it and records whether it ran off the GUI thread.
 * Each test pumps events with rununtil until the sending side reports its end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mainform.h"
#include "tarv/runtime/statuswindow.h"
#include "tarv/runtime/worker.h"
#include "wintext.h"

namespace {

using Lines = std::vector<std::string>;

// processEvents blocks until some event arrives. done must become true through an event or a
// posted task, or the loop waits for ever.
void rununtil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A page with its status window feeding the main window's dispatcher, as the
// station page does.
struct Page {
  tarv::MainWindow window;
  std::atomic<int> handled{0};
  bool guithreadonly = true;
  // window is declared first, so it exists before box takes its gui and dialogs.
  tarv::StatusWindow box{window.gui(), window.dialogs(), [this](const std::string& text) {
                           guithreadonly = guithreadonly && window.gui().isguithread();
                           window.dispatcher().EBHiddenChange(text);
                           ++handled;
                         }};
};

TEST(Delivery, ThousandWorkerMessagesArriveInOrderEachHandledBeforeItsSendReturns) {
  Page page;
  page.window.show();
  tarv::Worker worker(page.window.gui());
  const int32_t h = page.box.handle();
  std::atomic<int> early{0};
  bool ended = false;
  int atend = -1;
  ASSERT_TRUE(worker.start(
      [&](const std::atomic<bool>&) {
        for (int i = 0; i < 1000; ++i) {
          tarv::SendMemoMessage(h, "line " + std::to_string(i));
          // SendMemoMessage must not return before its text is handled. Text i makes the count i +
          // 1, and any lower count is counted as early.
          if (page.handled.load() != i + 1) ++early;
        }
        tarv::SetProgBar(h, 100);
      },
      [&] {
        atend = page.handled.load();
        ended = true;
      }));
  rununtil([&] { return ended; });
  const Lines log = page.window.loglines();
  ASSERT_EQ(log.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(log[i], "line " + std::to_string(i));
  EXPECT_EQ(early.load(), 0);
  // The count is 1001: the 1000 lines plus the SetProgBar message, which also passes through the
  // callback.
  EXPECT_EQ(atend, 1001);
  EXPECT_EQ(page.window.progress(), 100);
  EXPECT_TRUE(page.guithreadonly);
}

TEST(Delivery, TextsHandedOverWithoutWaitingReachTheLogInOrderBeforeTheEnd) {
  // The dispatcher hands the GUI thread's events over while it handles a
  // text, and so delivers the texts queued behind it from inside that one.
  Page page;
  page.window.show();
  tarv::Worker worker(page.window.gui());
  const int32_t h = page.box.handle();
  Lines expected;
  bool ended = false;
  Lines atend;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(worker.start(
      [&](const std::atomic<bool>&) {
        for (int i = 0; i < 3000; ++i) {
          tarv::PostMemoMessage(h, "line " + std::to_string(i));
          tarv::PostMemoMessage(h, "~^~line " + std::to_string(i) + " done");
          tarv::PostMemoMessage(h, "~%~" + std::to_string(i % 101));
          if (i == 1500) tarv::PostMemoMessage(h, "~!~Bad record.");
        }
      },
      [&] {
        atend = page.window.loglines();
        ended = true;
      }));
  for (int i = 0; i < 3000; ++i) {
    expected.push_back("line " + std::to_string(i) + " done");
    if (i == 1500) {
      expected.push_back("Dialog (error): Bad record.");
      expected.push_back("Dialog answer: OK");
    }
  }
  rununtil([&] { return ended; });
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(atend, expected);
  // The count is 3 texts × 3000 iterations plus the one error text, which is 9001.
  EXPECT_EQ(page.handled.load(), 3 * 3000 + 1);
  EXPECT_EQ(page.window.progress(), 2999 % 101);
  EXPECT_TRUE(page.guithreadonly);
}

TEST(Delivery, StopWhileASendIsPendingNeitherHangsNorLosesIt) {
  Page page;
  tarv::Worker worker(page.window.gui());
  const int32_t h = page.box.handle();
  std::atomic<bool> sending{false};
  bool ended = false;
  Lines atend;
  ASSERT_TRUE(worker.start(
      [&](const std::atomic<bool>& terminated) {
        for (int i = 0; !terminated; ++i) {
          sending = true;
          tarv::SendMemoMessage(h, "line " + std::to_string(i));
        }
        tarv::SendMemoMessage(h, "Forecast programs interrupted.");
      },
      [&] {
        atend = page.window.loglines();
        ended = true;
      }));
  // The worker is inside its first send, which waits for this thread.
  while (!sending) std::this_thread::yield();
  worker.terminate();
  rununtil([&] { return ended; });
  // Only the pending line and the final message are logged: terminated ends the loop after the
  // first send, and that send is not lost.
  EXPECT_EQ(atend, (Lines{"line 0", "Forecast programs interrupted."}));
  EXPECT_FALSE(worker.running());
}

TEST(Delivery, LibraryThreadSettingTheTextDirectlyAndAnErrorMarker) {
  // A library routine sets the window text itself; the error dialog it asks
  // for is answered without a person and the routine goes on.
  Page page;
  const int32_t h = page.box.handle();
  std::atomic<int> results{0};
  std::atomic<bool> done{false};
  testing::internal::CaptureStderr();
  std::thread library([&] {
    results += wintext_set(h, "~^~Subbasin 1");
    results += wintext_set(h, "~!~Bad record.");
    results += wintext_set(h, "after the dialog");
    done = true;
    // The empty task wakes processEvents, so rununtil sees done.
    page.window.gui().post([] {});  // wake the loop
  });
  rununtil([&] { return done.load(); });
  library.join();
  testing::internal::GetCapturedStderr();
  // The total of 3 means each of the three calls returned 1.
  EXPECT_EQ(results.load(), 3);
  EXPECT_EQ(page.window.loglines(),
            (Lines{"Subbasin 1", "Dialog (error): Bad record.", "Dialog answer: OK",
                   "after the dialog"}));
}

TEST(Delivery, ChangeViaWinOnTheGuiThread) {
  Page page;
  // On the GUI thread the texts take effect before each call returns, so no event loop is needed.
  // The "~B~" text sets the status text and the plain one is logged.
  page.box.ChangeViaWin("~B~Select lake(s) to process");
  page.box.ChangeViaWin("page line");
  EXPECT_EQ(page.window.statustext(), "Select lake(s) to process");
  EXPECT_EQ(page.window.loglines(), Lines{"page line"});
}

}  // namespace
