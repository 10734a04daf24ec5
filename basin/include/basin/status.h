// The status vocabulary: the markers that open a status message and tell its
// receiver what to do with the rest. A message is a marker message when its
// first and third characters are "~"; the second is the command, compared
// without regard to case. Any other text (one or two characters included) is
// a plain line.
//
//   marker  kind            effect on the status window
//   "~^~"   replaceline     the log's last line becomes the rest
//   "~-~"   dropline        the last line is deleted, the new last replaced
//   "~%~"   progress        the rest, an integer, is the progress position
//   "~!~"   errordialog     an error dialog shows the rest
//   "~T~"   caption         the main window's caption names the rest
//   "~B~"   statusbar       the status bar shows the rest
//   "~P~"   lakeprocessing  the lake named by the rest is being processed
//   "~D~"   lakedone        ... is done
//   "~E~"   lakefailed      ... has failed
//   "~&~", "~*~"  inert     accepted, no effect
//   any other command       unknown: dropped
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "basin/vorneutil_text.h"

namespace basin::status {

enum class Kind {
  plain,
  replaceline,
  dropline,
  progress,
  errordialog,
  caption,
  statusbar,
  lakeprocessing,
  lakedone,
  lakefailed,
  inert,
  unknown,
};

// Length of every marker.
inline constexpr std::size_t markerlength = 3;

// The kinds that have a marker, with it.
struct Marker {
  Kind kind;
  std::string_view text;
};
inline constexpr std::array<Marker, 9> markers{{
    {Kind::replaceline, "~^~"},
    {Kind::dropline, "~-~"},
    {Kind::progress, "~%~"},
    {Kind::errordialog, "~!~"},
    {Kind::caption, "~T~"},
    {Kind::statusbar, "~B~"},
    {Kind::lakeprocessing, "~P~"},
    {Kind::lakedone, "~D~"},
    {Kind::lakefailed, "~E~"},
}};

// The marker of a kind; empty for plain, inert and unknown.
constexpr std::string_view marker(Kind k) {
  for (const Marker& m : markers) {
    if (m.kind == k) return m.text;
  }
  return {};
}

// The kind of a command character (either case for the letters).
constexpr Kind kindofcommand(char c) {
  if (c == '&' || c == '*') return Kind::inert;
  const char upper = vorneutil::capchar(c);
  for (const Marker& m : markers) {
    if (m.text[1] == upper) return m.kind;
  }
  return Kind::unknown;
}

struct Message {
  Kind kind = Kind::plain;
  char command = 0;           // the second character of a marker message, as sent
  std::string_view rest;      // after the marker; the whole text of a plain line
};

// Splits a status message into its marker and the rest (a view into text).
constexpr Message parse(std::string_view text) {
  if (text.size() >= markerlength && text[0] == '~' && text[2] == '~') {
    return {kindofcommand(text[1]), text[1], text.substr(markerlength)};
  }
  return {Kind::plain, 0, text};
}

// The message of a kind: its marker followed by rest (rest alone for plain,
// inert and unknown).
inline std::string compose(Kind k, std::string_view rest) {
  std::string out(marker(k));
  out += rest;
  return out;
}

}  // namespace basin::status
