/*
 * Holds the state behind the configuration dialog: edit boxes (EB*), a working copy CfgInfo, and
 * the program-wide settings in global_. Opening copies the global settings into CfgInfo and fills
 * the boxes. Edits mark CfgInfo dirty, and Load, Save, Save As and Clear move data between the
 * boxes, CfgInfo and a file. OK checks the lake directories, saves, and hands CfgInfo to global_.
 * Cancel restores the file name the dialog opened with, together with any copy saved into that
 * file. Every write first takes a TreeHold on the target folder, and without one nothing is
 * written.
 */
#include "tarv/config/formcfgfile.h"

#include <filesystem>
#include <utility>

#include "basin/paths.h"
#include "basin/vorneutil_text.h"

namespace tarv {

namespace {

// LakeDirs 1..7: the seven lakes' directories, in which the forecast runs.
constexpr int LastForecastLakeDir = 7;

}  // namespace

TFormCFGFile::TFormCFGFile(TMyGlobal& Global, Dialogs& Dialogs_, TCfgFile& File, TreeHolder HoldFolder)
    : global_(Global),
      Dlgs(Dialogs_),
      CfgFile(File),
      OpenedConfigFileName(Global.ConfigFileName),
      holdfolder_(std::move(HoldFolder)) {
  EmptyBoxes();
  CfgInfo = global_.GlobalCfgInfo;
  GlobalCfgToBeChanged = false;
  CfgInfoIsDirty = false;
}

void TFormCFGFile::InitialLoad() {
  CfgInfo = global_.GlobalCfgInfo;
  OpenedConfigFileName = global_.ConfigFileName;
  SavedToOpenedFile.reset();
  HandedOver = false;
  // EditBoxChange ignores changes while this is set, so filling the boxes does not count as an
  // edit.
  DoingInitialLoad = true;
  FillBoxes();
  DoingInitialLoad = false;
}

void TFormCFGFile::FillBoxes() {
  EBCfgFile = global_.ConfigFileName;
  EBCfgName = CfgInfo.Dirs.CfgName;
  // Box indices 1 to 10 match LakeDirs 1 to 10.
  for (int i = 1; i <= 10; ++i) EBDirs[i] = CfgInfo.Dirs.LakeDirs[i].Text();
  CfgInfoIsDirty = false;
}

void TFormCFGFile::EmptyBoxes() {
  EBCfgFile.clear();
  EBCfgName.clear();
  for (std::string& d : EBDirs) d.clear();
  CfgInfoIsDirty = false;
}

void TFormCFGFile::StoreCfgWindowInfo() {
  global_.ConfigFileName = EBCfgFile;
  CfgInfo.Dirs.CfgName = EBCfgName;
  // Each box's text becomes a CfgPath relative to StartFolder.
  for (int i = 1; i <= 10; ++i) CfgInfo.Dirs.LakeDirs[i] = CfgPath(EBDirs[i], global_.StartFolder);
}

void TFormCFGFile::EditCfgName(std::string_view Text) {
  EBCfgName = std::string(Text);
  EditBoxChange();
}

void TFormCFGFile::EditDir(int LakeDirIndex, std::string_view Text) {
  // An index outside EBDirs is ignored.
  if (!EBDirs.inrange(LakeDirIndex)) return;
  EBDirs[LakeDirIndex] = std::string(Text);
  EditBoxChange();
}

void TFormCFGFile::EditBoxChange() {
  if (DoingInitialLoad) return;
  GlobalCfgToBeChanged = true;
  CfgInfoIsDirty = true;
}

// Returns 1 for yes, 0 for no and -1 for cancel, with yes as the default. The value 2 for ok is
// treated by callers like no, since they act only on -1 and 1.
int TFormCFGFile::DoWeSaveCfgInfo() {
  switch (Dlgs.yesnocancel(CfgNotSavedQuestion, Answer::yes)) {
    case Answer::yes: return 1;
    case Answer::no: return 0;
    case Answer::cancel: return -1;
    case Answer::ok: break;
  }
  return 2;
}

std::string TFormCFGFile::CurrentDirectory() const {
  if (EBCfgFile.empty()) return {};
  return std::filesystem::path(basin::paths::posix(EBCfgFile)).parent_path().string();
}

void TFormCFGFile::BtnLoadClick() {
  if (CfgInfoIsDirty) {
    const int answer = DoWeSaveCfgInfo();
    if (answer == -1) return;
    // A Save As left unanswered still goes on to the open dialog.
    if (answer == 1) BtnSaveAsClick();
  }
  FileRequest request;
  request.title = "Open";
  request.directory = CurrentDirectory();
  request.filename = EBCfgFile;
  request.filter = std::string(CfgFileFilter);
  const std::optional<std::string> picked = Dlgs.openfile(request);
  if (!picked) return;
  // The boxes go into CfgInfo and global_ first, then the picked file is read into CfgInfo.
  // FillBoxes then shows the file's contents and clears the dirty flag.
  StoreCfgWindowInfo();
  global_.ConfigFileName = *picked;
  CfgFile.ReadCfgFile(*picked, CfgInfo);
  GlobalCfgToBeChanged = true;
  FillBoxes();
}

void TFormCFGFile::Written(const std::string& FileName) {
  // samefile catches different spellings of the same file. SavedToOpenedFile then records what
  // that file now holds, for CloseCancelled.
  if (FileName == OpenedConfigFileName || basin::paths::samefile(FileName, OpenedConfigFileName)) {
    SavedToOpenedFile = CfgInfo;
  }
}

void TFormCFGFile::BtnSaveClick() {
  if (!CfgInfoIsDirty) return;
  const std::unique_ptr<TreeHold> hold =
      TakeTreeHold(holdfolder_, std::filesystem::path(global_.ConfigFileName).parent_path());
  // Without the hold nothing is stored or written, and the dialog stays dirty.
  if (!hold) return;
  StoreCfgWindowInfo();
  // Written runs only on a successful write. The dirty flag is cleared either way.
  if (CfgFile.WriteCfgFile(global_.ConfigFileName, CfgInfo)) Written(global_.ConfigFileName);
  CfgInfoIsDirty = false;
  GlobalCfgToBeChanged = true;
}

void TFormCFGFile::BtnSaveAsClick() {
  FileRequest request;
  request.title = "Save Configuration As";
  request.directory = CurrentDirectory();
  request.filename = "ConfigFile.Cfg";
  request.filter = std::string(CfgFileFilter);
  std::optional<std::string> picked = Dlgs.savefile(request);
  if (!picked || picked->empty()) return;
  // A name without an extension gets the default one.
  if (!std::filesystem::path(*picked).has_extension()) *picked += "." + std::string(CfgDefaultExt);
  const std::unique_ptr<TreeHold> hold = TakeTreeHold(holdfolder_, std::filesystem::path(*picked).parent_path());
  if (!hold) return;
  StoreCfgWindowInfo();
  global_.ConfigFileName = *picked;
  if (CfgFile.WriteCfgFile(*picked, CfgInfo)) Written(*picked);
  GlobalCfgToBeChanged = true;
  FillBoxes();
  CfgInfoIsDirty = false;
}

void TFormCFGFile::BtnClearClick() {
  if (CfgInfoIsDirty) {
    const int answer = DoWeSaveCfgInfo();
    if (answer == -1) return;
    if (answer == 1) BtnSaveAsClick();
  }
  EmptyBoxes();
  ClearCfgInfo(CfgInfo);
  GlobalCfgToBeChanged = true;
  StoreCfgWindowInfo();
  global_.ConfigFileName.clear();
  CfgInfoIsDirty = false;
}

void TFormCFGFile::BtnDirClick(int LakeDirIndex) {
  if (!EBDirs.inrange(LakeDirIndex)) return;
  FileRequest request;
  request.title = "Select Directory";
  request.directory = EBDirs[LakeDirIndex];
  const std::optional<std::string> picked = Dlgs.folder(request);
  if (!picked) return;
  EditDir(LakeDirIndex, *picked);
  GlobalCfgToBeChanged = true;
}

bool TFormCFGFile::DirectoriesAccepted() {
  DirToFocus = 0;
  std::string refused;
  std::string lines;
  for (const TCfgDirBox& box : CfgDirBoxes) {
    std::string& text = EBDirs[box.LakeDirIndex];
    const CfgPath dir(text, global_.StartFolder);
    // A box whose text differs from CfgPath's normal form is rewritten through EditDir, which
    // marks the dialog dirty.
    if (dir.Text() != text) EditDir(box.LakeDirIndex, dir.Text());
    if (text.empty()) continue;
    const std::string named = "\n" + std::string(vorneutil::stripped(box.Label)) + " [" + text + "]";
    // Files written beside or above a relative directory or the root land
    // outside any tree. The forecast refuses to run in such a lake
    // directory, so it is never kept; the other boxes are only asked about.
    std::string_view wrong = TreeDirFault(dir);
    if (!wrong.empty() && box.LakeDirIndex <= LastForecastLakeDir) {
      // Focus goes to the first refused box.
      if (DirToFocus == 0) DirToFocus = box.LakeDirIndex;
      refused += named + std::string(wrong);
      continue;
    }
    if (wrong.empty()) {
      // A directory that exists is accepted. An error from is_directory counts as missing.
      if (std::error_code ec; std::filesystem::is_directory(dir.Path(), ec)) continue;
      wrong = CfgDirMissing;
    }
    lines += named + std::string(wrong);
  }
  if (!refused.empty()) {
    Dlgs.error(std::string(CfgLakeDirsLead) + refused + "\n" + std::string(CfgLakeDirsMend));
    return false;
  }
  if (lines.empty()) return true;
  // Any remaining problems are only asked about: yes, the default, keeps the directories.
  return Dlgs.yesno(std::string(CfgDirsLead) + lines + "\n" + std::string(CfgDirsKeep), Answer::yes) == Answer::yes;
}

TCfgDialogClose TFormCFGFile::BtnOKClick() {
  if (!DirectoriesAccepted()) return TCfgDialogClose::StayOpen;
  if (CfgInfoIsDirty) BtnSaveClick();
  if (GlobalCfgToBeChanged) {
    global_.GlobalCfgInfo = CfgInfo;
    GlobalCfgToBeChanged = false;
  }
  // After OK, the current file becomes the one the dialog opened with, so a later Cancel returns
  // to it.
  OpenedConfigFileName = global_.ConfigFileName;
  SavedToOpenedFile.reset();
  HandedOver = true;
  return TCfgDialogClose::OK;
}

void TFormCFGFile::CloseCancelled() {
  // The program goes on with the file its settings came from, and with
  // what that file now holds: a copy saved into it during the dialog would
  // otherwise be written over at the program's close.
  global_.ConfigFileName = OpenedConfigFileName;
  if (SavedToOpenedFile) {
    global_.GlobalCfgInfo = *SavedToOpenedFile;
    SavedToOpenedFile.reset();
    HandedOver = true;
  }
}

TCfgDialogClose TFormCFGFile::BtnCancelClick() {
  // Only edits that no file holds yet are worth the question.
  if (CfgInfoIsDirty) {
    const int answer = DoWeSaveCfgInfo();
    if (answer == -1) return TCfgDialogClose::StayOpen;
    if (answer == 1) BtnSaveClick();
  }
  // Unsaved edits that were not saved never reach global_.
  GlobalCfgToBeChanged = false;
  CloseCancelled();
  return TCfgDialogClose::Cancel;
}

// The window closes only when Cancel goes through; answering cancel to the save question keeps it
// open.
bool TFormCFGFile::FormCloseQuery() { return BtnCancelClick() == TCfgDialogClose::Cancel; }

}  // namespace tarv
