// The log: its lines as the status dispatcher writes them (the main
// window's log shows them), logfile.txt that the automatic mode writes as
// the log grows, and the PDF file "Print Log" writes where no printer
// exists. Both files lie beside the configuration file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/common/myglobal.h"
#include "tarv/common/myutils.h"
#include "tarv/config/settings.h"

namespace tarv {

// The log written in automatic mode, beside the configuration file.
inline constexpr std::string_view LogFileTxtName = "logfile.txt";
// The log printed where no printer exists, beside the configuration file.
inline constexpr std::string_view LogPdfName = "TarvLog.PDF";

// The log's lines, and for each reader of the log (the window's view, the
// log file) how many leading lines it has taken that have not changed since:
// a reader brings itself in step by taking the lines from there on.
class TLogLines {
 public:
  enum TReader : std::size_t { View = 0, File = 1 };

  const std::vector<std::string>& Lines() const { return lines_; }
  std::size_t Count() const { return lines_.size(); }
  void Append(std::string Line);
  // The last line becomes Line; a log without lines stays empty.
  void ReplaceLast(std::string Line);
  // With two lines or more the last one goes; one line: the log is cleared.
  void DeleteLast();
  void Clear();

  // The leading lines Reader has taken and that have not changed since.
  std::size_t Unchanged(TReader Reader) const { return unchanged_[Reader]; }
  // Something changed since Reader last took the lines.
  bool Pending(TReader Reader) const { return pending_[Reader]; }
  // Reader has taken every line.
  void Taken(TReader Reader);

 private:
  void changedfrom(std::size_t Index);

  std::vector<std::string> lines_;
  std::size_t unchanged_[2] = {0, 0};
  bool pending_[2] = {false, false};
};

// The log file of the automatic mode: every line, CR LF ended, in
// logfile.txt beside the configuration file, replacing it whole. Sets
// Global.LogFileName; False when it could not be written.
bool WriteLogFile(TMyGlobal& Global, const SettingsStore& Store, const std::vector<std::string>& Lines);

// logfile.txt written as the log grows: the lines are appended in batches
// (whatever has come since the last write, in one write, CR LF ended, never
// synced line by line), so that a run that is killed leaves its log so far.
// A line that changes once written (the last line replaced or deleted, the
// log cleared) cuts the file back to the line before it and is written
// again: the file ends with the bytes WriteLogFile would write for the
// same lines.
class TLogFile {
 public:
  // Starts the log file File: a new empty file takes the place of the one
  // there (made beside it and renamed over it, never written through a
  // link, with the permission bits of the file it replaces). False, and
  // nothing changed, when it cannot be made or the user made the old one
  // read-only.
  bool Open(const std::filesystem::path& File);
  bool IsOpen() const { return fd_.Valid(); }
  // Brings the file in step with Lines (the lines File has not taken). False
  // when the write failed: the file keeps the whole lines written before,
  // and the next write tries again.
  bool Write(TLogLines& Lines);
  void Close();
  // Why the last Open or Write failed ("Is a directory", "File too large").
  const std::string& Problem() const { return problem_; }

 private:
  bool failed(int Error);

  TOwnedFd fd_;
  std::string problem_;
  // The byte offset after each line written.
  std::vector<std::uint64_t> ends_;
};

// Starts the automatic mode's log file, logfile.txt beside the configuration
// file (ConfigFolder), and sets Global.LogFileName. False when there is no such
// folder or the file cannot be made.
bool OpenLogFile(TMyGlobal& Global, const SettingsStore& Store, TLogFile& File);

// What the log says, and the console shows, when the log file File cannot
// be made or written (Why: the reason): from then on the log's lines go to
// standard error.
std::string LogFileProblemMessage(const std::filesystem::path& File, std::string_view Why);

// Where "Print Log" writes where no printer exists.
std::filesystem::path LogPdfFile(const std::string& ConfigFileName, const SettingsStore& Store);

}  // namespace tarv
