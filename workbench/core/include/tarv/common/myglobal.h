// MyGlobal: the workbench's shared state and the routines that clear its
// configuration records.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "tarv/common/mytypes.h"

namespace tarv {

// A value that one thread writes and others read: every access takes a lock,
// and a reader gets a copy.
template <class T>
class Shared {
 public:
  Shared() = default;
  explicit Shared(T v) : value_(std::move(v)) {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  T get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }
  void set(T v) {
    std::lock_guard<std::mutex> lock(mutex_);
    value_ = std::move(v);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

// The window handles the pages and workers address: the main window, the
// open station, SIMULATE and forecast pages (0 when closed), and the status
// window of the run in progress, which the page sets and its worker reads.
struct WindowHandles {
  std::atomic<std::int32_t> MainWindowHandle{0};
  std::atomic<std::int32_t> StnFrameHandle{0};
  std::atomic<std::int32_t> SimFrameHandle{0};
  std::atomic<std::int32_t> FcstFrameHandle{0};
  std::atomic<std::int32_t> EditBoxHandle{0};
};

// The state of the runs, which workers write and the pages, the main window
// and the automatic mode read while a worker runs: every member is an atomic
// or Shared.
struct RunFlags {
  // Lake directory (with its trailing separator) of the forecast run in
  // progress: written by the forecast worker for each lake. Code that works
  // in a lake directory keeps its own copy of the directory rather than
  // reading this.
  Shared<std::string> DirToRunIn;
  // Set by the forecast worker when a step fails; read by the automatic mode.
  std::atomic<bool> ErrorCondition{false};
  // The forecast chain reported that no new simulations are needed.
  std::atomic<bool> SkipRuns{false};
  // False while a station run is active; the main window then refuses to close.
  std::atomic<bool> OkToClose{true};
  // False while a station run, a forecast run or an all-plots run is in progress.
  std::atomic<bool> FinishedProcessingStn{true};
  std::atomic<bool> FinishedProcessingFcst{true};
  std::atomic<bool> FinishedProcessingPlot{true};
};

// The state the whole workbench shares, owned by the main window and handed
// by reference to the pages, dialogs and workers; it lives as long as the
// program. The start values are the main window's (it sets them when it is
// created). Its parts: the configuration (below, GUI thread only), the
// window handles and the run flags.
//
// Threads: the configuration record GlobalCfgInfo is written by the GUI
// thread only; a worker works on its own copy taken when it starts (the
// station page keeps the inputs of its workers itself).
struct TMyGlobal : WindowHandles, RunFlags {
  TMyGlobal() = default;
  TMyGlobal(const TMyGlobal&) = delete;
  TMyGlobal& operator=(const TMyGlobal&) = delete;

  // The current configuration shared by all pages.
  TMyCfgInfo GlobalCfgInfo;
  // Path of the current configuration file.
  std::string ConfigFileName;
  // The folder the program started in: a relative folder or file that the
  // configuration dialog, the FTP dialog or the station page hands over is
  // taken from it (CfgPath), as Tarv.CFG's reading takes it; the current
  // folder when empty. The forecast and provisional-data workers change
  // the current folder; this stays.
  std::filesystem::path StartFolder;
  // Path of the log file written at close in automatic mode.
  std::string LogFileName;
  // Write configuration and registry when the program closes.
  bool SaveCfgAtClose = false;
};

// The six texts become empty, FilesDone 0.
void ClearFtpInfo(TMyFtpInfo& FtpInfo);

// Empties the texts of the configuration, the FTP entries and the lake
// selections, and resets the window placement (0, 0, 1 x 1, normal, no
// page). StnClearDest, the SIMULATE page's settings, the panel, status-bar
// and grid sizes, PlotLeftPaneWidth and PlotInfo keep their values.
void ClearCfgInfo(TMyCfgInfo& CfgInfo);

}  // namespace tarv
