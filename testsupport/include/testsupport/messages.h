// Captures what the routines send through passmsg, and resets the module
// state of the core around a test.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// While alive, every passmsg text is appended to lines() instead of being
// printed. The error state and the unit bookkeeping are reset on entry and
// on exit.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  static std::vector<std::string>& lines();
  void clear() { lines().clear(); }
};

// Resets the module states of the core (basin::resetmodulestates).
void resetcore();

}  // namespace testsupport
