// The station-data page (TStnFrame) as a model: the settings the forecaster
// makes on its five sub-pages (mirrored to and from the configuration
// record), the checks of a run, and the run itself in two workers one after
// the other: the station-file worker (TMkStnThread) and, when asked for, the
// provisional-data worker. The Qt view shows TStnFrameControls and hands
// every click and edit to the handlers below; after each handler, and after
// each end of a worker, the page calls its host's Changed() and then its
// context's PageChanged. Go asks the context's MayStartRun first.
//
// Threads: everything here runs on the GUI thread; the workers report
// through the page's status window (EditBoxHandle), whose texts go to the
// status dispatcher unchanged. Stop asks the worker to stop and returns: the
// page is restored by the worker's end handler.
//
// Paths: the page never changes the current directory. The work directory
// of a run (the station source directory, or the folder of the MCC-format
// file or of the FTP save-as file) is checked, and made for an FTP download;
// the workers use absolute paths (the provisional-data worker enters each
// lake directory itself).
//
// A lake's directory entry that is empty or holds nothing but separators
// counts as no entry: such a lake cannot be chosen, is refused by the
// checks, and gets no cancel marker and no deletions.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/config/credentials.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/common/outsidelibraries.h"
#include "tarv/runtime/guithread.h"
#include "tarv/runtime/page.h"
#include "tarv/common/myglobal.h"
#include "tarv/common/mytypes.h"
#include "tarv/station/optftp.h"
#include "tarv/runtime/statuschannel.h"
#include "tarv/runtime/statuswindow.h"
#include "tarv/runtime/windowmessages.h"
#include "tarv/runtime/worker.h"

namespace tarv {

// The sub-pages, numbered as StnFormPageNum keeps them.
enum class TStnPage : int { Summary = 0, DataSource = 1, WhichStations = 2, Destinations = 3, Actions = 4 };

// The page's controls as the view shows them.
struct TStnFrameControls {
  // Data Source.
  bool RBUseStn = true, RBUseFile = false, RBUseFtp = false;
  std::string EBStnDir = "Station Source Directory";
  std::string EBFile = "MCC-format file";
  std::string LblFtpCfg = "Ftp Configuration";
  bool EBStnDirEnabled = true, StnDirBtnEnabled = true;
  bool EBFileEnabled = false, FileBtnEnabled = false;
  bool BtnFtpOptEnabled = false, LblFtpCfgEnabled = false;
  // Which Stations.
  bool RnOffChB = false, EvapChB = false;
  IdxArray<bool, 1, 7> LakeChB{};         // SuperiorChB .. OntarioChB
  IdxArray<bool, 1, 7> LakeChBEnabled{};
  // Destinations.
  std::string EBDestDir = "Destination Directory";
  bool CBClearDestDir = false;
  bool RBStationDir = true, RBLakeDir = false;
  // Actions.
  bool CBDelStn = false, CBProcess = false;
  // Summary.
  std::string SumDataSrcText1, SumDataSrcText2, SumDataTypeText;
  IdxArray<std::string, 1, 8> SumLake{};
  std::string SumDestText1, SumDestText2, SumDestText3;
  std::string SumActionText1, SumActionText2;
  // The sub-page shown and the navigation label drawn active (blue, bold).
  TStnPage Page = TStnPage::DataSource;
  TStnPage ActiveLabel = TStnPage::DataSource;
  // The Go button: caption "Go" (glyph GOBTN), "Stop" (STOPBTN) or "Wait..."
  // as the page's run state is idle, running or stopping.
  std::string GoBtnCaption = "Go";
  std::string GoBtnGlyph = "GOBTN";
  bool GoBtnEnabled = true;
};

// What the page needs of its view: the main window's caption, status text
// and log, the FTP dialog, the redraw. Whether a run may start is the
// program's answer (the context's MayStartRun), not the view's.
class TStnFrameHost {
 public:
  virtual ~TStnFrameHost() = default;
  // The main window's caption and the application title.
  virtual void SetCaption(std::string_view caption) = 0;
  // The text of the status bar, set directly (the page's creation).
  virtual void SetStatusText(std::string_view text) = 0;
  virtual void ClearLog() = 0;
  // Shows the FTP settings dialog modally; true when it ended with OK. The
  // page then closes the dialog's model (FormClose) itself.
  virtual bool ShowFtpDialog(TFormFTP& dialog) = 0;
  // The controls changed: the view redraws them.
  virtual void Changed() {}
};

// The two steps of a run, each run on the page's worker. A step returns its
// worker's ReturnFlag. The defaults are the workbench's workers.
struct TStnFrameSteps {
  using Station = std::function<bool(const TMakeStnInfo& info, std::int32_t EditBoxHandle,
                                     Dialogs& dialogs, GuiThread& gui,
                                     const std::atomic<bool>& terminated)>;
  using Provisional = std::function<bool(const TAddPrvDataInfo& info, std::int32_t EditBoxHandle,
                                         const std::atomic<bool>& terminated)>;
  Station StationStep;
  Provisional ProvisionalStep;
};

// The station-file step on TMkStnThread, downloading through the FTP layer
// with the passwords of the credentials file.
TStnFrameSteps::Station StationFileStep(std::filesystem::path CredentialsFile = CredentialsFileName());

// The provisional-data step on TProvDataThread over Drosk's routines (drosk
// must outlive every run of the page).
TStnFrameSteps::Provisional ProvisionalDataStep(DroskRoutines& drosk);

// The page's steps in the program: the station-file step above and the
// provisional-data step over Drosk from the program's library folder.
TStnFrameSteps DefaultStnFrameSteps(std::filesystem::path CredentialsFile = CredentialsFileName());

// The lake directory entry names a directory: its text holds something
// other than blanks and separators.
bool HasLakeDirEntry(const CfgPath& dir);

// The folders a station run writes in and makes when they are missing, by
// the paths the run writes through (empty: none): the destination of the
// station files (unless they are taken from existing files) and the folder
// of the FTP download's save-as file, the folders that the tree's lock of a
// station run (TreeFolders) takes as made.
struct TStationRunFolders {
  CfgPath Destination;
  std::filesystem::path Download;
};
TStationRunFolders StationRunFolders(const CfgStation& Station, const CfgFtp& Ftp);
// What the user is told of a destination made for the run.
std::string NewDirectoryMessage(const CfgPath& Dir);
// Makes those that are missing, with their parents, through the paths the
// run writes through (a "LNK/.." part makes what the system reaches by
// it). They are made before the tree's lock is taken, so that the lock
// holds them from the run's start: a folder made once the run is under
// way would be written unlocked, and a second run, finding it, would lock
// it and write there too; no step makes one later. The folders it made,
// parents first, and whether the destination was made.
struct TMadeFolders {
  std::vector<std::filesystem::path> Made;
  bool Destination = false;
};
TMadeFolders MakeStationRunFolders(const TStationRunFolders& Folders);
// A run that does not go on (the tree's lock, or the page shell, refused
// it) takes back the folders it made: deepest first, each while it is
// empty and no run holds its lock (another run that found it meanwhile and
// locked it keeps it, with the folders above it).
void RemoveMadeFolders(const TMadeFolders& Made);

class TStnFrame final : public TShellPage {
 public:
  static constexpr std::string_view ProcessingCaption = "Vorne Pellum - Processing Station Data";
  static constexpr std::string_view IdleCaption = "Vorne Tarv";

  // Create: the page in its idle state. The context's messages (may be
  // null) are where the page takes WM_NEWCFGFILE (StnFrameHandle) and sends
  // the menu and tool-bar requests to MainWindowHandle; the texts of its
  // status window go to the context's status sender unchanged; its runs
  // start as the context's MayStartRun lets them. The page clears the log
  // (the host's ClearLog) unless the context says a run goes on.
  TStnFrame(const PageContext& Ctx, TStnFrameHost& host, TStnFrameSteps steps,
            std::filesystem::path CredentialsFile = CredentialsFileName());
  ~TStnFrame() override;
  TStnFrame(const TStnFrame&) = delete;
  TStnFrame& operator=(const TStnFrame&) = delete;

  TStnFrameControls& Controls() { return c_; }
  const TStnFrameControls& Controls() const { return c_; }

  void SyncVisibleWithGlobalCfgInfo();
  void SyncGlobalCfgInfoWithVisible();
  // WM_NEWCFGFILE.
  void WMNewCfgFile();

  // ---- Control events.
  void RB_DataSource_Click(TStationFileSrc clicked);
  void StnDirBtnClick();
  void FileBtnClick();
  // Tab, Enter or leaving the MCC-file box while the page is visible.
  void EBFileExit();
  void BtnFtpOptClick();
  void EBDestDirChange(std::string_view text);
  // Tab, Enter or leaving the destination box while the page is visible.
  void EBDestDirExit();
  void DestDirBtnClick();
  void PageLabelClick(TStnPage page);
  // The focus leaves the page.
  void FrameExit() { SyncGlobalCfgInfoWithVisible(); }
  // Go when idle, Stop while running, nothing while stopping.
  void GoBtnClick();

  // ---- The page in the shell.
  bool WorkerRunning() const override { return WorkerBusy(); }
  // Stop, while a run goes on.
  void StopWorker() override;
  void ExitPage() override { SyncGlobalCfgInfoWithVisible(); }
  bool RunFailed() const override { return !StationDataSuccessful_; }
  // Go, as the forecaster presses it: false when no run was started (one
  // runs already, or the program lets none start now).
  bool AutoStep(std::string_view Lake) override;

  // ---- State.
  RunState State() const { return state_; }
  bool StationDataSuccessful() const { return StationDataSuccessful_; }
  bool KeepGoing() const { return KeepGoing_; }
  bool DestDirWasChanged() const { return DestDirWasChanged_; }
  bool StnThreadRunning() const { return running_ == Step::Station; }
  bool PrvThreadRunning() const { return running_ == Step::Provisional; }
  // A worker of the page runs or its end handler has not yet returned: the
  // page must not be freed.
  bool WorkerBusy() const { return worker_.busy(); }
  const TProcessArray& ProcessList() const { return ProcessList_; }
  // The inputs of the run's station-file worker and provisional-data worker,
  // filled just before each starts.
  const TMakeStnInfo& MakeStnInfo() const { return MakeStnInfo_; }
  const TAddPrvDataInfo& AddPrvDataInfo() const { return AddPrvDataInfo_; }
  // The page's status window (EBHidden).
  std::int32_t EditBoxHandle() const { return box_.handle(); }
  std::int32_t Handle() const { return handle_; }

  // Log line, status-bar text or progress through the status window.
  void ChangeViaWin(std::string_view s) { box_.ChangeViaWin(s); }

 private:
  enum class Step { None, Station, Provisional };

  void SetState(RunState s);
  TStationFileSrc Source() const;
  bool VerifyInputs();
  // Go: false when the program lets no run start now.
  bool Go();
  void DoTheGoButtonStuff();
  void StartRun();
  void Stop();
  void StnThreadDone(bool ReturnFlag);
  void AddSelectedPrvData();
  void PrvThreadDone(bool ReturnFlag);
  void FixFormAfterCancel();
  // A run ends without success: page restored, StationDataSuccessful false.
  void FailRun();
  // A step whose thread could not be started: why, in an error dialog.
  void TellStartFailure();
  void UpdateTheSummaryPage();
  void SendToMain(int Msg);
  void WriteCancelMarkers();
  void DeleteCancelMarkers();
  void Changed();

  TMyGlobal& global_;
  // The page's parts of the configuration: its own settings, the FTP
  // entries (the FTP dialog's) and the lake directories.
  CfgStation& station_;
  CfgFtp& ftp_;
  const CfgDirectories& dirs_;
  TStnFrameHost& host_;
  Dialogs& dialogs_;
  GuiThread& gui_;
  TStnFrameSteps steps_;
  WindowMessages* messages_;
  RunGate maystartrun_;
  std::function<void()> pagechanged_;
  std::filesystem::path credentials_;
  TStnFrameControls c_;

  IdxArray<CfgPath, 1, 11> LkPath{};
  TProcessArray ProcessList_{};
  bool KeepGoing_ = false;
  bool DestDirWasChanged_ = false;
  bool DestDirMade_ = false;  // this run's Go made the destination
  bool StationDataSuccessful_ = true;
  RunState state_ = RunState::idle;
  Step running_ = Step::None;
  TMakeStnInfo MakeStnInfo_;
  TAddPrvDataInfo AddPrvDataInfo_;
  std::shared_ptr<std::atomic<bool>> result_;  // the running step's ReturnFlag
  std::int32_t handle_ = 0;
  // The share of the progress bar of the step under way: the station step
  // the first half when the provisional step follows (else all), the
  // provisional step the second half.
  ProgressSpan stepspan_;
  StatusSender status_;

  // Box first, worker after: the worker goes before the window it writes to.
  StatusWindow box_;
  Worker worker_;
};

}  // namespace tarv
