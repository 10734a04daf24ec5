// The exported entry points, their common start and end, and the window-text
// message sink.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "basin/basinheader.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/paths.h"
#include "descriptor.h"
#include "entry.h"
#include "kelvad2.h"
#include "wintext.h"

namespace kelvad2 {

// routine       body                                    source unit           messages    traceback
const std::array<EntryPoint, 9> entrypoints{{
    {"datename_", [](const Call& c, int32_t& st) { do_datename(st, c.handle, c.lake, c.lakelen); },
     "datenamemain.cpp", "DATENAME", "DO_DateName..."},
    {"cpffsrom_", [](const Call& c, int32_t& st) { do_cpffsrom(c.mode, st, c.handle, c.lake, c.lakelen); },
     "cpfsr_main.cpp", "CPFFSROM", "DO_CPFFSROM..."},
    {"elmpout1_", [](const Call& c, int32_t& st) { do_elmp1(st, c.handle, c.lake, c.lakelen); },
     "elmpout1_main.cpp", "ELMPOUT1", "DO_ELMP1..."},
    {"ecsqfpos_", [](const Call& c, int32_t& st) { do_ecsq(st, c.handle, c.lake, c.lakelen); },
     "ecsqfpos_main.cpp", "ECSQFPOS", "DO_ECSQ..."},
    {"elmpout2_", [](const Call& c, int32_t& st) { do_elmp2(st, c.handle, c.lake, c.lakelen); },
     "elmpout2_main.cpp", "ELMPOUT2", "DO_ELMP2..."},
    {"lumpout1_", [](const Call& c, int32_t& st) { do_lmp1(st, c.handle, c.lake, c.lakelen); },
     "lumpout1_main.cpp", "LUMPOUT1", "DO_LMP1..."},
    {"csqfposr_", [](const Call& c, int32_t& st) { do_csqf(st, c.handle, c.lake, c.lakelen); },
     "csqfposr_main.cpp", "CSQFPOSR", "DO_CSQF..."},
    {"lumpout2_", [](const Call& c, int32_t& st) { do_lmp2(st, c.handle, c.lake, c.lakelen); },
     "lumpout2_main.cpp", "LUMPOUT2", "DO_LMP2..."},
    {"cmofposr_", [](const Call& c, int32_t& st) { do_cmofp(st, c.handle, c.lake, c.lakelen); },
     "cmofposr_main.cpp", "CMOFPOSR", "DO_CMOFP..."},
}};

// Linear search by exported name; a name absent from the table yields the first row (datename_),
// never an error.
const EntryPoint& entrypoint(std::string_view name) {
  for (const EntryPoint& e : entrypoints) {
    if (e.name == name) return e;
  }
  return entrypoints.front();
}

namespace {

// The lake code of the current call, 20 characters; commonstart overwrites it on each call, so it
// is shared by every call of every entry point.
std::string lakebuffer(20, ' ');

// Message sink installed by commonstart: each reported message goes to the caller's window through
// mymsg_api_, using the handle stored in the error state.
void windowsink(std::string_view text) {
  mymsg_api_(&errorprocess::state.winhandle, text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

const std::string& lakecode() { return lakebuffer; }

// The pointer is set once, on first use, and every later call gets the same listings.
basin::paths::KeptListings& lakelistings() {
  // Never destroyed: a call may still run on another thread while the
  // program ends.
  static basin::paths::KeptListings* const kept = new basin::paths::KeptListings;
  return *kept;
}

// The error state, sink and open-file list are reset before the configuration is read, so a
// failure reading ../FORECAST.CFG is already reported to this call's window.
bool commonstart(int32_t handle, const char* lake, int32_t lakelen, bool forecastaborted) {
  errorprocess::state.winhandle = handle;
  errorprocess::state.errorlevel = 0;
  errorprocess::setsink(&windowsink);
  vorneutil::clearfilesopen();
  fcstutil::setbuild(fcstutil::Build{.numlakes = 13, .cfglinelength = 100});

  fcstutil::readcfgfile("../FORECAST.CFG");
  // A configuration failure ends the start before any lake code or directory is set.
  if (errorprocess::failed()) return false;

  // A null lake or a lakelen of 0 or less gives an empty code, which the steps below blank-pad to
  // 20 characters.
  std::string_view code =
      lake && lakelen > 0 ? std::string_view(lake, static_cast<std::size_t>(lakelen)) : std::string_view{};
  code = vorneutil::trimmed(vorneutil::stripped(code));
  // Example: lake "mich" with lakelen 4 becomes "MICH" followed by 16 blanks; a code longer than
  // 20 characters is cut to its first 20.
  lakebuffer.assign(code.substr(0, std::min<std::size_t>(code.size(), 20)));
  lakebuffer.resize(20, ' ');
  vorneutil::caps(lakebuffer);

  // Cleared first so a directory from an earlier call cannot survive when no lake matches.
  fcstutil::state.thislakedir.clear();
  // lakename3 is indexed 1..8 and cfgdirs 0..7, hence lake_no - 1; only the first three characters
  // are compared, and a later match overwrites an earlier one.
  for (int32_t lake_no = 1; lake_no <= 8; ++lake_no) {
    if (lakebuffer.compare(0, 3, fcstutil::lakename3[static_cast<std::size_t>(lake_no)]) == 0) {
      fcstutil::state.thislakedir = fcstutil::state.cfgdirs[static_cast<std::size_t>(lake_no - 1)];
    }
  }
  // A matched lake whose configured directory is blank counts as having no entry.
  if (vorneutil::trimmed(fcstutil::state.thislakedir).empty()) {
    errorprocess::report(" No entry in FORECAST.CFG for " + lakebuffer +
                         (forecastaborted ? "!  Forecast aborted!" : "!"));
    return false;
  }
  return true;
}

// Files are closed on success and failure alike, and status is read only after closing, from the
// error level at that point.
void commonend(int32_t& status, std::string_view tracebackname) {
  if (errorprocess::failed()) {
    fcstutil::makeerrorint();
    errorprocess::traceback(tracebackname);
  }
  vorneutil::closeallfiles();
  status = errorprocess::failed() ? 1 : 0;
}

// On failure path still receives directory plus file name, so the message shows what was
// attempted.
bool lakepath(std::string_view step, std::string_view name, std::string& path) {
  const std::string_view file = vorneutil::trimmed(name);
  if (std::optional<std::string> p = fcstutil::lakefilepath(file, maxpath)) {
    path = std::move(*p);
    return true;
  }
  path = std::string(vorneutil::trimmed(fcstutil::state.thislakedir)) + std::string(file);
  errorprocess::report(std::string(step) + ": Error opening file " + path);
  return false;
}

// Always false, so callers can end with return stepfail(...) or ok || fail(...).
bool stepfail(std::string_view step, std::string_view what, const std::string& path) {
  errorprocess::report(std::string(step) + ": " + std::string(what) + path);
  return false;
}

bool openlakefile(std::string_view step, std::string_view name, basin::OpenMode mode,
                  std::size_t reclen, int32_t& unit, std::string& path) {
  if (!lakepath(step, name, path)) return false;
  // Unit 0 asks for a free unit, which openfile returns, negative on failure.
  if (unit == 0) {
    unit = vorneutil::openfile(path, mode, reclen, &lakelistings());
    if (unit >= 0) return true;
    // When openfile has already reported its own error, no second message is added.
    return errorprocess::failed() ? false : stepfail(step, "Error opening file ", path);
  }
  if (!vorneutil::openunit(unit, path, mode, reclen, &lakelistings())) {
    return stepfail(step, "Error opening file ", path);
  }
  // Only the fixed-unit branch records the unit here.
  vorneutil::filewasopened(unit);
  return !errorprocess::failed();
}

// The unit is dropped from the record even when the close fails, so commonend's closeallfiles will
// not touch it again.
bool closewritten(int32_t unit) {
  const bool ok = vorneutil::closeunit(unit);
  vorneutil::filewasclosed(unit);
  return ok;
}

bool readscenariostart(std::string_view step, int32_t unit, const std::string& path,
                       const basin::ff::Format& field, int32_t& start, std::array<int32_t, 3>* dmy,
                       std::string* tag) {
  // Parsed once, on first use; reads the first four characters of a line.
  static const basin::ff::Format a4("(A4)");
  basin::File* f = vorneutil::unitfile(unit);
  std::array<int32_t, 3> parts{0, 0, 0};
  std::string line;
  for (int32_t& part : parts) {
    // A unit with no file takes the same "Error reading file" path as a bad line.
    if (!f || f->readline(line) != basin::ReadStatus::ok || !field.read(line, &part)) {
      return stepfail(step, "Error reading file ", path);
    }
  }
  if (tag) a4.read(line, tag);
  vorneutil::closefile(unit);
  if (dmy) *dmy = parts;
  // datesequence can record a failure, hence the result is taken from the error state rather than
  // assumed true.
  vorneutil::datesequence(parts[0], parts[1], parts[2], start);
  return !errorprocess::failed();
}

bool Step::openheader(std::string_view header, int32_t& unit, std::string& path, std::string& code) const {
  if (!open(header, basin::OpenMode::read, headerreclen, unit, path)) return false;
  std::string rec;
  // Any record that does not read is reported as a read error on the header's path.
  if (!readheader(unit, basin::basinheader::lakename, rec)) return fail("Error reading file ", path);
  code = basin::basinheader::lakecode(rec);
  return true;
}

bool Step::headerday(int32_t unit, const std::string& path, int64_t k, basin::calendar::Dmy& d,
                     int32_t& seq) const {
  if (!readheaderdate(unit, k, d)) return fail("Error reading file ", path);
  vorneutil::datesequence(d.day, d.month, d.year, seq);
  return !errorprocess::failed();
}

bool Step::scenariostart(const basin::ff::Format& field, int32_t& start, std::string* tag) const {
  // open resets unit to 0 before opening, so the file always goes on a free unit; reclen 0 and no
  // dmy are requested.
  int32_t unit = -1;
  std::string path;
  return open("DATEFILE.INT", basin::OpenMode::read, 0, unit, path) &&
         readscenariostart(name_, unit, path, field, start, nullptr, tag);
}

// A null status is written to a local instead, so the body always has a reference to set.
void guarded(const EntryPoint& e, int32_t* status, const Call& call) noexcept {
  int32_t dummy = 0;
  int32_t& st = status ? *status : dummy;
  try {
    e.body(call, st);
    // Only a normal return keeps the status the body set; every exception path ends at status 1.
    return;
  } catch (...) {
    // The failure end of the step, told by what was thrown ("Out of
    // memory" for an allocation failure); should that fail too, the call
    // still ends with status 1 and no open file.
    try {
      // The message begins with the step's name, then describes the thrown object; commonend then
      // writes ERROR.INT and the traceback and closes the files.
      errorprocess::reportexception(std::string(e.step) + ": ");
      commonend(st, e.traceback);
    } catch (...) {
      // If the failure end itself throws, only the error level and file closing are done, with no
      // message.
      errorprocess::state.errorlevel = 1;
      vorneutil::closeallfiles();
    }
  }
  // Forced to 1 even when commonend set 0, so a thrown exception is never reported as success.
  st = 1;
}

// A unit with no open file reads as failure.
bool readheader(int32_t unit, int64_t k, std::string& text) {
  basin::File* f = vorneutil::unitfile(unit);
  return f && basin::basinheader::readtext(*f, k, text);
}

bool writeheader(int32_t unit, int64_t k, std::string_view text) {
  basin::File* f = vorneutil::unitfile(unit);
  return f && basin::basinheader::writetext(*f, k, text);
}

}  // namespace kelvad2

extern "C" {

// Trailing blanks are dropped and the text cut to 254 characters so the terminating NUL fits in
// 255; example: textlen 300 sends 254 characters. A null text or non-positive textlen sends an
// empty string.
int32_t mymsg_api_(int32_t* handle, const char* text, int32_t textlen) noexcept {
  char buffer[255];
  std::memset(buffer, ' ', sizeof buffer);
  std::size_t n = text && textlen > 0 ? static_cast<std::size_t>(textlen) : 0;
  while (n > 0 && text[n - 1] == ' ') --n;
  n = std::min<std::size_t>(n, 254);
  if (n > 0) std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  // Only the low byte of wintext_set's result is returned; a null handle is sent as 0.
  return wintext_set(handle ? *handle : 0, buffer) & 0xff;
}

void datename_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  // Each wrapper uses the table row at its own index, so the table order must match these
  // routines; a null handle becomes 0.
  kelvad2::guarded(kelvad2::entrypoints[0], status, {0, handle ? *handle : 0, lake, lakelen});
}

void cpffsrom_(int32_t* mode, int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  // Only this routine carries a mode; a null mode pointer gives mode 0.
  kelvad2::guarded(kelvad2::entrypoints[1], status, {mode ? *mode : 0, handle ? *handle : 0, lake, lakelen});
}

void elmpout1_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(kelvad2::entrypoints[2], status, {0, handle ? *handle : 0, lake, lakelen});
}

void ecsqfpos_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(kelvad2::entrypoints[3], status, {0, handle ? *handle : 0, lake, lakelen});
}

void elmpout2_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(kelvad2::entrypoints[4], status, {0, handle ? *handle : 0, lake, lakelen});
}

void lumpout1_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(kelvad2::entrypoints[5], status, {0, handle ? *handle : 0, lake, lakelen});
}

void csqfposr_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(kelvad2::entrypoints[6], status, {0, handle ? *handle : 0, lake, lakelen});
}

void lumpout2_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(kelvad2::entrypoints[7], status, {0, handle ? *handle : 0, lake, lakelen});
}

void cmofposr_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(kelvad2::entrypoints[8], status, {0, handle ? *handle : 0, lake, lakelen});
}

}  // extern "C"
