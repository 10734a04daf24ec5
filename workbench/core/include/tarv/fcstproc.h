// FcstProc: the routines of the outside libraries as the workbench calls
// them. Each library is one interface here, so that the workers run over the
// real library or a test's recording fake alike.
//
// The arguments are those of the C routines: every value by address, in the
// declared order, a text followed by its length. A routine reports through
// its status argument; a routine that cannot be called (its library or its
// name not found) throws RoutineUnavailable, which the caller turns into
// "Error trying to use <NAME> from DLL.  Dunno why!" like any other failure
// raised by the call.
//
// The libraries are loaded from the program's own library folder (lib/ beside
// the folder of the executable: build/lib for build/bin and build/tests),
// never from the current directory, which the workers change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tarv {

// A routine that cannot be called; what() names the routine and the reason.
class RoutineUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Drosk, the package's station-data library: the provisional-data steps.
// Each runs with the lake directory as the current directory and reports
// through the status window whose handle it is given.
class DroskRoutines {
 public:
  virtual ~DroskRoutines() = default;
  // Checks the station files listed in PROVSTNS.LIS (EvpRun 0 the E files,
  // 1 the M files); FCount > 0: fatal errors in the station data.
  virtual void errchk(int32_t* EvpRun, int32_t* TruncToBase, int32_t* FCount, int32_t* ErrStat,
                      int32_t* Handle) = 0;
  // Adds the listed station files to EPRVSNAL.<code> (0) or PROVSNAL.<code> (1).
  virtual void prvsnal(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) = 0;
  // The next provisional step of the model.
  virtual void disavmet(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) = 0;
  // Lumps the provisional subbasin meteorological data ("LAND", 4).
  virtual void lump_prv(int32_t* ErrStat, int32_t* Handle, const char* Basis, int32_t BasisLen) = 0;
};

// The program's library folder: <folder of the executable>/../lib.
std::filesystem::path ProgramLibraryDir();

// One outside library, opened by file name from ProgramLibraryDir() and
// closed with the object. A library that cannot be opened leaves every
// routine unavailable.
class OutsideLibrary {
 public:
  explicit OutsideLibrary(std::string file);
  ~OutsideLibrary();
  OutsideLibrary(const OutsideLibrary&) = delete;
  OutsideLibrary& operator=(const OutsideLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // Why the library could not be opened (empty when it was).
  const std::string& error() const { return error_; }
  // The address of the routine; throws RoutineUnavailable when the library
  // or the name is missing.
  void* routine(const char* name) const;
  // The same, typed as the routine's declaration (decltype(&errchk_)).
  template <typename Fn>
  Fn routine(const char* name) const {
    return reinterpret_cast<Fn>(routine(name));
  }

 private:
  std::string file_;
  void* handle_ = nullptr;
  std::string error_;
};

// Drosk's routines from libdrosk.so.
class DroskLibrary final : public DroskRoutines {
 public:
  DroskLibrary();
  const OutsideLibrary& library() const { return lib_; }

  void errchk(int32_t* EvpRun, int32_t* TruncToBase, int32_t* FCount, int32_t* ErrStat,
              int32_t* Handle) override;
  void prvsnal(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) override;
  void disavmet(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) override;
  void lump_prv(int32_t* ErrStat, int32_t* Handle, const char* Basis, int32_t BasisLen) override;

 private:
  OutsideLibrary lib_;
};

}  // namespace tarv
