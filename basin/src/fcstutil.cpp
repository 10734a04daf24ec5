/*
 * Shared services of the forecast programs: lake names and codes, paths in the current lake
 * directory, the directories of FORECAST.CFG, the run description in SIMULATE, value lookups in
 * yearly table files and daily lake-level files, and the ERROR.INT file. Settings live in the
 * module State, which setbuild must fill before the lake searches and the configuration read use
 * numlakes and cfglinelength. Failures go through errorprocess::report, plus a traceback line in
 * the SIMULATE reader. Callers test failed() after each step.
 */
#include "basin/basinheader.h"
#include "basin/fcstutil.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "basin/errorprocess.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"

namespace fcstutil {

using basin::OpenMode;
using basin::ReadStatus;
using errorprocess::failed;
using errorprocess::report;

State state;

void State::reset() { *this = State{}; }

// dir loses only its trailing blanks and gets no separator, so it must already end in one: "lake/
// " and "BSNNM" give "lake/BSNNM", which is refused when longer than limit.
std::optional<std::string> lakefilepath(std::string_view dir, std::string_view name, std::size_t limit) {
  std::string p(vorneutil::trimmed(dir));
  p += name;
  if (p.size() > limit) return std::nullopt;
  return p;
}

std::optional<std::string> lakefilepath(std::string_view name, std::size_t limit) {
  return lakefilepath(state.thislakedir, name, limit);
}

void setbuild(const Build& build) {
  state.numlakes = build.numlakes;
  state.cfglinelength = build.cfglinelength;
}

// Out-of-range numbers give an empty name; a 12-lake build names lake 3 "Lake Huron" instead of
// using the 13-lake table's entry.
std::string_view fulllakename(int32_t lake) {
  if (lake < 1 || lake > state.numlakes) return {};
  if (lake == 3 && state.numlakes == 12) return "Lake Huron";
  return fulllakename13[static_cast<std::size_t>(lake)];
}

// These three codes read the shared MHU lake-level files, and case is ignored.
bool michiganhuronpart(std::string_view code) {
  return vorneutil::sametextnocase(code, "MIC") || vorneutil::sametextnocase(code, "HUR") ||
         vorneutil::sametextnocase(code, "GEO");
}

namespace {

// "LFT" and the code whose lake-level files the lake reads.
std::string lftstem(std::string_view lake) {
  return "LFT" + std::string(michiganhuronpart(lake) ? std::string_view("MHU") : lake);
}

}  // namespace

std::string lfthistoryfile(std::string_view lake) { return lftstem(lake) + "PR.INT"; }

// For "HUR" and tag "X1" this gives "LFTMHUX1.INT"; lfthistoryfile gives "LFTMHUPR.INT".
std::string lftyearfile(std::string_view lake, std::string_view tag) {
  return lftstem(lake) + std::string(tag) + ".INT";
}

namespace {

// The text padded with blanks or cut to n characters.
std::string fixed(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// Left-adjusted within its own length.
std::string leftadjusted(std::string_view s) {
  std::string r(s);
  vorneutil::stripleadingblanks(r);
  return r;
}

// Lake number of a three-character code among the build's lakes, or -1.
int32_t findlake(std::string_view code3) {
  // The comparison is exact, so callers upper-case the code first.
  for (int32_t k = 1; k <= state.numlakes; ++k) {
    if (lakename3[static_cast<std::size_t>(k)] == code3) return k;
  }
  return -1;
}

}  // namespace

// ---- FORECAST.CFG ---------------------------------------------------------------

void readcfgfile(std::string_view filename) {
  // Earlier directories are cleared even when the file cannot be opened.
  for (auto& d : state.cfgdirs) d.clear();

  const int32_t unit = vorneutil::openfile(vorneutil::trimmed(filename), OpenMode::read);
  if (unit < 0) {
    // A failure of the bookkeeping has reported itself.
    if (!failed()) report("Error opening forecast configuration file");
    errorprocess::state.errorlevel = 1;
    return;
  }
  basin::File* f = vorneutil::unitfile(unit);

  const std::size_t L = state.cfglinelength;
  std::string raw;
  std::string key;
  std::string value;
  // A read failure ends the file as its end does.
  while (f->readline(raw) == ReadStatus::ok) {
    // Each line is cut to cfglinelength before it is split.
    const std::string_view line = std::string_view(raw).substr(0, std::min(raw.size(), L));
    vorneutil::parsecfgline(line, key, value, L, L);
    // A blank value skips the line, and this includes lines without "=".
    if (vorneutil::trimlen(value) == 0) continue;
    vorneutil::caps(key);
    // Keys match on their first six characters after upper-casing; a later line with the same key
    // overrides an earlier one.
    const auto it = std::find(cfgkeys.begin(), cfgkeys.end(), std::string_view(key).substr(0, 6));
    if (it == cfgkeys.end()) continue;

    std::string dir(vorneutil::trimmed(value));
    // The value is non-blank here, so dir.back() exists; a separator is added when it is missing.
    if (!basin::paths::isseparator(dir.back())) dir += '/';
    // A line that goes on beyond what is read, or a directory too long for
    // its field, would leave a cut path. The value itself is never shown:
    // the file is the workbench's whole configuration.
    if (vorneutil::trimlen(raw) > L || dir.size() > dirlength) {
      report("Directory too long in forecast configuration file for " + std::string(*it));
      return;
    }
    state.cfgdirs[static_cast<std::size_t>(it - cfgkeys.begin())] = std::move(dir);
  }

  vorneutil::closefile(unit);
  if (failed()) {
    errorprocess::state.errorlevel = 1;
    return;
  }
  // levdir is set only when the whole file was read without failure.
  state.levdir = state.cfgdirs[8];
}

// ---- SIMULATE -------------------------------------------------------------------

namespace {

constexpr std::string_view simtrace = "ReadSimulateFile...";

// Sends the message, sets errorlevel 1 and the traceback line.
void simfail(std::string_view message) {
  report(message);
  errorprocess::traceback(simtrace);
}

// thislakedir + name, or empty (after the opening message) when the path is
// longer than a path may be.
std::string lakepath(std::string_view name) {
  std::optional<std::string> p = lakefilepath(name, pathlength);
  if (!p) {
    simfail("FRCST: Error opening file " + std::string(vorneutil::trimmed(state.thislakedir)) +
            std::string(name));
    return {};
  }
  return *p;
}

// Opens a file of the lake directory; -1 after the message and traceback.
int32_t simopen(const std::string& path, std::size_t reclen = 0) {
  const int32_t unit = vorneutil::openfile(path, OpenMode::read, reclen);
  if (unit >= 0) return unit;
  // When the bookkeeping has already reported, only the traceback is added.
  if (failed()) {
    errorprocess::traceback(simtrace);
  } else {
    simfail("FRCST: Error opening file " + path);
  }
  return -1;
}

// Reads the next line of the SIMULATE file; false after the message and
// traceback.
bool simline(basin::File* f, const std::string& path, std::string& line) {
  // End of file and a read error both fail here, since each line is required.
  if (f->readline(line) == ReadStatus::ok) return true;
  simfail("FRCST: Error reading from file " + path);
  return false;
}

// Reads the next line and its fixed-column integers.
template <class... Ptrs>
bool simfields(basin::File* f, const std::string& path, const basin::ff::Format& fmt,
               Ptrs... targets) {
  std::string line;
  if (!simline(f, path, line)) return false;
  if (fmt.read(line, targets...)) return true;
  simfail("FRCST: Error reading from file " + path);
  return false;
}

// A date line "(2I3, I5)" as a day sequence number.
bool simdate(basin::File* f, const std::string& path, int32_t& seq) {
  static const basin::ff::Format dmy("(2I3, I5)");
  int32_t d = 0;
  int32_t m = 0;
  int32_t y = 0;
  if (!simfields(f, path, dmy, &d, &m, &y)) return false;
  vorneutil::datesequence(d, m, y, seq);
  if (failed()) {
    errorprocess::traceback(simtrace);
    return false;
  }
  return true;
}

}  // namespace

// The file is read in order: a lake line (a name, or a count of lake lines that follow), the
// forecast start date, a day and month, the forecast date, the length, the year count and then one
// year per line.
void readsimulatefile(std::string& bns, int32_t& fcststart, int32_t& phsday, int32_t& phsmonth,
                      int32_t& fcstdate, int32_t& fcstlength, int32_t& numyears,
                      std::vector<int32_t>& years) {
  static const basin::ff::Format i3("(I3)");
  static const basin::ff::Format i4("(I4)");
  static const basin::ff::Format i5("(I5)");
  static const basin::ff::Format dm("(2I3)");

  const std::string path = lakepath("SIMULATE");
  if (path.empty()) return;
  const int32_t unit = simopen(path);
  if (unit < 0) return;
  basin::File* f = vorneutil::unitfile(unit);

  std::string line;
  if (!simline(f, path, line)) return;
  std::string name = fixed(line, 10);

  int32_t m = 0;
  // The counted form has only digits and blanks in columns 1-3.
  const std::string_view head = std::string_view(name).substr(0, 3);
  // A count of "  2" selects the multi-lake form; a name such as "HUR" does not.
  const bool multilake =
      std::all_of(head.begin(), head.end(), [](char c) { return c == ' ' || (c >= '0' && c <= '9'); }) &&
      i3.read(head, &m);
  if (!multilake) {
    name = leftadjusted(name);
    vorneutil::caps(name);
    if (failed()) {
      errorprocess::traceback(simtrace);
      return;
    }
    // Fewer than three non-blank characters cannot hold a lake code.
    if (vorneutil::trimlen(name) < 3) {
      simfail("FRCST: Invalid lake named in SIMULATE file!");
      return;
    }
  } else {
    // The lake is the one of the basin header; one of the m lake lines must
    // name it.
    const std::string bpath = lakepath("BSNNM");
    if (bpath.empty()) return;
    const int32_t bunit = simopen(bpath, basin::basinheader::reclen);
    if (bunit < 0) return;
    std::string rec;
    if (!basin::basinheader::readtext(*vorneutil::unitfile(bunit), basin::basinheader::lakename, rec)) {
      simfail("FRCST: Error reading from file " + bpath);
      return;
    }
    std::string bname = leftadjusted(std::string_view(rec).substr(0, 10));
    vorneutil::caps(bname);
    vorneutil::closefile(bunit);
    if (failed()) {
      errorprocess::traceback(simtrace);
      return;
    }
    // Lake lines must hold just the first three letters of the header's upper-cased name, so
    // "Superior" gives "SUP" and seven blanks. All m lines are read even after a match, so the
    // next read starts after them.
    const std::string wanted = bname.substr(0, 3) + std::string(7, ' ');
    bool found = false;
    for (int32_t i = 1; i <= m; ++i) {
      if (!simline(f, path, line)) return;
      if (fixed(line, 10) == wanted) found = true;
    }
    if (!found) {
      simfail("SIMULATE file is not valid for this lake (" + std::string(vorneutil::trimmed(bname)) +
              ")");
      return;
    }
    name = bname;
  }

  // The three-letter code must name a lake of this build that validlake allows.
  bns = name.substr(0, 3);
  const int32_t lake = findlake(bns);
  if (lake < 0 || !validlake[static_cast<std::size_t>(lake)]) {
    simfail("FRCST: Invalid lake named in SIMULATE file!");
    return;
  }

  if (!simdate(f, path, fcststart)) return;
  int32_t d = 0;
  int32_t mo = 0;
  if (!simfields(f, path, dm, &d, &mo)) return;
  phsday = d;
  phsmonth = mo;
  if (!simdate(f, path, fcstdate)) return;
  int32_t len = 0;
  if (!simfields(f, path, i5, &len)) return;
  fcstlength = len;
  int32_t n = 0;
  // The year count is I3 in the multi-lake form and I4 in the single-lake form.
  if (!simfields(f, path, multilake ? i3 : i4, &n)) return;
  numyears = n;
  years.clear();
  // numyears holds the count even when it is refused as too large.
  if (n > maxscenyears) {
    simfail("FRCST: Too many scenario years in file " + path);
    return;
  }
  // Years are appended in file order; a failed line leaves the years read so far in years.
  for (int32_t i = 1; i <= n; ++i) {
    int32_t y = 0;
    if (!simfields(f, path, i4, &y)) return;
    years.push_back(y);
  }
  vorneutil::closefile(unit);
}

// ---- Lake codes -----------------------------------------------------------------

int32_t getlakenumber(std::string_view code) {
  std::string c = leftadjusted(fixed(code, 3));
  // Only the lower-case "xxx" is tested, before upper-casing, so "XXX" is looked up like any other
  // code.
  if (c == "xxx") return -1;
  vorneutil::caps(c);
  return findlake(c);
}

int32_t getlevlakenumber(std::string_view code) {
  std::string c = leftadjusted(fixed(code, 3));
  if (c == "xxx") return -1;
  vorneutil::caps(c);
  // Index 0 of levlkcode3 is not searched.
  for (int32_t k = 1; k < static_cast<int32_t>(levlkcode3.size()); ++k) {
    if (levlkcode3[static_cast<std::size_t>(k)] == c) return k;
  }
  return -1;
}

// ---- Value tables ---------------------------------------------------------------

namespace {

enum class Table { day, qtr, month };

// The value of the first line whose keys match; slot 1..12 of its values.
void readcgl(std::string_view filename, Table table, int32_t year, int32_t month, int32_t qtr,
             int32_t slot, float& value) {
  // Day and quarter lines hold the year, the month, a third integer and twelve values; month lines
  // hold the year and twelve values.
  static const basin::ff::Format daylayout("(I4, 2I2, 12F8.0)");
  static const basin::ff::Format monthlayout("(I4, 12F8.0)");

  const std::string name(vorneutil::trimmed(filename));
  const int32_t unit = vorneutil::openfile(name, OpenMode::read);
  if (unit < 0) {
    if (!failed()) report("Error opening file " + name);
    return;
  }
  basin::File* f = vorneutil::unitfile(unit);

  bool found = false;
  float result = 0.0f;
  std::string line;
  while (!found && f->readline(line) == ReadStatus::ok) {
    // Lines are cut to 200 characters before they are read.
    if (line.size() > 200) line.resize(200);
    int32_t y = 0;
    int32_t m = 0;
    int32_t q = 0;
    std::array<float, 12> v{};
    bool ok;
    if (table == Table::month) {
      ok = monthlayout.read(line, &y, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                            &v[8], &v[9], &v[10], &v[11]);
    } else {
      ok = daylayout.read(line, &y, &m, &q, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                          &v[7], &v[8], &v[9], &v[10], &v[11]);
    }
    // Lines that fail to read are skipped, not reported.
    if (!ok || y != year) continue;
    // The month matters in day and quarter tables, and the third integer only in day tables.
    if (table != Table::month && m != month) continue;
    if (table == Table::day && q != qtr) continue;
    // A slot outside the line's twelve values matches no line.
    if (slot < 1 || slot > 12) continue;
    result = v[static_cast<std::size_t>(slot - 1)];
    found = true;
  }

  vorneutil::closefile(unit);
  if (failed()) return;
  // value keeps its old content when no line matches.
  if (!found) {
    report("Unable to find requested value in " + name);
    return;
  }
  value = result;
}

}  // namespace

void readcglday(std::string_view filename, int32_t day, int32_t month, int32_t year, float& value) {
  const int32_t q = vorneutil::qtrmonnumber(day, month, year);
  if (failed()) return;
  // The quarter-month number selects the line, and the day within it selects the slot.
  const int32_t d = vorneutil::dayofqtrmon(day, month, year);
  if (failed()) return;
  readcgl(filename, Table::day, year, month, q, d, value);
}

void readcglqtr(std::string_view filename, int32_t month, int32_t qtr, int32_t year, float& value) {
  // Quarter tables select the line by year and month and the slot by qtr.
  readcgl(filename, Table::qtr, year, month, qtr, qtr, value);
}

void readcglmon(std::string_view filename, int32_t month, int32_t year, float& value) {
  // Month tables select the line by year and the slot by month.
  readcgl(filename, Table::month, year, month, 0, month, value);
}

// ---- Daily lake levels ----------------------------------------------------------

void readlevel(std::string_view filename, int32_t seq, float& level) {
  const std::string name(vorneutil::trimmed(filename));
  // The file has 4-byte records: record 1 holds the first day sequence number, record 2 the last,
  // then one float level per day follows.
  const int32_t unit = vorneutil::openfile(name, OpenMode::read, 4);
  if (unit < 0) {
    if (!failed()) report("Error opening file " + name);
    return;
  }
  basin::File* f = vorneutil::unitfile(unit);
  char head[8];
  if (!f->readrecs(1, 2, head)) {
    report("Error reading file " + name);
    return;
  }
  const int32_t first = basin::getle<int32_t>(head, 0);
  const int32_t last = basin::getle<int32_t>(head, 4);
  if (seq < first || seq > last) {
    report("Requested daily lake level is out of the range of the file " + name);
    return;
  }
  char rec[4];
  // Day seq lives in record seq - first + 3, so first 1000 and seq 1005 give record 8. The int64
  // keeps the sum from overflowing.
  if (!f->readrec(int64_t{seq} - first + 3, rec)) {
    report("Error reading file " + name);
    return;
  }
  vorneutil::closefile(unit);
  if (failed()) {
    errorprocess::state.errorlevel = 1;
    return;
  }
  level = basin::getle<float>(rec, 0);
}

// ---- ERROR.INT ------------------------------------------------------------------

bool makeerrorint() {
  const std::filesystem::path target = basin::paths::resolve("ERROR.INT");
  // The file is replaced by one fixed line. A failure goes to stderr rather than through report,
  // so the run's own error message is kept.
  if (basin::paths::replacefile(target, " This ERROR.INT file created by Tarv forecast package\r\n")) return true;
  // The error state holds the run's own failure: this one goes to the
  // console beside it.
  std::error_code ec;
  // The absolute path is shown when it can be formed; otherwise the path as resolved is shown.
  std::filesystem::path shown = std::filesystem::absolute(target, ec);
  if (ec) shown = target;
  std::fprintf(stderr, "Error writing file %s\n", shown.c_str());
  std::fflush(stderr);
  return false;
}

}  // namespace fcstutil
