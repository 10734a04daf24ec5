// cpffsrom_: prepares the scenario year that datename_ has just staged.
//
// In the evaporation pass (mode 0) do_evap checks that the evaporation chain
// is ready (descriptor and dates of EBSNNM), that the scenario period lies
// inside the lake's climatological meteorology <code>MD.CLM, sets the run
// period of the evaporation model's parameter file EVPPARAM.<code> to the
// scenario period and moves the EBSNNM descriptor to 7. Any other mode is the
// common start and end only.
//
// The scenario period starts on the date of DATEFILE.INT (the forecast start
// moved into the scenario year) and lasts as long as the forecast: records 5
// and 6 of EBSNNM. <code> is the first three characters of record 1 of
// EBSNNM, not the caller's lake code.
//
// EVPPARAM.<code> is a file the user keeps: the new version is written
// completely as NEWPARAM.<code> and then renamed over it in one step, so any
// failure leaves either the old file or the new one, never neither.
//
// do_run is the runoff-pass counterpart, which no entry point calls: it
// checks BSNNM and the scenario period against <code>01.CLM and writes the
// runoff model's PARAM<nn>.INT and BNDCND<nn>.INT for every subbasin, then
// moves the BSNNM descriptor to 7.
#include "cpfsr_main.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "basin/calendar.h"
#include "basin/datafiles.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "descriptor.h"
#include "entry.h"
#include "lump1_subs.h"

namespace kelvad2 {

void do_evap();

namespace {

constexpr Step step{"CPFFSROM"};

// Characters of an EVPPARAM line that count.
constexpr std::size_t paramlinelength = 80;

using Date = basin::calendar::Dmy;

bool refuse(std::string_view text) {
  errorprocess::report(text);
  return false;
}

bool sequence(const Date& d, int32_t& seq) {
  vorneutil::datesequence(d.day, d.month, d.year, seq);
  return !errorprocess::failed();
}

// From EBSNNM: <code>, the descriptor check, the check of the newest
// meteorological data against the forecast start, and the forecast length.
bool readebsnnm(std::string& code, int32_t& fcstlength) {
  int32_t unit = -1;
  std::string path;
  if (!step.open("EBSNNM", basin::OpenMode::read, headerreclen, unit, path)) return false;

  static const basin::ff::Format a3("(A3, 8X)");
  std::string rec;
  if (!readheader(unit, bh::lakename, rec) || !a3.read(rec, &code)) {
    return step.fail("Error reading file ", path);
  }

  Descriptor d;
  if (!readdescriptor(unit, Chain::evaporation, d)) return step.fail("Error reading file ", path);
  if (d.descriptor < 0 || (d.descriptor >= 1 && d.descriptor <= 4)) {
    vorneutil::closefile(unit);
    return refuse("CPFFSROM: Invalid sequencing of programs.");
  }

  Date newmet, start, end;
  int32_t newmetseq = 0, startseq = 0, endseq = 0;
  if (!readheaderdate(unit, bh::newmet, newmet) ||
      !readheaderdate(unit, bh::fcststart, start)) {
    return step.fail("Error reading file ", path);
  }
  if (!sequence(newmet, newmetseq) || !sequence(start, startseq)) return false;
  if (newmetseq < startseq) {
    vorneutil::closefile(unit);
    return refuse("CPFFSROM: Invalid sequencing of programs.");
  }

  if (!readheaderdate(unit, bh::fcstend, end)) return step.fail("Error reading file ", path);
  vorneutil::closefile(unit);
  if (!sequence(end, endseq)) return false;
  fcstlength = endseq - startseq;
  return true;
}

// The scenario start, lines 1-3 of DATEFILE.INT. The file is opened
// in the current directory (the lake directory); messages name it there.
bool readscenariostart(Date& start, int32_t& startseq) {
  static const basin::ff::Format i8("(I8)");
  std::string path;
  if (!lakepath(step, "DATEFILE.INT", path)) return false;
  const int32_t unit = vorneutil::openfile("DATEFILE.INT", basin::OpenMode::read);
  if (unit < 0) return errorprocess::failed() ? false : step.fail("Error opening file ", path);
  std::array<int32_t, 3> dmy{};
  if (!kelvad2::readscenariostart(step, unit, path, i8, startseq, &dmy)) return false;
  start = {dmy[0], dmy[1], dmy[2]};
  return true;
}

// The first and last day of <code>MD.CLM, from its header.
bool readclimateperiod(const std::string& code, int32_t& first, int32_t& last) {
  namespace df = basin::datafiles;
  constexpr std::size_t reclen = df::reclen(df::Kind::mdclm);
  int32_t unit = -1;
  std::string path;
  if (!step.open(code + "MD.CLM", basin::OpenMode::read, reclen, unit, path)) return false;
  df::Header header;
  if (!df::readheader(*vorneutil::unitfile(unit), df::Kind::mdclm, header)) return step.fail("Error reading file ", path);
  first = header.first;
  last = header.last;
  vorneutil::closefile(unit);
  return true;
}

// EVPPARAM.<code> rewritten with the run period start..end.
bool rewriteparam(const std::string& code, const Date& start, const Date& end) {
  int32_t in = -1;
  std::string oldpath, newpath;
  if (!step.open("EVPPARAM." + code, basin::OpenMode::read, 0, in, oldpath)) return false;
  if (!lakepath(step, "NEWPARAM." + code, newpath)) return false;
  // NEWPARAM.<code> stays, partly written, after a failure to write it.
  basin::paths::Replacement replacement(basin::paths::resolve(oldpath, lakelistings()),
                                        basin::paths::resolve(newpath, lakelistings()),
                                        basin::paths::Replacement::Leftover::keep);
  if (!replacement.isopen()) return stepfail(step, "Error opening file ", newpath);
  basin::File* fin = vorneutil::unitfile(in);
  basin::File* fout = &replacement.file();

  std::string line;
  auto next = [&]() {
    if (fin->readline(line) != basin::ReadStatus::ok) return false;
    if (line.size() > paramlinelength) line.resize(paramlinelength);
    return true;
  };
  auto put = [&](std::string_view text) { return fout->writeline(vorneutil::trimmed(text)); };
  auto copy = [&](int64_t lines) {
    for (int64_t k = 0; k < lines; ++k) {
      if (!next()) return step.fail("Error reading file ", oldpath);
      if (!put(line)) return step.fail("Error writing file ", newpath);
    }
    return true;
  };

  if (!next()) return step.fail("Error reading file ", oldpath);
  std::string version = line.substr(0, 3);
  version.resize(3, ' ');
  if (version != "CLM") {
    errorprocess::report("CPFFSROM: Wrong version of EVPPARAM." + code + " present for");
    errorprocess::report("          creation of provisional update parameter file!");
    errorprocess::report("          Extension given is: " + version + ", should be CLM.");
    vorneutil::closefile(in);
    replacement.discard();
    return false;
  }
  if (!put(line)) return step.fail("Error writing file ", newpath);
  if (!copy(13)) return false;

  static const basin::ff::Format date("(2I3, I5)");
  for (const Date* d : {&start, &end}) {
    if (!next()) return step.fail("Error reading file ", oldpath);
    if (!put(date.write(d->day, d->month, d->year))) return step.fail("Error writing file ", newpath);
  }
  if (!copy(7)) return false;

  static const basin::ff::Format i11("(I11)");
  int32_t groups = 0;
  if (!next() || !i11.read(line, &groups)) return step.fail("Error reading file ", oldpath);
  if (!put(i11.write(groups))) return step.fail("Error writing file ", newpath);
  if (groups > 0 && !copy(3 * static_cast<int64_t>(groups))) return false;

  vorneutil::closefile(in);
  if (!replacement.close()) return step.fail("Error writing file ", newpath);

  // The replacement is complete: put it in place of the old file at once.
  if (!replacement.commit()) return step.fail("Error writing file ", oldpath);
  return true;
}

// The evaporation chain moves on to the model run of the year.
bool advancedescriptor() {
  int32_t unit = -1;
  std::string path;
  if (!step.open("EBSNNM", basin::OpenMode::update, headerreclen, unit, path)) return false;
  if (!writedescriptor(unit, Chain::evaporation, Descriptor{}, 7)) return step.fail("Error writing file ", path);
  if (!closewritten(unit)) return step.fail("Error writing file ", path);
  return true;
}

bool evap() {
  std::string code;
  int32_t fcstlength = 0;
  if (!readebsnnm(code, fcstlength)) return false;

  Date start;
  int32_t startseq = 0;
  if (!readscenariostart(start, startseq)) return false;

  int32_t first = 0, last = 0;
  if (!readclimateperiod(code, first, last)) return false;

  const int64_t endseq = static_cast<int64_t>(startseq) + fcstlength;
  if (startseq < first || endseq > last) {
    errorprocess::report("CPFFSROM: Requested Forecast Dates are outside of climatic");
    errorprocess::report("          data period in " + code + "MD.CLM.");
    return false;
  }

  // The start is written as DATEFILE.INT gives it, the end as a calendar date.
  Date end;
  vorneutil::sequencedate(end.day, end.month, end.year, static_cast<int32_t>(endseq));
  if (errorprocess::failed()) return false;

  return rewriteparam(code, start, end) && advancedescriptor();
}

}  // namespace

// The evaporation-pass preparation. On failure errorlevel is set and the
// traceback line sent; files it left open are closed by the caller's end.
void do_evap() {
  if (evap()) return;
  if (!errorprocess::failed()) errorprocess::state.errorlevel = 1;
  errorprocess::traceback("DO_EVAP (CPFFSROM)...");
}

void do_cpffsrom(int32_t mode, int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  if (commonstart(handle, lake, lakelen, true) && mode == 0) do_evap();
  commonend(status, entrypoint("cpffsrom_").traceback);
}

namespace {

// Values of one subbasin that the runoff model's input files carry.
struct Subbasin {
  std::string name;  // the first 10 characters of line 1 of PARAM<nn>.<code>
  float area = 0.0f;
  std::array<float, 10> params{};
  std::array<float, 5> storages{};  // from the forecast start's record of <code><nn>.SUM
};

std::string subbasinnumber(int32_t j) {
  static const basin::ff::Format nn("(I2.2)");
  return nn.write(j);
}

// What do_run takes from BSNNM.
struct RunHeader {
  std::string code;
  Descriptor record2;
  Date start, end;
  int32_t startseq = 0, endseq = 0;
};

bool readbsnnm(RunHeader& h) {
  int32_t unit = -1;
  std::string path;
  if (!step.openheader("BSNNM", unit, path, h.code)) return false;
  if (!readdescriptor(unit, Chain::runoff, h.record2)) return step.fail("Error reading file ", path);
  const int32_t p = h.record2.descriptor;
  if (p < 0 || (p >= 1 && p <= 5)) {
    static const basin::ff::Format i0("(I0)");
    errorprocess::report(" CPFFSROM: Invalid sequencing of programs.");
    errorprocess::report("           Program Descriptor number is " + i0.write(p));
    vorneutil::closefile(unit);
    return false;
  }

  // The newest meteorological and lumped data: the same day, not before the
  // forecast start.
  Date newmet, newlump;
  int32_t newmetseq = 0, newlumpseq = 0;
  if (!step.headerday(unit, path, bh::fcststart, h.start, h.startseq) ||
      !step.headerday(unit, path, bh::newmet, newmet, newmetseq) ||
      !step.headerday(unit, path, bh::newlump, newlump, newlumpseq)) {
    return false;
  }
  if (newmetseq != newlumpseq || newmetseq < h.startseq) {
    vorneutil::closefile(unit);
    return refuse(" CPFFSROM: Invalid sequencing of programs.");
  }

  if (!readheaderdate(unit, bh::fcstend, h.end)) return step.fail("Error reading file ", path);
  vorneutil::closefile(unit);
  return sequence(h.end, h.endseq);
}

// The first and last day of a basin data file from its integer header.
bool readperiod(const std::string& name, basin::datafiles::Kind kind, int32_t& first, int32_t& last) {
  namespace df = basin::datafiles;
  int32_t unit = -1;
  std::string path;
  if (!step.open(name, basin::OpenMode::read, df::reclen(kind), unit, path)) return false;
  df::Header header;
  if (!df::readheader(*vorneutil::unitfile(unit), kind, header)) return step.fail("Error reading file ", path);
  first = header.first;
  last = header.last;
  vorneutil::closefile(unit);
  return true;
}

// The scenario start, lines 1-3 of DATEFILE.INT of the lake directory.
bool readrunscenariostart(int32_t& startseq) {
  static const basin::ff::Format i8("(I8)");
  return step.scenariostart(i8, startseq);
}

// PARAM<nn>.<code>: line 1 the name, line 2 the area, lines 3 and 4 not
// used, lines 5-14 the parameters.
bool readsubbasinparam(const std::string& code, int32_t j, Subbasin& s) {
  static const basin::ff::Format e("(E13.6E2)");
  int32_t unit = -1;
  std::string path;
  if (!step.open("PARAM" + subbasinnumber(j) + "." + code, basin::OpenMode::read, 0, unit, path)) return false;
  basin::File* f = vorneutil::unitfile(unit);
  std::string line;
  auto next = [&]() { return f->readline(line) == basin::ReadStatus::ok; };
  if (!next()) return step.fail("Error reading file ", path);
  s.name = line.substr(0, std::min<std::size_t>(line.size(), 10));
  s.name.resize(10, ' ');
  if (!next() || !e.read(line, &s.area) || !next() || !next()) return step.fail("Error reading file ", path);
  for (float& p : s.params) {
    if (!next() || !e.read(line, &p)) return step.fail("Error reading file ", path);
  }
  vorneutil::closefile(unit);
  return true;
}

// The storages of the forecast start from <code><nn>.SUM, at the record of
// that day counted from the file's own first day.
bool readstorages(const std::string& code, int32_t j, int32_t startseq, Subbasin& s) {
  namespace df = basin::datafiles;
  constexpr std::size_t reclen = df::reclen(df::Kind::sum);
  int32_t unit = -1;
  std::string path;
  if (!step.open(code + subbasinnumber(j) + ".SUM", basin::OpenMode::read, reclen, unit, path)) return false;
  basin::File* f = vorneutil::unitfile(unit);
  df::Header header;
  if (!df::readrecord1(*f, df::Kind::sum, header)) return step.fail("Error reading file ", path);
  const int32_t first = header.first;
  const int16_t factor = header.factor;
  unsigned char rec[reclen];
  // A day before the first day has no record (the records before it are the header).
  if (startseq < first || !f->readrec(df::dayrecord(df::Kind::sum, first, startseq), rec)) {
    return step.fail("Error reading file ", path);
  }
  for (int k = 1; k <= 5; ++k) {
    const float v =
        static_cast<float>(basin::getle<int16_t>(rec, df::valueoffset(df::Kind::sum, k))) / 100.0f;
    s.storages[static_cast<std::size_t>(k - 1)] = k == 3 ? v * static_cast<float>(factor) : v;
  }
  vorneutil::closefile(unit);
  return true;
}

// Writes the lines of a new file of the lake directory.
bool writelines(const std::string& name, const std::vector<std::string>& lines) {
  int32_t unit = -1;
  std::string path;
  if (!step.open(name, basin::OpenMode::create, 0, unit, path)) return false;
  basin::File* f = vorneutil::unitfile(unit);
  for (const std::string& line : lines) {
    if (!f->writeline(line)) return step.fail("Error writing file ", path);
  }
  if (!closewritten(unit)) return step.fail("Error writing file ", path);
  return true;
}

bool run() {
  RunHeader h;
  if (!readbsnnm(h)) return false;
  const int32_t n = h.record2.numsubbasins;

  // Subbasin 01's runoff summary must be there.
  int32_t first = 0, last = 0;
  if (!readperiod(h.code + "01.SUM", basin::datafiles::Kind::sum, first, last)) {
    return false;
  }

  int32_t scenstart = 0;
  if (!readrunscenariostart(scenstart)) return false;

  if (!readperiod(h.code + "01.CLM", basin::datafiles::Kind::nnclm, first, last)) {
    return false;
  }
  const int64_t scenend = int64_t{scenstart} + h.endseq - h.startseq;
  if (scenstart < first || scenend > last) {
    errorprocess::report(" CPFFSROM: Requested Forecast Dates are outside of");
    errorprocess::report("           the climatic data period.");
    return false;
  }

  std::vector<float> areas;
  if (!lump1_subs::readareafile(step, h.code, n, areas)) return false;

  std::vector<Subbasin> subbasins(static_cast<std::size_t>(std::max(n, 0)));
  for (int32_t j = 1; j <= n; ++j) {
    Subbasin& s = subbasins[static_cast<std::size_t>(j - 1)];
    if (!readsubbasinparam(h.code, j, s)) return false;
    if (s.area != areas[static_cast<std::size_t>(j - 1)]) {
      std::string areapath;
      if (!lakepath(step, "AREA." + h.code, areapath)) return false;
      return refuse(" CPFFSROM: Subbasin area mismatch in " + areapath + " and AREA." + h.code);
    }
  }
  for (int32_t j = 1; j <= n; ++j) {
    if (!readstorages(h.code, j, h.startseq, subbasins[static_cast<std::size_t>(j - 1)])) return false;
  }

  static const basin::ff::Format e("(E13.6E2)");
  static const basin::ff::Format period("(2I2, I4, 2I2, I4)");
  for (int32_t j = 1; j <= n; ++j) {
    const Subbasin& s = subbasins[static_cast<std::size_t>(j - 1)];
    std::vector<std::string> lines{
        s.name,
        e.write(s.area),
        period.write(h.start.day, h.start.month, h.start.year, h.start.day, h.start.month, h.start.year),
        period.write(h.end.day, h.end.month, h.end.year),
    };
    for (float p : s.params) lines.push_back(e.write(p));
    if (!writelines("PARAM" + subbasinnumber(j) + ".INT", lines)) return false;
  }

  static const basin::ff::Format boundary("(2I2.2, I4, 5E13.6E2)");
  for (int32_t j = 1; j <= n; ++j) {
    const auto& st = subbasins[static_cast<std::size_t>(j - 1)].storages;
    const std::string line =
        boundary.write(h.start.day, h.start.month, h.start.year, st[0], st[1], st[2], st[3], st[4]);
    if (!writelines("BNDCND" + subbasinnumber(j) + ".INT", {line})) return false;
  }

  // The runoff chain moves on to the model run of the year.
  int32_t unit = -1;
  std::string path;
  if (!step.open("BSNNM", basin::OpenMode::update, headerreclen, unit, path)) return false;
  if (!writedescriptor(unit, Chain::runoff, h.record2, 7)) return step.fail("Error writing file ", path);
  if (!closewritten(unit)) return step.fail("Error writing file ", path);
  return true;
}

}  // namespace

void do_run() {
  if (run()) return;
  if (!errorprocess::failed()) errorprocess::state.errorlevel = 1;
  errorprocess::traceback("DO_RUN (CPFFSROM)...");
}

}  // namespace kelvad2
