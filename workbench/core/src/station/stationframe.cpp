/*
 * The station page's logic: it keeps the page's control values in c_, copies them to and from the
 * shared configuration (station_, ftp_, dirs_), and runs station processing as one or two worker
 * steps. Go copies the controls into the configuration, makes any missing run folders, and asks
 * whether a run may start; if refused, it removes the folders it made. StartRun builds
 * ProcessList_ and LkPath, checks the inputs and starts the station step. When that step ends, the
 * provisional-data step starts if CBProcess is set. running_, state_ and KeepGoing_ follow the
 * run, and FailRun or FixFormAfterCancel return the page to idle.
 */
#include "tarv/station/stationframe.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "basin/paths.h"
#include "basin/status.h"
#include "basin/vorneutil_text.h"
#include "tarv/config/cfgfile.h"
#include "tarv/station/ftpdownload.h"
#include "tarv/station/mkstnthread.h"
#include "tarv/common/myutils.h"
#include "tarv/station/provdatathread.h"

namespace fs = std::filesystem;
namespace st = basin::status;

namespace tarv {

namespace {

// The rule written to the log at the start of each run.
const std::string LineOf54(54, '=');
// VerifyInputs shows this both for an empty destination and for one that is not a folder.
const std::string DestinationError =
    "The directory specified as the location for\rthe destination files does'nt exist and I "
    "was\runable to create it. Please set it to a valid\rlocation. (On page \"Destinations\")";

// An empty path is false without asking the file system; with the error_code overload, a failing
// query also gives false instead of throwing.
bool isdir(const fs::path& p) {
  if (p.empty()) return false;
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The directory part of a file's path, with its separator; empty when the
// path names no directory (what the file dialogs start in).
std::string directorypart(std::string_view path) {
  // Either separator counts, so "C:\data\x.txt" gives "C:\data\", and "x.txt" gives "".
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

// Creates the directory with every missing parent; true when it exists afterwards.
bool makedirectory(const fs::path& dir) {
  // The error code is ignored because success is judged by isdir afterwards, so a folder that
  // already existed also counts as made.
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return isdir(dir);
}

}  // namespace

// Blank text, spaces or separators alone is no entry: "  \/" gives false, and "L1" gives true.
bool HasLakeDirEntry(const CfgPath& dir) {
  return dir.Text().find_first_not_of(" \\/") != std::string::npos;
}

// A destination is needed unless the source is "existing", and a download folder only for "ftp"
// (both compared without case). "FTP" gives both, "mccfile" only the destination, and "Existing"
// neither.
TStationRunFolders StationRunFolders(const CfgStation& Station, const CfgFtp& Ftp) {
  TStationRunFolders f;
  if (!vorneutil::sametextnocase(Station.StnDatSrc, "existing")) f.Destination = Station.StnDestDir;
  if (vorneutil::sametextnocase(Station.StnDatSrc, "ftp")) f.Download = Ftp.FTPInfoNow.SaveAs.Folder();
  return f;
}

// The folder text gets a separator appended by WithTrailingSeparator before it goes into the
// sentence.
std::string NewDirectoryMessage(const CfgPath& Dir) {
  return "New directory " + WithTrailingSeparator(Dir.Text()) + " was created.";
}

namespace {

// Makes the folder Dir and its missing parents, each with
// create_directory, and adds to Made those that this call made (one that
// appears meanwhile is someone else's). The parents are the path's own
// ("a/LNK/../b" is made under "a/LNK/..", as the system reaches it). Whether
// Dir is a folder afterwards.
bool makefolders(const fs::path& Dir, std::vector<fs::path>& Made) {
  // Trailing separators are stripped first: fs::path("a/b/").parent_path() is "a/b", so the walk
  // would otherwise list the same folder twice.
  const std::string name = WithoutTrailingSeparators(Dir.string());
  if (name.empty()) return false;
  std::vector<fs::path> missing;
  std::error_code ec;
  // Climbs from the deepest folder until one exists, collecting the missing ones deepest first.
  // With only "a" present, "a/b/c" gives {a/b/c, a/b}. The check against parent_path stops at the
  // root, whose parent is itself.
  for (fs::path p(name); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  // Made shallowest first. A false from create_directory on an existing folder is fine; anything
  // else stops the walk, since deeper folders cannot be made under it.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (fs::create_directory(*it, ec)) {
      Made.push_back(*it);
    } else if (!fs::is_directory(*it, ec)) {
      break;
    }
  }
  // The answer comes from Dir itself, not from the loop, so a folder that existed all along also
  // gives true.
  return isdir(Dir);
}

}  // namespace

// The download folder is made first and the destination second, into one list in creation order.
// Destination is true only when its own call made something; parents already made for the download
// are not counted again. Failures are not reported here; VerifyInputs and DoTheGoButtonStuff find
// them.
TMadeFolders MakeStationRunFolders(const TStationRunFolders& Folders) {
  TMadeFolders made;
  if (!Folders.Download.empty()) makefolders(Folders.Download, made.Made);
  if (!Folders.Destination.empty()) {
    const std::size_t before = made.Made.size();
    makefolders(Folders.Destination.Path(), made.Made);
    made.Destination = made.Made.size() > before;
  }
  return made;
}

void RemoveMadeFolders(const TMadeFolders& Made) {
  // Walked in reverse creation order, so children go before their parents and a parent can be
  // empty when its turn comes.
  for (auto it = Made.Made.rbegin(); it != Made.Made.rend(); ++it) {
    // A folder that another run has locked (it found the folder and took it
    // for its own run) is that run's now; one that holds anything is kept,
    // and so, being not empty, are the folders above it.
    TOwnedFd fd;
    // O_NOFOLLOW and O_DIRECTORY make the open fail if the path has meanwhile become a link or
    // something other than a folder, and such a path is skipped.
    fd.Reset(::open(it->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.Valid() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
    std::error_code ec;
    // fs::remove deletes only an empty folder; the ignored error leaves a folder that holds
    // anything in place. The descriptor, and with it the lock, is held until the removal is done.
    fs::remove(*it, ec);
  }
}

// The returned callable keeps its own copy of the credentials path. Each call builds a
// TMkStnThread whose messages go to the memo box by handle, and runs it through RunWorkerThread
// with the terminate flag. The callable's result is that call's result.
TStnFrameSteps::Station StationFileStep(fs::path CredentialsFile) {
  return [creds = std::move(CredentialsFile)](const TMakeStnInfo& info, std::int32_t EditBoxHandle,
                                              Dialogs& dialogs, GuiThread& gui,
                                              const std::atomic<bool>& terminated) {
    TMkStnThread t(
        info, [EditBoxHandle](const std::string& m) { SendMemoMessage(EditBoxHandle, m); }, dialogs,
        &gui, FtpDownloadSource(creds));
    return RunWorkerThread(t, terminated);
  };
}

// drosk is captured by reference, so the returned callable must be used while drosk still lives.
TStnFrameSteps::Provisional ProvisionalDataStep(DroskRoutines& drosk) {
  return [&drosk](const TAddPrvDataInfo& info, std::int32_t EditBoxHandle,
                  const std::atomic<bool>& terminated) {
    TProvDataThread t(
        info, [EditBoxHandle](const std::string& m) { SendMemoMessage(EditBoxHandle, m); },
        EditBoxHandle, drosk);
    return RunWorkerThread(t, terminated);
  };
}

TStnFrameSteps DefaultStnFrameSteps(fs::path CredentialsFile) {
  // Drosk is bound afresh for each run, from the program's library folder.
  auto provisional = [](const TAddPrvDataInfo& info, std::int32_t EditBoxHandle,
                        const std::atomic<bool>& terminated) {
    // Made and used within this one call, which keeps the reference held by ProvisionalDataStep
    // valid.
    OutsideLibraries drosk;
    return ProvisionalDataStep(drosk)(info, EditBoxHandle, terminated);
  };
  return {StationFileStep(std::move(CredentialsFile)), provisional};
}

// Holds references into the shared configuration and the page context, so these must outlive the
// frame. The box_ callback sends text straight to status_ when no step runs; while a step runs, it
// goes through stepspan_ into that step's share of the progress.
TStnFrame::TStnFrame(const PageContext& Ctx, TStnFrameHost& host, TStnFrameSteps steps,
                     fs::path CredentialsFile)
    : global_(Ctx.Global),
      station_(Ctx.Global.GlobalCfgInfo.Station),
      ftp_(Ctx.Global.GlobalCfgInfo.Ftp),
      dirs_(Ctx.Global.GlobalCfgInfo.Dirs),
      host_(host),
      dialogs_(Ctx.Dlgs),
      gui_(Ctx.Gui),
      steps_(std::move(steps)),
      messages_(Ctx.Messages),
      maystartrun_(Ctx.MayStartRun),
      pagechanged_(Ctx.PageChanged),
      credentials_(std::move(CredentialsFile)),
      status_(Ctx.Status),
      box_(Ctx.Gui, Ctx.Dlgs,
           [this](const std::string& t) {
             // A step's progress fills its share of the bar.
             if (running_ == Step::None) {
               if (status_) status_(t);
             } else if (const std::optional<std::string> s = stepspan_.Scaled(t); s && status_) {
               // Text that stepspan_ does not turn into a scaled value is dropped.
               status_(*s);
             }
           }),
      worker_(Ctx.Gui) {
  host_.SetStatusText("Choose options and press Go. [0]");
  // The page opens on a fresh log, unless another page's run goes on: the
  // log is that run's record (the forecast's lines from its start, and in
  // the window, which writes no logfile.txt, the only one).
  if (!AnyRunGoingOn(Ctx)) host_.ClearLog();
  // A password file that cannot be used is told (again) here, on the page
  // whose FTP downloads and options use it.
  if (TCredentialStore store(credentials_); !store.Load() && status_) {
    for (const std::string& line : CredentialsLoadFailure(store)) status_(line);
  }
  // No lake is marked for processing until StartRun fills the list.
  for (auto& p : ProcessList_) p = {false, false};
  global_.OkToClose = true;
  StationDataSuccessful_ = true;
  DestDirWasChanged_ = false;
  // Registers for new-configuration notices; the handle is kept so the destructor can remove this
  // page.
  if (messages_ != nullptr) handle_ = messages_->addpage(global_.StnFrameHandle, [this] { WMNewCfgFile(); });
}

TStnFrame::~TStnFrame() {
  // Unregistered first, so no notice reaches a frame that is being destroyed.
  if (messages_ != nullptr) messages_->removepage(global_.StnFrameHandle, handle_);
  if (running_ != Step::None) {
    // The page goes while a worker runs: the worker is stopped (its end
    // handler no longer runs) and the run counts as ended without success.
    global_.OkToClose = true;
    global_.FinishedProcessingStn = true;
  }
}

// The host is told first, then the optional page callback, if one is set.
void TStnFrame::Changed() {
  host_.Changed();
  if (pagechanged_) pagechanged_();
}

// ---- Configuration ------------------------------------------------------------

TStationFileSrc TStnFrame::Source() const {
  // A file source wins over FTP; with neither set, the source is existing files.
  if (c_.RBUseFile) return TStationFileSrc::FSMCCFile;
  if (c_.RBUseFtp) return TStationFileSrc::FSFTP;
  return TStationFileSrc::FSExistingFiles;
}

void TStnFrame::RB_DataSource_Click(TStationFileSrc clicked) {
  // Every source's controls are disabled first, then only the clicked source's group is enabled,
  // and exactly one radio flag ends up true.
  c_.EBStnDirEnabled = c_.StnDirBtnEnabled = false;
  c_.EBFileEnabled = c_.FileBtnEnabled = false;
  c_.BtnFtpOptEnabled = c_.LblFtpCfgEnabled = false;
  c_.RBUseStn = clicked == TStationFileSrc::FSExistingFiles;
  c_.RBUseFile = clicked == TStationFileSrc::FSMCCFile;
  c_.RBUseFtp = clicked == TStationFileSrc::FSFTP;
  switch (clicked) {
    case TStationFileSrc::FSExistingFiles:
      c_.EBStnDirEnabled = c_.StnDirBtnEnabled = true;
      break;
    case TStationFileSrc::FSMCCFile:
      c_.EBFileEnabled = c_.FileBtnEnabled = true;
      break;
    case TStationFileSrc::FSFTP:
      c_.BtnFtpOptEnabled = c_.LblFtpCfgEnabled = true;
      break;
  }
  Changed();
}

void TStnFrame::SyncVisibleWithGlobalCfgInfo() {
  // A StnDatSrc matching none of the three names leaves the radio buttons as they were.
  if (vorneutil::sametextnocase(station_.StnDatSrc, "existing")) {
    RB_DataSource_Click(TStationFileSrc::FSExistingFiles);
  } else if (vorneutil::sametextnocase(station_.StnDatSrc, "mccfile")) {
    RB_DataSource_Click(TStationFileSrc::FSMCCFile);
  } else if (vorneutil::sametextnocase(station_.StnDatSrc, "ftp")) {
    RB_DataSource_Click(TStationFileSrc::FSFTP);
  }
  c_.EBStnDir = station_.StnSrcDir.Text();
  c_.EBFile = station_.StnMCCFile.Text();
  c_.EBDestDir = station_.StnDestDir.Text();
  c_.RnOffChB = station_.StnDoRun;
  c_.EvapChB = station_.StnDoEvap;
  // Lakes are numbered 1 to 7. A lake's box is enabled only when its folder entry is not blank and
  // is an existing folder; otherwise it is unchecked, whatever the configuration says.
  for (int i = 1; i <= 7; ++i) {
    c_.LakeChB[i] = false;
    c_.LakeChBEnabled[i] = false;
    if (HasLakeDirEntry(dirs_.LakeDirs[i]) && isdir(dirs_.LakeDirs[i].Path())) {
      c_.LakeChBEnabled[i] = true;
      c_.LakeChB[i] = station_.StnDoLake[i];
    }
  }
  c_.CBClearDestDir = station_.StnClearDest;
  c_.CBDelStn = station_.DelStnFiles;
  c_.CBProcess = station_.AddToTarv;
  c_.RBStationDir = vorneutil::sametextnocase(station_.ZipDestDir, "station");
  c_.RBLakeDir = !c_.RBStationDir;
  c_.LblFtpCfg = ftp_.FTPInfoNow.CfgName;
  // Cleared so that loading the text does not count as an edit and prompt for a folder on exit.
  DestDirWasChanged_ = false;
  // A stored page number outside 0 to 4 leaves the current page shown.
  if (station_.StnFormPageNum >= 0 && station_.StnFormPageNum <= 4) {
    c_.Page = static_cast<TStnPage>(station_.StnFormPageNum);
    c_.ActiveLabel = c_.Page;
    if (c_.Page == TStnPage::Summary) UpdateTheSummaryPage();
  }
  Changed();
}

void TStnFrame::SyncGlobalCfgInfoWithVisible() {
  // The folders and the file the boxes hand over are made values here, once:
  // the boxes show their texts, what a run uses.
  station_.StnDatSrc = c_.RBUseFile ? "mccfile" : c_.RBUseFtp ? "ftp" : "existing";
  station_.StnSrcDir = CfgPath(c_.EBStnDir, global_.StartFolder);
  station_.StnMCCFile = CfgPath(c_.EBFile, global_.StartFolder);
  station_.StnDestDir = CfgPath(c_.EBDestDir, global_.StartFolder);
  c_.EBStnDir = station_.StnSrcDir.Text();
  c_.EBFile = station_.StnMCCFile.Text();
  c_.EBDestDir = station_.StnDestDir.Text();
  station_.StnDoRun = c_.RnOffChB;
  station_.StnDoEvap = c_.EvapChB;
  for (int i = 1; i <= 7; ++i) station_.StnDoLake[i] = c_.LakeChB[i];
  station_.StnClearDest = c_.CBClearDestDir;
  station_.DelStnFiles = c_.CBDelStn;
  station_.AddToTarv = c_.CBProcess;
  // Any choice but the station directory is stored as "lakedir".
  station_.ZipDestDir = c_.RBStationDir ? "station" : "lakedir";
  station_.StnFormPageNum = static_cast<std::int32_t>(c_.Page);
}

void TStnFrame::WMNewCfgFile() {
  // Runs through the registration made in the constructor; events are processed afterwards so the
  // page redraws.
  SyncVisibleWithGlobalCfgInfo();
  gui_.processevents();
}

void TStnFrame::UpdateTheSummaryPage() {
  // Reads station_, not c_, so callers copy the controls to the configuration first
  // (PageLabelClick does). An unknown source leaves both source texts unchanged.
  if (vorneutil::sametextnocase(station_.StnDatSrc, "existing")) {
    c_.SumDataSrcText1 = "Use existing files in...";
    c_.SumDataSrcText2 = station_.StnSrcDir.Text();
  } else if (vorneutil::sametextnocase(station_.StnDatSrc, "mccfile")) {
    c_.SumDataSrcText1 = "Make station files from...";
    c_.SumDataSrcText2 = station_.StnMCCFile.Text();
  } else if (vorneutil::sametextnocase(station_.StnDatSrc, "ftp")) {
    c_.SumDataSrcText1 = "Use FTP configuration...";
    c_.SumDataSrcText2 = ftp_.FTPInfoNow.CfgName;
  }
  std::string types;
  if (station_.StnDoRun) types = "Runoff model inputs ";
  if (station_.StnDoEvap) {
    // With both chosen, this gives "Runoff model inputs and Evap model inputs".
    if (!types.empty()) types += "and ";
    types += "Evap model inputs";
  }
  c_.SumDataTypeText = types.empty() ? "None selected" : types;
  for (std::string& s : c_.SumLake) s.clear();
  // Chosen lakes are packed from slot 1 in lake order: lakes 2 and 5 give SumLake[1] and
  // SumLake[2], and the other slots stay cleared.
  int next = 1;
  for (int i = 1; i <= 7; ++i) {
    if (station_.StnDoLake[i]) c_.SumLake[next++] = std::string(LakeName10[static_cast<std::size_t>(i)]);
  }
  c_.SumDestText1 =
      station_.StnClearDest ? "Replace station files in directory" : "Add new station files to directory";
  c_.SumDestText2 = station_.StnDestDir.Text();
  c_.SumDestText3 = std::string("Building ZIP files in ") +
                    (vorneutil::sametextnocase(station_.ZipDestDir, "station") ? "that same directory"
                                                                       : "the lake directories");
  c_.SumActionText1 = std::string("The individual station files will ") +
                      (station_.DelStnFiles ? "then be deleted." : "be preserved.");
  c_.SumActionText2 = station_.AddToTarv ? "Station data will be added to the databases."
                                    : "Station data will NOT be added to databases.";
}

// ---- Control events --------------------------------------------------------------

void TStnFrame::StnDirBtnClick() {
  FileRequest request;
  request.title = "Station Source Directory";
  request.directory = c_.EBStnDir;
  // Cancelling the dialog keeps the box text.
  if (auto chosen = dialogs_.folder(request)) c_.EBStnDir = *chosen;
  Changed();
}

void TStnFrame::FileBtnClick() {
  FileRequest request;
  request.title = "MCC-format file";
  request.directory = directorypart(c_.EBFile);
  request.filename = c_.EBFile;
  if (auto chosen = dialogs_.openfile(request)) c_.EBFile = *chosen;
  // The log line is written even when the dialog is cancelled, and then shows the unchanged text.
  ChangeViaWin("File chosen=" + c_.EBFile);
  Changed();
}

void TStnFrame::EBFileExit() {
  std::error_code ec;
  // The text is resolved against StartFolder, as a run resolves it. This only warns and leaves the
  // text as typed.
  if (const CfgPath file(c_.EBFile, global_.StartFolder); !file.empty() && fs::is_regular_file(file.Path(), ec)) {
    return;
  }
  dialogs_.error("Invalid file specified for the MCC-format\rfile from which to extract station files.\r[" +
                 c_.EBFile + "]");
}

void TStnFrame::BtnFtpOptClick() {
  TFormFTP form(dialogs_, credentials_, global_.StartFolder);
  form.Open(ftp_);
  const bool ok = host_.ShowFtpDialog(form);
  // The form is closed either way. Only on OK are its settings taken back and passwords stored,
  // deleted names included. A storage failure is reported, but the new settings stay.
  form.FormClose(ok);
  if (ok) {
    form.TakeBack(ftp_);
    std::string message;
    if (!StoreFtpPasswords(credentials_, ftp_, form.DeletedNames(), message)) {
      dialogs_.error(message);
    }
    c_.LblFtpCfg = ftp_.FTPInfoNow.CfgName;
  }
  Changed();
}

void TStnFrame::EBDestDirChange(std::string_view text) {
  c_.EBDestDir = std::string(text);
  // Marks the text as edited, so that leaving the box checks whether the folder exists.
  DestDirWasChanged_ = true;
}

void TStnFrame::EBDestDirExit() {
  // Nothing is asked unless the text was edited, nor when it already names a folder. Yes is the
  // default answer.
  if (!DestDirWasChanged_) return;
  const CfgPath dest(c_.EBDestDir, global_.StartFolder);
  if (isdir(dest.Path())) return;
  const Answer a = dialogs_.yesno(
      "The directory you specified as the destination for \rstation files does not exist.  Do you "
      "wish to create it?",
      Answer::yes);
  if (a == Answer::yes && !makedirectory(dest.Path())) {
    dialogs_.error("Invalid directory specified for the\rlocation of the station files.\r[" +
                   c_.EBDestDir + "] does not\rexist and could not be created.");
  }
  // Cleared after any answer: a refusal is not asked again until the next edit.
  DestDirWasChanged_ = false;
  Changed();
}

void TStnFrame::DestDirBtnClick() {
  FileRequest request;
  request.title = "Destination Directory";
  request.directory = c_.EBDestDir;
  if (auto chosen = dialogs_.folder(request)) {
    c_.EBDestDir = *chosen;
    // Set only when a folder is chosen, so the next exit from the box checks it.
    DestDirWasChanged_ = true;
  }
  Changed();
}

void TStnFrame::PageLabelClick(TStnPage page) {
  // Saves the controls first, so the summary is built from current values.
  SyncGlobalCfgInfoWithVisible();
  c_.ActiveLabel = page;
  if (page == TStnPage::Summary) UpdateTheSummaryPage();
  c_.Page = page;
  Changed();
}

// ---- The run ------------------------------------------------------------------------

void TStnFrame::GoBtnClick() {
  switch (state_) {
    case RunState::idle: Go(); break;
    case RunState::running: Stop(); break;
    // While stopping, clicks are ignored until the run ends.
    case RunState::stopping: break;
  }
}

bool TStnFrame::Go() {
  // The run's folders are the ones the page shows: the tree's lock that the
  // program takes is theirs, the folders the run makes among them.
  SyncGlobalCfgInfoWithVisible();
  const TMadeFolders made = MakeStationRunFolders(StationRunFolders(station_, ftp_));
  // Only folders this call made are removed, in reverse order, and only those that are still empty
  // and unlocked.
  if (!MayStartRun(maystartrun_, TMyActiveWindow::AWStation)) {
    // Refused: nothing of the run stays behind.
    RemoveMadeFolders(made);
    return false;
  }
  // Remembered so that VerifyInputs can tell the user once about the new destination.
  DestDirMade_ = made.Destination;
  StartRun();
  return true;
}

void TStnFrame::StopWorker() {
  // Does nothing when idle or already stopping.
  if (state_ == RunState::running) Stop();
}

// The text is not used. A run starts only from idle, and the result is whether Go started it.
bool TStnFrame::AutoStep(std::string_view) { return state_ == RunState::idle && Go(); }

void TStnFrame::SetState(RunState s) {
  state_ = s;
  switch (s) {
    case RunState::idle:
      c_.GoBtnCaption = "Go";
      c_.GoBtnGlyph = "GOBTN";
      c_.GoBtnEnabled = true;
      break;
    // The enabled flag is not touched here, so it stays as idle set it.
    case RunState::running:
      c_.GoBtnCaption = "Stop";
      c_.GoBtnGlyph = "STOPBTN";
      break;
    case RunState::stopping:
      c_.GoBtnCaption = "Wait...";
      c_.GoBtnEnabled = false;
      break;
  }
}

void TStnFrame::SendToMain(int Msg) {
  // The message goes with 0 and 1 as its two parameters; without a messages object, nothing is
  // sent.
  if (messages_ != nullptr) messages_->SendMessage(global_.MainWindowHandle, Msg, 0, 1);
}

void TStnFrame::DeleteCancelMarkers() {
  for (int i = 1; i <= 7; ++i) {
    // Only lakes in this run's ProcessList_ that have a folder entry. The remove's error is
    // ignored, so a missing marker is fine.
    if (!(ProcessList_[i][0] || ProcessList_[i][1]) || !HasLakeDirEntry(LkPath[i])) continue;
    std::error_code ec;
    fs::remove(LkPath[i].In("CANCEL.INT"), ec);
  }
}

void TStnFrame::WriteCancelMarkers() {
  for (int i = 1; i <= 7; ++i) {
    if (!(ProcessList_[i][0] || ProcessList_[i][1]) || !HasLakeDirEntry(LkPath[i])) continue;
    // The same lakes whose markers DeleteCancelMarkers clears at the start of a run.
    basin::paths::replacefile(LkPath[i].In("CANCEL.INT"), "The user wants to cancel.\r\n");
  }
}

void TStnFrame::StartRun() {
  // Opening the summary also copies the controls into the configuration, which the rest of the run
  // reads.
  PageLabelClick(TStnPage::Summary);
  gui_.processevents();
  global_.OkToClose = false;
  global_.FinishedProcessingStn = false;
  SendToMain(WM_DISABLEMENU);
  SendToMain(WM_DISABLETOOLBAR);
  ChangeViaWin(" ");
  ChangeViaWin(LineOf54);
  SetState(RunState::running);
  KeepGoing_ = true;
  ChangeViaWin("Beginning to process station data...");
  StationDataSuccessful_ = true;
  for (int i = 1; i <= 7; ++i) {
    // Slot 0 is evaporation and slot 1 runoff, each only for checked lakes. With Evap and lake 3
    // checked and Runoff unchecked, ProcessList_[3] is {true, false}.
    ProcessList_[i] = {c_.EvapChB && c_.LakeChB[i], c_.RnOffChB && c_.LakeChB[i]};
  }
  for (int i = 1; i <= 11; ++i) LkPath[i] = dirs_.LakeDirs[i];
  // Must come after ProcessList_ is filled, since that list picks the lakes.
  DeleteCancelMarkers();
  Changed();
  DoTheGoButtonStuff();
  Changed();
}

bool TStnFrame::VerifyInputs() {
  // Checks run in order, and the first to fail shows its dialog and returns false.
  if (!c_.RnOffChB && !c_.EvapChB) {
    dialogs_.error("You must choose at least one of the two types of\rdata -- Runoff and/or Evaporation");
    return false;
  }
  const TStationFileSrc src = Source();
  // An empty destination would be the file system's root once a separator
  // is added: station files written, cleared or deleted there.
  const CfgPath& dest = station_.StnDestDir;
  if (dest.empty()) {
    dialogs_.error(DestinationError);
    return false;
  }
  if (src != TStationFileSrc::FSExistingFiles) {
    // Made by Go before the tree's lock, never now: a folder made once the
    // lock is held would be written unlocked.
    if (std::exchange(DestDirMade_, false)) {
      dialogs_.message(NewDirectoryMessage(dest));
    } else if (!isdir(dest.Path())) {
      dialogs_.error(DestinationError);
      return false;
    }
  }
  if (src == TStationFileSrc::FSExistingFiles && !isdir(station_.StnSrcDir.Path())) {
    dialogs_.error(
        "The directory specified as the location for\rthe existing station files is invalid.  Please "
        "set\rit to a valid location. (On page \"Data Source\")");
    return false;
  }
  if (src == TStationFileSrc::FSMCCFile && !isdir(station_.StnMCCFile.Folder())) {
    dialogs_.error(
        "The directory specified as the location for\rthe MCC-format input file is invalid.  Please "
        "set\rit to a valid location. (On page \"Data Source\")");
    return false;
  }
  if (src == TStationFileSrc::FSFTP && vorneutil::stripped(ftp_.FTPInfoNow.CfgName).empty()) {
    dialogs_.error(
        "No FTP configuration has been chosen for the\rdownload. Please choose one with the button\r\"FTP "
        "Options\". (On page \"Data Source\")");
    return false;
  }
  bool anylake = false;
  for (int i = 1; i <= 7; ++i) anylake = anylake || c_.LakeChB[i];
  if (src == TStationFileSrc::FSExistingFiles && !anylake) {
    dialogs_.error(
        "You haven't specified any action for me take!\rYou must choose to process an input file OR "
        "create\rarchive files for one or more lakes OR do both.");
    return false;
  }
  // Every checked lake needs a folder entry, whatever the source.
  for (int i = 1; i <= 7; ++i) {
    if (c_.LakeChB[i] && !HasLakeDirEntry(dirs_.LakeDirs[i])) {
      dialogs_.error(
          "Error! One or more of the lakes you said to process\rdoes not have an entry in the "
          "configuration file.");
      return false;
    }
  }
  return true;
}

void TStnFrame::DoTheGoButtonStuff() {
  ChangeViaWin("Verifying that user choices are valid...");
  if (!VerifyInputs()) {
    ChangeViaWin("The options you chose have been found to be illegal/unworkable.");
    FailRun();
    return;
  }
  host_.SetCaption(ProcessingCaption);

  const TStationFileSrc src = Source();
  // The folder the step works in: the source folder, the input file's folder, or the download's
  // save folder.
  const fs::path workdir = src == TStationFileSrc::FSExistingFiles ? station_.StnSrcDir.Path()
                           : src == TStationFileSrc::FSMCCFile     ? station_.StnMCCFile.Folder()
                                                                   : ftp_.FTPInfoNow.SaveAs.Folder();
  // The download's folder was made by Go before the tree's lock, never now.
  if (src == TStationFileSrc::FSFTP && !isdir(workdir)) {
    dialogs_.error(
        "The directory path you specified as the destination\rfor the FTP download does not exist and "
        "could not be\rcreated.  Change that value in the FTP options dialog.");
    FailRun();
    return;
  }
  if (!isdir(workdir)) {
    dialogs_.error(
        "Ouch! I thought I checked and the directory was there!\rBut... I just tried to change to the "
        "directory where\rI'm supposed to find the station data and *failed*!\rI guess I'll just give up.");
    FailRun();
    return;
  }

  KeepGoing_ = true;
  global_.EditBoxHandle = box_.handle();

  TMakeStnInfo& info = MakeStnInfo_;
  // Reset, then filled as a snapshot of this run; the worker gets its own copy through the
  // capture, and AddSelectedPrvData reads it later.
  info = TMakeStnInfo{};
  info.FileSrc = src;
  info.FtpInfo = ftp_.FTPInfoNow;
  info.ProcessList = ProcessList_;
  FillStationSearchBoxes(info.LatBox, info.LongBox);
  for (int i = 1; i <= 7; ++i) info.Lake_Path[i] = LkPath[i];
  info.EBFileText = station_.StnMCCFile;
  info.EBStnDirText = station_.StnSrcDir;
  info.EBDestDirText = station_.StnDestDir;
  info.ZipInStnDir = c_.RBStationDir;
  info.ZipInLakeDir = c_.RBLakeDir;
  info.DoEvapStns = c_.EvapChB;
  info.DoRunStns = c_.RnOffChB;
  info.DeleteStns = c_.CBDelStn;
  // The source directory of existing station files is never cleared: the
  // same text, or the same folder in another spelling (a trailing
  // separator, a link).
  info.ClearDestDir = c_.CBClearDestDir &&
                      !(src == TStationFileSrc::FSExistingFiles &&
                        (vorneutil::sametextnocase(station_.StnDestDir.Text(), station_.StnSrcDir.Text()) ||
                         basin::paths::samefile(station_.StnDestDir.Path(), station_.StnSrcDir.Path())));

  // Without a station step, the run fails at once.
  if (!steps_.StationStep) {
    FailRun();
    return;
  }
  // The station step fills the bar from 0 to 50 when the provisional step will follow, and from 0
  // to 100 otherwise.
  stepspan_ = ProgressSpan(0, c_.CBProcess ? 50 : 100);
  // Shared so that the worker writes the result and the done handler reads it, whichever finishes
  // last.
  auto result = std::make_shared<std::atomic<bool>>(false);
  const std::int32_t h = box_.handle();
  Dialogs* dialogs = &dialogs_;
  GuiThread* gui = &gui_;
  const bool started = worker_.start(
      [step = steps_.StationStep, info, h, dialogs, gui, result](const std::atomic<bool>& terminated) {
        *result = step(info, h, *dialogs, *gui, terminated);
      },
      [this, result] { StnThreadDone(*result); });
  if (!started) {
    TellStartFailure();
    FailRun();
    return;
  }
  // Set only after a successful start, so a failed start leaves no step recorded.
  running_ = Step::Station;
}

void TStnFrame::Stop() {
  SetState(RunState::stopping);
  Changed();
  ChangeViaWin("User requested CANCEL!!!");
  // Both steps are told to end and the run marked unsuccessful; only the provisional step also
  // gets cancel markers in its lakes.
  if (running_ == Step::Station) {
    KeepGoing_ = false;
    worker_.terminate();
    StationDataSuccessful_ = false;
  } else if (running_ == Step::Provisional) {
    KeepGoing_ = false;
    worker_.terminate();
    StationDataSuccessful_ = false;
    WriteCancelMarkers();
  }
  Changed();
}

void TStnFrame::StnThreadDone(bool ReturnFlag) {
  // Cleared first, so later status text is no longer scaled into a step's share.
  running_ = Step::None;
  if (!ReturnFlag) {
    FailRun();
  } else {
    ChangeViaWin("Finished creating and sorting new station files.");
    // A step that returned true after a cancel still fails the run.
    if (!KeepGoing_) {
      FailRun();
    } else if (c_.CBProcess) {
      ChangeViaWin(st::compose(st::Kind::statusbar, "Adding station files..."));
      ChangeViaWin("Adding station files to provisional data bases...");
      AddSelectedPrvData();
    } else {
      ChangeViaWin(st::compose(st::Kind::statusbar, "  "));
      FixFormAfterCancel();
      global_.FinishedProcessingStn = true;
    }
  }
  Changed();
}

void TStnFrame::AddSelectedPrvData() {
  // The archives are where this run's station step put them.
  TAddPrvDataInfo& info = AddPrvDataInfo_;
  info.ZipInStnDir = MakeStnInfo_.ZipInStnDir;
  info.ProcessList = ProcessList_;
  info.StnSrcDir = MakeStnInfo_.EBDestDirText;
  for (int i = 1; i <= 7; ++i) info.Lake_Dir[i] = LkPath[i];
  if (!steps_.ProvisionalStep) {
    FailRun();
    return;
  }
  // Fills the second half of the bar.
  stepspan_ = ProgressSpan(50, 100);
  auto result = std::make_shared<std::atomic<bool>>(false);
  const std::int32_t h = box_.handle();
  const bool started = worker_.start(
      [step = steps_.ProvisionalStep, info, h, result](const std::atomic<bool>& terminated) {
        *result = step(info, h, terminated);
      },
      [this, result] { PrvThreadDone(*result); });
  if (!started) {
    TellStartFailure();
    FailRun();
    return;
  }
  running_ = Step::Provisional;
}

void TStnFrame::PrvThreadDone(bool ReturnFlag) {
  running_ = Step::None;
  if (!ReturnFlag) {
    FailRun();
    Changed();
    return;
  }
  ChangeViaWin(" ");
  ChangeViaWin(" ==============================");
  ChangeViaWin("Finished adding new station data to provisional databases.");
  // Only after an uncancelled run are the E*.STN files deleted from evaporation lakes and the
  // M*.STN files from runoff lakes. A cancelled run keeps them but still ends normally.
  if (KeepGoing_) {
    for (int i = 1; i <= 7; ++i) {
      if (!HasLakeDirEntry(LkPath[i])) continue;
      if (ProcessList_[i][0]) MyDeleteFiles(LkPath[i].In("E*.STN").string());
      if (ProcessList_[i][1]) MyDeleteFiles(LkPath[i].In("M*.STN").string());
    }
  }
  FixFormAfterCancel();
  global_.FinishedProcessingStn = true;
  Changed();
}

void TStnFrame::TellStartFailure() {
  // Sent to the log as an error-dialog message, and only when the worker gave a reason.
  if (!worker_.startfailure().empty()) ChangeViaWin(st::compose(st::Kind::errordialog, worker_.startfailure()));
}

void TStnFrame::FailRun() {
  // The form goes back to idle first, then the run is marked unsuccessful and finished.
  FixFormAfterCancel();
  StationDataSuccessful_ = false;
  global_.FinishedProcessingStn = true;
}

void TStnFrame::FixFormAfterCancel() {
  // Any exception from the host or the messages is caught and reported, so ending a run never
  // throws to its caller.
  try {
    host_.SetCaption(IdleCaption);
    ChangeViaWin(st::compose(st::Kind::statusbar, "Choose options and press Go."));
    ChangeViaWin(st::compose(st::Kind::progress, "000"));
    SendToMain(WM_ENABLEMENU);
    SendToMain(WM_ENABLETOOLBAR);
    SetState(RunState::idle);
    global_.OkToClose = true;
  } catch (...) {
    dialogs_.error("Exception in FixFormAfterCancel");
  }
}

}  // namespace tarv
