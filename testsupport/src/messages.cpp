#include "testsupport/messages.h"

#include "basin/errorprocess.h"
#include "basin/modulestate.h"

namespace testsupport {

namespace {
void capture(std::string_view text) { MessageCapture::lines().emplace_back(text); }
}  // namespace

std::vector<std::string>& MessageCapture::lines() {
  static std::vector<std::string> captured;
  return captured;
}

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
