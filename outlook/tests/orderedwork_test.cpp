// Work made on several threads and taken in order: every item made once and
// taken once, in order, whatever the threads' speeds; a take that refuses
// stops the work; the threads never wait for each other for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../src/orderedwork.h"

namespace {

using sandr_subs::detail::asmade;
using sandr_subs::detail::awaitcount;
using sandr_subs::detail::countone;
using sandr_subs::detail::inorder;
using sandr_subs::detail::Workers;

struct Slot {
  int32_t item = -1;
  std::vector<int32_t> payload;
};

// Makers slower than the taker, the taker slower than the makers, and both
// with an uneven pace (some items long, most short).
enum class Pace { slowmake, slowtake, uneven };

void pause(int32_t micros) { std::this_thread::sleep_for(std::chrono::microseconds(micros)); }

TEST(OrderedWork, EveryItemMadeOnceAndTakenInOrder) {
  for (const int32_t threads : {1, 2, 3, 8, 17}) {
    for (const Pace pace : {Pace::slowmake, Pace::slowtake, Pace::uneven}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, pace " << static_cast<int>(pace));
      constexpr int32_t count = 400;
      std::vector<std::atomic<int32_t>> makes(count);
      std::vector<int32_t> taken;
      const auto make = [&](int32_t i, Slot& s) {
        makes[static_cast<std::size_t>(i)].fetch_add(1);
        if (pace == Pace::slowmake && i % 7 == 0) pause(200);
        if (pace == Pace::uneven && i % 97 == 0) pause(3000);
        s.item = i;
        s.payload.assign(16, i);
      };
      const auto take = [&](int32_t i, Slot& s) {
        EXPECT_EQ(s.item, i);
        EXPECT_EQ(s.payload, std::vector<int32_t>(16, i));
        if (pace == Pace::slowtake && i % 5 == 0) pause(100);
        taken.push_back(i);
        return true;
      };
      EXPECT_TRUE(inorder<Slot>(count, threads, make, take));
      ASSERT_EQ(taken.size(), static_cast<std::size_t>(count));
      for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(taken[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(makes[static_cast<std::size_t>(i)].load(), 1) << "item " << i;
      }
    }
  }
}

TEST(OrderedWork, ARefusedTakeStopsTheWorkAndTheWorkersCanServeAgain) {
  Workers workers(5);
  for (const int32_t stopat : {0, 3, 250}) {
    SCOPED_TRACE(stopat);
    std::vector<int32_t> taken;
    std::atomic<int32_t> made{0};
    const auto make = [&](int32_t i, Slot& s) {
      made.fetch_add(1);
      s.item = i;
    };
    const auto take = [&](int32_t i, Slot& s) {
      EXPECT_EQ(s.item, i);
      taken.push_back(i);
      return i != stopat;
    };
    EXPECT_FALSE(inorder<Slot>(workers, 1000, make, take));
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(stopat + 1));
    EXPECT_EQ(taken.back(), stopat);
    // Made ahead of the refusal: at most the slots' worth.
    EXPECT_LE(made.load(), stopat + 1 + workers.size() + 2);
  }
  // The same workers take a whole piece of work afterwards.
  int32_t next = 0;
  EXPECT_TRUE(inorder<Slot>(
      workers, 50, [](int32_t i, Slot& s) { s.item = i; },
      [&](int32_t i, Slot& s) { return s.item == i && next++ == i; }));
  EXPECT_EQ(next, 50);
}

// Work taken as it is made: every item made once and taken once, in its
// own slot, with fewer slots than items; an item may wait for earlier ones
// (here every fifth for the three before it, as a window of days waits for
// its years to be read); a refused take stops the taking (no item is made
// twice, none waits for good).
TEST(OrderedWork, EveryItemMadeOnceAndTakenAsMade) {
  for (const int32_t threads : {1, 2, 3, 8, 17}) {
    for (const Pace pace : {Pace::slowmake, Pace::slowtake, Pace::uneven}) {
      for (const int32_t stopat : {-1, 0, 150}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, pace " << static_cast<int>(pace) << ", stop at "
                                        << stopat);
        constexpr int32_t count = 300;
        Workers workers(threads - 1);
        std::vector<std::atomic<int32_t>> makes(count);
        std::vector<std::atomic<int32_t>> done(count);  // per item, 1 once made
        std::vector<int32_t> taken;
        const auto make = [&](int32_t i, Slot& s) {
          makes[static_cast<std::size_t>(i)].fetch_add(1);
          if (i % 5 == 0) {
            for (int32_t j = std::max(0, i - 3); j < i; ++j) awaitcount(done[static_cast<std::size_t>(j)], 1);
          }
          if (pace == Pace::slowmake && i % 7 == 0) pause(200);
          if (pace == Pace::uneven && i % 97 == 0) pause(3000);
          s.item = i;
          s.payload.assign(16, i);
          countone(done[static_cast<std::size_t>(i)], 1);
        };
        const auto take = [&](int32_t i, Slot& s) {
          EXPECT_EQ(s.item, i);
          EXPECT_EQ(s.payload, std::vector<int32_t>(16, i));
          if (pace == Pace::slowtake && i % 5 == 0) pause(100);
          taken.push_back(i);
          return i != stopat;
        };
        const int32_t slots = workers.size() + 1;
        EXPECT_EQ(asmade<Slot>(workers, count, slots, make, take), stopat < 0);
        for (int32_t i = 0; i < count; ++i) {
          const int32_t n = makes[static_cast<std::size_t>(i)].load();
          EXPECT_TRUE(stopat < 0 ? n == 1 : n <= 1) << "item " << i << " made " << n << " times";
        }
        std::vector<int32_t> sorted = taken;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        if (stopat < 0) {
          EXPECT_EQ(taken.size(), static_cast<std::size_t>(count));
        } else {
          EXPECT_EQ(taken.back(), stopat);
        }
      }
    }
  }
}

}  // namespace
