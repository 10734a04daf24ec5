#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "wintext.h"

namespace {
struct Log {
  std::vector<std::string> texts;
};
void collect(void* user, const char* text) { static_cast<Log*>(user)->texts.emplace_back(text); }
}  // namespace

TEST(WinText, DeliversInOrderToTheHandlesReceiver) {
  Log a, b;
  wintext_register(7, collect, &a);
  wintext_register(8, collect, &b);
  EXPECT_EQ(wintext_set(7, "one"), 1);
  EXPECT_EQ(wintext_set(8, "~^~two"), 1);
  EXPECT_EQ(wintext_set(7, "three"), 1);
  EXPECT_EQ(wintext_set(9, "nobody"), 0);
  EXPECT_EQ(wintext_set(7, nullptr), 0);
  wintext_unregister(7);
  wintext_unregister(8);
  EXPECT_EQ(wintext_set(7, "late"), 0);
  EXPECT_EQ(a.texts, (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(b.texts, (std::vector<std::string>{"~^~two"}));
}

TEST(WinText, SetReturnsAfterTheReceiverHandledIt) {
  // A receiver that hands the text to another thread and waits for it, as the
  // workbench's GUI thread does.
  struct Gui {
    std::atomic<int> handled{0};
  } gui;
  wintext_register(
      11,
      [](void* user, const char*) {
        auto* g = static_cast<Gui*>(user);
        std::thread t([g] { ++g->handled; });
        t.join();
      },
      &gui);
  std::vector<std::thread> workers;
  std::atomic<int> seen{0};
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      for (int k = 0; k < 100; ++k) {
        const int before = gui.handled.load();
        wintext_set(11, "x");
        if (gui.handled.load() > before) ++seen;
      }
    });
  }
  for (auto& w : workers) w.join();
  wintext_unregister(11);
  EXPECT_EQ(gui.handled.load(), 400);
  EXPECT_EQ(seen.load(), 400);
}

TEST(WinText, UnregisterFromInsideTheReceiverDoesNotHang) {
  int calls = 0;
  wintext_register(
      12,
      [](void* user, const char*) {
        ++*static_cast<int*>(user);
        wintext_unregister(12);
      },
      &calls);
  EXPECT_EQ(wintext_set(12, "bye"), 1);
  EXPECT_EQ(wintext_set(12, "gone"), 0);
  EXPECT_EQ(calls, 1);
}
