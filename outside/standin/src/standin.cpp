/*
 * Carries out the per-call frame its header declares. A Call points errorprocess's messages at the
 * caller's window while it lives, then closes any files the step left open. STANDIN.CFG is scanned
 * for a FAIL line naming the routine. A lake code is mapped to its directory through
 * ../FORECAST.CFG. All text reaches the window through send and wintext_set.
 */
#include "outside/standin.h"

#include <algorithm>
#include <cstring>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"
#include "wintext.h"

namespace outside::standin {

namespace {

// Reads errorprocess's window handle at each message, so the text goes to whichever window the
// live Call set.
void windowsink(std::string_view text) { send(errorprocess::state.winhandle, text); }

std::string strippedcaps(std::string_view s) { return vorneutil::capsof(vorneutil::trimmed(vorneutil::stripped(s))); }

}  // namespace

void send(int32_t handle, std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  const std::string buffer(text.substr(0, std::min<std::size_t>(n, 254)));
  wintext_set(handle, buffer.c_str());
}

// The first FAIL line naming the routine decides, because the loop returns on it; later lines are
// never read.
std::optional<int32_t> injected(std::string_view routine) {
  basin::File f;
  if (!f.open("STANDIN.CFG", basin::OpenMode::read)) return std::nullopt;
  static const basin::ff::Format i10("(I10)");
  const std::string wanted = strippedcaps(routine);
  std::string line;
  while (f.readline(line) == basin::ReadStatus::ok) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || strippedcaps(line.substr(0, eq)) != "FAIL") continue;
    std::string_view value = std::string_view(line).substr(eq + 1);
    const std::size_t colon = value.find(':');
    if (strippedcaps(value.substr(0, colon)) != wanted) continue;
    // A missing, empty, longer-than-ten or unreadable status falls back to 1. The field is
    // right-aligned into ten columns for the I10 read, so ":4" is read from nine blanks and a 4.
    if (colon == std::string_view::npos) return 1;
    const std::string field(vorneutil::trimmed(vorneutil::stripped(value.substr(colon + 1))));
    int32_t status = 1;
    if (field.empty() || field.size() > 10 || !i10.read(std::string(10 - field.size(), ' ') + field, &status)) {
      return 1;
    }
    return status;
  }
  return std::nullopt;
}

// The error level is reset so that a level left by an earlier call does not carry into this one.
Call::Call(std::string_view routine, int32_t handle) : routine_(routine), handle_(handle) {
  errorprocess::state.winhandle = handle;
  errorprocess::state.errorlevel = 0;
  errorprocess::setsink(&windowsink);
  vorneutil::clearfilesopen();
}

// Files the step left open are closed here, even when the body threw, since the Call lives inside
// guarded's try block.
Call::~Call() {
  vorneutil::closeallfiles();
  errorprocess::state.errorlevel = 0;
}

std::optional<int32_t> Call::injected() {
  const std::optional<int32_t> status = standin::injected(routine_);
  if (!status) return status;
  // A ":0" line gives status 1 with its own message instead of the usual failure message.
  if (*status == 0) {
    message("STANDIN.CFG: FAIL=" + routine_ + ":0 refused: a failure's status is never 0");
    return 1;
  }
  std::string name = strippedcaps(routine_);
  if (!name.empty() && name.back() == '_') name.pop_back();
  message(name + ": failure requested by STANDIN.CFG");
  return status;
}

bool Call::lakedir(const char* lake, int32_t lakelen, std::filesystem::path& dir) {
  fcstutil::setbuild(fcstutil::Build{.numlakes = 13, .cfglinelength = 100});
  fcstutil::readcfgfile("../FORECAST.CFG");
  if (errorprocess::failed()) return false;
  std::string code = lake && lakelen > 0 ? strippedcaps(std::string_view(lake, static_cast<std::size_t>(lakelen))) : "";
  // Padding to 20 keeps the three-character compare in range for short or empty codes.
  code.resize(20, ' ');
  // lakename3 counts from 1 and cfgdirs from 0, so lake k's directory is cfgdirs[k - 1]; a lake
  // whose directory is blank is passed over.
  for (int32_t k = 1; k <= 8; ++k) {
    const std::string& d = fcstutil::state.cfgdirs[static_cast<std::size_t>(k - 1)];
    if (code.compare(0, 3, fcstutil::lakename3[static_cast<std::size_t>(k)]) == 0 && !vorneutil::trimmed(d).empty()) {
      dir = std::filesystem::path(basin::paths::posix(vorneutil::trimmed(d)));
      return true;
    }
  }
  // code still carries its padding here; send drops those trailing blanks.
  message(" No entry in FORECAST.CFG for " + code + "!");
  return false;
}

int32_t Call::finish(const Result& r) {
  if (!r.ok()) message(r.message);
  return r.status;
}

}  // namespace outside::standin
