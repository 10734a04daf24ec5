#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "guithread.h"
#include "simframe.h"
#include "tarv/config/cfgfile.h"
#include "tarv/common/mydates.h"
#include "tarv/shell/placement.h"
#include "testsupport/dates.h"
#include "testsupport/lakefiles.h"
#include "testsupport/scripteddialogs.h"
#include "testsupport/tempdir.h"
#include "widgets.h"

namespace {

namespace fs = std::filesystem;

using guitest::child;
using guitest::clicklabel;
using testsupport::seq;

// The page over one lake directory (SUP) with its basin headers and climate
// record, as the main window shows it.
TEST(SimFileFrameView, OpensAndWiresTheControlsToThePage) {
  testsupport::TempDir tmp;
  const fs::path sup = tmp / "SUP";
  testsupport::writesimlake(sup, "SUP", {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});

  tarv::TMyGlobal g;
  tarv::TMyCfgInfo& c = g.GlobalCfgInfo;
  c.Dirs.LakeDirs[1] = tarv::CfgPath(sup.string());
  tarv::StoreFcstStart(c.Simulate, "EndOfProvisionalData");
  c.Simulate.SimFileOtlkStart = "MatchFcstStart";
  c.Simulate.SimFileFcstLen = 12;
  std::vector<std::string> log;
  ScriptedDialogs dialogs;
  tarv::QtGuiThread gui;
  tarv::SimFileFrameView page({g, dialogs, gui, [&](const std::string& m) { log.push_back(m); }},
                              [] { return seq(28, 2, 2014); });
  page.resize(600, 400);
  page.show();
  QApplication::processEvents();

  for (const char* name : {"CBSup", "CBMic", "CBHur", "CBGeo", "CBStc", "CBEri", "CBOnt"}) {
    child<QCheckBox>(page, name);
  }
  auto* picker = child<QDateEdit>(page, "DTP_FStart");
  EXPECT_EQ(picker->displayFormat(), QStringLiteral("MM/dd/yyyy"));
  EXPECT_EQ(picker->text(), QStringLiteral("02/28/2014"));
  EXPECT_FALSE(picker->isEnabled());
  auto* pages = child<QStackedWidget>(page, "PageControl1");
  EXPECT_EQ(pages->currentIndex(), 0);

  // A lake box reaches the record, the dates and the year boxes.
  child<QCheckBox>(page, "CBSup")->click();
  EXPECT_TRUE(c.Simulate.SimFileLakesOn[1]);
  EXPECT_EQ(child<QRadioButton>(page, "RBFcstStartProvEnd")->text(),
            QStringLiteral("At End of Provisional Data (06/01/2020)"));
  EXPECT_EQ(picker->maximumDate(), QDate(2020, 6, 1));
  EXPECT_EQ(child<QSpinBox>(page, "SE_OMon")->value(), 6);

  clicklabel(child<QLabel>(page, "LblYears"));
  EXPECT_EQ(pages->currentIndex(), 2);
  EXPECT_EQ(c.Simulate.SimFormPageNum, 2);
  auto* y1950 = child<QCheckBox>(page, "CBYear1950");
  ASSERT_NE(y1950, nullptr);
  EXPECT_EQ(page.findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^CBYear"))).size(), 59);
  y1950->click();
  EXPECT_EQ(c.Simulate.SimFileYearsToUse.substr(0, 4), "NNYN");

  // A chosen date, typed in the fixed form.
  child<QRadioButton>(page, "RBFcstStartCustom")->click();
  EXPECT_TRUE(picker->isEnabled());
  picker->setDate(QDate(2019, 3, 15));
  EXPECT_EQ(c.Simulate.SimFileFcstStart, "03/15/2019");
  EXPECT_EQ(picker->text(), QStringLiteral("03/15/2019"));
  // Typed digit by digit after a click into the month, as in any date field.
  picker->setFocus();
  auto* pickertext = picker->findChild<QLineEdit*>();
  ASSERT_NE(pickertext, nullptr);
  QTest::mouseClick(pickertext, Qt::LeftButton, {}, QPoint(4, pickertext->height() / 2));
  QApplication::processEvents();
  QTest::keyClicks(picker, QStringLiteral("04222018"));
  EXPECT_EQ(picker->date(), QDate(2018, 4, 22));
  EXPECT_EQ(c.Simulate.SimFileFcstStart, "04/22/2018");
  picker->setDate(QDate(2019, 3, 15));

  clicklabel(child<QLabel>(page, "LblSummary"));
  EXPECT_EQ(pages->currentIndex(), 3);
  EXPECT_EQ(child<QLabel>(page, "Lake1")->text(), QStringLiteral("SUP"));
  EXPECT_EQ(child<QLabel>(page, "FcstStartDateText")->text(), QStringLiteral("March 15, 2019"));
  EXPECT_EQ(child<QLabel>(page, "ScenYearsText")->text(), QStringLiteral("1 of 59 possible"));
  // The years the weights file holds (this lake has none).
  EXPECT_EQ(child<QLabel>(page, "WeightsText")->text(), QStringLiteral("SUP: no OTLKWGTS.SUP"));
  // The scenarios line opens the years.
  clicklabel(child<QLabel>(page, "ScenYearsText"));
  EXPECT_EQ(pages->currentIndex(), 2);

  child<QPushButton>(page, "BtnCreateFile")->click();
  const std::vector<std::string> lines = testsupport::readlines(sup / "SIMULATE");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "SUPERIOR ");
  EXPECT_EQ(lines[1], " 15 03 2019     Forecast start date");
  EXPECT_EQ(lines[6], "1950");

  // The outlook start's day box keeps to its month.
  child<QRadioButton>(page, "RBOtlkStartCustom")->click();
  auto* oday = child<QSpinBox>(page, "SE_ODay");
  oday->setValue(31);
  child<QSpinBox>(page, "SE_OMon")->setValue(2);
  EXPECT_EQ(oday->maximum(), 29);
  EXPECT_EQ(oday->value(), 29);

  // Every navigation label by the keyboard alone.
  guitest::expectkeyboardreach(page, pages,
                               {{"LblLakes", "TSLakes"},
                                {"LblDates", "TSDates"},
                                {"LblYears", "TSYears"},
                                {"LblSummary", "TSSummary"}});

  // Seven lake codes in the summary at the width the page has in the main
  // window's least width, and at a wide one: none is squeezed or cut off.
  clicklabel(child<QLabel>(page, "LblSummary"));
  const auto* summary = child<QWidget>(page, "TSSummary");
  const std::array<const char*, 7> codes{"SUP", "MIC", "HUR", "GEO", "STC", "ERI", "ONT"};
  for (const int width : {455, 900}) {
    SCOPED_TRACE(width);
    page.resize(width, page.height());
    for (std::size_t i = 0; i < codes.size(); ++i) {
      auto* l = child<QLabel>(page, ("Lake" + std::to_string(i + 1)).c_str());
      l->setText(QString::fromLatin1(codes[i]));
      l->show();
    }
    QApplication::processEvents();
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const auto* l = child<QLabel>(page, ("Lake" + std::to_string(i + 1)).c_str());
      EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << codes[i];
      // Whole within the summary, not cut off at its right edge.
      const QPoint at = l->mapTo(summary, QPoint(0, 0));
      EXPECT_LE(at.x() + l->width(), summary->width()) << codes[i];
    }
  }

  // Seven lakes' weights lines in the page's height in the main window's
  // least size: the rows are whole (the summary scrolls), none squeezed and
  // cut at its top and bottom.
  page.resize(455, 240);
  auto* weights = child<QLabel>(page, "WeightsText");
  QString seven;
  for (const char* code : codes) {
    seven += QStringLiteral("%1%2: OTLKWGTS.%2 holds 1958-2017; chosen, not held: 1957; held, not chosen: 1970")
                 .arg(seven.isEmpty() ? QString() : QStringLiteral("\n"), QString::fromLatin1(code));
  }
  weights->setText(seven);
  QApplication::processEvents();
  EXPECT_GE(weights->height(), weights->heightForWidth(weights->width()));
  for (const char* name : {"FcstStartDateText", "ScenYearsText", "WeightsText"}) {
    const auto* l = child<QLabel>(page, name);
    EXPECT_GE(l->height(), l->sizeHint().height() - 1) << name;
  }

  // The Dates page shows the model's notice of a refused stored start, and
  // nothing while there is none.
  auto* notice = child<QLabel>(page, "FcstStartNotice");
  EXPECT_TRUE(notice->isHidden());
  tarv::StoreFcstStart(c.Simulate, "02/30/2021");
  page.UpdateWithNewCfgInfo();
  EXPECT_FALSE(page.model().Controls.FcstStartNotice.empty());
  EXPECT_EQ(notice->text().toStdString(), page.model().Controls.FcstStartNotice);
  EXPECT_FALSE(notice->isHidden());
  // A date the forecaster picks ends it.
  picker->setDate(picker->date().addDays(-1));
  EXPECT_TRUE(notice->isHidden());
}

// A year box in view, clicked in its box and label as a user would: it
// takes the click, changes, and its year reaches the configuration.
void expecttickedbymouse(QWidget& page, QCheckBox* year, const tarv::CfgSimulate& s, const std::string& name) {
  QStyleOptionButton option;
  option.initFrom(year);
  const QRect hit = year->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, year);
  EXPECT_EQ(page.childAt(year->mapTo(&page, hit.center())), year) << name;
  const bool was = year->isChecked();
  QTest::mouseClick(year, Qt::LeftButton, {}, hit.center());
  EXPECT_NE(year->isChecked(), was) << name;
  const auto at = static_cast<std::size_t>(year->text().toInt() - 1948);
  ASSERT_LT(at, s.SimFileYearsToUse.size()) << name;
  EXPECT_EQ(s.SimFileYearsToUse[at], was ? 'N' : 'Y') << name;
}

// Every control of every sub-page (the scenario years above all: 69 boxes
// in columns wider than the page) can be scrolled into view whole, none
// squeezed, at the page's size in the main window's least size, in a
// window 640 pixels wide and in a large one; a page lower than the window
// allows scrolls down too. Each year box, once in view, is ticked by the
// mouse and the year reaches the configuration.
TEST(SimFileFrameView, EveryControlCanBeReachedAndEveryYearTickedAtEveryPageSize) {
  testsupport::TempDir tmp;
  const fs::path sup = tmp / "SUP";
  testsupport::writesimlake(sup, "SUP", {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2017});

  tarv::TMyGlobal g;
  tarv::TMyCfgInfo& c = g.GlobalCfgInfo;
  c.Dirs.LakeDirs[1] = tarv::CfgPath(sup.string());
  c.Simulate.SimFileLakesOn[1] = true;
  tarv::StoreFcstStart(c.Simulate, "EndOfProvisionalData");
  c.Simulate.SimFileOtlkStart = "MatchFcstStart";
  c.Simulate.SimFileFcstLen = 12;
  ScriptedDialogs dialogs;
  tarv::QtGuiThread gui;
  tarv::SimFileFrameView page({g, dialogs, gui, [](const std::string&) {}}, [] { return seq(1, 6, 2020); });
  page.show();
  page.UpdateWithNewCfgInfo();
  auto* pages = child<QStackedWidget>(page, "PageControl1");
  const auto years = page.findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^CBYear")));
  ASSERT_EQ(years.size(), 69);  // 1948-2016
  ASSERT_NE(page.findChild<QCheckBox*>(QStringLiteral("CBYear2016")), nullptr);

  const std::vector<QSize> sizes{QSize(tarv::MainMinWidth, tarv::PageAreaMinHeight),
                                 QSize(640, tarv::PageAreaMinHeight), QSize(1200, 700),
                                 QSize(tarv::MainMinWidth, 150)};
  // Each year box, whole, is ticked (or cleared) where the mouse clicks it,
  // in its box and label.
  const auto tick = [&](QWidget* w, const std::string& name) {
    auto* year = qobject_cast<QCheckBox*>(w);
    if (year == nullptr || !years.contains(year)) return false;
    expecttickedbymouse(page, year, c.Simulate, name);
    return true;
  };
  guitest::expecteverycontrolwhole(page, pages, {"LblLakes", "LblDates", "LblYears", "LblSummary"}, sizes, tick);
}

// A new configuration whose lake has another record gives the page new year
// boxes while its size stays as it was: each is placed in its own spot, in
// view once scrolled to, and ticked by the mouse, without a resize first.
TEST(SimFileFrameView, NewYearBoxesArePlacedAtAnUnchangedPageSize) {
  testsupport::TempDir tmp;
  const fs::path shorter = tmp / "A" / "SUP", longer = tmp / "B" / "SUP";
  testsupport::writesimlake(shorter, "SUP", {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2007});
  testsupport::writesimlake(longer, "SUP", {31, 5, 2020}, {1, 1, 1948}, {31, 12, 2017});

  tarv::TMyGlobal g;
  tarv::TMyCfgInfo& c = g.GlobalCfgInfo;
  c.Simulate.SimFileLakesOn[1] = true;
  tarv::StoreFcstStart(c.Simulate, "EndOfProvisionalData");
  c.Simulate.SimFileOtlkStart = "MatchFcstStart";
  c.Simulate.SimFileFcstLen = 12;
  ScriptedDialogs dialogs;
  tarv::QtGuiThread gui;
  tarv::SimFileFrameView page({g, dialogs, gui, [](const std::string&) {}}, [] { return seq(1, 6, 2020); });
  page.show();
  const std::array<QSize, 2> sizes{QSize(tarv::MainMinWidth, tarv::PageAreaMinHeight), QSize(1200, 700)};
  for (const QSize size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    page.resize(size);
    c.Dirs.LakeDirs[1] = tarv::CfgPath(shorter.string());
    page.UpdateWithNewCfgInfo();
    clicklabel(child<QLabel>(page, "LblYears"));
    QApplication::processEvents();
    ASSERT_EQ(page.findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^CBYear"))).size(), 59);

    // The new configuration, the size unchanged.
    c.Dirs.LakeDirs[1] = tarv::CfgPath(longer.string());
    page.UpdateWithNewCfgInfo();
    QApplication::processEvents();
    const auto years = page.findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^CBYear")));
    ASSERT_EQ(years.size(), 69);
    std::vector<QRect> spots;
    for (QCheckBox* year : years) {
      const std::string name = year->objectName().toStdString();
      EXPECT_EQ(std::count(spots.begin(), spots.end(), year->geometry()), 0) << name;
      spots.push_back(year->geometry());
      guitest::reveal(year, year->rect());
      EXPECT_TRUE(guitest::showswhole(page, year, year->rect())) << name;
      expecttickedbymouse(page, year, c.Simulate, name);
    }
  }
}

}  // namespace
