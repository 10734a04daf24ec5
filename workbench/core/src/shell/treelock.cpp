#include "tarv/shell/treelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <sstream>
#include <system_error>
#include <thread>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "tarv/station/stationframe.h"

namespace fs = std::filesystem;

namespace tarv {

std::string TreeBusyMessage(const fs::path& Folder, long Holder) {
  const std::string who = Holder > 0 ? "another Tarv run (process " + std::to_string(Holder) + ")" : "another Tarv run";
  return "The lake tree of " + Folder.string() + " is in use by " + who +
         ".\nNothing was done; wait until it is finished.";
}

std::string TreeLockErrorMessage(const fs::path& Folder, int Error) {
  return "The lake tree of " + Folder.string() + " cannot be locked: " + std::generic_category().message(Error) +
         ".\nNothing was done.";
}

std::string TTreeRefusal::Message() const {
  return Error == 0 ? TreeBusyMessage(Folder, Holder) : TreeLockErrorMessage(Folder, Error);
}

std::vector<TTreeFolder> TreeFolders(const fs::path& ConfigFolder, const TMyCfgInfo& Cfg, bool StationRun) {
  std::vector<TTreeFolder> out;
  const auto add = [&out](const fs::path& folder, bool made = false) {
    if (folder.empty()) return;
    const fs::path p(WithoutTrailingSeparators(folder.string()));
    const auto same = std::find_if(out.begin(), out.end(), [&p](const TTreeFolder& f) { return f.Name == p; });
    if (same == out.end()) {
      out.push_back({p, made});
    } else {
      same->Made = same->Made || made;
    }
  };
  add(ConfigFolder);
  for (int k = 1; k <= 9; ++k) {
    const CfgPath& dir = Cfg.Dirs.LakeDirs[k];
    if (dir.empty()) continue;
    add(dir.Path());
    // FORECAST.CFG goes beside the lake directory: into "<directory>/.." as
    // the system resolves it, which is not the parent of the name when the
    // directory is reached through a link.
    add(dir.In(".."));
  }
  const TStationRunFolders made = StationRun ? StationRunFolders(Cfg.Station, Cfg.Ftp) : TStationRunFolders{};
  add(Cfg.Station.StnDestDir.Path(), !made.Destination.empty());
  add(Cfg.Ftp.FTPInfoNow.SaveAs.Folder(), !made.Download.empty());
  return out;
}

long FlockHolder(const std::string& Table, dev_t Dev, ino_t Ino) {
  // "1: FLOCK  ADVISORY  WRITE 538 fe:00:247066 0 EOF"; a waiter's line
  // has "->" after the number.
  std::istringstream lines(Table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream w(line);
    std::string number, kind, advisory, mode, pid, id;
    if (!(w >> number >> kind) || kind != "FLOCK") continue;
    if (!(w >> advisory >> mode >> pid >> id)) continue;
    const std::size_t a = id.find(':');
    const std::size_t b = a == std::string::npos ? a : id.find(':', a + 1);
    if (b == std::string::npos) continue;
    unsigned maj = 0, min = 0;
    unsigned long long ino = 0;
    long holder = 0;
    const char* s = id.data();
    if (std::from_chars(s, s + a, maj, 16).ec != std::errc() ||
        std::from_chars(s + a + 1, s + b, min, 16).ec != std::errc() ||
        std::from_chars(s + b + 1, s + id.size(), ino).ec != std::errc() ||
        std::from_chars(pid.data(), pid.data() + pid.size(), holder).ec != std::errc()) {
      continue;
    }
    if (maj == major(Dev) && min == minor(Dev) && ino == static_cast<unsigned long long>(Ino) && holder > 0) {
      return holder;
    }
  }
  return 0;
}

namespace {

long holderof(dev_t Dev, ino_t Ino) {
  std::string table;
  return basin::readwhole("/proc/locks", table) ? FlockHolder(table, Dev, Ino) : 0;
}

}  // namespace

bool TTreeLock::Take(const std::vector<TTreeFolder>& Folders, TTreeRefusal& Refusal, bool Keep) {
  Refusal = {};
  // Each folder opened by the name the run writes through and known by the
  // device and inode reached, once.
  std::vector<Entry> want;
  for (const TTreeFolder& folder : Folders) {
    const fs::path& name = folder.Name;
    if (name.empty()) continue;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      if (error == ENOENT && !folder.Made) continue;
      Refusal = {name, 0, error};
      return false;
    }
    auto owned = std::make_unique<TOwnedFd>();
    owned->Reset(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      Refusal = {name, 0, errno};
      return false;
    }
    const auto same = [&st](const Entry& f) { return f.Dev == st.st_dev && f.Ino == st.st_ino; };
    if (std::any_of(want.begin(), want.end(), same)) continue;
    // The order of the real path of what was opened, not of the name.
    std::error_code ec;
    const fs::path real = fs::canonical("/proc/self/fd/" + std::to_string(fd), ec);
    want.push_back({name, (ec ? name : real).string(), st.st_dev, st.st_ino, std::move(owned)});
  }
  std::sort(want.begin(), want.end(), [](const Entry& a, const Entry& b) { return a.Order < b.Order; });

  // Locked in that order. A folder held already keeps the lock it has (a
  // second lock of this process on it would be refused). A folder another
  // run holds: what this taking locked is let go at once (a run never holds
  // folders while it waits, so that a run it met on the way is not refused
  // for a folder it only passed), and after a moment the taking starts
  // again, until the lock's patience is spent; then it is refused, naming
  // the folder and the process that holds it. On any refusal the fresh
  // openings close, which lets go of what this taking locked.
  const auto heldas = [this](const Entry& f) {
    return std::find_if(held_.begin(), held_.end(), [&f](const Entry& h) { return h.Dev == f.Dev && h.Ino == f.Ino; });
  };
  using clock = std::chrono::steady_clock;
  const clock::time_point end = clock::now() + patience_;
  // Looks after the end that saw the folder held and no holder (it let go
  // between the two looks, or it is out of this process's sight).
  int unseen = 0;
  for (bool all = false; !all;) {
    std::vector<const Entry*> locked;
    all = true;
    for (const Entry& f : want) {
      if (heldas(f) != held_.end()) continue;
      if (::flock(f.Fd->Get(), LOCK_EX | LOCK_NB) == 0) {
        locked.push_back(&f);
        continue;
      }
      const int error = errno;
      for (const Entry* l : locked) ::flock(l->Fd->Get(), LOCK_UN);
      // Named as the folder it is ("/t/lakes", not "/t/lakes/SUP/..").
      if (error != EWOULDBLOCK) {
        Refusal = {f.Order, 0, error};
        return false;
      }
      const long holder = holderof(f.Dev, f.Ino);
      if (clock::now() >= end && (holder != 0 || ++unseen > 3)) {
        Refusal = {f.Order, holder, 0};
        return false;
      }
      if (clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      all = false;
      break;
    }
  }
  for (const Entry& f : want) {
    // Removed between its opening and its lock (a refused run taking back
    // a folder it made): the lock would hold nothing, and a folder made
    // again under the name would be written unlocked.
    struct stat now {};
    if (heldas(f) == held_.end() && (::fstat(f.Fd->Get(), &now) != 0 || now.st_nlink == 0)) {
      Refusal = {f.Order, 0, ENOENT};
      return false;
    }
  }
  for (Entry& f : want) {
    if (const auto h = heldas(f); h != held_.end()) {
      f.Fd = std::move(h->Fd);
      held_.erase(h);
    }
  }
  if (Keep) {
    for (Entry& h : held_) want.push_back(std::move(h));
  }
  held_ = std::move(want);
  return true;
}

}  // namespace tarv
