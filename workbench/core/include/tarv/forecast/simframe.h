// SimFrame: the SIMULATE page without widgets. The page sets up the SIMULATE
// file of each chosen lake: the lakes, the forecast start (end of the
// provisional data or a chosen date), the outlook start (with the forecast or
// a chosen month and day), the length in months and the scenario years that
// the climate records of the chosen lakes can supply; "Create" writes one
// SIMULATE file into each chosen lake directory.
//
// The settings live in the configuration record GlobalCfgInfo; the page's
// controls are mirrored in TSimFileControls. The view copies what the user
// changed into Controls, calls the event, then shows Controls again.
//
// Scenario years: SimFileYearsToUse holds one character per year from 1948
// on, position p (1-based) standing for the year 1947 + p: "Y" used, "N"
// offered but not used, "?" not offered (outside the common climate record).
// The positions never shift, whatever year the record starts in. A year is
// offered only when its whole window lies in the common climate record.
// The years the forecaster chose stay chosen while the page is open, also
// through lake changes that leave them out of the record for a while.
//
// A stored forecast start that is no day of the calendar (02/30/2021) is
// refused, as the forecast run refuses it: the page takes the picker's date
// instead, works the scenario years out for it and says so, on the Dates
// page and in the log. What the page stores, and Create writes, is the date
// it shows. The notice stands until the forecaster chooses a start or a
// new configuration is loaded.
//
// Everything runs in the GUI thread; the status sender is the log.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/runtime/page.h"
#include "tarv/common/myglobal.h"
#include "tarv/common/mytypes.h"
#include "tarv/common/statussender.h"

namespace tarv {

// A day that is not known (no provisional-data end or forecast start).
inline constexpr std::int32_t SimUnknownSeq = 9999999;
// The year of position 1 of SimFileYearsToUse is SimYearBase + 1.
inline constexpr std::int32_t SimYearBase = 1947;
// SimFileYearsToUse when no years can be worked out.
inline const std::string SimNoYears(48, '?');

// The sub-pages, in the order of the navigation labels.
enum class TSimPage : int { Lakes = 0, Dates = 1, Years = 2, Summary = 3 };

// One check box of the Scenario Years sub-page.
struct TSimYearBox {
  std::int32_t Year = 0;
  bool Checked = false;
  friend bool operator==(const TSimYearBox&, const TSimYearBox&) = default;
};

// What the page's controls show.
struct TSimFileControls {
  // Lakes: CBSup .. CBOnt.
  IdxArray<bool, 1, 7> LakeBoxes{};
  // Dates: RBFcstStartCustom checked (else RBFcstStartProvEnd), the caption
  // of RBFcstStartProvEnd, the date picker DTP_FStart (its date and latest
  // allowed date, 0 for none).
  bool FcstStartCustom = false;
  std::string ProvEndCaption = "At End of Provisional Data";
  bool PickerEnabled = false;
  std::int32_t PickerDate = 0;
  std::int32_t PickerMax = 0;
  // Below the forecast start: why the date shown is not the stored one
  // (empty when it is).
  std::string FcstStartNotice;
  // RBOtlkStartCustom checked (else RBOtlkStartMatch), SE_OMon (1..12) and
  // SE_ODay (1..ODayMax, the days of the month OMon), SE_FLen (1..999).
  bool OtlkStartCustom = false;
  bool OtlkSpinsEnabled = false;
  std::int32_t OMon = 1;
  std::int32_t ODay = 1;
  std::int32_t ODayMax = 31;
  std::int32_t FLen = 12;
  // Scenario Years: one box per offered year, in year order.
  std::vector<TSimYearBox> YearBoxes;
  // Summary: Lake1 .. Lake9 and the four value texts.
  std::array<std::string, 9> LakeLabels{};
  std::string FcstStartDateText;
  std::string HistStartDateText;
  std::string FcstLengthText;
  std::string ScenYearsText;
  // The years the chosen lakes' outlook weights files (OTLKWGTS.<lake>)
  // hold, one line a lake, with the chosen years each lacks and the years
  // it holds that are not chosen: the forecast run stops a lake whose
  // scenario years differ from its weights file's.
  std::string WeightsText;
  // The sub-page shown and its navigation label.
  TSimPage Page = TSimPage::Lakes;
};

// Last day of the forecast window: the last day of the month M + FcstLen - 1
// when the start is the first of month M, else of the month M + FcstLen (a
// partial first month does not count). SimUnknownSeq when FStartDate has no
// date.
std::int32_t ForecastWindowEnd(std::int32_t FStartDate, std::int32_t FcstLen);

// The scenario-year string for a window of WinLen days that starts on
// WinMonth/WinDay of each year from 1948 on (a day beyond the month's end
// rolls into the next month), over the common climate record RecFirst ..
// RecLast: the years run until the first whose window ends after RecLast;
// each is "N" when its window starts on or after RecFirst (the whole window
// lies in the record), else "?".
std::string ScenarioYearsString(std::int32_t WinMonth, std::int32_t WinDay, std::int32_t WinLen,
                                std::int32_t RecFirst, std::int32_t RecLast);

// Top-left corners of count year boxes on a sub-page PageHeight pixels high:
// columns from (8, 8), 18 pixels apart, a new column 75 pixels to the right
// when the next box would come within 25 pixels of the bottom.
struct TSimBoxPos {
  int Left = 0;
  int Top = 0;
  friend bool operator==(const TSimBoxPos&, const TSimBoxPos&) = default;
};
std::vector<TSimBoxPos> YearBoxLayout(std::size_t count, int PageHeight);

// The last day an outlook start may have in the month (1..12): its days in
// a leap year, for the start is a month and day of every scenario year (29
// February rolls into March in the other years).
std::int32_t OutlookDayLimit(std::int32_t Month);

class TSimFileFrame final : public TShellPage {
 public:
  // The context's GlobalCfgInfo is the page's record and its status sender
  // the log; Today: the date the picker starts on and the date of the
  // forecast in the files written.
  TSimFileFrame(const PageContext& Ctx, TodayClock Today);

  // Common end of provisional data of the chosen lakes: SimUnknownSeq when
  // unknown, NoDateSeq when no lake is chosen or none has an end.
  std::int32_t ProvEnd = SimUnknownSeq;
  // Forecast start; SimUnknownSeq when unknown.
  std::int32_t FStartDate = SimUnknownSeq;
  // Set while the lake boxes are loaded: their click event does nothing.
  bool UpdatingLakesPage = false;
  TSimFileControls Controls;
  // The scenario years the forecaster has chosen: those of the record when
  // the page was loaded, then every year box checked, less every year box
  // unchecked. A year left out of the record by a change of lakes or dates
  // comes back chosen when it is offered again.
  std::set<std::int32_t> ChosenYears;

  // ---- Used by the main window.
  // Loads the page from GlobalCfgInfo (a configuration handed over: the
  // chosen years are the record's) and shows the sub-page SimFormPageNum.
  void UpdateWithNewCfgInfo();
  // The same within the page: the chosen years are kept.
  void SyncVisibleWithGlobalCfgInfo();
  // Stores the page into GlobalCfgInfo.
  void SyncGlobalCfgInfoWithVisible();
  // The page in the shell: its settings go to GlobalCfgInfo when it is left,
  // and a new configuration is loaded (else its settings would go back over
  // the new ones).
  void ExitPage() override { SyncGlobalCfgInfoWithVisible(); }
  void NewCfgInfo() override { UpdateWithNewCfgInfo(); }

  // ---- Control events.
  void RBFcstStartProvEndClick();
  void RBFcstStartCustomClick();
  void RBOtlkStartMatchClick();
  void RBOtlkStartCustomClick();
  // SE_OMon changed: the day box keeps to the days of that month.
  void SE_OMonChange();
  // Leaving SE_FLen.
  void SE_FLenExit();
  // The date text typed over the picker ("MM/DD/YYYY"); a text that is no
  // day of the calendar stands for the picker's date.
  void EBFcstDateChange(std::string_view Text);
  // The picker's calendar closed (or its date was edited): the forecaster
  // chose its date.
  void DTP_FStartCloseUp();
  // A lake box was clicked, or the Lakes sub-page was left.
  void CBLakeClick();
  void TSLakesExit();
  // The mouse button was released over a year box.
  void CheckBox1MouseUp() { CBYearClick(); }
  void PageLabelClick(TSimPage Page);
  // The focus left the page.
  void FrameExit() { SyncGlobalCfgInfoWithVisible(); }
  // "Create": one SIMULATE file per chosen lake, while the page holds the
  // tree's lock (nothing when another run holds it).
  void BtnCreateFileClick();

  // ---- Steps.
  std::int32_t ProvisionalDataEndDate();
  void UpdateLakesPage();
  void UpdateDatesPage();
  void UpdateYearsPage();
  void UpdateYearsToUseString();
  void CBYearClick();
  void UpdateTheSummaryPage();
  // Controls.WeightsText from the weights files and the chosen years; the
  // lines of the lakes whose weights file and chosen years differ.
  std::vector<std::string> UpdateWeightsText();
  // Writes one file (its lake directory checked by the caller:
  // TreeDirFault); a failure shows only in the log.
  void MakeSimulateFile(std::string_view FName, std::string_view LakeName, std::int32_t FStart,
                        std::string_view HStart, std::int32_t FcstLen, const std::vector<std::int32_t>& YearList);

 private:
  void SetPickerDate(std::int32_t Seq);
  bool ProvEndKnown() const;
  void LoadPage();
  void SetOutlookDay(std::int32_t Month, std::int32_t Day);
  // The radio choice of the forecast start (the picker enabled with the
  // specific date) and of the outlook start (the spin boxes likewise).
  void ChooseFcstStart(bool Custom);
  void ChooseOtlkStart(bool Custom);
  // Every "Y" of the string joins ChosenYears.
  void RememberChosen(const std::string& Years);
  // The forecaster chose a forecast start: the notice of a refused stored
  // one goes.
  void FcstStartChosen();

  // The stored forecast start the page refused, as it was written; empty
  // when none stands.
  std::string refusedstart_;

  // The page's part of the configuration and the lake directories.
  CfgSimulate& simulate_;
  const CfgDirectories& dirs_;
  StatusSender Send;
  TodayClock Today;
  TreeHolder holdtree_;
};

}  // namespace tarv
