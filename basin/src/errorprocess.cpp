/*
 * Holds the process-wide error state and routes messages. report keeps the text cut to
 * messagelength and hands its trimmed form to the installed sink, or to a plain stdout writer when
 * none is set; only then does it set errorlevel. The exception helpers turn the exception being
 * handled into a message and catch everything themselves, so they can run in a program's last
 * catch block.
 */
#include "basin/errorprocess.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "basin/vorneutil_files.h"
#include "basin/vorneutil_text.h"

namespace errorprocess {

State state;

void State::reset() {
  errorlevel = 0;
  errormessage.clear();
  winhandle = 0;
  sink = nullptr;
  consolelineopen = false;
}

void plainsink(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line += ' ';
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void passmsg() {
  const std::string_view text = vorneutil::trimmed(state.errormessage);
  if (state.sink) {
    state.sink(text);
  } else {
    plainsink(text);
  }
}

Sink setsink(Sink sink) {
  Sink old = state.sink;
  state.sink = sink;
  return old;
}

void setmessage(std::string_view text) {
  state.errormessage.assign(text.substr(0, messagelength));
}

void report(std::string_view text, int32_t level) {
  setmessage(text);
  passmsg();
  state.errorlevel = level;
}

std::string exceptiontext() {
  // This is only valid inside a catch handler: rethrowing with no exception in flight calls
  // std::terminate.
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return std::string("Internal failure: ") + e.what();
  } catch (...) {
    return "Internal failure";
  }
}

void reportexception(std::string_view prefix) noexcept {
  // The level is set first so that it holds even if building or sending the message throws.
  state.errorlevel = 1;
  try {
    report(std::string(prefix) + exceptiontext());
  } catch (...) {
    state.errorlevel = 1;
  }
}

int exceptionend(std::string_view prefix, void (*failureend)(std::string_view name), std::string_view name) noexcept {
  reportexception(prefix);
  try {
    failureend(name);
  } catch (...) {
    // The exit code still tells.
    state.errorlevel = 1;
  }
  try {
    vorneutil::closeallfiles();
  } catch (...) {
    // What the files held is left to the program's exit.
  }
  // This is always 1, for use as the exit status.
  return 1;
}

void traceback(std::string_view name) {
  std::string line = "[traceback] : ";
  line += name;
  setmessage(line);
  passmsg();
}

}  // namespace errorprocess
