// The plot page drawn offscreen over a lake with Sandor's monthly table: the
// graph shown, one graph to files, every graph of the lake as WMF and BMP on
// the page's timer, and the page that cannot be shown.
#include "plotframe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPrinterInfo>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "graphframe.h"
#include "testsupport/plotlake.h"
#include "widgets.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using guitest::child;

std::set<std::string> filesof(const fs::path& dir, const std::string& ext) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ext) out.insert(e.path().filename().string());
  }
  return out;
}

TEST(PlotFrameView, ShowsTheGraphAndWritesEveryGraphOfTheLake) {
  plotlake::SandorLake lake(plotlake::lakespec({15, 3, 2015}, 2));
  ASSERT_TRUE(lake.sandor({"month", "quiet"}));
  tarv::TMyGlobal global;
  global.GlobalCfgInfo.LakeDirs[5] = lake.dir();
  global.GlobalCfgInfo.PlotInfo.NumHVals = 12;
  global.GlobalCfgInfo.PlotInfo.DataType = tarv::TDataType::nbs;
  global.GlobalCfgInfo.PlotInfo.ColorBG = 0xFFFFFF;
  global.GlobalCfgInfo.PlotInfo.ColorDesk = 0xC0C0C0;
  global.GlobalCfgInfo.PlotLeftPaneWidth = 240;
  Lines log;
  auto view = tarv::PlotFrameView::Make(global, [&](const std::string& m) { log.push_back(m); });
  ASSERT_NE(view, nullptr);
  view->resize(1000, 600);
  view->show();
  QApplication::processEvents();

  // The lake, the interval and the data type of the plot settings; the graph
  // of that type shown and drawn.
  EXPECT_EQ(child<QComboBox>(*view, "CBLakeName")->currentText(), QStringLiteral("Lake St. Clair"));
  EXPECT_EQ(child<QComboBox>(*view, "CBInterval")->currentText(), QStringLiteral("Monthly"));
  auto* types = child<QComboBox>(*view, "CBDataType");
  EXPECT_EQ(types->count(), 24);
  EXPECT_EQ(tarv::DataTypeStringLongToDataType(types->currentText().toStdString()), tarv::TDataType::nbs);
  tarv::TGraphView* graph = view->graphview();
  ASSERT_TRUE(graph->isVisible());
  EXPECT_EQ(graph->Graph().MainTitle.rfind("Lake St. Clair", 0), 0u);
  EXPECT_FALSE(graph->Graph().Series.empty());
  const QImage shot = graph->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(0xC0, 0xC0, 0xC0));  // the desk
  EXPECT_FALSE(child<QPushButton>(*view, "BtnWmfBmp")->isVisible());

  // Another data type: another graph, no file read.
  const std::string before = graph->Graph().MainTitle;
  types->setCurrentIndex(0);
  EXPECT_NE(graph->Graph().MainTitle, before);

  // The current graph to a WMF and a BMP file.
  child<QPushButton>(*view, "BtnWmfOne")->click();
  child<QPushButton>(*view, "BtnBmpOne")->click();
  const std::string code = tarv::DataTypeFileNameString5(tarv::DataTypeStringLongToDataType(types->itemText(0).toStdString()));
  EXPECT_EQ(filesof(lake.dir(), ".WMF"), std::set<std::string>{"STC_" + code + ".WMF"});
  const QImage bmp(QString::fromStdString(lake.dir() + "STC_" + code + ".BMP"));
  EXPECT_EQ(bmp.size(), QSize(750, 500));

  // Every graph as WMF and BMP, one per tick of the page's timer.
  global.FinishedProcessingPlot = false;
  view->PlotAllOfLake("stc");
  QElapsedTimer guard;
  guard.start();
  while (!global.FinishedProcessingPlot && guard.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(global.FinishedProcessingPlot);
  EXPECT_TRUE(view->model().PlotsSuccessful);
  EXPECT_EQ(filesof(lake.dir(), ".WMF").size(), 24u);
  EXPECT_EQ(filesof(lake.dir(), ".BMP").size(), 24u);
  for (const auto& f : filesof(lake.dir(), ".WMF")) EXPECT_GT(fs::file_size(lake.file(f)), 100u) << f;
  EXPECT_EQ(types->currentIndex(), 0);  // the type shown before the run
  EXPECT_TRUE(child<QPushButton>(*view, "BtnWmfOne")->isEnabled());

  // The page's settings reach the configuration when it goes.
  const tarv::TDataType first = tarv::DataTypeStringLongToDataType(types->itemText(0).toStdString());
  view.reset();
  EXPECT_EQ(global.GlobalCfgInfo.PlotInfo.DataType, first);
}

// Without a printer the graph goes to a PDF beside the graph files.
TEST(PlotFrameView, PrintingWithoutAPrinterWritesThePdf) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer exists here";
  plotlake::SandorLake lake(plotlake::lakespec({15, 3, 2015}, 2));
  ASSERT_TRUE(lake.sandor({"month", "quiet"}));
  tarv::TMyGlobal global;
  global.GlobalCfgInfo.LakeDirs[5] = lake.dir();
  global.GlobalCfgInfo.PlotInfo.NumHVals = 12;
  global.GlobalCfgInfo.PlotInfo.DataType = tarv::TDataType::runoff_lake;
  Lines log;
  auto view = tarv::PlotFrameView::Make(global, [&](const std::string& m) { log.push_back(m); });
  ASSERT_NE(view, nullptr);
  log.clear();
  child<QPushButton>(*view, "BtnPrintOne")->click();
  const std::string pdf = lake.dir() + "STC_RUNLK.PDF";
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_NE(std::find(log.begin(), log.end(), "No printer found; graph written to PDF file: " + pdf), log.end());
  EXPECT_TRUE(view->model().PlotsSuccessful);
}

TEST(PlotFrameView, APageWithoutALakeIsNotShown) {
  tarv::TMyGlobal global;
  Lines log;
  EXPECT_EQ(tarv::PlotFrameView::Make(global, [&](const std::string& m) { log.push_back(m); }), nullptr);
  EXPECT_EQ(log, Lines{"Cannot show plotting form!"});
}

}  // namespace
