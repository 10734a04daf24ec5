/*
 * Runs a plotting page for one lake at a time: the lake list comes from the configured lake
 * directories, the data-type list from the lake's monthly outlook table, and each listed type gets
 * one slot in Data, filled by index. LoadDataTypeComboBox must run before LoadDataArrays, because
 * slot i is the i-th list entry and the selected index picks the slot GF draws from. Events redraw
 * through makeplot, which hands GF's graph to Chart. An all-plots run holds the lake's directory
 * tree in runhold_ and lets the timer step through every entry, one graph file per tick, until
 * endrun restores the selection.
 */
#include "tarv/plots/plotframe.h"

#include <array>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "basin/paths.h"
#include "basin/status.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/lakenames.h"
#include "tarv/common/myutils.h"

namespace tarv {

namespace {

// Callers test an index with inlist first: a negative int cast to size_t would wrap to a huge
// value.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// False for -1, the "nothing selected" index. The loops written as `for (i = 0; inlist(list, i);
// ++i)` therefore walk the whole list.
bool inlist(const std::vector<std::string>& list, int i) { return i >= 0 && at(i) < list.size(); }

// Why the lake's monthly outlook table Table gives no data types, and what
// makes it: a forecast run of the lake, which writes the outlook tables
// only when the lake directory holds the outlook weights file Weights (and
// without it removes those there are).
std::string otlktablereason(OtlkTableState State, const std::string& Table, const std::string& Weights,
                            bool WeightsThere) {
  // Example: State missing with no weights file gives "The monthly outlook table T does not exist:
  // a forecast run of the lake makes it, but only from the outlook weights file W, which is
  // missing."
  std::string why = "The monthly outlook table " + Table;
  switch (State) {
    case OtlkTableState::missing: why += " does not exist"; break;
    case OtlkTableState::unreadable: why += " cannot be read"; break;
    // Every state other than missing and unreadable, including a table that was read, takes this
    // wording.
    default: why += " holds no data types"; break;
  }
  if (WeightsThere) return why + ": a forecast run of the lake makes it.";
  return why + ": a forecast run of the lake makes it, but only from the outlook weights file " + Weights +
         ", which is missing.";
}

}  // namespace

// ---- Creation and destruction ----------------------------------------------------------------

TPltFrame::TPltFrame(const PageContext& Ctx, TGraphOutput& Output, TPageTimer& Timer)
    : Data(Ctx.Status),
      global_(Ctx.Global),
      dirs_(Ctx.Global.GlobalCfgInfo.Dirs),
      plot_(Ctx.Global.GlobalCfgInfo.Plot),
      send_(Ctx.Status),
      dlgs_(Ctx.Dlgs),
      output_(Output),
      timer_(Timer),
      holdtree_(Ctx.HoldTree) {
  // Runs only after every reference member is bound, since load reads plot_ and dirs_ and writes
  // through send_.
  load();
}

TPltFrame::~TPltFrame() { Data.FreeSlots(); }

// Nothing is torn down while RunActive() holds, so a run's timer ticks still find the list and
// slots they step through.
void TPltFrame::NewCfgInfo() {
  if (RunActive()) return;
  // Everything of the page as it is when the page is made, then built from
  // the new configuration.
  Data.FreeSlots();
  Data.NBS_In_CMS = false;
  Data.LakeDir.clear();
  GF = TGFrame();
  Chart = TGraphChart();
  Controls = TPltControls();
  HistSeqS = OtlkSeqS = OtlkSeqE = 0;
  IntervalStored = TDataInterval::undefinedDI;
  SaveDataType = TDataType::undefinedDT;
  PlotFileType = TMyPlotFileType::pftUndefined;
  WmfBmp_WmfDone = false;
  lakedir_.clear();
  tablecut_ = false;
  load();
}

// LakeStored is reset to PlotNotLoadedCode, so Loaded() stays false until LoadDataArrays stores a
// real lake code.
void TPltFrame::load() {
  GoodToGo_ = false;
  PlotsSuccessful = false;

  GF.UpdateWithNewCfg(plot_);
  Controls.GraphVisible = false;
  Controls.LeftPaneWidth = plot_.PlotLeftPaneWidth;
  LakeStored = std::string(PlotNotLoadedCode);

  // The lakes that have a directory, the plot settings' lake selected.
  const int wanted = PlotLakeNameToLakeNum(plot_.PlotInfo.LakeName);
  // Only lake numbers 1 to 7 whose directory text is longer than one character are listed.
  // FullLakeName is indexed by lake number, not by list position.
  for (int n = 1; n <= 7; ++n) {
    if (dirs_.LakeDirs[n].Text().size() > 1) Controls.LakeNames.emplace_back(FullLakeName[at(n)]);
  }
  // Defaults to the first listed lake. If the settings' lake is listed, the last match wins, and n
  // > 0 keeps an unrecognised name from matching.
  Controls.LakeIndex = Controls.LakeNames.empty() ? -1 : 0;
  for (int i = 0; inlist(Controls.LakeNames, i); ++i) {
    const int n = PaddedLakeNameToLakeNum(Controls.LakeNames[at(i)]);
    if (n > 0 && n == wanted) Controls.LakeIndex = i;
  }
  // Sets lakedir_, which LoadDataTypeComboBox needs. It is empty when no lake is listed.
  selectlake();

  Controls.Intervals = {"Monthly"};
  Controls.IntervalIndex = 0;

  // Nothing to load without a lake: the page is not shown.
  if (Controls.LakeIndex < 0) return;
  LoadDataTypeComboBox();
  Controls.DataTypeWidth = Controls.LeftPaneWidth - 10;
  // PlotsSuccessful is true only when every slot filled and the table was not cut short.
  if (LoadDataArrays()) {
    Controls.GraphVisible = CanSendCurrentPlot();
    PlotsSuccessful = !tablecut_;
  } else {
    send("Error setting up initial state of plotting page.");
  }
}

// ---- The selected lake -----------------------------------------------------------------------

int TPltFrame::LakeNum() const {
  // Returns 0 for no selection and for a name the lake table does not know, because max() clamps a
  // negative result.
  if (!inlist(Controls.LakeNames, Controls.LakeIndex)) return 0;
  return std::max(0, PaddedLakeNameToLakeNum(Controls.LakeNames[at(Controls.LakeIndex)]));
}

std::string TPltFrame::LakeCode3() const {
  // Without a selection this returns the not-loaded code itself, so Loaded() cannot hold.
  if (!inlist(Controls.LakeNames, Controls.LakeIndex)) return std::string(PlotNotLoadedCode);
  return PaddedLakeNameToLakeName3(Controls.LakeNames[at(Controls.LakeIndex)]);
}

void TPltFrame::selectlake() {
  const int n = LakeNum();
  lakedir_ = n > 0 ? dirs_.LakeDirs[n].Dir() : std::string();
  GF.BsnnmDir = lakedir_;
}

TDataType TPltFrame::EntryDataType(int i) const {
  if (!inlist(Controls.DataTypes, i)) return TDataType::undefinedDT;
  return DataTypeStringLongToDataType(Controls.DataTypes[at(i)]);
}

std::string TPltFrame::PlotFileName(std::string_view Ext) const {
  return graphfile(EntryDataType(Controls.DataTypeIndex), Ext);
}

// Example: lakedir_ "D/", code "ABC", type string "XXXXX" and Ext ".WMF" give "D/ABC_XXXXX.WMF",
// the automatic file name that isautomaticfile and the all-plots run also use.
std::string TPltFrame::graphfile(TDataType DataType, std::string_view Ext) const {
  return lakedir_ + LakeCode3() + "_" + DataTypeFileNameString5(DataType) + std::string(Ext);
}

std::vector<std::string> TPltFrame::graphfiles(std::string_view Ext) const {
  std::vector<std::string> out;
  // Labels that map to no data type get no file name.
  for (int i = 0; inlist(Controls.DataTypes, i); ++i) {
    const TDataType dt = EntryDataType(i);
    if (dt != TDataType::undefinedDT) out.push_back(graphfile(dt, Ext));
  }
  return out;
}

// LakeStored is compared with the lake selected now, case-insensitively. After the combo box
// changes and before the reload finishes, the page therefore counts as unloaded.
bool TPltFrame::Loaded() const {
  return GoodToGo_ && !Controls.DataTypes.empty() && !vorneutil::sametextnocase(LakeStored, PlotNotLoadedCode) &&
         vorneutil::sametextnocase(LakeStored, LakeCode3());
}

bool TPltFrame::CanSendCurrentPlot() const {
  return Loaded() && EntryDataType(Controls.DataTypeIndex) != TDataType::undefinedDT;
}

// Returns the last entry with the type, or 0 when none has it, which includes an empty list.
int TPltFrame::DataTypeToCBIndex(TDataType DTin) const {
  int index = 0;
  for (int i = 0; inlist(Controls.DataTypes, i); ++i) {
    if (EntryDataType(i) == DTin) index = i;
  }
  return index;
}

void TPltFrame::send(const std::string& text) const {
  // Nothing is sent when send_ tests false.
  if (send_) send_(text);
}

// ---- Loading ---------------------------------------------------------------------------------

void TPltFrame::LoadDataTypeComboBox() {
  Controls.DataTypes.clear();
  Controls.DataTypeIndex = -1;
  Controls.Notice.clear();
  // Without a lake directory the list stays empty and the index stays -1, so nothing is drawn or
  // written.
  if (lakedir_.empty()) return;
  const OtlkTableState got =
      Data.GetOtlkDataTypes(lakedir_, LakeCode3(), TDataInterval::monthly, true, Controls.DataTypes);
  // On any state other than read, the reason goes to the status and to Notice, and DataTypeIndex
  // stays -1.
  if (got != OtlkTableState::read) {
    notlisted(got);
    return;
  }
  // A table cut short ends inside the block of its last entry: that entry is
  // told and left out, the whole ones still load, and the page's plots have
  // not succeeded.
  tablecut_ = false;
  int32_t rows = 0, periods = 0;
  // EndsInsideLastBlock reports through rows and periods how far the last block got. Only the last
  // entry can be partial, so only that one is dropped.
  if (!Controls.DataTypes.empty() && Data.EndsInsideLastBlock(lakedir_, TDataInterval::monthly, rows, periods)) {
    send("Error!  Unexpected EOF encountered in " + lakedir_ + OtlkTableName(TDataInterval::monthly));
    send("The table ends inside the block of " + Controls.DataTypes.back() + " (" + std::to_string(rows) + " of " +
         std::to_string(periods) + " periods): no graph of it is made.");
    Controls.DataTypes.pop_back();
    tablecut_ = true;
    PlotsSuccessful = false;
  }
  // One slot per entry: a table with more rows than slots lists only as
  // many as there are slots.
  if (Controls.DataTypes.size() > at(TPlotData::NumSlots)) Controls.DataTypes.resize(at(TPlotData::NumSlots));
  if (Controls.DataTypes.empty()) return;
  // The selection defaults to the first entry, then moves to the last entry whose type matches the
  // saved plot settings.
  Controls.DataTypeIndex = 0;
  for (int i = 0; inlist(Controls.DataTypes, i); ++i) {
    if (EntryDataType(i) == plot_.PlotInfo.DataType) Controls.DataTypeIndex = i;
  }
}

void TPltFrame::notlisted(OtlkTableState State) {
  // The weights file is lakedir_ + "OTLKWGTS." + lake code. Whether it exists picks the wording of
  // the reason.
  const std::string weights = lakedir_ + "OTLKWGTS." + LakeCode3();
  const std::string why = otlktablereason(State, lakedir_ + OtlkTableName(TDataInterval::monthly), weights,
                                          basin::paths::isfile(weights));
  send(std::string(NoOtlkDataTypes));
  send(why);
  send("Processing aborted!");
  Controls.Notice = std::string(NoOtlkDataTypes) + "\n" + why;
}

// Also empties the outlook probability values, which FreeSlots on its own leaves set.
void TPltFrame::freeslots() {
  Data.FreeSlots();
  Data.OtlkProbValues.SetSize(0);
  Data.NumOtlkProbValues = 0;
}

// Always returns false, so callers can write `return failload(...)`. Resetting LakeStored makes
// Loaded() false, so no later event draws from the freed slots.
bool TPltFrame::failload(const std::string& first, const std::vector<std::string>& more) {
  send(first);
  for (const auto& line : more) send(line);
  send("Processing aborted!");
  freeslots();
  GoodToGo_ = false;
  LakeStored = std::string(PlotNotLoadedCode);
  Controls.GraphVisible = false;
  return false;
}

bool TPltFrame::LoadDataArrays() {
  // once lives until the method returns, so every slot below is filled under one OneLoad of Data.
  const TPlotData::OneLoad once(Data);
  // The interval comes from the selected interval string, or from "" when nothing is selected.
  const TDataInterval interval = DataIntervalFromString(
      inlist(Controls.Intervals, Controls.IntervalIndex) ? Controls.Intervals[at(Controls.IntervalIndex)] : "");
  int32_t numhist = plot_.PlotInfo.NumHVals;
  int32_t numotlk = 0;
  Data.OtlkProbValues.SetSize(0);
  Data.NumOtlkProbValues = 0;
  const std::string code = LakeCode3();

  // FillPlotArrays writes these on every slot, so the values of the last slot filled are the ones
  // kept.
  int32_t hs = 0, os = 0, oe = 0;
  for (int i = 0; inlist(Controls.DataTypes, i); ++i) {
    const TDataType dt = EntryDataType(i);
    if (dt == TDataType::undefinedDT) continue;
    // Slot i belongs to list entry i. A label without a type is skipped and gets no slot.
    if (!Data.AllocateSlot(i)) return failload("Error allocating RAM for plot data.", {});
    if (!Data.FillPlotArrays(code, lakedir_, true, dt, interval, i, hs, os, oe, numhist, numotlk)) {
      PlotsSuccessful = false;
      return failload("Error reading needed data for plotting.",
                      {"Lake = " + code, "DataType=" + DataTypeString(dt, lakedir_)});
    }
    // Each slot's record max, min and mean rows start at -999.99 before ReadLimits runs.
    for (auto* fam : {&Data.RecMax, &Data.RecMin, &Data.RecAvg}) (*fam)[at(i)].Fill(-999.99f);
    Data.ReadLimits(dt, i, lakedir_, code);
    // Set inside the loop, so a list with no defined type leaves LakeStored unchanged.
    LakeStored = code;
    IntervalStored = interval;
  }
  HistSeqS = hs;
  OtlkSeqS = os;
  OtlkSeqE = oe;

  // Set even for an empty list. Loaded() still fails then, because it also needs a non-empty list.
  GoodToGo_ = true;
  const TDataType shown = EntryDataType(Controls.DataTypeIndex);
  // Draws only the selected entry. The other slots are drawn when they are selected.
  if (shown != TDataType::undefinedDT && Loaded()) makeplot(shown, interval);
  Controls.GraphVisible = CanSendCurrentPlot();
  return true;
}

// ---- Events ----------------------------------------------------------------------------------

void TPltFrame::CBLakeNameChange() {
  // A no-op without a selection, or when the selected lake is the one already loaded (compared
  // case-insensitively).
  if (Controls.LakeIndex < 0) return;
  if (vorneutil::sametextnocase(LakeCode3(), LakeStored)) return;
  // The lake's tables are read once for its list of types and all its slots.
  const TPlotData::OneLoad once(Data);
  freeslots();
  selectlake();
  Controls.GraphVisible = false;
  LoadDataTypeComboBox();
  LoadDataArrays();
  const int n = LakeNum();
  // Only a known lake is written back to the plot settings, as its LakeName10 form.
  if (n > 0) plot_.PlotInfo.LakeName = std::string(LakeName10[at(n)]);
}

void TPltFrame::showselected() {
  Controls.GraphVisible = false;
  const TDataType dt = EntryDataType(Controls.DataTypeIndex);
  // The settings take the selection even when it is a label without a type.
  plot_.PlotInfo.DataType = dt;
  if (dt == TDataType::undefinedDT) {
    // Nothing to show for a label without a data type: the graph shown
    // before stays.
    Controls.GraphVisible = Loaded() && GoodToGo_;
    return;
  }
  // Only the slots of a loaded lake hold arrays.
  if (!Loaded()) return;
  // makeplot reads the slot at DataTypeIndex, so the index must already point at dt.
  makeplot(dt, TDataInterval::monthly);
  GoodToGo_ = true;
  Controls.GraphVisible = true;
}

void TPltFrame::makeplot(TDataType DataType, TDataInterval Interval) {
  // Built from the sequence starts kept by the last LoadDataArrays; Chart then takes GF's graph.
  GF.MakePlot(Data, DataType, Interval, Controls.DataTypeIndex, LakeCode3(), HistSeqS, OtlkSeqS, OtlkSeqE);
  GF.SyncViewWithPlotInfo();
  Chart.SetGraph(GF.Graph);
}

void TPltFrame::CBDataTypeChange() { showselected(); }

bool TPltFrame::sendgraph(TPlotButton Button) {
  switch (Button) {
    case TPlotButton::BtnPrintOne:
    case TPlotButton::BtnPrintALL: {
      // Only the single print shows the printer dialog; the print step of an all-plots run prints
      // without one.
      const bool dialog = Button == TPlotButton::BtnPrintOne;
      if (output_.PrintGraph(Chart.Shown(), dialog, PlotFileName(".PDF"))) return true;
      send("Error sending plot to printer.");
      PlotsSuccessful = false;
      return false;
    }
    case TPlotButton::BtnWmfOne:
    case TPlotButton::BtnBmpOne: {
      const TGraphFileKind kind = Button == TPlotButton::BtnWmfOne ? TGraphFileKind::WMF : TGraphFileKind::BMP;
      const std::string F = ExportProposal(kind).FileName;
      // An all-plots run asked before it started.
      if (!runactive_ && !mayreplace(F)) return false;
      return writefile(kind, F);
    }
    default:
      // Buttons with nothing to send here count as success, so a run does not stop on them.
      return true;
  }
}

bool TPltFrame::writefile(TGraphFileKind Kind, const std::string& F) {
  const std::string kind(GraphFileKindName(Kind));
  // A name that is too long gets its own message and then the same creation error as a failed
  // write; both paths clear PlotsSuccessful.
  if (!ExportNameFits(F)) {
    send(std::string(ExportNameTooLong) + F);
  } else if (output_.WriteGraphFile(Chart.Shown(), Kind, F)) {
    send(kind + " format file created: " + F);
    return true;
  }
  send("Error creating " + kind + " format file: " + F);
  PlotsSuccessful = false;
  return false;
}

// ---- The chart's dialogs ---------------------------------------------------------------------

namespace {
// Indexed by the ordinal of TGraphFileKind.
constexpr std::array<std::string_view, 3> graphfilekindnames{"WMF", "BMP", "PDF"};
}  // namespace

std::string_view GraphFileKindName(TGraphFileKind Kind) {
  const std::size_t i = static_cast<std::size_t>(Kind);
  // An ordinal past the table gives an empty view.
  return i < graphfilekindnames.size() ? graphfilekindnames[i] : std::string_view();
}

// Replaces only a known graph extension, compared case-insensitively. "plot.wmf" with BMP gives
// "plot.BMP", "plot.txt" gives "plot.txt.BMP", and "a.b/plot" gives "a.b/plot.BMP", because a dot
// before the last separator is no extension. An empty name gives an empty result.
std::string WithGraphFileExtension(std::string_view Name, TGraphFileKind Kind) {
  if (Name.empty()) return {};
  std::string out(Name);
  const std::size_t dot = out.find_last_of('.');
  const std::size_t sep = out.find_last_of("/\\");
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
    const std::string_view ext = std::string_view(out).substr(dot + 1);
    for (const std::string_view known : graphfilekindnames) {
      if (vorneutil::sametextnocase(ext, known)) {
        out.erase(dot);
        break;
      }
    }
  }
  return out + "." + std::string(GraphFileKindName(Kind));
}

TChartCustomization TPltFrame::Customization() const {
  TChartCustomization c;
  c.Titles = Chart.Titles();
  c.Colours = ChartColours(GF.PI);
  for (const TSeriesChoice& s : Chart.SeriesChoices()) c.Presentations.push_back(s.Current);
  return c;
}

void TPltFrame::Customize(const TChartCustomization& C) {
  if (!CanSendCurrentPlot() || !Chart.HasGraph()) return;
  // Colours live in GF.PI and are baked in when the graph is built, so only a colour change
  // rebuilds it. Titles and presentations are then set on the chart itself.
  if (ChartColours(GF.PI) != C.Colours) {
    SetChartColours(GF.PI, C.Colours);
    GF.MakePlot(Data, GF.DataType, GF.TimeStep, GF.DTNum, GF.Bsn, GF.HistSSeq, GF.OtlkSSeq, GF.OtlkESeq);
    GF.SyncViewWithPlotInfo();
    Chart.Rebuilt(GF.Graph);
  }
  Chart.SetTitles(C.Titles);
  const std::vector<TSeriesChoice> series = Chart.SeriesChoices();
  // Presentations are matched to series by position; extra entries on either side are ignored.
  for (std::size_t i = 0; i < series.size() && i < C.Presentations.size(); ++i) {
    Chart.SetPresentation(series[i].Series, C.Presentations[i]);
  }
}

TGraphExport TPltFrame::ExportProposal(TGraphFileKind Kind) const {
  // The default export target is the automatic plot file of the selected type, with the kind's
  // extension.
  return {Kind, false, PlotFileName("." + std::string(GraphFileKindName(Kind)))};
}

std::string TPltFrame::ExportFileName(std::string_view Name, TGraphFileKind Kind) const {
  const std::string name(vorneutil::stripped(Name));
  // An empty name, one ending in a separator, "." and ".." have no file part, so the empty result
  // tells ExportGraph to refuse. A relative name is placed in the lake directory: "mine" with BMP
  // becomes lakedir_ + "mine.BMP".
  if (name.empty() || name.back() == '/' || name.back() == '\\' || name == "." || name == "..") return {};
  const std::string F = WithGraphFileExtension(name, Kind);
  return std::filesystem::path(F).is_relative() ? lakedir_ + F : F;
}

bool TPltFrame::ViewCustomised() const {
  const TGraphDescription& built = Chart.Built();
  const TChartTitles titles{built.MainTitle, built.SubTitle, built.YAxis.Title, built.XAxis.Title};
  // The shown view counts as customised if it is zoomed, if its titles differ from the built ones,
  // or if ownlook() holds.
  return Chart.Zoomed() || !(Chart.Titles() == titles) || ownlook();
}

bool TPltFrame::ownlook() const {
  // True when the chart differs from its built form, or its colours differ from those in the plot
  // settings.
  return !Chart.AsBuilt() || ChartColours(GF.PI) != ChartColours(plot_.PlotInfo);
}

bool TPltFrame::isautomaticfile(const std::string& F) const {
  // The file the system reaches by either name, whatever the spelling.
  for (const char* ext : {".WMF", ".BMP"}) {
    for (const std::string& name : graphfiles(ext)) {
      // samefile also catches a name that reaches the same file under another spelling, for
      // example different case or path form.
      if (name == F || basin::paths::samefile(name, F)) return true;
    }
  }
  return false;
}

bool TPltFrame::mayreplace(const std::string& F) {
  std::error_code ec;
  // The question is asked only when all three hold: the view is customised, F is an automatic
  // file, and it exists. An error from exists() counts as absent, so no question is asked.
  if (!ViewCustomised() || !isautomaticfile(F) || !std::filesystem::exists(F, ec)) return true;
  // The default answer is no, so dismissing the dialog keeps the file.
  if (dlgs_.yesno(std::string(ReplaceAutomaticGraph) + F + "?", Answer::no) == Answer::yes) return true;
  send(std::string(NotReplaced) + F);
  return false;
}

bool TPltFrame::ExportGraph(const TGraphExport& E) {
  if (!CanSendCurrentPlot()) return false;
  if (!E.ToClipboard) {
    const std::string F = ExportFileName(E.FileName, E.Kind);
    if (F.empty()) {
      send(std::string(NoExportName) + E.FileName);
      send("Error creating " + std::string(GraphFileKindName(E.Kind)) + " format file: " + E.FileName);
      PlotsSuccessful = false;
      return false;
    }
    // The hold covers the target's parent directory until the method returns. Failing to take it
    // aborts the export and marks the plots unsuccessful.
    const std::unique_ptr<TreeHold> hold = TakeTreeHold(holdtree_, std::filesystem::path(F).parent_path());
    if (!hold) {
      PlotsSuccessful = false;
      return false;
    }
    return mayreplace(F) && writefile(E.Kind, F);
  }
  const std::string kind(GraphFileKindName(E.Kind));
  if (output_.CopyGraph(Chart.Shown(), E.Kind)) {
    send(kind + " format graph copied to the clipboard.");
    return true;
  }
  send("Error copying " + kind + " format graph to the clipboard.");
  PlotsSuccessful = false;
  return false;
}

void TPltFrame::BtnOnePlotClick(TPlotButton Sender) {
  // Only the three one-plot buttons act here; the all-plots buttons go through BtnAllPlotsClick.
  if (Sender != TPlotButton::BtnPrintOne && Sender != TPlotButton::BtnWmfOne && Sender != TPlotButton::BtnBmpOne) {
    return;
  }
  // Never a graph of a slot without arrays, nor of a label without a type.
  if (!CanSendCurrentPlot()) return;
  // The lake directory is held only for this one write and is released on return.
  const std::unique_ptr<TreeHold> hold = TakeTreeHold(holdtree_, lakedir_);
  if (!hold) {
    PlotsSuccessful = false;
    return;
  }
  sendgraph(Sender);
}

void TPltFrame::BtnAllPlotsClick(TPlotButton Sender) {
  // A second press during a run is ignored, so PlotFileType and SaveDataType stay as the running
  // run set them.
  if (runactive_) return;
  switch (Sender) {
    case TPlotButton::BtnPrintALL: PlotFileType = TMyPlotFileType::pftPrint; break;
    case TPlotButton::BtnWmfAll: PlotFileType = TMyPlotFileType::pftWMF; break;
    case TPlotButton::BtnBmpAll: PlotFileType = TMyPlotFileType::pftBMP; break;
    case TPlotButton::BtnWmfBmp: PlotFileType = TMyPlotFileType::pftWmfBmp; break;
    default: PlotFileType = TMyPlotFileType::pftUndefined; break;
  }
  WmfBmp_WmfDone = false;
  // A lake without loaded graphs (no outlook table, a failed load) has
  // nothing to write: the run is over at once, and it did not succeed.
  // Nor does a run whose tree another run holds.
  if (!Loaded() || !(runhold_ = TakeTreeHold(holdtree_, lakedir_))) {
    PlotsSuccessful = false;
    // For the combined WMF-and-BMP kind, FinishedProcessingPlot is set even when the run writes
    // nothing, as endrun sets it after a full run.
    if (PlotFileType == TMyPlotFileType::pftWmfBmp) global_.FinishedProcessingPlot = true;
    return;
  }
  // The run draws every graph anew (no zoom, the built titles) in the
  // forecaster's presentations and colours: asked once before it writes
  // over the automatic plots' files.
  if (PlotFileType == TMyPlotFileType::pftWMF || PlotFileType == TMyPlotFileType::pftBMP) {
    const char* ext = PlotFileType == TMyPlotFileType::pftWMF ? ".WMF" : ".BMP";
    const std::vector<std::string> files = ownlook() ? graphfiles(ext) : std::vector<std::string>();
    const bool any = std::any_of(files.begin(), files.end(), [](const std::string& f) {
      std::error_code ec;
      return std::filesystem::exists(f, ec);
    });
    if (any && dlgs_.yesno(std::string(ReplaceAutomaticGraphs) + LakeCode3() + "?", Answer::no) != Answer::yes) {
      send(std::string(NotReplaced) + lakedir_ + LakeCode3() + "_*" + ext);
      runhold_.reset();
      return;
    }
  }
  // Saved so endrun can restore the selection; the run itself starts from the first entry.
  SaveDataType = EntryDataType(Controls.DataTypeIndex);
  Controls.DataTypeIndex = 0;
  showselected();
  runactive_ = true;
  timer_.Start(PlotTimerInterval);
}

// Refuses during a run. It picks the lake by its three-letter code, and if none matches the first
// lake stays selected. It returns true even when the run then fails to start.
bool TPltFrame::AutoStep(std::string_view Lake) {
  if (runactive_) return false;
  Controls.LakeIndex = Controls.LakeNames.empty() ? -1 : 0;
  for (int i = 0; inlist(Controls.LakeNames, i); ++i) {
    if (vorneutil::sametextnocase(PaddedLakeNameToLakeName3(Controls.LakeNames[at(i)]), Lake)) {
      Controls.LakeIndex = i;
    }
  }
  // A no-op when that lake is already loaded; otherwise it reloads the lake's list and slots
  // before the run starts.
  CBLakeNameChange();
  BtnAllPlotsClick(TPlotButton::BtnWmfBmp);
  return true;
}

void TPltFrame::PlotTimerTimer() {
  // The timer is stopped before any work, so a slow write cannot be re-entered by the next tick.
  // Each continuing path restarts it.
  timer_.Stop();
  if (!runactive_) return;
  const TDataType dt = EntryDataType(Controls.DataTypeIndex);
  if (dt != TDataType::undefinedDT) {
    send(basin::status::compose(basin::status::Kind::statusbar,
                                "Creating graphics file for " + DataTypeString(dt, lakedir_)));
    bool ok = true;
    switch (PlotFileType) {
      case TMyPlotFileType::pftPrint: ok = sendgraph(TPlotButton::BtnPrintALL); break;
      // WMF and BMP write failures are reported but leave ok true, so the run goes on; only a
      // print failure stops it.
      case TMyPlotFileType::pftWMF: sendgraph(TPlotButton::BtnWmfOne); break;
      case TMyPlotFileType::pftBMP: sendgraph(TPlotButton::BtnBmpOne); break;
      case TMyPlotFileType::pftWmfBmp:
        sendgraph(WmfBmp_WmfDone ? TPlotButton::BtnBmpOne : TPlotButton::BtnWmfOne);
        break;
      default: break;
    }
    // A printer that fails stops the run where it stands.
    if (!ok) {
      runactive_ = false;
      runhold_.reset();
      return;
    }
  }
  // Example: with 3 entries in the combined mode, ticks write WMF files for entries 0, 1 and 2,
  // the pass restarts with WmfBmp_WmfDone set, the next three ticks write BMP files, and endrun
  // follows: 6 files in all.
  if (Controls.DataTypeIndex + 1 < static_cast<int>(Controls.DataTypes.size())) {
    ++Controls.DataTypeIndex;
    showselected();
    timer_.Start(PlotTimerInterval);
    return;
  }
  send(basin::status::compose(basin::status::Kind::statusbar, " "));
  if (PlotFileType == TMyPlotFileType::pftWmfBmp && !WmfBmp_WmfDone) {
    WmfBmp_WmfDone = true;
    Controls.DataTypeIndex = 0;
    showselected();
    timer_.Start(PlotTimerInterval);
    return;
  }
  endrun();
}

void TPltFrame::endrun() {
  runactive_ = false;
  runhold_.reset();
  if (PlotFileType == TMyPlotFileType::pftWmfBmp) global_.FinishedProcessingPlot = true;
  // Restores the saved type's entry, or entry 0 if that type is no longer listed.
  Controls.DataTypeIndex = DataTypeToCBIndex(SaveDataType);
  showselected();
}

void TPltFrame::Splitter1Moved(int LeftWidth) {
  Controls.LeftPaneWidth = LeftWidth;
  Controls.DataTypeWidth = LeftWidth - 10;
  plot_.PlotLeftPaneWidth = LeftWidth;
  // The new width lives only in the settings until they are saved at close.
  global_.SaveCfgAtClose = true;
}

}  // namespace tarv
