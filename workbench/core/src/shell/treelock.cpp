#include "tarv/shell/treelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sstream>
#include <system_error>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "tarv/shell/commandline.h"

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

namespace {

// A folder of the configuration as an absolute name without a trailing
// separator; empty for an empty entry.
fs::path foldername(const fs::path& p) {
  if (p.empty()) return {};
  fs::path a = AbsoluteFrom(p, {});
  if (!a.has_filename() && a != a.root_path()) a = a.parent_path();
  return a;
}

// The folder "<dir>/.." names, links followed; the parent of the name
// when that cannot be found (nothing is written there then).
fs::path writtenparent(const fs::path& dir) {
  std::error_code ec;
  fs::path real = fs::canonical(dir / "..", ec);
  return ec ? dir.parent_path() : real;
}

}  // namespace

std::vector<fs::path> TreeFolders(const fs::path& ConfigFolder, const TMyCfgInfo& Cfg) {
  std::vector<fs::path> out;
  const auto add = [&out](const fs::path& p) {
    if (!p.empty() && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  };
  const auto entry = [](std::string_view text) {
    return foldername(fs::path(basin::paths::posix(CfgPath(text))));
  };
  add(foldername(ConfigFolder));
  for (int k = 1; k <= 9; ++k) {
    const fs::path dir = entry(Cfg.Dirs.LakeDirs[k]);
    add(dir);
    // FORECAST.CFG goes beside the lake directory: into "<directory>/.." as
    // the system resolves it, which is not the parent of the name when the
    // directory is reached through a link.
    if (!dir.empty()) add(writtenparent(dir));
  }
  add(entry(Cfg.Station.StnDestDir));
  add(foldername(entry(Cfg.Ftp.FTPInfoNow.SaveAs).parent_path()));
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

bool TTreeLock::Take(const std::vector<fs::path>& Folders, TTreeRefusal& Refusal, bool Keep) {
  Refusal = {};
  // Each folder opened and known by its device and inode, once.
  std::vector<Entry> want;
  for (const fs::path& name : Folders) {
    if (name.empty()) continue;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      if (error == ENOENT) continue;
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
    std::error_code ec;
    const fs::path real = fs::canonical(name, ec);
    want.push_back({name, (ec ? name : real).string(), st.st_dev, st.st_ino, std::move(owned)});
  }
  std::sort(want.begin(), want.end(), [](const Entry& a, const Entry& b) { return a.Order < b.Order; });

  // Locked in that order. A folder held already keeps the lock it has (a
  // second lock of this process on it would be refused); on a refusal the
  // fresh openings close, which lets go of what this taking locked.
  const auto heldas = [this](const Entry& f) {
    return std::find_if(held_.begin(), held_.end(), [&f](const Entry& h) { return h.Dev == f.Dev && h.Ino == f.Ino; });
  };
  for (const Entry& f : want) {
    if (heldas(f) != held_.end()) continue;
    if (::flock(f.Fd->Get(), LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      Refusal = {f.Name, 0, error == EWOULDBLOCK ? 0 : error};
      if (Refusal.Error == 0) Refusal.Holder = holderof(f.Dev, f.Ino);
      return false;
    }
    // Removed between its opening and its lock (a refused run taking back
    // a folder it made): the lock would hold nothing, and a folder made
    // again under the name would be written unlocked.
    struct stat now {};
    if (::fstat(f.Fd->Get(), &now) != 0 || now.st_nlink == 0) {
      Refusal = {f.Name, 0, ENOENT};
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
