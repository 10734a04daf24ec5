// PlotFrame: the plot page without widgets. For one lake at a time it lists
// the data types of the lake's monthly outlook table, loads the plot arrays
// of all of them at once (entry i of the data-type list in plot slot i),
// builds the graph of the selected data type and sends one graph or all
// graphs of the lake to WMF files, BMP files or the printer.
//
// Graph files are named <lake directory><code>_<type><ext>, e.g.
// SUP_RUNLK.WMF in Lake Superior's directory. The page keeps the directory
// of the lake it shows: it never reads nor writes the workbench's shared
// DirToRunIn, which the forecast worker changes while it runs.
//
// Every file and print the page makes is made while it holds the tree's
// lock (PageContext::HoldTree, with the lake's directory or the export's
// folder); when another run holds the tree, nothing is written and the run
// does not succeed.
//
// An all-plots run writes one graph per tick of the page's timer (20 ms),
// so that the window stays responsive; a WMF + BMP run (the automatic mode)
// writes every WMF file, then every BMP file, and then sets
// FinishedProcessingPlot. A run over a lake that holds no loaded graphs
// (no outlook table, or a failed load) finishes at once with
// PlotsSuccessful false.
//
// A lake whose monthly outlook table is missing, cannot be read or holds no
// data type (a tree before its first forecast run) gets no list of data
// types: the page says so and why, in the log and in place of the graph
// (Controls.Notice).
//
// The graph the page shows and writes is Chart's (graphchart.h): GF's
// description with what the forecaster set on screen (zoom, titles,
// presentations); the colours the forecaster sets are GF's plot settings,
// for the page's life (they do not reach the configuration). Besides its
// buttons the page exports the shown graph as the export dialog asks: WMF,
// BMP or PDF, to a file or to the clipboard. A file gets the chosen
// format's extension, and a relative name is taken in the lake's
// directory, as the page's own graph files are.
//
// The automatic mode's graph files are the WMF and BMP files the page's
// buttons write (<lake directory><code>_<type>.WMF, .BMP). Before a zoomed
// or customised graph is written over one of them, by a button or the
// export dialog, the page asks (default No); an all-plots run asks once,
// before it starts, when the presentations or colours are the
// forecaster's. The automatic mode itself never asks.
//
// The view copies the user's choice into Controls, calls the event, then
// shows Controls and, when GraphVisible, Chart's graph.
// Everything runs in the GUI thread; every message goes to the status
// sender ("~B~" texts to the status bar, others to the log).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/plots/graphchart.h"
#include "tarv/plots/graphframe.h"
#include "tarv/runtime/page.h"
#include "tarv/common/myglobal.h"
#include "tarv/common/mytypes.h"
#include "tarv/plots/plotdata.h"
#include "tarv/common/statussender.h"
#include "tarv/common/viewtype.h"

namespace tarv {

// Kinds of graph files; PDF is a one-page landscape document.
enum class TGraphFileKind : std::uint8_t { WMF, BMP, PDF };
// "WMF", "BMP", "PDF".
std::string_view GraphFileKindName(TGraphFileKind Kind);
// The file name with the kind's extension: ".WMF", ".BMP" or ".PDF" in
// place of one of those three (any case), after any other; empty stays
// empty.
std::string WithGraphFileExtension(std::string_view Name, TGraphFileKind Kind);

// What the export dialog asks for: the graph in a kind's format to a file
// or to the clipboard.
struct TGraphExport {
  TGraphFileKind Kind = TGraphFileKind::WMF;
  bool ToClipboard = false;
  std::string FileName;
  friend bool operator==(const TGraphExport&, const TGraphExport&) = default;
};

// Where the page's graphs go: files and the printer (the Qt view, or a
// recording fake in tests).
class TGraphOutput {
 public:
  virtual ~TGraphOutput() = default;
  // Writes the graph as a file of the kind; false when it was not written.
  virtual bool WriteGraphFile(const TGraphDescription& Graph, TGraphFileKind Kind,
                              const std::string& FileName) = 0;
  // Puts the graph on the clipboard in the kind's format; false when it
  // could not.
  virtual bool CopyGraph(const TGraphDescription& Graph, TGraphFileKind Kind) = 0;
  // Prints the graph, after the print dialog when WithDialog; where no
  // printer exists it goes to PdfFile instead. False when it failed (a
  // dialog the user cancelled is no failure).
  virtual bool PrintGraph(const TGraphDescription& Graph, bool WithDialog, const std::string& PdfFile) = 0;
};

// The page's timer: once started it calls the page's PlotTimerTimer after
// the interval, again and again until stopped.
class TPageTimer {
 public:
  virtual ~TPageTimer() = default;
  virtual void Start(int IntervalMs) = 0;
  virtual void Stop() = 0;
};

// The page's buttons.
enum class TPlotButton : std::uint8_t {
  BtnPrintOne,
  BtnWmfOne,
  BtnBmpOne,
  BtnPrintALL,
  BtnWmfAll,
  BtnBmpAll,
  BtnWmfBmp,  // hidden: the automatic mode's
  Other
};

// What the page's controls show.
struct TPltControls {
  // CBLakeName: full lake names (20 characters, as in FullLakeName); -1
  // when the list is empty.
  std::vector<std::string> LakeNames;
  int LakeIndex = -1;
  // CBInterval.
  std::vector<std::string> Intervals{"Monthly"};
  int IntervalIndex = 0;
  // CBDataType: the row labels of the outlook table; -1 when empty.
  std::vector<std::string> DataTypes;
  int DataTypeIndex = -1;
  // PanelLeft's width and CBDataType's (10 less).
  int LeftPaneWidth = 240;
  int DataTypeWidth = 230;
  // GF is shown, with the graph of the selected data type.
  bool GraphVisible = false;
  // Shown in place of the graph: why the lake's data types could not be
  // listed (NoOtlkDataTypes and the reason, as logged); empty when they
  // were.
  std::string Notice;
};

// The texts of the page.
inline constexpr std::string_view PlotNotLoadedCode = "xxx";
// The page shell's line for a page it could not show (not GoodToGo).
inline constexpr std::string_view CannotShowPlotPage = "Cannot show plotting form!";
// Said before the failure of a graph file whose name does not fit.
inline constexpr std::string_view ExportNameTooLong = "File name longer than 255 characters: ";
// Said when a file would take the place of an automatic mode's graph file.
inline constexpr std::string_view ReplaceAutomaticGraph =
    "The graph shown is zoomed or customised. Replace the automatic plots' graph file ";
inline constexpr std::string_view ReplaceAutomaticGraphs =
    "The graphs are drawn in presentations or colours of your own. Replace the automatic plots' graph files of ";
inline constexpr std::string_view NotReplaced = "Graph file not replaced: ";
inline constexpr std::string_view NoExportName = "No file name given: ";
// Said when the lake's monthly outlook table gives no list of data types,
// followed by the reason: the table missing, unreadable or without a data
// type, and that a forecast run of the lake makes it (once the lake holds
// its outlook weights file, when it does not).
inline constexpr std::string_view NoOtlkDataTypes = "Error getting list of outlook data types.";
inline constexpr int PlotTimerInterval = 20;

class TPltFrame final : public TShellPage {
 public:
  // Builds the page from the context's GlobalCfgInfo and loads the
  // configured lake. The page works on the configuration's lake
  // directories and plot settings; the lake and the data type chosen, and
  // the left panel's width, go into the plot settings as they are chosen.
  // Its messages go to the context's status sender; Output: the files and
  // the printer; Timer: the page's timer, off.
  TPltFrame(const PageContext& Ctx, TGraphOutput& Output, TPageTimer& Timer);
  // Frees the plot arrays.
  ~TPltFrame() override;
  TPltFrame(const TPltFrame&) = delete;
  TPltFrame& operator=(const TPltFrame&) = delete;

  // ---- The page's data ----
  std::int32_t HistSeqS = 0, OtlkSeqS = 0, OtlkSeqE = 0;
  std::string LakeStored{PlotNotLoadedCode};
  TDataInterval IntervalStored = TDataInterval::undefinedDI;
  TDataType SaveDataType = TDataType::undefinedDT;
  TMyPlotFileType PlotFileType = TMyPlotFileType::pftUndefined;
  bool WmfBmp_WmfDone = false;
  TGFrame GF;
  // The graph shown: GF's with the forecaster's zoom, titles and
  // presentations.
  TGraphChart Chart;
  TPlotData Data;
  bool PlotsSuccessful = false;
  TPltControls Controls;

  // ---- The selected lake ----
  // Its code ("xxx" when no lake is listed), number (0 then) and directory
  // (with its trailing "/"; empty then).
  std::string LakeCode3() const;
  int LakeNum() const;
  const std::string& LakeDir() const { return lakedir_; }
  // The data type of data-type entry i; undefinedDT outside the list.
  TDataType EntryDataType(int i) const;
  // The graph file of the selected data type: lake directory, code, "_",
  // the type's file code and Ext (".WMF", ".BMP", ".PDF").
  std::string PlotFileName(std::string_view Ext) const;
  // The page holds the arrays of the selected lake.
  bool Loaded() const;
  // The selected entry has a graph to send (the one-plot buttons).
  bool CanSendCurrentPlot() const;
  // An all-plots run is under way.
  bool RunActive() const { return runactive_; }

  // ---- The page in the shell ----
  // The page could be shown: a lake is listed and its arrays were set up.
  bool GoodToGo() const override { return GoodToGo_; }
  bool RunFailed() const override { return !PlotsSuccessful; }
  // An all-plots run goes on out of sight when another page opens.
  bool RunGoingOn() const override { return RunActive(); }
  // A new configuration: the page is built again from it, as when it is
  // made (its lakes, the chosen lake and data type, its graph), unless an
  // all-plots run goes on, which ends with the configuration it started
  // with.
  void NewCfgInfo() override;
  // The automatic mode's graphs: the last listed lake whose code is Lake
  // (any case; the first listed lake when none has it) is selected, then
  // every graph of it is written as WMF and BMP (the hidden WMF + BMP
  // button). False when no run was started (one is under way).
  bool AutoStep(std::string_view Lake) override;

  // ---- The chart's dialogs ----
  // What the customisation dialog shows: the shown graph's titles, the
  // colours of GF's plot settings, the series' presentations (as
  // Chart.SeriesChoices()).
  TChartCustomization Customization() const;
  // Applies the dialog's answer: the graph built again with the colours,
  // then the titles and presentations put in place. Nothing without a
  // graph shown.
  void Customize(const TChartCustomization& C);
  // The export dialog's proposal: the kind to the graph's file (as the
  // page's buttons name it).
  TGraphExport ExportProposal(TGraphFileKind Kind) const;
  // Writes the shown graph as asked, with the page's messages ("WMF format
  // file created: " + F, "Error creating WMF format file: " + F; for the
  // clipboard "WMF format graph copied to the clipboard." and "Error
  // copying WMF format graph to the clipboard."); a failure sets
  // PlotsSuccessful false. F is ExportFileName of the name asked for. False
  // without a graph shown, and when the forecaster would not have an
  // automatic mode's file replaced.
  bool ExportGraph(const TGraphExport& E);
  // The file an export writes for Name: with the kind's extension
  // (WithGraphFileExtension), in the lake's directory when relative; empty
  // when Name names no file (nothing, or only a directory).
  std::string ExportFileName(std::string_view Name, TGraphFileKind Kind) const;
  // The graph shown is not the one the automatic mode writes: zoomed, or
  // with titles, presentations or colours of the forecaster's.
  bool ViewCustomised() const;

  // ---- Events ----
  void CBLakeNameChange();
  void CBDataTypeChange();
  void BtnOnePlotClick(TPlotButton Sender);
  void BtnAllPlotsClick(TPlotButton Sender);
  void PlotTimerTimer();
  // The splitter moved: the left panel is now LeftWidth wide.
  void Splitter1Moved(int LeftWidth);

  // ---- Steps ----
  void LoadDataTypeComboBox();
  bool LoadDataArrays();
  // The last entry of the data-type list of type DTin; 0 when none.
  int DataTypeToCBIndex(TDataType DTin) const;

 private:
  void send(const std::string& text) const;
  // The page built from the configuration: its lakes, the configured lake
  // selected and loaded.
  void load();
  void selectlake();
  // The data types could not be listed: said, with the reason, in the log
  // and in Controls.Notice.
  void notlisted(OtlkTableState State);
  void freeslots();
  bool failload(const std::string& first, const std::vector<std::string>& more);
  void showselected();
  void makeplot(TDataType DataType, TDataInterval Interval);
  bool sendgraph(TPlotButton Button);
  bool writefile(TGraphFileKind Kind, const std::string& FileName);
  // The graph file of DataType (as PlotFileName), and those of every entry
  // with a data type: the files an all-plots run writes.
  std::string graphfile(TDataType DataType, std::string_view Ext) const;
  std::vector<std::string> graphfiles(std::string_view Ext) const;
  // The presentations or colours are the forecaster's.
  bool ownlook() const;
  // The forecaster lets the customised graph replace an automatic mode's
  // file F (asked only when F is one and exists).
  bool mayreplace(const std::string& F);
  bool isautomaticfile(const std::string& F) const;
  void endrun();

  TMyGlobal& global_;
  // The parts of the configuration the page uses.
  const CfgDirectories& dirs_;
  CfgPlot& plot_;
  bool GoodToGo_ = false;
  StatusSender send_;
  Dialogs& dlgs_;
  TGraphOutput& output_;
  TPageTimer& timer_;
  std::string lakedir_;
  bool runactive_ = false;
  // The tree's lock for the page's files and prints; held by an all-plots
  // run from its start to its end.
  TreeHolder holdtree_;
  std::unique_ptr<TreeHold> runhold_;
  // The lake's monthly table ends inside a block (its last type left out).
  bool tablecut_ = false;
};

}  // namespace tarv
