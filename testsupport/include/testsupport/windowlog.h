// Collects the window texts that a library sends to one window handle.
// Header only: for targets that link libwintext.so (testsupport itself does
// not).
#pragma once

#include <string>
#include <vector>

#include "wintext.h"

namespace testsupport {

class WindowLog {
 public:
  explicit WindowLog(int32_t handle = 4711) : handle_(handle) {
    wintext_register(handle_, &WindowLog::receive, this);
  }
  ~WindowLog() { wintext_unregister(handle_); }
  WindowLog(const WindowLog&) = delete;
  WindowLog& operator=(const WindowLog&) = delete;

  int32_t handle() const { return handle_; }
  std::vector<std::string>& texts() { return texts_; }

 private:
  static void receive(void* user, const char* text) {
    static_cast<WindowLog*>(user)->texts_.emplace_back(text);
  }
  int32_t handle_;
  std::vector<std::string> texts_;
};

}  // namespace testsupport
