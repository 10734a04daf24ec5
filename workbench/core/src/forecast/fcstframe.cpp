/*
 * Drives the forecast page. It keeps a grid with one row per configured lake and lets the user
 * choose which lakes run and whether each makes a new SIMULATE file or uses the existing one. It
 * starts and stops the run on a worker thread and turns the run's status lines into row statuses
 * and a progress bar. The constructor and WMNewCfgFile rebuild the rows from the configuration
 * file. BtnDoFcstClick moves state_ from idle to running to stopping. StartRun builds a
 * TFcstRunRequest from the rows and hands it to the TFcstWorker, whose end handler calls
 * FPThreadDone, which returns the page to idle. Status lines from the run reach EBHiddenChange
 * through box_.
 */
#include "tarv/forecast/fcstframe.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "basin/paths.h"
#include "basin/status.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/lakenames.h"
#include "tarv/common/outsidelibraries.h"
#include "tarv/forecast/fcstprvthread.h"
#include "tarv/forecast/forecastcfg.h"
#include "tarv/runtime/worker.h"
#include "tarv/common/myutils.h"

namespace fs = std::filesystem;
namespace st = basin::status;

namespace tarv {

namespace {

// StopRun writes this text into CANCEL.INT in the running lake's directory.
constexpr std::string_view CancelText = "The user has requested that you STOP!";
constexpr std::string_view InvalidCfg = "Invalid configuration file specified";

// The lake marker a text begins with, before any trimming: 'P', 'D' or 'E';
// 0 for anything else.
char lakemarker(std::string_view text) {
  // Example: "~p~Erie" gives 'P' once the letter is passed through capchar; "~X~Erie", or text
  // shorter than three characters, gives 0.
  if (text.size() < 3 || text[0] != '~' || text[2] != '~') return 0;
  const char c = vorneutil::capchar(text[1]);
  return c == 'P' || c == 'D' || c == 'E' ? c : 0;
}

// Holds the TFcstPrvThread of the latest run and the Worker that runs it.
class PrvThreadWorker final : public TFcstWorker {
 public:
  PrvThreadWorker(TMyGlobal& Global, GuiThread& gui, fs::path LibDir)
      : global_(Global), libdir_(std::move(LibDir)), worker_(gui) {}

  bool Start(const TFcstRunRequest& Request, EndHandler onend) override {
    // Only one run at a time: while one is going, Start refuses.
    if (worker_.running()) return false;
    // The libraries are captured by the thread's lambda, so they stay loaded for as long as the
    // thread runs.
    auto procs = libdir_.empty() ? std::make_shared<OutsideLibraries>() : std::make_shared<OutsideLibraries>(libdir_);
    const std::int32_t h = Request.EditBoxHandle;
    auto t = std::make_shared<TFcstPrvThread>(
        global_, Request.Dirs, Request.Simulate, Request.ConfigFileName,
        [h](const std::string& m) { PostMemoMessage(h, m); }, h, FcstLibraries{*procs, *procs, *procs});
    // The lake arrays are 1-based, and the count is capped at what the thread can hold.
    t->NumLakesToRun = std::min(Request.NumLakesToRun, TFcstPrvThread::MaxLakesToRun);
    for (int k = 1; k <= t->NumLakesToRun; ++k) {
      t->LakeDirs[k] = Request.LakeDirs[k];
      t->MakeSimFiles[k] = Request.MakeSimFiles[k];
    }
    // Kept after the run ends, so RunningDir still answers until the next Start replaces it.
    thread_ = t;
    if (worker_.start([t, procs](const std::atomic<bool>& stop) { RunWorkerThread(*t, stop); },
                      [t, onend = std::move(onend)] { onend(t->ReturnFlag()); })) {
      return true;
    }
    // A thread the system did not give: the run fails with the reason.
    if (!worker_.startfailure().empty()) SendErrorMessage(h, worker_.startfailure());
    return false;
  }
  void Terminate() override { worker_.terminate(); }
  std::string RunningDir() const override { return thread_ ? thread_->RunningDir() : std::string(); }

 private:
  TMyGlobal& global_;
  fs::path libdir_;
  std::shared_ptr<TFcstPrvThread> thread_;
  Worker worker_;  // after the thread: it ends first
};

}  // namespace

std::unique_ptr<TFcstWorker> FcstPrvThreadWorker(TMyGlobal& Global, GuiThread& gui, fs::path LibDir) {
  return std::make_unique<PrvThreadWorker>(Global, gui, std::move(LibDir));
}

// Column 4 and any higher index map to Status.
const std::string& TFcstRow::Cell(int ACol) const {
  switch (ACol) {
    case 0: return Process;
    case 1: return LakeName;
    case 2: return Directory;
    case 3: return ControlFile;
    default: return Status;
  }
}

std::string& TFcstRow::Cell(int ACol) {
  // Shares the const version's mapping, so the two overloads cannot drift apart.
  return const_cast<std::string&>(static_cast<const TFcstRow&>(*this).Cell(ACol));
}

TFcstFrame::TFcstFrame(const PageContext& Ctx, TCfgFile& CfgFile, std::unique_ptr<TFcstWorker> worker,
                       TFcstFrameHost* host)
    : global_(Ctx.Global),
      forecast_(Ctx.Global.GlobalCfgInfo.Forecast),
      cfgfile_(CfgFile),
      dialogs_(Ctx.Dlgs),
      gui_(Ctx.Gui),
      status_(Ctx.Status),
      messages_(Ctx.Messages),
      maystartrun_(Ctx.MayStartRun),
      pagechanged_(Ctx.PageChanged),
      host_(host),
      box_(Ctx.Gui, Ctx.Dlgs, [this](const std::string& t) { EBHiddenChange(t); }),
      worker_(std::move(worker)) {
  c_.ColWidths = forecast_.FcstColWidths;
  CfgDataIsValid_ = true;
  // UpdateLocalCfgInfo gives -1 when the configuration cannot be read, and otherwise the number of
  // lake rows.
  int n = UpdateLocalCfgInfo();
  if (n == -1) {
    CfgDataIsValid_ = false;
    ChangeViaWin(InvalidCfg);
  }
  if (n == 0) NoLakeRow();
  if (CfgDataIsValid_) {
    // On first show, every row with a directory starts selected with CreateFile, whatever
    // FcsDoLake and SimFileSrc gave in BuildRows.
    for (TFcstRow& r : c_.Rows) {
      if (r.Directory.empty()) continue;
      r.Process = "Y";
      r.ControlFile = std::string(CreateFile);
      r.Status = " ";
    }
  }
  SetIdleButton();
  ForecastSuccessful_ = true;
  // The page answers WMNewCfgFile for its handle until the destructor removes it.
  if (messages_ != nullptr) handle_ = messages_->addpage(global_.FcstFrameHandle, [this] { WMNewCfgFile(); });
}

TFcstFrame::~TFcstFrame() {
  host_ = nullptr;  // the view goes first
  if (messages_ != nullptr) messages_->removepage(global_.FcstFrameHandle, handle_);
  // A run still going is stopped by the worker's destructor (its end handler
  // no longer runs): the run counts as ended.
  worker_.reset();
  // FPThreadDone will not run for a run cut short here, so the flag it would have set is set here.
  if (Running()) global_.FinishedProcessingFcst = true;
}

// ---- Rows -------------------------------------------------------------------------

void TFcstFrame::BuildRows(const CfgDirectories& Dirs, const CfgForecast& Forecast) {
  c_.Rows.clear();
  // Lakes are numbered 1 to 7. A lake without a directory gets no row, so row positions and lake
  // numbers can differ.
  for (int i = 1; i <= 7; ++i) {
    const CfgPath& dir = Dirs.LakeDirs[i];
    if (dir.empty()) continue;
    TFcstRow r;
    r.Process = Forecast.FcsDoLake[i] ? "Y" : "N";
    r.LakeName = vorneutil::stripped(FullLakeName[static_cast<std::size_t>(i)]);
    r.Directory = dir.Text();
    r.Folder = dir;
    // UseExisting is shown only when SimFileSrc matches it without regard to case; any other text
    // shows CreateFile.
    r.ControlFile = std::string(vorneutil::sametextnocase(Forecast.SimFileSrc[i], UseExisting) ? UseExisting
                                                                                       : CreateFile);
    r.Status = " ";
    c_.Rows.push_back(std::move(r));
  }
}

int TFcstFrame::UpdateWithNewCfgInfo(const TMyCfgInfo& Cfg) {
  LocalCfg_ = Cfg;
  BuildRows(LocalCfg_.Dirs, LocalCfg_.Forecast);
  return static_cast<int>(c_.Rows.size());
}

int TFcstFrame::UpdateLocalCfgInfo() {
  // The file is read into a copy, so a failed read leaves LocalCfg_ as it was.
  TMyCfgInfo cfg = LocalCfg_;
  if (!cfgfile_.ReadCfgFile(global_.ConfigFileName, cfg)) {
    // A single placeholder row with no directory: it cannot be toggled or chosen.
    c_.Rows.assign(1, TFcstRow{});
    c_.Rows[0].LakeName = "No configuration file";
    return -1;
  }
  return UpdateWithNewCfgInfo(cfg);
}

void TFcstFrame::NoLakeRow() {
  c_.Rows.assign(1, TFcstRow{});
  c_.Rows[0].LakeName = std::string(NoLakeDirectory);
}

bool TFcstFrame::HasLakeRows() const {
  return std::any_of(c_.Rows.begin(), c_.Rows.end(), [](const TFcstRow& r) { return !r.Directory.empty(); });
}

// Counts the lakes that are selected in FcsDoLake but have no directory, logging each one under
// its key. ForecastCfgKeys is 0-based, hence i - 1.
int TFcstFrame::NameLakesWithoutADirectory() {
  int named = 0;
  for (int i = 1; i <= 7; ++i) {
    if (!LocalCfg_.Forecast.FcsDoLake[i] || !LocalCfg_.Dirs.LakeDirs[i].empty()) continue;
    ChangeViaWin(std::string(vorneutil::stripped(FullLakeName[static_cast<std::size_t>(i)])) +
                 " is selected for the forecast but has no lake directory (" +
                 std::string(ForecastCfgKeys[static_cast<std::size_t>(i - 1)]) + "): it is not forecast.");
    ++named;
  }
  return named;
}

void TFcstFrame::SetIdleButton() {
  // A run needs a lake directory: a row without one never runs.
  const bool runnable = CfgDataIsValid_ && HasLakeRows();
  c_.BtnCaption = std::string(runnable ? StartCaption : CannotCaption);
  c_.BtnGlyph = "GOBTN";
  c_.BtnEnabled = runnable;
}

void TFcstFrame::WMNewCfgFile() {
  CfgDataIsValid_ = true;
  const int n = UpdateLocalCfgInfo();
  if (n == -1) {
    CfgDataIsValid_ = false;
    ChangeViaWin(InvalidCfg);
    // The placeholder row stays as the only row, without directory or control file, so clicks on
    // it are ignored.
    c_.Rows.resize(1);
    c_.Rows[0].Directory.clear();
    c_.Rows[0].ControlFile.clear();
  } else if (n == 0) {
    NoLakeRow();
  }
  // While a run is going the button keeps its run state: the run can still
  // be stopped, and the end of the run sets the button from the new state.
  if (!Running()) SetIdleButton();
  Changed();
}

bool TFcstFrame::IsDataRow(int ARow) const {
  // Row 0 is the grid's header, so data row ARow is c_.Rows[ARow - 1].
  return ARow >= 1 && ARow <= static_cast<int>(c_.Rows.size());
}

// ---- Status texts ------------------------------------------------------------------

void TFcstFrame::EBHiddenChange(const std::string& text) {
  if (Running() && lakemarker(text) == 'P' && runlakes_ > 0) {
    // The next lake's share of the bar.
    const int k = std::min(lakesbegun_++, runlakes_ - 1);
    lakespan_ = ProgressSpan(k * 100 / runlakes_, (k + 1) * 100 / runlakes_);
    if (status_) status_(basin::status::compose(basin::status::Kind::progress, std::to_string(lakespan_.Lo())));
  } else if (Running() && lakemarker(text) == 'D') {
    // A finished lake sets the bar to the top of its span.
    if (status_) status_(basin::status::compose(basin::status::Kind::progress, std::to_string(lakespan_.Hi())));
  }
  if (lakemarker(text) != 0) {
    // forecaststatus calls back once per lake it reads from the text. Any kind other than
    // processing or done marks the lake 'E'.
    forecaststatus(
        text,
        [this](basin::status::Kind kind, std::string_view lake) {
          const char k = kind == basin::status::Kind::lakeprocessing ? 'P'
                         : kind == basin::status::Kind::lakedone     ? 'D'
                                                                     : 'E';
          MarkLake(k, trimmedstatus(lake));
        },
        status_);
    return;
  }
  if (Running()) {
    // While running, the other percentages are scaled into the current lake's span. A text for
    // which Scaled gives nothing is dropped.
    if (const std::optional<std::string> t = lakespan_.Scaled(trimmedstatus(text))) {
      if (status_) status_(*t);
    }
    return;
  }
  // When idle, the trimmed text goes out unscaled.
  if (status_) status_(std::string(trimmedstatus(text)));
}

void TFcstFrame::MarkLake(char Kind, std::string_view Lake) {
  const char* status = Kind == 'P' ? "Processing" : Kind == 'D' ? "Done" : "Error";
  // Matches the short name over all eight entries of LakeName10, then marks every row that carries
  // the matching full name.
  for (int l = 1; l <= 8; ++l) {
    if (!vorneutil::sametextnocase(vorneutil::stripped(LakeName10[static_cast<std::size_t>(l)]), Lake)) continue;
    const std::string full(vorneutil::stripped(FullLakeName[static_cast<std::size_t>(l)]));
    for (TFcstRow& r : c_.Rows) {
      if (r.LakeName == full) r.Status = status;
    }
  }
  Changed();
}

// ---- Choices --------------------------------------------------------------------------

void TFcstFrame::StorePageFields() {
  // Writes the page's choices back into the shared forecast settings, together with the column
  // widths.
  for (int i = 1; i <= 7; ++i) {
    forecast_.FcsDoLake[i] = LocalCfg_.Forecast.FcsDoLake[i];
    forecast_.SimFileSrc[i] = LocalCfg_.Forecast.SimFileSrc[i];
  }
  forecast_.FcstColWidths = c_.ColWidths;
}

void TFcstFrame::ToggleCheckbox(int ACol, int ARow) {
  // Only column 0 of a data row with a directory toggles, and only when idle with a valid
  // configuration.
  if (ACol != 0 || !IsDataRow(ARow) || Running() || !CfgDataIsValid_) return;
  if (c_.Rows[static_cast<std::size_t>(ARow - 1)].Directory.empty()) return;
  TFcstRow& r = c_.Rows[static_cast<std::size_t>(ARow - 1)];
  r.Process = r.Process == "Y" ? "N" : "Y";
  const int lake = TrimmedLakeNameToLakeNum(r.LakeName);
  // Only lake numbers 1 to 7 are written back; a name TrimmedLakeNameToLakeNum does not know
  // changes the row alone.
  if (lake >= 1 && lake <= 7) LocalCfg_.Forecast.FcsDoLake[lake] = r.Process == "Y";
  StorePageFields();
  Changed();
}

void TFcstFrame::GridClick(int ACol, int ARow) {
  if (!IsDataRow(ARow) || Running() || !CfgDataIsValid_) return;
  if (c_.Rows[static_cast<std::size_t>(ARow - 1)].Directory.empty()) return;
  if (ACol == 0) {
    ToggleCheckbox(ACol, ARow);
  } else if (ACol == 3) {
    c_.ComboVisible = true;
    c_.ComboRow = ARow;
    // The combo offers the two choices; ComboChoose or ComboExit closes it and commits.
    c_.ComboItems = {std::string(UseExisting), std::string(CreateFile)};
    c_.ComboText = c_.Rows[static_cast<std::size_t>(ARow - 1)].ControlFile;
    Changed();
  }
}

bool TFcstFrame::GridSpace(int ACol, int ARow) {
  // For column 0 the key counts as handled even when ToggleCheckbox refuses.
  if (ACol != 0) return false;
  ToggleCheckbox(ACol, ARow);
  return true;
}

void TFcstFrame::ComboChoose(std::string_view Item) {
  if (!c_.ComboVisible) return;
  if (IsDataRow(c_.ComboRow)) {
    TFcstRow& r = c_.Rows[static_cast<std::size_t>(c_.ComboRow - 1)];
    r.ControlFile = std::string(Item);
    const int lake = TrimmedLakeNameToLakeNum(r.LakeName);
    if (lake >= 1 && lake <= 7) LocalCfg_.Forecast.SimFileSrc[lake] = std::string(Item);
    StorePageFields();
  }
  // The combo closes even when its row is no longer a data row, for example after the rows were
  // rebuilt.
  c_.ComboVisible = false;
  c_.ComboItems.clear();
  c_.ComboRow = 0;
  Changed();
}

void TFcstFrame::ComboExit() {
  if (!c_.ComboVisible) return;
  const std::string text = c_.ComboText;
  // Leaving the combo commits whatever text it shows, as if it had been chosen.
  ComboChoose(text);
}

void TFcstFrame::FrameResize() { ComboExit(); }

void TFcstFrame::GridMouseUp(const std::array<std::int32_t, 5>& Widths) {
  c_.ColWidths = Widths;
  forecast_.FcstColWidths = Widths;
}

// ---- The run ----------------------------------------------------------------------------

void TFcstFrame::SendToMain(int Msg) {
  // Sent to the main window with wParam 0 and lParam 1.
  if (messages_ != nullptr) messages_->SendMessage(global_.MainWindowHandle, Msg, 0, 1);
}

void TFcstFrame::BtnDoFcstClick() {
  switch (state_) {
    case RunState::idle:
      // A click while stopping is ignored, and one while idle starts a run only when the button is
      // enabled.
      if (c_.BtnEnabled) Start();
      break;
    case RunState::running: StopRun(); break;
    case RunState::stopping: break;
  }
}

bool TFcstFrame::Start() {
  // When MayStartRun refuses, nothing changes and false is returned.
  if (!MayStartRun(maystartrun_, TMyActiveWindow::AWForecast)) return false;
  StartRun();
  return true;
}

void TFcstFrame::StopWorker() {
  if (state_ == RunState::running) StopRun();
}

// Unattended start: rereads the configuration, sends WM_NEWCFGFILE to the page itself so that
// WMNewCfgFile runs, and lets the GUI handle events between steps before it starts.
bool TFcstFrame::AutoStep(std::string_view) {
  if (state_ != RunState::idle) return false;
  UpdateLocalCfgInfo();
  Changed();
  gui_.processevents();
  if (messages_ != nullptr && global_.FcstFrameHandle != 0) {
    messages_->SendMessage(global_.FcstFrameHandle, WM_NEWCFGFILE, 0, 1);
  }
  gui_.processevents();
  if (!c_.BtnEnabled) {
    // Nothing can run: the log says why (an unreadable configuration has
    // said so already).
    if (CfgDataIsValid_) {
      NameLakesWithoutADirectory();
      ChangeViaWin(NoLakeForecast);
    }
    return false;
  }
  const bool started = Start();
  Changed();
  gui_.processevents();
  return started;
}

// The page is switched to running before the request is built. Every way out below goes through
// FPThreadDone, so the page always returns to idle.
void TFcstFrame::StartRun() {
  ComboExit();
  state_ = RunState::running;
  c_.BtnCaption = std::string(StopCaption);
  c_.BtnGlyph = "STOPBTN";
  global_.FinishedProcessingFcst = false;
  ChangeViaWin(st::compose(st::Kind::statusbar, "Running selected forecasts..."));
  // The thread's memo messages are posted to this handle, which is how they reach EBHiddenChange.
  global_.EditBoxHandle = box_.handle();
  for (TFcstRow& r : c_.Rows) r.Status = " ";
  c_.PanelEnabled = false;
  Changed();
  SendToMain(WM_DISABLEMENU);
  SendToMain(WM_DISABLETOOLBAR);
  gui_.processevents();

  TFcstRunRequest request;
  request.Dirs = global_.GlobalCfgInfo.Dirs;
  request.Simulate = global_.GlobalCfgInfo.Simulate;
  request.ConfigFileName = global_.ConfigFileName;
  request.EditBoxHandle = box_.handle();
  bool selected = false;
  for (const TFcstRow& r : c_.Rows) {
    // A row counts as selected when Process is "Y" in any case. A selected row without a directory
    // makes selected true but is not run.
    if (!vorneutil::sametextnocase(r.Process, "Y")) continue;
    selected = true;
    if (r.Directory.empty()) continue;
    if (request.NumLakesToRun >= TFcstRunRequest::MaxLakes) break;
    const int k = ++request.NumLakesToRun;
    request.LakeDirs[k] = r.Folder;
    // A new SIMULATE file is made unless the row says UseExisting and a SIMULATE file exists in
    // the lake folder.
    request.MakeSimFiles[k] =
        !(r.ControlFile == UseExisting && basin::paths::isfile(r.Folder.In("SIMULATE").string()));
  }
  // A lake asked for that cannot run is named; a run with no lake to
  // forecast is no success.
  if (NameLakesWithoutADirectory() > 0) selected = true;
  if (request.NumLakesToRun == 0) {
    // "Selected but nothing can run" and "nothing selected" get different messages.
    ChangeViaWin(selected ? NoLakeForecast : NoLakeSelected);
    FPThreadDone(false);
    return;
  }
  runlakes_ = request.NumLakesToRun;
  lakesbegun_ = 0;
  // The first span, before any lake reports: with 4 lakes it is 0–25.
  lakespan_ = ProgressSpan(0, runlakes_ > 0 ? 100 / runlakes_ : 100);
  const bool started =
      worker_ != nullptr && worker_->Start(request, [this](bool ReturnFlag) { FPThreadDone(ReturnFlag); });
  if (!started) {
    FPThreadDone(false);
    return;
  }
  gui_.processevents();
}

void TFcstFrame::StopRun() {
  state_ = RunState::stopping;
  c_.BtnCaption = std::string(StoppingCaption);
  c_.BtnEnabled = false;
  Changed();
  const std::string dir(worker_ != nullptr ? vorneutil::stripped(worker_->RunningDir()) : std::string_view());
  if (!dir.empty()) {
    // Example: the running directory "/data/erie/" gives "/data/erie/CANCEL.INT".
    const fs::path cancel = fs::path(basin::paths::posix(StripTrailingSlash(dir))) / "CANCEL.INT";
    if (!basin::paths::replacefile(cancel, std::string(CancelText) + "\r\n")) {
      ChangeViaWin("Could not write " + cancel.string() + "; the forecast is asked to stop all the same.");
    }
  }
  if (worker_ != nullptr) worker_->Terminate();
  // A stopped run counts as unsuccessful even when its end handler later reports true.
  ForecastSuccessful_ = false;
  Changed();
}

void TFcstFrame::FPThreadDone(bool ReturnFlag) {
  // ending_ is true for exactly as long as this method runs, and it is reset on every way out by
  // the destructor.
  struct Ending {
    bool& flag;
    explicit Ending(bool& f) : flag(f) { flag = true; }
    ~Ending() { flag = false; }
  } ending(ending_);
  // The state is set to idle first, so the Running checks made below and during event processing
  // see the run as ended.
  state_ = RunState::idle;
  gui_.processevents();
  for (TFcstRow& r : c_.Rows) {
    // Rows still marked Processing when the run ends show StoppedStatus.
    if (r.Status == "Processing") r.Status = std::string(StoppedStatus);
  }
  ChangeViaWin(st::compose(st::Kind::progress, "0"));
  if (ReturnFlag) {
    ChangeViaWin("Forecast programs finished.");
  } else {
    ChangeViaWin("Forecast programs interrupted.");
    ForecastSuccessful_ = false;
  }
  gui_.processevents();
  SetIdleButton();
  c_.PanelEnabled = true;
  Changed();
  SendToMain(WM_ENABLEMENU);
  SendToMain(WM_ENABLETOOLBAR);
  ChangeViaWin(st::compose(st::Kind::statusbar, "Select lake(s) to process"));
  gui_.processevents();
  // Set last, after the page, menu and toolbar are restored.
  global_.FinishedProcessingFcst = true;
  Changed();
}

}  // namespace tarv
