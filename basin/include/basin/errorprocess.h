// Module errorprocess: the shared error state and the message sink.
//
// A routine that fails writes its message into errormessage, calls passmsg and
// sets errorlevel; every caller tests errorlevel after each call and gives up,
// usually after sending its traceback line. Nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace errorprocess {

inline constexpr std::size_t messagelength = 255;

// Values of errorlevel besides 0 (no error) and 1 (a routine failed).
inline constexpr int32_t cancelrequested = -99;
inline constexpr int32_t runterminated = 9999;

// Receives the text of errormessage without its trailing blanks.
using Sink = void (*)(std::string_view text);

struct State {
  int32_t errorlevel = 0;
  std::string errormessage;  // at most messagelength characters
  int32_t winhandle = 0;
  Sink sink = nullptr;       // nullptr: the plain console sink
  // The console sink's last text ended with a carriage return: the line is
  // still open and gets its line end before any other line and at exit.
  bool consolelineopen = false;
  void reset();              // error state cleared, plain sink
};

extern State state;

// Emits errormessage through the installed sink; changes nothing.
void passmsg();

// The plain console sink: one line on standard output, a blank, the text.
void plainsink(std::string_view text);

// Installs a sink (nullptr restores the plain one) and returns the previous.
Sink setsink(Sink sink);

// errormessage = text (cut at 255 characters).
void setmessage(std::string_view text);

// setmessage, passmsg, errorlevel = level.
void report(std::string_view text, int32_t level = 1);

// "[traceback] : " + name through passmsg; errorlevel unchanged.
void traceback(std::string_view name);

// Inside a catch block: the text that tells the exception being handled,
// "Out of memory" (std::bad_alloc) or "Internal failure: " and its text
// ("Internal failure" when it has none). It touches no state: the
// workbench's steps and the stand-ins' frames tell their failures with it
// too. Only std::bad_alloc leaves it (a text of a message that does not fit
// in memory either).
std::string exceptiontext();

// Inside a catch block: reports the exception being handled as a failure,
// prefix + exceptiontext(). Should the message itself fail, errorlevel
// still becomes 1.
void reportexception(std::string_view prefix) noexcept;

// The end of a program that an exception escaped (Sandor, Brevik, Gormet,
// Ketlin), in the handler: the program ends as at any failure. The
// exception is reported (reportexception(prefix)), the program's own
// failure end runs, failureend(name) (its traceback line name, and
// ERROR.INT where the program writes one), and every file on a unit is
// closed. Nothing thrown leaves it: should the failure end itself throw,
// errorlevel is still 1. Returns the exit code, 1.
int exceptionend(std::string_view prefix, void (*failureend)(std::string_view name), std::string_view name) noexcept;

inline bool failed() { return state.errorlevel != 0; }

}  // namespace errorprocess
