#include "tarv/shell/treelock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace tarv {

std::string TreeBusyMessage(const fs::path& Folder, long Holder) {
  const std::string who = Holder > 0 ? "another Tarv run (process " + std::to_string(Holder) + ")" : "another Tarv run";
  return "The lake tree of " + Folder.string() + " is in use by " + who +
         ".\nNothing was done; wait until it is finished.";
}

void TTreeLock::Release() {
  fd_.Reset();
  folder_.clear();
}

bool TTreeLock::Take(const fs::path& Folder, long& Holder) {
  Holder = 0;
  if (fd_.Valid() && folder_ == Folder) return true;
  Release();
  const fs::path file = Folder / TreeLockFileName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return true;
  // A lock of the open file itself, not of the process: two windows of one
  // process exclude each other too.
  struct flock lk {};
  lk.l_type = F_WRLCK;
  lk.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lk) != 0) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n > 0) Holder = std::strtol(text, nullptr, 10);
    ::close(fd);
    return false;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // The lock holds without the name of its holder.
  }
  fd_.Reset(fd);
  folder_ = Folder;
  return true;
}

}  // namespace tarv
