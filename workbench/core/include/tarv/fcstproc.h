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
#pragma once

#include <cstdint>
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

}  // namespace tarv
