// Seeds of the cgltables target: a day, a quarter-month and a month table
// written with their layouts, and a daily lake-level file.
#include <cstdint>
#include <string>
#include <vector>

#include "basin/fixedformat.h"
#include "testsupport/fuzzing.h"
#include "testsupport/levelfiles.h"
#include "testsupport/tempdir.h"

namespace {

// Builds the 9-byte prefix the cgltables target picks apart: byte 0 chooses the reader, byte 1
// holds the day, byte 3 the month and bytes 5-8 the year, low byte first. Only the low byte of day
// and month is set, so values up to 255 pass unchanged.
std::string head(int which, int32_t day, int32_t month, int32_t year) {
  std::string h(9, '\0');
  h[0] = static_cast<char>(which);
  h[1] = static_cast<char>(day & 0xff);
  h[3] = static_cast<char>(month & 0xff);
  for (int k = 0; k < 4; ++k) h[5 + k] = static_cast<char>((year >> (8 * k)) & 0xff);
  return h;
}

}  // namespace

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  static const basin::ff::Format daylayout("(I4, 2I2, 12F8.0)");
  static const basin::ff::Format monthlayout("(I4, 12F8.0)");
  std::vector<std::string> days;
  std::vector<std::string> months;
  // Twelve records, months 1 to 3 with quarters 1 to 4 each. The day and qtr seeds share them and
  // look up day 9 of month 2 and quarter 3 of month 3 in 2026.
  for (int32_t m = 1; m <= 3; ++m) {
    for (int32_t q = 1; q <= 4; ++q) {
      days.push_back(daylayout.write(2026, m, q, 1.0 * m, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, -1.5,
                                     1e4, 0.25, 12.0));
    }
  }
  for (int32_t y = 2024; y <= 2026; ++y) {
    months.push_back(monthlayout.write(y, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5,
                                       12.5));
  }
  // The level seed's byte 0x83 gives 0x83 % 4 = 3, the level reader, and its bit 7 makes year 2 an
  // offset, so day 730426 + 2 is asked of these five values.
  const std::vector<float> levels{183.25f, 183.5f, -99.99f, 183.75f, 184.0f};
  return {
      {"day", head(0, 9, 2, 2026) + testsupport::crlf(days)},
      {"qtr", head(1, 3, 3, 2026) + testsupport::crlf(days)},
      {"month", head(2, 0, 7, 2025) + testsupport::crlf(months)},
      {"level", head(0x83, 0, 0, 2) + testsupport::dlylevbytes(730426, levels)},
  };
}
