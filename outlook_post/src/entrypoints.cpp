// The exported entry points, their common start and end, and the window-text
// message sink.
#include <algorithm>
#include <cstring>

#include "basin/basinheader.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "entry.h"
#include "kelvad2.h"
#include "wintext.h"

namespace kelvad2 {

namespace {

std::string lakebuffer(20, ' ');

void windowsink(std::string_view text) {
  mymsg_api_(&errorprocess::state.winhandle, text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

const std::string& lakecode() { return lakebuffer; }

bool commonstart(int32_t handle, const char* lake, int32_t lakelen, bool forecastaborted) {
  errorprocess::state.winhandle = handle;
  errorprocess::state.errorlevel = 0;
  errorprocess::setsink(&windowsink);
  vorneutil::clearfilesopen();
  fcstutil::setbuild(fcstutil::Build::kelvad2);

  fcstutil::readcfgfile("../FORECAST.CFG");
  if (errorprocess::failed()) return false;

  std::string_view code =
      lake && lakelen > 0 ? std::string_view(lake, static_cast<std::size_t>(lakelen)) : std::string_view{};
  code = vorneutil::trimmed(vorneutil::stripped(code));
  lakebuffer.assign(code.substr(0, std::min<std::size_t>(code.size(), 20)));
  lakebuffer.resize(20, ' ');
  vorneutil::caps(lakebuffer);

  fcstutil::state.thislakedir.clear();
  for (int32_t lake_no = 1; lake_no <= 8; ++lake_no) {
    if (lakebuffer.compare(0, 3, fcstutil::lakename3[static_cast<std::size_t>(lake_no)]) == 0) {
      fcstutil::state.thislakedir = fcstutil::state.cfgdirs[static_cast<std::size_t>(lake_no - 1)];
    }
  }
  if (vorneutil::trimmed(fcstutil::state.thislakedir).empty()) {
    errorprocess::report(" No entry in FORECAST.CFG for " + lakebuffer +
                         (forecastaborted ? "!  Forecast aborted!" : "!"));
    return false;
  }
  return true;
}

void commonend(int32_t& status, std::string_view tracebackname) {
  if (errorprocess::failed()) {
    fcstutil::makeerrorint();
    errorprocess::traceback(tracebackname);
  }
  vorneutil::closeallfiles();
  status = errorprocess::failed() ? 1 : 0;
}

bool lakepath(std::string_view step, std::string_view name, std::string& path) {
  path = std::string(vorneutil::trimmed(fcstutil::state.thislakedir));
  path += vorneutil::trimmed(name);
  if (path.size() > maxpath) {
    errorprocess::report(std::string(step) + ": Error opening file " + path);
    return false;
  }
  return true;
}

bool stepfail(std::string_view step, std::string_view what, const std::string& path) {
  errorprocess::report(std::string(step) + ": " + std::string(what) + path);
  return false;
}

bool openlakefile(std::string_view step, std::string_view name, basin::OpenMode mode,
                  std::size_t reclen, int32_t& unit, std::string& path) {
  if (!lakepath(step, name, path)) return false;
  if (unit == 0) {
    unit = vorneutil::openfile(path, mode, reclen);
    if (unit >= 0) return true;
    return errorprocess::failed() ? false : stepfail(step, "Error opening file ", path);
  }
  if (!vorneutil::openunit(unit, path, mode, reclen)) return stepfail(step, "Error opening file ", path);
  vorneutil::filewasopened(unit);
  return !errorprocess::failed();
}

bool closewritten(int32_t unit) {
  const bool ok = vorneutil::closeunit(unit);
  vorneutil::filewasclosed(unit);
  return ok;
}

bool readscenariostart(std::string_view step, int32_t unit, const std::string& path,
                       const basin::ff::Format& field, int32_t& start, std::array<int32_t, 3>* dmy,
                       std::string* tag) {
  static const basin::ff::Format a4("(A4)");
  basin::File* f = vorneutil::unitfile(unit);
  std::array<int32_t, 3> parts{0, 0, 0};
  std::string line;
  for (int32_t& part : parts) {
    if (!f || f->readline(line) != basin::ReadStatus::ok || !field.read(line, &part)) {
      return stepfail(step, "Error reading file ", path);
    }
  }
  if (tag) a4.read(line, tag);
  vorneutil::closefile(unit);
  if (dmy) *dmy = parts;
  vorneutil::datesequence(parts[0], parts[1], parts[2], start);
  return !errorprocess::failed();
}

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

int32_t mymsg_api_(int32_t* handle, const char* text, int32_t textlen) noexcept {
  char buffer[255];
  std::memset(buffer, ' ', sizeof buffer);
  std::size_t n = text && textlen > 0 ? static_cast<std::size_t>(textlen) : 0;
  while (n > 0 && text[n - 1] == ' ') --n;
  n = std::min<std::size_t>(n, 254);
  if (n > 0) std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return wintext_set(handle ? *handle : 0, buffer) & 0xff;
}

void datename_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(status, [&](int32_t& st) { kelvad2::do_datename(st, handle ? *handle : 0, lake, lakelen); });
}

void cpffsrom_(int32_t* mode, int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(status, [&](int32_t& st) {
    kelvad2::do_cpffsrom(mode ? *mode : 0, st, handle ? *handle : 0, lake, lakelen);
  });
}

void elmpout1_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(status, [&](int32_t& st) { kelvad2::do_elmp1(st, handle ? *handle : 0, lake, lakelen); });
}

void ecsqfpos_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(status, [&](int32_t& st) { kelvad2::do_ecsq(st, handle ? *handle : 0, lake, lakelen); });
}

void elmpout2_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(status, [&](int32_t& st) { kelvad2::do_elmp2(st, handle ? *handle : 0, lake, lakelen); });
}

void lumpout1_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(status, [&](int32_t& st) { kelvad2::do_lmp1(st, handle ? *handle : 0, lake, lakelen); });
}

void csqfposr_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(status, [&](int32_t& st) { kelvad2::do_csqf(st, handle ? *handle : 0, lake, lakelen); });
}

void lumpout2_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(status, [&](int32_t& st) { kelvad2::do_lmp2(st, handle ? *handle : 0, lake, lakelen); });
}

void cmofposr_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  kelvad2::guarded(status, [&](int32_t& st) { kelvad2::do_cmofp(st, handle ? *handle : 0, lake, lakelen); });
}

}  // extern "C"
