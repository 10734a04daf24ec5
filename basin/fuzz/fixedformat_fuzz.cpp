// Feeds arbitrary records to the fixed-width reader (and what it read back
// to the writer) with the formats the system reads its files with, and
// arbitrary format texts to the format compiler.
//
// Input: byte 1 chooses a format of the table (or, past its end, the
// compiler: the rest of the input up to the first line end is a format
// text); the rest is the records, one a line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "basin/fixedformat.h"
#include "testsupport/fuzzing.h"

namespace {

using basin::ff::Format;

// Formats of the readers of outside files (FORECAST.CFG, SIMULATE, the basin
// headers, the CGL tables, station files, the outlook inputs).
const std::array<const char*, 26> layouts{
    "(2I3, I5)",         "(2I3, A4, 1X, A1)",   "(3X, I3)",          "(I3)",
    "(I4)",              "(I5)",                "(2I3)",             "(I4, 2I2, 12F8.0)",
    "(I4, 12F8.0)",      "(E13.6E2)",           "(I4, 2I3, 4F7.2)",  "(A10, I5, 10F8.2)",
    "(2I3, I5, 6F8.4)",  "(2I2.2, I4, 5E13.6E2)", "(9X, 9E13.6E2)",  "(5X,3(F8.2,1X))",
    "(F10.6)",           "(A3, 8X)",            "(2X,A3,A)",         "(7X, 9F8.0)",
    "(45X, I5)",         "(4F8.2, 5X, I2, '/', I4)", "(5X, I5, 2I3)", "(2I3, I5, 4I4)",
    "(A4, I5, 2I3, 2X, 'YR MO DY')", "(/I2)"};

std::vector<std::string_view> records(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty() && out.size() < 8) {
    const std::size_t nl = text.find('\n');
    out.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  if (out.empty()) out.emplace_back();
  return out;
}

void exercise(const Format& fmt, std::string_view text) {
  const std::vector<std::string_view> recs = records(text);
  const std::span<const std::string_view> r(recs);

  std::array<int32_t, 4> i{};
  std::array<float, 12> f{};
  fmt.read(r, &i[0], &i[1], &i[2], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8],
           &f[9], &f[10], &f[11]);
  std::string out = fmt.write(i[0], i[1], i[2], f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7],
                              f[8], f[9], f[10], f[11]);
  fmt.read(records(out), &i[0], &i[1], &i[2], &f[0], &f[1]);

  std::array<double, 6> d{};
  fmt.read(r, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5]);
  out = fmt.write(d[0], d[1], d[2], d[3], d[4], d[5]);

  std::string s1;
  std::string s2;
  int16_t h = 0;
  int64_t g = 0;
  fmt.read(r, &s1, &h, &g, &s2, &i[3], &f[0]);
  out = fmt.write(s1, h, g, s2, i[3], f[0]);
  fmt.read(r, &i[0], &s1, &s2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t which = data[0];
  const std::string_view rest = testsupport::fuzz::text(data + 1, size - 1);
  if (which < layouts.size()) {
    static const std::vector<Format> compiled = [] {
      std::vector<Format> v;
      for (const char* l : layouts) v.emplace_back(l);
      return v;
    }();
    exercise(compiled[which], rest);
    return 0;
  }
  // The compiler alone: a format text is a constant of the code, so only
  // its compilation is tried here (a repeat count may be any size).
  const std::string_view spec = rest.substr(0, rest.find('\n'));
  try {
    const Format fmt(spec);
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
