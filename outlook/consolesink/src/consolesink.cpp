/*
 * Turns message texts into console lines and installs that as the error-process sink. A text
 * opening with the progress marker becomes a blank, the percentage and "% done" ending in a
 * carriage return, so the next one overwrites it. A status-marked text is printed after a blank,
 * also ending in a carriage return. Any other text gets a leading blank and a newline.
 */
#include "outlook/consolesink.h"

#include <cstdio>

#include "basin/fixedformat.h"

namespace outlook {

namespace {
constexpr std::string_view progressmarker = "~%~";
constexpr std::string_view statusmarker = "~^~";
}  // namespace

std::string consoletext(std::string_view text) {
  static const basin::ff::Format i3("(I3)");
  static const basin::ff::Format i0("(I0)");

  std::string out(1, ' ');
  if (text.starts_with(progressmarker)) {
    // The message is a blank-padded text: characters 4 to 6 exist even when
    // the trimmed text ends earlier.
    std::string field(text.substr(progressmarker.size(), 3));
    field.resize(3, ' ');
    int32_t percent = 0;
    // If the three characters do not read as an integer, the text falls through and is printed
    // whole, marker included, with a newline.
    if (i3.read(field, &percent)) {
      out += i0.write(percent);
      out += "% done\r";
      return out;
    }
  } else if (text.starts_with(statusmarker)) {
    out += text.substr(statusmarker.size());
    out += '\r';
    return out;
  }
  out += text;
  out += '\n';
  return out;
}

void consolesink(std::string_view text) {
  const std::string out = consoletext(text);
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Flushing on each message keeps carriage-return progress lines visible immediately.
  std::fflush(stdout);
}

errorprocess::Sink installconsolesink() { return errorprocess::setsink(&consolesink); }

}  // namespace outlook
