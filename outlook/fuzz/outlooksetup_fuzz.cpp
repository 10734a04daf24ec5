// The control files of a lake as the outlook programs check them before
// they read any data: SIMULATE, BSNNM, EBSNNM and AREA.<lake> (the set-up of
// do_sandor and do_brevik), then the output dates of the interval and the
// table of the periods. Byte 0 chooses the file that takes the input, byte
// 1 the interval (bits 0-2), level mode (bit 3), CMS mode (bit 4) and
// Brevik's profile (bit 5); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "basin/errorprocess.h"
#include "outlook/sandr_subs.h"
#include "outlookfuzz.h"

namespace {

namespace ss = sandr_subs;
using errorprocess::failed;

constexpr const char* files[] = {"SIMULATE", "BSNNM", "EBSNNM", "AREA.STC"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t which = data[0] % 4;
  const uint8_t opts = data[1];
  for (std::size_t k = 0; k < 4; ++k) {
    if (k != which) outlookfuzz::put(files[k], outlookfuzz::original(files[k]));
  }
  outlookfuzz::put(files[which], std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

  const bool brevik = (opts & 0x20) != 0;
  outlookfuzz::begin(brevik ? ss::brevikprofile() : ss::sandorprofile());
  auto& s = ss::state;
  s.levelmode = (opts & 0x08) != 0;
  s.docms = (opts & 0x10) != 0;
  const int32_t interval = brevik ? ss::octnovdec : 1 + (opts & 7) % 5;
  s.interval = interval;
  ss::readsimulate();
  if (!failed()) ss::readbsnnm();
  if (!failed()) ss::readebsnnm();
  if (!failed()) ss::readareas();
  if (!failed()) ss::checkstarts();
  if (!failed()) {
    s.dlyotlkstart = s.FcStrt;
    s.dlyotlkend = s.FcEnd;
    ss::outputdates(interval);
  }
  if (!failed() && s.allocate(1)) {
    // The periods' labels and starts, as the tables show them.
    int32_t start = s.OutStart;
    for (int32_t p = 1; p <= s.numperiods && !failed(); ++p) {
      (void)ss::periodlabel(interval, start);
      start = ss::nextperiodstart(interval, start);
    }
  }
  outlookfuzz::end();
  return 0;
}
