/*
 * Holds the state and handlers of a four-page form (lakes, dates, scenario years, summary) that
 * edits the SIMULATE settings in simulate_ and writes a SIMULATE file for each chosen lake.
 * LoadPage and the Update*Page methods fill Controls from simulate_, and
 * SyncGlobalCfgInfoWithVisible writes Controls back. The years-to-use string has one character per
 * year from SimYearBase + 1: 'Y' for chosen, 'N' for offered but not chosen, '?' for a window that
 * starts before the climate record. ChosenYears keeps choices while a changed window drops a year
 * from the string, so the year comes back checked when it is offered again. BtnCreateFileClick
 * syncs first and then writes the files under a tree hold.
 */
#include "tarv/forecast/simframe.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "basin/paths.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/fcstutil.h"
#include "tarv/config/cfgfile.h"
#include "tarv/common/mydates.h"
#include "tarv/common/myutils.h"
#include "tarv/forecast/simfile.h"
#include "tarv/common/viewtype.h"
#include "common/strictint.h"

namespace tarv {

namespace {

// The stored outlook start meaning "follow the forecast start", compared without regard to case.
constexpr std::string_view MatchFcstStart = "MatchFcstStart";
// Scenario years beyond this one are never tried (a damaged climate header
// must not make the page count for ever).
constexpr std::int32_t LastScenarioYear = 9999;

// Only sequences from 1 to 999999 count as dates; zero, negatives and larger values are treated as
// unknown.
bool isdate(std::int32_t seq) { return seq > 0 && seq < 1000000; }

std::int32_t clampto(std::int32_t v, std::int32_t lo, std::int32_t hi) { return std::clamp(v, lo, hi); }

// Years as runs: "1950-1955 1960".
std::string yearruns(const std::vector<std::int32_t>& years) {
  // The years must be ascending; a duplicate breaks a run, so {1950, 1950} gives "1950 1950".
  std::string text;
  for (std::size_t i = 0; i < years.size();) {
    std::size_t j = i;
    while (j + 1 < years.size() && years[j + 1] == years[j] + 1) ++j;
    if (!text.empty()) text += ' ';
    text += std::to_string(years[i]) + (j > i ? "-" + std::to_string(years[j]) : "");
    i = j + 1;
  }
  return text;
}

}  // namespace

// Returns the last day of the month the window ends in. Starting on the 1st, the start month is
// the first of FcstLen months; otherwise FcstLen whole months follow it. For example, 1 May 2020
// with length 3 gives month 7 and 31 July 2020, while 15 May gives 31 August. Month 14 carries to
// February of the next year, and month 0 to December of the year before.
std::int32_t ForecastWindowEnd(std::int32_t FStartDate, std::int32_t FcstLen) {
  if (!isdate(FStartDate)) return SimUnknownSeq;
  const TMyDate s = TMyDate::OfSeq(FStartDate);
  std::int32_t month = s.Day == 1 ? s.Month + FcstLen - 1 : s.Month + FcstLen;
  std::int32_t year = s.Year;
  // Carry whole years (also backwards for a length of 0 from the first).
  year += (month - 1 >= 0 ? (month - 1) / 12 : -((12 - month) / 12));
  month = ((month - 1) % 12 + 12) % 12 + 1;
  std::int32_t end = 0;
  // A day count that DateSequence refuses leaves the end unknown.
  if (!DateSequence(DaysInMonth(year, month), month, year, end)) return SimUnknownSeq;
  return end;
}

// Position p stands for year SimYearBase + 1 + p. It holds 'N' when the window from
// WinMonth/WinDay of that year lies within RecFirst..RecLast, and '?' when the window starts
// before RecFirst. The string ends at the first year whose window passes RecLast, or whose start
// DateSequence refuses, so no later year is offered.
std::string ScenarioYearsString(std::int32_t WinMonth, std::int32_t WinDay, std::int32_t WinLen,
                                std::int32_t RecFirst, std::int32_t RecLast) {
  std::string years;
  for (std::int32_t y = SimYearBase + 1; y <= LastScenarioYear; ++y) {
    std::int32_t start = 0;
    if (!DateSequence(WinDay, WinMonth, y, start)) break;
    // The sum is taken in 64 bits so that a large WinLen cannot overflow before the comparison.
    const std::int64_t end = static_cast<std::int64_t>(start) + WinLen - 1;
    if (end > RecLast) break;
    years += start >= RecFirst ? 'N' : '?';
  }
  return years;
}

// The month is taken in the leap year 2000, so February allows 29 days.
std::int32_t OutlookDayLimit(std::int32_t Month) { return DaysInMonth(2000, std::clamp(Month, 1, 12)); }

// Boxes stand 18 units apart from (8, 8), and a new column starts 75 units to the right once the
// next top would pass PageHeight - 25. With a height of 100, each column holds four boxes (tops 8,
// 26, 44 and 62).
std::vector<TSimBoxPos> YearBoxLayout(std::size_t count, int PageHeight) {
  std::vector<TSimBoxPos> pos;
  pos.reserve(count);
  int left = 8, top = 8;
  for (std::size_t i = 0; i < count; ++i) {
    pos.push_back({left, top});
    top += 18;
    if (top > PageHeight - 25) {
      left += 75;
      top = 8;
    }
  }
  return pos;
}

TSimFileFrame::TSimFileFrame(const PageContext& Ctx, TodayClock Clock)
    : simulate_(Ctx.Global.GlobalCfgInfo.Simulate),
      dirs_(Ctx.Global.GlobalCfgInfo.Dirs),
      Send(Ctx.Status),
      Today(std::move(Clock)),
      holdtree_(Ctx.HoldTree) {
  // The picker starts at today, from the given clock when there is one.
  Controls.PickerDate = Today ? Today() : SystemTodaySeq();
}

// The end counts as known only from 1 to 999998.
bool TSimFileFrame::ProvEndKnown() const { return ProvEnd > 0 && ProvEnd < 999999; }

void TSimFileFrame::SetPickerDate(std::int32_t Seq) {
  // The cap applies only once UpdateDatesPage has set a positive PickerMax.
  if (Controls.PickerMax > 0 && Seq > Controls.PickerMax) Seq = Controls.PickerMax;
  Controls.PickerDate = Seq;
}

std::int32_t TSimFileFrame::ProvisionalDataEndDate() {
  return FcstUtil::GetCommonProvDataEndDate(simulate_.SimFileLakesOn, dirs_, Send);
}

// Only adds: years marked 'N' or '?' are not removed from ChosenYears.
void TSimFileFrame::RememberChosen(const std::string& Years) {
  for (std::size_t p = 0; p < Years.size(); ++p) {
    if (Years[p] == 'Y') ChosenYears.insert(SimYearBase + 1 + static_cast<std::int32_t>(p));
  }
}

// The day is held within the chosen month, so (2, 31) gives 29 February and month 13 becomes
// December.
void TSimFileFrame::SetOutlookDay(std::int32_t Month, std::int32_t Day) {
  Controls.OMon = clampto(Month, 1, 12);
  Controls.ODayMax = OutlookDayLimit(Controls.OMon);
  Controls.ODay = clampto(Day, 1, Controls.ODayMax);
}

void TSimFileFrame::UpdateWithNewCfgInfo() {
  ChosenYears.clear();
  // ChosenYears starts again from the new stored string, so choices made under an earlier
  // configuration do not carry over.
  RememberChosen(simulate_.SimFileYearsToUse);
  refusedstart_.clear();
  Controls.FcstStartNotice.clear();
  LoadPage();
  if (!Controls.FcstStartNotice.empty() && Send) Send(Controls.FcstStartNotice);
}

void TSimFileFrame::SyncVisibleWithGlobalCfgInfo() { LoadPage(); }

// The order matters: the lakes decide the provisional end, the dates page sets FStartDate from it,
// and the years page needs FStartDate. A stored page number outside 0 to 3 leaves the current page
// as it is.
void TSimFileFrame::LoadPage() {
  UpdateLakesPage();
  ProvEnd = ProvisionalDataEndDate();
  UpdateDatesPage();
  UpdateYearsPage();
  const std::int32_t page = simulate_.SimFormPageNum;
  if (page >= 0 && page <= 3) {
    Controls.Page = static_cast<TSimPage>(page);
    // The summary is shown filled, not as it was left.
    if (Controls.Page == TSimPage::Summary) UpdateTheSummaryPage();
  }
}

void TSimFileFrame::UpdateLakesPage() {
  // The flag makes CBLakeClick ignore the box changes this update makes.
  UpdatingLakesPage = true;
  Controls.LakeBoxes = simulate_.SimFileLakesOn;
  const auto& on = simulate_.SimFileLakesOn;
  if (std::any_of(on.begin(), on.end(), [](bool b) { return b; })) ProvEnd = ProvisionalDataEndDate();
  UpdatingLakesPage = false;
}

void TSimFileFrame::UpdateDatesPage() {
  ProvEnd = ProvisionalDataEndDate();
  const bool known = ProvEndKnown();
  if (known) {
    // The custom start may be at most the day after the provisional data end.
    Controls.PickerMax = ProvEnd + 1;
    if (Controls.PickerDate > Controls.PickerMax) Controls.PickerDate = Controls.PickerMax;
    Controls.ProvEndCaption = "At End of Provisional Data (" + SeqNumToString(ProvEnd + 1, 4) + ")";
  }
  FStartDate = SimUnknownSeq;
  // The record's own choices are shown even when the provisional-data end is
  // unknown: the page stores what it shows, and must not lose them.
  if (simulate_.SimFileFcstStartSeq == FcstStartAtProvEnd) {
    ChooseFcstStart(false);
    if (known) FStartDate = ProvEnd + 1;
  } else {
    ChooseFcstStart(true);
    const std::int32_t chosen = simulate_.SimFileFcstStartSeq;
    // A stored value that is neither a date nor FcstStartNoDay leaves FStartDate unknown.
    if (isdate(chosen)) {
      FStartDate = chosen;
      SetPickerDate(chosen);
    } else if (chosen == FcstStartNoDay) {
      // Never a day rolled over (30 February is not 2 March): the date the
      // picker shows stands in for it, and the page says so.
      refusedstart_ = std::string(vorneutil::stripped(simulate_.SimFileFcstStart));
      FStartDate = Controls.PickerDate;
    }
  }
  if (!refusedstart_.empty()) {
    Controls.FcstStartNotice = "The stored forecast start " + refusedstart_ + " is no day of the calendar; " +
                               SeqNumToString(Controls.PickerDate, 4) + " is shown instead.";
  }
  if (vorneutil::sametextnocase(simulate_.SimFileOtlkStart, MatchFcstStart)) {
    ChooseOtlkStart(false);
    if (isdate(FStartDate)) {
      const TMyDate s = TMyDate::OfSeq(FStartDate);
      SetOutlookDay(s.Month, s.Day);
    }
  } else {
    ChooseOtlkStart(true);
    std::int32_t m = 0, d = 0;
    // A stored value that is not "MM/DD" leaves the spin boxes as they are.
    // A day beyond its month's end ("02/31") is held to the month's last day.
    if (detail::strictint(detail::columns(simulate_.SimFileOtlkStart, 1, 2), m) &&
        detail::strictint(detail::columns(simulate_.SimFileOtlkStart, 4, 2), d)) {
      SetOutlookDay(m, d);
    }
  }
  // The stored length is held to 1 to 999 months for the spin box.
  Controls.FLen = clampto(simulate_.SimFileFcstLen, 1, 999);
}

// The lakes are stored first so that ProvisionalDataEndDate sees them. The start defaults to the
// provisional end and is overridden when the custom choice is on. The outlook month and day are
// normalised before they are written. The years string is rebuilt, then the years page, and
// CBYearClick finally writes the boxes' checks back into the string.
void TSimFileFrame::SyncGlobalCfgInfoWithVisible() {
  simulate_.SimFileLakesOn = Controls.LakeBoxes;
  const std::int32_t pe = ProvisionalDataEndDate();
  FStartDate = isdate(pe) ? pe + 1 : SimUnknownSeq;
  SetFcstStart(simulate_, FcstStartAtProvEnd);
  if (Controls.FcstStartCustom) {
    FStartDate = Controls.PickerDate;
    SetFcstStart(simulate_, Controls.PickerDate);
  }
  simulate_.SimFileOtlkStart = std::string(MatchFcstStart);
  SetOutlookDay(Controls.OMon, Controls.ODay);
  if (Controls.OtlkStartCustom)
    simulate_.SimFileOtlkStart = vorneutil::twodigits(Controls.OMon) + "/" + vorneutil::twodigits(Controls.ODay);
  simulate_.SimFileFcstLen = Controls.FLen;
  UpdateYearsToUseString();
  UpdateYearsPage();
  CBYearClick();
}

// The records offered are the period common to the enabled lakes 1 to 7: the latest start and
// earliest end of each lake's "<code>01.CLM" climate file. Lakes whose directory text is at most
// two characters, or whose file gives no limits, are skipped.
void TSimFileFrame::UpdateYearsToUseString() {
  // The string may be about to lose its choices: they are kept here.
  RememberChosen(simulate_.SimFileYearsToUse);
  if (!isdate(FStartDate)) {
    simulate_.SimFileYearsToUse = SimNoYears;
    return;
  }
  std::int32_t first = -999999, last = 9999999;
  for (int lake = 1; lake <= 7; ++lake) {
    if (!Controls.LakeBoxes[lake] || dirs_.LakeDirs[lake].Text().size() <= 2) continue;
    const std::string code(LakeCode[static_cast<std::size_t>(lake)]);
    const std::string clm = dirs_.LakeDirs[lake].In(code + "01.CLM").string();
    std::int32_t s = 0, e = 0;
    if (!FcstUtil::GetMetFileDateLimits(clm, s, e)) continue;
    first = std::max(first, s);
    last = std::min(last, e);
  }
  // No lake gave limits, so first is still at its sentinel and the start and provisional end both
  // become unknown.
  if (first < 0) {
    FStartDate = SimUnknownSeq;
    ProvEnd = SimUnknownSeq;
    simulate_.SimFileYearsToUse = SimNoYears;
    return;
  }
  const std::int32_t winend = ForecastWindowEnd(FStartDate, simulate_.SimFileFcstLen);
  if (!isdate(winend)) {
    simulate_.SimFileYearsToUse = SimNoYears;
    return;
  }
  // The window length in days, start and end included.
  const std::int32_t winlen = winend - FStartDate + 1;
  std::int32_t month = 0, day = 0;
  // When the outlook follows the forecast start, each scenario year's window opens on the start's
  // month and day.
  if (vorneutil::sametextnocase(simulate_.SimFileOtlkStart, MatchFcstStart)) {
    const TMyDate s = TMyDate::OfSeq(FStartDate);
    month = s.Month;
    day = s.Day;
  } else {
    month = Controls.OMon;
    day = Controls.ODay;
  }
  std::string years = ScenarioYearsString(month, day, winlen, first, last);
  // Chosen years are chosen wherever the new string offers them.
  RememberChosen(simulate_.SimFileYearsToUse);
  // A year is checked again only where the new string offers it as 'N'; a '?' year stays
  // unavailable even when it was chosen.
  for (std::size_t p = 0; p < years.size(); ++p) {
    if (years[p] == 'N' && ChosenYears.count(SimYearBase + 1 + static_cast<std::int32_t>(p)) != 0) years[p] = 'Y';
  }
  simulate_.SimFileYearsToUse = std::move(years);
}

void TSimFileFrame::UpdateYearsPage() {
  UpdateYearsToUseString();
  Controls.YearBoxes.clear();
  // With the provisional end unknown at its upper sentinel or beyond, no boxes are shown and the
  // weights text is left as it was.
  if (ProvEnd >= 999999) return;
  const std::string& years = simulate_.SimFileYearsToUse;
  for (std::size_t p = 0; p < years.size(); ++p) {
    if (years[p] == '?') continue;
    Controls.YearBoxes.push_back({SimYearBase + 1 + static_cast<std::int32_t>(p), years[p] == 'Y'});
  }
  UpdateWeightsText();
}

void TSimFileFrame::CBYearClick() {
  // Each box's year keeps its own position; years not shown read "?".
  if (Controls.YearBoxes.empty()) return;
  std::int32_t top = 0;
  for (const TSimYearBox& b : Controls.YearBoxes) top = std::max(top, b.Year - SimYearBase);
  // The string is rebuilt only up to the highest year shown, so positions beyond it are dropped.
  std::string years(static_cast<std::size_t>(top), '?');
  for (const TSimYearBox& b : Controls.YearBoxes) {
    const std::int32_t p = b.Year - SimYearBase;
    if (p >= 1) years[static_cast<std::size_t>(p - 1)] = b.Checked ? 'Y' : 'N';
    if (b.Checked) {
      ChosenYears.insert(b.Year);
    } else {
      // An unchecked box is forgotten, so later rebuilds of the string do not check its year
      // again.
      ChosenYears.erase(b.Year);
    }
  }
  simulate_.SimFileYearsToUse = std::move(years);
  UpdateWeightsText();
}

void TSimFileFrame::UpdateTheSummaryPage() {
  Controls.LakeLabels.fill("");
  std::size_t n = 0;
  for (int lake = 1; lake <= 7; ++lake) {
    // Labels are packed from the first slot in lake order, so gaps among the boxes do not show.
    if (Controls.LakeBoxes[lake]) Controls.LakeLabels[n++] = std::string(LakeCode[static_cast<std::size_t>(lake)]);
  }
  const bool provend = simulate_.SimFileFcstStartSeq == FcstStartAtProvEnd;
  const bool match = vorneutil::sametextnocase(simulate_.SimFileOtlkStart, MatchFcstStart);
  if (provend) {
    Controls.FcstStartDateText = ProvEndKnown()
                                     ? "At End of Provisional Data (" + SeqNumToString(ProvEnd + 1, 4) + ")"
                                     : "indeterminate";
  } else {
    // A refused stored start: the date shown in its place.
    const std::int32_t start = simulate_.SimFileFcstStartSeq;
    Controls.FcstStartDateText = SeqNumToString(start == FcstStartNoDay ? Controls.PickerDate : start, 2);
  }
  if (match) {
    Controls.HistStartDateText = ProvEndKnown() ? "Match Forecast Start" : "indeterminate";
  } else {
    std::int32_t m = 0;
    detail::strictint(detail::columns(simulate_.SimFileOtlkStart, 1, 2), m);
    Controls.HistStartDateText = MonthNameFull(m) + " " + std::string(detail::columns(simulate_.SimFileOtlkStart, 4, 2));
  }
  Controls.FcstLengthText = std::to_string(simulate_.SimFileFcstLen) + " Months";
  UpdateYearsToUseString();
  const std::string& years = simulate_.SimFileYearsToUse;
  // Reads as, for example, "3 of 10 possible": '?' years are not counted as possible.
  const auto used = std::count(years.begin(), years.end(), 'Y');
  const auto offered = static_cast<std::ptrdiff_t>(years.size()) - std::count(years.begin(), years.end(), '?');
  Controls.ScenYearsText = std::to_string(used) + " of " + std::to_string(offered) + " possible";
  UpdateWeightsText();
}

// Compares the chosen years with each enabled lake's "OTLKWGTS.<code>" and fills WeightsText with
// one line per lake. Only lakes whose file was read and differs are returned; a missing file
// appears in the text but not in the result. With 1950-1952 chosen and 1950, 1951 and 1960 held,
// the line adds "chosen, not held: 1952; held, not chosen: 1960".
std::vector<std::string> TSimFileFrame::UpdateWeightsText() {
  std::vector<std::int32_t> chosen;
  for (std::size_t p = 0; p < simulate_.SimFileYearsToUse.size(); ++p) {
    if (simulate_.SimFileYearsToUse[p] == 'Y') chosen.push_back(SimYearBase + 1 + static_cast<std::int32_t>(p));
  }
  std::string text;
  std::vector<std::string> differ;
  for (int lake = 1; lake <= 7; ++lake) {
    if (!Controls.LakeBoxes[lake] || dirs_.LakeDirs[lake].empty()) continue;
    const std::string code(LakeCode[static_cast<std::size_t>(lake)]);
    const std::string name = "OTLKWGTS." + code;
    std::vector<std::int32_t> held;
    std::string line = code + ": ";
    if (!ReadWeightsYears(dirs_.LakeDirs[lake].In(name).string(), held)) {
      line += "no " + name;
    } else {
      std::sort(held.begin(), held.end());
      line += name + " holds " + (held.empty() ? std::string("no year") : yearruns(held));
      std::vector<std::int32_t> notheld, notchosen;
      // chosen is ascending because positions are scanned in order, and held was sorted above, as
      // set_difference needs.
      std::set_difference(chosen.begin(), chosen.end(), held.begin(), held.end(), std::back_inserter(notheld));
      std::set_difference(held.begin(), held.end(), chosen.begin(), chosen.end(), std::back_inserter(notchosen));
      if (!notheld.empty()) line += "; chosen, not held: " + yearruns(notheld);
      if (!notchosen.empty()) line += "; held, not chosen: " + yearruns(notchosen);
      if (!notheld.empty() || !notchosen.empty()) differ.push_back(line);
    }
    text += (text.empty() ? "" : "\n") + line;
  }
  Controls.WeightsText = std::move(text);
  return differ;
}

void TSimFileFrame::ChooseFcstStart(bool Custom) {
  Controls.FcstStartCustom = Custom;
  Controls.PickerEnabled = Custom;
}

void TSimFileFrame::ChooseOtlkStart(bool Custom) {
  Controls.OtlkStartCustom = Custom;
  Controls.OtlkSpinsEnabled = Custom;
}

void TSimFileFrame::FcstStartChosen() {
  // A start the user picks replaces a refused stored one, so its notice goes.
  refusedstart_.clear();
  Controls.FcstStartNotice.clear();
}

void TSimFileFrame::RBFcstStartProvEndClick() {
  // The provisional-end choice reaches simulate_ only at the next sync.
  ChooseFcstStart(false);
  FcstStartChosen();
}

void TSimFileFrame::RBFcstStartCustomClick() {
  ChooseFcstStart(true);
  FcstStartChosen();
  FStartDate = Controls.PickerDate;
  SetFcstStart(simulate_, Controls.PickerDate);
}

void TSimFileFrame::RBOtlkStartMatchClick() { ChooseOtlkStart(false); }

void TSimFileFrame::RBOtlkStartCustomClick() { ChooseOtlkStart(true); }

void TSimFileFrame::SE_OMonChange() { SetOutlookDay(Controls.OMon, Controls.ODay); }

// A new length changes which years' windows fit within the record, so the years string is rebuilt
// at once.
void TSimFileFrame::SE_FLenExit() {
  simulate_.SimFileFcstLen = Controls.FLen;
  UpdateYearsToUseString();
}

void TSimFileFrame::EBFcstDateChange(std::string_view Text) {
  std::int32_t seq = MMDDYYYY_To_DaySeq(Text);
  // Text that is not a date keeps the current picker date.
  if (!isdate(seq)) seq = Controls.PickerDate;
  // A date after PickerMax is ignored, not capped as SetPickerDate would cap it.
  if (Controls.PickerMax <= 0 || seq <= Controls.PickerMax) Controls.PickerDate = seq;
}

void TSimFileFrame::DTP_FStartCloseUp() {
  FcstStartChosen();
  if (Controls.FcstStartCustom) SetFcstStart(simulate_, Controls.PickerDate);
}

// With no lake on, the provisional end becomes NoDateSeq; in either case every page is then
// reloaded from simulate_.
void TSimFileFrame::CBLakeClick() {
  if (UpdatingLakesPage) return;
  simulate_.SimFileLakesOn = Controls.LakeBoxes;
  const auto& on = simulate_.SimFileLakesOn;
  if (std::any_of(on.begin(), on.end(), [](bool b) { return b; })) {
    ProvEnd = ProvisionalDataEndDate();
    UpdateYearsToUseString();
  } else {
    ProvEnd = NoDateSeq;
  }
  SyncVisibleWithGlobalCfgInfo();
}

void TSimFileFrame::TSLakesExit() {
  Controls.LakeBoxes = simulate_.SimFileLakesOn;
  CBLakeClick();
}

void TSimFileFrame::PageLabelClick(TSimPage Page) {
  // The visible edits are stored first so that the page opened shows them, and its number is kept
  // for LoadPage.
  SyncGlobalCfgInfoWithVisible();
  switch (Page) {
    case TSimPage::Lakes: UpdateLakesPage(); break;
    case TSimPage::Dates: UpdateDatesPage(); break;
    case TSimPage::Years: UpdateYearsPage(); break;
    case TSimPage::Summary: UpdateTheSummaryPage(); break;
  }
  Controls.Page = Page;
  simulate_.SimFormPageNum = static_cast<std::int32_t>(Page);
}

void TSimFileFrame::BtnCreateFileClick() {
  SyncGlobalCfgInfoWithVisible();
  if (!isdate(FStartDate)) {
    if (Send) Send("SIMULATE files not created: the forecast start date could not be determined.");
    return;
  }
  // Without the hold no file is written, and no message is sent.
  const std::unique_ptr<TreeHold> hold = TakeTreeHold(holdtree_);
  if (!hold) return;
  // Unused slots hold -1, which SimulateFileText leaves out, so each file lists only the years
  // chosen.
  std::vector<std::int32_t> years(static_cast<std::size_t>(MaxSimFileYears), -1);
  std::size_t n = 0;
  bool dropped = false;
  for (std::size_t p = 0; p < simulate_.SimFileYearsToUse.size(); ++p) {
    if (simulate_.SimFileYearsToUse[p] != 'Y') continue;
    if (n == years.size()) {
      dropped = true;
      break;
    }
    years[n++] = SimYearBase + 1 + static_cast<std::int32_t>(p);
  }
  if (dropped && Send) Send("Only the first 100 chosen scenario years are written.");
  // The forecast run will stop a lake whose years differ from its weights
  // file's: the log says so now.
  const std::vector<std::string> differ = UpdateWeightsText();
  if (Send) {
    for (const std::string& line : differ) Send(line);
  }
  for (int lake = 1; lake <= 7; ++lake) {
    if (!simulate_.SimFileLakesOn[lake]) continue;
    // Lake 5 is written as "STCLAIR"; the others take their name from LakeName10.
    const std::string name = lake == 5 ? std::string("STCLAIR") : std::string(LakeName10[static_cast<std::size_t>(lake)]);
    // A lake without an absolute directory would put the file wherever the
    // program happens to run; the root is no lake's directory.
    if (!TreeDirFault(dirs_.LakeDirs[lake]).empty()) {
      if (Send) {
        Send("Error creating SIMULATE file [" + basin::paths::join(dirs_.LakeDirs[lake].Text(), "SIMULATE") + "]");
      }
      continue;
    }
    MakeSimulateFile(dirs_.LakeDirs[lake].In("SIMULATE").string(), name, FStartDate, simulate_.SimFileOtlkStart,
                     simulate_.SimFileFcstLen, years);
  }
}

// The write failure message from MakeNewSimulateFile goes to the status sender; Today gives the
// file's date of forecast.
void TSimFileFrame::MakeSimulateFile(std::string_view FName, std::string_view LakeName, std::int32_t FStart,
                                     std::string_view HStart, std::int32_t FcstLen,
                                     const std::vector<std::int32_t>& YearList) {
  std::string msg;
  std::int32_t err = 0;
  MakeNewSimulateFile(FName, LakeName, FStart, HStart, FcstLen, YearList, msg, err, Send, Today);
  if (err != 0 && Send) Send(msg);
}

}  // namespace tarv
