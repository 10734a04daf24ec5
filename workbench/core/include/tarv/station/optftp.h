// The FTP settings dialog (TFormFTP, caption "Set FTP Options") as a model:
// the list of named FTP download configurations that the station page's FTP
// source uses, edited on a copy of the configuration's entries. The Qt
// dialog shows this model and hands every click and edit to it.
//
//   TFormFTP form(dialogs, credentialsFile);   // FormCreate
//   form.Open(GlobalCfgInfo.Ftp);              // the entries, current one, passwords
//   ... the user edits; the view calls the handlers below ...
//   form.FormClose(ok);
//   if (ok) form.TakeBack(GlobalCfgInfo.Ftp), then StoreFtpPasswords(..., form.DeletedNames(), ...)
//
// Two modes: browsing (list, New, Delete, OK, Cancel) and naming a new
// configuration (name box, Save, the small Cancel; OK and Cancel disabled).
// At most 25 configurations; names are unique without regard to case. No
// field is validated.
//
// Passwords: when the dialog opens, the credentials store's password of an
// entry wins over the one the record holds (the record's is kept when the
// store holds none or cannot be read). The dialog never writes the store;
// the caller files the passwords after OK, forgetting DeletedNames().
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/config/credentials.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/common/mytypes.h"

namespace tarv {

class TFormFTP {
 public:
  static constexpr std::string_view Caption = "Set FTP Options";
  static constexpr std::string_view NewCfgText = "New Configuration";
  static constexpr std::string_view MsgTooMany = "You already have 25 entries saved.  That is the maximum.";
  static constexpr std::string_view MsgExceeded = "Maximum number of stored configurations was exceeded.";
  static constexpr std::string_view MsgExists = "That configuration name already exists.";
  static constexpr std::string_view MsgDelete = "Are you sure you want to delete the current entry?";

  // FormCreate: no entries, empty boxes, Delete disabled, browsing mode.
  // StartFolder: the folder a relative save-as file is taken from (the
  // program's start folder; the current folder when empty).
  explicit TFormFTP(Dialogs& dialogs, std::filesystem::path CredentialsFile = CredentialsFileName(),
                    std::filesystem::path StartFolder = {});

  // The station page's calling sequence: Ftp := FTPInfoNow, the entries
  // 1..FTPEntries (held to 0..25) with the store's passwords, FillBoxes.
  void Open(const CfgFtp& Cfg);

  // ---- The controls as the view shows and edits them.
  std::string EBHostName, EBUserName, EBPassword, EBFiles, EBSaveAs;
  std::string EBCfgName;  // the name box of naming mode
  // The list: the names of entries 1..FtpEntries; the selection (-1 none).
  const std::vector<std::string>& CBCfgNameItems() const { return Items; }
  int CBCfgNameItemIndex() const { return ItemIndex; }
  // The list's text: the selected name, empty when nothing is selected.
  std::string CBCfgNameText() const;
  bool Naming() const { return NamingMode; }
  bool BtnDeleteEnabled() const { return DeleteEnabled; }
  // OK and Cancel are disabled while a new configuration is being named.
  bool BtnOKEnabled() const { return !NamingMode; }

  // ---- The dialog's routines.
  void FillBoxes(const TMyFtpInfoArr& ArrayOfInfo, const TMyFtpInfo& CurrInfo);
  void SaveFtpInfo(const std::string& CfgName, bool AllowNew);
  // Another name chosen in the list.
  void CBCfgNameChange(int NewIndex);
  void BtnNewCfgClick();
  void BtnSaveClick();
  void BtnCan2Click();
  void BtnDeleteClick();
  // The "..." of the save-as box: a file-save dialog.
  void SaveAsBtnClick();
  // The dialog ends: with OK the boxes are stored under the list's text.
  void FormClose(bool Ok);

  // ---- Results.
  const TMyFtpInfo& Ftp() const { return Ftp_; }
  int FtpEntries() const { return FtpEntries_; }
  int FtpEntryNum() const { return FtpEntryNum_; }
  const TMyFtpInfoArr& InfoArray() const { return InfoArray_; }
  // After OK: FTPInfoNow, FTPEntries, FTPEntryNum and FTPInfoArr (the slots
  // beyond the count emptied).
  void TakeBack(CfgFtp& Cfg) const;
  // The names stored when the dialog opened that no entry bears any more.
  std::vector<std::string> DeletedNames() const;

 private:
  void RefillList();
  int FindEntry(std::string_view CfgName) const;  // 1-based, 0 none
  void LeaveNamingMode();
  void ClearBoxes();

  Dialogs& dialogs_;
  std::filesystem::path credentials_;
  std::filesystem::path startfolder_;
  TMyFtpInfoArr InfoArray_{};
  int FtpEntries_ = 0;
  int FtpEntryNum_ = 0;
  TMyFtpInfo Ftp_;
  int OldItemIndex = -1;  // list position the boxes were filled from
  std::vector<std::string> Items;
  int ItemIndex = -1;
  bool NamingMode = false;
  bool DeleteEnabled = false;
  std::vector<std::string> OpenedNames;
};

}  // namespace tarv
