// The outside libraries bound at run time from the program's library folder.
#include "tarv/fcstproc.h"

#include <dlfcn.h>

#include <system_error>

#include "drosk.h"

namespace tarv {

namespace fs = std::filesystem;

// Example: the link /opt/x/bin/prog gives /opt/x/lib. When /proc/self/exe cannot be read, the
// result is empty.
fs::path ProgramLibraryDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().parent_path() / "lib";
}

OutsideLibrary::OutsideLibrary(std::string file) : file_(std::move(file)) {
  const fs::path dir = ProgramLibraryDir();
  if (dir.empty()) {
    error_ = file_ + ": the program's library folder is not known";
    return;
  }
  // An absolute path: the dynamic loader searches nowhere else.
  const fs::path p = dir / file_;
  // RTLD_NOW resolves every symbol at load time, so a library with unresolved symbols fails here
  // and not at its first call. RTLD_LOCAL keeps its symbols out of later lookups by other
  // libraries.
  handle_ = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = dlerror();
    // The loader's own message is preferred; the generic text is used only when dlerror gives
    // none.
    error_ = e ? e : p.string() + ": cannot be loaded";
  }
}

OutsideLibrary::~OutsideLibrary() {
  if (handle_) dlclose(handle_);
}

void* OutsideLibrary::routine(const char* name) const {
  // A library that failed to load makes every lookup throw, carrying the load error.
  if (!handle_) throw RoutineUnavailable(std::string(name) + ": " + error_);
  // Clears any earlier error so that a stale message is not left behind for this dlsym.
  dlerror();
  void* fn = dlsym(handle_, name);
  if (!fn) throw RoutineUnavailable(std::string(name) + ": not found in " + file_);
  return fn;
}

DroskLibrary::DroskLibrary() : lib_("libdrosk.so") {}

void DroskLibrary::errchk(int32_t* EvpRun, int32_t* TruncToBase, int32_t* FCount, int32_t* ErrStat,
                          int32_t* Handle) {
  // The routine is looked up by name on each call.
  lib_.routine<decltype(&::errchk_)>("errchk_")(EvpRun, TruncToBase, FCount, ErrStat, Handle);
}

void DroskLibrary::prvsnal(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) {
  lib_.routine<decltype(&::prvsnal_)>("prvsnal_")(EvpRun, ErrStat, Handle);
}

void DroskLibrary::disavmet(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) {
  lib_.routine<decltype(&::disavmet_)>("disavmet_")(EvpRun, ErrStat, Handle);
}

void DroskLibrary::lump_prv(int32_t* ErrStat, int32_t* Handle, const char* Basis, int32_t BasisLen) {
  lib_.routine<decltype(&::lump_prv_)>("lump_prv_")(ErrStat, Handle, Basis, BasisLen);
}

}  // namespace tarv
