#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tarv/runtime/statuswindow.h"
#include "tarv/runtime/worker.h"
#include "testsupport/inchild.h"
#include "wintext.h"

namespace {

using Lines = std::vector<std::string>;

struct RecordingDialogs : tarv::Dialogs {
  Lines shown;
  void tell(tarv::Notice, std::string_view text) override { shown.emplace_back(text); }
  tarv::Answer ask(tarv::Question, std::string_view, tarv::Answer d) override { return d; }
  std::optional<std::string> pick(tarv::Picker, const tarv::FileRequest&) override { return {}; }
};

// A page: its status window records what reaches the GUI thread.
struct Page {
  tarv::EventQueue gui;
  RecordingDialogs dialogs;
  Lines received;
  std::atomic<int> count{0};
  std::optional<tarv::StatusWindow> box;
  Page() {
    box.emplace(gui, dialogs, [this](const std::string& t) {
      EXPECT_TRUE(gui.isguithread());
      received.push_back(t);
      ++count;
    });
  }
};

TEST(StatusWindow, SendersSetTheirTexts) {
  Page page;
  const int32_t h = page.box->handle();
  EXPECT_NE(h, 0);
  tarv::SendMemoMessage(h, "  plain  ");
  tarv::SendMemoMessage(h, "~^~as sent");
  tarv::SendErrorMessage(h, "Bad file.");
  tarv::SetProgBar(h, 0);
  tarv::SetProgBar(h, 100);
  tarv::SetProgBar(h, -1);
  tarv::SetProgBar(h, 101);
  tarv::SetStatLabel(h, "Select lake(s) to process");
  tarv::SendMemoMessage(0, "nobody listens on handle 0");
  EXPECT_EQ(page.received, (Lines{"  plain  ", "~^~as sent", "~!~Bad file.", "~%~0", "~%~100",
                                  "~B~Select lake(s) to process"}));
}

// A GUI thread that throws a queued call away without running it, as Qt
// does with the events of an object that goes away.
struct DroppingGui : tarv::GuiThread {
  void post(std::function<void()> fn) override { fn = nullptr; }
  void processevents() override {}
};

// A blocking call whose queued call is thrown away lets its caller go.
TEST(GuiThread, ACallThrownAwayLetsItsCallerGo) {
  DroppingGui gui;
  bool ran = false;
  std::promise<void> returned;
  std::thread caller([&] {
    gui.invoke([&] { ran = true; });
    returned.set_value();
  });
  const bool done = returned.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(done) << "the caller still waits for a call that will never run";
  if (done) {
    caller.join();
  } else {
    caller.detach();
  }
  EXPECT_FALSE(ran);
}

TEST(StatusWindow, ChangeViaWinDeliversAtOnceOnTheGuiThread) {
  Page page;
  int later = 0;
  page.gui.post([&] { ++later; });
  page.box->ChangeViaWin("~B~Running selected forecasts...");
  EXPECT_EQ(page.received, Lines{"~B~Running selected forecasts..."});
  EXPECT_EQ(later, 1);  // pending events were handled after the text
  EXPECT_TRUE(page.dialogs.shown.empty());
}

TEST(StatusWindow, ChangeViaWinReportsAFailingHandler) {
  tarv::EventQueue gui;
  RecordingDialogs dialogs;
  tarv::StatusWindow box(gui, dialogs, [](const std::string&) { throw std::runtime_error("x"); });
  box.ChangeViaWin("text");
  EXPECT_EQ(dialogs.shown, Lines{"Exception in ChangeViaWin"});
}

TEST(StatusWindow, WorkerMessagesArriveInOrderEachAfterItWasHandled) {
  Page page;
  tarv::Worker worker(page.gui);
  const int32_t h = page.box->handle();
  std::atomic<int> notyethandled{0};
  int endsaw = -1;
  ASSERT_TRUE(worker.start(
      [&](const std::atomic<bool>&) {
        for (int i = 0; i < 1000; ++i) {
          tarv::SendMemoMessage(h, std::to_string(i));
          if (page.count.load() != i + 1) ++notyethandled;
        }
      },
      [&] { endsaw = page.count.load(); }));
  EXPECT_FALSE(worker.start([](const std::atomic<bool>&) {}, {}));
  page.gui.rununtil([&] { return !worker.running(); });
  ASSERT_EQ(page.received.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(page.received[i], std::to_string(i));
  EXPECT_EQ(notyethandled.load(), 0);
  EXPECT_EQ(endsaw, 1000);  // the end handler comes after the last message
}

// Texts handed over without waiting: the worker runs ahead of the GUI thread
// by at most MaxOnTheWay texts; they arrive in order, before a call the
// worker waits for (a question, an error dialog), and all before the end.
TEST(StatusWindow, TextsHandedOverWithoutWaitingKeepTheirOrderAndAllArriveBeforeTheEnd) {
  constexpr int Max = tarv::StatusWindow::MaxOnTheWay;
  Page page;
  tarv::Worker worker(page.gui);
  const int32_t h = page.box->handle();
  std::atomic<int> posted{0};
  int beforequestion = -1, beforedialog = -1, endsaw = -1;
  ASSERT_TRUE(worker.start(
      [&](const std::atomic<bool>&) {
        for (int i = 0; i < 3 * Max; ++i) {
          tarv::PostMemoMessage(h, std::to_string(i));
          ++posted;
        }
        // A question goes through the GUI thread's queue as well.
        page.gui.invoke([&] { beforequestion = page.count.load(); });
        tarv::PostMemoMessage(h, "~!~Bad record.");  // waited for
        beforedialog = page.count.load();
        for (int i = 0; i < 500; ++i) tarv::PostMemoMessage(h, "last " + std::to_string(i));
      },
      [&] { endsaw = page.count.load(); }));
  // Nothing is handled yet: the worker hands over as many as may be on
  // their way, and then waits for room.
  const auto t0 = std::chrono::steady_clock::now();
  while (posted.load() < Max && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
    std::this_thread::yield();
  }
  EXPECT_EQ(posted.load(), Max);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(posted.load(), Max);
  EXPECT_EQ(page.count.load(), 0);
  page.gui.rununtil([&] { return !worker.running(); });
  ASSERT_EQ(page.received.size(), 3u * Max + 1 + 500);
  for (int i = 0; i < 3 * Max; ++i) EXPECT_EQ(page.received[i], std::to_string(i));
  EXPECT_EQ(page.received[3 * Max], "~!~Bad record.");
  for (int i = 0; i < 500; ++i) EXPECT_EQ(page.received[3 * Max + 1 + i], "last " + std::to_string(i));
  EXPECT_EQ(beforequestion, 3 * Max);
  EXPECT_EQ(beforedialog, 3 * Max + 1);
  EXPECT_EQ(endsaw, 3 * Max + 1 + 500);
}

// A GUI thread that the test holds: queued calls run only when the test
// handles them, and the test can wait until a number of calls are queued.
class HeldGui final : public tarv::GuiThread {
 public:
  void post(std::function<void()> fn) override {
    {
      std::lock_guard<std::mutex> g(lock_);
      calls_.push_back(std::move(fn));
      ++posted_;
    }
    queued_.notify_all();
  }
  void processevents() override {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> g(lock_);
      now.swap(calls_);
    }
    for (auto& call : now) call();
  }
  // True once n calls have been queued in all (false after the time given).
  bool waitforposted(int n, std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> g(lock_);
    return queued_.wait_for(g, within, [&] { return posted_ >= n; });
  }
  int posted() {
    std::lock_guard<std::mutex> g(lock_);
    return posted_;
  }

 private:
  std::mutex lock_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> calls_;
  int posted_ = 0;
};

// An error dialog posted by the worker is answered before the worker goes
// on: with the GUI thread held, the worker's plain text is handed over and
// it goes on to the dialog, where it stops until the GUI thread has handled
// the dialog; then it goes on.
TEST(StatusWindow, AnErrorDialogStopsItsWorkerUntilTheGuiThreadHasHandledIt) {
  HeldGui gui;
  RecordingDialogs dialogs;
  Lines received;
  std::atomic<int> step{0};
  int stepatdialog = -1;
  tarv::StatusWindow box(gui, dialogs, [&](const std::string& t) {
    received.push_back(t);
    if (t == "~!~Bad record.") stepatdialog = step.load();
  });
  const int32_t h = box.handle();
  std::mutex wentonlock;
  std::condition_variable wenton;
  const auto advance = [&](int to) {
    {
      std::lock_guard<std::mutex> g(wentonlock);
      step = to;
    }
    wenton.notify_all();
  };
  std::thread worker([&] {
    tarv::PostMemoMessage(h, "Reading SUPALL.SUM");  // handed over
    advance(1);
    tarv::PostMemoMessage(h, "~!~Bad record.");  // waits for its answer
    advance(2);
    tarv::PostMemoMessage(h, "after the dialog");
    advance(3);
  });
  // Both texts reach the held GUI thread's queue: the plain one did not
  // wait.
  const bool queued = gui.waitforposted(2, std::chrono::seconds(20));
  EXPECT_TRUE(queued) << "the worker waited for a text that needs no answer";
  // A worker that did not wait would go on at once; it is given half a
  // second.
  {
    std::unique_lock<std::mutex> g(wentonlock);
    EXPECT_FALSE(wenton.wait_for(g, std::chrono::milliseconds(500), [&] { return step.load() >= 2; }))
        << "the worker went on before its error dialog was handled";
  }
  EXPECT_EQ(step.load(), queued ? 1 : 0);
  EXPECT_EQ(gui.posted(), 2);
  EXPECT_TRUE(received.empty());

  // The GUI thread handles the texts: the dialog, and then the worker goes
  // on.
  gui.processevents();
  {
    std::unique_lock<std::mutex> g(wentonlock);
    EXPECT_TRUE(wenton.wait_for(g, std::chrono::seconds(20), [&] { return step.load() == 3; }))
        << "the worker did not go on after its dialog was handled";
  }
  // Whatever went wrong above, the worker is let through before it is
  // joined.
  while (step.load() < 3) {
    gui.processevents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  gui.processevents();
  EXPECT_EQ(received, (Lines{"Reading SUPALL.SUM", "~!~Bad record.", "after the dialog"}));
  EXPECT_EQ(stepatdialog, 1);
}

// A window that goes while texts are on their way drops them, and lets a
// sender waiting for room go.
TEST(StatusWindow, ClosingWithTextsOnTheirWayDropsThemAndLetsTheSenderGo) {
  Page page;
  const int32_t h = page.box->handle();
  std::atomic<int> posted{0};
  std::thread sender([&] {
    for (int i = 0; i < 2 * tarv::StatusWindow::MaxOnTheWay; ++i) {
      tarv::PostMemoMessage(h, "queued");
      ++posted;
    }
  });
  while (posted.load() < tarv::StatusWindow::MaxOnTheWay) std::this_thread::yield();
  page.box.reset();
  sender.join();
  page.gui.processevents();  // the queued calls run and find no window
  EXPECT_TRUE(page.received.empty());
  EXPECT_EQ(posted.load(), 2 * tarv::StatusWindow::MaxOnTheWay);
}

TEST(StatusWindow, StopWhileASendIsPendingLosesNothing) {
  // The worker is blocked in a send when the GUI thread asks it to stop; the
  // GUI thread keeps handling events, the pending text arrives, the worker
  // sees the stop flag, and its end handler runs last.
  Page page;
  tarv::Worker worker(page.gui);
  const int32_t h = page.box->handle();
  std::atomic<bool> sending{false};
  std::atomic<int> sent{0};
  Lines atend;
  ASSERT_TRUE(worker.start(
      [&](const std::atomic<bool>& terminated) {
        for (int i = 0; i < 1000 && !terminated; ++i) {
          sending = true;
          tarv::SendMemoMessage(h, std::to_string(i));
          ++sent;
        }
        tarv::SendMemoMessage(h, "stopped");
        ++sent;
      },
      [&] {
        atend = page.received;
        page.box.reset();  // the status window goes only after the end handler
      }));
  while (!sending) std::this_thread::yield();
  worker.terminate();
  page.gui.rununtil([&] { return !worker.running(); });
  EXPECT_FALSE(page.box.has_value());
  // The worker was inside its first send when asked to stop.
  EXPECT_EQ(atend, (Lines{"0", "stopped"}));
  EXPECT_EQ(sent.load(), 2);
}

TEST(StatusWindow, EndHandlerMayStartTheNextWorker) {
  Page page;
  tarv::Worker worker(page.gui);
  const int32_t h = page.box->handle();
  bool secondended = false;
  ASSERT_TRUE(worker.start([&](const std::atomic<bool>&) { tarv::SendMemoMessage(h, "first"); },
                           [&] {
                             EXPECT_TRUE(worker.start(
                                 [&](const std::atomic<bool>&) {
                                   tarv::SendMemoMessage(h, "second");
                                 },
                                 [&] { secondended = true; }));
                           }));
  page.gui.rununtil([&] { return secondended; });
  EXPECT_EQ(page.received, (Lines{"first", "second"}));
}

TEST(StatusWindow, WorkerIsBusyUntilItsEndHandlerHasReturned) {
  Page page;
  tarv::Worker worker(page.gui);
  EXPECT_FALSE(worker.busy());
  const int32_t h = page.box->handle();
  bool ended = false;
  std::vector<std::pair<bool, bool>> seen;  // running, busy
  ASSERT_TRUE(worker.start([&](const std::atomic<bool>&) { tarv::SendMemoMessage(h, "work"); },
                           [&] {
                             // The end handler still reports (and handles events meanwhile).
                             seen.emplace_back(worker.running(), worker.busy());
                             page.box->ChangeViaWin("ending");
                             seen.emplace_back(worker.running(), worker.busy());
                             ended = true;
                           }));
  EXPECT_TRUE(worker.busy());
  page.gui.rununtil([&] { return ended; });
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {false, true}}));
  EXPECT_FALSE(worker.busy());
  EXPECT_EQ(page.received, (Lines{"work", "ending"}));
}

TEST(StatusWindow, ThrowingBodyStillEnds) {
  tarv::EventQueue gui;
  tarv::Worker worker(gui);
  bool ended = false;
  worker.start([](const std::atomic<bool>&) { throw std::runtime_error("boom"); },
               [&] { ended = true; });
  gui.rununtil([&] { return ended; });
  EXPECT_FALSE(worker.running());
}

// The system may give no thread (here an address space too small for
// another stack, the stacks of ended threads that it keeps for new ones
// taken by threads that wait): start says so and why, nothing runs, and the
// worker can start once a thread can be had.
TEST(StatusWindow, AWorkerWhoseThreadCannotStartTellsWhyAndCanStartLater) {
  if (!testsupport::allocationfailurethrows()) GTEST_SKIP() << "this build's allocator ends the process instead";
  if (const std::string why = testsupport::unboundable(std::size_t{2} << 20); !why.empty()) GTEST_SKIP() << why;
  const testsupport::ChildOutcome o = testsupport::inchild(
      [] {
        testsupport::TakenThreads taken;
        tarv::EventQueue gui;
        tarv::Worker worker(gui);
        bool ran = false, ended = false;
        const bool started = worker.start([&](const std::atomic<bool>&) { ran = true; }, [&] { ended = true; });
        std::string seen = (started ? "started; " : "refused; ") + worker.startfailure();
        if (worker.running() || worker.busy()) seen += "; still running";
        taken.release();
        if (!worker.start([&](const std::atomic<bool>&) { ran = true; }, [&] { ended = true; })) {
          return seen + "; no start later";
        }
        gui.rununtil([&] { return ended; });
        return seen + (ran && worker.startfailure().empty() ? "; ran later" : "; not run later");
      },
      std::size_t{2} << 20);
  EXPECT_EQ(o.text,
            "refused; The worker thread could not be started: Resource temporarily unavailable (too little memory, "
            "or a limit on threads or address space reached); ran later");
}

TEST(StatusWindow, ClosingWhileASenderIsBlockedDoesNotHang) {
  // A window that goes while its worker is blocked in a send lets the sender
  // go (its text is dropped); later sends find no window.
  Page page;
  const int32_t h = page.box->handle();
  std::atomic<bool> blocked{false};
  std::thread sender([&] {
    blocked = true;
    tarv::SendMemoMessage(h, "in flight");
    tarv::SendMemoMessage(h, "late");
  });
  while (!blocked) std::this_thread::yield();
  page.box.reset();
  sender.join();
  EXPECT_TRUE(page.received.empty());
  EXPECT_EQ(wintext_set(h, "after"), 0);
}

TEST(StatusWindow, DestroyingARunningWorkerDoesNotHang) {
  Page page;
  const int32_t h = page.box->handle();
  bool ended = false;
  {
    tarv::Worker worker(page.gui);
    worker.start(
        [&](const std::atomic<bool>& terminated) {
          while (!terminated) tarv::SendMemoMessage(h, "tick");
        },
        [&] { ended = true; });
    // The worker is under way once its first message has come in (on a
    // loaded machine it may not have sent one when it is merely started).
    page.gui.rununtil([&] { return page.count > 0; });
  }
  EXPECT_FALSE(ended);  // the owner went away: its end handler is not run
  EXPECT_FALSE(page.received.empty());
}

}  // namespace
