#include "ketlin/ketlin.h"

#include <algorithm>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"

namespace ketlin {

namespace df = basin::datafiles;
using errorprocess::failed;

namespace {

constexpr std::string_view tracename = "Ketlin...";
constexpr float missingflow = -999.99f;
constexpr float metrespervalue = 1.0E-4f;
constexpr float dayspersecond = 1.0f / 86400.0f;  // 1.1574074E-5
constexpr float cubicfeetpercubicmetre = 35.31467f;
constexpr std::size_t reclen = df::reclen(df::Kind::sum);

constexpr std::string_view outname = "Ketlin.txt";

constexpr std::array<std::string_view, 12> headerlines{
    "Subbasin runoff estimates from the Ovek for StClair and Detroit River tributaries",
    "The following rivers are associated with each subbasin.  Other rivers and",
    "streams may also be associated with each subbasin.",
    "STC01 = Black River, Mill Creek, Belle River",
    "STC02 = ??",
    "STC03 = Clinton River",
    "STC04 = ??",
    "STC05 = Ruscom River, Little River",
    "STC06 = Thames River",
    "STC07 = Sydenham River",
    "ERI01 = Rouge River",
    ""};
constexpr std::string_view unitsline =
    "Runoff values are in cubic feet per second.  Missing data = -999.99";
constexpr std::string_view columnsline =
    "DD-MM-YYYY    STC01    STC02    STC03    STC04    STC05    STC06    STC07    ERI01";

// Sends the message and the traceback line; the exit code of a failure.
int fail(const std::string& message) {
  errorprocess::report(message);
  errorprocess::traceback(tracename);
  return 1;
}

// The path of a subbasin's summary file as built from the configuration
// (whose directories end in a separator).
std::string sumname(const Subbasin& s) {
  const std::string& dir = fcstutil::state.cfgdirs[static_cast<std::size_t>(s.lake - 1)];
  return *fcstutil::lakefilepath(dir, std::string(s.code) + ".SUM");
}

// Opens a summary file and reads its first and last day. On failure the
// message is sent and the exit code returned; 0 otherwise.
int openheader(const std::string& name, basin::File& f, int32_t& first, int32_t& last) {
  if (!f.open(basin::paths::resolve(name), basin::OpenMode::read, reclen)) {
    return fail("Ketlin: Error opening file " + name);
  }
  df::Header head;
  if (!df::readheader(f, df::Kind::sum, head)) return fail("Ketlin: Error reading file " + name);
  first = head.first;
  last = head.last;
  return 0;
}

}  // namespace

float flow(int16_t v, float area) {
  const long double x = ((static_cast<long double>(metrespervalue) * v) * area) * dayspersecond *
                        cubicfeetpercubicmetre;
  return static_cast<float>(x);
}

namespace {

int steps() {
  fcstutil::setbuild(fcstutil::Build{.numlakes = 13, .cfglinelength = 100});
  fcstutil::readcfgfile("FORECAST.CFG");
  if (failed()) {
    errorprocess::traceback(tracename);
    return 1;
  }

  // The period: from the earliest first day to the latest last day.
  int32_t start = 0;
  int32_t end = 0;
  vorneutil::datesequence(31, 12, 2999, start);
  vorneutil::datesequence(1, 1, 3, end);
  for (const Subbasin& s : subbasins) {
    const std::string name = sumname(s);
    basin::File f;
    int32_t first = 0;
    int32_t last = 0;
    if (const int code = openheader(name, f, first, last)) return code;
    start = std::min(start, first);
    end = std::max(end, last);
  }
  // The table holds at most maxdays days; a longer period (in practice a
  // damaged header) is refused rather than cut.
  const int64_t ndays = std::max<int64_t>(0, int64_t{end} - start + 1);
  if (ndays > maxdays) {
    return fail("Ketlin: Period of the summary files is longer than " + std::to_string(maxdays) +
                " days");
  }

  const std::size_t n = static_cast<std::size_t>(ndays);
  std::vector<float> table(n * subbasins.size(), missingflow);  // table[day * 8 + column]
  std::vector<unsigned char> records;
  for (std::size_t col = 0; col < subbasins.size(); ++col) {
    const Subbasin& s = subbasins[col];
    const std::string name = sumname(s);
    basin::File f;
    int32_t first = 0;
    int32_t last = 0;
    if (const int code = openheader(name, f, first, last)) return code;
    // Only the days inside the table are read (the header may have changed
    // since the first pass).
    const int64_t from = std::max<int64_t>(first, start);
    const int64_t to = std::min<int64_t>(last, end);
    if (to < from) continue;
    const int64_t count = to - from + 1;
    records.resize(static_cast<std::size_t>(count) * reclen);
    if (!f.readrecs(df::dayrecord(df::Kind::sum, first, from), count, records.data())) {
      return fail("Ketlin: Error reading file " + name);
    }
    for (int64_t i = 0; i < count; ++i) {
      const auto v = basin::getle<int16_t>(records.data() + i * static_cast<int64_t>(reclen),
                                           df::valueoffset(df::Kind::sum, 0));
      const auto day = static_cast<std::size_t>(from - start + i);
      table[day * subbasins.size() + col] = v < -998 ? missingflow : flow(v, s.area);
    }
  }

  int32_t sd = 0, sm = 0, sy = 0, ed = 0, em = 0, ey = 0;
  vorneutil::sequencedate(sd, sm, sy, start);
  if (!failed()) vorneutil::sequencedate(ed, em, ey, end);
  if (failed()) {
    errorprocess::traceback(tracename);
    return 1;
  }

  static const basin::ff::Format startline("('StartDate = ',I2,'/',I2,'/',I4)");
  static const basin::ff::Format endline("('EndDate   = ',I2,'/',I2,'/',I4)");
  static const basin::ff::Format dayline("(I2,'-',I2,'-',I4,8F9.2)");
  std::string text;
  text.reserve(n * 90 + 1200);
  const auto line = [&text](std::string_view l) {
    text += l;
    text += "\r\n";
  };
  for (std::string_view l : headerlines) line(l);
  line(startline.write(sm, sd, sy));
  line(endline.write(em, ed, ey));
  line(unitsline);
  line(columnsline);
  for (std::size_t i = 0; i < n; ++i) {
    int32_t d = 0, m = 0, y = 0;
    vorneutil::sequencedate(d, m, y, start + static_cast<int32_t>(i));
    const float* q = &table[i * subbasins.size()];
    dayline.append(text, d, m, y, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
    text += "\r\n";
  }

  // The table replaces Ketlin.txt whole, or not at all.
  if (!basin::paths::replacefile(basin::paths::resolve(outname), text)) {
    return fail("Ketlin: Error writing file " + std::string(outname));
  }
  return 0;
}

}  // namespace

// An exception (out of memory, say) ends the program as any failure: its
// message, the traceback and exit code 1.
int run() {
  try {
    return steps();
  } catch (...) {
    return errorprocess::exceptionend("Ketlin: ", errorprocess::traceback, tracename);
  }
}

}  // namespace ketlin
