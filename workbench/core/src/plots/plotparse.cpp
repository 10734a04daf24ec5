/*
 * Parses whole text fields into integers and finite reals, splits free-format lines into a given
 * count of numbers, and sends status-bar and progress texts through a sink that may be empty. A
 * Progress is built at the start of a day range, ticked as days are done and finished once.
 */
#include "plots/plotparse.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "basin/status.h"
#include "basin/vorneutil_text.h"
#include "common/strictint.h"

namespace tarv::plotparse {

std::optional<int32_t> toint(std::string_view field) {
  int32_t v = 0;
  if (!detail::strictint(vorneutil::stripped(field, FieldBlanks), v)) return std::nullopt;
  return v;
}

std::optional<double> toreal(std::string_view field) {
  std::string_view s = vorneutil::stripped(field, FieldBlanks);
  // from_chars takes no leading '+', so one is dropped here and a second one is refused. Example:
  // " +1.5e3 " yields 1500, while "1-2" passes the character check but from_chars stops at '-' and
  // the end test refuses it.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  // Only digits, one point, a sign and an exponent: no "inf", "nan" or hex.
  for (char c : s) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E')) {
      return std::nullopt;
    }
  }
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

std::optional<std::vector<double>> freenumbers(std::string_view line, std::size_t count) {
  std::vector<double> out;
  std::size_t i = 0;
  const auto sep = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  // Runs of blanks, tabs and commas count as one separator, so "1,,2" gives two numbers, and
  // anything after the first count numbers is ignored.
  while (out.size() < count) {
    while (i < line.size() && sep(line[i])) ++i;
    if (i >= line.size()) return std::nullopt;
    std::size_t j = i;
    while (j < line.size() && !sep(line[j])) ++j;
    const auto v = toreal(line.substr(i, j - i));
    if (!v) return std::nullopt;
    out.push_back(*v);
    i = j;
  }
  return out;
}

bool startsnocase(std::string_view s, std::string_view word) {
  return s.size() >= word.size() && vorneutil::sametextnocase(s.substr(0, word.size()), word);
}

void send(const StatusSender& sink, const std::string& text) {
  if (sink) sink(text);
}

void statusbar(const StatusSender& sink, std::string_view text) {
  send(sink, basin::status::compose(basin::status::Kind::statusbar, text));
}

void progress(const StatusSender& sink, std::string_view pct) {
  send(sink, basin::status::compose(basin::status::Kind::progress, pct));
}

// With first 1 and last 100, days_ is 100 and step_ is 4 (99/20). The sink is held by reference,
// so it must outlive this object.
Progress::Progress(const StatusSender& sink, int32_t first, int32_t last)
    : sink_(sink), days_(std::max(1, last - first + 1)), step_(std::max(1, (last - first) / 20)) {
  progress(sink_, "000");
}

void Progress::tick(int32_t done) {
  if (done % step_ == 0) {
    // The product is taken in 64 bits; with days_ 100, tick(40) sends "40".
    progress(sink_, std::to_string(static_cast<int64_t>(done) * 100 / days_));
  }
}

void Progress::finish() {
  progress(sink_, "100");
  progress(sink_, "000");
  statusbar(sink_, " ");
}

}  // namespace tarv::plotparse
