// One writing run per tree: the lock of a configuration's tree, held by a
// run that writes into it (station data, the forecast, plots), and what a
// second run is told.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tarv/common/myutils.h"

namespace tarv {

// The lock file beside the configuration file.
inline constexpr std::string_view TreeLockFileName = "Tarv.LCK";

// What a second run is told: the folder of the configuration and the
// process that holds its tree (0: not known).
std::string TreeBusyMessage(const std::filesystem::path& Folder, long Holder);

// An advisory lock on the file Tarv.LCK in the folder of the configuration
// file, which names the process that holds it. The kernel lets go of it
// when the process dies, however it ends; the file itself stays.
class TTreeLock {
 public:
  // Takes the lock of the tree whose configuration lies in Folder (a lock
  // already held on another folder is let go first). False when another
  // run holds it: Holder is its process id (0 when the file does not say).
  // A folder where no lock file can be made is no tree another run could
  // hold: True, without a lock.
  bool Take(const std::filesystem::path& Folder, long& Holder);
  bool Held() const { return fd_.Valid(); }
  void Release();

 private:
  TOwnedFd fd_;
  std::filesystem::path folder_;
};

}  // namespace tarv
