// The outside libraries bound at run time from the program's library folder.
#include "tarv/common/outsidelibraries.h"

#include <dlfcn.h>

#include <system_error>

#include "drosk.h"
#include "kelvad1.h"
#include "kelvad2.h"
#include "kelvad3.h"
#include "tarv/common/runcosts.h"

namespace tarv {

namespace fs = std::filesystem;

// Follows the Linux /proc/self/exe link to the running executable, goes up two folders and adds
// "lib". For example, /opt/w/bin/prog gives /opt/w/lib. If the link cannot be read, the result is
// an empty path, which the constructor reports as an unknown folder.
fs::path ProgramLibraryDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().parent_path() / "lib";
}

// Loading failures are recorded in error_ rather than thrown, so an object always exists. The
// failure comes out only when a routine is asked for.
OutsideLibrary::OutsideLibrary(std::string file) : OutsideLibrary(std::move(file), ProgramLibraryDir()) {}

OutsideLibrary::OutsideLibrary(std::string file, const fs::path& dir) : file_(std::move(file)) {
  // When either check fails, handle_ stays null and dlopen is never called.
  if (dir.empty()) {
    error_ = file_ + ": the program's library folder is not known";
    return;
  }
  // A folder that is not absolute would be looked up from the current
  // directory.
  if (!dir.is_absolute()) {
    error_ = file_ + ": the library folder \"" + dir.string() + "\" is not an absolute path";
    return;
  }
  // An absolute path: the dynamic loader searches nowhere else.
  const fs::path p = dir / file_;
  // RTLD_NOW resolves every symbol the library needs while it loads, so a missing dependency fails
  // here and not partway through a later call. RTLD_LOCAL keeps the library's symbols from
  // resolving libraries loaded after it.
  handle_ = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = dlerror();
    // dlerror's text is preferred because it names the cause; the path-only message is used only
    // when it gives none.
    error_ = e ? e : p.string() + ": cannot be loaded";
  }
}

OutsideLibrary::~OutsideLibrary() {
  // Routine pointers obtained from this object cannot be used after it is destroyed, because the
  // library is closed here.
  if (handle_) dlclose(handle_);
}

void* OutsideLibrary::routine(const char* name) const {
  // A library that failed to load throws on every request, with the routine's name put in front of
  // the recorded load error.
  if (!handle_) throw RoutineUnavailable(std::string(name) + ": " + error_);
  // Clears any earlier dlerror state before the lookup. The result is judged only by a null
  // return.
  dlerror();
  void* fn = dlsym(handle_, name);
  if (!fn) throw RoutineUnavailable(std::string(name) + ": not found in " + file_);
  return fn;
}

OutsideLibraries::OutsideLibraries() : OutsideLibraries(ProgramLibraryDir()) {}

// Each of the four libraries is held by its own member, so a failure to load one leaves the others
// usable.
OutsideLibraries::OutsideLibraries(const fs::path& dir)
    : kelvad1_("libkelvad1.so", dir),
      kelvad2_("libkelvad2.so", dir),
      kelvad3_("libkelvad3.so", dir),
      drosk_("libdrosk.so", dir) {}

// The routine of a library by its export name, typed as its header declares
// it; the call's time is charged to its library for the main job's
// benchmark (the charge lives to the end of the call's statement).
using runcosts::Charge;
using runcosts::Part;
// The Charge is a temporary in a comma expression, so it lasts to the end of the full statement
// that calls the returned routine, and the call is timed inside it. decltype(&::fn) takes the
// function-pointer type from the global declaration in the included header. The text passed to
// routine() is the macro argument, which already carries its trailing underscore.
#define K1(fn) (Charge(Part::StandIns), kelvad1_.routine<decltype(&::fn)>(#fn))
#define K2(fn) (Charge(Part::Kelvad2), kelvad2_.routine<decltype(&::fn)>(#fn))
// Routines of kelvad3, like those of kelvad1 and drosk, are charged to Part::StandIns. Only K2
// charges its library's own part.
#define K3(fn) (Charge(Part::StandIns), kelvad3_.routine<decltype(&::fn)>(#fn))
// sandor_ comes from kelvad3 but is charged to Part::Sandor, so its time is reported apart from
// phistdat_.
#define SANDOR(fn) (Charge(Part::Sandor), kelvad3_.routine<decltype(&::fn)>(#fn))
#define DR(fn) (Charge(Part::StandIns), drosk_.routine<decltype(&::fn)>(#fn))

// The routines that take the lake code alone, each as the library exports it.
#define LAKEROUTINE(LIB, fn)                                                                          \
  void OutsideLibraries::fn(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) { \
    LIB(fn##_)(ErrStat, Handle, Lake, LakeLen);                                                       \
  }

// ---- Kelvad1 ---------------------------------------------------------------------

LAKEROUTINE(K1, newfrcst)
LAKEROUTINE(K1, frcst)
LAKEROUTINE(K1, xevapout)
LAKEROUTINE(K1, extractsubflw)
LAKEROUTINE(K1, lumpstor)
void OutsideLibraries::cpffuopm(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) {
  // The export is looked up again on every call. A missing export throws RoutineUnavailable at the
  // call, not when the libraries are constructed.
  K1(cpffuopm_)(EvpRun, ErrStat, Handle, Lake, LakeLen);
}
void OutsideLibraries::tarv_to_ovek(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, const char* Lake,
                                    int32_t LakeLen) {
  // Each wrapper forwards its arguments in the order given, with a lake text followed by its
  // length as the last pair.
  K1(tarv_to_ovek_)(ErrStat, Handle, PF, SubNum, Lake, LakeLen);
}
void OutsideLibraries::tarv_arrsizes(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, int32_t* BC,
                             int32_t* DS, const char* Lake, int32_t LakeLen) {
  // Takes the same PF and SubNum as tarv_to_ovek and tarv_readdata, and its BC and DS reappear in
  // tarv_readdata and ovek_guts.
  K1(tarv_arrsizes_)(ErrStat, Handle, PF, SubNum, BC, DS, Lake, LakeLen);
}
void OutsideLibraries::tarv_readdata(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, int32_t* BC,
                             int32_t* DS, int32_t* iBCD, float* AUpper, float* ALower, float* AGround, float* ASurf,
                             float* ASnow, int16_t* Tmx, int16_t* Tmn, int16_t* Prc, const char* Lake,
                             int32_t LakeLen) {
  // The arrays are passed as raw pointers; nothing here checks their sizes against BC, DS or any
  // other count.
  K1(tarv_readdata_)(ErrStat, Handle, PF, SubNum, BC, DS, iBCD, AUpper, ALower, AGround, ASurf,
                                         ASnow, Tmx, Tmn, Prc, Lake, LakeLen);
}
void OutsideLibraries::ovek_guts(int32_t* ErrStat, int32_t* Handle, float* KCons, int32_t* BC, int32_t* DS, int32_t* iBCD,
                         float* AUpper, float* ALower, float* AGround, float* ASurf, float* ASnow, int16_t* Tmx,
                         int16_t* Tmn, int16_t* Prc, float* ORun, float* OUsz, float* OLsz, float* OGzm, float* OSs,
                         float* OSnw, float* LT1, float* LT2, float* LT3, float* LT4, float* LT5, float* LT6) {
  // The only kelvad1 routine here that takes no lake text: the lake reaches it only through Handle
  // and the arrays.
  K1(ovek_guts_)(ErrStat, Handle, KCons, BC, DS, iBCD, AUpper, ALower, AGround, ASurf, ASnow,
                                     Tmx, Tmn, Prc, ORun, OUsz, OLsz, OGzm, OSs, OSnw, LT1, LT2, LT3, LT4, LT5, LT6);
}
void OutsideLibraries::writeovekarraystotarv(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, int32_t* DS,
                                     float* ORun, float* OUsz, float* OLsz, float* OGzm, float* OSs, float* OSnw,
                                     const char* Lake, int32_t LakeLen) {
  K1(writeovekarraystotarv_)(ErrStat, Handle, PF, SubNum, DS, ORun, OUsz, OLsz, OGzm, OSs, OSnw,
                                                 Lake, LakeLen);
}

// ---- Kelvad2 ---------------------------------------------------------------------

LAKEROUTINE(K2, datename)
void OutsideLibraries::cpffsrom(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) {
  // Charged to Part::Kelvad2, like every routine that LAKEROUTINE builds with K2 below.
  K2(cpffsrom_)(EvpRun, ErrStat, Handle, Lake, LakeLen);
}
LAKEROUTINE(K2, elmpout1)
LAKEROUTINE(K2, ecsqfpos)
LAKEROUTINE(K2, elmpout2)
LAKEROUTINE(K2, lumpout1)
LAKEROUTINE(K2, csqfposr)
LAKEROUTINE(K2, lumpout2)

// ---- Kelvad3 ---------------------------------------------------------------------

void OutsideLibraries::phistdat(int32_t* ErrStat, int32_t* Handle, int32_t* TStepCode, int32_t* NVals, const char* Lake,
                        int32_t LakeLen) {
  // TStepCode and NVals are passed by pointer, so the library may read or set them.
  K3(phistdat_)(ErrStat, Handle, TStepCode, NVals, Lake, LakeLen);
}
void OutsideLibraries::sandor(int32_t* ErrStat, int32_t* Handle, const char* Options, int32_t OptionsLen) {
  // The options text travels with its own length, in the same way that lake codes do elsewhere.
  SANDOR(sandor_)(ErrStat, Handle, Options, OptionsLen);
}

// ---- Drosk -----------------------------------------------------------------------

void OutsideLibraries::errchk(int32_t* EvpRun, int32_t* TruncToBase, int32_t* FCount, int32_t* ErrStat, int32_t* Handle) {
  // The drosk wrappers pass only integer pointers, except lump_prv, which takes a basis text and
  // its length.
  DR(errchk_)(EvpRun, TruncToBase, FCount, ErrStat, Handle);
}
void OutsideLibraries::prvsnal(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) { DR(prvsnal_)(EvpRun, ErrStat, Handle); }
void OutsideLibraries::disavmet(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) { DR(disavmet_)(EvpRun, ErrStat, Handle); }
void OutsideLibraries::lump_prv(int32_t* ErrStat, int32_t* Handle, const char* Basis, int32_t BasisLen) {
  DR(lump_prv_)(ErrStat, Handle, Basis, BasisLen);
}

#undef LAKEROUTINE
#undef K1
#undef K2
#undef K3
#undef SANDOR
#undef DR

}  // namespace tarv
