// Program: the workbench as one object, without widgets. It owns what the
// whole program shares: the state (TMyGlobal), the configuration file
// object, the settings store, the dialogs, the status dispatcher and the
// window messages, the log (its lines, and logfile.txt in automatic mode),
// the tree's lock, the page shell and the automatic mode's chain; and it
// keeps the order of the start, the close request, the close and the
// freeing of pages whose runs have ended.
//
// The main window (gui/src/mainform) shows it and forwards to it, as the
// page views forward to their models; without widgets the same object runs
// over stand-ins of its window (core/tests/shell/unattended_test.cpp). It
// reaches its window through ProgramWindow and its timers through
// CallLater.
//
// Everything here runs on the GUI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/common/myglobal.h"
#include "tarv/common/mytypes.h"
#include "tarv/config/cfgfile.h"
#include "tarv/config/settings.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/runtime/guithread.h"
#include "tarv/runtime/page.h"
#include "tarv/runtime/statuschannel.h"
#include "tarv/runtime/windowmessages.h"
#include "tarv/shell/autorun.h"
#include "tarv/shell/logfile.h"
#include "tarv/shell/pagemodels.h"
#include "tarv/shell/pageshell.h"
#include "tarv/shell/placement.h"
#include "tarv/shell/startup.h"
#include "tarv/shell/treelock.h"

namespace tarv {

// Calls a routine on the GUI thread once Ms milliseconds have passed (0:
// after the events pending now). A call still pending when the service
// goes is dropped.
class CallLater {
 public:
  virtual ~CallLater() = default;
  virtual void After(int Ms, std::function<void()> Fn) = 0;
};

// The main window as the program sees it: what it shows, and the requests
// the program makes of it.
class ProgramWindow {
 public:
  virtual ~ProgramWindow() = default;
  // A log line as the log keeps it: one line of the log, whatever the text
  // holds. By default line ends become blanks.
  virtual std::string LogLine(std::string_view Line) const;
  // The log view takes the lines from Unchanged on (the leading ones it
  // has are unchanged).
  virtual void ShowLog(const std::vector<std::string>& Lines, std::size_t Unchanged) = 0;
  // The status bar's text panel and the progress bar (0 to 100).
  virtual void ShowStatus(int Progress, std::string_view Text) = 0;
  virtual void SetCaption(std::string_view Caption) = 0;
  // The window takes its placement and is shown; the placement it has now.
  virtual void Place(const TPlacement& P) = 0;
  virtual TPlacement Placement() const = 0;
  // The page of Kind was opened (its tool button is marked).
  virtual void PageOpened(TMyActiveWindow Kind) = 0;
  // The window is hidden: the start ends without showing it.
  virtual void Hide() = 0;
  // The window is asked to close, as by its close button: it calls
  // Program::CloseQuery and closes when that says so.
  virtual void RequestClose() = 0;
};

// What the program is made with besides its settings store.
struct ProgramUi {
  ProgramWindow& Window;
  GuiThread& Gui;
  CallLater& Later;
  // The program's dialogs, each also written, line by line, to Log.
  std::function<std::unique_ptr<Dialogs>(LoggedDialogs::Log Log)> MakeDialogs;
  // The page of each kind (shell/pagemodels): made hidden, with the
  // program's page context.
  TPageKinds Pages;
  // The screen the window is placed on (bounds of the placement keys).
  std::int32_t ScreenWidth = 1024;
  std::int32_t ScreenHeight = 768;
};

class Program final : public StatusView, private PageWindow {
 public:
  // How long log lines, the status text and the progress gather before the
  // window and logfile.txt take them: each batch repaints the log and the
  // status bar.
  static constexpr int SyncMs = 250;

  // Store: the settings store (the user's by default).
  explicit Program(ProgramUi Ui, SettingsStore Store = SettingsStore());
  // The pages go first, each waiting for a worker of its own that still runs.
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // ---- Start (FormCreate).

  // The configuration from the settings store and the command line (Args
  // without the program's name; relative names against Cwd). HasDisplay:
  // someone could see the window (an automatic run without a display
  // answers its dialogs itself). False when the window stays hidden and is
  // asked to close after CloseAtOnceMs: the arguments name no existing
  // file, or another run writes in the tree of an automatic run. Otherwise
  // call ShowPlaced.
  bool Start(const std::vector<std::string>& Args, const std::filesystem::path& Cwd, bool HasDisplay);
  // The window takes its placement, the page that was active last opens,
  // and the automatic mode's chain starts.
  void ShowPlaced();
  bool Started() const { return shell_ != nullptr; }
  const TStartup& Startup() const { return startup_; }
  // The automatic mode (a switch on the command line).
  bool AutoRun() const { return startup_.Cmd.AutoRun(); }
  // The program's exit code: the automatic mode's (0 only when every step
  // asked for succeeded; 1 also when no configuration file was found),
  // otherwise 0.
  int ExitCode() const;

  // ---- What the pages are made with.

  TMyGlobal& Global() { return global_; }
  TCfgFile& CfgFile() { return *cfgfile_; }
  const SettingsStore& Store() const { return store_; }
  Dialogs& Dlgs() { return *dialogs_; }
  GuiThread& Gui() { return gui_; }
  // The dispatcher of every status message (EBHiddenChange).
  StatusDispatcher& Dispatcher() { return *dispatcher_; }
  // The window messages of the program, and the main window's own handle:
  // it takes WM_DISABLEMENU to WM_ENABLETOOLBAR and does nothing with them,
  // so menus and tool bar stay usable while a worker runs.
  WindowMessages& Messages() { return messages_; }
  std::int32_t Handle() const { return handle_; }
  // Global (the program's own state by default), the dialogs, the GUI
  // thread, the dispatcher and the window messages, the tree's lock
  // (HoldTree), the rules of a page's run (MayStartWorker, PageChanged, and
  // whether a run goes on: TPageShell::AnyRunGoingOn), and the caption,
  // status text and log for the pages' views.
  PageContext Context(TMyGlobal& Global);
  PageContext Context() { return Context(global_); }

  // ---- Pages (after Start).

  TPageShell& Shell() { return *shell_; }
  // The makers of the pages, kind by kind; a page made from now on comes
  // from the maker of its kind here (the window's tests put stand-ins in).
  TPageKinds& Pages() { return pages_; }
  // The loaders behind the menus and the tool bar: the page of Kind is
  // opened (AWNone closes every page) and the window marks it.
  void LoadPage(TMyActiveWindow Kind);
  // The same, returning the page opened (nullptr when none could be).
  TShellPage* OpenPage(TMyActiveWindow Kind);
  // A new configuration was handed over (after the configuration dialog):
  // the open station and forecast pages get WM_NEWCFGFILE, every other
  // open page reloads from GlobalCfgInfo.
  void HandOverCfg();
  // A page may start its worker: no other page's worker runs, the window
  // is not closing, and the tree is this run's (a refusal has been shown
  // when false). An interactive run holds the tree's lock while a worker
  // runs or a hold (HoldTree) lasts, an automatic one from its start.
  bool MayStartWorker(TMyActiveWindow Kind);
  // The tree's lock for writing a page or dialog does itself (TreeHolder):
  // the configuration's folders (TreeFolders) and Also. Null when refused,
  // the user told why.
  std::unique_ptr<TreeHold> HoldTree(const std::filesystem::path& Also = {});
  // The same for Folder alone: the configuration saved (by the
  // configuration dialog, at the close) writes its own folder only.
  std::unique_ptr<TreeHold> HoldFolder(const std::filesystem::path& Folder);
  // A page's worker ended (or the page changed): kept pages whose worker
  // has ended are freed, and a close waiting for the workers goes on.
  void PageChanged();

  // ---- Close (FormCloseQuery, FormClose).

  // The window is asked to close. True when it closes: the close has been
  // done (the log file, the placement, the pages, the configuration and
  // the settings store), and the closed handler called. False when the
  // close is refused, or waits for the workers to end (ClosePending): the
  // window is then asked again.
  bool CloseQuery();
  bool ClosePending() const { return closepending_; }
  bool Closed() const { return closed_; }
  // Called once the program has closed.
  void SetOnClosed(std::function<void()> Fn) { onclosed_ = std::move(Fn); }

  // ---- Log and layout.

  // The log's lines, first to last.
  const std::vector<std::string>& LogLines() const { return log_.Lines(); }
  void ClearLog() override;
  int Progress() const { return progress_; }
  const std::string& StatusText() const { return status_; }
  // Where "Print Log" writes where no printer exists.
  std::filesystem::path LogPdfFile() const;
  // "Print Log" where no printer exists: while no other run writes in its
  // folder, the log's lines painted as a PDF document by Paint (its bytes;
  // nothing when they could not be painted) replace LogPdfFile(), and the
  // log names the file; otherwise an error dialog says it could not be
  // written. False when nothing was written.
  using PdfPainter = std::function<std::optional<std::string>(const std::vector<std::string>& Lines)>;
  bool WriteLogPdf(const PdfPainter& Paint);
  // The splitter above the log moved (Splitter1Moved): the page area's
  // height to keep.
  std::int32_t SplitterMoved(std::int32_t PanelHeight);

  // StatusView: the dispatcher's writing, gathered for the window.
  std::size_t loglinecount() const override { return log_.Count(); }
  void appendlogline(std::string_view line) override;
  void replacelastlogline(std::string_view line) override;
  void deletelastlogline() override;
  void setprogress(int position) override;
  void setstatustext(std::string_view text) override;
  void setcaption(std::string_view caption) override;

 private:
  // PageWindow: what a page's view writes itself.
  void SetCaption(std::string_view Caption) override { setcaption(Caption); }
  void SetStatusText(std::string_view Text) override { setstatustext(Text); }
  void AppendLogLine(std::string_view Line) override { appendlogline(Line); }

  // The lock of the configuration's folders (unless not WholeTree; those a
  // station run made among them when StationRun) and Also; the refusal
  // shown when false. Folders held while a run still writes in them stay
  // held.
  bool taketreelock(const TTreeFolder& Also = {}, bool WholeTree = true, bool StationRun = false);
  std::unique_ptr<TreeHold> hold(const std::filesystem::path& Also, bool WholeTree);
  // A hold ended: an interactive run lets go of the tree once nothing
  // writes in it.
  void treeholdended();
  // The tree is let go when nothing of an interactive run writes in it.
  void releaseidletree();
  void reap();
  void formclose();
  void logchanged();
  void synclog();
  // A dialog's line for the log.
  void dialoglogline(std::string_view line);
  // The log's lines that standard error has not had (TLogLines::File), there.
  void printlog();
  // logfile.txt cannot be made or written: the log goes to standard error
  // from now on, the lines the file lacks first, then a line that names the
  // file and why.
  void logfilefailed();
  void autoruntick();
  void autoclosetick();

  ProgramWindow& window_;
  GuiThread& gui_;
  CallLater& later_;
  TPageKinds pages_;
  SettingsStore store_;
  TMyGlobal global_;
  WindowMessages messages_;
  std::int32_t handle_ = 0;
  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<StatusDispatcher> dispatcher_;
  std::unique_ptr<TCfgFile> cfgfile_;
  TStartup startup_;
  // The log's lines; the window and, in automatic mode, logfile.txt follow
  // them in batches (synclog), every SyncMs. The status bar's text and
  // progress follow theirs on the same batches: a long run sends many of
  // them a second, and each would otherwise be painted.
  TLogLines log_;
  int progress_ = 0;
  std::string status_ = "Status Message";
  TLogFile logfile_;
  // The configuration file's messages also go to standard error: an
  // automatic run's, until its logfile.txt is open.
  bool stderruntillog_ = false;
  // The log's lines go to standard error as they come (TLogLines::File
  // tells which it has had): logfile.txt could not be made or written.
  bool logonstderr_ = false;
  bool logsyncqueued_ = false;
  // The lock of the configuration's tree, and the holds that last.
  // treebusy_: the lock was refused at the start of an automatic run, which
  // closes without writing anything.
  TTreeLock treelock_;
  int treeholds_ = 0;
  bool treebusy_ = false;
  std::unique_ptr<TPageShell> shell_;
  std::unique_ptr<TShellAutoPages> autopages_;
  std::unique_ptr<TAutoRun> autorun_;
  bool closepending_ = false;
  bool reapqueued_ = false;
  bool pollqueued_ = false;
  bool closed_ = false;
  std::function<void()> onclosed_;
};

}  // namespace tarv
