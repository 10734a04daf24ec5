#include "testsupport/datafiles.h"

#include <stdexcept>

#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "testsupport/tempdir.h"

namespace testsupport {

namespace df = basin::datafiles;

void writeintfile(const std::filesystem::path& p, df::Kind kind, int32_t first,
                  std::span<const int16_t> raw, const IntHeader& header) {
  if (df::isevap(kind)) throw std::invalid_argument("writeintfile: not an integer kind");
  const std::size_t L = df::reclen(kind);
  const auto n = static_cast<std::size_t>(df::nvalues(kind));
  if (raw.size() % n != 0) throw std::invalid_argument("writeintfile: incomplete day");
  const auto days = static_cast<int32_t>(raw.size() / n);
  std::string bytes((2 + raw.size() / n) * L, '\0');
  basin::putle<int16_t>(bytes.data(), df::hoff_h, header.h);
  basin::putle<int32_t>(bytes.data(), df::hoff_first, first);
  if (kind == df::Kind::sum) basin::putle<int16_t>(bytes.data(), df::hoff_factor, header.factor);
  basin::putle<int32_t>(bytes.data() + L, df::hoff_last, header.last.value_or(first + days - 1));
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const std::size_t rec = 2 + i / n;
    basin::putle<int16_t>(bytes.data() + rec * L, df::valueoffset(kind, static_cast<int>(i % n)),
                          raw[i]);
  }
  writefile(p, bytes);
}

void writeevapfile(const std::filesystem::path& p, int32_t first, std::span<const float> values,
                   std::optional<int32_t> last) {
  constexpr std::size_t L = 64;
  if (values.size() % 16 != 0) throw std::invalid_argument("writeevapfile: incomplete day");
  const auto days = static_cast<int32_t>(values.size() / 16);
  std::string bytes((1 + values.size() / 16) * L, '\0');
  basin::putle<int32_t>(bytes.data(), df::eoff_first, first);
  basin::putle<int32_t>(bytes.data(), df::eoff_last, last.value_or(first + days - 1));
  for (std::size_t i = 0; i < values.size(); ++i) {
    basin::putle<float>(bytes.data() + (1 + i / 16) * L, (i % 16) * 4, values[i]);
  }
  writefile(p, bytes);
}

void writeareafile(const std::filesystem::path& p, std::span<const float> areas) {
  static const basin::ff::Format line{std::string(df::areaformat)};
  std::string text;
  for (float a : areas) {
    text += line.write(a);
    text += "\r\n";
  }
  writefile(p, text);
}

}  // namespace testsupport
