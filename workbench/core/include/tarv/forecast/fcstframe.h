// The forecast page (TFcstFrame) as a model: a grid of the lakes that have a
// lake directory in the configuration (check column, lake name, directory,
// control file, status), one button that starts and stops the forecast run,
// and the run itself on the page's forecast worker. The Qt view shows
// TFcstFrameControls and hands every click, key and choice to the handlers
// below; after each handler, and after the worker's end, the page calls its
// host's Changed() and then its context's PageChanged. Start asks the
// context's MayStartRun first.
//
// Rows: one per lake 1..7 whose configured directory is not blank, in lake
// order. When the page is created every row starts as "Y" / "Create file",
// whatever the configuration holds; a configuration handed over later
// (WMNewCfgFile) keeps its choices (FcsDoLake, SimFileSrc). A configuration
// without any lake directory shows one row that says so (NoLakeDirectory)
// and the button "Cannot Process": a row without a directory never runs.
//
// Status texts: the page's status window (EBHidden) feeds EBHiddenChange.
// A text that begins with "~P~", "~D~" or "~E~" (any case) marks the rows of
// the named lake "Processing", "Done" or "Error" and is not logged; every
// other text goes, trimmed, to the page's status sender (the dispatcher,
// where a marker after blanks is dropped).
// A lake still "Processing" when the run has ended reads "Stopped".
//
// Progress: the bar shows the lakes done of the lakes to run; within a
// lake, the progress texts of the run (its scenario-year passes) fill that
// lake's share of the bar and never move it back.
//
// The configuration: the page reads the configuration file into its own
// copy (LocalCfg). A choice on the page stores only the page's own fields
// into GlobalCfgInfo (FcsDoLake, SimFileSrc, FcstColWidths), so unsaved
// changes that other pages made there are kept.
//
// Threads: everything here runs on the GUI thread. The worker takes a
// snapshot of the configuration and the configuration file's name when the
// run starts. Stop writes CANCEL.INT into the lake directory the worker says
// it is running (never the shared DirToRunIn, which others change too), asks
// the worker to stop and returns; the page is restored by the end handler.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/config/cfgfile.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/runtime/guithread.h"
#include "tarv/runtime/page.h"
#include "tarv/common/myglobal.h"
#include "tarv/common/mytypes.h"
#include "tarv/runtime/statuschannel.h"
#include "tarv/runtime/statuswindow.h"
#include "tarv/runtime/windowmessages.h"

namespace tarv {

// What the page hands its worker when a run starts.
struct TFcstRunRequest {
  static constexpr int MaxLakes = 10;
  // The snapshot of the parts of the configuration the run works on: the
  // lake directories and the SIMULATE settings.
  CfgDirectories Dirs;
  CfgSimulate Simulate;
  std::string ConfigFileName;
  // The page's status window: every message of the run goes there.
  std::int32_t EditBoxHandle = 0;
  // The lakes in the order to run: directory, and whether a new SIMULATE
  // file is written first.
  std::int32_t NumLakesToRun = 0;
  IdxArray<CfgPath, 1, MaxLakes> LakeDirs{};
  IdxArray<bool, 1, MaxLakes> MakeSimFiles{};
};

// The forecast worker as the page sees it (the program's runs
// TFcstPrvThread; tests use a fake).
class TFcstWorker {
 public:
  using EndHandler = std::function<void(bool ReturnFlag)>;
  virtual ~TFcstWorker() = default;
  // Starts the run (GUI thread). onend runs on the GUI thread after the
  // run's last status text, with the run's ReturnFlag. False, and nothing
  // started, when the run could not be started.
  virtual bool Start(const TFcstRunRequest& Request, EndHandler onend) = 0;
  // Asks the run to stop at its next check (returns at once).
  virtual void Terminate() = 0;
  // The lake directory the run is working in (as the request named it),
  // empty before its first lake.
  virtual std::string RunningDir() const = 0;
};

// The program's forecast worker: TFcstPrvThread on a worker thread over
// Kelvad1, Kelvad2 and Kelvad3, bound for each run from the program's
// library folder (from LibDir when it is given). The thread takes its
// snapshot of global's configuration and file name when the run starts.
std::unique_ptr<TFcstWorker> FcstPrvThreadWorker(TMyGlobal& Global, GuiThread& gui,
                                                 std::filesystem::path LibDir = {});

// What the page needs of its view: the redraw. Whether a run may start is
// the program's answer (the context's MayStartRun), not the view's.
class TFcstFrameHost {
 public:
  virtual ~TFcstFrameHost() = default;
  // The controls changed: the view redraws them.
  virtual void Changed() {}
};

// One row of the data grid (StringGrid2).
struct TFcstRow {
  std::string Process;      // "Y" or "N"
  std::string LakeName;     // full lake name, trimmed
  std::string Directory;    // lake directory, as the configuration writes it
  std::string ControlFile;  // "Use existing" or "Create file"
  std::string Status;       // " ", "Processing", "Done", "Error" or "Stopped"
  CfgPath Folder;           // the lake directory the run takes (no cell)
  const std::string& Cell(int ACol) const;
  std::string& Cell(int ACol);
};

// The lake-name cell of the one row of a configuration without lake directories.
inline constexpr std::string_view NoLakeDirectory = "No lake directory configured";
// A run with no lake to forecast (none selected has a directory) fails with
// this line, after a line for each lake selected without a directory
// ("<full lake name> is selected for the forecast but has no lake directory
// (<KEY>): it is not forecast.").
inline constexpr std::string_view NoLakeForecast =
    "No lake was forecast: no lake selected for the forecast has a lake directory.";
// A run started with no row marked "Y" fails with this line.
inline constexpr std::string_view NoLakeSelected = "No lake was forecast: no lake is selected for the forecast.";

inline constexpr std::string_view UseExisting = "Use existing";
inline constexpr std::string_view CreateFile = "Create file";
// The status of a lake whose run ended before it was done or had failed.
inline constexpr std::string_view StoppedStatus = "Stopped";

// Header row and header hints of the visible grid, by column.
inline constexpr std::array<std::string_view, 5> FcstColumnTitles = {
    "Process", "Lake Name", "Directory", "Control File", "Status"};
inline constexpr std::array<std::string_view, 5> FcstColumnHints = {
    "Does this lake get processed?", "The lake name", "The directory specified for the lake",
    "Use existing SIMULATE file or create a new one", "Status of processing for this lake"};
// Texts whose width (plus the margin) makes a column when the stored widths
// cannot be used.
inline constexpr std::array<std::string_view, 5> FcstColumnSamples = {
    "Process", "Lake Mich-Huron", "C:\\ForecastDirectory", "Create file", "Processing"};
inline constexpr std::array<int, 5> FcstColumnMargins = {10, 10, 10, 20, 20};

// The page's controls as the view shows them. The visible grid shows the
// header row and then Rows (data row r is visible row r + 1).
struct TFcstFrameControls {
  std::vector<TFcstRow> Rows;
  // BtnDoFcst: "Start Processing" (glyph GOBTN), "Stop Processing"
  // (STOPBTN), "Stopping..." (disabled) as the page's run state is idle,
  // running or stopping; "Cannot Process" (disabled) when idle without a
  // valid configuration.
  std::string BtnCaption = "Start Processing";
  std::string BtnGlyph = "GOBTN";
  bool BtnEnabled = true;
  // Panel1 with the visible grid.
  bool PanelEnabled = true;
  // ComboBox1 over the control-file cell of visible row ComboRow.
  bool ComboVisible = false;
  int ComboRow = 0;
  std::string ComboText;
  std::vector<std::string> ComboItems;
  // Column widths of the visible grid.
  std::array<std::int32_t, 5> ColWidths{};
};

class TFcstFrame final : public TShellPage {
 public:
  static constexpr std::string_view StartCaption = "Start Processing";
  static constexpr std::string_view StopCaption = "Stop Processing";
  static constexpr std::string_view StoppingCaption = "Stopping...";
  static constexpr std::string_view CannotCaption = "Cannot Process";

  // Create: reads the configuration file and builds the rows. The
  // context's messages (may be null) are where the page takes WM_NEWCFGFILE
  // (FcstFrameHandle) and sends the menu and tool-bar requests to
  // MainWindowHandle; its status sender gets every text of the page's
  // window but the lake markers. host may be null.
  TFcstFrame(const PageContext& Ctx, TCfgFile& CfgFile, std::unique_ptr<TFcstWorker> worker,
             TFcstFrameHost* host = nullptr);
  // Destroy: FcstFrameHandle becomes 0; a run still going is stopped.
  ~TFcstFrame() override;
  TFcstFrame(const TFcstFrame&) = delete;
  TFcstFrame& operator=(const TFcstFrame&) = delete;

  const TFcstFrameControls& Controls() const { return c_; }
  const TMyCfgInfo& LocalCfg() const { return LocalCfg_; }
  bool CfgDataIsValid() const { return CfgDataIsValid_; }
  bool ForecastSuccessful() const { return ForecastSuccessful_; }
  RunState State() const { return state_; }
  bool Running() const { return state_ != RunState::idle; }
  // A run is going on or its end handler has not yet returned (it handles
  // events while it reports): the page must not be freed.
  bool Busy() const { return Running() || ending_; }
  std::int32_t Handle() const { return handle_; }
  // The page's status window (EBHidden).
  std::int32_t EditBoxHandle() const { return box_.handle(); }

  // Reads ConfigFileName into LocalCfg and rebuilds the rows; the number of
  // rows, or -1 (one row "No configuration file") when it cannot be read.
  int UpdateLocalCfgInfo();
  // LocalCfg := Cfg and one row per lake 1..7 with a directory, with the
  // configuration's choices; the number of rows.
  int UpdateWithNewCfgInfo(const TMyCfgInfo& Cfg);
  // WM_NEWCFGFILE.
  void WMNewCfgFile();

  // A status text of the page's window (EBHidden's change).
  void EBHiddenChange(const std::string& text);
  // Log line, status-bar text or progress through the page's own window.
  void ChangeViaWin(std::string_view s) { box_.ChangeViaWin(s); }

  // ---- The page in the shell.
  bool WorkerRunning() const override { return Busy(); }
  // Stop, while a run goes on.
  void StopWorker() override;
  bool RunFailed() const override { return !ForecastSuccessful_; }
  // The automatic mode's forecast: the page takes the configuration (every
  // row "Y" / "Create file"), gets WM_NEWCFGFILE by its handle (each row
  // then follows the configuration), and Start is pressed. False when no
  // run was started (no valid configuration, a run going on, or the
  // program lets none start now).
  bool AutoStep(std::string_view Lake) override;

  // ---- Control events (ACol, ARow: cells of the visible grid; data rows
  // from 1).
  // Start when idle (and enabled), Stop while running, nothing while stopping.
  void BtnDoFcstClick();
  // A click on a cell: column 0 toggles the row, column 3 shows the list.
  void GridClick(int ACol, int ARow);
  // The space bar on the current cell; true when the page consumed it.
  bool GridSpace(int ACol, int ARow);
  void ToggleCheckbox(int ACol, int ARow);
  // An item of the list was chosen; leaving the list keeps its text.
  void ComboChoose(std::string_view Item);
  // The list's text changed (before it is left).
  void ComboTextChange(std::string_view Text) {
    if (c_.ComboVisible) c_.ComboText = std::string(Text);
  }
  void ComboExit();
  // The page was resized (the list, when shown, is left first).
  void FrameResize();
  // A mouse button released over the grid, with the columns' widths.
  void GridMouseUp(const std::array<std::int32_t, 5>& Widths);

 private:
  void BuildRows(const CfgDirectories& Dirs, const CfgForecast& Forecast);
  // The one row of a configuration without lake directories.
  void NoLakeRow();
  bool HasLakeRows() const;
  // Logs each lake selected for the forecast that has no lake directory.
  // The number of lakes named.
  int NameLakesWithoutADirectory();
  void SetIdleButton();
  // Start: false when the program lets no run start now.
  bool Start();
  void StartRun();
  void StopRun();
  void FPThreadDone(bool ReturnFlag);
  void MarkLake(char Kind, std::string_view Lake);
  void StorePageFields();
  void SendToMain(int Msg);
  void ShowRows(int n, int result);
  bool IsDataRow(int ARow) const;
  void Changed() {
    if (host_ != nullptr) host_->Changed();
    if (pagechanged_) pagechanged_();
  }

  TMyGlobal& global_;
  // The page's own part of the configuration.
  CfgForecast& forecast_;
  TCfgFile& cfgfile_;
  Dialogs& dialogs_;
  GuiThread& gui_;
  StatusSender status_;
  WindowMessages* messages_;
  RunGate maystartrun_;
  std::function<void()> pagechanged_;
  TFcstFrameHost* host_;
  TFcstFrameControls c_;
  TMyCfgInfo LocalCfg_;
  bool CfgDataIsValid_ = true;
  bool ForecastSuccessful_ = true;
  RunState state_ = RunState::idle;
  bool ending_ = false;
  std::int32_t handle_ = 0;
  // The lakes of the run in progress, those begun, and the share of the
  // progress bar of the lake under way.
  int runlakes_ = 0;
  int lakesbegun_ = 0;
  ProgressSpan lakespan_;

  // Box first, worker after: the worker goes before the window it writes to.
  StatusWindow box_;
  std::unique_ptr<TFcstWorker> worker_;
};

}  // namespace tarv
