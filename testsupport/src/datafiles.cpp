/*
 * Writes the binary data files and the AREA text file that the chain's tests set up. The two data
 * writers fill a basin::datafiles header, take the last day from the number of whole days in the
 * values unless one is given, and throw std::invalid_argument when the bytes cannot be built.
 * Every file goes out through writefile.
 */
#include "testsupport/datafiles.h"

#include <stdexcept>

#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "testsupport/tempdir.h"

namespace testsupport {

namespace df = basin::datafiles;

void writeintfile(const std::filesystem::path& p, df::Kind kind, int32_t first,
                  std::span<const int16_t> raw, const IntHeader& header) {
  const auto n = static_cast<std::size_t>(df::nvalues(kind));
  df::Header h;
  h.h = header.h;
  h.first = first;
  h.factor = header.factor;
  // The last day defaults to the number of whole days: 9 values of a kind with 3 a day give first
  // + 2.
  h.last = header.last.value_or(first + static_cast<int32_t>(raw.size() / n) - 1);
  std::string bytes;
  if (!df::filebytes(kind, h, raw, bytes)) throw std::invalid_argument("writeintfile: not whole days of an integer kind");
  writefile(p, bytes);
}

void writeevapfile(const std::filesystem::path& p, int32_t first, std::span<const float> values,
                   std::optional<int32_t> last) {
  df::Header h;
  h.first = first;
  // 16 values a day, so 32 values from day 100 end on day 101.
  h.last = last.value_or(first + static_cast<int32_t>(values.size() / 16) - 1);
  std::string bytes;
  if (!df::filebytes(df::Kind::zsevap, h, values, bytes)) throw std::invalid_argument("writeevapfile: incomplete day");
  writefile(p, bytes);
}

void writeareafile(const std::filesystem::path& p, std::span<const float> areas) {
  static const basin::ff::Format line{std::string(df::areaformat)};
  std::string text;
  // One formatted line per area, each ending in CRLF.
  for (float a : areas) {
    text += line.write(a);
    text += "\r\n";
  }
  writefile(p, text);
}

}  // namespace testsupport
