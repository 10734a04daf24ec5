#include <gtest/gtest.h>

#include <array>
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
  // workbench's GUI thread does. Each sending thread names itself in its
  // text, and the receiver counts the calls of each sender apart: when a set
  // returns, its own call has been counted, whatever the others do.
  constexpr int senders = 4;
  constexpr int sends = 100;
  struct Gui {
    std::array<std::atomic<int>, senders> handled{};
  } gui;
  wintext_register(
      11,
      [](void* user, const char* text) {
        auto* g = static_cast<Gui*>(user);
        const int sender = text[0] - '0';
        std::thread t([g, sender] { ++g->handled[static_cast<std::size_t>(sender)]; });
        t.join();
      },
      &gui);
  std::vector<std::thread> workers;
  std::array<int, senders> seen{};
  for (int i = 0; i < senders; ++i) {
    workers.emplace_back([&, i] {
      const std::string text(1, static_cast<char>('0' + i));
      auto& mine = gui.handled[static_cast<std::size_t>(i)];
      for (int k = 1; k <= sends; ++k) {
        if (wintext_set(11, text.c_str()) == 1 && mine.load() == k) ++seen[static_cast<std::size_t>(i)];
      }
    });
  }
  for (auto& w : workers) w.join();
  wintext_unregister(11);
  for (int i = 0; i < senders; ++i) {
    EXPECT_EQ(gui.handled[static_cast<std::size_t>(i)].load(), sends) << i;
    EXPECT_EQ(seen[static_cast<std::size_t>(i)], sends) << i;
  }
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
