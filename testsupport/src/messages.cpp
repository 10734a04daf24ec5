/*
 * Test fixtures redirect errorprocess messages into static line lists. MessageCapture resets
 * module state and collects the messages. ThrowingSink records them but throws bad_alloc on the
 * first, and restores the previous sink when it ends.
 */
#include "testsupport/messages.h"

#include "basin/errorprocess.h"
#include "basin/modulestate.h"

#include <new>

namespace testsupport {

namespace {
void capture(std::string_view text) { MessageCapture::lines().emplace_back(text); }
void throwfirst(std::string_view text) {
  ThrowingSink::lines().emplace_back(text);
  // Only the first message throws; later ones are just recorded, so a test can see what follows
  // the failure.
  if (ThrowingSink::lines().size() == 1) throw std::bad_alloc();
}
}  // namespace

std::vector<std::string>& MessageCapture::lines() {
  static std::vector<std::string> captured;
  return captured;
}

std::vector<std::string>& ThrowingSink::lines() {
  static std::vector<std::string> seen;
  return seen;
}

ThrowingSink::ThrowingSink() {
  lines().clear();
  before_ = errorprocess::setsink(&throwfirst);
}

// Putting the saved sink back keeps later tests from hitting throwfirst.
ThrowingSink::~ThrowingSink() { errorprocess::setsink(before_); }

void resetcore() { basin::resetmodulestates(); }

MessageCapture::MessageCapture() {
  resetcore();
  lines().clear();
  errorprocess::setsink(&capture);
}

MessageCapture::~MessageCapture() {
  resetcore();
  lines().clear();
}

}  // namespace testsupport
