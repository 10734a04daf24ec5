// The console message sink with progress and status markers, beside the
// plain sink of errorprocess; Sandor, Brevik and Gormet install it.
//
// passmsg hands it errormessage without trailing blanks; it prints, after one
// blank:
//   "~%~nnn"  (nnn read as an integer, blanks ignored, all blanks 0): the
//             number without leading zeros, "% done" and a carriage return;
//             when the three characters are no number, the text as a line;
//   "~^~text" the text after the marker and a carriage return;
//   "~B~text" the text after the marker (a status line) and a line end;
//   anything else the text and a line end.
// A carriage return leaves the cursor at the start of the line, so the next
// progress or "~^~" text overwrites it (a shorter text leaves the end of the
// longer one visible); any other line first ends that open line, and so
// does endconsoleline, which a program calls before it exits, so that
// neither a line nor the shell's prompt lands on a progress line.
#pragma once

#include <string>
#include <string_view>

#include "basin/errorprocess.h"

namespace errorprocess {

// The bytes the console receives for one message, on a fresh line.
std::string consoletext(std::string_view text);

// Writes consoletext(text) to standard output and flushes it, after a line
// end when the previous text left its line open.
void consolesink(std::string_view text);

// Ends a line that a progress or "~^~" text left open; nothing otherwise.
void endconsoleline();

// Makes consolesink the sink of passmsg; returns the sink it replaces.
Sink installconsolesink();

// The main program of a console program that sees its command line as one
// text, its own path first (the arguments joined by single blanks): runs
// program(line) with the console sink installed, ends an open line and
// returns program's exit status.
int consolemain(int argc, char** argv, int (*program)(std::string_view line));

}  // namespace errorprocess
