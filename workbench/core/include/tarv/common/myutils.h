// MyUtils: file and text routines of the workbench.
//
// The file operations are std::filesystem calls (no shell). Paths may use "\"
// or "/" as separator; a source file whose exact name is absent is looked up
// without regard to case inside its directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "basin/fileio.h"
#include "tarv/common/cfgpath.h"
#include "tarv/common/mytypes.h"

namespace tarv {

// DirName without its last character when that is a path separator ("\" or
// "/"); otherwise, and for an empty text, unchanged. Only one is removed.
std::string StripTrailingSlash(std::string_view DirName);

// Dir ("\" read as "/") without its trailing separators, followed by one
// "/"; an empty Dir stays empty (never the root).
std::string WithTrailingSeparator(std::string_view Dir);
// Dir ("\" read as "/") without its trailing separators: the folder it
// names, as the tree's lock and the making of folders name it; the root
// stays "/", an empty Dir stays empty. Nothing else of the spelling is
// touched ("LNK/.." stays what the system makes of it).
std::string WithoutTrailingSeparators(std::string_view Dir);

// What keeps the folder Dir from being a directory of a lake tree, whose
// files are written beside and above it: DirNotAbsolute (its text is not
// an absolute path: FORECAST.CFG hands the text to the libraries, which
// work in another folder), DirIsRoot (the system reaches the root of the
// file system by it), or "".
inline constexpr std::string_view DirNotAbsolute = " is not an absolute path";
inline constexpr std::string_view DirIsRoot = " is the root of the file system";
std::string_view TreeDirFault(const CfgPath& Dir);

// The file Name in directory Dir as the system looks it up: the path as
// spelled, or the entry of Dir whose name matches Name without regard to
// case ("\" read as "/", trailing blanks of both dropped).
std::filesystem::path FileInDir(std::string_view Dir, std::string_view Name);

// Removes the regular file at P, if one stands there; nothing is reported.
void RemoveIfFile(const std::filesystem::path& P);

// File operations of DoFileWork.
inline constexpr int FO_MOVE = 1;
inline constexpr int FO_COPY = 2;
inline constexpr int FO_DELETE = 3;
inline constexpr int FO_RENAME = 4;
// Flags of DoFileWork. FOF_MULTIDESTFILES: aTo names one destination per
// source (otherwise aTo[0] is the directory that receives every source).
// The others keep their meaning of "never ask" (nothing here ever asks).
inline constexpr int FOF_MULTIDESTFILES = 0x1;
inline constexpr int FOF_SILENT = 0x4;
inline constexpr int FOF_NOCONFIRMATION = 0x10;
inline constexpr int FOF_FILESONLY = 0x80;

// One file operation over lists of paths: FO_DELETE removes each source
// file; FO_COPY copies each source over its destination (an existing
// destination is replaced whole, never left half-written); FO_MOVE and
// FO_RENAME rename. Stops at the first failure. Result 0 on success, 1 when
// an operation failed, -1 for a request that cannot be carried out (an
// unknown operation, a missing or mismatched destination list).
int DoFileWork(int aOperation, const std::vector<std::string>& aFrom, const std::vector<std::string>* aTo,
               int aFlags);

// Deletes every regular file that matches the pattern FSpec ("*" and "?" in
// its last component, letters compared without regard to case), except the
// files the user made read-only: those are left, and their paths added to
// ReadOnly when it is given. Nothing is reported; a pattern that matches
// nothing does nothing. The result tells whether every match was deleted;
// an allocation failure leaves by std::bad_alloc, for the step to tell.
bool MyDeleteFiles(std::string_view FSpec, std::vector<std::string>* ReadOnly = nullptr);

// The log line of a file that a deletion left because it is read-only.
std::string ReadOnlyLeftMessage(std::string_view Path);

// An open file descriptor (a log file's, a lock's), closed when another
// takes its place and at the end.
class TOwnedFd {
 public:
  TOwnedFd() = default;
  TOwnedFd(const TOwnedFd&) = delete;
  TOwnedFd& operator=(const TOwnedFd&) = delete;
  ~TOwnedFd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes the one held and holds Fd (-1: none).
  void Reset(int Fd = -1);

 private:
  int fd_ = -1;
};

// Copies Src over Dest (an existing Dest is replaced, once the copy is
// whole). The copy carries Src's permission bits with the owner's reading
// and writing added: nobody else gets more access to it than to Src. Nothing
// is reported; the result tells whether the copy was made, and Why (when
// given) why not: "cannot read <Src>: <reason>" or "cannot write <Dest>:
// <reason>". What killed runs left beside Dest is the step's to sweep
// (basin::paths::removeleftoversin): a step copies many station files into
// one folder.
bool MyCopyFile(std::string_view Src, std::string_view Dest, std::string* Why = nullptr);

// How the refusal of a file a person keeps and names (the settings file,
// a configuration file, the FTP password file) is worded: what the file is
// called, what no file that large is, the bound in bytes (whole MB), and
// what follows each answer of basin::readwhole that refuses it (what was
// not used, and what the user can do).
struct TKeptFileWords {
  std::string_view Title;       // "The settings file"
  std::string_view Kind;        // "settings file", as in "which no settings file is"
  std::uintmax_t Most = 0;
  std::string_view NotRegular;  // after " is not a regular file" or " is a folder, not a <Kind>"
  std::string_view TooLarge;    // after " is larger than <N> MB, which no <Kind> is"
  std::string_view Unreadable;  // after " cannot be read"
};

// The refusal of File, not read for the reason Why (any answer but read
// and missing): "<Title> <File>", then " is a folder, not a <Kind>"
// (notregular, a folder), " is not a regular file" (notregular, anything
// else: a FIFO, a device), " is larger than <Most in MB> MB, which no <Kind> is"
// (toolarge) or " cannot be read" (any other), then that answer's words.
std::string KeptFileRefusal(const TKeptFileWords& Words, const std::filesystem::path& File,
                            basin::WholeFile Why);

// The text form of a line style in the configuration file; "undefined" for
// LT_ExtraThick, LT_MedThin and LT_Undefined.
std::string PlotLineTypeToString(TMyPlotLineType LineType);
// The inverse, without regard to case; LT_Undefined when nothing matches.
TMyPlotLineType StringToPlotLineType(std::string_view S);

}  // namespace tarv
