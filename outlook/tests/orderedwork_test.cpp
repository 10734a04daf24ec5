// Work made on several threads and taken in order: every item made once and
// taken once, in order, whatever the threads' speeds; a take that refuses
// stops the work; a make that throws ends it on the calling thread; the
// threads never wait for each other for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "../src/orderedwork.h"

namespace {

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
    EXPECT_LE(made.load(), stopat + 4 * workers.size());
  }
  // The same workers take a whole piece of work afterwards.
  int32_t next = 0;
  EXPECT_TRUE(inorder<Slot>(
      workers, 50, [](int32_t i, Slot& s) { s.item = i; },
      [&](int32_t i, Slot& s) { return s.item == i && next++ == i; }));
  EXPECT_EQ(next, 50);
}

// An exception of a make on a worker reaches the calling thread when its
// item is to be taken (the items before it taken, none after it), and only
// after every item handed out has ended: none runs on into slots that are
// gone. The workers serve again afterwards.
TEST(OrderedWork, AMakesExceptionReachesTheCallerAfterEveryItemHandedOutEnded) {
  Workers workers(4);
  for (const int32_t failat : {0, 1, 37}) {
    SCOPED_TRACE(failat);
    std::atomic<int32_t> running{0};
    std::atomic<int32_t> thrown{-1};  // the item whose make threw
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int32_t> taken;
    // The first item from failat on that a worker makes throws.
    const auto make = [&](int32_t i, Slot& s) {
      running.fetch_add(1);
      int32_t none = -1;
      if (i >= failat && std::this_thread::get_id() != caller && thrown.compare_exchange_strong(none, i)) {
        running.fetch_sub(1);
        throw std::bad_alloc();
      }
      pause(i % 3 == 0 ? 2000 : 50);
      s.item = i;
      running.fetch_sub(1);
    };
    const auto take = [&](int32_t i, Slot& s) {
      EXPECT_EQ(s.item, i);
      taken.push_back(i);
      return true;
    };
    EXPECT_THROW(inorder<Slot>(workers, 200, make, take), std::bad_alloc);
    EXPECT_EQ(running.load(), 0);
    ASSERT_GE(thrown.load(), failat);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(thrown.load()));
    for (int32_t i = 0; i < thrown.load(); ++i) EXPECT_EQ(taken[static_cast<std::size_t>(i)], i);
  }
  int32_t next = 0;
  EXPECT_TRUE(inorder<Slot>(
      workers, 50, [](int32_t i, Slot& s) { s.item = i; },
      [&](int32_t i, Slot& s) { return s.item == i && next++ == i; }));
  EXPECT_EQ(next, 50);
}

}  // namespace
