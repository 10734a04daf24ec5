/*
 * Keeps the log lines in memory and writes them to the log file a piece at a time. For each reader
 * (View and File), TLogLines records the first line changed since that reader last took the lines,
 * and whether anything is pending. TLogFile::Write uses the byte offsets of line ends it keeps to
 * rewrite only from that line on, and then marks the lines taken. Open makes the log anew under a
 * unique name and renames it into place; WriteLogFile instead writes every line in one
 * replacement.
 */
#include "tarv/shell/logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "basin/paths.h"
#include "tarv/shell/startup.h"

namespace fs = std::filesystem;

namespace tarv {

// Fails when there is no configuration folder; LogFileName is set even if the write then fails.
// Each line ends in CR LF.
bool WriteLogFile(TMyGlobal& Global, const SettingsStore& Store, const std::vector<std::string>& Lines) {
  const fs::path folder = ConfigFolder(Global.ConfigFileName, Store);
  if (folder.empty()) return false;
  Global.LogFileName = (folder / LogFileTxtName).string();
  std::string text;
  for (const std::string& l : Lines) {
    text += l;
    text += "\r\n";
  }
  return basin::paths::replacefile(Global.LogFileName, text);
}

void TLogLines::changedfrom(std::size_t Index) {
  for (std::size_t r : {View, File}) {
    unchanged_[r] = std::min(unchanged_[r], Index);
    pending_[r] = true;
  }
}

void TLogLines::Append(std::string Line) {
  changedfrom(lines_.size());
  lines_.push_back(std::move(Line));
}

void TLogLines::ReplaceLast(std::string Line) {
  if (lines_.empty()) return;
  changedfrom(lines_.size() - 1);
  lines_.back() = std::move(Line);
}

void TLogLines::DeleteLast() {
  // With one line left, deleting it clears the log; with none, Clear still marks both readers
  // pending.
  if (lines_.size() < 2) return Clear();
  changedfrom(lines_.size() - 1);
  lines_.pop_back();
}

void TLogLines::Clear() {
  changedfrom(0);
  lines_.clear();
}

void TLogLines::Taken(TReader Reader) {
  // Everything up to the current end now counts as taken by this reader.
  unchanged_[Reader] = lines_.size();
  pending_[Reader] = false;
}

std::string LogFileProblemMessage(const fs::path& File, std::string_view Why) {
  return "The log file " + File.string() + " cannot be written: " + std::string(Why) +
         ". The log goes to standard error instead.";
}

void TLogFile::Close() {
  fd_.Reset();
  ends_.clear();
}

bool TLogFile::failed(int Error) {
  // When errno is 0, as after a write of zero bytes, the generic text is used.
  problem_ = Error != 0 ? std::generic_category().message(Error) : std::string("nothing could be written");
  return false;
}

bool TLogFile::Open(const fs::path& File) {
  Close();
  problem_.clear();
  // A log the user made read-only is left as it is.
  if (basin::paths::writeprotected(File)) {
    problem_ = "the user made it read-only";
    return false;
  }
  // The new log is made as every replacement makes its new file (its name
  // the target's, ".new-" and the process id), carries the old log's bits
  // and is put in place at once; the run goes on writing into the very file
  // it made, whatever is put under the name later.
  struct stat old {};
  // Only an existing regular file passes its permission bits on to the new log.
  const bool replaces = ::stat(File.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  basin::paths::removeleftovers(File);
  std::string made;
  const int fd = basin::paths::createunique(AT_FDCWD, basin::paths::newfilestem(File, ::getpid()), made);
  if (fd < 0) return failed(errno);
  // On failure the made file is closed and unlinked, so no ".new-" file is left behind.
  if ((replaces && ::fchmod(fd, old.st_mode & 0777) != 0) || std::rename(made.c_str(), File.c_str()) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(made.c_str());
    return failed(error);
  }
  fd_.Reset(fd);
  return true;
}

bool TLogFile::Write(TLogLines& Lines) {
  if (!fd_.Valid()) return false;
  if (!Lines.Pending(TLogLines::File)) return true;
  const std::vector<std::string>& lines = Lines.Lines();
  const std::size_t keep = std::min(Lines.Unchanged(TLogLines::File), ends_.size());
  const std::uint64_t from = keep == 0 ? 0 : ends_[keep - 1];
  std::string text;
  std::vector<std::uint64_t> ends(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(keep));
  for (std::size_t i = keep; i < lines.size(); ++i) {
    text += lines[i];
    text += "\r\n";
    ends.push_back(from + text.size());
  }
  // Lines that changed are cut off first; a failed write leaves the whole
  // lines before them.
  int error = 0;
  // Truncation is skipped when no written line changed, and the new lines then go after the last
  // one.
  bool ok = keep == ends_.size() || ::ftruncate(fd_.Get(), static_cast<off_t>(from)) == 0;
  if (!ok) error = errno;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::pwrite(fd_.Get(), text.data() + done, text.size() - done, static_cast<off_t>(from + done));
    // Interrupted writes are retried; a write of zero bytes counts as failure, so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) ok = false;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (!ok) {
    // The file is cut back to the kept lines so no half-written line stays. ends_ shrinks only if
    // that cut succeeds, and the lines stay pending, so the next Write tries again.
    if (::ftruncate(fd_.Get(), static_cast<off_t>(from)) == 0) ends_.resize(keep);
    return failed(error);
  }
  ends_ = std::move(ends);
  Lines.Taken(TLogLines::File);
  return true;
}

bool OpenLogFile(TMyGlobal& Global, const SettingsStore& Store, TLogFile& File) {
  const fs::path folder = ConfigFolder(Global.ConfigFileName, Store);
  if (folder.empty()) return false;
  Global.LogFileName = (folder / LogFileTxtName).string();
  return File.Open(Global.LogFileName);
}

// An empty path when there is no configuration folder.
fs::path LogPdfFile(const std::string& ConfigFileName, const SettingsStore& Store) {
  const fs::path folder = ConfigFolder(ConfigFileName, Store);
  return folder.empty() ? fs::path() : folder / LogPdfName;
}

}  // namespace tarv
