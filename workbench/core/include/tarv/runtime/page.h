// What every page of the main window gets and gives: the one context a page
// is made with, the run state of a page that runs something, and the
// contract through which the main window and the automatic mode handle a
// page (TShellPage).
//
// The station, SIMULATE, forecast and plot pages are made with a
// PageContext and their own parts (the station page's steps, the forecast
// page's worker and configuration file, the plot page's output and timer,
// the SIMULATE page's clock), and each of them is a TShellPage. A Qt view
// adapts its page to the shell by forwarding to it; without widgets the
// pages serve the shell and the automatic mode as they are. The program
// binds the context (Program::Context): a page asks it, never its view,
// whether its run may start, and tells it when the page changed, so the
// window and the headless run keep the same rules of a run.
//
// Everything here runs on the GUI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "tarv/common/myglobal.h"
#include "tarv/common/mytypes.h"
#include "tarv/common/statussender.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/runtime/guithread.h"
#include "tarv/runtime/windowmessages.h"

namespace tarv {

// A run's hold of the tree's lock (shell/treelock) while it writes there:
// the lock stays while a hold or a worker lasts.
class TreeHold {
 public:
  virtual ~TreeHold() = default;
};

// Takes the tree's lock for writing that a page or dialog does itself (the
// SIMULATE page's Create, the plot page's graph files and prints, the
// configuration saved): the folders of the configuration in use and Also,
// the folder written (none: empty). Null when another run holds one of
// them or it cannot be locked: the user has been told which and why, and
// nothing may be written.
using TreeHolder = std::function<std::unique_ptr<TreeHold>(const std::filesystem::path& Also)>;

// Takes the lock through Holder; an empty holder (a page without a
// program: tests, tools) gives a hold of nothing.
inline std::unique_ptr<TreeHold> TakeTreeHold(const TreeHolder& Holder, const std::filesystem::path& Also = {}) {
  return Holder ? Holder(Also) : std::make_unique<TreeHold>();
}

// The main window's caption, status bar text and log as a page's view
// writes them itself rather than through the status channel (the station
// page's captions, its first status text, the log it clears when it opens
// while no run goes on, the lines of a window nobody answers): the
// program's, which its window shows.
class PageWindow {
 public:
  virtual ~PageWindow() = default;
  virtual void SetCaption(std::string_view Caption) = 0;
  virtual void SetStatusText(std::string_view Text) = 0;
  virtual void ClearLog() = 0;
  virtual void AppendLogLine(std::string_view Line) = 0;
};

// The program's answer to a page that asks to start its run (the station
// page's Go, the forecast page's Start, the automatic mode's steps
// included): no other page's worker runs, the window is not closing, and
// the tree is this run's (Program::MayStartWorker). False: the refusal has
// been shown, and nothing may start.
using RunGate = std::function<bool(TMyActiveWindow Kind)>;

// Asks Gate; an empty gate (a page without a program: its own tests, tools)
// lets every run start.
inline bool MayStartRun(const RunGate& Gate, TMyActiveWindow Kind) { return !Gate || Gate(Kind); }

// What a page is made with. The references outlive the page.
struct PageContext {
  // The workbench's shared state.
  TMyGlobal& Global;
  // Every question and message to the user.
  Dialogs& Dlgs;
  // The GUI thread, on which the page lives and its workers end.
  GuiThread& Gui;
  // Where the page's status texts go (the main window's dispatcher): log
  // lines and the marked texts of the status bar, progress and caption.
  StatusSender Status;
  // Where a page takes WM_NEWCFGFILE by its handle and sends the menu and
  // tool-bar requests to MainWindowHandle; null: no messages.
  WindowMessages* Messages = nullptr;
  // The tree's lock for the page's own writing; empty: none is taken.
  TreeHolder HoldTree = {};
  // Whether the page's run may start; empty: always.
  RunGate MayStartRun = {};
  // The page's controls or run changed: after each of its handlers and
  // each end of its worker. The program then frees the pages kept out of
  // sight whose runs have ended, and goes on with a close that waits for
  // them (Program::PageChanged). Empty: nobody is told.
  std::function<void()> PageChanged = {};
  // The main window's caption, status text and log for the page's view;
  // null: a page outside the program's window.
  PageWindow* Window = nullptr;
  // A run of some page goes on (its worker, or the plot page's graphs): the
  // log holds its record so far, which a page opening now must keep (the
  // station page clears the log when it opens only while no run goes on).
  // Empty: none does.
  std::function<bool()> RunGoingOn = {};
};

// Asks the context; without a program (empty) no run goes on.
inline bool AnyRunGoingOn(const PageContext& Ctx) { return Ctx.RunGoingOn && Ctx.RunGoingOn(); }

// The run of a page that starts one (the station page's Go, the forecast
// page's Start): idle, running, or asked to stop and not yet ended. The
// captions of the page's button follow it; nothing reads the captions back.
enum class RunState : std::uint8_t { idle, running, stopping };

// A page as the main window and the automatic mode handle it.
class TShellPage {
 public:
  virtual ~TShellPage() = default;
  // The view shows or hides the page; a page without a view has nothing to do.
  virtual void SetVisible(bool Visible) { (void)Visible; }
  // The page's worker runs, or its end handler has not yet returned: the
  // page is the worker's status window and end handler.
  virtual bool WorkerRunning() const { return false; }
  // The page's run goes on: its worker, or a run on the page's own timer
  // (the plot page's graphs). Such a page is kept out of sight when another
  // page opens, and freed once its run has ended.
  virtual bool RunGoingOn() const { return WorkerRunning(); }
  // Asks the worker to stop as the page's own Stop does; returns at once.
  virtual void StopWorker() {}
  // The exit handler: the page hands its settings to GlobalCfgInfo.
  virtual void ExitPage() {}
  // The configuration dialog handed over a new configuration. The station
  // and forecast pages take WM_NEWCFGFILE by their handle instead.
  virtual void NewCfgInfo() {}
  // The page could be shown (the plot page's GoodToGo).
  virtual bool GoodToGo() const { return true; }
  // The page's last run failed (the station page's StationDataSuccessful
  // False): the automatic mode stops going on.
  virtual bool RunFailed() const { return false; }
  // The automatic mode's step on this page: the station page's Go, the
  // forecast page's start after it has taken the configuration, the plot
  // page's graphs of the lake whose code is Lake (the first listed lake
  // when none has it) as WMF and BMP. The page sets its FinishedProcessing
  // flag when the run ends. False when nothing was started (the page has no
  // such step, or it cannot start one now).
  virtual bool AutoStep(std::string_view Lake) {
    (void)Lake;
    return false;
  }
};

}  // namespace tarv
