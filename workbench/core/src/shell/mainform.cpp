/*
 * Holds the main window's logic apart from its widgets: reading the command line and the start-up
 * configuration, converting stored window placement, keeping pages with their workers, choosing
 * how a close goes, and keeping a growing log in step with a view and a log file. StartUp fills
 * TMyGlobal and returns a TStartup that tells the caller whether to close at once. TPageShell owns
 * one page per kind and frees hidden pages once their run ends. TLogLines keeps, for each reader,
 * the first line that changed, so TLogFile rewrites only the tail. TTreeLock allows one writing
 * run per folder through a lock file that holds the owner's process id.
 */
#include "tarv/shell/mainform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "basin/paths.h"
#include "tarv/common/fcstutil.h"
#include "tarv/plots/plotframe.h"
#include "common/textcase.h"

namespace fs = std::filesystem;

namespace tarv {

namespace {

// Gives false instead of throwing when the path is empty or cannot be examined; the error code is
// dropped.
bool isfile(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

// The path made absolute against Cwd (the current directory when Cwd is
// empty), without asking the file system anything else.
fs::path absolutefrom(const fs::path& p, const fs::path& Cwd) {
  // Normalising is only lexical, so symbolic links are not resolved. Example: Cwd "/data" and p
  // "cfg/../a.cfg" give "/data/a.cfg".
  if (p.is_absolute()) return p.lexically_normal();
  if (!Cwd.empty()) return (Cwd / p).lexically_normal();
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  // If the current directory cannot be read, the relative path comes back as given, not
  // normalised.
  return ec ? p : a.lexically_normal();
}

// The eight words that choose the lake for an automatic plot; an argument matches one after it is
// upper-cased.
constexpr std::array<std::string_view, 8> LakeWords = {"SUP", "MIC", "HUR", "GEO", "STC", "ERI", "ONT", "ALL"};

}  // namespace

// ---- Start --------------------------------------------------------------------------------------

TCommandLine ParseCommandLine(const std::vector<std::string>& Args, const fs::path& Cwd) {
  // Each argument is tried both as a file and as a keyword, and unknown words are ignored.
  TCommandLine c;
  for (const std::string& a : Args) {
    // An empty argument skips the file test but still reaches the keyword checks, where it matches
    // nothing.
    if (!a.empty()) {
      const fs::path p = absolutefrom(fs::path(a), Cwd);
      // A later existing file overwrites an earlier one. Example: "a.cfg b.cfg", with both
      // present, keeps b.cfg.
      if (isfile(p)) c.ConfigCandidate = p.string();
    }
    const std::string w = detail::uppercased(a);
    if (w == "AUTOSTN") c.AutoStn = true;
    if (w == "AUTOFCST") c.AutoFcst = true;
    if (w == "AUTOPLOT") c.AutoPlot = true;
    if (w == "PAUSEERROR") c.PauseOnError = true;
    // A second lake word replaces the first, so only one lake is kept.
    if (std::find(LakeWords.begin(), LakeWords.end(), w) != LakeWords.end()) c.LakeToAutoPlot = w;
  }
  return c;
}

// Empty when the store has no file of its own; otherwise the default configuration name in the
// folder of the store's file.
fs::path DefaultConfigFile(const SettingsStore& Store) {
  if (Store.file().empty()) return {};
  return Store.file().parent_path() / DefaultConfigFileName;
}

TStartup StartUp(TMyGlobal& Global, TCfgFile& CfgFile, const SettingsStore& Store, Dialogs& Dlgs,
                 const std::vector<std::string>& Args, const fs::path& Cwd) {
  // Every flag gets its start value; the three finished flags start true because no worker has run
  // yet.
  Global.ErrorCondition = false;
  Global.OkToClose = true;
  Global.SaveCfgAtClose = true;
  Global.FinishedProcessingStn = true;
  Global.FinishedProcessingFcst = true;
  Global.FinishedProcessingPlot = true;

  TStartup s;
  // Until a configuration is read, every setting has its default (a first
  // start without any configuration draws white graphs, not black ones).
  CfgFile.ReadDefaults(Global.GlobalCfgInfo);
  // The file named in the store.
  if (const std::string named = registeredconfigfile(Store); !named.empty()) {
    // A relative name from the store is resolved against Cwd, and that absolute form becomes the
    // configuration file name.
    const std::string path = absolutefrom(fs::path(named), Cwd).string();
    Global.ConfigFileName = path;
    CfgFile.ReadCfgFile(path, Global.GlobalCfgInfo);
  }
  // Without arguments only the store's configuration counts: HasArgs stays false and the window
  // stays open.
  if (Args.empty()) return s;

  s.HasArgs = true;
  s.Cmd = ParseCommandLine(Args, Cwd);
  if (s.Cmd.AutoPlot) {
    // When LakeToAutoPlot holds "zzz", the lake comes from the plot settings instead: a lake
    // number above zero picks its code from LakeCode, and anything else gives "xxx".
    if (s.Cmd.LakeToAutoPlot == "zzz") {
      // The plot settings name the lake as the plot page writes it.
      const int n = PlotLakeNameToLakeNum(Global.GlobalCfgInfo.PlotInfo.LakeName);
      s.Cmd.LakeToAutoPlot = n > 0 ? std::string(LakeCode[static_cast<std::size_t>(n)]) : std::string("xxx");
    }
    // LakePlottingNow is filled only for an automatic plot.
    s.LakePlottingNow = s.Cmd.LakeToAutoPlot;
  }
  // No argument named an existing file. SaveCfgAtClose is cleared so that SaveAtClose writes
  // nothing, and the window is asked to close.
  if (s.Cmd.ConfigCandidate.empty()) {
    // An automatic run prints both messages to standard error, one per line; an interactive run
    // shows only the first in a dialog.
    if (s.Cmd.AutoRun()) {
      // Nobody sees the window: the reason goes where the caller looks.
      std::fprintf(stderr, "%.*s\n%.*s\n", static_cast<int>(NoConfigFileMessage.size()), NoConfigFileMessage.data(),
                   static_cast<int>(NothingRunMessage.size()), NothingRunMessage.data());
      std::fflush(stderr);
    } else {
      Dlgs.message(NoConfigFileMessage);
    }
    Global.SaveCfgAtClose = false;
    s.CloseAtOnce = true;
    return s;
  }
  // Any exception while reading the command-line file is caught and handled like a missing file.
  try {
    CfgFile.ReadCfgFile(s.Cmd.ConfigCandidate, Global.GlobalCfgInfo);
  } catch (...) {
    // Nothing of the failed reading is used; the window closes.
    Global.SaveCfgAtClose = false;
    s.CloseAtOnce = true;
    return s;
  }
  // On success the command-line file replaces the store's file as the configuration's name.
  Global.ConfigFileName = s.Cmd.ConfigCandidate;
  Global.SaveCfgAtClose = false;
  return s;
}

// ---- Placement ----------------------------------------------------------------------------------

TPlacement PlacementFromCfg(const CfgWindow& Cfg) {
  // Sizes below their minimum are raised to it. A status-bar width of zero or less becomes 0, and
  // so does a top-panel height outside PageAreaMinHeight to PageAreaMaxHeight. Left, top and state
  // pass through unchecked.
  TPlacement p;
  p.Left = Cfg.MainWinPosLeft;
  p.Top = Cfg.MainWinPosTop;
  p.Width = std::max(Cfg.MainWinWidth, MainMinWidth);
  p.Height = std::max(Cfg.MainWinHeight, MainMinHeight);
  p.State = Cfg.MainWinState;
  p.StatusBarWidth = Cfg.StatusBarMsgWidth > 0 ? Cfg.StatusBarMsgWidth : 0;
  const bool within = Cfg.TopPanelHeight >= PageAreaMinHeight && Cfg.TopPanelHeight <= PageAreaMaxHeight;
  p.TopPanelHeight = within ? Cfg.TopPanelHeight : 0;
  return p;
}

// Writes back every field that PlacementFromCfg reads, plus the active page.
void StorePlacement(CfgWindow& Cfg, const TPlacement& P, TMyActiveWindow ActiveWin) {
  Cfg.MainWinPosLeft = P.Left;
  Cfg.MainWinPosTop = P.Top;
  Cfg.MainWinWidth = P.Width;
  Cfg.MainWinHeight = P.Height;
  Cfg.MainWinState = P.State;
  Cfg.MainActiveWindow = ActiveWin;
  Cfg.StatusBarMsgWidth = P.StatusBarWidth;
  Cfg.TopPanelHeight = P.TopPanelHeight;
}

// Only a lower bound applies here. Example: a drag to a height below PageAreaMinHeight is stored
// and returned as PageAreaMinHeight. Every move marks the configuration to be saved.
std::int32_t Splitter1Moved(TMyGlobal& Global, std::int32_t PanelHeight) {
  const std::int32_t h = std::max(PanelHeight, PageAreaMinHeight);
  Global.GlobalCfgInfo.TopPanelHeight = h;
  Global.SaveCfgAtClose = true;
  return h;
}

// ---- Pages --------------------------------------------------------------------------------------

std::string_view WorkerRefusal(TMyActiveWindow Starting, TMyActiveWindow Running) {
  // Station against forecast and forecast against station have their own messages; every other
  // pair gets the general busy message.
  if (Starting == TMyActiveWindow::AWStation && Running == TMyActiveWindow::AWForecast) {
    return StationWhileForecastMessage;
  }
  if (Starting == TMyActiveWindow::AWForecast && Running == TMyActiveWindow::AWStation) {
    return ForecastWhileStationMessage;
  }
  return WorkerBusyMessage;
}

TPageShell::TPageShell(TMyGlobal& Global, Dialogs& Dlgs, TPageMaker Maker, StatusSender Log)
    : global_(Global), Dlgs_(Dlgs), Maker_(std::move(Maker)), Log_(std::move(Log)) {}

TPageShell::~TPageShell() {
  // The shown page first, then the kept ones; each page stops and waits for
  // a worker that would still run.
  pages_.clear();
}

// Null when no page of that kind is held.
TShellPage* TPageShell::Page(TMyActiveWindow Kind) const {
  const auto it = pages_.find(Kind);
  return it == pages_.end() ? nullptr : it->second.get();
}

// A page whose run failed is recorded in failedfreed_ and clears OkToContinue before it goes. The
// page is moved out and erased from the map before it is destroyed, so the map no longer lists it
// while its destructor runs.
void TPageShell::free(TMyActiveWindow Kind) {
  const auto it = pages_.find(Kind);
  if (it == pages_.end()) return;
  if (it->second->RunFailed()) {
    failedfreed_[Kind] = true;
    OkToContinue = false;
  }
  std::unique_ptr<TShellPage> page = std::move(it->second);
  pages_.erase(it);
  page.reset();
}

TShellPage* TPageShell::Load(TMyActiveWindow Kind) {
  // Every other page is closed, or hidden and kept while its worker runs.
  std::vector<TMyActiveWindow> others;
  // The kinds are copied first because free erases entries from pages_, which would break a walk
  // over the map itself.
  for (const auto& [k, p] : pages_) {
    if (k != Kind) others.push_back(k);
  }
  for (TMyActiveWindow k : others) {
    TShellPage* p = Page(k);
    if (p == nullptr) continue;
    p->ExitPage();
    p->SetVisible(false);
    // A page with a run going on stays in pages_, hidden, until Reap frees it.
    if (!p->RunGoingOn()) free(k);
  }
  active_ = Kind;
  // AWNone hides every other page and shows none.
  if (Kind == TMyActiveWindow::AWNone) return nullptr;

  TShellPage* page = Page(Kind);
  if (page == nullptr) {
    // Pages are made only when first needed. Without a maker, or when it gives null, nothing is
    // shown and nothing is logged.
    std::unique_ptr<TShellPage> made = Maker_ ? Maker_(Kind) : nullptr;
    if (!made) return nullptr;
    // A page that is not ready is destroyed before it enters the map, and the CannotShowPlotPage
    // text goes to the log.
    if (!made->GoodToGo()) {
      made.reset();
      if (Log_) Log_(std::string(CannotShowPlotPage));
      return nullptr;
    }
    page = made.get();
    pages_[Kind] = std::move(made);
  }
  page->SetVisible(true);
  return page;
}

// The first kind in map order whose worker runs, or AWNone when none runs.
TMyActiveWindow TPageShell::RunningWorker() const {
  for (const auto& [k, p] : pages_) {
    if (p->WorkerRunning()) return k;
  }
  return TMyActiveWindow::AWNone;
}

// A page may start its own worker again. A running worker on any other page refuses the start and
// shows the message for that pair.
bool TPageShell::MayStartWorker(TMyActiveWindow Kind) {
  for (const auto& [k, p] : pages_) {
    if (k != Kind && p->WorkerRunning()) {
      Dlgs_.message(WorkerRefusal(Kind, k));
      return false;
    }
  }
  return true;
}

void TPageShell::StopWorkers() {
  for (const auto& [k, p] : pages_) {
    if (p->WorkerRunning()) p->StopWorker();
  }
}

bool TPageShell::FailedRunFreed(TMyActiveWindow Kind) const { return failedfreed_.contains(Kind); }

// The active page is kept even when idle; every other page whose run has ended is freed.
void TPageShell::Reap() {
  std::vector<TMyActiveWindow> done;
  for (const auto& [k, p] : pages_) {
    if (k != active_ && !p->RunGoingOn()) done.push_back(k);
  }
  for (TMyActiveWindow k : done) free(k);
}

void TPageShell::ExitPages() {
  for (const auto& [k, p] : pages_) p->ExitPage();
}

void TPageShell::NewCfgInfo() {
  for (const auto& [k, p] : pages_) p->NewCfgInfo();
}

// Only idle pages are freed. False means some worker still runs and its page is kept.
bool TPageShell::CloseAll() {
  std::vector<TMyActiveWindow> idle;
  for (const auto& [k, p] : pages_) {
    if (!p->WorkerRunning()) idle.push_back(k);
  }
  for (TMyActiveWindow k : idle) free(k);
  return pages_.empty();
}

// ---- Close --------------------------------------------------------------------------------------

TCloseAction CloseQueryAction(bool AutoRun, bool OkToClose, bool WorkerRunning) {
  // An interactive run that may not close is refused; an automatic run never is. Otherwise a
  // running worker leads to stop and wait, and no running worker to a close.
  if (!AutoRun && !OkToClose) return TCloseAction::Refuse;
  return WorkerRunning ? TCloseAction::StopAndWait : TCloseAction::Close;
}

// The store registration is attempted even when ConfigFileName is empty, and false then follows.
// The two results are combined, so false means one of the steps failed or nothing was written.
bool SaveAtClose(TMyGlobal& Global, TCfgFile& CfgFile, const SettingsStore& Store) {
  if (!Global.SaveCfgAtClose) return false;
  const fs::path fallback = DefaultConfigFile(Store);
  bool ok = !fallback.empty() && registerconfigfile(Store, Global.ConfigFileName, fallback.parent_path());
  if (Global.ConfigFileName.empty()) return false;
  // The user's configuration folder may not exist yet.
  std::error_code ec;
  const fs::path folder = fs::path(Global.ConfigFileName).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  // WriteCfgFile comes before "&& ok" so the write is attempted even after the registration
  // failed.
  ok = CfgFile.WriteCfgFile(Global.ConfigFileName, Global.GlobalCfgInfo) && ok;
  return ok;
}

// The named configuration's folder, else the folder of the default configuration, else empty.
fs::path ConfigFolder(const std::string& ConfigFileName, const SettingsStore& Store) {
  if (!ConfigFileName.empty()) return fs::path(ConfigFileName).parent_path();
  const fs::path d = DefaultConfigFile(Store);
  return d.empty() ? fs::path() : d.parent_path();
}

// Rewrites the whole log with CRLF line ends. LogFileName is set even when the write then fails.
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

// ---- The log ------------------------------------------------------------------------------------

void TLogLines::changedfrom(std::size_t Index) {
  // For both readers the mark only moves down. Example: after the view took 10 lines, ReplaceLast
  // at index 9 lowers its mark to 9, while an Append at index 10 leaves it at 10.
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
  if (lines_.size() < 2) return Clear();
  changedfrom(lines_.size() - 1);
  lines_.pop_back();
}

void TLogLines::Clear() {
  changedfrom(0);
  lines_.clear();
}

// The reader now has every line, so its mark becomes the current line count.
void TLogLines::Taken(TReader Reader) {
  unchanged_[Reader] = lines_.size();
  pending_[Reader] = false;
}

// Closes any descriptor already held before it takes ownership of Fd.
void TOwnedFd::Reset(int Fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = Fd;
}

void TLogFile::Close() {
  fd_.Reset();
  ends_.clear();
}

// A new empty log is made under a unique name beside File and renamed over it. It keeps the
// permission bits of the regular file it replaces. On any failure the made file is removed and no
// descriptor is held.
bool TLogFile::Open(const fs::path& File) {
  Close();
  struct stat old {};
  const bool replaces = ::stat(File.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // A log the user made read-only is left as it is.
  if (replaces && (old.st_mode & S_IWUSR) == 0) return false;
  std::string made;
  const int fd = basin::paths::createunique(AT_FDCWD, File.string() + ".new-", made);
  if (fd < 0) return false;
  if ((replaces && ::fchmod(fd, old.st_mode & 0777) != 0) || std::rename(made.c_str(), File.c_str()) != 0) {
    ::close(fd);
    ::unlink(made.c_str());
    return false;
  }
  fd_.Reset(fd);
  return true;
}

// ends_[i] is the byte offset just past line i as written. The lines that are below the File
// reader's mark and also in ends_ are kept, and everything after them is written again. Example:
// ends_ {6, 13} and a mark of 1 give keep 1 and from 6, so lines from index 1 onward are written
// at offset 6.
bool TLogFile::Write(TLogLines& Lines) {
  if (!fd_.Valid()) return false;
  // Nothing pending means the file already matches the lines.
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
  bool ok = keep == ends_.size() || ::ftruncate(fd_.Get(), static_cast<off_t>(from)) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    // Writes at explicit offsets, so the descriptor's position never matters. EINTR retries, and a
    // write of zero bytes or a failure stops the loop.
    const ssize_t n = ::pwrite(fd_.Get(), text.data() + done, text.size() - done, static_cast<off_t>(from + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (!ok) {
    // The line ends are shortened only when the cut back to the kept lines succeeds. The File
    // reader stays pending, so a later Write tries again.
    if (::ftruncate(fd_.Get(), static_cast<off_t>(from)) == 0) ends_.resize(keep);
    return false;
  }
  ends_ = std::move(ends);
  Lines.Taken(TLogLines::File);
  return true;
}

// Points LogFileName at the log in the configuration folder and opens it; gives false when there
// is no folder.
bool OpenLogFile(TMyGlobal& G, const SettingsStore& Store, TLogFile& File) {
  const fs::path folder = ConfigFolder(G.ConfigFileName, Store);
  if (folder.empty()) return false;
  G.LogFileName = (folder / LogFileTxtName).string();
  return File.Open(G.LogFileName);
}

// ---- One writing run per tree -------------------------------------------------------------------

std::string TreeBusyMessage(const fs::path& Folder, long Holder) {
  // A holder id of 0 or less is left out of the text.
  const std::string who = Holder > 0 ? "another Tarv run (process " + std::to_string(Holder) + ")" : "another Tarv run";
  return "The lake tree of " + Folder.string() + " is in use by " + who +
         ".\nNothing was done; wait until it is finished.";
}

void TTreeLock::Release() {
  fd_.Reset();
  folder_.clear();
}

// Holder is reset to 0 and set only when a refused lock lets the other holder's id be read. Taking
// the same folder again while it is held succeeds without opening the file again.
bool TTreeLock::Take(const fs::path& Folder, long& Holder) {
  Holder = 0;
  if (fd_.Valid() && folder_ == Folder) return true;
  Release();
  const fs::path file = Folder / TreeLockFileName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  // A lock file that cannot be opened does not stop the run: Take reports success without holding
  // anything.
  if (fd < 0) return true;
  // A lock of the open file itself, not of the process: two windows of one
  // process exclude each other too.
  struct flock lk {};
  lk.l_type = F_WRLCK;
  lk.l_whence = SEEK_SET;
  // The zeroed length makes the lock cover the whole file. F_OFD_SETLK does not wait, so a lock
  // held elsewhere fails at once, and the holder's id is then read from the start of the file.
  if (::fcntl(fd, F_OFD_SETLK, &lk) != 0) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n > 0) Holder = std::strtol(text, nullptr, 10);
    ::close(fd);
    return false;
  }
  // The file then holds this process's id and a newline, which a refused run reads.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // The lock holds without the name of its holder.
  }
  fd_.Reset(fd);
  folder_ = Folder;
  return true;
}

// Empty when there is no configuration folder.
fs::path LogPdfFile(const std::string& ConfigFileName, const SettingsStore& Store) {
  const fs::path folder = ConfigFolder(ConfigFileName, Store);
  return folder.empty() ? fs::path() : folder / LogPdfName;
}

}  // namespace tarv
