// Module brevik_main: the October-December outlook driver do_brevik and the
// main program brevik_dos.
#include "outlook/brevik_main.h"

#include <algorithm>
#include <string>
#include <vector>

#include "basin/basinheader.h"
#include "basin/status.h"
#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"
#include "outlook/sandr_subs.h"
#include "orderedwork.h"
#include "sandr_subs_internal.h"

namespace brevik_main {

using errorprocess::failed;
using errorprocess::report;
namespace ss = sandr_subs;

State state;

State::State() = default;
State::~State() = default;
State::State(State&&) noexcept = default;
State& State::operator=(State&&) noexcept = default;

void State::reset() { *this = State{}; }

bool State::allocate(int32_t variables, int32_t years) {
  release();
  const auto& s = ss::state;
  const int32_t days = std::max(0, s.OutEnd - s.OutStart + 1);
  // Every cell is stored by its scenario year's grids before it is read.
  specialdbgval = ss::largearray(static_cast<std::size_t>(days) * static_cast<std::size_t>(std::max(variables, 0)) *
                                 static_cast<std::size_t>(std::max(years, 0)));
  if (!specialdbgval) return false;
  seriesdates.clear();
  seriesdates.reserve(static_cast<std::size_t>(days));
  for (int32_t j = s.OutStart; j <= s.OutEnd; ++j) seriesdates.push_back(*basin::calendar::dateof(j));
  dbgdays = days;
  dbgvariables = variables;
  dbgyears = years;
  return true;
}

void State::release() {
  yeardump.reset();
  yeardumpopen = false;
  yearbytes = 0;
  yearwritten.clear();
  specialdbgval.reset();
  seriesdates.clear();
  dbgdays = 0;
  dbgvariables = 0;
  dbgyears = 0;
}

namespace {

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// A status line of the run: sent in quiet mode too.
void say(std::string_view text) {
  errorprocess::setmessage(text);
  errorprocess::passmsg();
}

// The sizes of a table that could not be allocated.
void sizes() {
  static const basin::ff::Format dims("('Brevik:   DT=', I0, '  OutLen=', I0, '  OutLks=', I0)");
  static const basin::ff::Format dates("('Brevik:   OutStart=', I0, '   OutEnd=', I0)");
  const auto& s = ss::state;
  say(dims.write(ss::numvars, s.numperiods, s.numweights));
  say(dates.write(s.OutStart, s.OutEnd));
}

enum class Outcome { done, failure, stopped };

// The steps of the driver after its start. The diagnostic files are made
// through lake, the kept listing of the lake directory.
Outcome steps(std::span<const std::string> options, basin::paths::KeptListings& lake) {
  static const basin::ff::Format dump("(' StringArray(', I0, ')=[', A, ']')");
  static const basin::ff::Format datesline("('FcStrt, OutStart, FcEnd = ', 3I10)");
  auto& s = ss::state;

  if (debug) {
    for (std::size_t i = 0; i < options.size(); ++i) {
      say(dump.write(i + 1, vorneutil::trimmed(options[i])));
    }
  }
  const std::vector<std::string> work = ss::optiontexts(options);
  ss::optionmodes(work);
  ss::optionlake(work);
  if (failed()) return Outcome::failure;
  ss::optionquiet(options);

  ss::readsimulate();
  if (failed()) return Outcome::failure;
  if (debug) say("Reading info from BSNNM, etc");
  ss::readbsnnm();
  if (failed()) return Outcome::failure;
  ss::readebsnnm();
  if (failed()) return Outcome::failure;
  ss::readareas();
  if (failed()) return Outcome::failure;
  if (debug) say("Verifying dates...");
  ss::checkstarts();
  if (failed()) return Outcome::failure;
  ss::progress(5);
  s.dlyotlkstart = s.FcStrt;
  s.dlyotlkend = s.FcEnd;

  if (debug) say("Determining output dates...");
  s.interval = ss::octnovdec;
  ss::outputdates(ss::octnovdec);
  if (failed()) return Outcome::failure;
  if (debug) say(datesline.write(s.FcStrt, s.OutStart, s.FcEnd));
  if (s.numperiods == 0) {
    say("Error: Forecast does not include any complete Oct/Nov/Dec periods");
    return Outcome::stopped;
  }

  if (debug) say("Reading outlook weights...");
  const int32_t count = ss::readweights();
  if (count < 0 || failed()) return Outcome::failure;

  if (debug) say("Allocating RAM...");
  if (debug && !state.allocate(s.levelmode ? ss::numvars : ss::numvarsplain, count)) {
    report("Brevik: Error while allocating RAM for debug array!");
    sizes();
    return Outcome::failure;
  }
  if (!s.allocate(count)) {
    report("Brevik: Error while allocating RAM!");
    sizes();
    return Outcome::failure;
  }
  ss::progress(10);
  ss::status(basin::status::compose(basin::status::Kind::statusbar,
                                    "Reading daily data prior to start of forecast..."));
  if (debug) say("Reading daily data...");

  // History from 1 October to the day before the forecast start (none when
  // the forecast starts on or before 1 October).
  ss::readhistorydata();
  if (failed()) return Outcome::failure;
  if (debug) say("Rearranging daily data...");
  ss::maphistory();
  ss::progress(30);
  if (debug) say("Starting loop for outlooks...");

  // Each year's grids of O_OND.INT are made where the year is read.
  if (debug) openyeardump(count, &lake);
  const bool read = ss::scenarioyears(
      count, [&](int32_t iy) { ss::progress(ss::yearprogress(iy, count)); },
      [&](int32_t iy) {
        ss::computeoctnovdec(s.FcStrt, s.OutStart, s.OutEnd, iy);
        if (failed()) return false;
        if (debug) {
          writeyeardump(iy);
          if (failed()) return false;
        }
        return true;
      },
      debug ? ss::YearWork(yeargrids) : ss::YearWork());
  if (!read || failed()) return Outcome::failure;
  if (debug) {
    closeyeardump();
    if (failed()) return Outcome::failure;
    writevariabledumps(&lake);
    if (failed()) return Outcome::failure;
  }
  ss::progress(95);
  ss::writeoutlooks();
  if (failed()) return Outcome::failure;
  ss::progress(99);
  return Outcome::done;
}

// The steps; an exception, of this thread or of a worker's, ends the run
// as a failure with its message (the files being written are dropped as it
// passes or with the state).
Outcome run(std::span<const std::string> options, basin::paths::KeptListings& lake) {
  try {
    return steps(options, lake);
  } catch (...) {
    ss::state.release();
    state.release();
    ss::exceptionfailure();
    return Outcome::failure;
  }
}

}  // namespace

void do_brevik(int32_t& errflag, int32_t handle, std::span<const std::string> StringArray) {
  fcstutil::setbuild(brevikbuild);
  ss::state.reset();
  ss::state.profile = &ss::brevikprofile();
  state.reset();
  readdata::state.rangedetail = false;
  errorprocess::state.winhandle = handle;
  errorprocess::state.errorlevel = 0;
  vorneutil::clearfilesopen();

  // The lake directory read once for the diagnostic files the run makes
  // there (a file each, with the check for what a killed run left).
  basin::paths::KeptListings lake;
  const Outcome outcome = run(StringArray, lake);
  if (outcome == Outcome::stopped) {
    ss::state.release();
    state.release();
    errflag = nocompleteperiod;
    return;
  }
  if (outcome == Outcome::failure || failed()) {
    ss::failureend(ss::state.profile->drivertrace);
  }
  vorneutil::closeallfiles();
  ss::state.release();
  state.release();
  errflag = errorprocess::state.errorlevel;
}

std::array<std::string, 5> brevikoptions(std::string_view cmdline, std::string_view lakecode) {
  std::array<std::string, 5> opt;
  std::string line(cmdline.substr(0, std::min(cmdline.size(), cmdlinelength)));
  vorneutil::stripleadingblanks(line);
  vorneutil::caps(line);
  if (contains(line, "LEVEL") || contains(line, "MIXED")) opt[0] = "LEVEL";
  if (contains(line, "CMS")) opt[1] = "CMS";
  opt[2] = std::string(lakecode);
  if (contains(line, "QUIET")) opt[3] = "QUIET";
  return opt;
}

namespace {

int program(std::string_view cmdline) {
  fcstutil::setbuild(brevikbuild);
  errorprocess::state.errorlevel = 0;

  // BSNNM of the current directory, read and closed at once (its unit is
  // not recorded among the run's files).
  const std::string bsnnm = "BSNNM";
  std::string lakecode;
  bool ok = false;
  const int32_t unit = vorneutil::getfreeunitnumber();
  if (unit >= 0) {
    if (!vorneutil::openunit(unit, bsnnm, basin::OpenMode::read, basin::basinheader::reclen)) {
      report("Brevik: Error opening file " + bsnnm);
    } else {
      std::string rec;
      if (basin::basinheader::readtext(*vorneutil::unitfile(unit), basin::basinheader::lakename, rec)) {
        lakecode = basin::basinheader::lakecode(rec);
        ok = true;
      } else {
        report("Brevik: Error reading file " + bsnnm);
      }
      vorneutil::closeunit(unit);
    }
  }
  if (!ok) {
    ss::failureend("Brevik_DOS...");
    vorneutil::closeallfiles();
    return 1;
  }

  const std::array<std::string, 5> options = brevikoptions(cmdline, lakecode);
  int32_t errflag = 0;
  do_brevik(errflag, 0, options);
  // A forecast without a complete period is no failure: nothing else runs.
  if (errflag == nocompleteperiod) return 0;
  vorneutil::closeallfiles();
  // A failed run (ERROR.INT written) tells its caller by the exit code.
  return errflag == 0 ? 0 : 1;
}

}  // namespace

// An exception that escapes the program (out of memory while the lake code
// is read or the options are made, say) ends it as any other failure: its
// message, ERROR.INT, the traceback and exit code 1.
int brevik_dos(std::string_view cmdline) {
  try {
    return program(cmdline);
  } catch (...) {
    return errorprocess::exceptionend(ss::brevikprofile().prefix, ss::failureend, "Brevik_DOS...");
  }
}

}  // namespace brevik_main
