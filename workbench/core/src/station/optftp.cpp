/*
 * Keeps an editable copy of a list of FTP configurations and mirrors the selected one in text
 * boxes. InfoArray_ holds the records in slots 1..FtpEntries_, and Ftp_ is the current record.
 * Open loads the list from a CfgFtp and lays stored passwords over it; the selection, New, Save,
 * Cancel and Delete handlers then edit the array through the boxes. FormClose writes the boxes
 * back, and TakeBack copies the result into a CfgFtp. DeletedNames compares the list with the
 * names it had at Open.
 */
#include "tarv/station/optftp.h"

#include <algorithm>
#include <utility>

#include "tarv/common/myglobal.h"
#include "tarv/common/myutils.h"
#include "basin/vorneutil_text.h"

namespace tarv {

namespace {
// The list's text is taken to at most this many characters when the dialog closes.
constexpr std::size_t MaxListText = 999;

// The directory part of a path typed with "\" or "/" separators, with its separator.
std::string directorypart(std::string_view path) {
  // For example, "C:\data\out.txt" gives "C:\data\", and "out.txt", which has no separator, gives
  // an empty string.
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}
}  // namespace

TFormFTP::TFormFTP(Dialogs& dialogs, std::filesystem::path CredentialsFile, std::filesystem::path StartFolder)
    : dialogs_(dialogs), credentials_(std::move(CredentialsFile)), startfolder_(std::move(StartFolder)) {
  ClearFtpInfo(Ftp_);
  // Every slot is cleared, not just the ones in use, so later loops and TakeBack never see
  // uninitialised records.
  for (TMyFtpInfo& f : InfoArray_) ClearFtpInfo(f);
}

void TFormFTP::Open(const CfgFtp& Cfg) {
  Ftp_ = Cfg.FTPInfoNow;
  // Clamping keeps every 1..FtpEntries_ loop inside the array; a negative count becomes 0.
  FtpEntries_ = std::clamp(Cfg.FTPEntries, 0, MaxFtpEntryRange::hi);
  // These names are kept so that DeletedNames can later report which of them are gone.
  OpenedNames.clear();
  for (int n = 1; n <= FtpEntries_; ++n) {
    InfoArray_[n] = Cfg.FTPInfoArr[n];
    OpenedNames.push_back(InfoArray_[n].CfgName);
  }
  // The store's passwords win; a store that cannot be read leaves the
  // records' own.
  TCredentialStore store(credentials_);
  if (store.Load()) {
    for (int n = 1; n <= FtpEntries_; ++n) {
      if (auto pw = store.Password(InfoArray_[n].CfgName)) InfoArray_[n].Password = *pw;
    }
    if (auto pw = store.Password(Ftp_.CfgName)) Ftp_.Password = *pw;
  }
  FillBoxes(InfoArray_, Ftp_);
}

std::string TFormFTP::CBCfgNameText() const {
  // With nothing selected (ItemIndex -1) the name is empty.
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(Items.size())) return {};
  return Items[static_cast<std::size_t>(ItemIndex)];
}

// Returns the 1-based slot of the first entry whose name matches without regard to case, or 0 if
// none does.
int TFormFTP::FindEntry(std::string_view CfgName) const {
  for (int n = 1; n <= FtpEntries_; ++n) {
    if (vorneutil::sametextnocase(InfoArray_[n].CfgName, CfgName)) return n;
  }
  return 0;
}

void TFormFTP::RefillList() {
  Items.clear();
  for (int n = 1; n <= FtpEntries_; ++n) Items.push_back(InfoArray_[n].CfgName);
  // A list index is its slot minus one; the selection is reset until FillBoxes finds a match.
  ItemIndex = -1;
}

void TFormFTP::ClearBoxes() {
  EBHostName.clear();
  EBUserName.clear();
  EBPassword.clear();
  EBFiles.clear();
  EBSaveAs.clear();
}

void TFormFTP::FillBoxes(const TMyFtpInfoArr& ArrayOfInfo, const TMyFtpInfo& CurrInfo) {
  if (FtpEntries_ > 0) DeleteEnabled = true;
  RefillList();
  for (int n = 1; n <= FtpEntries_; ++n) {
    if (!vorneutil::sametextnocase(ArrayOfInfo[n].CfgName, CurrInfo.CfgName)) continue;
    // For example, a match in slot 3 selects list index 2; with no match the selection stays -1
    // and the boxes keep their text.
    ItemIndex = n - 1;
    OldItemIndex = ItemIndex;
    EBHostName = ArrayOfInfo[n].HostName;
    EBUserName = ArrayOfInfo[n].UserName;
    EBPassword = ArrayOfInfo[n].Password;
    EBFiles = ArrayOfInfo[n].FileList;
    EBSaveAs = ArrayOfInfo[n].SaveAs.Text();
    break;
  }
}

void TFormFTP::SaveFtpInfo(const std::string& CfgName, bool AllowNew) {
  Ftp_.CfgName = CfgName;
  Ftp_.HostName = EBHostName;
  Ftp_.UserName = EBUserName;
  Ftp_.Password = EBPassword;
  if (!Ftp_.Password.empty()) KeepPasswordsOutOfCoreDumps();
  Ftp_.FileList = EBFiles;
  // The box text is turned into a path by CfgPath together with the start folder.
  Ftp_.SaveAs = CfgPath(EBSaveAs, startfolder_);
  if (const int n = FindEntry(CfgName); n > 0) {
    TMyFtpInfo& e = InfoArray_[n];  // its name is kept
    e.HostName = Ftp_.HostName;
    e.UserName = Ftp_.UserName;
    e.Password = Ftp_.Password;
    e.FileList = Ftp_.FileList;
    e.SaveAs = Ftp_.SaveAs;
    return;
  }
  if (!AllowNew) return;
  // With the array full, Ftp_ has already taken the boxes' values but nothing is appended.
  if (FtpEntries_ >= MaxFtpEntryRange::hi) {
    dialogs_.error(MsgExceeded);
    return;
  }
  ++FtpEntries_;
  InfoArray_[FtpEntries_] = Ftp_;
}

void TFormFTP::CBCfgNameChange(int NewIndex) {
  // Out-of-range indexes and a reselection of the current item change nothing.
  if (NewIndex < 0 || NewIndex >= static_cast<int>(Items.size()) || NewIndex == OldItemIndex) return;
  if (OldItemIndex >= 0 && OldItemIndex < FtpEntries_) {
    // The boxes still show the item being left, so they are saved under its name before being
    // overwritten; AllowNew is false, so this only updates.
    SaveFtpInfo(InfoArray_[OldItemIndex + 1].CfgName, false);
  }
  ItemIndex = NewIndex;
  OldItemIndex = NewIndex;
  const TMyFtpInfo& e = InfoArray_[NewIndex + 1];
  EBHostName = e.HostName;
  EBUserName = e.UserName;
  EBPassword = e.Password;
  EBFiles = e.FileList;
  EBSaveAs = e.SaveAs.Text();
}

void TFormFTP::BtnNewCfgClick() {
  if (FtpEntries_ >= MaxFtpEntryRange::hi) {
    dialogs_.error(MsgTooMany);
    return;
  }
  // Edits to the selected entry are kept before the boxes are cleared; AllowNew is false, so
  // nothing is appended.
  SaveFtpInfo(CBCfgNameText(), false);
  ClearBoxes();
  EBCfgName = std::string(NewCfgText);
  NamingMode = true;
}

void TFormFTP::LeaveNamingMode() { NamingMode = false; }

void TFormFTP::BtnSaveClick() {
  if (!NamingMode) return;
  // Names are compared without regard to case, so "Main" and "MAIN" count as one name.
  if (FindEntry(EBCfgName) > 0) {
    dialogs_.error(MsgExists);
    return;
  }
  SaveFtpInfo(EBCfgName, true);
  // FillBoxes reselects the new record by Ftp_'s name.
  FillBoxes(InfoArray_, Ftp_);
  LeaveNamingMode();
}

void TFormFTP::BtnCan2Click() {
  if (!NamingMode) return;
  if (FtpEntries_ == 0) {
    ClearBoxes();
  } else if (ItemIndex >= 0) {
    // Ftp_ was overwritten from the boxes when New was clicked, so it is restored from the
    // selected entry.
    Ftp_ = InfoArray_[ItemIndex + 1];
    FillBoxes(InfoArray_, Ftp_);
  }
  LeaveNamingMode();
}

void TFormFTP::BtnDeleteClick() {
  if (NamingMode || !DeleteEnabled) return;
  if (dialogs_.yesno(MsgDelete, Answer::no) != Answer::yes) return;
  if (ItemIndex < 0 || ItemIndex >= FtpEntries_) return;
  const int gone = ItemIndex + 1;
  // For example, with 4 entries and ItemIndex 1, slot 2 is removed, slots 3 and 4 move down to 2
  // and 3, and slot 4 is cleared.
  for (int n = gone; n < FtpEntries_; ++n) InfoArray_[n] = InfoArray_[n + 1];
  ClearFtpInfo(InfoArray_[FtpEntries_]);
  --FtpEntries_;
  Items.erase(Items.begin() + ItemIndex);
  ItemIndex = -1;  // the selected item left the list
  OldItemIndex = -1;
  // If Ftp_ was the record just deleted, no name matches and nothing is selected.
  FillBoxes(InfoArray_, Ftp_);
}

void TFormFTP::SaveAsBtnClick() {
  FileRequest request;
  request.title = "Save as";
  request.directory = directorypart(EBSaveAs);
  request.filename = EBSaveAs;
  if (auto chosen = dialogs_.savefile(request)) EBSaveAs = *chosen;
}

void TFormFTP::FormClose(bool Ok) {
  if (!Ok) return;
  std::string name = CBCfgNameText();
  if (name.size() > MaxListText) name.resize(MaxListText);
  SaveFtpInfo(name, true);
  // A 1-based slot, or 0 when nothing is selected.
  FtpEntryNum_ = ItemIndex + 1;
}

void TFormFTP::TakeBack(CfgFtp& Cfg) const {
  Cfg.FTPInfoNow = Ftp_;
  Cfg.FTPEntries = FtpEntries_;
  Cfg.FTPEntryNum = FtpEntryNum_;
  // Slots past the count are cleared so that no deleted record reaches Cfg.
  for (int n = MaxFtpEntryRange::lo; n <= MaxFtpEntryRange::hi; ++n) {
    if (n <= FtpEntries_) {
      Cfg.FTPInfoArr[n] = InfoArray_[n];
    } else {
      ClearFtpInfo(Cfg.FTPInfoArr[n]);
    }
  }
}

std::vector<std::string> TFormFTP::DeletedNames() const {
  std::vector<std::string> gone;
  for (const std::string& name : OpenedNames) {
    if (FindEntry(name) == 0) gone.push_back(name);
  }
  return gone;
}

}  // namespace tarv
