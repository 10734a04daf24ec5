// One writing run per tree: the lock of the folders a configuration's runs
// write in (station data, the forecast, plots, SIMULATE files, the
// configuration itself), held by a run while it writes there, and what
// another run is told.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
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

// The folders a run of the configuration writes in, each of them once:
// the configuration's folder (Tarv.CFG, logfile.txt), every lake directory
// the configuration names (the seven lakes, Michigan-Huron and the lake
// levels) with the folder its ".." reaches (FORECAST.CFG: the real parent
// of a directory reached through a link), the station files' destination
// and the folder of the FTP download. A relative name is taken from the
// current folder; the programs' folder is only read.
std::vector<std::filesystem::path> TreeFolders(const std::filesystem::path& ConfigFolder, const TMyCfgInfo& Cfg);

// Why a lock was not taken.
struct TTreeRefusal {
  std::filesystem::path Folder;  // the folder refused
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
// resolved), each without waiting; on any refusal every lock this taking
// took is let go. So two runs over overlapping sets never wait for each
// other: when both try at once, the one that locked the first shared folder
// goes on. A folder named twice, or by two names (a link), is locked once.
//
// What "cannot be taken" means: a folder that does not exist is not locked
// (nothing can be written in it; a writer that needs it says so); a folder
// removed between its opening and its lock (a refused run taking back the
// folders it made) refuses the lock, as no such folder; any other
// failure (the name is no folder, the folder cannot be read, a loop of
// links, no locks on its file system) refuses the lock with its reason. A
// lock file a user left in a folder, of any kind or owner, plays no part.
//
// The holder's process id, for the message, is looked up in the kernel's
// table of locks (/proc/locks) by the folder's device and inode: always the
// true holder, with nothing written into the tree; 0 where the table does
// not show it (another pid namespace, no /proc).
class TTreeLock {
 public:
  TTreeLock() = default;
  TTreeLock(const TTreeLock&) = delete;
  TTreeLock& operator=(const TTreeLock&) = delete;

  // Takes the lock of every folder of Folders. Folders held before and not
  // among them are let go once the new ones are held, unless Keep (a run
  // still writes in them): the lock then covers both. False when a lock
  // is refused (Refusal says which folder and why): what was held before
  // stays held, nothing more.
  bool Take(const std::vector<std::filesystem::path>& Folders, TTreeRefusal& Refusal, bool Keep = false);
  // One folder.
  bool Take(const std::filesystem::path& Folder, TTreeRefusal& Refusal) {
    return Take(std::vector<std::filesystem::path>{Folder}, Refusal);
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
  std::vector<Entry> held_;
};

// The process whose lock on the whole file (Dev, Ino) the table of locks
// (the text of /proc/locks) shows, for a flock lock; 0 when none.
long FlockHolder(const std::string& Table, dev_t Dev, ino_t Ino);

}  // namespace tarv
