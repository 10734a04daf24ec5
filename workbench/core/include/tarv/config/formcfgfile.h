// FormCFGFile: the configuration dialog without widgets. It shows which
// configuration file is in use, loads another one, saves the current one
// under its name or a new one, clears it, and edits its description and its
// ten directories (seven lakes, Michigan-Huron, lake levels, programs).
//
// The dialog works on its own copy of the configuration (CfgInfo) and hands
// it to GlobalCfgInfo when it closes with OK. The path of the file
// (ConfigFileName) follows Load, Save As and Clear at once; when the dialog
// is cancelled it goes back to the file the program had when the dialog
// opened, so that the program never writes its settings over a file that
// it did not take them from. For the same reason a copy saved into that
// file during the dialog becomes GlobalCfgInfo even when the dialog is then
// cancelled: the program's close writes GlobalCfgInfo back to its file, and
// must not write the old settings over the saved ones. Cancel asks whether
// to save only when there are edits that no file holds.
//
// Prompts and pickers go through the dialog interface; reading and writing
// through the configuration file object, which reports its own failures. A
// file is saved while the dialog holds the lock of its folder (a folder of
// a lake tree another run writes in is refused, and nothing is saved).
//
// Directories are stored without blanks at either end. At OK a lake's
// directory (the seven lakes, in which the forecast runs) that is not
// absolute or is the file system's root is refused: no forecast can ever
// run there. The error names each such box, its text and why, and the
// dialog stays open with the input focus on the first of them; nothing is
// saved or handed over, and nothing is asked. Otherwise the dialog names
// every other directory that is not absolute, is the root or does not
// exist and asks whether to keep them: Yes closes as OK, No leaves the
// dialog open.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarv/config/cfgfile.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/runtime/page.h"
#include "tarv/common/myglobal.h"
#include "tarv/common/myutils.h"
#include "tarv/common/mytypes.h"

namespace tarv {

// One directory box of the dialog: the LakeDirs entry it shows, its label,
// and the names of its edit box and picker button.
struct TCfgDirBox {
  int LakeDirIndex;
  std::string_view Label;
  std::string_view EditName;
  std::string_view ButtonName;
};

// The directory boxes from top to bottom.
inline constexpr std::array<TCfgDirBox, 10> CfgDirBoxes{{
    {1, "Lake Superior: ", "EBSupDir", "BtnSup"},
    {2, "Lake Michigan: ", "EBMicDir", "BtnMic"},
    {3, "Lake Huron: ", "EBHurDir", "BtnHur"},
    {4, "Georgian Bay: ", "EBGeoDir", "BtnGeo"},
    {8, "Lakes Michigan-Huron: ", "EBMhnDir", "BtnMhn"},
    {5, "Lake St. Clair: ", "EBStcDir", "BtnStc"},
    {6, "Lake Erie: ", "EBEriDir", "BtnEri"},
    {7, "Lake Ontario: ", "EBOntDir", "BtnOnt"},
    {9, "Lake Levels: ", "EBLevDir", "BtnLev"},
    {10, "Programs: ", "EBPrgDir", "BtnPrg"},
}};

// The question asked before unsaved edits are left behind.
inline constexpr std::string_view CfgNotSavedQuestion =
    "The current configuration information has not been saved.\nDo you wish to save it before continuing?";
// What the file pickers offer; their default extension.
inline constexpr std::string_view CfgFileFilter = "Tarv Config Files (*.cfg *.CFG *.Cfg);;All Files (*)";
inline constexpr std::string_view CfgDefaultExt = "cfg";
// The question at OK over directories that cannot be used as they stand:
// the lead, one line per directory (its label, "[" the text "]" and what is
// wrong), and the question.
inline constexpr std::string_view CfgDirsLead = "These directories cannot be used as they stand:";
inline constexpr std::string_view CfgDirNotAbsolute = DirNotAbsolute;
inline constexpr std::string_view CfgDirIsRoot = DirIsRoot;
inline constexpr std::string_view CfgDirMissing = " does not exist";
inline constexpr std::string_view CfgDirsKeep = "Keep them as they are?";
// The error at OK over lake directories no forecast can run in: the lead,
// one line per directory (as in the question), and what to do.
inline constexpr std::string_view CfgLakeDirsLead = "No forecast can run in these lake directories:";
inline constexpr std::string_view CfgLakeDirsMend =
    "Give each an absolute path other than the root, or leave its box empty.";

enum class TCfgDialogClose { StayOpen, OK, Cancel };

class TFormCFGFile {
 public:
  // FormCreate: empty boxes, CfgInfo a copy of GlobalCfgInfo, both flags
  // False. HoldFolder: the lock of the folder a file is saved into (empty:
  // none is taken).
  TFormCFGFile(TMyGlobal& Global, Dialogs& Dlgs, TCfgFile& CfgFile, TreeHolder HoldFolder = {});

  // The copy differs from GlobalCfgInfo: OK must hand it over.
  bool GlobalCfgToBeChanged = false;
  // The boxes were edited since the copy was last loaded or saved.
  bool CfgInfoIsDirty = false;
  TMyCfgInfo CfgInfo;
  // Set while the opener fills the boxes: edits are not counted.
  bool DoingInitialLoad = false;

  // The boxes: the file path (read-only), the description, and the
  // directories indexed as LakeDirs 1..10.
  std::string EBCfgFile;
  std::string EBCfgName;
  IdxArray<std::string, 1, 10> EBDirs{};

  // The opener's part: CfgInfo := copy of GlobalCfgInfo, boxes filled while
  // DoingInitialLoad is set.
  void InitialLoad();

  void FillBoxes();
  void EmptyBoxes();
  // The boxes into CfgInfo, each directory without blanks at either end.
  void StoreCfgWindowInfo();
  // The user changed a box (the description, or directory LakeDirIndex).
  void EditCfgName(std::string_view Text);
  void EditDir(int LakeDirIndex, std::string_view Text);
  void EditBoxChange();
  // 1 Yes, 0 No, -1 Cancel.
  int DoWeSaveCfgInfo();

  void BtnLoadClick();
  void BtnSaveClick();
  void BtnSaveAsClick();
  void BtnClearClick();
  // The "..." button of directory LakeDirIndex (1..10).
  void BtnDirClick(int LakeDirIndex);
  // StayOpen when a lake directory is refused (DirToFocus names its box),
  // or when the user would rather mend a directory that is not absolute or
  // does not exist.
  TCfgDialogClose BtnOKClick();
  TCfgDialogClose BtnCancelClick();
  // The window's close button: true when the dialog may close.
  bool FormCloseQuery();

  // Once closed: GlobalCfgInfo was given a new configuration (OK, or a
  // cancel after a save into the program's file); the pages must take it.
  bool HandedOver = false;
  // After OK: the box (LakeDirs index 1..10) that is to take the input
  // focus, the first refused directory's; 0 when none.
  int DirToFocus = 0;

 private:
  std::string CurrentDirectory() const;
  // Blanks at either end of a directory box are dropped (an edit); then
  // the refusal of the lake directories no forecast can run in, or else
  // the question over the directories that are not absolute or do not
  // exist. True when the dialog may close.
  bool DirectoriesAccepted();
  void CloseCancelled();
  // CfgInfo was written to FileName.
  void Written(const std::string& FileName);

  TMyGlobal& global_;
  Dialogs& Dlgs;
  TCfgFile& CfgFile;
  // The file the program had when the dialog opened, and the copy last
  // saved into it.
  std::string OpenedConfigFileName;
  std::optional<TMyCfgInfo> SavedToOpenedFile;
  TreeHolder holdfolder_;
};

}  // namespace tarv
