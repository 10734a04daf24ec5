// The plot page drawn offscreen over a lake with Sandor's monthly table: the
// graph shown, one graph to files, every graph of the lake as WMF and BMP on
// the page's timer, and the page that cannot be shown.
#include "plotframe.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "graphchart.h"
#include "graphframe.h"
#include "guithread.h"
#include "mainform.h"
#include "testsupport/envvar.h"
#include "testsupport/plotlake.h"
#include "testsupport/scripteddialogs.h"
#include "testsupport/tempdir.h"
#include "widgets.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using guitest::child;
using testsupport::readfile;

std::set<std::string> filesof(const fs::path& dir, const std::string& ext) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ext) out.insert(e.path().filename().string());
  }
  return out;
}

// Lake St. Clair with Sandor's monthly table, the plot settings showing
// Type, and the page over it (made by make()).
struct StcPage {
  plotlake::SandorLake lake{plotlake::lakespec({15, 3, 2015}, 2)};
  tarv::TMyGlobal global;
  ScriptedDialogs dialogs;
  tarv::QtGuiThread gui;
  Lines log;
  std::unique_ptr<tarv::PlotFrameView> view;

  explicit StcPage(tarv::TDataType Type) {
    EXPECT_TRUE(lake.sandor({"month", "quiet"}));
    global.GlobalCfgInfo.Dirs.LakeDirs[5] = tarv::CfgPath(lake.dir());
    global.GlobalCfgInfo.Plot.PlotInfo.NumHVals = 12;
    global.GlobalCfgInfo.Plot.PlotInfo.DataType = Type;
  }
  tarv::PlotFrameView& make() {
    view = std::make_unique<tarv::PlotFrameView>(
        tarv::PageContext{global, dialogs, gui, [this](const std::string& m) { log.push_back(m); }});
    EXPECT_TRUE(view->GoodToGo());
    return *view;
  }
};

TEST(PlotFrameView, ShowsTheGraphAndWritesEveryGraphOfTheLake) {
  StcPage p(tarv::TDataType::nbs);
  auto& lake = p.lake;
  auto& global = p.global;
  global.GlobalCfgInfo.Plot.PlotInfo.ColorBG = 0xFFFFFF;
  global.GlobalCfgInfo.Plot.PlotInfo.ColorDesk = 0xC0C0C0;
  global.GlobalCfgInfo.Plot.PlotLeftPaneWidth = 240;
  p.make();
  auto& view = p.view;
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

  // The page's settings are the configuration's.
  const tarv::TDataType first = tarv::DataTypeStringLongToDataType(types->itemText(0).toStdString());
  EXPECT_EQ(global.GlobalCfgInfo.Plot.PlotInfo.DataType, first);

  // A new configuration: the page shows what it names.
  global.GlobalCfgInfo.Plot.PlotInfo.DataType = tarv::TDataType::nbs;
  view->NewCfgInfo();
  EXPECT_EQ(tarv::DataTypeStringLongToDataType(types->currentText().toStdString()), tarv::TDataType::nbs);
  EXPECT_EQ(graph->Graph().MainTitle, before);
  view.reset();
  EXPECT_EQ(global.GlobalCfgInfo.Plot.PlotInfo.DataType, tarv::TDataType::nbs);
}

// Without a printer the graph goes to a PDF beside the graph files.
TEST(PlotFrameView, PrintingWithoutAPrinterWritesThePdf) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer exists here";
  StcPage p(tarv::TDataType::runoff_lake);
  auto& view = p.make();
  p.log.clear();
  child<QPushButton>(view, "BtnPrintOne")->click();
  const std::string pdf = p.lake.dir() + "STC_RUNLK.PDF";
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_NE(std::find(p.log.begin(), p.log.end(), "No printer found; graph written to PDF file: " + pdf), p.log.end());
  EXPECT_TRUE(view.model().PlotsSuccessful);
}

// The graph's pop-up menu entry of that text, triggered.
void choose(tarv::TGraphView& graph, const char* text) {
  const auto menu = graph.MakeMenu();
  for (QAction* a : menu->actions()) {
    if (QString(a->text()).remove(QLatin1Char('&')) == QLatin1String(text)) return a->trigger();
  }
  ADD_FAILURE() << "no menu entry " << text;
}

TEST(PlotFrameView, TheGraphsWindowsCustomizeExportAndMaximizeIt) {
  StcPage p(tarv::TDataType::runoff_lake);
  p.make();
  auto& view = p.view;
  ASSERT_NE(view, nullptr);
  auto& lake = p.lake;
  Lines& log = p.log;
  view->resize(1000, 600);
  view->show();
  QApplication::processEvents();
  tarv::TGraphView& graph = *view->graphview();

  // Nobody to answer: each window is logged with its default answer.
  log.clear();
  choose(graph, "Customize...");
  choose(graph, "Export...");
  choose(graph, "Maximize");
  EXPECT_EQ(log, (Lines{"Dialog (Customize Graph): shown", "Dialog answer: Cancel", "Dialog (Export Graph): shown",
                        "Dialog answer: Cancel", "Dialog (" + graph.Graph().MainTitle + "): shown",
                        "Dialog answer: Close"}));

  std::function<bool(QDialog&)> answer;
  view->SetDialogRunner([&](QDialog& d) { return answer(d); });
  const auto exportto = [&](const char* format, const std::string& file) {
    answer = [&](QDialog& d) {
      EXPECT_NE(dynamic_cast<tarv::TGraphExportDialog*>(&d), nullptr);
      child<QRadioButton>(d, format)->setChecked(true);
      if (file.empty()) {
        child<QRadioButton>(d, "ToClipboard")->setChecked(true);
      } else {
        child<QLineEdit>(d, "FileName")->setText(QString::fromStdString(file));
      }
      return true;
    };
    choose(graph, "Export...");
  };

  // The history in each presentation offered, exported: a picture of its own
  // each time.
  std::set<std::string> pictures;
  const QStringList offered{"Line", "Point", "Points plus line", "Points plus spline", "Ribbon", "Spline", "Step"};
  for (int i = 0; i < offered.size(); ++i) {
    answer = [&](QDialog& d) {
      EXPECT_NE(dynamic_cast<tarv::TChartCustomizeDialog*>(&d), nullptr);
      auto* box = child<QComboBox>(d, "Presentation0");
      QStringList items;
      for (int k = 0; k < box->count(); ++k) items << box->itemText(k);
      EXPECT_EQ(items, offered);
      box->setCurrentIndex(i);
      return true;
    };
    choose(graph, "Customize...");
    EXPECT_EQ(graph.Graph().Series[0].Method, tarv::OfferedPlotMethods()[static_cast<std::size_t>(i)]);
    const std::string file = lake.dir() + "P" + std::to_string(i) + ".WMF";
    exportto("FormatWMF", file);
    ASSERT_TRUE(fs::exists(file)) << offered[i].toStdString();
    EXPECT_EQ(log.back(), "WMF format file created: " + file);
    pictures.insert(readfile(file));
  }
  EXPECT_EQ(pictures.size(), 7u);
  // The record series offer their own mark and the same seven; nothing else.
  answer = [&](QDialog& d) {
    for (auto* box : d.findChildren<QComboBox*>()) {
      for (int k = 0; k < box->count(); ++k) {
        const QString t = box->itemText(k);
        EXPECT_TRUE(offered.contains(t) || t == QLatin1String("High-low-close mark")) << t.toStdString();
      }
    }
    return false;
  };
  choose(graph, "Customize...");

  // Titles and colours from the dialog; the bitmap, the PDF and the
  // clipboard get them.
  answer = [&](QDialog& d) {
    child<QLineEdit>(d, "MainTitle")->setText(QStringLiteral("Runoff, as I see it"));
    dynamic_cast<tarv::TChartCustomizeDialog&>(d).SetColour(2, 0x00AA00);
    return true;
  };
  choose(graph, "Customize...");
  EXPECT_EQ(graph.Graph().MainTitle, "Runoff, as I see it");
  EXPECT_EQ(graph.Graph().Series[0].Color, 0x00AA00);
  exportto("FormatBMP", lake.dir() + "G.BMP");
  EXPECT_EQ(QImage(QString::fromStdString(lake.dir() + "G.BMP")).size(), QSize(750, 500));
  exportto("FormatPDF", lake.dir() + "G.PDF");
  EXPECT_EQ(readfile(lake.dir() + "G.PDF").substr(0, 5), "%PDF-");
  exportto("FormatWMF", "");
  EXPECT_EQ(log.back(), "WMF format graph copied to the clipboard.");
  const QByteArray wmf = QApplication::clipboard()->mimeData()->data(QStringLiteral("image/x-wmf"));
  EXPECT_EQ(wmf.left(4), QByteArray("\xD7\xCD\xC6\x9A", 4));
  exportto("FormatBMP", "");
  EXPECT_FALSE(QApplication::clipboard()->image().isNull());

  // Maximised: the same chart; a zoom there is the page's.
  answer = [&](QDialog& d) {
    auto* w = dynamic_cast<tarv::TGraphWindow*>(&d);
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return false;
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(&w->View()->Chart(), &view->model().Chart);
    w->resize(1200, 800);
    w->show();
    QApplication::processEvents();
    const tarv::TGraphLayout l = w->View()->Layout();
    guitest::drag(w->View(), {l.PX(2), l.Top + 10}, {l.PX(8), l.Bottom - 10});
    // Its menu closes it.
    choose(*w->View(), "Close");
    EXPECT_FALSE(w->isVisible());
    return false;
  };
  choose(graph, "Maximize");
  EXPECT_TRUE(view->model().Chart.Zoomed());
  EXPECT_NEAR(graph.Graph().XAxis.Min, 2, 0.05);

  // Another data type: the whole graph with its own title, in the colour
  // and presentation chosen.
  auto* types = child<QComboBox>(*view, "CBDataType");
  types->setCurrentIndex(types->currentIndex() == 0 ? 1 : 0);
  EXPECT_FALSE(view->model().Chart.Zoomed());
  EXPECT_EQ(graph.Graph().MainTitle, view->model().GF.Graph.MainTitle);
  EXPECT_EQ(graph.Graph().Series[0].Color, 0x00AA00);
  EXPECT_EQ(graph.Graph().Series[0].Method, tarv::TPlotMethod::Step);
}

// A lake without its monthly table (before its first forecast run): the
// page shows why in place of the graph, and the graph again once the table
// is there.
TEST(PlotFrameView, ALakeWithoutItsTableShowsWhyInPlaceOfTheGraph) {
  StcPage p(tarv::TDataType::nbs);
  const std::string table = p.lake.file("OTLKMNTH.PRN").string();
  const std::string whole = readfile(table);
  fs::remove(table);
  auto& view = p.make();
  view.resize(1000, 600);
  view.show();
  QApplication::processEvents();
  auto* notice = child<QLabel>(view, "PlotNotice");
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->text().toStdString(), "Error getting list of outlook data types.\nThe monthly outlook table " +
                                              table + " does not exist: a forecast run of the lake makes it.");
  EXPECT_EQ(notice->text().toStdString(), view.model().Controls.Notice);
  EXPECT_FALSE(view.graphview()->isVisible());
  EXPECT_EQ(child<QComboBox>(view, "CBDataType")->count(), 0);

  testsupport::writefile(table, whole);
  view.NewCfgInfo();
  QApplication::processEvents();
  EXPECT_FALSE(notice->isVisible());
  EXPECT_TRUE(view.graphview()->isVisible());
}

// The window's plot page over a configuration without a lake directory.
TEST(PlotFrameView, APageWithoutALakeIsNotShown) {
  testsupport::TempDir tmp;
  testsupport::EnvVar creds{"TARV_CREDENTIALS_FILE", (tmp / "Tarv.credentials").string()};
  const fs::path cfg = tmp / "Tarv.CFG";
  tarv::TCfgFile file{tarv::TCfgFileEnv{}};
  ASSERT_TRUE(file.WriteCfgFile(cfg, tarv::TMyCfgInfo{}));
  tarv::MainWindow w(tarv::SettingsStore(tmp / "Tarv.ini"));
  ASSERT_TRUE(w.start({cfg.string()}));
  w.clearlog();
  EXPECT_EQ(w.openpage(tarv::TMyActiveWindow::AWView), nullptr);
  EXPECT_EQ(w.loglines(), Lines{"Cannot show plotting form!"});
}

}  // namespace
