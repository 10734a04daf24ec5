// The program's window without widgets, for the shell's tests: what it is
// asked to show is kept, a close request goes to the program as the
// window's close button sends it, and its timers are calls that fall due,
// made between the events of a headless GUI thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/runtime/guithread.h"
#include "tarv/shell/program.h"

namespace shelltest {

class HeadlessWindow final : public tarv::ProgramWindow, public tarv::CallLater {
 public:
  using Clock = std::chrono::steady_clock;

  tarv::EventQueue gui;
  tarv::Program* program = nullptr;
  // What the program asked of the window.
  std::optional<tarv::TPlacement> placed;
  std::vector<tarv::TMyActiveWindow> opened;
  std::string caption;
  bool hidden = false;
  // The placement the window reports (the user's moves).
  tarv::TPlacement now;

  void ShowLog(const std::vector<std::string>&, std::size_t) override {}
  void ShowStatus(int, std::string_view) override {}
  void SetCaption(std::string_view c) override { caption = std::string(c); }
  void Place(const tarv::TPlacement& p) override {
    placed = p;
    now = p;
  }
  tarv::TPlacement Placement() const override { return now; }
  void PageOpened(tarv::TMyActiveWindow k) override { opened.push_back(k); }
  void Hide() override { hidden = true; }
  void RequestClose() override { program->CloseQuery(); }
  void After(int ms, std::function<void()> fn) override {
    due_.emplace(Clock::now() + std::chrono::milliseconds(ms), std::move(fn));
  }

  // The events and the calls that fall due until done holds; false when
  // the deadline came first.
  bool rununtil(const std::function<bool()>& done, Clock::duration limit = std::chrono::seconds(120)) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() >= deadline) return false;
      if (!due_.empty() && due_.begin()->first <= Clock::now()) {
        std::function<void()> call = std::move(due_.begin()->second);
        due_.erase(due_.begin());
        call();
        continue;
      }
      const Clock::time_point until =
          std::min(deadline, due_.empty() ? Clock::now() + std::chrono::milliseconds(10) : due_.begin()->first);
      gui.rununtil([&] { return done() || Clock::now() >= until; });
    }
    return true;
  }

 private:
  std::multimap<Clock::time_point, std::function<void()>> due_;
};

}  // namespace shelltest
