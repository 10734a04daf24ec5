// The forecast worker (TFcstPrvThread): runs the forecast chain of each
// selected lake through the outside libraries Kelvad1, Kelvad2 and Kelvad3.
//
//   TFcstPrvThread t(global, send, EditBoxHandle, {kelvad1, kelvad2, kelvad3});
//   t.NumLakesToRun = 2; t.LakeDirs[1] = ...; t.MakeSimFiles[1] = true; ...
//   worker.start([&](const std::atomic<bool>& stop) { t.Execute(stop); }, ...);
//   ... t.ReturnFlag() once the worker has ended
//
// Per lake: FORECAST.CFG in the parent of the lake directory, a new SIMULATE
// file when asked for, then in the lake directory (made current: the
// libraries work there) the evaporation-model history check, the model runs
// brought up to the forecast start, SIMULTMP.NEW, the new scenario
// simulations when Kelvad1 asks for them (the evaporation pass and the runoff
// pass over the scenario years, each followed by its summaries), SIMULTMP.OLD,
// the historical statistics and the outlook tables of the five intervals.
// Each lake is marked "~P~" when it starts and "~D~" or "~E~" when it ends;
// the run stops at the first lake that fails and at a stop request, which is
// checked between steps, never inside a library call.
//
// The worker takes a snapshot of the configuration and of the configuration
// file's name (made absolute) when it is constructed, and keeps the
// directory of the lake it runs itself; it writes TMyGlobal's DirToRunIn
// (for the page's CANCEL.INT), SkipRuns and ErrorCondition.
//
// Safeguards of this worker: a lake without a directory (the run does not
// start: it would run in the file system's root), a lake directory that is
// not absolute or is the root (that lake fails at its turn, nothing written
// for it: FORECAST.CFG above it would land outside the tree), a FORECAST.CFG that cannot be written (or a
// lake directory it cannot carry), a SIMULTMP file that cannot be written, a
// lake code none of the eight, scenario years of the SIMULATE file that
// differ from those of the lake's weights file (before any model run), a
// forecast start that could not be obtained or that is no day,
// more scenario years than a SIMULATE file holds, a descriptor that cannot
// be written after a scenario year's runoff model, array sizes of the runoff
// model that cannot be allocated, and a pass whose year files are not used
// up by as many rounds as there were files each fail the lake with a
// message. A stale CANCEL.INT is removed from the lake directory about to
// run. The year tag of a scenario year goes into a file name only when it is
// four letters or digits ("xxxx" otherwise).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "basin/paths.h"
#include "tarv/common/bsnnm.h"
#include "tarv/common/outsidelibraries.h"
#include "tarv/common/myglobal.h"
#include "tarv/common/mytypes.h"
#include "tarv/common/statussender.h"
#include "tarv/runtime/workerthread.h"

namespace tarv {

// The one line of a run asked to run a lake without a directory.
inline constexpr std::string_view NoLakeDirToRun = "No lake directory was given for a lake of the run: nothing was run.";

// The libraries the worker calls (not owned).
struct FcstLibraries {
  Kelvad1Routines& Kelvad1;
  Kelvad2Routines& Kelvad2;
  Kelvad3Routines& Kelvad3;
};

class TFcstPrvThread final : public TWorkerThread {
 public:
  // The most lakes a run takes.
  static constexpr int MaxLakesToRun = 10;
  // The most elements the worker allocates for one array of the runoff model.
  static constexpr int32_t MaxOvekArrayLength = 4'000'000;

  // Takes the snapshot of Global's lake directories, SIMULATE settings and
  // configuration file name. send gets every status message (the page's
  // status window); EditBoxHandle is the window the libraries report to.
  // Today dates a new SIMULATE file.
  TFcstPrvThread(TMyGlobal& Global, StatusSender send, int32_t EditBoxHandle, FcstLibraries libs,
                 TodayClock Today = {});
  // The same on the snapshot the caller took (the forecast page's run
  // request): the lake directories, SIMULATE settings and configuration file
  // name.
  TFcstPrvThread(TMyGlobal& Global, CfgDirectories Dirs, CfgSimulate Simulate, std::string_view ConfigFileName,
                 StatusSender send, int32_t EditBoxHandle, FcstLibraries libs, TodayClock Today = {});

  // Inputs, filled before the run starts.
  int32_t NumLakesToRun = 0;                      // at most MaxLakesToRun
  IdxArray<CfgPath, 1, MaxLakesToRun> LakeDirs{};
  IdxArray<bool, 1, MaxLakesToRun> MakeSimFiles{};

  // The writer of the program descriptors (tests replace it to make it fail).
  std::function<TWriteNewPDResult(std::string_view, std::int32_t)> WritePD = &WriteNewPD;

  // The run. Polls terminated at its stop checks; ReturnFlag() is true only
  // when every lake ended done.
  void Execute(const std::atomic<bool>& terminated);
  // The lake directory the lake loop is in (with its trailing separator),
  // empty before the first lake; any thread may ask (the page writes CANCEL.INT
  // there).
  std::string RunningDir() const { return RunningDir_.get(); }

  // The configuration file the run was started with.
  const std::string& ConfigFileName() const { return cfgfile_; }

  // The steps, for tests.
  // First and last day of a file of the evaporation-model layout; false when
  // it cannot be read.
  static bool GetEvapFileDates(const std::string& FileName, int32_t& SSeq, int32_t& ESeq);
  // The run snapshot (SIMULTMP.NEW, SIMULTMP.OLD) of lake directory Dir for
  // lake code Lk3: its listing (names sorted without regard to case), then
  // the lines of its SIMULATE file.
  static std::string SimulTmpText(const std::string& Dir, const std::string& Lk3);
  // The platform's packed file date-time of a modification time (local time,
  // 1980 at the earliest).
  static int32_t PackedFileDateTime(std::int64_t UnixTime);
  // The year tag characters 18-21 of Line give: the four characters when
  // they are letters or digits, otherwise "xxxx".
  static std::string YearTag(const std::string& Line);
  // The scenario-year files DAT<Pass>????.INT of lake directory Dir, as a
  // pass lists them into DATENAME.LIS, and the text of that list.
  static std::vector<std::string> YearFilesIn(const std::string& Dir, char Pass);
  static std::string DateNameText(const std::vector<std::string>& Names);
  // The year tag of the first line of the list ListFile (DATENAME.LIS as the
  // year-file step left it); "xxxx" when it has no line or cannot be read.
  static std::string FirstYearTag(const std::string& ListFile);
  // Allocations and releases of the runoff model's arrays so far.
  int OvekAllocations() const { return allocations_; }
  int OvekReleases() const { return releases_; }

 private:
  struct OvekArrays {
    std::vector<int32_t> iBCD;
    std::vector<float> AUpper, ALower, AGround, ASurf, ASnow;
    std::vector<int16_t> Tmx, Tmn, Prc;
    std::vector<float> ORun, OUsz, OLsz, OGzm, OSs, OSnw;
  };

  // One library call of a step: false, and the lake failed, when it raised,
  // left a status other than 0 or a stop was asked.
  template <typename Call>
  bool Step(const int32_t& ErrStat, const char* Name, const char* Dialog, Call&& call);

  // The lake loop's steps.
  void RunOneLake(int I);
  void CheckEvapFiles(int32_t& ErrStat);
  void UpdateModelRunsForNewPrvData(int32_t& ErrStat);
  void Delete_INT_Files();
  // Writes the run snapshot FName of the lake directory; false when it could
  // not be written.
  bool BuildSIMULTMP(const std::string& Lk3, const std::string& FName);
  // The scenario-year passes and the runoff model.
  void NewSimulationRuns(int32_t& ErrStat);
  // A round of a pass over the year files Years (DAT<Pass>????.INT as
  // they are at its start).
  void FLoop1(int32_t& ErrStat, const std::vector<std::string>& Years);
  void FLoop2(int32_t& ErrStat, const std::vector<std::string>& Years);
  // The start both passes share: the stop check, DATENAME.LIS listing Years
  // and Kelvad2's DATENAME step; false when the pass ends there.
  bool BeginPass(const std::vector<std::string>& Years, int32_t& ErrStat);
  void RunTheOvek(int32_t& ErrStat, const std::string& YrStr);
  void AllocateTheOvekArrays(bool& Flag);
  void FreeTheOvekArrays(bool& Flag);
  // Writes DATENAME.LIS listing the year files Years; false when it could
  // not be written.
  bool WriteDateNameList(const std::vector<std::string>& Years);
  std::vector<std::string> YearFiles(char Pass);
  // A file of the current lake directory.
  std::string LakeFile(const std::string& Name) const;
  // Fails a step of the scenario-year passes or of the model updates.
  void Fail();

  TMyGlobal& global_;
  // The snapshot of the parts of the configuration the run works on: the
  // lake directories and the SIMULATE settings.
  CfgDirectories dirs_;
  CfgSimulate simulate_;
  std::string cfgfile_;
  int32_t EditBoxHandle_;
  FcstLibraries libs_;
  TodayClock today_;

  // The state of the lake in progress.
  std::string DirToRunIn_;  // with its trailing separator
  Shared<std::string> RunningDir_;  // DirToRunIn_ for other threads
  std::vector<std::string> CfgFailure_;  // per lake: why FORECAST.CFG was not written ("" when it was)
  int32_t FcstStartDate_ = 0;
  int32_t LkNum_ = 0;
  std::string Bsn_;
  bool SkipRuns_ = false;
  // The lake directories' names, kept for the worker's lookups there: the
  // year files listed at every round of a pass, the runoff model's debug
  // file looked for after every subbasin, the files removed and moved aside.
  basin::paths::KeptListings lakelistings_;

  // The runoff model's run.
  int32_t BC_ = 0, DS_ = 0;
  float KCons_ = 0, LT1_ = 0, LT2_ = 0, LT3_ = 0, LT4_ = 0, LT5_ = 0, LT6_ = 0;
  OvekArrays arrays_;
  bool allocated_ = false;
  int allocations_ = 0;
  int releases_ = 0;
};

// The outlook options of one interval word for lake code Bsn:
// "<word>|  |  |<Bsn>".
std::string OutlookOptions(const std::string& Word, const std::string& Bsn);

}  // namespace tarv
