#include "testsupport/messages.h"

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"

namespace testsupport {

namespace {
void capture(std::string_view text) { MessageCapture::lines().emplace_back(text); }
}  // namespace

std::vector<std::string>& MessageCapture::lines() {
  static std::vector<std::string> captured;
  return captured;
}

void resetcore() {
  errorprocess::state.reset();
  vorneutil::units.reset();
  fcstutil::state.reset();
  readdata::state.reset();
}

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
