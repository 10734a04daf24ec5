// Text fields of the plot readers: whole-field numbers (blanks around them
// allowed, nothing else) and the status texts of a reader's progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/plots/plothist.h"

namespace tarv::plotparse {

// What surrounds a field: blanks and tabs (vorneutil::stripped(s, FieldBlanks)).
inline constexpr std::string_view FieldBlanks = " \t";

// The field as a whole integer or real number; nothing for an empty field,
// letters, a second number or a value out of range.
std::optional<int32_t> toint(std::string_view field);
std::optional<double> toreal(std::string_view field);

// The blank-separated numbers of a line read in free format (commas also
// separate); nothing when one of the first count items is not a number or
// the line holds fewer.
std::optional<std::vector<double>> freenumbers(std::string_view line, std::size_t count);

// s begins with word, compared without regard to case.
bool startsnocase(std::string_view s, std::string_view word);

// Progress of a reader over a range of days: "~%~000" at the start, the
// percentage whenever the days done are a multiple of the step (a twentieth
// of the range, at least 1), and "~%~100", "~%~000", "~B~ " at the end.
class Progress {
 public:
  Progress(const StatusSender& sink, int32_t first, int32_t last);
  void tick(int32_t done);
  void finish();

 private:
  const StatusSender& sink_;
  int32_t days_;
  int32_t step_;
};

void send(const StatusSender& sink, const std::string& text);
void statusbar(const StatusSender& sink, std::string_view text);  // "~B~" + text
void progress(const StatusSender& sink, std::string_view pct);     // "~%~" + pct

}  // namespace tarv::plotparse
