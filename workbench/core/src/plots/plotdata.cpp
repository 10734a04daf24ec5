/*
 * Loads the history and outlook series that a plot draws for one lake and one data type into
 * numbered slots. FillPlotArrays drives the work: it reads the forecast start and end from the
 * lake's BSNNM file, derives the history range for the chosen interval, and sums daily history
 * into periods in HData. It then checks the outlook table's header and reads one period line per
 * outlook period into OData. Table files go through readtable; while a OneLoad object is alive,
 * each file's lines and outcome are kept in loaded_, so repeated reads of one table within a load
 * reuse them. Errors go out as text through the status sender, and Quiet silences some of them.
 */
#include "tarv/plots/plotdata.h"

#include <algorithm>

#include "basin/calendar.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/status.h"
#include "basin/vorneutil_text.h"
#include "plots/plotparse.h"
#include "common/strictint.h"
#include "tarv/common/bsnnm.h"
#include "tarv/common/lakenames.h"
#include "tarv/common/mydates.h"
#include "tarv/common/myutils.h"

namespace tarv {

namespace pp = tarv::plotparse;

// ---- Table names and keys ------------------------------------------------------------

std::string OtlkTableName(TDataInterval DI) {
  // An interval with no table gives an empty name, which EndsInsideLastBlock and FillPlotArrays
  // treat as failure.
  switch (DI) {
    case TDataInterval::daily: return "OTLKDALY.PRN";
    case TDataInterval::weekly: return "OTLKWKLY.PRN";
    case TDataInterval::qtrmonthly: return "OTLKQMON.PRN";
    case TDataInterval::monthly: return "OTLKMNTH.PRN";
    case TDataInterval::yearly: return "OTLKYEAR.PRN";
    default: return {};
  }
}

// Width of the date label that opens each period line: 7 for monthly, 4 for yearly, 10 otherwise.
// readperiodline's value fields start right after it, and ProcessOtlkHeader starts its search for
// percentages there.
int OtlkDateLabelWidth(TDataInterval DI) {
  switch (DI) {
    case TDataInterval::monthly: return 7;
    case TDataInterval::yearly: return 4;
    default: return 10;
  }
}

// A label such as "Mean Lake Level (m)" is cut before its last "(" and loses the leading "Mean"
// and spaces, giving "Lake Level " with its trailing space kept. A label without "(" gives an
// empty key, which GetOtlkData never matches.
std::string OtlkSearchKey(TDataType DataType) {
  const std::string label = OtlkFileTypeString(DataType);
  const auto paren = label.rfind('(');
  if (paren == std::string::npos) return {};
  std::string_view key = std::string_view(label).substr(0, paren);
  // Only the first matching word is removed; "End-Of" is not in this list, so end-of-period keys
  // keep it and GetOtlkData can tell them apart.
  for (std::string_view word : {"Total", "Mean", "Average"}) {
    if (pp::startsnocase(key, word)) {
      key.remove_prefix(word.size());
      while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
      break;
    }
  }
  return std::string(key);
}

// ---- Dates -----------------------------------------------------------------------------

namespace {

// A sequence number that dateof rejects becomes a default Dmy instead of an error, so the counts
// below still come out as numbers.
basin::calendar::Dmy dmy(int32_t seq) { return basin::calendar::dateof(seq).value_or(basin::calendar::Dmy{}); }

// The day moved by one of the calendar's adjusters (AdjustToStartOfMonth ...).
int32_t adjusted(int32_t s, void (*adjust)(int32_t&)) {
  adjust(s);
  return s;
}

// Quarter-months from the one holding a to the one holding b, both counted.
int32_t qtrmonthsbetween(int32_t a, int32_t b) {
  const auto x = dmy(a), y = dmy(b);
  return 48 * (y.year - x.year) + 4 * (y.month - x.month) +
         (QtrMonthNumber(y.year, y.month, y.day) - QtrMonthNumber(x.year, x.month, x.day)) + 1;
}
int32_t monthsbetween(int32_t a, int32_t b) {
  const auto x = dmy(a), y = dmy(b);
  // Example: a in March 2020 and b in February 2021 give 12*1 + (2-3) + 1 = 12 months.
  return 12 * (y.year - x.year) + (y.month - x.month) + 1;
}

}  // namespace

// ---- The object --------------------------------------------------------------------------

TPlotData::TPlotData(StatusSender status) : status_(std::move(status)) {}

void TPlotData::log(const std::string& text) const { pp::send(status_, text); }

// Only the outermost OneLoad creates the cache; nested ones find it already set, so they neither
// replace it nor clear it when they are destroyed.
TPlotData::OneLoad::OneLoad(TPlotData& Data) : data_(Data), outer_(!Data.loaded_) {
  if (outer_) data_.loaded_.emplace();
}

TPlotData::OneLoad::~OneLoad() {
  if (outer_) data_.loaded_.reset();
}

TPlotData::Table TPlotData::readtable(const std::string& FileName, std::vector<std::string>& lines) {
  // Failed reads are cached too, so within one load a file keeps the outcome of its first read.
  if (loaded_) {
    const auto known = loaded_->find(FileName);
    if (known != loaded_->end()) {
      lines = known->second.Lines;
      return known->second.How;
    }
  }
  // Cleared first, so a missing or unreadable table leaves the caller with no lines.
  lines.clear();
  Table how = Table::ok;
  const std::string path = basin::paths::resolve(basin::paths::posix(FileName)).string();
  std::string all;
  if (!basin::paths::isfile(path)) {
    how = Table::missing;
  } else if (!basin::readwhole(path, all)) {
    how = Table::unreadable;
  } else {
    for (std::string_view l : basin::splitlines(all)) lines.emplace_back(l);
  }
  // The cache key is FileName as given, not the resolved path, so two spellings of one file are
  // read and cached separately.
  if (loaded_) loaded_->emplace(FileName, ReadTable{how, lines});
  return how;
}

// Clears the slot's history and outlook arrays and gives each record family twelve months filled
// with -999.99. If a SetSize fails, it returns false and leaves the families before it already
// sized.
bool TPlotData::AllocateSlot(int i) {
  if (i < 0 || i >= NumSlots) return false;
  const auto slot = static_cast<std::size_t>(i);
  HData[slot].SetSize(0);
  OData[slot].SetSize(0, 0);
  for (auto* fam : {&RecMax, &RecMin, &RecAvg}) {
    if (!(*fam)[slot].SetSize(12)) return false;
    (*fam)[slot].Fill(-999.99f);
  }
  // The size counters only grow, so they cover the highest slot allocated so far.
  HDataArrSize = std::max(HDataArrSize, i + 1);
  ODataArrSize = std::max(ODataArrSize, i + 1);
  RecMaxArrSize = std::max(RecMaxArrSize, i + 1);
  RecMinArrSize = std::max(RecMinArrSize, i + 1);
  RecAvgArrSize = std::max(RecAvgArrSize, i + 1);
  return true;
}

void TPlotData::FreeSlots() {
  for (std::size_t i = 0; i < static_cast<std::size_t>(NumSlots); ++i) {
    HData[i].SetSize(0);
    OData[i].SetSize(0, 0);
    RecMax[i].SetSize(0);
    RecMin[i].SetSize(0);
    RecAvg[i].SetSize(0);
  }
  HDataArrSize = ODataArrSize = RecMaxArrSize = RecMinArrSize = RecAvgArrSize = 0;
  // Also drops the outlook probability values, which ProcessOtlkHeader fills for all slots
  // together.
  OtlkProbValues.SetSize(0);
  NumOtlkProbValues = 0;
}

bool TPlotData::GetDailyHist(TDataType DataType, int32_t SSeq, int32_t ESeq, std::span<float> DataArr,
                             std::string_view Bsn) {
  // Reads through LakeDir, which FillPlotArrays or GetOtlkData must have set beforehand.
  return tarv::GetDailyHist(HistSource{LakeDir, status_}, DataType, SSeq, ESeq, DataArr, Bsn);
}

bool TPlotData::ReadLimits(TDataType DataType, int DTNum, std::string_view LkDir, std::string_view Bsn) {
  if (DTNum < 0 || DTNum >= NumSlots) return false;
  const auto slot = static_cast<std::size_t>(DTNum);
  // The slot's current twelve months are passed in, so tarv::ReadLimits works on them and can keep
  // any month it does not set.
  TRecordLimits lim;
  for (std::size_t m = 0; m < 12; ++m) {
    lim.Max[m] = RecMax[slot].Get(static_cast<int32_t>(m));
    lim.Min[m] = RecMin[slot].Get(static_cast<int32_t>(m));
    lim.Avg[m] = RecAvg[slot].Get(static_cast<int32_t>(m));
  }
  const bool ok = tarv::ReadLimits(DataType, LkDir, Bsn, lim);
  // Written back whether or not the read succeeded, so a partial result still lands in the slot.
  for (std::size_t m = 0; m < 12; ++m) {
    RecMax[slot].Put(static_cast<int32_t>(m), lim.Max[m]);
    RecMin[slot].Put(static_cast<int32_t>(m), lim.Min[m]);
    RecAvg[slot].Put(static_cast<int32_t>(m), lim.Avg[m]);
  }
  return ok;
}

// ---- Outlook tables -----------------------------------------------------------------------

namespace {

// A line of a table's row labels: one that begins with "Total", "Mean",
// "Average" or "End-Of" (without regard to case), after the first three.
bool isrowlabel(std::string_view line) {
  for (std::string_view word : {"Total", "Mean", "Average", "End-Of"}) {
    if (pp::startsnocase(line, word)) return true;
  }
  return false;
}

enum class PeriodLine { ok, badyear, badvalue };

// A period line of a table: the year in columns 1-4 (0 to 9999), then the
// nine values in the 8-column fields after the date label.
PeriodLine readperiodline(std::string_view line, std::size_t width, std::array<double, 9>& values) {
  // Columns are counted from 1. Value j starts at column width + 8j + 1; with the monthly width of
  // 7, the third value (j = 2) is read from columns 24 to 31.
  const auto year = pp::toint(detail::columns(line, 1, 4));
  if (!year || *year < 0 || *year > 9999) return PeriodLine::badyear;
  for (std::size_t j = 0; j < values.size(); ++j) {
    const auto v = pp::toreal(detail::columns(line, width + 8 * j + 1, 8));
    if (!v) return PeriodLine::badvalue;
    values[j] = *v;
  }
  return PeriodLine::ok;
}

// The outlook periods of interval DI from FS to FE, and in OtlkEnd the last
// day of the last one (left as it is when there is none); -1 when FE does
// not end a month or quarter-month of such an outlook.
int32_t otlkperiods(int32_t FS, int32_t FE, TDataInterval DI, int32_t& OtlkEnd) {
  int32_t otlk = 0;
  switch (DI) {
    case TDataInterval::daily:
      // Every day is a period, so the outlook ends on FE itself.
      otlk = FE - FS + 1;
      OtlkEnd = FE;
      break;
    case TDataInterval::weekly:
      // Only whole weeks count: 30 days give 4 weeks, OtlkEnd becomes FS + 27, and the last two
      // days are dropped.
      otlk = (FE - FS + 1) / 7;
      if (otlk > 0) OtlkEnd = FS + 7 * otlk - 1;
      break;
    case TDataInterval::qtrmonthly:
    case TDataInterval::monthly: {
      const bool qtr = DI == TDataInterval::qtrmonthly;
      // FE must be the last day of its month or quarter-month; otherwise the caller reports
      // mismatched outlook end dates.
      if (FE != (qtr ? adjusted(FE, AdjustToEndOfQtrMonth) : adjusted(FE, AdjustToEndOfMonth))) return -1;
      otlk = qtr ? qtrmonthsbetween(FS, FE) : monthsbetween(FS, FE);
      OtlkEnd = FE;
      break;
    }
    default: {
      const auto e = dmy(FE);
      // A year counts only if FE closes it: with FS in 2020, FE on 31 Dec 2022 gives 3, and FE on
      // 30 June 2022 gives 2.
      otlk = e.year - dmy(FS).year + 1 - (e.day == 31 && e.month == 12 ? 0 : 1);
      OtlkEnd = FE;
      break;
    }
  }
  // A negative count, such as FE before FS, becomes 0 periods.
  return std::max(0, otlk);
}

}  // namespace

bool TPlotData::readtablelines(const std::string& FileName, std::vector<std::string>& lines, std::size_t MinLines,
                               bool Quiet) {
  if (readtable(FileName, lines) != Table::ok) {
    if (!Quiet) log("Error opening file " + FileName + "!");
    return false;
  }
  // This message is logged even when Quiet is set.
  if (lines.size() < MinLines) {
    log("Error!  Unexpected EOF encountered in " + FileName);
    return false;
  }
  return true;
}

int TPlotData::GetOtlkProbCountFromFile(const std::string& FileName, bool Quiet) {
  (void)Quiet;
  std::vector<std::string> lines;
  // Only a missing file gives -1; an unreadable or short table gives 0 percentages.
  if (readtable(FileName, lines) == Table::missing) return -1;
  if (lines.size() < 4) return 0;
  const std::string_view l4 = lines[3];
  // Counts every '%' from the eighth character of the fourth line onward.
  return l4.size() < 8 ? 0 : static_cast<int>(std::count(l4.begin() + 7, l4.end(), '%'));
}

bool TPlotData::ProcessOtlkHeader(const std::string& FileName, std::string_view Bsn,
                                  std::string_view LkDir, int32_t SSeq, bool Quiet, TDataInterval DI) {
  (void)Bsn;
  (void)LkDir;
  std::vector<std::string> lines;
  if (!readtablelines(FileName, lines, 4, Quiet)) return false;
  const std::string& l2 = lines[1];
  // The second line holds the start date: a three-letter month name in columns 19-21, the day in
  // 23-24 and the year in 27-30.
  const int32_t month = MonthName3ToInt(detail::columns(l2, 19, 3));
  const auto day = pp::toint(detail::columns(l2, 23, 2));
  const auto year = pp::toint(detail::columns(l2, 27, 4));
  const auto start = month >= 1 && day && year ? basin::calendar::daynumber(*day, month, *year)
                                               : std::nullopt;
  if (!start) {
    log("Error!  Bad header line while reading " + FileName);
    return false;
  }
  // The table must start on the forecast start date, or its periods would not line up with the
  // history.
  if (*start != SSeq) {
    if (!Quiet) {
      log("Error!  Starting date in " + FileName);
      log("      is inconsistent with forecast start date!");
    }
    return false;
  }

  // Every integer before a "%" after the date label.
  const std::string_view l4 = lines[3];
  const std::size_t from = std::min(l4.size(), static_cast<std::size_t>(OtlkDateLabelWidth(DI)));
  std::vector<int32_t> pct;
  std::size_t b = from;
  // Each run of text between one '%' and the next, starting at the label width, must be an
  // integer. Three '%' signs give three values, and -999 is stored after them to mark the end.
  for (std::size_t i = from; i < l4.size(); ++i) {
    if (l4[i] != '%') continue;
    const auto v = pp::toint(l4.substr(b, i - b));
    if (!v) {
      log("Error!  Bad header line while reading " + FileName);
      return false;
    }
    pct.push_back(*v);
    b = i + 1;
  }
  for (std::size_t i = 0; i < pct.size(); ++i) OtlkProbValues.Put(static_cast<int32_t>(i), pct[i]);
  OtlkProbValues.Put(static_cast<int32_t>(pct.size()), -999);
  NumOtlkProbValues = static_cast<int>(pct.size());
  return true;
}

bool TPlotData::GetOtlkData(TDataType DataType, TDataInterval DataInterval, const std::string& FileName,
                            int NumOtlks, int32_t SSeq, TMy2DArrayOfSingle& DataArr,
                            std::string_view Bsn, std::string_view LkDir, bool Quiet) {
  const auto width = static_cast<std::size_t>(OtlkDateLabelWidth(DataInterval));
  // Set here only if FillPlotArrays has not already set it.
  if (LakeDir.empty()) LakeDir = WithTrailingSeparator(LkDir);
  std::string lakename;
  if (!GetLakeName(LakeDir + "BSNNM", lakename)) return false;
  // The first three characters of the lake name read from BSNNM must equal Bsn.
  if (lakename.substr(0, 3) != Bsn) {
    if (!Quiet) log("Error!  Lake mismatch in GetOutlookData()!");
    return false;
  }
  if (!ProcessOtlkHeader(FileName, Bsn, LkDir, SSeq, Quiet, DataInterval)) return false;

  std::vector<std::string> lines;
  // No minimum is needed here, because ProcessOtlkHeader has just required four lines of the same
  // file.
  if (!readtablelines(FileName, lines, 0, Quiet)) return false;
  // The title of the block: the first line after the header that contains
  // the key. A key of a mean or total passes over the end-of-period blocks:
  // in a level-mode table the end-of-month level comes before the mean
  // level, and both titles contain "Lake Level ".
  const std::string key = OtlkSearchKey(DataType);
  const bool endkey = pp::startsnocase(key, "End-of");
  const auto istitle = [&](const std::string& l) {
    return !key.empty() && l.find(key) != std::string::npos && (endkey || !pp::startsnocase(l, "End-of"));
  };
  // The search starts at the fifth line, past the header; the period lines then follow the title
  // one per line, with no gaps.
  std::size_t i = 4;
  while (i < lines.size() && !istitle(lines[i])) ++i;
  if (i >= lines.size()) {
    log("Error!  Unable to find required data in " + FileName);
    return false;
  }

  pp::progress(status_, "000");
  pp::statusbar(status_, "Reading data from outlook file");
  // Types before watertemp are divided by 10 unless the table is in cms. NBS_In_CMS is set by
  // FillPlotArrays, so this depends on an earlier call to it.
  const bool tocm = static_cast<int>(DataType) < static_cast<int>(TDataType::watertemp) && !NBS_In_CMS;
  for (int p = 0; p < NumOtlks; ++p) {
    // The 64-bit product keeps p * 100 from overflowing; with NumOtlks at 0 the loop never runs,
    // so there is no division by zero.
    pp::progress(status_, std::to_string(int64_t{p} * 100 / NumOtlks));
    ++i;
    if (i >= lines.size()) {
      log("Error!  Unexpected EOF encountered in " + FileName);
      return false;
    }
    std::array<double, 9> v{};
    switch (readperiodline(lines[i], width, v)) {
      case PeriodLine::badyear:
        if (!Quiet) log("Error!  Bad data line while reading " + FileName);
        return false;
      case PeriodLine::badvalue:
        if (!Quiet) log("Error!  Bad data value while reading " + FileName);
        return false;
      case PeriodLine::ok: break;
    }
    for (int j = 0; j < 9; ++j) {
      const double x = v[static_cast<std::size_t>(j)];
      // The nine values of period p go down column p, one in each row j.
      DataArr.Put(j, p, tocm ? static_cast<float>(x) / 10.0f : static_cast<float>(x));
    }
  }
  pp::progress(status_, "100");
  pp::statusbar(status_, " ");
  pp::progress(status_, "000");
  return true;
}

OtlkTableState TPlotData::GetOtlkDataTypes(std::string_view LkDir, std::string_view Bsn, TDataInterval TimeInt,
                                           bool Quiet, std::vector<std::string>& StrList) {
  (void)Bsn;
  std::string FileName;
  // Only the monthly table is looked up; any other interval is reported missing, and its message
  // names an empty file.
  if (TimeInt == TDataInterval::monthly) FileName = WithTrailingSeparator(LkDir) + OtlkTableName(TimeInt);
  std::vector<std::string> lines;
  const Table how = FileName.empty() ? Table::missing : readtable(FileName, lines);
  if (how != Table::ok) {
    const std::string text = "Error opening file " + FileName + "!";
    log(text);
    if (!Quiet) log(basin::status::compose(basin::status::Kind::errordialog, text));
    return how == Table::missing ? OtlkTableState::missing : OtlkTableState::unreadable;
  }
  // StrList is appended to, not cleared, so success is judged by what this call added.
  const std::size_t before = StrList.size();
  for (std::size_t i = 3; i < lines.size(); ++i) {
    // Row labels are gathered from the fourth line on and stripped of field blanks.
    if (isrowlabel(lines[i])) StrList.emplace_back(vorneutil::stripped(lines[i], pp::FieldBlanks));
  }
  // A table without a single block (empty, or no text at all) has nothing
  // to plot.
  if (StrList.size() != before) return OtlkTableState::read;
  log("Error!  Unable to find required data in " + FileName);
  return OtlkTableState::notypes;
}

bool TPlotData::EndsInsideLastBlock(std::string_view LkDir, TDataInterval DI, int32_t& Rows, int32_t& Periods) {
  // Rows is the number of well-formed period lines after the table's last row label, capped at
  // Periods; the result says whether the table stops before the forecast's last period. For
  // example, 12 periods with 9 lines give Rows 9 and true.
  Rows = Periods = 0;
  const std::string dir = WithTrailingSeparator(LkDir);
  int32_t FS = 0, FE = 0, end = 0;
  if (OtlkTableName(DI).empty() || !GetFcstStartDateSeq(dir + "BSNNM", FS) || !GetFcstEndDateSeq(dir + "BSNNM", FE)) {
    return false;
  }
  Periods = otlkperiods(FS, FE, DI, end);
  std::vector<std::string> lines;
  if (Periods <= 0 || readtable(dir + OtlkTableName(DI), lines) != Table::ok) return false;
  std::size_t i = lines.size();
  while (i > 3 && !isrowlabel(lines[i - 1])) --i;
  if (i <= 3) return false;
  const auto width = static_cast<std::size_t>(OtlkDateLabelWidth(DI));
  std::array<double, 9> v{};
  for (; i < lines.size() && Rows < Periods && readperiodline(lines[i], width, v) == PeriodLine::ok; ++i) ++Rows;
  return Rows < Periods;
}

// ---- One data type of one lake ---------------------------------------------------------------

bool TPlotData::FillPlotArrays(std::string_view Bsn, std::string_view LkDir, bool Quiet, TDataType DT,
                               TDataInterval DI, int DTNum, int32_t& HistStart, int32_t& OtlkStart,
                               int32_t& OtlkEnd, int32_t& NumHistVals, int32_t& NumOtlkVals) {
  if (DTNum < 0 || DTNum >= NumSlots) return false;
  const auto slot = static_cast<std::size_t>(DTNum);
  LakeDir = WithTrailingSeparator(LkDir);
  const std::string table = OtlkTableName(DI);
  if (table.empty()) return false;
  const std::string FileName = LakeDir + table;

  int32_t FS = 0, FE = 0;
  if (!GetFcstStartDateSeq(LakeDir + "BSNNM", FS) || !GetFcstEndDateSeq(LakeDir + "BSNNM", FE)) {
    log("Error reading forecast dates from " + LakeDir + "BSNNM");
    return false;
  }
  // The outlook always starts on the forecast start day, even when the table has weekly or longer
  // periods.
  OtlkStart = FS;

  // History range.
  const int32_t n = std::max(0, NumHistVals);
  const int32_t D = FS - 1;
  int32_t first = 0, last = D;
  switch (DI) {
    case TDataInterval::daily: first = FS - n; break;
    case TDataInterval::weekly: first = FS - 7 * n; break;
    case TDataInterval::qtrmonthly:
      first = adjusted(FS, AdjustToStartOfQtrMonth);
      last = first - 1;
      for (int32_t k = 0; k < n; ++k) first = adjusted(first - 1, AdjustToStartOfQtrMonth);
      break;
    case TDataInterval::monthly:
      first = adjusted(FS, AdjustToStartOfMonth);
      last = first - 1;
      for (int32_t k = 0; k < n; ++k) first = adjusted(first - 1, AdjustToStartOfMonth);
      break;
    default: {  // yearly
      const auto fs = dmy(FS), d = dmy(D);
      first = basin::calendar::daynumber(1, 1, fs.year - n).value_or(0);
      // With FS on 15 March 2021 and n = 3, the range is 1 Jan 2018 to 31 Dec 2020; the days of
      // 2021 before FS are left out.
      last = d.day == 31 && d.month == 12 ? D : basin::calendar::daynumber(31, 12, d.year - 1).value_or(0);
      break;
    }
  }
  HistStart = first;

  // Daily history; a failed read leaves its days at -99999.
  const int32_t ndays = std::max(0, last - first + 1);
  std::vector<float> work(static_cast<std::size_t>(ndays), HistNoValue);
  if (ndays > 0) GetDailyHist(DT, first, last, work, Bsn);

  // History periods.
  int32_t count = 0;
  if (ndays > 0) {
    switch (DI) {
      case TDataInterval::daily: count = ndays; break;
      case TDataInterval::weekly: count = ndays / 7; break;
      case TDataInterval::qtrmonthly: count = qtrmonthsbetween(first, last); break;
      case TDataInterval::monthly: count = monthsbetween(first, last); break;
      default: count = dmy(last).year - dmy(first).year + 1; break;
    }
  }
  NumHistVals = count;
  HData[slot].SetSize(count);

  const std::string how = HowToAccumulate(DT);
  double sum = 0.0;
  int32_t valid = 0, k = 0;
  // Each period's sum and count of valid days, for a table in cms.
  std::vector<std::pair<double, int32_t>> periods;
  // The last day of the period that starts on day (the i-th of the history),
  // never past the last day of the history: worked out once a period, a
  // history of centuries of days is summed without a date per day.
  const auto periodend = [&](int32_t day, int32_t i) {
    int32_t e = day;
    switch (DI) {
      case TDataInterval::daily: break;
      case TDataInterval::weekly: e = day + 6 - i % 7; break;
      case TDataInterval::qtrmonthly: e = adjusted(day, AdjustToEndOfQtrMonth); break;
      case TDataInterval::monthly: e = adjusted(day, AdjustToEndOfMonth); break;
      default: e = basin::calendar::daynumber(31, 12, dmy(day).year).value_or(0); break;
    }
    return e < day ? last : std::min(e, last);
  };
  int32_t end = first - 1;
  for (int32_t i = 0; i < ndays; ++i) {
    const int32_t day = first + i;
    // The end is worked out only when a day passes the current period's end.
    if (day > end) end = periodend(day, i);
    const float v = work[static_cast<std::size_t>(i)];
    // Only values above -998.99 are counted, which shuts out both the -999.99 fill and
    // HistNoValue.
    if (v > -998.99f) {
      sum += v;
      ++valid;
    }
    if (day != end) continue;
    float value = HistNoValue;
    if (valid > 0) {
      if (how == "Total") {
        value = static_cast<float>(sum);
      } else if (how == "Mean") {
        value = static_cast<float>(sum / valid);
      } else {
        // Any other rule takes the value of the period's last day.
        value = v;
      }
    }
    HData[slot].Put(k++, value);
    // The raw sums and counts are kept so the cms conversion below can redo each period from them.
    periods.emplace_back(sum, valid);
    sum = 0.0;
    valid = 0;
  }

  // Outlook periods.
  const int32_t otlk = otlkperiods(FS, FE, DI, OtlkEnd);
  if (otlk < 0) {
    log("Mismatch in outlook end dates!");
    return false;
  }
  NumOtlkVals = otlk;

  if (!ProcessOtlkHeader(FileName, Bsn, LakeDir, FS, Quiet, DI)) return false;

  std::vector<std::string> lines;
  if (!readtablelines(FileName, lines, 5, Quiet)) return false;
  const std::string& l5 = lines[4];
  // The table is in cms when the last parenthesised text of its fifth line, stripped of field
  // blanks, is "(cms)" in any case.
  const auto paren = l5.rfind('(');
  NBS_In_CMS = paren != std::string::npos &&
               vorneutil::sametextnocase(vorneutil::stripped(std::string_view(l5).substr(paren), pp::FieldBlanks), "(cms)");
  // A table in cms holds each period's mean flow over the lake's area: the
  // water-balance history (centimetres a day) goes the same way, so that
  // one axis holds both.
  if (NBS_In_CMS && static_cast<int>(DT) < static_cast<int>(TDataType::watertemp)) {
    // The area stands in the basin library's table of all its lakes.
    const int lake = LakeCodeToLakeNum(Bsn, ::fcstutil::lakename3);
    const float area = lake > 0 ? ::fcstutil::digitlakearea[static_cast<std::size_t>(lake)] : 0.0f;
    // The value is mean centimetres a day, divided by 100, times the area, divided by 86400
    // seconds a day. A mean of 0.2 cm/day over an area of 1e10 gives 1e10 * 0.002 / 86400, about
    // 231.5. Periods with no valid day, or a lake without a positive area, get HistNoValue.
    for (std::size_t p = 0; p < periods.size(); ++p) {
      const auto [total, days] = periods[p];
      const bool known = days > 0 && area > 0.0f;
      HData[slot].Put(static_cast<int32_t>(p),
                      known ? static_cast<float>(area * (total / days / 100.0) / 86400.0) : HistNoValue);
    }
  }

  // Only a missing file stops the load here; a count of 0 still goes on to size the arrays and
  // read the data.
  const int P = GetOtlkProbCountFromFile(FileName, Quiet);
  if (P < 0) return false;
  OData[slot].SetSize(P, NumOtlkVals);
  OtlkProbValues.SetSize(P);
  // The header is checked again inside GetOtlkData, this time from the cached lines if a OneLoad
  // is active.
  return GetOtlkData(DT, DI, FileName, NumOtlkVals, FS, OData[slot], Bsn, LakeDir, Quiet);
}

}  // namespace tarv
