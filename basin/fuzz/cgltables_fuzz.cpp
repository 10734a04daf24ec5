// Feeds arbitrary bytes to the readers of the CGL value tables (day,
// quarter-month and month tables) and of a daily lake-level file.
//
// Input: byte 1 chooses the reader, bytes 2-3 the day (or quarter), 4-5
// the month, 6-9 the year (or for the level reader the day's sequence
// number, as an offset from the file's first day when bit 7 of byte 1 is
// set); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "testsupport/fuzzing.h"
#include "testsupport/messages.h"

namespace {
void quiet(std::string_view) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  testsupport::fuzz::Picker pick(testsupport::fuzz::text(data, size));
  const uint8_t which = pick.byte();
  const int32_t day = pick.i16();
  const int32_t month = pick.i16();
  int32_t year = pick.i32();
  const std::string_view file = pick.rest();
  auto& scratch = testsupport::fuzz::Scratch::get();
  scratch.put("TABLE.CGL", file);
  const std::string path = scratch.dir() + "TABLE.CGL";

  testsupport::resetcore();
  errorprocess::setsink(&quiet);
  float value = 0.0f;
  switch (which % 4) {
    case 0:
      fcstutil::readcglday(path, day, month, year, value);
      break;
    case 1:
      fcstutil::readcglqtr(path, month, day, year, value);
      break;
    case 2:
      fcstutil::readcglmon(path, month, year, value);
      break;
    default:
      if ((which & 0x80) && file.size() >= 4) {
        year = static_cast<int32_t>(static_cast<int64_t>(basin::getle<int32_t>(file.data(), 0)) +
                                    static_cast<uint8_t>(year));
      }
      fcstutil::readlevel(path, year, value);
      break;
  }
  testsupport::resetcore();
  return 0;
}
