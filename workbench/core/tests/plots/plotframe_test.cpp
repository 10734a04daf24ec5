// The plot page: lakes, data types, loading every slot, one graph and all
// graphs of a lake to files or the printer on the page's timer.
#include "tarv/plots/plotframe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tarv/runtime/guithread.h"
#include "testsupport/datafiles.h"
#include "testsupport/plotlake.h"
#include "testsupport/scripteddialogs.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testsupport;
using tarv::TDataType;
using tarv::TGraphFileKind;
using tarv::TPlotButton;
using Lines = std::vector<std::string>;

// Graph output that records what it is asked for.
struct Output : tarv::TGraphOutput {
  struct Call {
    std::string what;  // "WMF", "BMP", "print", "print dialog"
    std::string file;
    std::string title;
  };
  std::vector<Call> calls;
  bool fail = false;
  std::vector<tarv::TGraphDescription> graphs;  // as each call got it
  bool WriteGraphFile(const tarv::TGraphDescription& g, TGraphFileKind k, const std::string& f) override {
    calls.push_back({std::string(tarv::GraphFileKindName(k)), f, g.MainTitle});
    graphs.push_back(g);
    return !fail;
  }
  bool CopyGraph(const tarv::TGraphDescription& g, TGraphFileKind k) override {
    calls.push_back({"clipboard " + std::string(tarv::GraphFileKindName(k)), "", g.MainTitle});
    graphs.push_back(g);
    return !fail;
  }
  bool PrintGraph(const tarv::TGraphDescription& g, bool dialog, const std::string& pdf) override {
    calls.push_back({dialog ? "print dialog" : "print", pdf, g.MainTitle});
    graphs.push_back(g);
    return !fail;
  }
  Lines files(const std::string& what) const {
    Lines out;
    for (const auto& c : calls) {
      if (c.what == what) out.push_back(c.file);
    }
    return out;
  }
};

// The page's timer, ticked by hand.
struct Timer : tarv::TPageTimer {
  bool on = false;
  int interval = 0;
  void Start(int ms) override {
    on = true;
    interval = ms;
  }
  void Stop() override { on = false; }
};

// Ticks the page until its timer stays off; the number of ticks.
int run(tarv::TPltFrame& page, Timer& timer) {
  int ticks = 0;
  while (timer.on && ticks < 1000) {
    EXPECT_EQ(timer.interval, 20);
    page.PlotTimerTimer();
    ++ticks;
  }
  return ticks;
}

// Lake trees with Sandor's monthly tables, each in its own temp dir.
struct Lakes {
  std::vector<std::unique_ptr<plotlake::SandorLake>> lakes;
  plotlake::SandorLake& add(const std::string& code) {
    auto spec = plotlake::lakespec({15, 3, 2015}, 2);
    spec.lake = code;
    lakes.push_back(std::make_unique<plotlake::SandorLake>(spec));
    EXPECT_TRUE(lakes.back()->sandor({"month", "quiet"}));
    return *lakes.back();
  }
};

int lakenum(const std::string& code) {
  for (int n = 1; n <= 8; ++n) {
    if (tarv::LakeCode[static_cast<std::size_t>(n)] == code) return n;
  }
  return 0;
}

struct Page {
  tarv::TMyGlobal global;
  ScriptedDialogs dialogs;
  tarv::EventQueue gui;
  Output output;
  Timer timer;
  Lines sent;
  std::unique_ptr<tarv::TPltFrame> page;

  Page() {
    global.GlobalCfgInfo.Plot.PlotInfo.NumHVals = 12;
    global.GlobalCfgInfo.Plot.PlotLeftPaneWidth = 250;
  }
  void dir(const std::string& code, const std::string& d) { global.GlobalCfgInfo.Dirs.LakeDirs[lakenum(code)] = tarv::CfgPath(d); }
  // The page's context, its messages to Send.
  tarv::PageContext context(tarv::StatusSender Send) { return {global, dialogs, gui, std::move(Send)}; }
  tarv::TPltFrame& make() {
    page = std::make_unique<tarv::TPltFrame>(context([this](const std::string& m) { sent.push_back(m); }),
                                             output, timer);
    return *page;
  }
  Lines logged() const {
    Lines out;
    for (const auto& m : sent) {
      // Without the markers of the status bar and the progress bar.
      if (m.size() < 3 || m[0] != '~' || m[2] != '~') out.push_back(m);
    }
    return out;
  }
};

// A page whose one lake is St. Clair, with Sandor's monthly tables (the
// lake's tree made first and gone last).
struct StcLake {
  Lakes lakes;
  plotlake::SandorLake& stc = lakes.add("STC");
};
struct StcPage : StcLake, Page {
  StcPage() { dir("STC", stc.dir()); }
};

Lines trimmed(const Lines& names) {
  Lines out;
  for (auto n : names) out.push_back(n.substr(0, n.find_last_not_of(' ') + 1));
  return out;
}

// The table's lines with the values of one period line of the block titled
// title made unreadable.
void spoilblock(const plotlake::SandorLake& lake, const std::string& title) {
  Lines l = ts::readlines(lake.file("OTLKMNTH.PRN"));
  const auto t = std::find(l.begin(), l.end(), title);
  ASSERT_NE(t, l.end());
  (t + 1)->replace(7, 8, "    abcd");
  ts::writecrlf(lake.file("OTLKMNTH.PRN"), l);
}

// ---- Lakes ---------------------------------------------------------------------------------

// A new configuration: the page is built from it as when it is made (its
// lakes, the lake and data type it names, the left panel's width), and
// nothing of the page goes over it; a choice made on the page is in the
// configuration at once. An all-plots run ends with the configuration it
// started with.
TEST(PlotFrame, ANewConfigurationBuildsThePageFromIt) {
  Lakes lakes;
  auto& stc = lakes.add("STC");
  auto& hur = lakes.add("HUR");
  Page p;
  p.dir("STC", stc.dir());
  p.global.GlobalCfgInfo.Plot.PlotInfo.LakeName = "St. Clair";
  auto& page = p.make();
  ASSERT_TRUE(page.GoodToGo());
  page.Controls.DataTypeIndex = 0;
  page.CBDataTypeChange();
  EXPECT_EQ(p.global.GlobalCfgInfo.Plot.PlotInfo.DataType, page.EntryDataType(0));

  tarv::TMyCfgInfo fresh = p.global.GlobalCfgInfo;
  fresh.Dirs.LakeDirs[lakenum("STC")] = {};
  fresh.Dirs.LakeDirs[lakenum("HUR")] = tarv::CfgPath(hur.dir());
  fresh.Plot.PlotInfo.LakeName = "Huron    ";
  fresh.Plot.PlotInfo.DataType = TDataType::nbs;
  fresh.Plot.PlotLeftPaneWidth = 300;
  p.global.GlobalCfgInfo = fresh;
  page.NewCfgInfo();
  EXPECT_EQ(trimmed(page.Controls.LakeNames), Lines{"Lake Huron"});
  EXPECT_EQ(page.LakeStored, "HUR");
  EXPECT_EQ(page.LakeDir(), hur.dir());
  EXPECT_EQ(page.EntryDataType(page.Controls.DataTypeIndex), TDataType::nbs);
  EXPECT_EQ(page.Controls.LeftPaneWidth, 300);
  ASSERT_TRUE(page.GoodToGo());
  EXPECT_EQ(page.GF.Graph.MainTitle.rfind("Lake Huron", 0), 0u);
  EXPECT_EQ(p.global.GlobalCfgInfo, fresh);

  page.BtnAllPlotsClick(TPlotButton::BtnWmfAll);
  p.global.GlobalCfgInfo.Dirs.LakeDirs[lakenum("STC")] = tarv::CfgPath(stc.dir());
  page.NewCfgInfo();
  EXPECT_EQ(trimmed(page.Controls.LakeNames), Lines{"Lake Huron"});
  EXPECT_GT(run(page, p.timer), 0);
  EXPECT_EQ(p.output.files("WMF").size(), page.Controls.DataTypes.size());
}

TEST(PlotFrame, LakesWithADirectoryAndTheChosenLakesOwnDirectory) {
  Lakes lakes;
  auto& stc = lakes.add("STC");
  auto& hur = lakes.add("HUR");
  Page p;
  p.dir("SUP", "/nowhere/SUP");
  p.dir("HUR", hur.dir());
  p.dir("ERI", "/nowhere/ERI");
  p.dir("STC", stc.dir());
  p.dir("MIC", "/");  // one character: not a lake directory
  p.global.GlobalCfgInfo.Plot.PlotInfo.LakeName = " st. CLAIR ";
  p.global.GlobalCfgInfo.Plot.PlotInfo.DataType = TDataType::evaporation;
  // The forecast worker's directory is another lake's: the page never uses it.
  p.global.DirToRunIn.set("/nowhere/SUP/");

  auto& page = p.make();
  EXPECT_EQ(trimmed(page.Controls.LakeNames),
            (Lines{"Lake Superior", "Lake Huron", "Lake St. Clair", "Lake Erie"}));
  EXPECT_EQ(page.Controls.LakeIndex, 2);
  EXPECT_EQ(page.Controls.Intervals, Lines{"Monthly"});
  EXPECT_EQ(page.Controls.LeftPaneWidth, 250);
  EXPECT_EQ(page.Controls.DataTypeWidth, 240);
  ASSERT_TRUE(page.GoodToGo());
  EXPECT_TRUE(page.PlotsSuccessful);
  EXPECT_EQ(page.LakeStored, "STC");
  EXPECT_EQ(page.Controls.DataTypes.size(), 24u);
  EXPECT_EQ(page.EntryDataType(page.Controls.DataTypeIndex), TDataType::evaporation);
  EXPECT_TRUE(page.Controls.GraphVisible);
  EXPECT_EQ(page.GF.Graph.MainTitle.rfind("Lake St. Clair", 0), 0u);
  EXPECT_EQ(p.logged(), Lines{});
  // Every slot of the list holds its arrays.
  EXPECT_EQ(page.Data.HDataArrSize, 24);
  for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(page.Data.RecMax[i].ArrSize(), 12);

  // Lake Huron: HUR's tables, HUR's graphs in HUR's directory.
  page.Controls.LakeIndex = 1;
  page.CBLakeNameChange();
  EXPECT_EQ(page.LakeStored, "HUR");
  EXPECT_EQ(page.LakeDir(), hur.dir());
  EXPECT_EQ(p.global.GlobalCfgInfo.Plot.PlotInfo.LakeName, "Huron    ");
  EXPECT_EQ(page.GF.Graph.MainTitle.rfind("Lake Huron", 0), 0u);
  page.BtnOnePlotClick(TPlotButton::BtnWmfOne);
  page.BtnOnePlotClick(TPlotButton::BtnBmpOne);
  page.BtnOnePlotClick(TPlotButton::BtnPrintOne);
  ASSERT_EQ(p.output.calls.size(), 3u);
  EXPECT_EQ(p.output.calls[0].file, hur.dir() + "HUR_EVAPO.WMF");
  EXPECT_EQ(p.output.calls[1].file, hur.dir() + "HUR_EVAPO.BMP");
  EXPECT_EQ(p.output.calls[2].what, "print dialog");
  EXPECT_EQ(p.output.calls[2].file, hur.dir() + "HUR_EVAPO.PDF");
  EXPECT_EQ(p.logged(), (Lines{"WMF format file created: " + hur.dir() + "HUR_EVAPO.WMF",
                               "BMP format file created: " + hur.dir() + "HUR_EVAPO.BMP"}));
  EXPECT_EQ(p.global.DirToRunIn.get(), "/nowhere/SUP/");

  // The lake already loaded reads nothing.
  p.sent.clear();
  fs::remove(hur.file("OTLKMNTH.PRN"));
  page.CBLakeNameChange();
  EXPECT_EQ(p.sent, Lines{});
  EXPECT_TRUE(page.Loaded());

  // A lake whose directory holds nothing: listed, nothing to plot.
  page.Controls.LakeIndex = 3;
  page.CBLakeNameChange();
  EXPECT_EQ(page.Controls.DataTypes, Lines{});
  EXPECT_FALSE(page.Loaded());
  EXPECT_FALSE(page.Controls.GraphVisible);
  EXPECT_EQ(page.Data.HDataArrSize, 0);
  p.output.calls.clear();
  page.BtnOnePlotClick(TPlotButton::BtnWmfOne);
  EXPECT_TRUE(p.output.calls.empty());

  // The page's plot settings reach the configuration when it goes.
  p.page.reset();
  EXPECT_EQ(p.global.GlobalCfgInfo.Plot.PlotInfo.LakeName, "Erie     ");
}

TEST(PlotFrame, ChoosingTheLakeAndTheDataTypeOfThePlotSettings) {
  Lakes lakes;
  auto& stc = lakes.add("STC");
  struct Case {
    std::string name;
    std::string lake;
    TDataType type;
    int lakeindex;
    int typeindex;
  };
  const std::vector<Case> cases{
      {"no such lake", "Titicaca", TDataType::evaporation, 0, -1},
      {"lake matched", "st. clair", TDataType::evaporation, 1, 2},
      {"type not in the table", "St. Clair", TDataType::meanlevel, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    p.dir("STC", stc.dir());
    p.dir("SUP", "/nowhere/SUP");
    p.global.GlobalCfgInfo.Plot.PlotInfo.LakeName = c.lake;
    p.global.GlobalCfgInfo.Plot.PlotInfo.DataType = c.type;
    auto& page = p.make();
    EXPECT_EQ(page.Controls.LakeIndex, c.lakeindex);
    EXPECT_EQ(page.Controls.DataTypeIndex, c.typeindex);
  }
}

// Without a lake directory the page cannot be shown: the page shell frees
// it and says so (shell/pageshell_test, shell/pagemodels_test).
TEST(PlotFrame, NoLakeDirectoryMeansNoPage) {
  Page p;
  EXPECT_FALSE(p.make().GoodToGo());
  EXPECT_EQ(p.sent, Lines{});
}

// ---- All graphs ----------------------------------------------------------------------------

TEST(PlotFrame, AllGraphsAsWmfThenBmpFinishTheAutomaticStep) {
  StcPage p;
  p.global.GlobalCfgInfo.Plot.PlotInfo.DataType = TDataType::nbs;
  auto& page = p.make();
  ASSERT_TRUE(page.GoodToGo());
  const int n = static_cast<int>(page.Controls.DataTypes.size());
  const int shown = page.Controls.DataTypeIndex;
  ASSERT_EQ(page.EntryDataType(shown), TDataType::nbs);

  p.global.FinishedProcessingPlot = false;
  p.sent.clear();
  page.BtnAllPlotsClick(TPlotButton::BtnWmfBmp);
  EXPECT_EQ(page.Controls.DataTypeIndex, 0);
  EXPECT_TRUE(p.output.calls.empty());  // the first file comes with the first tick
  EXPECT_EQ(run(page, p.timer), 2 * n);
  EXPECT_TRUE(p.global.FinishedProcessingPlot);
  EXPECT_TRUE(page.PlotsSuccessful);
  EXPECT_EQ(page.Controls.DataTypeIndex, shown);
  EXPECT_EQ(p.global.GlobalCfgInfo.Plot.PlotInfo.DataType, TDataType::nbs);

  // One WMF and one BMP file per data type, WMF first, each with its own graph.
  const Lines wmf = p.output.files("WMF"), bmp = p.output.files("BMP");
  ASSERT_EQ(wmf.size(), static_cast<std::size_t>(n));
  ASSERT_EQ(bmp.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(p.output.calls[static_cast<std::size_t>(n) - 1].what, "WMF");
  EXPECT_EQ(std::set<std::string>(wmf.begin(), wmf.end()).size(), wmf.size());
  std::set<std::string> titles;
  for (int i = 0; i < n; ++i) {
    const auto& w = wmf[static_cast<std::size_t>(i)];
    EXPECT_EQ(w, p.stc.dir() + "STC_" + tarv::DataTypeFileNameString5(page.EntryDataType(i)) + ".WMF");
    EXPECT_EQ(bmp[static_cast<std::size_t>(i)], w.substr(0, w.size() - 4) + ".BMP");
    titles.insert(p.output.calls[static_cast<std::size_t>(i)].title);
  }
  EXPECT_EQ(titles.size(), static_cast<std::size_t>(n));
  // The status bar follows the run and is cleared after each pass.
  EXPECT_EQ(p.sent.front(),
            "~B~Creating graphics file for " + tarv::DataTypeString(page.EntryDataType(0), p.stc.dir()));
  EXPECT_EQ(std::count(p.sent.begin(), p.sent.end(), "~B~ "), 2);
  EXPECT_EQ(p.sent.back(), "~B~ ");
}

// The automatic mode's step picks the lake by its code, whatever the
// configured lake, and writes its graphs; an unknown code takes the first
// listed lake; no second run while one goes on.
TEST(PlotFrame, TheAutomaticStepPlotsTheLakeOfItsCode) {
  Lakes lakes;
  auto& stc = lakes.add("STC");
  auto& hur = lakes.add("HUR");
  Page p;
  p.dir("HUR", hur.dir());
  p.dir("STC", stc.dir());
  p.global.GlobalCfgInfo.Plot.PlotInfo.LakeName = "St. Clair";
  auto& page = p.make();
  ASSERT_EQ(page.LakeStored, "STC");
  for (const auto& [code, lake, dir] : {std::tuple{"hur", "HUR", hur.dir()}, std::tuple{"MHU", "HUR", hur.dir()},
                                        std::tuple{"Stc", "STC", stc.dir()}}) {
    SCOPED_TRACE(code);
    p.output.calls.clear();
    p.global.FinishedProcessingPlot = false;
    ASSERT_TRUE(page.AutoStep(code));
    EXPECT_EQ(page.LakeStored, lake);
    EXPECT_FALSE(page.AutoStep("STC"));  // the run goes on
    EXPECT_EQ(run(page, p.timer), 2 * static_cast<int>(page.Controls.DataTypes.size()));
    EXPECT_TRUE(p.global.FinishedProcessingPlot);
    EXPECT_FALSE(page.RunFailed());
    EXPECT_EQ(p.output.files("WMF").front().rfind(dir + std::string(lake) + "_", 0), 0u);
  }
}

TEST(PlotFrame, SingleKindRunsLeaveTheAutomaticFlagAlone) {
  Lakes lakes;
  auto& stc = lakes.add("STC");
  struct Case {
    TPlotButton button;
    std::string what;
  };
  for (const Case& c : {Case{TPlotButton::BtnWmfAll, "WMF"}, Case{TPlotButton::BtnBmpAll, "BMP"},
                        Case{TPlotButton::BtnPrintALL, "print"}}) {
    SCOPED_TRACE(c.what);
    Page p;
    p.dir("STC", stc.dir());
    auto& page = p.make();
    const int n = static_cast<int>(page.Controls.DataTypes.size());
    p.global.FinishedProcessingPlot = false;
    page.BtnAllPlotsClick(c.button);
    EXPECT_EQ(run(page, p.timer), n);
    EXPECT_FALSE(p.global.FinishedProcessingPlot);
    ASSERT_EQ(p.output.calls.size(), static_cast<std::size_t>(n));
    for (const auto& call : p.output.calls) EXPECT_EQ(call.what, c.what);
    EXPECT_FALSE(page.RunActive());
  }
}

TEST(PlotFrame, FailedOutputsAreReportedAndTheRunGoesOnExceptThePrinter) {
  StcPage p;
  auto& page = p.make();
  const int n = static_cast<int>(page.Controls.DataTypes.size());
  p.output.fail = true;
  const std::string F = page.PlotFileName(".BMP");
  page.BtnOnePlotClick(TPlotButton::BtnBmpOne);
  page.BtnOnePlotClick(TPlotButton::BtnPrintOne);
  EXPECT_EQ(p.logged(), (Lines{"Error creating BMP format file: " + F, "Error sending plot to printer."}));
  EXPECT_FALSE(page.PlotsSuccessful);
  EXPECT_TRUE(page.GoodToGo());

  p.output.calls.clear();
  p.global.FinishedProcessingPlot = false;
  page.BtnAllPlotsClick(TPlotButton::BtnWmfBmp);
  EXPECT_EQ(run(page, p.timer), 2 * n);
  EXPECT_TRUE(p.global.FinishedProcessingPlot);

  // A printer that fails stops the run at once.
  p.output.calls.clear();
  page.BtnAllPlotsClick(TPlotButton::BtnPrintALL);
  EXPECT_EQ(run(page, p.timer), 1);
  EXPECT_EQ(p.output.calls.size(), 1u);
  EXPECT_FALSE(page.RunActive());
}

// A graph file whose name does not fit is refused with a message, never
// written under a shortened name.
TEST(PlotFrame, GraphFileNamesThatDoNotFitAreRefused) {
  Lakes lakes;
  auto& stc = lakes.add("STC");
  ts::TempDir t(false);
  // The lake directory reached through a long path: its 247 characters and
  // the graph's name "STC_XXXXX.WMF" go past 255.
  const fs::path deep = t.path() / std::string(200, 'd');
  fs::create_directories(deep);
  const fs::path link = deep / std::string(245 - deep.string().size(), 'l');
  fs::create_directory_symlink(stc.dir(), link);
  Page p;
  p.dir("STC", link.string() + "/");
  auto& page = p.make();
  ASSERT_TRUE(page.GoodToGo());
  const std::string F = page.PlotFileName(".WMF");
  ASSERT_EQ(F.size(), 247u + 13u);
  p.sent.clear();  // the history readers' own refusals of the long path
  page.BtnOnePlotClick(TPlotButton::BtnWmfOne);
  EXPECT_EQ(p.logged(), (Lines{"File name longer than 255 characters: " + F, "Error creating WMF format file: " + F}));
  EXPECT_TRUE(p.output.calls.empty());
  EXPECT_FALSE(page.PlotsSuccessful);
}

TEST(PlotFrame, ALabelWithoutADataTypeIsListedButGetsNoSlotNorFile) {
  Lakes lakes;
  auto& stc = lakes.add("STC");
  // An extra block title between the first two blocks.
  Lines l = ts::readlines(stc.file("OTLKMNTH.PRN"));
  const auto second = std::find(l.begin(), l.end(), "Total Basin Runoff to Lake (mm)");
  ASSERT_NE(second, l.end());
  l.insert(second, "Total Stardust (mm)");
  ts::writecrlf(stc.file("OTLKMNTH.PRN"), l);

  Page p;
  p.dir("STC", stc.dir());
  auto& page = p.make();
  ASSERT_TRUE(page.Loaded());
  const int n = static_cast<int>(page.Controls.DataTypes.size());
  const int odd = static_cast<int>(std::find(page.Controls.DataTypes.begin(), page.Controls.DataTypes.end(),
                                             "Total Stardust (mm)") - page.Controls.DataTypes.begin());
  ASSERT_LT(odd, n);
  EXPECT_EQ(page.EntryDataType(odd), TDataType::undefinedDT);
  EXPECT_EQ(page.Data.RecMax[static_cast<std::size_t>(odd)].ArrSize(), 0);
  EXPECT_EQ(page.Data.RecMax[static_cast<std::size_t>(odd) + 1].ArrSize(), 12);

  // Selected: no new graph, nothing to send.
  page.Controls.DataTypeIndex = odd - 1;
  page.CBDataTypeChange();
  const std::string before = page.GF.Graph.MainTitle;
  page.Controls.DataTypeIndex = odd;
  page.CBDataTypeChange();
  EXPECT_EQ(page.GF.Graph.MainTitle, before);
  EXPECT_FALSE(page.CanSendCurrentPlot());
  page.BtnOnePlotClick(TPlotButton::BtnWmfOne);
  EXPECT_TRUE(p.output.calls.empty());

  // Passed over by a run.
  page.Controls.DataTypeIndex = 0;
  page.CBDataTypeChange();
  page.BtnAllPlotsClick(TPlotButton::BtnWmfAll);
  EXPECT_EQ(run(page, p.timer), n);
  const Lines wmf = p.output.files("WMF");
  EXPECT_EQ(wmf.size(), static_cast<std::size_t>(n - 1));
  for (const auto& f : wmf) EXPECT_EQ(f.find("unknown"), std::string::npos) << f;
}

// ---- What the forecaster sets on the graph --------------------------------------------------

TEST(PlotFrame, WhatTheForecasterSetsOnTheGraphIsWhatEveryOutputWrites) {
  StcPage p;
  p.global.GlobalCfgInfo.Plot.PlotInfo.DataType = TDataType::evaporation;
  p.global.GlobalCfgInfo.Plot.PlotInfo.ColorHist = 0x000001;
  auto& page = p.make();
  ASSERT_TRUE(page.CanSendCurrentPlot());
  EXPECT_EQ(page.Chart.Shown(), page.GF.Graph);

  // The dialog starts from the graph's titles and the plot settings'
  // colours.
  tarv::TChartCustomization c = page.Customization();
  EXPECT_EQ(c.Titles.Main, page.GF.Graph.MainTitle);
  EXPECT_EQ(c.Titles.YAxis, page.GF.Graph.YAxis.Title);
  EXPECT_EQ(c.Colours, tarv::ChartColours(page.GF.PI));
  EXPECT_EQ(c.Colours[2], 0x000001);
  ASSERT_EQ(c.Presentations.size(), page.Chart.SeriesChoices().size());
  EXPECT_EQ(c.Presentations[0], tarv::TPlotMethod::Step);

  ASSERT_TRUE(page.Chart.ZoomTo({3, 9, 10, 40}));
  c.Titles.Main = "Evaporation at Lake St. Clair";
  c.Colours[2] = 0x00AA00;  // history
  c.Presentations[0] = tarv::TPlotMethod::PointsPlusLine;
  page.Customize(c);
  const tarv::TGraphDescription& g = page.Chart.Shown();
  EXPECT_EQ(g.MainTitle, "Evaporation at Lake St. Clair");
  EXPECT_EQ(g.Series[0].Color, 0x00AA00);
  EXPECT_EQ(g.Series[0].Method, tarv::TPlotMethod::PointsPlusLine);
  EXPECT_EQ(g.XAxis.Min, 3);  // the zoom stays
  // The legend's history line takes the new colour too: the graph was built
  // again.
  EXPECT_TRUE(std::any_of(g.Annotations.begin(), g.Annotations.end(), [](const tarv::TGraphAnnotation& a) {
    return a.Kind == tarv::TAnnotationKind::LineStart && a.Color == 0x00AA00;
  }));
  EXPECT_EQ(page.Customization(), c);

  // Buttons, printer and the export dialog all write the graph as shown.
  page.BtnOnePlotClick(TPlotButton::BtnWmfOne);
  page.BtnOnePlotClick(TPlotButton::BtnBmpOne);
  page.BtnOnePlotClick(TPlotButton::BtnPrintOne);
  const std::string base = p.stc.dir() + "STC_EVAPO";
  for (const TGraphFileKind k : {TGraphFileKind::WMF, TGraphFileKind::BMP, TGraphFileKind::PDF}) {
    const tarv::TGraphExport e = page.ExportProposal(k);
    EXPECT_EQ(e.FileName, base + "." + std::string(tarv::GraphFileKindName(k)));
    EXPECT_FALSE(e.ToClipboard);
    EXPECT_TRUE(page.ExportGraph(e));
    EXPECT_TRUE(page.ExportGraph({k, true, ""}));
  }
  EXPECT_TRUE(page.ExportGraph({TGraphFileKind::PDF, false, "/tmp/other.PDF"}));
  ASSERT_EQ(p.output.graphs.size(), 10u);
  for (const auto& out : p.output.graphs) EXPECT_EQ(out, g);
  Lines what;
  for (const auto& call : p.output.calls) what.push_back(call.what + " " + call.file);
  EXPECT_EQ(what, (Lines{"WMF " + base + ".WMF", "BMP " + base + ".BMP", "print dialog " + base + ".PDF",
                         "WMF " + base + ".WMF", "clipboard WMF ", "BMP " + base + ".BMP", "clipboard BMP ",
                         "PDF " + base + ".PDF", "clipboard PDF ", "PDF /tmp/other.PDF"}));
  const Lines logged = p.logged();
  EXPECT_EQ(Lines(logged.end() - 7, logged.end()),
            (Lines{"WMF format file created: " + base + ".WMF", "WMF format graph copied to the clipboard.",
                   "BMP format file created: " + base + ".BMP", "BMP format graph copied to the clipboard.",
                   "PDF format file created: " + base + ".PDF", "PDF format graph copied to the clipboard.",
                   "PDF format file created: /tmp/other.PDF"}));
  EXPECT_TRUE(page.PlotsSuccessful);

  // Failures: told, and the page's outputs no longer all successful.
  p.output.fail = true;
  p.sent.clear();
  EXPECT_FALSE(page.ExportGraph({TGraphFileKind::PDF, false, base + ".PDF"}));
  EXPECT_FALSE(page.ExportGraph({TGraphFileKind::BMP, true, ""}));
  EXPECT_EQ(p.logged(), (Lines{"Error creating PDF format file: " + base + ".PDF",
                               "Error copying BMP format graph to the clipboard."}));
  EXPECT_FALSE(page.PlotsSuccessful);

  // Another data type: its own titles and the whole graph; the colours and
  // presentations stay.
  page.Controls.DataTypeIndex = 0;
  page.CBDataTypeChange();
  EXPECT_FALSE(page.Chart.Zoomed());
  EXPECT_EQ(page.Chart.Shown().MainTitle, page.GF.Graph.MainTitle);
  EXPECT_EQ(page.Chart.Shown().Series[0].Color, 0x00AA00);
  EXPECT_EQ(page.Chart.Shown().Series[0].Method, tarv::TPlotMethod::PointsPlusLine);

  // The colours were the page's: the configuration keeps its own.
  EXPECT_EQ(p.global.GlobalCfgInfo.Plot.PlotInfo.ColorHist, 0x000001);
  p.page.reset();
  EXPECT_EQ(p.global.GlobalCfgInfo.Plot.PlotInfo.ColorHist, 0x000001);
}

TEST(PlotFrame, ExportFileNamesTakeTheKindsExtension) {
  using K = TGraphFileKind;
  struct Case {
    std::string name;
    K kind;
    std::string want;
  };
  const std::vector<Case> cases{
      {"/d/SUP_RUNLK.WMF", K::BMP, "/d/SUP_RUNLK.BMP"}, {"/d/SUP_RUNLK.bmp", K::PDF, "/d/SUP_RUNLK.PDF"},
      {"/d/SUP_RUNLK", K::WMF, "/d/SUP_RUNLK.WMF"},     {"/d/graph.png", K::BMP, "/d/graph.png.BMP"},
      {"/d.wmf/graph", K::PDF, "/d.wmf/graph.PDF"},     {"", K::WMF, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tarv::WithGraphFileExtension(c.name, c.kind), c.want) << c.name;
}

// The export dialog's name: the format's extension in place of whatever is
// typed, a relative name in the lake's directory, no name refused.
TEST(PlotFrame, ExportsTakeTheFormatsExtensionAndTheLakesDirectory) {
  using K = TGraphFileKind;
  StcPage p;
  auto& page = p.make();
  ASSERT_TRUE(page.CanSendCurrentPlot());
  const std::string d = p.stc.dir();
  struct Case {
    std::string name;
    K kind;
    std::string want;  // empty: refused
  };
  const std::vector<Case> cases{
      {"graph.pdf", K::BMP, d + "graph.BMP"},      {"graph", K::WMF, d + "graph.WMF"},
      {"sub/x.bmp", K::PDF, d + "sub/x.PDF"},      {"/tmp/abs.bmp", K::WMF, "/tmp/abs.WMF"},
      {" spaced.wmf ", K::WMF, d + "spaced.WMF"}, {"runoff.png", K::BMP, d + "runoff.png.BMP"},
      {"", K::WMF, ""},                            {"/tmp/", K::BMP, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page.ExportFileName(c.name, c.kind), c.want) << c.name;
    p.output.calls.clear();
    p.sent.clear();
    const bool ok = page.ExportGraph({c.kind, false, c.name});
    EXPECT_EQ(ok, !c.want.empty()) << c.name;
    if (c.want.empty()) {
      EXPECT_TRUE(p.output.calls.empty()) << c.name;
      EXPECT_EQ(p.logged(), (Lines{std::string(tarv::NoExportName) + c.name,
                                   "Error creating " + std::string(tarv::GraphFileKindName(c.kind)) +
                                       " format file: " + c.name}));
      continue;
    }
    ASSERT_EQ(p.output.calls.size(), 1u) << c.name;
    EXPECT_EQ(p.output.calls[0].what, std::string(tarv::GraphFileKindName(c.kind)));
    EXPECT_EQ(p.output.calls[0].file, c.want);
    EXPECT_EQ(p.logged().back(), std::string(tarv::GraphFileKindName(c.kind)) + " format file created: " + c.want);
  }
}

// A zoomed or customised graph is written over the automatic plots' file of
// that name only when the forecaster says so (default No).
TEST(PlotFrame, ACustomisedGraphAsksBeforeReplacingTheAutomaticPlotsFile) {
  StcPage p;
  p.global.GlobalCfgInfo.Plot.PlotInfo.DataType = TDataType::evaporation;
  auto& page = p.make();
  ASSERT_TRUE(page.CanSendCurrentPlot());
  const std::string wmf = p.stc.dir() + "STC_EVAPO.WMF", bmp = p.stc.dir() + "STC_EVAPO.BMP";
  ts::writefile(wmf, "the automatic plots' graph");
  const std::string question = std::string(tarv::ReplaceAutomaticGraph) + wmf + "?";
  const auto press = [&](TPlotButton b) {
    p.output.calls.clear();
    p.dialogs.shown.clear();
    page.BtnOnePlotClick(b);
    return p.output.files(b == TPlotButton::BtnWmfOne ? "WMF" : "BMP");
  };

  // The graph as built: no question.
  EXPECT_FALSE(page.ViewCustomised());
  EXPECT_EQ(press(TPlotButton::BtnWmfOne), Lines{wmf});
  EXPECT_TRUE(p.dialogs.shown.empty());

  // Zoomed: asked; No keeps the file.
  ASSERT_TRUE(page.Chart.ZoomTo({3, 9, 10, 40}));
  EXPECT_TRUE(page.ViewCustomised());
  EXPECT_TRUE(press(TPlotButton::BtnWmfOne).empty());
  EXPECT_EQ(p.dialogs.shown, Lines{"yesno: " + question});
  EXPECT_EQ(p.logged().back(), std::string(tarv::NotReplaced) + wmf);
  EXPECT_TRUE(page.PlotsSuccessful);
  // The export dialog's proposal is that file too; another name is not.
  p.dialogs.shown.clear();
  EXPECT_FALSE(page.ExportGraph(page.ExportProposal(TGraphFileKind::WMF)));
  EXPECT_EQ(p.dialogs.shown, Lines{"yesno: " + question});
  p.dialogs.shown.clear();
  EXPECT_TRUE(page.ExportGraph({TGraphFileKind::WMF, false, "zoomed.wmf"}));
  EXPECT_TRUE(p.dialogs.shown.empty());
  // No automatic file of that name yet: nothing to ask.
  EXPECT_EQ(press(TPlotButton::BtnBmpOne), Lines{bmp});
  EXPECT_TRUE(p.dialogs.shown.empty());
  // Yes: written.
  p.dialogs.answer = tarv::Answer::yes;
  EXPECT_EQ(press(TPlotButton::BtnWmfOne), Lines{wmf});
  EXPECT_EQ(p.dialogs.shown, Lines{"yesno: " + question});
  p.dialogs.answer.reset();

  // Titles, presentations and colours of the forecaster's ask as a zoom does.
  page.Chart.UnzoomAll();
  EXPECT_FALSE(page.ViewCustomised());
  tarv::TChartCustomization c = page.Customization();
  c.Titles.Main = "Mine";
  page.Customize(c);
  EXPECT_TRUE(page.ViewCustomised());
  c = page.Customization();
  c.Titles.Main = page.GF.Graph.MainTitle;
  c.Colours[2] = 0x00AA00;
  page.Customize(c);
  EXPECT_TRUE(page.ViewCustomised());
  EXPECT_TRUE(press(TPlotButton::BtnWmfOne).empty());
  EXPECT_EQ(p.dialogs.shown, Lines{"yesno: " + question});

  // An all-plots run asks once before it starts; No: no run.
  p.dialogs.shown.clear();
  p.output.calls.clear();
  page.BtnAllPlotsClick(TPlotButton::BtnWmfAll);
  EXPECT_FALSE(page.RunActive());
  EXPECT_FALSE(p.timer.on);
  EXPECT_EQ(p.dialogs.shown, Lines{"yesno: " + std::string(tarv::ReplaceAutomaticGraphs) + "STC?"});
  p.dialogs.answer = tarv::Answer::yes;
  page.BtnAllPlotsClick(TPlotButton::BtnWmfAll);
  const int ticks = run(page, p.timer);
  EXPECT_EQ(p.dialogs.shown.size(), 2u);
  EXPECT_EQ(static_cast<std::size_t>(ticks), page.Controls.DataTypes.size());
  EXPECT_EQ(p.output.files("WMF").size(), page.Controls.DataTypes.size());
  p.dialogs.answer.reset();

  // The automatic mode never asks.
  p.dialogs.shown.clear();
  p.output.calls.clear();
  ASSERT_TRUE(page.AutoStep("STC"));
  run(page, p.timer);
  EXPECT_TRUE(p.dialogs.shown.empty());
  EXPECT_EQ(p.output.files("WMF").size(), page.Controls.DataTypes.size());
}

// ---- Failed loads --------------------------------------------------------------------------

TEST(PlotFrame, AFailedThirdTypeFreesTheEarlierSlots) {
  Lakes lakes;
  auto& stc = lakes.add("STC");
  auto& hur = lakes.add("HUR");
  Page p;
  p.dir("HUR", hur.dir());
  p.dir("STC", stc.dir());
  p.global.GlobalCfgInfo.Plot.PlotInfo.LakeName = "Huron";
  auto& page = p.make();
  ASSERT_TRUE(page.Loaded());
  ASSERT_GT(page.Data.HDataArrSize, 3);

  Lines table = ts::readlines(stc.file("OTLKMNTH.PRN"));
  page.Controls.LakeIndex = 1;
  // The third listed label of STC's table is spoiled.
  {
    Lines labels;
    tarv::TPlotData pd;
    pd.GetOtlkDataTypes(stc.dir(), "STC", tarv::TDataInterval::monthly, true, labels);
    ASSERT_GT(labels.size(), 3u);
    spoilblock(stc, labels[2]);
  }
  p.sent.clear();
  page.CBLakeNameChange();
  const TDataType t3 = page.EntryDataType(2);
  EXPECT_EQ(p.logged(), (Lines{"Error reading needed data for plotting.", "Lake = STC",
                               "DataType=" + tarv::DataTypeString(t3, stc.dir()), "Processing aborted!"}));
  EXPECT_EQ(page.LakeStored, "xxx");
  EXPECT_FALSE(page.GoodToGo());
  EXPECT_FALSE(page.PlotsSuccessful);
  EXPECT_FALSE(page.Controls.GraphVisible);
  EXPECT_EQ(page.Data.HDataArrSize, 0);
  EXPECT_EQ(page.Data.RecMaxArrSize, 0);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(page.Data.HData[i].ArrSize(), 0);
    EXPECT_EQ(page.Data.OData[i].GetRows(), 0);
    EXPECT_EQ(page.Data.RecMax[i].ArrSize(), 0);
  }
  EXPECT_EQ(page.Data.NumOtlkProbValues, 0);

  // Nothing is plotted from the freed slots, and a run finishes at once.
  page.Controls.DataTypeIndex = 0;
  page.CBDataTypeChange();
  EXPECT_FALSE(page.Controls.GraphVisible);
  p.global.FinishedProcessingPlot = false;
  page.BtnAllPlotsClick(TPlotButton::BtnWmfBmp);
  EXPECT_FALSE(p.timer.on);
  EXPECT_TRUE(p.global.FinishedProcessingPlot);
  EXPECT_TRUE(p.output.calls.empty());

  // Choosing the same lake again reloads it.
  ts::writecrlf(stc.file("OTLKMNTH.PRN"), table);
  page.CBLakeNameChange();
  EXPECT_EQ(page.LakeStored, "STC");
  EXPECT_TRUE(page.GoodToGo());
  EXPECT_TRUE(page.Controls.GraphVisible);
}

TEST(PlotFrame, APageThatCannotLoadItsLakeIsNotShown) {
  Lakes lakes;
  auto& stc = lakes.add("STC");
  Lines labels;
  tarv::TPlotData pd;
  pd.GetOtlkDataTypes(stc.dir(), "STC", tarv::TDataInterval::monthly, true, labels);
  ASSERT_FALSE(labels.empty());
  spoilblock(stc, labels[0]);
  Page p;
  p.dir("STC", stc.dir());
  EXPECT_FALSE(p.make().GoodToGo());
  EXPECT_EQ(p.logged(), (Lines{"Error reading needed data for plotting.", "Lake = STC",
                               "DataType=" + tarv::DataTypeString(tarv::DataTypeStringLongToDataType(labels[0]), stc.dir()),
                               "Processing aborted!", "Error setting up initial state of plotting page."}));
}

// A lake whose monthly table gives no data types (a tree before its first
// forecast run, a table that cannot be read or holds no block) says why, in
// the log and in place of the graph: the table, and that a forecast run of
// the lake makes it (from the lake's weights file, when that is missing
// too). The page is shown; every all-plots run finishes at once,
// unsuccessfully, and leaves no graph file. The table made, the lake loads
// and the notice goes.
TEST(PlotFrame, ALakeWithoutAUsableTableSaysWhyAndWritesNoGraph) {
  Lakes lakes;
  auto& stc = lakes.add("STC");
  const std::string table = stc.file("OTLKMNTH.PRN").string();
  const std::string weights = stc.file("OTLKWGTS.STC").string();
  const Lines whole = ts::readlines(table);
  const std::string makes = ": a forecast run of the lake makes it.";
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string reader;  // the reader's line
    std::string why;
  };
  std::vector<Case> cases{
      {"missing", [&] { fs::remove(table); }, "Error opening file " + table + "!",
       "The monthly outlook table " + table + " does not exist" + makes},
      {"missing, and the weights too", [&] {
         fs::remove(table);
         fs::remove(weights);
       },
       "Error opening file " + table + "!",
       "The monthly outlook table " + table +
           " does not exist: a forecast run of the lake makes it, but only from the outlook weights file " +
           weights + ", which is missing."},
      {"no block", [&] { ts::writecrlf(table, Lines(whole.begin(), whole.begin() + 4)); },
       "Error!  Unable to find required data in " + table,
       "The monthly outlook table " + table + " holds no data types" + makes},
  };
  // Only where a file's mode keeps its owner from reading it.
  if (::geteuid() != 0) {
    cases.push_back({"unreadable", [&] { fs::permissions(table, fs::perms::none); },
                     "Error opening file " + table + "!",
                     "The monthly outlook table " + table + " cannot be read" + makes});
  }
  const std::string weightsbytes = ts::readfile(weights);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    Page p;
    p.dir("STC", stc.dir());
    auto& page = p.make();
    EXPECT_TRUE(page.GoodToGo());
    EXPECT_EQ(page.Controls.DataTypes, Lines{});
    EXPECT_EQ(page.Controls.DataTypeIndex, -1);
    EXPECT_FALSE(page.Controls.GraphVisible);
    EXPECT_EQ(p.logged(), (Lines{c.reader, "Error getting list of outlook data types.", c.why, "Processing aborted!"}));
    EXPECT_EQ(page.Controls.Notice, "Error getting list of outlook data types.\n" + c.why);
    for (TPlotButton b : {TPlotButton::BtnWmfBmp, TPlotButton::BtnWmfAll, TPlotButton::BtnPrintALL}) {
      p.global.FinishedProcessingPlot = false;
      page.PlotsSuccessful = true;
      page.BtnAllPlotsClick(b);
      EXPECT_FALSE(p.timer.on);
      EXPECT_FALSE(page.PlotsSuccessful);
      EXPECT_EQ(p.global.FinishedProcessingPlot, b == TPlotButton::BtnWmfBmp);
    }
    EXPECT_TRUE(p.output.calls.empty());
    for (const auto& e : fs::directory_iterator(stc.dir())) {
      EXPECT_NE(e.path().extension(), ".WMF") << e.path();
      EXPECT_NE(e.path().extension(), ".BMP") << e.path();
    }

    // The forecast run's table (and weights): the same lake chosen again
    // loads it, and the notice goes.
    if (fs::exists(table)) fs::permissions(table, fs::perms::owner_read | fs::perms::owner_write);
    ts::writecrlf(table, whole);
    ts::writefile(weights, weightsbytes);
    p.sent.clear();
    page.CBLakeNameChange();
    EXPECT_TRUE(page.Loaded());
    EXPECT_EQ(page.Controls.DataTypes.size(), 24u);
    EXPECT_TRUE(page.Controls.GraphVisible);
    EXPECT_EQ(page.Controls.Notice, "");
    EXPECT_EQ(p.logged(), Lines{});
  }
}

// A monthly table cut short ends inside the block of its last type: that
// type is told with the table's name and left out, every whole type is
// still plotted, and the automatic step fails.
TEST(PlotFrame, ATableCutInsideABlockPlotsTheWholeTypesAndFails) {
  Lakes lakes;
  auto& stc = lakes.add("STC");
  const std::string table = stc.file("OTLKMNTH.PRN");
  const Lines whole = ts::readlines(table);
  Lines labels;
  tarv::TPlotData pd;
  pd.GetOtlkDataTypes(stc.dir(), "STC", tarv::TDataInterval::monthly, true, labels);
  ASSERT_GT(labels.size(), 6u);
  // The sixth block: its title line, and the number of periods after it.
  const auto title = std::find(whole.begin(), whole.end(), labels[5]);
  ASSERT_NE(title, whole.end());
  const std::size_t at = static_cast<std::size_t>(title - whole.begin());
  const auto next = std::find(whole.begin(), whole.end(), labels[6]);
  const int periods = static_cast<int>(next - title) - 1;
  ASSERT_GT(periods, 2);
  const auto upto = [&](std::size_t lines, std::string partial) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += whole[i] + "\r\n";
    return text + partial;
  };
  const struct Case {
    const char* name;
    std::string bytes;
    std::string block;  // as the cut table names it
    int rows;
  } cases[] = {
      {"inside the title", upto(at, labels[5].substr(0, 12)), labels[5].substr(0, 12), 0},
      {"after two rows", upto(at + 3, ""), labels[5], 2},
      {"inside a row", upto(at + 3, whole[at + 3].substr(0, 30)), labels[5], 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ts::writefile(table, c.bytes);
    Page p;
    p.dir("STC", stc.dir());
    auto& page = p.make();
    EXPECT_EQ(page.Controls.DataTypes, Lines(labels.begin(), labels.begin() + 5));
    EXPECT_EQ(p.logged(), (Lines{"Error!  Unexpected EOF encountered in " + table,
                                 "The table ends inside the block of " + c.block + " (" + std::to_string(c.rows) +
                                     " of " + std::to_string(periods) + " periods): no graph of it is made."}));
    p.global.FinishedProcessingPlot = false;
    ASSERT_TRUE(page.AutoStep("STC"));
    EXPECT_EQ(run(page, p.timer), 10);
    EXPECT_TRUE(p.global.FinishedProcessingPlot);
    EXPECT_TRUE(page.RunFailed());
    EXPECT_EQ(p.output.files("WMF").size(), 5u);
    EXPECT_EQ(p.output.files("BMP").size(), 5u);
  }
  // The whole table again: every type, and the step succeeds.
  ts::writecrlf(table, whole);
  Page p;
  p.dir("STC", stc.dir());
  auto& page = p.make();
  EXPECT_EQ(page.Controls.DataTypes, labels);
  EXPECT_EQ(p.logged(), Lines{});
  EXPECT_FALSE(page.RunFailed());
}

TEST(PlotFrame, TheSplitterSetsTheWidthAtOnce) {
  StcPage p;
  auto& page = p.make();
  p.global.SaveCfgAtClose = false;
  page.Splitter1Moved(300);
  EXPECT_EQ(page.Controls.DataTypeWidth, 290);
  EXPECT_EQ(p.global.GlobalCfgInfo.Plot.PlotLeftPaneWidth, 300);
  EXPECT_TRUE(p.global.SaveCfgAtClose);
}

}  // namespace
