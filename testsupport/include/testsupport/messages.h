// Captures what the routines send through passmsg, and resets the module
// state of the core around a test.
#pragma once

#include <string>
#include <string_view>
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

// While alive, passmsg keeps every text in lines() and throws std::bad_alloc
// as it is handed the first: an exception from deep inside a program, for
// tests of how the program ends. The sink before it comes back at the end.
class ThrowingSink {
 public:
  ThrowingSink();
  ~ThrowingSink();
  ThrowingSink(const ThrowingSink&) = delete;
  ThrowingSink& operator=(const ThrowingSink&) = delete;

  static std::vector<std::string>& lines();

 private:
  void (*before_)(std::string_view) = nullptr;
};

// Resets the module states of the core (basin::resetmodulestates).
void resetcore();

}  // namespace testsupport
