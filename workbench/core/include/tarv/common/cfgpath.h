// CfgPath: one value for each folder or file the configuration keeps.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

namespace tarv {

// A folder or file that the configuration keeps: a lake directory, LEVDIR
// and PRGDIR, the station files' source and destination folders, the
// MCC-format file, an FTP entry's save-as file.
//
// The value is made once, where its text enters the program: Tarv.CFG's
// reading, the configuration dialog, the FTP dialog and the station page
// handing what was typed to the configuration record. It keeps two things:
//
// - Text(): what Tarv.CFG keeps and the pages show, the text as Tarv.CFG
//   gives it back: without control characters (a tab, a carriage return:
//   its reading drops them from every line) and without blanks at either
//   end (on the system's home platform blanks that end a name are no part
//   of it, and the basin data library, which reads the same keys from
//   FORECAST.CFG, drops them at both ends).
// - Path(): the path the program uses: the text with "\" read as "/", taken
//   from Base when it is relative. It is never normalised: "LNK/../x" names
//   what the system makes of it (x beside the folder LNK leads to), as it
//   does for every other program, and a trailing separator stays.
//
// Every holder (the pages, the station and forecast steps, the tree's lock,
// FORECAST.CFG's writer) takes the value, never the text again: the folder
// the program makes, locks, writes and reads is one, whatever the spelling.
class CfgPath {
 public:
  CfgPath() = default;
  // Base: the folder a relative text is taken from (the program's start
  // folder, TMyGlobal::StartFolder); the current folder when empty.
  explicit CfgPath(std::string_view Text, const std::filesystem::path& Base = {});

  const std::string& Text() const { return text_; }
  const std::filesystem::path& Path() const { return path_; }
  bool empty() const { return text_.empty(); }

  // The path with one "/" at its end, as the steps that build names in a
  // folder take it ("" for an empty value).
  std::string Dir() const;
  // A name inside the folder: Dir() followed by Name.
  std::filesystem::path In(std::string_view Name) const;
  // For a file value: the folder its text names (the text before its last
  // separator, as a path made as Path() is: "/t/mcc.txt" gives "/t",
  // "/mcc.txt" the root); empty when the text names no folder.
  const std::filesystem::path& Folder() const { return folder_; }

  friend bool operator==(const CfgPath&, const CfgPath&) = default;
  // Shown as its text (test failures, log lines).
  friend std::ostream& operator<<(std::ostream& os, const CfgPath& p) { return os << p.text_; }

 private:
  std::string text_;
  std::filesystem::path path_;
  std::filesystem::path folder_;
};

}  // namespace tarv
