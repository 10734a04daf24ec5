/*
 * Turns status messages into console output and remembers whether the last output left its line
 * open with a carriage return. Successive progress or replace-line messages therefore overwrite
 * one line, while any other output first moves to a fresh line. consolemain joins the arguments
 * into one line, installs the sink, runs the program and closes an open line before returning the
 * program's status.
 */
#include "basin/consolesink.h"

#include <cstdio>

#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/status.h"

namespace errorprocess {

std::string consoletext(std::string_view text) {
  static const basin::ff::Format i3("(I3)");
  static const basin::ff::Format i0("(I0)");
  namespace st = basin::status;

  std::string out(1, ' ');
  const st::Message m = st::parse(text);
  if (m.kind == st::Kind::progress) {
    // The message is a blank-padded text: characters 4 to 6 exist even when
    // the trimmed text ends earlier.
    std::string field(m.rest.substr(0, 3));
    field.resize(3, ' ');
    int32_t percent = 0;
    // A first field of "  7" prints " 7% done"; an unreadable field falls through to the plain
    // text.
    if (i3.read(field, &percent)) {
      out += i0.write(percent);
      out += "% done\r";
      return out;
    }
  } else if (m.kind == st::Kind::replaceline) {
    out += m.rest;
    out += '\r';
    return out;
  } else if (m.kind == st::Kind::statusbar) {
    out += m.rest;
    out += '\n';
    return out;
  }
  out += text;
  out += '\n';
  return out;
}

void consolesink(std::string_view text) {
  std::string out = consoletext(text);
  const bool open = out.back() == '\r';
  if (state.consolelineopen && !open) out.insert(out.begin(), '\n');
  state.consolelineopen = open;
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void endconsoleline() {
  if (!state.consolelineopen) return;
  state.consolelineopen = false;
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

Sink installconsolesink() { return setsink(&consolesink); }

int consolemain(int argc, char** argv, int (*program)(std::string_view line)) {
  basin::nosignalatfilesizelimit();
  std::string line;
  // argv[0] is included as the first word.
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += ' ';
    line += argv[i];
  }
  installconsolesink();
  const int status = program(line);
  endconsoleline();
  return status;
}

}  // namespace errorprocess
