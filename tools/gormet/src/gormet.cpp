#include "gormet/gormet.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "basin/basinheader.h"
#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "gormet/misclevsubs.h"

namespace gormet {

using basin::OpenMode;
using errorprocess::failed;
using errorprocess::report;

namespace {

constexpr std::string_view maintrace = "Gormet Main...";
namespace bh = basin::basinheader;  // BSNNM.LEV has the evaporation form

// The trimmed lake-level directory followed by name; false (after the
// opening message) when the path does not fit.
bool levfile(std::string_view name, std::string& path) {
  path = *fcstutil::lakefilepath(fcstutil::state.levdir, name);
  if (path.size() > pathlength) {
    report("Gormet: Error opening " + path);
    return false;
  }
  return true;
}

// Opens BSNNM.LEV (recorded); -1 after the message.
int32_t openheader(const std::string& path, OpenMode mode) {
  const int32_t unit = vorneutil::openfile(path, mode, bh::reclen);
  if (unit < 0 && !failed()) report("Gormet: Error opening " + path);
  return unit;
}

// The date of record k (3 to 6) as a day sequence number.
bool readdate(int32_t unit, int64_t k, const std::string& path, int32_t& seq) {
  basin::calendar::Dmy d;
  if (!bh::readdate(*vorneutil::unitfile(unit), k, d)) {
    report("Gormet: Error reading " + path);
    return false;
  }
  vorneutil::datesequence(d.day, d.month, d.year, seq);
  return !failed();
}

// Reads the descriptor of BSNNM.LEV and the dates of the runs it calls for.
bool readheader(const std::string& path, int32_t& pd, int32_t& start, int32_t& end) {
  const int32_t unit = openheader(path, OpenMode::read);
  if (unit < 0) return false;
  bh::Program program;
  if (!bh::readprogram(*vorneutil::unitfile(unit), bh::Form::evaporation, program)) {
    report("Gormet: Error reading " + path);
    return false;
  }
  pd = program.descriptor;
  switch (pd) {
    case -9:
      if (!readdate(unit, 3, path, start) || !readdate(unit, 4, path, end)) return false;
      break;
    case 1:
      if (!readdate(unit, 3, path, start) || !readdate(unit, 5, path, end)) return false;
      end -= 1;
      break;
    case 3:
      if (!readdate(unit, 5, path, start) || !readdate(unit, 6, path, end)) return false;
      break;
    default:
      report(" Invalid sequencing of programs for lake levels!");
      return false;
  }
  vorneutil::adjusttoendofmonth(end);
  if (failed()) return false;
  vorneutil::closefile(unit);
  return true;
}

// The thirteen lines of START.LEV, separated by "\n".
bool startlevtext(int32_t start, int32_t end, const std::array<float, misclevsubs::numlevlakes>& levels,
                  std::string& text) {
  static const basin::ff::Format runstart("(I5, 2I3, 3X, 'Start date for runs (YMD)')");
  static const basin::ff::Format runend("(I5, 2I3, 3X, 'End date for runs (YMD)')");
  static const basin::ff::Format runlevel("(F7.2, 7X, 'Lake level on start date, (', A3, ')')");
  static const basin::ff::Format planstart("(I5, 2I3, 3X, 'Start date for Plan77 (YMD)')");
  static const basin::ff::Format planend("(I5, 2I3, 3X, 'End date for Plan77 (YMD)')");
  static const basin::ff::Format planlevel("(F7.2, 7X, 'B-O-M level for Plan77, (', A3, ')')");

  const basin::calendar::Dmy s = vorneutil::sequencedate(start);
  if (failed()) return false;
  const basin::calendar::Dmy e = vorneutil::sequencedate(end);
  if (failed()) return false;

  text.clear();
  auto line = [&text](const basin::ff::Format& fmt, const auto&... v) {
    if (!text.empty()) text += '\n';
    fmt.append(text, v...);
  };
  line(runstart, s.year, s.month, s.day);
  line(runend, e.year, e.month, e.day);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    line(runlevel, levels[i], fcstutil::levlkcode3[i + 1]);
  }
  text += "\n  ";  // a blank written free-format: the record's leading blank and the text
  line(planstart, s.year, s.month, s.day);
  line(planend, e.year, e.month, e.day);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    line(planlevel, levels[i], fcstutil::levlkcode3[i + 1]);
  }
  return true;
}

// Writes START.LEV whole (recorded while open); a file that could not be
// written completely is removed rather than left half written.
bool writestartlev(const std::string& path, const std::string& text) {
  const int32_t unit = vorneutil::openfile(path, OpenMode::create);
  if (unit < 0) {
    if (!failed()) report("Gormet: Error opening " + path);
    return false;
  }
  basin::File* f = vorneutil::unitfile(unit);
  const std::filesystem::path written = f->path();
  bool ok = f->writelines(text) && f->flush();
  ok = vorneutil::closeunit(unit) && ok;
  vorneutil::filewasclosed(unit);
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(written, ec);
    report("Gormet: Error writing " + path);
    return false;
  }
  return true;
}

// Rewrites record 2 of BSNNM.LEV in place with the new descriptor.
bool writedescriptor(const std::string& path, int32_t pd) {
  const int32_t unit = openheader(path, OpenMode::update);
  if (unit < 0) return false;
  bool ok = bh::writeprogram(*vorneutil::unitfile(unit), bh::Form::evaporation, {0, pd, ""});
  ok = vorneutil::closeunit(unit) && ok;
  vorneutil::filewasclosed(unit);
  if (!ok) {
    report("Gormet: Error writing " + path);
    return false;
  }
  return true;
}

// The end of a failed run: the traceback line name, ERROR.INT, every file
// closed.
void failureend(std::string_view name) {
  errorprocess::state.errorlevel = 1;
  errorprocess::traceback(name);
  fcstutil::makeerrorint();
  vorneutil::closeallfiles();
}

int failure() {
  failureend(maintrace);
  return 1;
}

int steps() {
  static const basin::ff::Format noentry(
      "(' No entry in FORECAST.CFG for ', A, '!  Lake level forecast aborted!')");

  fcstutil::setbuild(fcstutil::Build{.numlakes = 12, .cfglinelength = 100});
  errorprocess::state.errorlevel = 0;
  vorneutil::clearfilesopen();

  fcstutil::readcfgfile("..\\FORECAST.CFG");
  if (failed()) return failure();
  const std::string& levdir = fcstutil::state.levdir;
  if (vorneutil::trimlen(levdir) == 0 || levdir.starts_with("xxxxx")) {
    report(noentry.write("Lake Level directory"));
    return failure();
  }

  std::string header;
  if (!levfile("BSNNM.LEV", header)) return failure();
  int32_t pd = 0;
  int32_t start = 0;
  int32_t end = 0;
  if (!readheader(header, pd, start, end)) return failure();

  std::string startlev;
  if (!levfile("START.LEV", startlev)) return failure();
  vorneutil::deletefile(startlev);
  if (failed()) return failure();

  std::array<float, misclevsubs::numlevlakes> levels{};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::string_view code = fcstutil::levlkcode3[i + 1];
    std::string daily;
    if (!levfile("DLYLEV." + std::string(code), daily)) return failure();
    misclevsubs::get_bod_level(daily, code, start, levels[i]);
    if (failed()) return failure();
  }

  std::string text;
  if (!startlevtext(start, end, levels, text)) return failure();
  if (!writestartlev(startlev, text)) return failure();

  if (!writedescriptor(header, pd + 1)) return failure();
  vorneutil::closeallfiles();
  return 0;
}

}  // namespace

// An exception (out of memory, say) ends the program as any failure: its
// message, the traceback, ERROR.INT and exit code 1.
int run() {
  try {
    return steps();
  } catch (...) {
    return errorprocess::exceptionend("Gormet: ", failureend, maintrace);
  }
}

}  // namespace gormet
