// One writing run per tree: the lock of the folders a configuration's runs
// write in (station data, the forecast, plots, SIMULATE files, the
// configuration itself), held by a run while it writes there, and what
// another run is told.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarv/common/mytypes.h"
#include "tarv/common/myutils.h"

namespace tarv {

// What another run is told: the folder whose lock it was refused and the
// process that holds it (0: not known).
std::string TreeBusyMessage(const std::filesystem::path& Folder, long Holder);
// What a run is told whose lock cannot be taken at all: the folder and why
// (Error: the errno of the failure).
std::string TreeLockErrorMessage(const std::filesystem::path& Folder, int Error);

// A folder a run writes in, by the very path it writes through.
struct TTreeFolder {
  TTreeFolder() = default;
  TTreeFolder(std::filesystem::path Folder, bool MadeByTheRun = false) : Name(std::move(Folder)), Made(MadeByTheRun) {}
  std::filesystem::path Name;
  // The run made it before the lock (a station run's destination and
  // download folder): it must be there, and one that cannot be opened
  // (gone since) refuses the run. Any other folder that does not exist (a
  // lake directory not made yet, a settings folder before the first save)
  // is not locked: no step of the run writes in a folder that is not
  // there, and none makes one once the lock is taken.
  bool Made = false;
  friend bool operator==(const TTreeFolder&, const TTreeFolder&) = default;
};

// The folders a run of the configuration writes in, each of them once, by
// the paths the run writes through (CfgPath's, never normalised): the
// configuration's folder (Tarv.CFG, logfile.txt), every lake directory the
// configuration names (the seven lakes, Michigan-Huron and the lake
// levels) with the folder its ".." reaches (FORECAST.CFG), the station
// files' destination and the folder of the FTP download. StationRun: the
// folders a station run makes (StationRunFolders) are Made. The programs'
// folder is only read.
std::vector<TTreeFolder> TreeFolders(const std::filesystem::path& ConfigFolder, const TMyCfgInfo& Cfg,
                                     bool StationRun = false);

// How long a run waits for a folder that another run holds before it is
// refused: the other may be a run that is still taking its locks, and
// lets go of all of them when one of its own is refused.
inline constexpr std::chrono::milliseconds TreeLockPatience{2000};

// Why a lock was not taken.
struct TTreeRefusal {
  std::filesystem::path Folder;  // the folder refused: its real path once it was opened
  long Holder = 0;               // the process that holds it; 0 when not known
  int Error = 0;                 // 0: another run holds it; else why it cannot be locked
  // TreeBusyMessage or TreeLockErrorMessage.
  std::string Message() const;
};

// The lock of a set of folders: an advisory lock (flock) on each folder
// itself, opened for reading, so that anyone who may write in the folder
// can take it whoever made it, and nothing is made or followed inside it.
// The kernel lets go of it when the process ends, however it ends. Locks
// are held per opening: two TTreeLocks of one process exclude each other.
//
// The folders are locked in the order of their real paths (links
// resolved). A folder another run holds is waited for, at most the lock's
// patience (TreeLockPatience), holding none of the folders this taking
// locked (it lets go of them, and starts again after a moment); then the
// taking is refused. So a run still taking its locks, or one refused one
// of its folders, never refuses another run that met it on the way: that
// run waits until it has let go. A folder named twice, or by two names (a
// link), is locked once.
//
// Each folder is opened by the name the run writes through and locked by
// what was opened: the lock keys on the device and inode reached, never on
// the text. A folder that does not exist is not locked unless the run
// made it (TTreeFolder::Made), which refuses; a folder removed between its
// opening and its lock (a refused run taking back the folders it made)
// refuses, as no such folder; any other failure (the name is no folder,
// the folder cannot be read, a loop of links, no locks on its file system)
// refuses the lock with its reason. A lock file a user left in a folder,
// of any kind or owner, plays no part.
//
// The holder's process id, for the message, is looked up in the kernel's
// table of locks (/proc/locks) by the folder's device and inode: always the
// true holder, with nothing written into the tree; 0 where the table does
// not show it (another pid namespace, no /proc).
class TTreeLock {
 public:
  explicit TTreeLock(std::chrono::milliseconds Patience = TreeLockPatience) : patience_(Patience) {}
  TTreeLock(const TTreeLock&) = delete;
  TTreeLock& operator=(const TTreeLock&) = delete;

  // Takes the lock of every folder of Folders. Folders held before and not
  // among them are let go once the new ones are held, unless Keep (a run
  // still writes in them): the lock then covers both. False when a lock
  // is refused (Refusal says which folder and why): what was held before
  // stays held, nothing more.
  bool Take(const std::vector<TTreeFolder>& Folders, TTreeRefusal& Refusal, bool Keep = false);
  // One folder.
  bool Take(const std::filesystem::path& Folder, TTreeRefusal& Refusal) {
    return Take(std::vector<TTreeFolder>{{Folder}}, Refusal);
  }
  bool Held() const { return !held_.empty(); }
  void Release() { held_.clear(); }

 private:
  struct Entry {
    std::filesystem::path Name;
    std::string Order;  // the real path
    dev_t Dev = 0;
    ino_t Ino = 0;
    std::unique_ptr<TOwnedFd> Fd;
  };
  std::chrono::milliseconds patience_;
  std::vector<Entry> held_;
};

// The process whose lock on the whole file (Dev, Ino) the table of locks
// (the text of /proc/locks) shows, for a flock lock; 0 when none.
long FlockHolder(const std::string& Table, dev_t Dev, ino_t Ino);

}  // namespace tarv
