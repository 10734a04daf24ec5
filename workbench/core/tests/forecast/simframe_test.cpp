#include "tarv/forecast/simframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tarv/common/mydates.h"
#include "tarv/config/cfgfile.h"
#include "tarv/runtime/guithread.h"
#include "testsupport/scripteddialogs.h"
#include "testsupport/lakefiles.h"
#include "testsupport/outlookfiles.h"
#include "testsupport/tempdir.h"
#include "testsupport/dates.h"

namespace tarv {
namespace {

namespace fs = std::filesystem;
using testsupport::Dmy;
using testsupport::readfile;
using testsupport::seq;
using Lines = std::vector<std::string>;

bool haslog(const Lines& log, const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); }

TEST(SimFrameWindow, EndsOnTheLastDayOfTheLastWholeMonth) {
  struct Case {
    Dmy start;
    std::int32_t len;
    Dmy end;
  };
  const Case cases[] = {
      {{1, 1, 2021}, 12, {31, 12, 2021}},  // from the first: the month counts
      {{15, 1, 2021}, 12, {31, 1, 2022}},  // a partial first month does not
      {{31, 1, 2021}, 1, {28, 2, 2021}},   // month end into February
      {{31, 1, 2020}, 1, {29, 2, 2020}},   // ... of a leap year
      {{1, 2, 2020}, 1, {29, 2, 2020}},
      {{29, 2, 2020}, 12, {28, 2, 2021}},
      {{30, 11, 2020}, 2, {31, 1, 2021}},  // carried into the next year
      {{1, 12, 2019}, 25, {31, 12, 2021}},
  };
  for (const Case& c : cases) {
    const std::int32_t start = seq(c.start.day, c.start.month, c.start.year);
    EXPECT_EQ(ForecastWindowEnd(start, c.len), seq(c.end.day, c.end.month, c.end.year))
        << c.start.day << "/" << c.start.month << "/" << c.start.year << " + " << c.len;
  }
  EXPECT_EQ(ForecastWindowEnd(SimUnknownSeq, 12), SimUnknownSeq);
  EXPECT_EQ(ForecastWindowEnd(NoDateSeq, 12), SimUnknownSeq);
}

TEST(SimFrameWindow, YearsKeepTheirPositionFrom1948) {
  const std::int32_t len = seq(30, 6, 2021) - seq(15, 6, 2020) + 1;
  // The whole record 1948-2007: 1948 to 2006, 59 years.
  EXPECT_EQ(ScenarioYearsString(6, 15, len, seq(1, 1, 1948), seq(31, 12, 2007)), std::string(59, 'N'));
  // A record from 1960 on: the years whose window starts before it read "?"
  // (1959's window would read from 15 June 1959); 1960 stays at its own
  // position 13.
  EXPECT_EQ(ScenarioYearsString(6, 15, len, seq(1, 1, 1960), seq(31, 12, 2007)),
            std::string(12, '?') + std::string(47, 'N'));
  // A window that starts on the record's first day counts, one that ends on
  // its last day too; one that starts a day before the record does not,
  // however much of it lies inside.
  const std::int32_t oneyear = 365;
  EXPECT_EQ(ScenarioYearsString(1, 1, oneyear, seq(1, 1, 1948), seq(31, 12, 1950)), "NNN");
  EXPECT_EQ(ScenarioYearsString(1, 1, oneyear, seq(2, 1, 1948), seq(31, 12, 1950)), "?NN");
  EXPECT_EQ(ScenarioYearsString(1, 1, oneyear, seq(30, 12, 1948), seq(31, 12, 1950)), "?NN");
  EXPECT_EQ(ScenarioYearsString(1, 1, oneyear, seq(2, 1, 1949), seq(31, 12, 1950)), "??N");
  // A record that ends before the first window: nothing.
  EXPECT_EQ(ScenarioYearsString(6, 15, len, seq(1, 1, 1900), seq(31, 12, 1948)), "");
}

TEST(SimFrameWindow, LeapDayStartRollsIntoMarchInOtherYears) {
  // One day from 29 February: 1 March in 1949..1951, which the record's
  // last day decides on.
  EXPECT_EQ(ScenarioYearsString(2, 29, 1, seq(1, 1, 1948), seq(1, 3, 1951)), "NNNN");
  EXPECT_EQ(ScenarioYearsString(2, 29, 1, seq(1, 1, 1948), seq(28, 2, 1951)), "NNN");
  EXPECT_EQ(ScenarioYearsString(2, 29, 1, seq(1, 3, 1949), seq(29, 2, 1952)), "?NNNN");
}

TEST(SimFrameWindow, YearBoxesFillColumnsTopDown) {
  const std::vector<TSimBoxPos> pos = YearBoxLayout(6, 100);
  const std::vector<TSimBoxPos> want = {{8, 8}, {8, 26}, {8, 44}, {8, 62}, {83, 8}, {83, 26}};
  EXPECT_EQ(pos, want);
  EXPECT_TRUE(YearBoxLayout(0, 100).empty());
}

// A lake tree in a short temporary directory: per lake its BSNNM and EBSNNM
// (end of provisional data) and its <lake>01.CLM (climate record).
class SimPage : public ::testing::Test {
 protected:
  testsupport::TempDir tmp;
  TMyGlobal g;
  Lines log;
  ScriptedDialogs dialogs;
  tarv::EventQueue gui;
  TSimFileFrame page{{g, dialogs, gui, [this](const std::string& m) { log.push_back(m); }},
                     [] { return seq(28, 2, 2014); }};

  SimPage() {
    TMyCfgInfo& c = g.GlobalCfgInfo;
    tarv::StoreFcstStart(c.Simulate, "EndOfProvisionalData");
    c.Simulate.SimFileOtlkStart = "MatchFcstStart";
    c.Simulate.SimFileFcstLen = 12;
    c.Simulate.SimFileYearsToUse = SimNoYears;
  }

  // Lake n's directory with the given provisional-data end (none when its
  // year is 0) and climate record.
  void lake(int n, Dmy provend, Dmy first, Dmy last) {
    const std::string code(LakeCode[static_cast<std::size_t>(n)]);
    const fs::path dir = tmp / code;
    testsupport::writesimlake(dir, code, provend, first, last);
    g.GlobalCfgInfo.Dirs.LakeDirs[n] = tarv::CfgPath(dir.string());
  }

  void check(int n, bool on) {
    page.Controls.LakeBoxes[n] = on;
    page.CBLakeClick();
  }
  void choose(std::initializer_list<std::int32_t> years) {
    for (TSimYearBox& b : page.Controls.YearBoxes) {
      if (std::find(years.begin(), years.end(), b.Year) != years.end()) b.Checked = true;
    }
    page.CheckBox1MouseUp();
  }
  const std::string& years() const { return g.GlobalCfgInfo.Simulate.SimFileYearsToUse; }
  char at(std::int32_t year) const { return years().at(static_cast<std::size_t>(year - 1948)); }
};

TEST_F(SimPage, LoadsTheDatesFromTheProvisionalDataEnd) {
  lake(1, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  page.UpdateWithNewCfgInfo();
  EXPECT_EQ(page.ProvEnd, seq(31, 5, 2020));
  EXPECT_EQ(page.FStartDate, seq(1, 6, 2020));
  EXPECT_EQ(page.Controls.ProvEndCaption, "At End of Provisional Data (06/01/2020)");
  EXPECT_EQ(page.Controls.PickerMax, seq(1, 6, 2020));
  EXPECT_LE(page.Controls.PickerDate, page.Controls.PickerMax);
  EXPECT_FALSE(page.Controls.FcstStartCustom);
  EXPECT_FALSE(page.Controls.PickerEnabled);
  EXPECT_FALSE(page.Controls.OtlkSpinsEnabled);
  EXPECT_EQ(page.Controls.OMon, 6);
  EXPECT_EQ(page.Controls.ODay, 1);
  EXPECT_EQ(page.Controls.FLen, 12);
  // Windows 1 June - 31 May over 1948-2007: 1948 to 2006.
  EXPECT_EQ(years(), std::string(59, 'N'));
  ASSERT_EQ(page.Controls.YearBoxes.size(), 59u);
  EXPECT_EQ(page.Controls.YearBoxes.front().Year, 1948);
  EXPECT_EQ(page.Controls.YearBoxes.back().Year, 2006);
}

// The page shows which years each chosen lake's weights file holds, and
// where they differ from the years chosen, before Create (which notes the
// difference in the log too).
TEST_F(SimPage, TheWeightsFilesYearsAreShownWithTheChosenYearsTheyLack) {
  lake(1, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  lake(6, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  lake(7, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = g.GlobalCfgInfo.Simulate.SimFileLakesOn[6] = true;
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[7] = true;
  std::vector<testsupport::OutlookWeight> w;
  for (std::int32_t y = 1958; y <= 1962; ++y) w.push_back({y, 1.0f});
  w.push_back({1970, 1.0f});
  testsupport::writeotlkwgts(tmp / "SUP" / "OTLKWGTS.SUP", w);
  testsupport::writeotlkwgts(tmp / "ERI" / "OTLKWGTS.ERI", std::vector<testsupport::OutlookWeight>{{1959, 1.0f}, {1960, 1.0f}});
  page.UpdateWithNewCfgInfo();
  choose({1959, 1960, 2001});
  EXPECT_EQ(page.Controls.WeightsText,
            "SUP: OTLKWGTS.SUP holds 1958-1962 1970; chosen, not held: 2001; held, not chosen: 1958 1961-1962 1970\n"
            "ERI: OTLKWGTS.ERI holds 1959-1960; chosen, not held: 2001\n"
            "ONT: no OTLKWGTS.ONT");
  page.PageLabelClick(TSimPage::Summary);
  EXPECT_EQ(page.Controls.WeightsText.substr(0, 40), "SUP: OTLKWGTS.SUP holds 1958-1962 1970; ");
  // The same years as Erie's file: nothing to tell for Erie.
  for (TSimYearBox& b : page.Controls.YearBoxes) b.Checked = b.Year == 1959 || b.Year == 1960;
  page.CheckBox1MouseUp();
  EXPECT_EQ(page.Controls.WeightsText,
            "SUP: OTLKWGTS.SUP holds 1958-1962 1970; held, not chosen: 1958 1961-1962 1970\n"
            "ERI: OTLKWGTS.ERI holds 1959-1960\n"
            "ONT: no OTLKWGTS.ONT");
  log.clear();
  page.BtnCreateFileClick();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "SUP: OTLKWGTS.SUP holds 1958-1962 1970; held, not chosen: 1958 1961-1962 1970"),
            1);
  // Nor for Erie, whose file holds the chosen years, nor for Ontario, which has none.
  for (const char* code : {"ERI:", "ONT:"}) {
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(code); }), 0)
        << code;
  }
}

TEST_F(SimPage, YearWindowAtAMonthEndInALeapYear) {
  // Start 31 January 2020 for one month: 30 days to 29 February. Each
  // scenario window runs 30 days from 31 January; the one of 2020 would end
  // after the record's 31 December 2019.
  lake(1, {30, 1, 2020}, {1, 1, 1948}, {31, 12, 2019});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  g.GlobalCfgInfo.Simulate.SimFileFcstLen = 1;
  page.UpdateWithNewCfgInfo();
  EXPECT_EQ(page.FStartDate, seq(31, 1, 2020));
  EXPECT_EQ(years(), std::string(2019 - 1947, 'N'));
  // The same start but a record ending on 29 February 2020 just holds 2020.
  lake(1, {30, 1, 2020}, {1, 1, 1948}, {29, 2, 2020});
  page.PageLabelClick(TSimPage::Summary);
  EXPECT_EQ(years(), std::string(2020 - 1947, 'N'));
  EXPECT_EQ(page.Controls.ScenYearsText, "0 of 73 possible");
}

TEST_F(SimPage, RecordStartingAfter1948KeepsEveryYearInItsPlace) {
  lake(1, {31, 5, 2020}, {1, 1, 1960}, {31, 12, 2007});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  page.UpdateWithNewCfgInfo();
  // The window of 1959 (1 June - 31 May) starts before the record.
  EXPECT_EQ(years(), std::string(12, '?') + std::string(47, 'N'));
  ASSERT_FALSE(page.Controls.YearBoxes.empty());
  EXPECT_EQ(page.Controls.YearBoxes.front().Year, 1960);
  choose({1965, 2000});
  EXPECT_EQ(at(1965), 'Y');
  EXPECT_EQ(at(2000), 'Y');
  EXPECT_EQ(at(1959), '?');
  EXPECT_EQ(std::count(years().begin(), years().end(), 'Y'), 2);
  // Stored and reloaded, the same years are chosen.
  page.PageLabelClick(TSimPage::Summary);
  EXPECT_EQ(page.Controls.ScenYearsText, "2 of 47 possible");
  page.PageLabelClick(TSimPage::Years);
  std::vector<std::int32_t> checked;
  for (const TSimYearBox& b : page.Controls.YearBoxes) {
    if (b.Checked) checked.push_back(b.Year);
  }
  EXPECT_EQ(checked, (std::vector<std::int32_t>{1965, 2000}));
  page.BtnCreateFileClick();
  const Lines lines = testsupport::readlines(tmp / "SUP" / "SIMULATE");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[6], "1965");
  EXPECT_EQ(lines[7], "2000");
}

TEST_F(SimPage, ChoicesSurviveALakeChange) {
  lake(1, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  lake(2, {30, 6, 2020}, {1, 1, 1955}, {31, 12, 2000});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  page.UpdateWithNewCfgInfo();
  choose({1950, 1990, 2005});
  check(2, true);
  // Common record 1955-2000 from the earlier end (1 June): 1955 to 1999.
  EXPECT_EQ(years(), std::string(7, '?') + std::string(45, 'N').replace(1990 - 1955, 1, "Y"));
  EXPECT_EQ(page.Controls.YearBoxes.front().Year, 1955);
  // A year unchecked meanwhile stays unchecked.
  for (TSimYearBox& b : page.Controls.YearBoxes) {
    if (b.Year == 1990) b.Checked = false;
  }
  page.CheckBox1MouseUp();
  choose({1960});
  check(2, false);
  // The years chosen before come back where they are offered again.
  std::string want(59, 'N');
  for (const std::int32_t y : {1950, 1960, 2005}) want[static_cast<std::size_t>(y - 1948)] = 'Y';
  EXPECT_EQ(years(), want);
}

TEST_F(SimPage, ChoicesSurviveLeavingNoLakeOn) {
  // Untick the last lake, then tick another: no year chosen is lost.
  lake(1, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  lake(3, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  page.UpdateWithNewCfgInfo();
  choose({1949, 1977});
  check(1, false);
  EXPECT_EQ(years(), SimNoYears);
  EXPECT_TRUE(page.Controls.YearBoxes.empty());
  check(3, true);
  std::string want(59, 'N');
  want[1949 - 1948] = 'Y';
  want[1977 - 1948] = 'Y';
  EXPECT_EQ(years(), want);
  check(1, true);
  EXPECT_EQ(years(), want);
  // A configuration handed over brings its own choices.
  g.GlobalCfgInfo.Simulate.SimFileYearsToUse = "NNY";
  page.UpdateWithNewCfgInfo();
  want.assign(59, 'N');
  want[1950 - 1948] = 'Y';
  EXPECT_EQ(years(), want);
}

TEST_F(SimPage, CreateWritesOneFilePerLakeByteForByte) {
  lake(1, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  lake(5, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  lake(2, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[5] = true;
  page.UpdateWithNewCfgInfo();
  page.RBOtlkStartCustomClick();
  page.Controls.OMon = 4;
  page.Controls.ODay = 3;
  page.PageLabelClick(TSimPage::Years);
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFileOtlkStart, "04/03");
  choose({1951, 1950});
  page.BtnCreateFileClick();
  const std::string tail =
      " 01 06 2020     Forecast start date\r\n"
      " 03 04          Partial Historical start date\r\n"
      " 28 02 2014     Date of forecast\r\n"
      "   12        Forecast length (months)\r\n"
      "   2         Number of Simulation Time Series/ Historical Start Years\r\n"
      "1950\r\n"
      "1951\r\n";
  EXPECT_EQ(readfile(tmp / "SUP" / "SIMULATE"), "SUPERIOR \r\n" + tail);
  EXPECT_EQ(readfile(tmp / "STC" / "SIMULATE"), "STCLAIR\r\n" + tail);
  EXPECT_FALSE(fs::exists(tmp / "MIC" / "SIMULATE"));
  EXPECT_TRUE(haslog(log, "Building SIMULATE file: [" + (tmp / "SUP" / "SIMULATE").string() + "]"));
  EXPECT_TRUE(haslog(log, "Building SIMULATE file: [" + (tmp / "STC" / "SIMULATE").string() + "]"));
}

TEST_F(SimPage, CreateRefusesAForecastStartThatCouldNotBeObtained) {
  // A climate record but no basin header: no end of provisional data.
  lake(1, {0, 0, 0}, {1, 1, 1948}, {31, 12, 2007});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  page.UpdateWithNewCfgInfo();
  EXPECT_EQ(page.FStartDate, SimUnknownSeq);
  page.BtnCreateFileClick();
  EXPECT_FALSE(fs::exists(tmp / "SUP" / "SIMULATE"));
  EXPECT_TRUE(haslog(log, "SIMULATE files not created: the forecast start date could not be determined."));
  EXPECT_TRUE(haslog(log, "Unable to get provisional data end date with configuration info."));
  // A chosen date does not need the provisional data.
  page.Controls.PickerDate = seq(15, 3, 2013);
  page.RBFcstStartCustomClick();
  page.BtnCreateFileClick();
  const Lines lines = testsupport::readlines(tmp / "SUP" / "SIMULATE");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], " 15 03 2013     Forecast start date");
}

TEST_F(SimPage, CreateLogsAFileThatCannotBeWrittenAndGoesOn) {
  lake(1, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  lake(3, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  fs::create_directories(tmp / "SUP" / "SIMULATE" / "x");  // a folder in the file's place
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[3] = true;
  page.UpdateWithNewCfgInfo();
  page.BtnCreateFileClick();
  EXPECT_TRUE(haslog(log, "Error creating SIMULATE file [" + (tmp / "SUP" / "SIMULATE").string() + "]"));
  EXPECT_EQ(testsupport::readlines(tmp / "HUR" / "SIMULATE").at(0), "HURON    ");
}

TEST_F(SimPage, CreateNeverWritesWhereTheProgramRuns) {
  // Erie is chosen but has no directory: its file would land in the current
  // directory (the temporary one here).
  lake(1, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[6] = true;
  page.UpdateWithNewCfgInfo();
  page.BtnCreateFileClick();
  EXPECT_TRUE(fs::exists(tmp / "SUP" / "SIMULATE"));
  EXPECT_FALSE(fs::exists(tmp / "SIMULATE"));
  EXPECT_TRUE(haslog(log, "Error creating SIMULATE file [SIMULATE]"));
  // Nor at the root of the file system.
  const bool there = fs::exists("/SIMULATE");
  g.GlobalCfgInfo.Dirs.LakeDirs[6] = tarv::CfgPath("/");
  page.UpdateWithNewCfgInfo();
  page.BtnCreateFileClick();
  const bool made = !there && fs::exists("/SIMULATE");
  if (made) fs::remove("/SIMULATE");
  EXPECT_FALSE(made);
  EXPECT_TRUE(haslog(log, "Error creating SIMULATE file [/SIMULATE]"));
}

TEST_F(SimPage, NoLakeMakesTheStartsIndeterminate) {
  page.UpdateWithNewCfgInfo();
  page.PageLabelClick(TSimPage::Summary);
  EXPECT_EQ(page.Controls.FcstStartDateText, "indeterminate");
  EXPECT_EQ(page.Controls.HistStartDateText, "indeterminate");
  EXPECT_EQ(page.Controls.FcstLengthText, "12 Months");
  EXPECT_EQ(page.Controls.ScenYearsText, "0 of 0 possible");
  EXPECT_EQ(page.Controls.LakeLabels, (std::array<std::string, 9>{}));
  EXPECT_EQ(years(), SimNoYears);
  EXPECT_TRUE(page.Controls.YearBoxes.empty());
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFormPageNum, 3);
  EXPECT_TRUE(haslog(log, "Unable to get provisional data end date with configuration info."));
  page.BtnCreateFileClick();
  EXPECT_TRUE(haslog(log, "SIMULATE files not created: the forecast start date could not be determined."));
}

TEST_F(SimPage, SummaryNamesTheLakesAndTheChosenDates) {
  lake(2, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  lake(6, {15, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[2] = true;
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[6] = true;
  page.UpdateWithNewCfgInfo();
  page.PageLabelClick(TSimPage::Summary);
  EXPECT_EQ(page.Controls.LakeLabels[0], "MIC");
  EXPECT_EQ(page.Controls.LakeLabels[1], "ERI");
  EXPECT_EQ(page.Controls.LakeLabels[2], "");
  EXPECT_EQ(page.Controls.FcstStartDateText, "At End of Provisional Data (05/16/2020)");
  EXPECT_EQ(page.Controls.HistStartDateText, "Match Forecast Start");
  page.Controls.PickerDate = seq(2, 4, 2020);
  page.RBFcstStartCustomClick();
  page.RBOtlkStartCustomClick();
  page.Controls.OMon = 11;
  page.Controls.ODay = 7;
  page.Controls.FLen = 6;
  page.PageLabelClick(TSimPage::Summary);
  EXPECT_EQ(page.Controls.FcstStartDateText, "April 02, 2020");
  EXPECT_EQ(page.Controls.HistStartDateText, "November 07");
  EXPECT_EQ(page.Controls.FcstLengthText, "6 Months");
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFileFcstStart, "04/02/2020");
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFileOtlkStart, "11/07");
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFileFcstLen, 6);
}

TEST_F(SimPage, ChosenDateIsStoredAtOnceAndTheLatestDateHolds) {
  lake(1, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  page.UpdateWithNewCfgInfo();
  page.Controls.PickerDate = seq(9, 2, 2019);
  page.RBFcstStartCustomClick();
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFileFcstStart, "02/09/2019");
  EXPECT_EQ(page.FStartDate, seq(9, 2, 2019));
  EXPECT_TRUE(page.Controls.PickerEnabled);
  // Typed dates: after the latest allowed day, or no date, leave the picker.
  page.EBFcstDateChange("06/02/2020");
  EXPECT_EQ(page.Controls.PickerDate, seq(9, 2, 2019));
  page.EBFcstDateChange("13/ab/2020");
  EXPECT_EQ(page.Controls.PickerDate, seq(9, 2, 2019));
  page.EBFcstDateChange("06/01/2020");
  EXPECT_EQ(page.Controls.PickerDate, seq(1, 6, 2020));
  page.DTP_FStartCloseUp();
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFileFcstStart, "06/01/2020");
  page.RBFcstStartProvEndClick();
  EXPECT_FALSE(page.Controls.PickerEnabled);
  page.FrameExit();
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFileFcstStart, "EndOfProvisionalData");
}

TEST_F(SimPage, DatesAreDaysOfTheCalendar) {
  lake(1, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  page.UpdateWithNewCfgInfo();
  page.Controls.PickerDate = seq(9, 2, 2019);
  page.RBFcstStartCustomClick();
  // "February 31" is no day: the picker keeps its date.
  page.EBFcstDateChange("02/31/2020");
  EXPECT_EQ(page.Controls.PickerDate, seq(9, 2, 2019));
  page.EBFcstDateChange("02/29/2020");
  EXPECT_EQ(page.Controls.PickerDate, seq(29, 2, 2020));
  // The outlook start's day keeps to its month: 29 days in February (the
  // leap day rolls into March in other years), 30 in April.
  page.RBOtlkStartCustomClick();
  page.Controls.OMon = 2;
  page.Controls.ODay = 31;
  page.SE_OMonChange();
  EXPECT_EQ(page.Controls.ODayMax, 29);
  EXPECT_EQ(page.Controls.ODay, 29);
  page.Controls.OMon = 4;
  page.Controls.ODay = 31;
  page.PageLabelClick(TSimPage::Summary);
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFileOtlkStart, "04/30");
  EXPECT_EQ(page.Controls.HistStartDateText, "April 30");
  // A stored impossible day is held to its month's last day.
  g.GlobalCfgInfo.Simulate.SimFileOtlkStart = "02/31";
  g.GlobalCfgInfo.Simulate.SimFormPageNum = 3;
  page.UpdateWithNewCfgInfo();
  EXPECT_EQ(page.Controls.OMon, 2);
  EXPECT_EQ(page.Controls.ODay, 29);
  page.PageLabelClick(TSimPage::Summary);
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFileOtlkStart, "02/29");
  EXPECT_EQ(page.Controls.HistStartDateText, "February 29");
  // A stored forecast start that is no day is not taken, nor rolled into
  // March: the date shown stands in for it.
  tarv::StoreFcstStart(g.GlobalCfgInfo.Simulate, "02/30/2019");
  page.UpdateWithNewCfgInfo();
  EXPECT_EQ(page.FStartDate, seq(29, 2, 2020));
  EXPECT_EQ(page.Controls.PickerDate, seq(29, 2, 2020));
}

// Tarv.CFG edited by hand: SimFileFcstStart=02/30/2021. The page shows the
// date it takes instead (today's, held to the provisional data's end) and
// says so on the Dates page and in the log; the scenario years are worked
// out for it as for any start, and Create writes the files from it.
TEST_F(SimPage, AStoredStartThatIsNoDayIsReplacedInTheOpen) {
  lake(1, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  TMyCfgInfo& c = g.GlobalCfgInfo;
  c.Simulate.SimFileLakesOn[1] = true;
  tarv::StoreFcstStart(c.Simulate, "02/30/2021");
  c.Simulate.SimFileYearsToUse = "NNY";
  c.Simulate.SimFormPageNum = static_cast<std::int32_t>(TSimPage::Years);
  const std::string notice =
      "The stored forecast start 02/30/2021 is no day of the calendar; 02/28/2014 is shown instead.";
  page.UpdateWithNewCfgInfo();
  EXPECT_EQ(page.Controls.Page, TSimPage::Years);
  EXPECT_TRUE(page.Controls.FcstStartCustom);
  EXPECT_EQ(page.Controls.PickerDate, seq(28, 2, 2014));
  EXPECT_EQ(page.FStartDate, seq(28, 2, 2014));
  EXPECT_EQ(page.Controls.FcstStartNotice, notice);
  EXPECT_EQ(std::count(log.begin(), log.end(), notice), 1);
  // Windows 28 February - 28 February over 1948-2007: 1948 to 2006, the
  // stored choice kept.
  ASSERT_EQ(page.Controls.YearBoxes.size(), 59u);
  EXPECT_EQ(page.Controls.YearBoxes[2], (TSimYearBox{1950, true}));
  // Nothing is stored until the page stores itself.
  EXPECT_EQ(c.Simulate.SimFileFcstStartSeq, FcstStartNoDay);
  EXPECT_EQ(c.Simulate.SimFileFcstStart, "02/30/2021");

  // Opened on the summary, it names the date shown.
  c.Simulate.SimFormPageNum = static_cast<std::int32_t>(TSimPage::Summary);
  page.UpdateWithNewCfgInfo();
  EXPECT_EQ(page.Controls.FcstStartDateText, "February 28, 2014");

  // Create writes from the date shown and stores it; the notice stands on
  // the Dates page, where the forecaster goes to see the date.
  page.BtnCreateFileClick();
  const Lines lines = testsupport::readlines(tmp / "SUP" / "SIMULATE");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], " 28 02 2014     Forecast start date");
  EXPECT_EQ(lines[6], "1950");
  EXPECT_EQ(c.Simulate.SimFileFcstStart, "02/28/2014");
  page.PageLabelClick(TSimPage::Dates);
  EXPECT_EQ(page.Controls.FcstStartNotice, notice);
  EXPECT_EQ(std::count(log.begin(), log.end(), notice), 2);  // once per configuration loaded

  // A start the forecaster chooses ends it: a date picked (as the view
  // hands it over) or the end of the provisional data.
  page.EBFcstDateChange("03/01/2014");
  page.DTP_FStartCloseUp();
  EXPECT_EQ(page.Controls.FcstStartNotice, "");
  EXPECT_EQ(c.Simulate.SimFileFcstStart, "03/01/2014");
  page.UpdateWithNewCfgInfo();  // what was stored is a day: no notice
  EXPECT_EQ(page.Controls.FcstStartNotice, "");
  tarv::StoreFcstStart(c.Simulate, "13/01/2021");
  page.UpdateWithNewCfgInfo();
  EXPECT_EQ(page.Controls.FcstStartNotice,
            "The stored forecast start 13/01/2021 is no day of the calendar; 03/01/2014 is shown instead.");
  page.RBFcstStartProvEndClick();
  EXPECT_EQ(page.Controls.FcstStartNotice, "");
}

TEST_F(SimPage, SettingsSurviveWhenNoLakeIsChosen) {
  TMyCfgInfo& c = g.GlobalCfgInfo;
  tarv::StoreFcstStart(c.Simulate, "06/15/2020");
  c.Simulate.SimFileOtlkStart = "04/03";
  c.Simulate.SimFileFcstLen = 7;
  page.UpdateWithNewCfgInfo();
  EXPECT_TRUE(page.Controls.FcstStartCustom);
  EXPECT_EQ(page.Controls.PickerDate, seq(15, 6, 2020));
  EXPECT_EQ(page.Controls.OMon, 4);
  EXPECT_EQ(page.Controls.ODay, 3);
  page.FrameExit();
  EXPECT_EQ(c.Simulate.SimFileFcstStart, "06/15/2020");
  EXPECT_EQ(c.Simulate.SimFileOtlkStart, "04/03");
  EXPECT_EQ(c.Simulate.SimFileFcstLen, 7);
}

TEST_F(SimPage, LengthChangeWorksTheYearsOutAgain) {
  lake(1, {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  g.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = true;
  page.UpdateWithNewCfgInfo();
  choose({2000});
  page.Controls.FLen = 24;  // 1 June - 31 May two years on: 1948 to 2005
  page.SE_FLenExit();
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFileFcstLen, 24);
  EXPECT_EQ(years().size(), 58u);
  EXPECT_EQ(at(2000), 'Y');
}

}  // namespace
}  // namespace tarv
