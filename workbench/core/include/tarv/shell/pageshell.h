// The pages the main window hosts, one at a time in its page area, and the
// rule that only one worker runs at a time.
//
// Opening a page closes the others, except a page whose run goes on (its
// worker, or the plot page's graphs): that page is hidden and kept (it is
// the worker's status window and end handler) and freed once its run has
// ended; opening its kind again shows it again. No page is ever freed while
// its worker runs, and the outcome of a freed page's last run is kept for
// the automatic mode.
//
// Everything here runs on the GUI thread.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "tarv/common/myglobal.h"
#include "tarv/common/mytypes.h"
#include "tarv/common/statussender.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/runtime/page.h"

namespace tarv {

// A worker was asked for while another page's worker runs.
inline constexpr std::string_view StationWhileForecastMessage =
    "Station data cannot be processed while the forecast programs are running.\nWait until they are "
    "finished.";
inline constexpr std::string_view ForecastWhileStationMessage =
    "The forecast programs cannot be started while station data are being processed.\nWait until that "
    "is finished.";
inline constexpr std::string_view WorkerBusyMessage =
    "Another operation is in progress.\nWait until it is finished.";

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
  // The run of an open page goes on (its worker, or the plot page's graphs).
  bool AnyRunGoingOn() const;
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

}  // namespace tarv
