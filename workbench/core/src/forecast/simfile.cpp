/*
 * Writes and reads SIMULATE files: fixed-column text holding a lake name, the forecast start, a
 * partial historical start, the date of the forecast, a length in months, and a count followed by
 * a list of scenario years. SimulateFileText builds that text, MakeNewSimulateFile writes it and
 * reports a failure through ErrMsg and ErrNum, and ReadSimulateFile parses it back into
 * TSimFileInfo. The reader also accepts a form whose first line is a count of lakes.
 * ReadWeightsYears takes the years from an outlook weights file so that ScenarioYearsMismatch can
 * compare them with a SIMULATE file's years.
 */
#include "tarv/forecast/simfile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "tarv/common/mydates.h"
#include "common/strictint.h"
#include "basin/vorneutil_text.h"

namespace tarv {

namespace {

using detail::columns;
using detail::strictint;

// Pads with leading blanks to the width, for example (24, 5) gives "   24"; a wider value is not
// cut.
std::string rightaligned(std::int32_t v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*d", width, v);
  return buf;
}

// Every line of the file ends in CR LF.
void line(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

// A date from the columns of a line: day 2-3, month 5-6 and year 8-11 (or
// the given year).
bool readdate(std::string_view text, bool withyear, std::int32_t year, std::int32_t& seq) {
  std::int32_t d = 0, m = 0;
  // Columns are counted from 1, so columns(text, 2, 2) is the day in characters 2 and 3.
  if (!strictint(columns(text, 2, 2), d) || !strictint(columns(text, 5, 2), m)) return false;
  if (withyear && !strictint(columns(text, 8, 4), year)) return false;
  // False whenever DateSequence refuses the day, month and year it is given.
  return DateSequence(d, m, year, seq);
}

}  // namespace

// Each value line carries a caption after its value. A non-positive entry of YearList is left out
// of both the count and the list: {1950, -1, 1962} writes a count of 2, then "1950" and "1962".
std::string SimulateFileText(std::string_view LakeName, std::int32_t FStartDate, std::string_view HStart,
                             std::int32_t FcstLen, std::span<const std::int32_t> YearList, std::int32_t TodaySeq) {
  std::string out;
  line(out, vorneutil::capsof(LakeName));
  const std::string start = SeqNumToString(FStartDate, 5);
  line(out, start + "     Forecast start date");
  std::string partial;
  // Any case of "MatchFcstStart" copies the first six characters of the forecast start, which the
  // reader takes as its day and month.
  if (vorneutil::sametextnocase(HStart, "MatchFcstStart")) {
    partial = start.substr(0, 6);
  } else {
    // HStart is read as "MM/DD" and turned into " DD MM": "07/15" gives " 15 07", matching the day
    // and month columns that readdate expects.
    partial = " " + std::string(columns(HStart, 4, 2)) + " " + std::string(columns(HStart, 1, 2));
  }
  line(out, partial + "          Partial Historical start date");
  line(out, SeqNumToString(TodaySeq, 5) + "     Date of forecast");
  line(out, rightaligned(FcstLen, 5) + "        Forecast length (months)");
  std::int32_t n = 0;
  for (std::int32_t y : YearList) n += y > 0 ? 1 : 0;
  line(out, rightaligned(n, 4) + "         Number of Simulation Time Series/ Historical Start Years");
  for (std::int32_t y : YearList) {
    if (y > 0) line(out, rightaligned(y, 4));
  }
  return out;
}

// ErrNum is 0 on success and 1 when the write fails. Today, when it is set, supplies the "Date of
// forecast" in place of the system date.
void MakeNewSimulateFile(std::string_view FName, std::string_view LakeName, std::int32_t FStartDate,
                         std::string_view HStart, std::int32_t FcstLen, std::span<const std::int32_t> YearList,
                         std::string& ErrMsg, std::int32_t& ErrNum, const StatusSender& Send,
                         const TodayClock& Today) {
  ErrMsg.clear();
  ErrNum = 0;
  if (Send) Send("Building SIMULATE file: [" + std::string(FName) + "]");
  const std::int32_t today = Today ? Today() : SystemTodaySeq();
  const std::string text = SimulateFileText(LakeName, FStartDate, HStart, FcstLen, YearList, today);
  if (!basin::paths::replacefile(basin::paths::posix(FName), text)) {
    ErrNum = 1;
    ErrMsg = "Error creating SIMULATE file [" + std::string(FName) + "]";
  }
}

// SimInfo is assigned only after every line has parsed, so any failure leaves it as it was. A file
// that cannot be read returns false without a status message; only parse failures send one.
bool ReadSimulateFile(std::string_view FileName, TSimFileInfo& SimInfo, const StatusSender& Send) {
  std::string all;
  if (!basin::readwhole(basin::paths::resolve(basin::paths::posix(FileName)), all)) return false;
  const std::vector<std::string_view> lines = basin::splitlines(all);
  std::size_t next = 0;
  const auto fail = [&] {
    if (Send) Send("Error reading from " + std::string(FileName));
    return false;
  };
  const auto nextline = [&](std::string_view& text) {
    if (next >= lines.size()) return false;
    text = lines[next++];
    return true;
  };

  TSimFileInfo info;
  std::string_view text;
  if (!nextline(text)) return fail();
  // A count of lakes: digits only, after leading blanks.
  std::int32_t n = 0;
  const std::string_view count = columns(text, 1, 3);
  // A first line whose columns 1-3 hold an unsigned count of at least 1, such as "  3", starts the
  // multi-lake form with that many name lines. Anything else, a lake name for instance, is taken
  // as the single lake's name.
  const bool multi = count.find_first_of("+-") == std::string_view::npos && strictint(count, n) && n >= 1;
  if (multi) {
    // The cap keeps the names within LakeNames.
    if (n > MaxSimFileLakes) return fail();
    info.NumLakes = n;
    for (std::int32_t i = 1; i <= n; ++i) {
      if (!nextline(text)) return fail();
      info.LakeNames[i] = std::string(text);
    }
  } else {
    info.NumLakes = 1;
    info.LakeNames[1] = std::string(text);
  }
  if (!nextline(text) || !readdate(text, true, 0, info.FStartSeq)) return fail();
  // The partial start has no year; 2000 is a leap year, so a partial start of 29 February still
  // reads as a day.
  if (!nextline(text) || !readdate(text, false, 2000, info.HStartSeq)) return fail();
  if (!nextline(text) || !readdate(text, true, 0, info.TodaysSeq)) return fail();
  // Columns 2-5 hold the length that SimulateFileText writes right-aligned in five columns.
  if (!nextline(text) || !strictint(columns(text, 2, 4), info.FcstLen)) return fail();
  // The single-lake form reads the count from columns 2-4 of the four-column right-aligned field
  // SimulateFileText writes, so the count there must stay below 1000.
  if (!nextline(text) || !strictint(multi ? columns(text, 1, 3) : columns(text, 2, 3), info.NumYears)) return fail();
  // The bounds keep the year loop within ScenYears, which is filled from index 1.
  if (info.NumYears < 0 || info.NumYears > MaxSimFileYears) return fail();
  for (std::int32_t i = 1; i <= info.NumYears; ++i) {
    if (!nextline(text) || !strictint(columns(text, 1, 4), info.ScenYears[i])) return fail();
  }
  SimInfo = info;
  return true;
}

// Returns 0 and sets FStrt on success, or -1 and leaves FStrt unchanged.
std::int32_t GetSimFileFcstStartDate(std::string_view FileName, std::int32_t& FStrt, const StatusSender& Send) {
  TSimFileInfo info;
  if (!ReadSimulateFile(FileName, info, Send)) return -1;
  FStrt = info.FStartSeq;
  return 0;
}

// ---- The outlook weights file ----------------------------------------------------------------

bool ReadWeightsYears(std::string_view FileName, std::vector<std::int32_t>& Years) {
  // The first two lines are skipped, and each later line is read as a six-column integer year
  // followed by a weight, which is not used. Reading stops at the first line that does not fit the
  // format, or once 90 years have been kept. Years outside 1000-2999 are skipped and do not count
  // towards the 90. It returns false only when the file cannot be read or has fewer than two
  // lines.
  static const basin::ff::Format line("(I6, F10.6)");
  constexpr std::size_t MaxWeights = 90;
  Years.clear();
  std::string all;
  if (!basin::readwhole(basin::paths::resolve(basin::paths::posix(FileName)), all)) return false;
  const std::vector<std::string_view> lines = basin::splitlines(all);
  if (lines.size() < 2) return false;
  for (std::size_t i = 2; i < lines.size() && Years.size() < MaxWeights; ++i) {
    std::int32_t year = 0;
    float weight = 0.0f;
    if (!line.read(lines[i], &year, &weight)) break;
    if (year >= 1000 && year <= 2999) Years.push_back(year);
  }
  return true;
}

// Both lists are taken by value and sorted, so their order does not matter but duplicates do:
// {1950, 1950} differs from {1950}. For SimYears {1950, 1960} against WeightsYears {1950, 1970}
// the result is the heading, "Years not in <weights>: 1960" and "Years not in <sim>: 1970".
std::vector<std::string> ScenarioYearsMismatch(std::string_view SimFile, std::vector<std::int32_t> SimYears,
                                               std::string_view WeightsFile,
                                               std::vector<std::int32_t> WeightsYears) {
  std::sort(SimYears.begin(), SimYears.end());
  std::sort(WeightsYears.begin(), WeightsYears.end());
  if (SimYears == WeightsYears) return {};
  std::vector<std::string> lines{"The scenario years of " + std::string(SimFile) + " and " + std::string(WeightsFile) +
                                 " do not agree!"};
  const auto lacking = [&lines](std::string_view file, const std::vector<std::int32_t>& has,
                                const std::vector<std::int32_t>& other) {
    std::vector<std::int32_t> missing;
    // std::set_difference needs both ranges sorted, which the sorts above ensure.
    std::set_difference(other.begin(), other.end(), has.begin(), has.end(), std::back_inserter(missing));
    if (missing.empty()) return;
    std::string l = "Years not in " + std::string(file) + ":";
    for (const std::int32_t y : missing) l += " " + std::to_string(y);
    lines.push_back(std::move(l));
  };
  lacking(WeightsFile, WeightsYears, SimYears);
  lacking(SimFile, SimYears, WeightsYears);
  return lines;
}

}  // namespace tarv
