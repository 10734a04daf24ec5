// The workbench configuration file (Tarv.CFG): the whole TMyCfgInfo as text
// lines "<key>=<value>".
//
// Writing: one line per key in a fixed order, each ended by CR LF, keys
// spelled as listed in cfgfile.cpp (the name and directory keys in capitals).
// The file is replaced as a whole, so a failure leaves the old one intact.
// The FTP passwords never reach the file: they go to the credentials store
// (credentials.h). Only when the store cannot be read or written does an
// FTPPasswordNN keep the value the file held for that entry's name (never a
// new one), so that no password is lost with a failed write.
//
// Reading: a line ends at a line feed (a last line without one counts too).
// Carriage returns and the other control bytes (0..31, 127) are dropped;
// every other byte is kept, so UTF-8 names survive. At most 2048 lines are
// read and a line may hold 255 characters: a longer line is reported and
// ignored, never used cut. A key is found in the first line that contains
// "<KEY>=" anywhere (without regard to case); its value is the rest of that
// line. A missing or empty value gives the key's default.
//
// A stored forecast start that names no day is reported at reading, with
// its key and text.
//
// Passwords: the store's password for an entry's name wins; when it holds
// none, an FTPPasswordNN value still found in an older file is used, and
// moves to the store at the next write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basin/fileio.h"
#include "tarv/config/credentials.h"
#include "tarv/common/mytypes.h"

namespace tarv {

inline constexpr std::size_t MaxLinesInCfgFile = 2048;
// The longest line of the file: a line read keeps at most this many
// characters, a line written holds at most this many with its CR LF.
inline constexpr std::size_t MaxCfgLineLength = 255;

// What the user is told, after the store's own failure, when the passwords
// could not go to the credentials store.
inline constexpr std::string_view FtpPasswordsNotMoved =
    "FTP passwords changed since the last save were not saved; passwords still kept in the "
    "configuration file stay there.";

// The most a configuration file holds: its keys and 25 FTP entries take a
// few kilobytes.
inline constexpr std::size_t MaxCfgFileBytes = std::size_t{1} << 20;

// Why a configuration file was not read (basin::readwhole's answer, neither
// read nor missing), naming it.
std::string CfgFileRefusal(const std::filesystem::path& FileName, basin::WholeFile Why);

// What the configuration file needs from the program around it.
struct TCfgFileEnv {
  // The screen the main window is placed on (bounds of the placement keys).
  std::int32_t ScreenWidth = 1024;
  std::int32_t ScreenHeight = 768;
  // A plain status message for the log.
  std::function<void(const std::string&)> StatusMessage;
  // A modal error dialog with one OK button.
  std::function<void(const std::string&)> ErrorDialog;
  // The FTP password store.
  std::filesystem::path CredentialsFile = CredentialsFileName();
  // The folder the program started in: a relative folder or file of the
  // configuration is taken from it (from the current folder when empty).
  std::filesystem::path StartFolder;
};

// Files the passwords of the configuration's FTP entries in the credentials
// store (an empty password removes the entry's name) after forgetting the
// names in DeletedNames (entries deleted or renamed). Other names in the
// store are kept. False with the reason in message when the store cannot be
// read (it is then left alone) or written; no password is ever in message.
bool StoreFtpPasswords(const std::filesystem::path& CredentialsFile, const CfgFtp& Cfg,
                       const std::vector<std::string>& DeletedNames, std::string& message);

// The one reading of a stored forecast start (SimFileFcstStart): the word
// EndOfProvisionalData (without regard to case) gives FcstStartAtProvEnd, a
// day of the calendar "MM/DD/YYYY" its day sequence number, anything else
// (02/30/2021, 13/01/2021) FcstStartNoDay, never a day rolled over.
std::int32_t ReadFcstStart(std::string_view Text);
// A stored text taken as the configuration's reading takes it: the text as
// it stands, and ReadFcstStart of it.
void StoreFcstStart(CfgSimulate& Simulate, std::string_view Text);
// Sets the forecast start, its text and its day together: Seq is a day or
// FcstStartAtProvEnd.
void SetFcstStart(CfgSimulate& Simulate, std::int32_t Seq);

class TCfgFile {
 public:
  explicit TCfgFile(TCfgFileEnv env);

  // Fills Cfg from the file. False when the file does not exist or is not
  // read (Cfg unchanged), or when interpreting it failed. The folders and
  // files the configuration keeps (the ten directories, StnSrcDir,
  // StnMccFile, StnDestDir, each entry's FTPSaveAs) are made CfgPath values
  // here, from the environment's start folder. A file that is not
  // a regular file (a FIFO, a device), is larger than MaxCfgFileBytes or
  // cannot be read is not read, and the error dialog names it and says why.
  bool ReadCfgFile(const std::filesystem::path& FileName, TMyCfgInfo& Cfg);

  // Fills Cfg as a configuration file without any key reads: every key's
  // default (a new configuration starts from these, not from zeros).
  void ReadDefaults(TMyCfgInfo& Cfg);

  // The folder relative folders and files of the configuration are taken
  // from, from now on (the program sets it as it starts).
  void SetStartFolder(const std::filesystem::path& Folder) { Env.StartFolder = Folder; }

  // Writes Cfg to the file (an empty name does nothing) and the FTP
  // passwords of its entries to the credentials store. Failures are shown
  // by the error dialog; the result says whether the file was written.
  bool WriteCfgFile(const std::filesystem::path& FileName, TMyCfgInfo Cfg);

  // ---- The line buffer of the last reading and its value readers.

  // Fills the buffer from a file's bytes as ReadCfgFile does.
  void LoadLines(std::string_view bytes);
  const std::vector<std::string>& Lines() const { return FileBuf; }

  // The value of the key: the rest of the first line that contains
  // "<KEY>=", as written; the default when the key is found nowhere or its
  // value is empty.
  void ReadCfgString(std::string_view SrchStr, std::string& Rtn, std::string_view DefaultStr) const;
  // A decimal integer, raised to MinVal and lowered to MaxVal (both
  // -9999999 and 9999999 when MaxVal < MinVal). A value that is no number
  // gives the default, bounded; a missing or empty value the default as it is.
  void ReadCfgInteger(std::string_view SrchStr, std::int32_t& Rtn, std::int32_t DefaultInt,
                      std::int32_t MinVal, std::int32_t MaxVal) const;
  // TRUE or FALSE in any case; anything else gives the default.
  void ReadCfgBoolean(std::string_view SrchStr, bool& Rtn, bool DefaultVal) const;
  // A decimal colour value; anything else gives the default.
  void ReadCfgColor(std::string_view SrchStr, TColor& Rtn, TColor DefaultColor) const;
  // FTP entry Num (keys with the suffix 01..25) into a cleared record: a
  // field whose value is missing or empty stays empty; the save-as file a
  // CfgPath value.
  void ReadCfgFtpEntry(int Num, TMyFtpInfo& Ftp1) const;
  // A folder or file of the configuration read as Text: its value.
  CfgPath Path(std::string_view Text) const { return CfgPath(Text, Env.StartFolder); }

  // ---- Line writers: each appends "<key>=<value>" CR LF to the text being
  // written. A line that would exceed MaxCfgLineLength is refused with an
  // error dialog that names the key.

  void WriteCfgString(std::string_view SrchStr, std::string_view ValStr);
  void WriteCfgInteger(std::string_view SrchStr, std::int32_t Val);
  void WriteCfgBoolean(std::string_view SrchStr, bool Val);
  void WriteCfgColor(std::string_view SrchStr, TColor Val);
  // The six lines of FTP entry Num, its password written as KeptPassword
  // (empty unless the store could not take the passwords).
  void WriteCfgFtpEntry(int Num, const TMyFtpInfo& Ftp1, std::string_view KeptPassword = {});
  // The text written since the last WriteCfgFile began (or ClearOutput).
  const std::string& Output() const { return OutBuf; }
  void ClearOutput() { OutBuf.clear(); }

 private:
  void SendMemoMessage(const std::string& MsgTxt) const;
  void ShowError(const std::string& text) const;
  std::optional<std::string> FindValue(std::string_view SrchStr) const;
  // Every key of the line buffer into Cfg, in the file's order of keys.
  bool interpret(const TCredentialStore& store, TMyCfgInfo& Cfg);
  // The FTP entries of a configuration file that hold a password.
  std::vector<TMyFtpInfo> FileFtpEntries(const std::filesystem::path& FileName) const;

  TCfgFileEnv Env;
  std::vector<std::string> FileBuf;   // the lines of the file last read
  std::vector<std::string> UpperBuf;  // the same in capitals, for the key search
  std::string OutBuf;                // the text being written
};

}  // namespace tarv
