// OutsideLibraries: the routines of the outside libraries as the workbench calls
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

// Kelvad1: the forecast set-up, the evaporation model, the runoff model Ovek
// and its lumping (outside/include/kelvad1.h). PF is -9 (the whole data
// period), 1 (the provisional period) or 2 (one scenario year); the arrays
// are the caller's, iBCD and AUpper..ASnow with BC elements, Tmx, Tmn, Prc
// and ORun..OSnw with DS elements.
class Kelvad1Routines {
 public:
  virtual ~Kelvad1Routines() = default;
  // ErrStat 2: no new simulations are needed.
  virtual void newfrcst(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
  // One DAT1<yyyy>.INT per scenario year.
  virtual void frcst(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
  virtual void cpffuopm(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle, const char* Lake,
                        int32_t LakeLen) = 0;
  virtual void xevapout(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
  virtual void tarv_to_ovek(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, const char* Lake,
                            int32_t LakeLen) = 0;
  virtual void extractsubflw(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
  virtual void lumpstor(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
  virtual void tarv_arrsizes(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, int32_t* BC,
                             int32_t* DS, const char* Lake, int32_t LakeLen) = 0;
  virtual void tarv_readdata(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, int32_t* BC,
                             int32_t* DS, int32_t* iBCD, float* AUpper, float* ALower, float* AGround,
                             float* ASurf, float* ASnow, int16_t* Tmx, int16_t* Tmn, int16_t* Prc,
                             const char* Lake, int32_t LakeLen) = 0;
  virtual void ovek_guts(int32_t* ErrStat, int32_t* Handle, float* KCons, int32_t* BC, int32_t* DS, int32_t* iBCD,
                         float* AUpper, float* ALower, float* AGround, float* ASurf, float* ASnow, int16_t* Tmx,
                         int16_t* Tmn, int16_t* Prc, float* ORun, float* OUsz, float* OLsz, float* OGzm,
                         float* OSs, float* OSnw, float* LT1, float* LT2, float* LT3, float* LT4, float* LT5,
                         float* LT6) = 0;
  virtual void writeovekarraystotarv(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, int32_t* DS,
                                     float* ORun, float* OUsz, float* OLsz, float* OGzm, float* OSs, float* OSnw,
                                     const char* Lake, int32_t LakeLen) = 0;
};

// Kelvad2: the outlook post-processing library (outlook_post/include/kelvad2.h).
// ErrStat 0 on success, 1 on failure.
class Kelvad2Routines {
 public:
  virtual ~Kelvad2Routines() = default;
  virtual void datename(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
  virtual void cpffsrom(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle, const char* Lake,
                        int32_t LakeLen) = 0;
  virtual void elmpout1(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
  virtual void ecsqfpos(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
  virtual void elmpout2(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
  virtual void lumpout1(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
  virtual void csqfposr(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
  virtual void lumpout2(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) = 0;
};

// Kelvad3: the historical statistics and the outlook tables
// (outside/include/kelvad3.h). TStepCode 5 year .. 1 day; the outlook
// options are "<interval>|<level>|<cms>|<lake code>".
class Kelvad3Routines {
 public:
  virtual ~Kelvad3Routines() = default;
  virtual void phistdat(int32_t* ErrStat, int32_t* Handle, int32_t* TStepCode, int32_t* NVals, const char* Lake,
                        int32_t LakeLen) = 0;
  virtual void sandor(int32_t* ErrStat, int32_t* Handle, const char* Options, int32_t OptionsLen) = 0;
};

// The program's library folder: <folder of the executable>/../lib, where the
// build puts the libraries (build/bin, build/lib) and so does the
// installation (<prefix>/bin, <prefix>/lib).
std::filesystem::path ProgramLibraryDir();

// One outside library, opened by file name from ProgramLibraryDir() (or a
// folder given) and closed with the object. A library that cannot be opened leaves every
// routine unavailable.
class OutsideLibrary {
 public:
  explicit OutsideLibrary(std::string file);
  // The same from the folder dir, which must be an absolute path (any other
  // leaves every routine unavailable: it would name the current directory).
  OutsideLibrary(std::string file, const std::filesystem::path& dir);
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

// The one binding of the outside libraries: Kelvad1, Kelvad2, Kelvad3 and
// Drosk (libkelvad1.so, libkelvad2.so, libkelvad3.so, libdrosk.so) opened
// when it is made, from the program's library folder or the folder given,
// and closed with it. Each routine is looked up by its export name (the
// declaration name in lower case and "_") when it is called; a library or a
// routine that is missing throws RoutineUnavailable from the call. Routines
// run in the calling thread.
class OutsideLibraries final : public Kelvad1Routines,
                       public Kelvad2Routines,
                       public Kelvad3Routines,
                       public DroskRoutines {
 public:
  OutsideLibraries();
  explicit OutsideLibraries(const std::filesystem::path& dir);

  const OutsideLibrary& kelvad1() const { return kelvad1_; }
  const OutsideLibrary& kelvad2() const { return kelvad2_; }
  const OutsideLibrary& kelvad3() const { return kelvad3_; }
  const OutsideLibrary& drosk() const { return drosk_; }

  // Kelvad1
  void newfrcst(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void frcst(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void cpffuopm(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void xevapout(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void tarv_to_ovek(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, const char* Lake,
                    int32_t LakeLen) override;
  void extractsubflw(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void lumpstor(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void tarv_arrsizes(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, int32_t* BC, int32_t* DS,
                     const char* Lake, int32_t LakeLen) override;
  void tarv_readdata(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, int32_t* BC, int32_t* DS,
                     int32_t* iBCD, float* AUpper, float* ALower, float* AGround, float* ASurf, float* ASnow,
                     int16_t* Tmx, int16_t* Tmn, int16_t* Prc, const char* Lake, int32_t LakeLen) override;
  void ovek_guts(int32_t* ErrStat, int32_t* Handle, float* KCons, int32_t* BC, int32_t* DS, int32_t* iBCD,
                 float* AUpper, float* ALower, float* AGround, float* ASurf, float* ASnow, int16_t* Tmx,
                 int16_t* Tmn, int16_t* Prc, float* ORun, float* OUsz, float* OLsz, float* OGzm, float* OSs,
                 float* OSnw, float* LT1, float* LT2, float* LT3, float* LT4, float* LT5, float* LT6) override;
  void writeovekarraystotarv(int32_t* ErrStat, int32_t* Handle, int32_t* PF, int32_t* SubNum, int32_t* DS,
                             float* ORun, float* OUsz, float* OLsz, float* OGzm, float* OSs, float* OSnw,
                             const char* Lake, int32_t LakeLen) override;
  // Kelvad2
  void datename(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void cpffsrom(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void elmpout1(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void ecsqfpos(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void elmpout2(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void lumpout1(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void csqfposr(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  void lumpout2(int32_t* ErrStat, int32_t* Handle, const char* Lake, int32_t LakeLen) override;
  // Kelvad3
  void phistdat(int32_t* ErrStat, int32_t* Handle, int32_t* TStepCode, int32_t* NVals, const char* Lake,
                int32_t LakeLen) override;
  void sandor(int32_t* ErrStat, int32_t* Handle, const char* Options, int32_t OptionsLen) override;
  // Drosk
  void errchk(int32_t* EvpRun, int32_t* TruncToBase, int32_t* FCount, int32_t* ErrStat,
              int32_t* Handle) override;
  void prvsnal(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) override;
  void disavmet(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) override;
  void lump_prv(int32_t* ErrStat, int32_t* Handle, const char* Basis, int32_t BasisLen) override;

 private:
  OutsideLibrary kelvad1_, kelvad2_, kelvad3_, drosk_;
};

}  // namespace tarv
