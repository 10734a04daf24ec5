// MainForm: the main window's logic without widgets. The start of the
// program (which configuration file, read from where), the placement of the
// window kept in the configuration, the pages it hosts one at a time, the
// rule that only one worker runs at a time, the close decisions and what is
// written when the window closes.
//
// Start. The configuration file named in the settings store is read first;
// when the command line names existing files, the last of them is read over
// it. A relative name is made absolute at once (the workers change the
// current directory). A configuration taken from the command line is not
// written back at close, nor is the settings store (unless the user moves
// the splitter). With arguments but no existing file the program closes
// itself after CloseAtOnceMs without writing anything.
//
// Close. The configuration goes back to the file it came from; when no
// existing file was named it goes to Tarv.CFG in the user's configuration
// folder (beside the settings store), never beside the program. The store
// then names that file.
//
// Pages. The main window shows one page at a time in its page area. Opening
// a page closes the others, except a page whose run goes on (its worker, or
// the plot page's graphs): that page is hidden and kept (it is the worker's
// status window and end handler) and freed once its run has ended; opening
// its kind again shows it again. No page is ever freed while its worker
// runs, and the outcome of a freed page's last run is kept for the
// automatic mode.
//
// Everything here runs on the GUI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/config/cfgfile.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/common/myglobal.h"
#include "tarv/common/mytypes.h"
#include "tarv/config/settings.h"
#include "tarv/common/statussender.h"
#include "tarv/runtime/page.h"

namespace tarv {

// ---- Texts --------------------------------------------------------------------------------------

inline constexpr std::string_view NoConfigFileMessage =
    "Error attempting to run Tarv.\nNo valid configuration file specified.";
inline constexpr std::string_view CloseIsDangerousMessage =
    "Closing the form right now would be dangerous due to\nthe operations in progress.  Wait until it is "
    "finished.";
// The automatic mode without a configuration file, on standard error after
// NoConfigFileMessage.
inline constexpr std::string_view NothingRunMessage =
    "None of the arguments names an existing file: nothing was run and nothing was written.";
// A worker was asked for while another page's worker runs.
inline constexpr std::string_view StationWhileForecastMessage =
    "Station data cannot be processed while the forecast programs are running.\nWait until they are "
    "finished.";
inline constexpr std::string_view ForecastWhileStationMessage =
    "The forecast programs cannot be started while station data are being processed.\nWait until that "
    "is finished.";
inline constexpr std::string_view WorkerBusyMessage =
    "Another operation is in progress.\nWait until it is finished.";

// The log written at close in automatic mode, beside the configuration file.
inline constexpr std::string_view LogFileTxtName = "logfile.txt";
// The log printed where no printer exists, beside the configuration file.
inline constexpr std::string_view LogPdfName = "TarvLog.PDF";

// With arguments but no configuration file the hidden window closes after
// this many milliseconds.
inline constexpr int CloseAtOnceMs = 200;

// ---- Start --------------------------------------------------------------------------------------

// The command line as the start reads it (the program's name not counted).
struct TCommandLine {
  // The absolute path of the last argument that names an existing file
  // (relative names against Cwd); empty when none does.
  std::string ConfigCandidate;
  // The switches AUTOSTN, AUTOFCST, AUTOPLOT, PAUSEERROR and the lake word
  // (SUP, MIC, HUR, GEO, STC, ERI, ONT or ALL, the last one given; "zzz"
  // when none), each compared whole without regard to case. An argument
  // may be a switch and name a file at once.
  bool AutoStn = false;
  bool AutoFcst = false;
  bool AutoPlot = false;
  bool PauseOnError = false;
  std::string LakeToAutoPlot = "zzz";

  bool AutoRun() const { return AutoStn || AutoFcst || AutoPlot; }
};

TCommandLine ParseCommandLine(const std::vector<std::string>& Args, const std::filesystem::path& Cwd);

// Where the configuration goes when none is named: Tarv.CFG in the folder
// of the settings store (the user's configuration folder).
std::filesystem::path DefaultConfigFile(const SettingsStore& Store);

// What the start decided.
struct TStartup {
  TCommandLine Cmd;
  bool HasArgs = false;
  // Arguments, but none names an existing file: hide the window and close
  // it after CloseAtOnceMs, writing nothing.
  bool CloseAtOnce = false;
  // The lake of the first automatic plot step ("zzz" when none).
  std::string LakePlottingNow = "zzz";
};

// The start of the main window (before its placement): Global's flags take
// their start values (SaveCfgAtClose True), the configuration named in the
// store is read into Global.GlobalCfgInfo, then the command line's; Global.ConfigFileName
// is the absolute path of the file read (empty when none). The message
// NoConfigFileMessage is shown when arguments name no existing file; when a
// switch asks for the automatic mode it goes to standard error instead,
// with NothingRunMessage.
TStartup StartUp(TMyGlobal& Global, TCfgFile& CfgFile, const SettingsStore& Store, Dialogs& Dlgs,
                 const std::vector<std::string>& Args, const std::filesystem::path& Cwd);

// ---- Placement ----------------------------------------------------------------------------------

inline constexpr int MainMinWidth = 475;
inline constexpr int MainMinHeight = 565;
inline constexpr int PageAreaMinHeight = 250;
inline constexpr int PageAreaMaxHeight = 999;

// The window's place and its inner sizes: the page area's height
// (TopPanelHeight) and the width of the status bar's text panel
// (StatusBarMsgWidth).
struct TPlacement {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TWindowState State = TWindowState::wsNormal;
  std::int32_t StatusBarWidth = 0;
  std::int32_t TopPanelHeight = 0;
  friend bool operator==(const TPlacement&, const TPlacement&) = default;
};

// What the window takes from the configuration: its size no less than the
// minimum; TopPanelHeight 0 (left as it is) when outside 250..999;
// StatusBarWidth 0 (left as it is) when not positive.
TPlacement PlacementFromCfg(const CfgWindow& Cfg);

// The close's record of the window: placement, sizes and the page shown.
void StorePlacement(CfgWindow& Cfg, const TPlacement& P, TMyActiveWindow ActiveWin);

// The splitter above the log moved: the page area is raised to its minimum
// height, its height kept as TopPanelHeight, and the configuration is
// written at close. Returns the page area's height.
std::int32_t Splitter1Moved(TMyGlobal& Global, std::int32_t PanelHeight);

// ---- Pages --------------------------------------------------------------------------------------

// Makes the page of a kind, hidden; nullptr when this build has no such page.
using TPageMaker = std::function<std::unique_ptr<TShellPage>(TMyActiveWindow Kind)>;

// The message shown when Starting may not start its worker because the
// worker of Running runs.
std::string_view WorkerRefusal(TMyActiveWindow Starting, TMyActiveWindow Running);

class TPageShell {
 public:
  // Log: the log line of a plot page that cannot be shown.
  TPageShell(TMyGlobal& Global, Dialogs& Dlgs, TPageMaker Maker, StatusSender Log);
  // Frees the pages; the owner waits for their workers first (a worker
  // still running is then stopped and waited for by its page).
  ~TPageShell();
  TPageShell(const TPageShell&) = delete;
  TPageShell& operator=(const TPageShell&) = delete;

  // The page shown (AWNone: none).
  TMyActiveWindow ActiveWin() const { return active_; }

  // Opens the page of Kind: every other page gets its exit handler and is
  // closed, or hidden and kept while its worker runs; the page is made when
  // it is not open and shown. ActiveWin becomes Kind (AWNone closes every
  // page). Returns the page, or nullptr when this build has no such page or
  // it could not be shown (a plot page: freed and CannotShowPlotPage logged).
  TShellPage* Load(TMyActiveWindow Kind);

  // The page of Kind when it is open (shown or kept); nullptr otherwise.
  TShellPage* Page(TMyActiveWindow Kind) const;
  // The number of open pages, shown and kept.
  std::size_t OpenPages() const { return pages_.size(); }

  // A page of Kind was freed after a run that failed (its RunFailed when it
  // was freed): the automatic mode's steps keep their outcome whatever
  // became of their pages.
  bool FailedRunFreed(TMyActiveWindow Kind) const;

  // The kind of a page whose worker runs (AWNone when none).
  TMyActiveWindow RunningWorker() const;
  bool AnyWorkerRunning() const { return RunningWorker() != TMyActiveWindow::AWNone; }
  // One worker at a time: True when no other page's worker runs; otherwise
  // the refusal is shown and the result is False.
  bool MayStartWorker(TMyActiveWindow Kind);
  // Asks every running worker to stop.
  void StopWorkers();

  // Frees the kept pages whose workers have ended. Never call it from inside
  // a page's own handler: post it to the GUI thread.
  void Reap();

  // The exit handler of every open page.
  void ExitPages();
  // A new configuration was handed over: every open page takes it.
  void NewCfgInfo();

  // Closes every page whose worker does not run (the close of the window);
  // True when none is left.
  bool CloseAll();

  // No run has failed so far (the automatic mode's OkToContinue).
  bool OkToContinue = true;

 private:
  void free(TMyActiveWindow Kind);

  TMyGlobal& global_;
  Dialogs& Dlgs_;
  TPageMaker Maker_;
  StatusSender Log_;
  TMyActiveWindow active_ = TMyActiveWindow::AWNone;
  std::map<TMyActiveWindow, std::unique_ptr<TShellPage>> pages_;
  std::map<TMyActiveWindow, bool> failedfreed_;
};

// ---- Close --------------------------------------------------------------------------------------

enum class TCloseAction {
  Close,        // the window closes
  Refuse,       // CloseIsDangerousMessage; the window stays
  StopAndWait,  // the workers are asked to stop; the window closes when they have ended
};

// The close request: in automatic mode the window may always close; else a
// station run in progress (OkToClose False) refuses it. A worker that runs
// is asked to stop and waited for with the event loop running.
TCloseAction CloseQueryAction(bool AutoRun, bool OkToClose, bool WorkerRunning);

// The close's writing, when SaveCfgAtClose holds: the store's "ConfigFile"
// (a name that is no existing file becomes DefaultConfigFile first), then
// the configuration file. False when nothing was written or a write failed.
bool SaveAtClose(TMyGlobal& Global, TCfgFile& CfgFile, const SettingsStore& Store);

// The folder of the configuration file (the user's configuration folder
// when none is named), where the log goes.
std::filesystem::path ConfigFolder(const std::string& ConfigFileName, const SettingsStore& Store);

// The log file of the automatic mode: every line, CR LF ended, in
// logfile.txt beside the configuration file, replacing it whole. Sets
// Global.LogFileName; False when it could not be written.
bool WriteLogFile(TMyGlobal& Global, const SettingsStore& Store, const std::vector<std::string>& Lines);

// ---- The log ------------------------------------------------------------------------------------

// The log's lines as the status dispatcher writes them (the main window's
// log shows them), and for each reader of the log (the window's view, the
// log file) how many leading lines it has taken that have not changed since:
// a reader brings itself in step by taking the lines from there on.
class TLogLines {
 public:
  enum TReader : std::size_t { View = 0, File = 1 };

  const std::vector<std::string>& Lines() const { return lines_; }
  std::size_t Count() const { return lines_.size(); }
  void Append(std::string Line);
  // The last line becomes Line; a log without lines stays empty.
  void ReplaceLast(std::string Line);
  // With two lines or more the last one goes; one line: the log is cleared.
  void DeleteLast();
  void Clear();

  // The leading lines Reader has taken and that have not changed since.
  std::size_t Unchanged(TReader Reader) const { return unchanged_[Reader]; }
  // Something changed since Reader last took the lines.
  bool Pending(TReader Reader) const { return pending_[Reader]; }
  // Reader has taken every line.
  void Taken(TReader Reader);

 private:
  void changedfrom(std::size_t Index);

  std::vector<std::string> lines_;
  std::size_t unchanged_[2] = {0, 0};
  bool pending_[2] = {false, false};
};

// An open file descriptor of the log file or the tree lock, closed when
// another takes its place and at the end.
class TOwnedFd {
 public:
  TOwnedFd() = default;
  TOwnedFd(const TOwnedFd&) = delete;
  TOwnedFd& operator=(const TOwnedFd&) = delete;
  ~TOwnedFd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes the one held and holds Fd (-1: none).
  void Reset(int Fd = -1);

 private:
  int fd_ = -1;
};

// logfile.txt written as the log grows: the lines are appended in batches
// (whatever has come since the last write, in one write, CR LF ended, never
// synced line by line), so that a run that is killed leaves its log so far.
// A line that changes once written (the last line replaced or deleted, the
// log cleared) cuts the file back to the line before it and is written
// again: the file ends with the bytes WriteLogFile would write for the
// same lines.
class TLogFile {
 public:
  // Starts the log file File: a new empty file takes the place of the one
  // there (made beside it and renamed over it, never written through a
  // link, with the permission bits of the file it replaces). False, and
  // nothing changed, when it cannot be made or the user made the old one
  // read-only.
  bool Open(const std::filesystem::path& File);
  bool IsOpen() const { return fd_.Valid(); }
  // Brings the file in step with Lines (the lines File has not taken). False
  // when the write failed: the file keeps the whole lines written before,
  // and the next write tries again.
  bool Write(TLogLines& Lines);
  void Close();

 private:
  TOwnedFd fd_;
  // The byte offset after each line written.
  std::vector<std::uint64_t> ends_;
};

// Starts the automatic mode's log file, logfile.txt beside the configuration
// file (ConfigFolder), and sets G.LogFileName. False when there is no such
// folder or the file cannot be made.
bool OpenLogFile(TMyGlobal& G, const SettingsStore& Store, TLogFile& File);

// ---- One writing run per tree -------------------------------------------------------------------

// The lock file beside the configuration file.
inline constexpr std::string_view TreeLockFileName = "Tarv.LCK";

// What a second run is told: the folder of the configuration and the
// process that holds its tree (0: not known).
std::string TreeBusyMessage(const std::filesystem::path& Folder, long Holder);

// The lock of a configuration's tree, held by a run that writes into it
// (station data, the forecast, plots): an advisory lock on the file
// Tarv.LCK in the folder of the configuration file, which names the process
// that holds it. The kernel lets go of it when the process dies, however it
// ends; the file itself stays.
class TTreeLock {
 public:
  // Takes the lock of the tree whose configuration lies in Folder (a lock
  // already held on another folder is let go first). False when another
  // run holds it: Holder is its process id (0 when the file does not say).
  // A folder where no lock file can be made is no tree another run could
  // hold: True, without a lock.
  bool Take(const std::filesystem::path& Folder, long& Holder);
  bool Held() const { return fd_.Valid(); }
  void Release();

 private:
  TOwnedFd fd_;
  std::filesystem::path folder_;
};

// Where "Print Log" writes where no printer exists.
std::filesystem::path LogPdfFile(const std::string& ConfigFileName, const SettingsStore& Store);

}  // namespace tarv
