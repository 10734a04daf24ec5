/*
 * Checks that WindowMessages delivers a message only to a handle still registered, reports
 * delivery through SendMessage's result, and hands out handles that only rise, even after a
 * removal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarv/common/mytypes.h"
#include "tarv/runtime/windowmessages.h"

namespace {

TEST(WindowMessages, DeliveredByHandleAndLostOnZeroOrAClosedWindow) {
  tarv::WindowMessages wm;
  std::vector<std::string> got;
  const int32_t stn = wm.add([&](int m, std::intptr_t w, std::intptr_t l) {
    got.push_back("stn " + std::to_string(m) + " " + std::to_string(w) + " " + std::to_string(l));
  });
  int32_t fcst = 0;
  fcst = wm.add([&](int m, std::intptr_t, std::intptr_t) {
    got.push_back("fcst " + std::to_string(m));
    wm.remove(fcst);  // a page that closes itself while handling
  });
  EXPECT_NE(stn, 0);
  EXPECT_NE(fcst, stn);
  EXPECT_TRUE(wm.SendMessage(fcst, tarv::WM_NEWCFGFILE));
  EXPECT_TRUE(wm.SendMessage(stn, tarv::WM_NEWCFGFILE));
  // fcst removed itself during its first delivery, so this send finds no window and its handler is
  // not called again.
  EXPECT_FALSE(wm.SendMessage(fcst, tarv::WM_NEWCFGFILE));
  EXPECT_FALSE(wm.SendMessage(0, tarv::WM_NEWCFGFILE));
  wm.remove(stn);
  EXPECT_FALSE(wm.SendMessage(stn, tarv::WM_DISABLEMENU));
  // Only the two delivered sends appear, in call order; the three refused sends added nothing.
  EXPECT_EQ(got, (std::vector<std::string>{"fcst 2025", "stn 2025 0 1"}));
}

TEST(WindowMessages, HandlesAreNeverReused) {
  tarv::WindowMessages wm;
  const int32_t a = wm.add(nullptr);
  wm.remove(a);
  // Removing a does not free its handle for reuse, so b must come out larger than a.
  const int32_t b = wm.add(nullptr);
  const int32_t c = tarv::newwindowhandle();
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

}  // namespace
