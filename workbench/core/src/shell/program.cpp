#include "tarv/shell/program.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include "basin/paths.h"
#include "tarv/common/runcosts.h"
#include "tarv/shell/closerules.h"
#include "tarv/station/stationframe.h"

namespace fs = std::filesystem;

namespace tarv {

std::string ProgramWindow::LogLine(std::string_view Line) const {
  std::string l(Line);
  for (char& c : l) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return l;
}

Program::Program(ProgramUi Ui, SettingsStore Store)
    : window_(Ui.Window),
      gui_(Ui.Gui),
      later_(Ui.Later),
      pages_(std::move(Ui.Pages)),
      store_(std::move(Store)) {
  handle_ = messages_.add([](int, std::intptr_t, std::intptr_t) {});
  const auto log = [this](std::string_view line) { dialoglogline(line); };
  dialogs_ = Ui.MakeDialogs ? Ui.MakeDialogs(log) : std::make_unique<LoggedDialogs>(log);
  dispatcher_ = std::make_unique<StatusDispatcher>(*this, *dialogs_, &gui_);
  TCfgFileEnv env;
  env.ScreenWidth = Ui.ScreenWidth;
  env.ScreenHeight = Ui.ScreenHeight;
  env.StatusMessage = [this](const std::string& t) {
    // Nobody may see the log of an automatic run before logfile.txt is
    // open (a run that closes at once never opens it).
    if (stderruntillog_) {
      std::fprintf(stderr, "%s\n", t.c_str());
      std::fflush(stderr);
    }
    dispatcher_->EBHiddenChange(t);
  };
  env.ErrorDialog = [this](const std::string& t) { dialogs_->error(t); };
  cfgfile_ = std::make_unique<TCfgFile>(env);
}

Program::~Program() {
  // The chain first (it drives the pages), then the pages: each waits for
  // a worker of its own that still runs.
  autorun_.reset();
  autopages_.reset();
  shell_.reset();
  messages_.remove(handle_);
}

// ---- Start --------------------------------------------------------------------------------------

bool Program::Start(const std::vector<std::string>& Args, const fs::path& Cwd, bool HasDisplay) {
  global_.MainWindowHandle = handle_;
  global_.FcstFrameHandle = 0;
  global_.StnFrameHandle = 0;
  const bool autorun = ParseCommandLine(Args, Cwd).AutoRun();
  // Nobody answers the dialogs of an automatic run without a display: each
  // is logged and answered by default.
  if (!noninteractive() && unattended(autorun, HasDisplay)) {
    dialogs_ = std::make_unique<LoggedDialogs>([this](std::string_view line) { dialoglogline(line); });
    dispatcher_ = std::make_unique<StatusDispatcher>(*this, *dialogs_, &gui_);
  }
  stderruntillog_ = autorun;
  // Relative folders and files of the configuration are taken from the
  // folder the program started in, wherever the workers go since.
  std::error_code ec;
  global_.StartFolder = Cwd.empty() ? fs::current_path(ec) : Cwd;
  cfgfile_->SetStartFolder(global_.StartFolder);
  startup_ = StartUp(global_, *cfgfile_, store_, *dialogs_, Args, Cwd);
  shell_ = std::make_unique<TPageShell>(
      global_, *dialogs_, [this](TMyActiveWindow Kind) { return MakePage(pages_, Kind, *this); },
      [this](const std::string& line) { appendlogline(line); });
  const auto closeatonce = [this] {
    window_.Hide();
    later_.After(CloseAtOnceMs, [this] { window_.RequestClose(); });
  };
  // An automatic run writes into its tree from the start: no other run may
  // then, and none may be writing in it now; a tree that cannot be locked
  // is not written either. The folders its station step makes are made
  // first, so that the lock holds them too; a run refused takes them back.
  TStationRunFolders folders;
  TMadeFolders made;
  if (AutoRun() && !startup_.CloseAtOnce && startup_.Cmd.AutoStn) {
    folders = StationRunFolders(global_.GlobalCfgInfo.Station, global_.GlobalCfgInfo.Ftp);
    made = MakeStationRunFolders(folders);
  }
  if (AutoRun() && !startup_.CloseAtOnce && !taketreelock({}, true, startup_.Cmd.AutoStn)) {
    RemoveMadeFolders(made);
    treebusy_ = true;
    closeatonce();
    return false;
  }
  if (made.Destination) dialogs_->message(NewDirectoryMessage(folders.Destination));
  // An automatic run's log goes to logfile.txt as it grows, or to standard
  // error when that cannot be made.
  if (AutoRun() && !startup_.CloseAtOnce) {
    if (OpenLogFile(global_, store_, logfile_)) {
      stderruntillog_ = false;
      logchanged();
    } else {
      // What the log holds so far is on standard error already (the
      // configuration's messages, the dialogs nobody answers) or was shown.
      log_.Taken(TLogLines::File);
      logfilefailed();
    }
  }
  if (startup_.CloseAtOnce) {
    closeatonce();
    return false;
  }
  return true;
}

void Program::ShowPlaced() {
  window_.Place(PlacementFromCfg(global_.GlobalCfgInfo.Window));
  LoadPage(global_.GlobalCfgInfo.Window.MainActiveWindow);
  if (!AutoRun()) return;
  autopages_ = std::make_unique<TShellAutoPages>(
      global_, *shell_, gui_, [this](TMyActiveWindow Kind) { return OpenPage(Kind); },
      [this] { window_.RequestClose(); });
  autorun_ = std::make_unique<TAutoRun>(global_, *autopages_, *dialogs_, startup_);
  later_.After(autoruninterval(), [this] { autoruntick(); });
}

int Program::ExitCode() const {
  if (!AutoRun()) return 0;
  return autorun_ ? autorun_->ExitCode() : 1;
}

void Program::autoruntick() {
  // The chain ends with the program.
  if (closed_) return;
  if (autorun_->Tick() == TAutoRun::TickResult::closing) {
    later_.After(autocloseinterval(), [this] { autoclosetick(); });
  } else {
    later_.After(autoruninterval(), [this] { autoruntick(); });
  }
}

void Program::autoclosetick() {
  if (closed_) return;
  if (!autorun_->CloseTick()) later_.After(autocloseinterval(), [this] { autoclosetick(); });
}

PageContext Program::Context(TMyGlobal& Global) {
  return {Global,
          *dialogs_,
          gui_,
          [this](const std::string& t) { dispatcher_->EBHiddenChange(t); },
          &messages_,
          [this](const fs::path& Also) { return HoldTree(Also); },
          [this](TMyActiveWindow Kind) { return MayStartWorker(Kind); },
          [this] { PageChanged(); },
          this,
          [this] { return Started() && shell_->AnyRunGoingOn(); }};
}

// ---- Pages --------------------------------------------------------------------------------------

void Program::LoadPage(TMyActiveWindow Kind) {
  if (!Started()) return;
  shell_->Load(Kind);
  window_.PageOpened(Kind);
  // A page kept out of sight goes once its run has ended.
  PageChanged();
}

TShellPage* Program::OpenPage(TMyActiveWindow Kind) {
  LoadPage(Kind);
  return Started() ? shell_->Page(Kind) : nullptr;
}

void Program::HandOverCfg() {
  if (!Started()) return;
  if (global_.FcstFrameHandle != 0) messages_.SendMessage(global_.FcstFrameHandle, WM_NEWCFGFILE, 0, 1);
  if (global_.StnFrameHandle != 0) messages_.SendMessage(global_.StnFrameHandle, WM_NEWCFGFILE, 0, 1);
  shell_->NewCfgInfo();
  gui_.processevents();
}

bool Program::MayStartWorker(TMyActiveWindow Kind) {
  if (!Started()) return true;
  if (closepending_) return false;
  if (!shell_->MayStartWorker(Kind)) return false;
  // An automatic run holds its tree from its start: what it holds stays
  // held, and a folder the page made for this run (its station folders)
  // joins it.
  return taketreelock({}, true, Kind == TMyActiveWindow::AWStation);
}

bool Program::taketreelock(const TTreeFolder& Also, bool WholeTree, bool StationRun) {
  std::vector<TTreeFolder> folders;
  if (WholeTree) folders = TreeFolders(ConfigFolder(global_.ConfigFileName, store_), global_.GlobalCfgInfo, StationRun);
  if (!Also.Name.empty()) folders.push_back(Also);
  const bool writing = AutoRun() || treeholds_ > 0 || (Started() && shell_->AnyWorkerRunning());
  TTreeRefusal refusal;
  if (treelock_.Take(folders, refusal, writing)) return true;
  dialogs_->message(refusal.Message());
  return false;
}

namespace {

class ProgramTreeHold final : public TreeHold {
 public:
  explicit ProgramTreeHold(std::function<void()> Ended) : ended_(std::move(Ended)) {}
  ~ProgramTreeHold() override { ended_(); }
  ProgramTreeHold(const ProgramTreeHold&) = delete;
  ProgramTreeHold& operator=(const ProgramTreeHold&) = delete;

 private:
  std::function<void()> ended_;
};

}  // namespace

std::unique_ptr<TreeHold> Program::hold(const fs::path& Also, bool WholeTree) {
  if (!taketreelock({Also}, WholeTree)) return nullptr;
  ++treeholds_;
  return std::make_unique<ProgramTreeHold>([this] { treeholdended(); });
}

std::unique_ptr<TreeHold> Program::HoldTree(const fs::path& Also) { return hold(Also, true); }

std::unique_ptr<TreeHold> Program::HoldFolder(const fs::path& Folder) { return hold(Folder, false); }

void Program::treeholdended() {
  --treeholds_;
  releaseidletree();
}

void Program::releaseidletree() {
  // An interactive run holds its tree only while a worker or a hold writes
  // in it; while the pages go (the shell is no more) no worker runs.
  if (!AutoRun() && treeholds_ == 0 && !(Started() && shell_->AnyWorkerRunning())) treelock_.Release();
}

void Program::PageChanged() {
  if (!Started() || reapqueued_) return;
  // Never from inside the page's own handler: after it, on the event loop.
  reapqueued_ = true;
  later_.After(0, [this] { reap(); });
}

void Program::reap() {
  reapqueued_ = false;
  if (!Started()) return;
  shell_->Reap();
  releaseidletree();
  if (closepending_ && !shell_->AnyWorkerRunning()) {
    closepending_ = false;
    window_.RequestClose();
    return;
  }
  // While a page is kept out of sight or the close waits, look again a
  // little later: this look may have come while an end handler was still
  // on the stack (it handles events while it reports).
  const std::size_t shown = shell_->Page(shell_->ActiveWin()) != nullptr ? 1 : 0;
  if ((closepending_ || shell_->OpenPages() > shown) && !pollqueued_) {
    pollqueued_ = true;
    later_.After(50, [this] {
      pollqueued_ = false;
      reap();
    });
  }
}

// ---- Close --------------------------------------------------------------------------------------

bool Program::CloseQuery() {
  if (!Started() || closed_) return true;
  if (startup_.CloseAtOnce || treebusy_) {
    // Nothing to write: the start found no configuration, or another run
    // writes in its tree.
    formclose();
    return true;
  }
  switch (CloseQueryAction(AutoRun(), global_.OkToClose, shell_->AnyWorkerRunning())) {
    case TCloseAction::Refuse: dialogs_->message(CloseIsDangerousMessage); return false;
    case TCloseAction::StopAndWait:
      // The workers are asked to stop; their end handlers still run (the
      // event loop goes on), and the close comes back when the last has ended.
      closepending_ = true;
      shell_->StopWorkers();
      return false;
    case TCloseAction::Close: break;
  }
  // Each open page hands its settings to the configuration.
  shell_->ExitPages();
  formclose();
  return true;
}

void Program::formclose() {
  if (treebusy_) {
    // Nothing of the other run's tree is touched: no log, no configuration.
    closed_ = true;
    if (onclosed_) onclosed_();
    return;
  }
  // Without a configuration nothing ran: the last run's log stays. A log
  // that went to standard error is tried once more whole.
  if (AutoRun() && !startup_.CloseAtOnce) {
    if (logfile_.IsOpen() && !logfile_.Write(log_)) logfilefailed();
    if (logonstderr_) WriteLogFile(global_, store_, log_.Lines());
  }
  logfile_.Close();
  if (global_.SaveCfgAtClose) {
    StorePlacement(global_.GlobalCfgInfo.Window, window_.Placement(), shell_->ActiveWin());
    gui_.processevents();
  }
  shell_->CloseAll();
  // The configuration goes back into its tree only while no other run
  // writes there (an automatic run holds its tree from the start).
  const bool writescfg = global_.SaveCfgAtClose && !global_.ConfigFileName.empty();
  const fs::path cfgfolder = ConfigFolder(global_.ConfigFileName, store_);
  // The user's configuration folder may not exist yet: it is made before
  // its lock, which then holds it (never made once the lock is taken).
  std::error_code ec;
  if (writescfg && !AutoRun() && !cfgfolder.empty()) fs::create_directories(cfgfolder, ec);
  const bool treeheld =
      !writescfg || AutoRun() || taketreelock({cfgfolder, fs::is_directory(cfgfolder, ec)}, false);
  SaveAtClose(global_, *cfgfile_, store_, treeheld);
  // Nothing more is written: the tree is free.
  treelock_.Release();
  closed_ = true;
  if (onclosed_) onclosed_();
}

// ---- Log and layout -----------------------------------------------------------------------------

void Program::ClearLog() {
  log_.Clear();
  logchanged();
}

fs::path Program::LogPdfFile() const { return tarv::LogPdfFile(global_.ConfigFileName, store_); }

bool Program::WriteLogPdf(const PdfPainter& Paint) {
  const fs::path file = LogPdfFile();
  // The PDF file goes into the configuration's folder, while no other run
  // writes there.
  const std::unique_ptr<TreeHold> hold = HoldFolder(file.parent_path());
  if (!hold) return false;
  const std::optional<std::string> pdf = Paint ? Paint(LogLines()) : std::nullopt;
  if (!pdf || file.empty() || !basin::paths::replacefile(file, *pdf)) {
    dialogs_->error("The log could not be written to PDF file: " + file.string());
    return false;
  }
  appendlogline("No printer found; log written to PDF file: " + file.string());
  return true;
}

std::int32_t Program::SplitterMoved(std::int32_t PanelHeight) { return Splitter1Moved(global_, PanelHeight); }

void Program::appendlogline(std::string_view line) {
  log_.Append(window_.LogLine(line));
  logchanged();
}

void Program::dialoglogline(std::string_view line) {
  log_.Append(window_.LogLine(line));
  // Dialogs that nobody answers write their lines to standard error
  // themselves.
  if (logonstderr_ && dynamic_cast<const LoggedDialogs*>(dialogs_.get()) != nullptr) log_.Taken(TLogLines::File);
  logchanged();
}

void Program::replacelastlogline(std::string_view line) {
  log_.ReplaceLast(window_.LogLine(line));
  logchanged();
}

void Program::deletelastlogline() {
  log_.DeleteLast();
  logchanged();
}

void Program::printlog() {
  const std::vector<std::string>& lines = log_.Lines();
  for (std::size_t i = log_.Unchanged(TLogLines::File); i < lines.size(); ++i) {
    std::fprintf(stderr, "%s\n", lines[i].c_str());
  }
  std::fflush(stderr);
  log_.Taken(TLogLines::File);
}

void Program::logfilefailed() {
  const std::string why = logfile_.Problem().empty() ? "it has no folder" : logfile_.Problem();
  logfile_.Close();
  logonstderr_ = true;
  stderruntillog_ = false;
  // The lines the file lacks, then why.
  printlog();
  appendlogline(LogFileProblemMessage(global_.LogFileName, why));
}

void Program::setprogress(int position) {
  progress_ = position;
  logchanged();
}

void Program::setstatustext(std::string_view text) {
  status_ = std::string(text);
  logchanged();
}

void Program::setcaption(std::string_view caption) { window_.SetCaption(caption); }

void Program::logchanged() {
  // A log that logfile.txt cannot take goes to standard error as it grows.
  if (logonstderr_) printlog();
  if (logsyncqueued_) return;
  logsyncqueued_ = true;
  later_.After(SyncMs, [this] { synclog(); });
}

void Program::synclog() {
  const runcosts::Charge charge(runcosts::Part::Log);
  logsyncqueued_ = false;
  window_.ShowStatus(progress_, status_);
  if (log_.Pending(TLogLines::View)) {
    window_.ShowLog(log_.Lines(), log_.Unchanged(TLogLines::View));
    log_.Taken(TLogLines::View);
  }
  if (logfile_.IsOpen() && !logfile_.Write(log_)) logfilefailed();
}

}  // namespace tarv
