// Module sandor_main: the outlook driver do_sandor and the main program
// sandrmon_DOS.
#include "outlook/sandor_main.h"

#include <algorithm>
#include <string>
#include <vector>

#include "basin/basinheader.h"
#include "basin/status.h"
#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"
#include "outlook/sandr_subs.h"

namespace sandor_main {

using errorprocess::failed;
using errorprocess::report;
namespace ss = sandr_subs;

namespace {

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// The steps of the driver after its start; false at the first failure.
bool steps(std::span<const std::string> options) {
  auto& s = ss::state;

  // Each element trimmed and upper-cased.
  const std::vector<std::string> work = ss::optiontexts(options);

  // Interval: the first element must name one, a later one may change it.
  int32_t interval = ss::nointerval;
  for (const std::string& w : work) {
    if (contains(w, "YEAR")) interval = ss::annual;
    if (contains(w, "MONTH")) interval = ss::monthly;
    if (contains(w, "QTRMONTH")) interval = ss::qtrmonthly;
    if (contains(w, "WEEK")) interval = ss::weekly;
    if (contains(w, "DAY")) interval = ss::daily;
    if (interval == ss::nointerval) {
      report("SANDOR: No time interval was specified!");
      return false;
    }
  }
  s.interval = interval;

  ss::optionmodes(work);
  ss::optionlake(work);
  if (failed()) return false;
  ss::optionquiet(options);

  static constexpr std::array<std::string_view, 6> intervalline{
      "",
      "Computing daily outlooks.",
      "Computing weekly outlooks.",
      "Computing qtr-monthly outlooks.",
      "Computing monthly outlooks.",
      "Computing annual outlooks."};
  ss::status(intervalline[static_cast<std::size_t>(interval)]);
  ss::progress(1);

  ss::readsimulate();
  if (failed()) return false;
  ss::readbsnnm();
  if (failed()) return false;
  ss::readebsnnm();
  if (failed()) return false;
  ss::readareas();
  if (failed()) return false;
  ss::checkstarts();
  if (failed()) return false;
  ss::progress(5);

  s.dlyotlkstart = s.FcStrt;
  s.dlyotlkend = s.FcEnd;
  ss::outputdates(interval);
  if (failed()) return false;

  const int32_t count = ss::readweights();
  if (count < 0 || failed()) return false;

  if (!s.allocate(count)) {
    report(std::string(s.profile->prefix) + "Error while allocating RAM!");
    return false;
  }
  ss::progress(10);

  ss::status(basin::status::compose(basin::status::Kind::statusbar,
                                    "Reading daily data prior to start of forecast..."));
  ss::readhistory();
  if (failed()) return false;

  const bool read = ss::scenarioyears(
      count, [&](int32_t iy) { ss::progress(ss::yearprogress(iy, count)); },
      [&](int32_t iy) {
        ss::aggregate(interval, iy);
        if (failed()) return false;
        ss::progress(95);
        return true;
      });
  if (!read || failed()) return false;
  ss::writeoutlooks();
  if (failed()) return false;
  ss::progress(99);
  return true;
}

// The steps; an exception, of this thread or of a worker's, ends the run
// as a failure with its message (the tables being written are dropped as it
// passes).
bool run(std::span<const std::string> options) {
  try {
    return steps(options);
  } catch (...) {
    ss::state.release();
    ss::exceptionfailure();
    return false;
  }
}

}  // namespace

void do_sandor(int32_t& errflag, int32_t handle, std::span<const std::string> options) {
  fcstutil::setbuild(sandorbuild);
  ss::state.reset();
  ss::state.profile = &ss::sandorprofile();
  readdata::state.rangedetail = true;
  errorprocess::state.winhandle = handle;
  errorprocess::state.errorlevel = 0;
  vorneutil::clearfilesopen();

  if (!run(options) || failed()) {
    ss::failureend(ss::state.profile->drivertrace);
  }
  vorneutil::closeallfiles();
  ss::state.release();
  errflag = errorprocess::state.errorlevel;
}

std::array<std::string, 5> sandoroptions(std::string_view cmdline, std::string_view lakecode) {
  std::array<std::string, 5> opt;
  const std::string_view line = cmdline.substr(0, std::min(cmdline.size(), cmdlinelength));
  std::array<std::string, 9> words;
  int32_t n = 0;
  vorneutil::parsecmdline(line, words, cmdlinelength, n);
  const int32_t kept = std::min<int32_t>(n, static_cast<int32_t>(words.size()));

  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> intervals{{
      {"ANNUAL", "YEAR"},
      {"YEAR", "YEAR"},
      {"MONTH", "MONTH"},
      {"QUARTER", "QTRMONTH"},
      {"QTRMONTH", "QTRMONTH"},
      {"WEEK", "WEEK"},
      {"DAILY", "DAY"},
      {"DAY", "DAY"},
  }};
  for (int32_t i = 1; i < kept; ++i) {
    std::string w(vorneutil::trimmed(words[static_cast<std::size_t>(i)]));
    vorneutil::caps(w);
    for (const auto& [word, option] : intervals) {
      if (contains(w, word)) opt[0] = option;
    }
    if (contains(w, "LEVEL") || contains(w, "MIXED")) opt[1] = "LEVEL";
    if (contains(w, "CMS")) opt[2] = "CMS";
    if (contains(w, "QUIET")) opt[4] = "QUIET";
  }
  opt[3] = std::string(lakecode);
  return opt;
}

namespace {

int program(std::string_view cmdline) {
  fcstutil::setbuild(sandorbuild);
  errorprocess::state.errorlevel = 0;

  const std::string bsnnm = "BSNNM";
  const int32_t unit = vorneutil::openfile(bsnnm, basin::OpenMode::read, basin::basinheader::reclen);
  std::string lakecode;
  bool ok = unit >= 0;
  if (!ok) {
    if (!failed()) report("SANDOR: Error opening file " + bsnnm);
  } else {
    std::string rec;
    if (basin::basinheader::readtext(*vorneutil::unitfile(unit), basin::basinheader::lakename, rec)) {
      lakecode = basin::basinheader::lakecode(rec);
      vorneutil::closefile(unit);
      ok = !failed();
    } else {
      report("SANDOR: Error reading file " + bsnnm);
      ok = false;
    }
  }
  if (!ok) {
    ss::failureend("sandrmon_DOS...");
    vorneutil::closeallfiles();
    return 1;
  }

  const std::array<std::string, 5> options = sandoroptions(cmdline, lakecode);
  int32_t errflag = 0;
  do_sandor(errflag, 0, options);
  vorneutil::closeallfiles();
  // A failed run (ERROR.INT written) tells its caller by the exit code.
  return errflag == 0 ? 0 : 1;
}

}  // namespace

// An exception that escapes the program (out of memory while the lake code
// is read or the options are made, say) ends it as any other failure: its
// message, ERROR.INT, the traceback and exit code 1.
int sandrmon_DOS(std::string_view cmdline) {
  try {
    return program(cmdline);
  } catch (...) {
    return errorprocess::exceptionend(ss::sandorprofile().prefix, ss::failureend, "sandrmon_DOS...");
  }
}

}  // namespace sandor_main
