// The console message sink with progress and status markers, beside the
// plain sink of errorprocess; Sandor and Gormet install it.
//
// passmsg hands it errormessage without trailing blanks; it prints, after one
// blank:
//   "~%~nnn"  (nnn read as an integer, blanks ignored, all blanks 0): the
//             number without leading zeros, "% done" and a carriage return;
//             when the three characters are no number, the text as a line;
//   "~^~text" the text after the marker and a carriage return;
//   anything else (a "~B~" text too) the text and a line end.
// A carriage return leaves the cursor at the start of the line, so the next
// text overwrites it; a shorter text leaves the end of the longer one visible.
#pragma once

#include <string>
#include <string_view>

#include "basin/errorprocess.h"

namespace errorprocess {

// The bytes the console receives for one message.
std::string consoletext(std::string_view text);

// Writes consoletext(text) to standard output and flushes it.
void consolesink(std::string_view text);

// Makes consolesink the sink of passmsg; returns the sink it replaces.
Sink installconsolesink();

}  // namespace errorprocess
