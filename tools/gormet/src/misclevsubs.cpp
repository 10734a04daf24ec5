#include "gormet/misclevsubs.h"

#include <algorithm>
#include <filesystem>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"

namespace misclevsubs {

using basin::OpenMode;
using basin::ReadStatus;
using errorprocess::failed;
using errorprocess::report;
using errorprocess::traceback;

namespace {

constexpr std::string_view bodtrace = "Get_BOD_Level...";
constexpr std::string_view forcedtrace = "ReadForcedLevels...";
constexpr std::string_view scentrace = "FillScenArray...";
constexpr std::size_t dailypathlength = 95;    // read_bod_levels
constexpr std::size_t forcedpathlength = 150;  // readforcedlevels

// The trimmed lake-level directory followed by name.
std::string levfile(std::string_view name) { return *fcstutil::lakefilepath(fcstutil::state.levdir, name); }

// Opens a daily level file and reads its first and last day. Returns the
// unit, or -1 after the message.
int32_t opendaily(const std::string& name, int32_t& first, int32_t& last) {
  const int32_t unit = vorneutil::openfile(name, OpenMode::read, 4);
  if (unit < 0) {
    // A failure of the bookkeeping has reported itself.
    if (!failed()) report("Error opening " + name);
    return -1;
  }
  char head[8];
  if (!vorneutil::unitfile(unit)->readrecs(1, 2, head)) {
    report("Error reading " + name);
    return -1;
  }
  first = basin::getle<int32_t>(head, 0);
  last = basin::getle<int32_t>(head, 4);
  return unit;
}

// Reads the level of record rec; false after the message.
bool readday(int32_t unit, int64_t rec, const std::string& name, float& level) {
  char b[4];
  if (!vorneutil::unitfile(unit)->readrec(rec, b)) {
    report("Error reading " + name);
    return false;
  }
  level = basin::getle<float>(b, 0);
  return true;
}

// Sum and count of the positive levels.
struct Mean {
  float sum = 0.0f;
  int32_t count = 0;
  void add(float level) {
    if (level > 0.0f) {
      sum += level;
      ++count;
    }
  }
  float value(float none) const { return count > 0 ? sum / static_cast<float>(count) : none; }
};

}  // namespace

void get_bod_level(std::string_view filename, std::string_view /*lakecode*/, int32_t startdate,
                   float& level) {
  static const basin::ff::Format bounds("(' Requested start date is outside bounds of ', A)");
  const std::string name(vorneutil::trimmed(filename));
  int32_t first = 0;
  int32_t last = 0;
  const int32_t unit = opendaily(name, first, last);
  if (unit < 0) {
    traceback(bodtrace);
    return;
  }
  // Records of the day before the start date (b), of the start date (a) and
  // of the last day (c); in 64 bits, whatever the header holds.
  const int64_t b = int64_t{startdate} - first + 2;
  const int64_t a = b + 1;
  const int64_t c = int64_t{last} - first + 3;
  if (c < b || a <= 2) {
    report(bounds.write(name));
    traceback(bodtrace);
    return;
  }
  Mean mean;
  float v = 0.0f;
  if (b > 2) {
    if (!readday(unit, b, name, v)) {
      traceback(bodtrace);
      return;
    }
    mean.add(v);
  }
  if (a <= c) {
    if (!readday(unit, a, name, v)) {
      traceback(bodtrace);
      return;
    }
    mean.add(v);
  }
  level = mean.value(nobodlevel);
  vorneutil::closefile(unit);
}

void read_bod_levels(std::array<float, numlevlakes>& values, int32_t seq) {
  for (int32_t i = 1; i <= numlevlakes; ++i) {
    const std::string path =
        levfile("DLYLEV." + std::string(fcstutil::levlkcode3[static_cast<std::size_t>(i)]));
    if (path.size() > dailypathlength) {
      report("Error opening " + path);
      return;
    }
    int32_t first = 0;
    int32_t last = 0;
    const int32_t unit = opendaily(path, first, last);
    if (unit < 0) return;

    float& value = values[static_cast<std::size_t>(i - 1)];
    const int64_t s = seq;
    if (s < first || s > int64_t{last} + 1) {
      value = nolevel;
    } else {
      float before = nolevel;
      if (s - first + 2 > 2 && !readday(unit, s - first + 2, path, before)) return;
      float day = nolevel;
      if (s != int64_t{last} + 1 && !readday(unit, s - first + 3, path, day)) return;
      Mean mean;
      mean.add(before);
      mean.add(day);
      value = mean.value(nolevel);
    }
    vorneutil::closefile(unit);
  }
}

void readforcedlevels(std::array<float, numlevlakes>& levels, int32_t seq) {
  static const basin::ff::Format layout("(I4, 2I3, 4F7.2)");
  levels.fill(nolevel);

  // The sub-directory is found whatever the case of its name, as the file.
  const std::string dir = basin::paths::resolve(levfile("UserEdited")).string();
  const std::string path = basin::paths::join(dir, "ForceLevels.txt");
  const int32_t unit =
      path.size() > forcedpathlength ? -1 : vorneutil::openfile(path, OpenMode::read);
  if (unit < 0) {
    if (!failed()) report("Error opening " + path);
    traceback(forcedtrace);
    return;
  }
  basin::File* f = vorneutil::unitfile(unit);

  std::string line;
  // A read error ends the file as its end does.
  while (f->readline(line) == ReadStatus::ok) {
    const std::string_view a38 = std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 38));
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    std::array<float, numlevlakes> v{};
    if (!layout.read(a38, &year, &month, &day, &v[0], &v[1], &v[2], &v[3])) continue;
    if (year < 1800 || year > 2200 || month < 1 || month > 12 || day < 1 || day > 31) continue;
    // A day the month does not have (30 February) would roll over into the
    // next month and force the levels of another date.
    if (day > vorneutil::daysinmonth(month, year)) continue;
    int32_t s = 0;
    vorneutil::datesequence(day, month, year, s);
    if (failed()) {
      traceback(forcedtrace);
      return;
    }
    if (s == seq) {
      levels = v;
      break;
    }
  }
  vorneutil::closefile(unit);
}

void fillscenarray(int32_t& count, std::span<std::string> scenarios, std::size_t elemlen) {
  count = 0;
  const std::string dir(vorneutil::trimmed(fcstutil::state.levdir));
  const std::vector<std::string> names = basin::paths::listfiles(
      dir.empty() ? std::filesystem::path(".") : std::filesystem::path(basin::paths::posix(dir)),
      "SUPFLOW.*");
  const auto room = static_cast<int32_t>(
      std::min<std::size_t>(static_cast<std::size_t>(maxscenarios), scenarios.size()));
  for (const std::string& n : names) {
    if (count >= room) {
      report("Too many scenarios specified for program.");
      traceback(scentrace);
      return;
    }
    const std::string_view name = std::string_view(n).substr(0, std::min<std::size_t>(n.size(), 15));
    const auto dot = name.find('.');
    const std::string_view scenario = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    scenarios[static_cast<std::size_t>(count)] =
        std::string(scenario.substr(0, std::min(scenario.size(), elemlen)));
    ++count;
  }
}

}  // namespace misclevsubs
