// The forecast worker: the lake loop, the model updates and run snapshots,
// the scenario-year passes and the runoff model's runs.
#include "tarv/forecast/fcstprvthread.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "basin/datafiles.h"
#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/status.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/bsnnm.h"
#include "tarv/common/fcstutil.h"
#include "tarv/common/lakenames.h"
#include "tarv/forecast/forecastcfg.h"
#include "tarv/common/mydates.h"
#include "tarv/common/myutils.h"
#include "tarv/forecast/simfile.h"

namespace tarv {

namespace fs = std::filesystem;
namespace st = basin::status;
using vorneutil::capsof;
using vorneutil::sametextnocase;

namespace {

// Name stems of the per-year working files, and names (before the first
// point) of the other files, that a run snapshot lists.
constexpr std::array<std::string_view, 5> IntFile{"FCSTBL", "ESTOTL", "STOOTL", "DLYTBL", "SUBSUM"};
// Compared with the part of a name before its first point, whatever the extension.
constexpr std::array<std::string_view, 16> OtherFiles{
    "BSNNM",    "EBSNNM",   "PARMTABL", "PARAMEVP", "LENGTH",   "AREA",     "ZSEVAP",   "ZSEVAPPR",
    "STOQUANT", "RUNQUANT", "NBSQUANT", "EVPQUANT", "STQUANPR", "EVQUANPR", "EPRVSNAL", "PROVSNAL"};
// Extensions of files whose names begin with the lake's three-letter code.
constexpr std::array<std::string_view, 5> LakeExts{"MAP", "SUM", "CLM", "PRV", "MET"};

template <std::size_t N>
bool oneof(const std::array<std::string_view, N>& names, std::string_view s) {
  // The comparison ignores case.
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return sametextnocase(n, s); });
}

const std::string Dashes(31, '-');

// The scenario-year files of a pass: DAT<Pass>????.INT.
std::string YearFilePattern(char Pass) { return std::string("DAT") + Pass + "????.INT"; }

// Renames from to to (replacing it) when from exists (looked up through
// kept); false when that fails.
bool renameifthere(const std::string& from, const std::string& to, basin::paths::KeptListings& kept) {
  std::error_code ec;
  // A missing source counts as success. The rename replaces any file already at to.
  const fs::path f = basin::paths::resolve(from, kept);
  if (!fs::is_regular_file(f, ec)) return true;
  fs::rename(f, to, ec);
  return !ec;
}

// The first and last day of a model data file of kind k, from its header.
bool headerdays(const std::string& p, basin::datafiles::Kind k, int32_t& first, int32_t& last) {
  basin::File f;
  basin::datafiles::Header h;
  // The file is opened with the record length of kind k before its header is read.
  if (!f.open(basin::paths::resolve(p), basin::OpenMode::read, basin::datafiles::reclen(k)) ||
      !basin::datafiles::readheader(f, k, h)) {
    return false;
  }
  first = h.first;
  last = h.last;
  return true;
}

// The lines of a text file; false when it cannot be read.
bool textlines(const std::string& p, std::vector<std::string>& lines) {
  std::string all;
  if (!basin::readwhole(basin::paths::resolve(p), all)) return false;
  lines.clear();
  for (std::string_view l : basin::splitlines(all)) lines.emplace_back(l);
  return true;
}

struct Interval {
  int32_t TStepCode;
  int32_t NVals;
};
// The five intervals passed to PHISTDAT in this order: codes 5 down to 1, each with its value
// count.
constexpr std::array<Interval, 5> Intervals{{{5, 5}, {4, 60}, {3, 240}, {2, 260}, {1, 1825}}};
constexpr std::array<std::string_view, 5> OutlookWords{"YEAR", "MONTH", "QTRMONTH", "WEEK", "DAY"};
// When the weights file is missing, these tables are removed so that old outlooks are not left
// behind.
constexpr std::array<std::string_view, 5> OutlookTables{"OTLKYEAR.PRN", "OTLKMNTH.PRN", "OTLKQMON.PRN",
                                                        "OTLKWKLY.PRN", "OTLKDALY.PRN"};

}  // namespace

// Example: ("MONTH", "ERI") gives "MONTH|  |  |ERI".
std::string OutlookOptions(const std::string& Word, const std::string& Bsn) { return Word + "|  |  |" + Bsn; }

// Takes the directories, the simulate settings and the configuration name from Global as they are
// at construction.
TFcstPrvThread::TFcstPrvThread(TMyGlobal& Global, StatusSender send, int32_t EditBoxHandle,
                               FcstLibraries libs, TodayClock Today)
    : TFcstPrvThread(Global, Global.GlobalCfgInfo.Dirs, Global.GlobalCfgInfo.Simulate, Global.ConfigFileName,
                     std::move(send), EditBoxHandle, libs, std::move(Today)) {}

TFcstPrvThread::TFcstPrvThread(TMyGlobal& Global, CfgDirectories Dirs, CfgSimulate Simulate,
                               std::string_view ConfigFileName, StatusSender send, int32_t EditBoxHandle,
                               FcstLibraries libs, TodayClock Today)
    : TWorkerThread(std::move(send), "FcstPrvThread", TThreadPriority::BelowNormal),
      global_(Global),
      dirs_(std::move(Dirs)),
      simulate_(std::move(Simulate)),
      EditBoxHandle_(EditBoxHandle),
      libs_(libs),
      today_(Today ? std::move(Today) : TodayClock(&SystemTodaySeq)) {
  std::error_code ec;
  const std::string name = basin::paths::posix(vorneutil::stripped(ConfigFileName));
  // The name is made absolute now because RunOneLake changes the working directory, after which a
  // relative name would resolve inside the lake directory. If absolute fails, the posix form is
  // kept.
  const fs::path abs = name.empty() ? fs::path() : fs::absolute(name, ec);
  cfgfile_ = ec ? name : abs.string();
}

template <typename Call>
bool TFcstPrvThread::Step(const int32_t& ErrStat, const char* Name, const char* Dialog, Call&& call) {
  // ErrStat is read after the call, which writes it through the pointer the lambda passes. A
  // raised call, a non-zero status and a stop all fail the run.
  if (!CallLib(Name, Dialog, call) || ErrStat != 0 || Cancelled()) {
    Fail();
    return false;
  }
  return true;
}

// DirToRunIn_ keeps its trailing separator, so names are joined by plain concatenation.
std::string TFcstPrvThread::LakeFile(const std::string& Name) const { return DirToRunIn_ + Name; }

void TFcstPrvThread::Fail() {
  ReturnFlag_ = false;
  // Besides the run result, Fail raises the shared ErrorCondition.
  global_.ErrorCondition.store(true);
}

// ---- The lake loop -------------------------------------------------------------------

void TFcstPrvThread::Execute(const std::atomic<bool>& terminated) {
  BeginRun(terminated);
  ReturnFlag_ = true;
  const int n = std::clamp(NumLakesToRun, 0, MaxLakesToRun);
  const auto lakedir = [&](int I) { return LakeDirs[I].Dir(); };

  // A lake without a directory would run in the file system's root: the run
  // does not start.
  for (int I = 1; I <= n; ++I) {
    if (LakeDirs[I].empty()) {
      SendMemoMessage(std::string(NoLakeDirToRun));
      ReturnFlag_ = false;
      return;
    }
  }

  // FORECAST.CFG beside every lake directory of the run; a lake whose file
  // could not be written fails when its turn comes.
  CfgFailure_.assign(static_cast<std::size_t>(n) + 1, std::string());
  for (int I = 1; I <= n && !Cancelled(); ++I) {
    // Told when the lake's turn comes.
    if (!TreeDirFault(LakeDirs[I]).empty()) continue;
    DirToRunIn_ = lakedir(I);
    // The shared global is set to each lake in turn while its FORECAST.CFG is written.
    global_.DirToRunIn.set(DirToRunIn_);
    std::string message;
    if (!CreateForecastCfg(DirToRunIn_, dirs_, message)) {
      CfgFailure_[static_cast<std::size_t>(I)] =
          message.empty() ? "Error writing " + DirToRunIn_ + "../FORECAST.CFG" : message;
    }
  }

  // The forecast start of new SIMULATE files.
  // (the configuration's reading of SimFileFcstStart, never the text again).
  int32_t FStart = simulate_.SimFileFcstStartSeq;
  if (FStart == FcstStartAtProvEnd) {
    // Example: a common provisional end of day 1000 gives a forecast start of 1001.
    FStart = FcstUtil::GetCommonProvDataEndDate(simulate_.SimFileLakesOn, dirs_, send_) + 1;
  }

  for (int I = 1; I <= n; ++I) {
    if (Cancelled()) {
      // A run stopped before all its lakes ran did not finish.
      ReturnFlag_ = false;
      return;
    }
    // A relative directory, or the root, would put FORECAST.CFG, the
    // SIMULATE file and the libraries' files outside any lake tree: nothing
    // is written there, and the lake fails.
    if (const std::string_view fault = TreeDirFault(LakeDirs[I]); !fault.empty()) {
      SendMemoMessage("The lake directory [" + LakeDirs[I].Text() + "]" +
                      std::string(fault) + ": nothing was written or run there.");
      for (int k = 1; k <= NumLakes; ++k) {
        // Finds the configured lake with the same directory text, so that the failure can be
        // marked on its row.
        if (dirs_.LakeDirs[k].Text() == LakeDirs[I].Text()) {
          SendMemoMessage(st::compose(st::Kind::lakefailed,
                                      vorneutil::stripped(LakeName10[static_cast<std::size_t>(k)])));
          break;
        }
      }
      // One bad directory ends the whole run, and later lakes are not run.
      ReturnFlag_ = false;
      return;
    }
    DirToRunIn_ = lakedir(I);
    global_.DirToRunIn.set(DirToRunIn_);
    RunningDir_.set(DirToRunIn_);
    std::string LakeName;
    const std::string bsnnm = DirToRunIn_ + "BSNNM";
    if (!GetLakeName(bsnnm, LakeName)) {
      SendErrorMessage("Could not get lake name from BSNNM-format file [" + bsnnm + "]");
      ReturnFlag_ = false;
      return;
    }
    std::string Display(vorneutil::stripped(LakeName));
    if (sametextnocase(Display, "STCLAIR")) Display = "St. Clair";
    std::string Name10 = LakeName;
    // resize pads a short name with blanks or cuts a long one, so Name10 is always exactly 10
    // characters.
    Name10.resize(10, ' ');
    SendMemoMessage(st::compose(st::Kind::lakeprocessing, Display));
    SendMemoMessage(st::compose(st::Kind::caption, "Processing " + Name10));
    SendMemoMessage(Dashes);
    SendMemoMessage("Processing basin : " + Name10);
    SendMemoMessage(Dashes);

    if (MakeSimFiles[I]) {
      const auto failed = [&](const std::string& why) {
        SendMemoMessage(why);
        SendMemoMessage(st::compose(st::Kind::lakefailed, Display));
        ReturnFlag_ = false;
      };
      std::vector<int32_t> years;
      for (std::size_t J = 0; J < simulate_.SimFileYearsToUse.size(); ++J) {
        // Character J of SimFileYearsToUse selects year 1948 + J: "NNY" selects 1950 only.
        if (simulate_.SimFileYearsToUse[J] == 'Y') years.push_back(static_cast<int32_t>(1948 + J));
      }
      if (years.size() > static_cast<std::size_t>(MaxSimFileYears)) {
        failed("More scenario years are selected (" + std::to_string(years.size()) + ") than a SIMULATE file holds (" +
               std::to_string(MaxSimFileYears) + ").");
        return;
      }
      if (simulate_.SimFileFcstStartSeq == FcstStartNoDay) {
        failed("The forecast start SimFileFcstStart=" + simulate_.SimFileFcstStart +
               " is no day of the calendar: no SIMULATE file was written for " + Display + ".");
        return;
      }
      if (FStart < 1) {
        failed("The forecast start could not be obtained: no SIMULATE file was written for " + Display + ".");
        return;
      }
      // Fixed length MaxSimFileYears, with the unused slots set to -1.
      std::vector<int32_t> YearList(static_cast<std::size_t>(MaxSimFileYears), -1);
      std::copy(years.begin(), years.end(), YearList.begin());
      std::string ErrMsg;
      int32_t ErrNum = 0;
      MakeNewSimulateFile(DirToRunIn_ + "SIMULATE", LakeName, FStart, simulate_.SimFileOtlkStart,
                          simulate_.SimFileFcstLen, YearList, ErrMsg, ErrNum, send_, today_);
      // A non-zero ErrNum ends the whole run with ErrMsg.
      if (ErrNum != 0) {
        SendMemoMessage(ErrMsg);
        ReturnFlag_ = false;
        return;
      }
    }

    RunOneLake(I);
    if (Cancelled()) {
      ReturnFlag_ = false;
      return;
    }
    if (ReturnFlag_) {
      SendMemoMessage(st::compose(st::Kind::lakedone, Display));
    } else {
      SendMemoMessage(st::compose(st::Kind::lakefailed, Display));
      // After a failed lake the remaining lakes are not run.
      return;
    }
  }
}

void TFcstPrvThread::RunOneLake(int I) {
  // Unlike Fail, this leaves the shared ErrorCondition alone.
  const auto fail = [&] { ReturnFlag_ = false; };
  // A CANCEL.INT left from an earlier run would stop the libraries at once.
  RemoveIfFile(basin::paths::resolve(LakeFile("CANCEL.INT"), lakelistings_));
  // What a killed run left beside the files the lake's run replaces (the
  // libraries' outputs, the tables, the lists) goes first: the libraries
  // leave that sweep to the step.
  basin::paths::removeleftoversin(StripTrailingSlash(DirToRunIn_));
  if (Cancelled()) return fail();
  // Reset for each lake, so a flag left by the lake before does not carry over.
  ReturnFlag_ = true;
  SkipRuns_ = false;
  global_.SkipRuns.store(false);

  std::error_code ec;
  // The working directory of the whole process becomes the lake directory, and the library calls
  // below run there.
  fs::current_path(StripTrailingSlash(DirToRunIn_), ec);
  if (ec) {
    SendErrorMessage("Cannot find specified directory for running Tarv!");
    return fail();
  }
  // Filled in Execute's first loop, before any lake ran.
  const std::string& cfgfailure = CfgFailure_[static_cast<std::size_t>(I)];
  if (!cfgfailure.empty()) {
    SendMemoMessage(cfgfailure);
    return fail();
  }

  std::string LakeName;
  if (!GetLakeName(LakeFile("BSNNM"), LakeName)) {
    SendErrorMessage("Could not get lakename from BSNNM in specified directory!");
    return fail();
  }
  // Example: "Erie" gives Bsn_ "ERI". A code LakeCodeToLakeNum does not know gives 0 and fails the
  // lake.
  Bsn_ = capsof(LakeName.substr(0, 3));
  LkNum_ = LakeCodeToLakeNum(Bsn_);
  if (LkNum_ == 0) {
    SendMemoMessage("Unknown lake code \"" + Bsn_ + "\" in " + LakeFile("BSNNM") + ".");
    return fail();
  }
  if (Cancelled()) return fail();

  // The lake's SIMULATE file, read once: its forecast start and its
  // scenario years.
  TSimFileInfo sim;
  bool simread = false;
  try {
    simread = ReadSimulateFile(LakeFile("SIMULATE"), sim, send_);
  } catch (...) {
    SendExceptionMessage("ReadSimulateFile");
    simread = false;
  }
  if (!simread) {
    SendMemoMessage("Error reading SIMULATE file.... ");
    return fail();
  }
  // UpdateModelRunsForNewPrvData compares the BSNNM dates against this day.
  FcstStartDate_ = sim.FStartSeq;

  // Sandor makes the outlook tables last, after every pass, from the years
  // of the weights file: scenario years that differ from those would fail
  // the lake only then, on the first year's missing file.
  const std::string weights = LakeFile("OTLKWGTS." + Bsn_);
  if (basin::paths::isfile(weights, lakelistings_)) {
    std::vector<int32_t> weightyears;
    if (!ReadWeightsYears(basin::paths::resolve(weights, lakelistings_).string(), weightyears)) {
      SendMemoMessage("Error reading file " + weights);
      return fail();
    }
    std::vector<int32_t> simyears;
    // ScenYears is 1-based, and at most MaxSimFileYears years are compared.
    for (int32_t k = 1; k <= std::min(sim.NumYears, MaxSimFileYears); ++k) simyears.push_back(sim.ScenYears[k]);
    const std::vector<std::string> mismatch =
        ScenarioYearsMismatch(LakeFile("SIMULATE"), simyears, weights, weightyears);
    if (!mismatch.empty()) {
      for (const std::string& l : mismatch) SendMemoMessage(l);
      return fail();
    }
  }

  int32_t ErrStat = 0;
  CheckEvapFiles(ErrStat);
  if (Cancelled()) return fail();
  if (ErrStat != 0 || !ReturnFlag_) {
    SendMemoMessage("Error while checking ZSEVAP-format files.... ");
    return fail();
  }

  UpdateModelRunsForNewPrvData(ErrStat);
  if (Cancelled()) return fail();
  if (ErrStat != 0 || !ReturnFlag_) {
    SendMemoMessage("Error while updating model runs for provisional data.... ");
    return fail();
  }

  // BuildSIMULTMP returns true on a stop, so the Cancelled check after it is what ends the lake.
  if (!BuildSIMULTMP(Bsn_, "SIMULTMP.NEW")) {
    SendErrorMessage("Error building SIMULTMP.NEW!");
    return fail();
  }
  if (Cancelled()) return fail();

  // Copied because the library routines take the handle by pointer.
  int32_t handle = EditBoxHandle_;
  const int32_t len = static_cast<int32_t>(Bsn_.size());
  ErrStat = 0;
  if (!CallLib("NEWFRCST", nullptr, [&] { libs_.Kelvad1.newfrcst(&ErrStat, &handle, Bsn_.data(), len); })) {
    return fail();
  }
  if (Cancelled()) return fail();
  // Status 2 means nothing new needs simulating. The runs are skipped, but the snapshot, tables
  // and outlooks below are still made.
  if (ErrStat == 2) {
    SendMemoMessage("No new simulations are required!");
    SkipRuns_ = true;
    global_.SkipRuns.store(true);
    ErrStat = 0;
  } else if (ErrStat != 0) {
    return fail();
  }

  if (!SkipRuns_) {
    NewSimulationRuns(ErrStat);
    if (ErrStat != 0 || !ReturnFlag_) return fail();
    if (Cancelled()) return fail();
  }

  // The snapshot is taken under .NEW before NEWFRCST and again under .OLD after the runs.
  if (!BuildSIMULTMP(Bsn_, "SIMULTMP.OLD")) {
    SendErrorMessage("Error building SIMULTMP.OLD!");
    return fail();
  }
  if (Cancelled()) return fail();

  for (const Interval& iv : Intervals) {
    int32_t code = iv.TStepCode, nvals = iv.NVals;
    ErrStat = 0;
    if (!CallLib("PHISTDAT", nullptr,
                 [&] { libs_.Kelvad3.phistdat(&ErrStat, &handle, &code, &nvals, Bsn_.data(), len); })) {
      return fail();
    }
    // The progress bar is reset after each interval.
    SendMemoMessage(st::compose(st::Kind::progress, "0"));
    if (ErrStat != 0) return fail();
    if (Cancelled()) return fail();
  }

  // A missing weights file does not fail the lake; it only removes the outlook tables.
  if (!basin::paths::isfile(weights, lakelistings_)) {
    SendMemoMessage("Unable to generate outlook files due to absence of " + weights);
    for (std::string_view table : OutlookTables)
      RemoveIfFile(basin::paths::resolve(LakeFile(std::string(table)), lakelistings_));
  } else {
    for (std::string_view word : OutlookWords) {
      const std::string options = OutlookOptions(std::string(word), Bsn_);
      ErrStat = 0;
      if (!CallLib("SANDOR", nullptr, [&] {
            libs_.Kelvad3.sandor(&ErrStat, &handle, options.data(), static_cast<int32_t>(options.size()));
          })) {
        return fail();
      }
      if (ErrStat != 0) return fail();
      if (Cancelled()) return fail();
    }
  }

  // Clears the status label and gauge at the end of a successful lake.
  StatLbl_ = " ";
  StatGaugePct_ = 0;
  UpdateStatBar();
  ReturnFlag_ = true;
}

// ---- Model updates ------------------------------------------------------------------

bool TFcstPrvThread::GetEvapFileDates(const std::string& FileName, int32_t& SSeq, int32_t& ESeq) {
  return headerdays(FileName, basin::datafiles::Kind::zsevap, SSeq, ESeq);
}

void TFcstPrvThread::CheckEvapFiles(int32_t& ErrStat) {
  if (Cancelled()) {
    ReturnFlag_ = false;
    return;
  }
  ReturnFlag_ = true;
  // 99 stays as the result on every early return, such as a base date that cannot be read. Only a
  // check or rebuild that completes sets 0.
  ErrStat = 99;
  const std::string zsevap = LakeFile("ZSEVAP." + Bsn_);
  const std::string zsevappr = LakeFile("ZSEVAPPR." + Bsn_);
  const std::string ebsnnm = LakeFile("EBSNNM");
  const auto isfile = [this](const std::string& p) { return basin::paths::isfile(p, lakelistings_); };
  bool rebuild = !isfile(zsevap) || !isfile(zsevappr);
  int32_t Base = 0;
  if (!GetBaseDateSeq(ebsnnm, Base)) return;
  // Example with base date 500: ZSEVAP must start on or before day 499 and end exactly on day 499,
  // and ZSEVAPPR must start on or before 499 and end on or after it; anything else rebuilds.
  int32_t S = 0, E = 0;
  // The history must end the day before the base date ...
  if (isfile(zsevap) && GetEvapFileDates(zsevap, S, E) && (Base - 1 < S || Base - 1 != E)) rebuild = true;
  // ... and the provisional output cover that day.
  if (isfile(zsevappr) && GetEvapFileDates(zsevappr, S, E) && (Base - 1 < S || Base - 1 > E)) rebuild = true;
  if (!rebuild) {
    ErrStat = 0;
    return;
  }

  SendMemoMessage("Creating new ZSEVAP files...");
  // EBNSNM's PD is written with -9 before the first XEVAPOUT run and with 4 before the second.
  if (WritePD(ebsnnm, -9) != TWriteNewPDResult::Written) {
    SendMemoMessage("Error updating EBSNNM for creating new ZSEVAP files.");
    ReturnFlag_ = false;
    return;
  }
  // The files are moved aside rather than deleted: the evaporation model
  // keeps the days they hold, and a rebuild that fails puts them back, so
  // that the lake never loses its evaporation history.
  const std::string zsevapbkp = LakeFile("ZSEVAP_BKP." + Bsn_), zsevapprbkp = LakeFile("ZSEVAPPR_BKP." + Bsn_);
  if (!renameifthere(zsevap, zsevapbkp, lakelistings_) || !renameifthere(zsevappr, zsevapprbkp, lakelistings_)) {
    // Undoes the first rename when only the second failed. When the first failed, no backup
    // exists, and renameifthere treats that as done.
    renameifthere(zsevapbkp, zsevap, lakelistings_);
    SendMemoMessage("Error moving " + zsevap + " and " + zsevappr + " aside for creating new ZSEVAP files.");
    ReturnFlag_ = false;
    return;
  }
  const auto putback = [&] {
    renameifthere(zsevapbkp, zsevap, lakelistings_);
    renameifthere(zsevapprbkp, zsevappr, lakelistings_);
    ReturnFlag_ = false;
  };
  int32_t handle = EditBoxHandle_;
  const int32_t len = static_cast<int32_t>(Bsn_.size());
  const auto xevapout = [&] {
    return CallLib("XEVAPOUT", nullptr, [&] { libs_.Kelvad1.xevapout(&ErrStat, &handle, Bsn_.data(), len); }) &&
           ErrStat == 0 && !Cancelled();
  };
  if (!xevapout()) return putback();
  if (WritePD(ebsnnm, 4) != TWriteNewPDResult::Written) {
    SendMemoMessage("Error updating EBSNNM for updating newly-created ZSEVAPPR file.");
    return putback();
  }
  if (!xevapout()) return putback();
  // The backups are removed only after both XEVAPOUT runs succeed.
  RemoveIfFile(basin::paths::resolve(zsevapbkp, lakelistings_));
  RemoveIfFile(basin::paths::resolve(zsevapprbkp, lakelistings_));
  ErrStat = 0;
}

// Brings the model runs up to the forecast start. Ovek runs over the whole period when needed,
// then over the new provisional data, then the storages are lumped, then the evaporation model
// runs.
void TFcstPrvThread::UpdateModelRunsForNewPrvData(int32_t& ErrStat) {
  if (Cancelled()) return Fail();
  ReturnFlag_ = true;
  ErrStat = 99;
  const auto readfailure = [&] {
    ErrStat = 99;
    Fail();
  };
  const std::string bsnnm = LakeFile("BSNNM"), ebsnnm = LakeFile("EBSNNM");
  std::string LakeName;
  if (!GetLakeName(bsnnm, LakeName)) return readfailure();
  // Taken from the lake name as it stands, without the capitalisation applied to Bsn_.
  const std::string code = LakeName.substr(0, 3);
  int32_t clmfirst = 0, sumfirst = 0, last = 0;
  // last is overwritten by the second read; only the two first days are used.
  if (!headerdays(LakeFile(code + "01.CLM"), basin::datafiles::Kind::nnclm, clmfirst, last) ||
      !headerdays(LakeFile(code + "01.SUM"), basin::datafiles::Kind::sum, sumfirst, last)) {
    return readfailure();
  }

  // The whole period is rerun when the CLM file starts before the SUM file, or when Force_Ovek.TXT
  // is present.
  if (clmfirst < sumfirst || basin::paths::isfile(LakeFile("Force_Ovek.TXT"), lakelistings_)) {
    SendMemoMessage("Running Ovek for entire period of data...");
    RunTheOvek(ErrStat, "CLM");
    if (!ReturnFlag_) return;
    if (Cancelled()) return Fail();
  }

  int32_t NewMet = 0, ProvEnd = 0, NewLump = 0, ENewMet = 0, EProvEnd = 0;
  if (!GetNewMetDataDateSeq(bsnnm, NewMet) || !GetProvEndDateSeq(bsnnm, ProvEnd) ||
      !GetNewLumpDateSeq(bsnnm, NewLump) || !GetNewMetDataDateSeq(ebsnnm, ENewMet) ||
      !GetProvEndDateSeq(ebsnnm, EProvEnd)) {
    return readfailure();
  }
  const int32_t F = FcstStartDate_;
  int32_t handle = EditBoxHandle_;
  const int32_t len = static_cast<int32_t>(Bsn_.size());
  // Builds PARAM01.INT with pf 1 and subbasin 1, ahead of EXTRACTSUBFLW and of LUMPSTOR.
  const auto paramfile = [&] {
    int32_t pf = 1, sub = 1;
    return Step(ErrStat, "TARV_TO_OVEK", "Error trying to build PARAM01.INT file with DLL procedure.",
                [&] { libs_.Kelvad1.tarv_to_ovek(&ErrStat, &handle, &pf, &sub, Bsn_.data(), len); });
  };

  // Example: with NewMet 900 and forecast start 1000, Ovek runs for the provisional period. BSNNM
  // is then set to 1000, so the next run skips this step.
  if (NewMet < F) {
    SendMemoMessage("Running Ovek for new provisional data...");
    RunTheOvek(ErrStat, "PRV");
    if (!ReturnFlag_) return;
    if (Cancelled()) return Fail();
    if (!SetNewMetDataDateSeq(bsnnm, F)) {
      SendMemoMessage("Error updating BSNNM file after completing Ovek.");
      return Fail();
    }
    if (WritePD(bsnnm, 5) != TWriteNewPDResult::Written) {
      SendErrorMessage("Error updating PD after running Ovek for provisional data period!");
      return Fail();
    }
    RemoveIfFile(basin::paths::resolve(LakeFile("SUBFLOW_PRV.TXT"), lakelistings_));
    SendMemoMessage("Extracting subbasin flow sequences for provisional data period...");
    if (!paramfile()) return;
    if (!Step(ErrStat, "EXTRACTSUBFLW", nullptr,
              [&] { libs_.Kelvad1.extractsubflw(&ErrStat, &handle, Bsn_.data(), len); })) {
      return;
    }
  }
  if (Cancelled()) return Fail();

  if (NewLump < F) {
    SendMemoMessage("Combining storages for updated provisional data period...");
    if (!paramfile()) return;
    if (!Step(ErrStat, "LUMPSTOR", nullptr, [&] { libs_.Kelvad1.lumpstor(&ErrStat, &handle, Bsn_.data(), len); })) return;
    if (!SetNewLumpDataDateSeq(bsnnm, F)) {
      SendMemoMessage("Error updating BSNNM file after LUMPSTOR.");
      return Fail();
    }
    if (Cancelled()) return Fail();
  }

  SendMemoMessage("Running evaporation model for new provisional data...");
  int32_t EvpRun = 0;
  if (!Step(ErrStat, "CPFFUOPM", nullptr,
            [&] { libs_.Kelvad1.cpffuopm(&EvpRun, &ErrStat, &handle, Bsn_.data(), len); })) {
    return;
  }
  // Reset between calls so that the routines start from a clean status.
  ErrStat = 0;
  if (!Step(ErrStat, "XEVAPOUT", nullptr, [&] { libs_.Kelvad1.xevapout(&ErrStat, &handle, Bsn_.data(), len); })) return;
  ErrStat = 0;
}

// ---- Run snapshots --------------------------------------------------------------------

int32_t TFcstPrvThread::PackedFileDateTime(std::int64_t UnixTime) {
  // Packs a time in the FAT date/time layout. The date half holds the year since 1980 (7 bits),
  // the month (4) and the day (5); the time half holds the hour (5), the minute (6) and the
  // second/2 (5). Example: 1990-03-15 12:30:46 gives date 5231 and time 25559, so the result is
  // 342844375.
  const std::time_t t = static_cast<std::time_t>(UnixTime);
  std::tm tm{};
  // A failed conversion or a year before 1980 gives 1980-01-01 00:00, which packs to 2162688.
  if (!localtime_r(&t, &tm) || tm.tm_year + 1900 < 1980) {
    tm = std::tm{};
    tm.tm_year = 80;
    tm.tm_mday = 1;
  }
  // Years after 2107 are capped at 127, and a leap second is counted as 59.
  const auto year = static_cast<std::uint32_t>(std::min(tm.tm_year + 1900 - 1980, 127));
  const std::uint32_t date = (year << 9) | (static_cast<std::uint32_t>(tm.tm_mon + 1) << 5) |
                             static_cast<std::uint32_t>(tm.tm_mday);
  const std::uint32_t time = (static_cast<std::uint32_t>(tm.tm_hour) << 11) |
                             (static_cast<std::uint32_t>(tm.tm_min) << 5) |
                             static_cast<std::uint32_t>(std::min(tm.tm_sec, 59) / 2);
  return static_cast<int32_t>((date << 16) | time);
}

std::string TFcstPrvThread::SimulTmpText(const std::string& Dir, const std::string& Lk3) {
  std::vector<basin::paths::DirEntry> entries;
  basin::paths::readentries(Dir, entries);
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (basin::paths::DirEntry& e : entries) names.push_back(std::move(e.name));
  // Sorted by upper-case name with ties broken by exact name, so the snapshot order does not
  // depend on the listing order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string ua = capsof(a), ub = capsof(b);
    return ua != ub ? ua < ub : a < b;
  });
  std::string text;
  for (const std::string& name : names) {
    const std::size_t firstdot = name.find('.');
    // A name without a point has neither a stem nor an extension to list it by.
    if (firstdot == std::string::npos) continue;
    const std::string_view n(name);
    const std::string_view Fn1 = n.substr(0, firstdot);
    const std::string_view Ext = n.substr(name.rfind('.') + 1);
    const bool isint = sametextnocase(Ext, "INT");
    // Three rules list a file. An INT file whose first six characters are in IntFile, such as
    // "FCSTBL1950.INT". A non-INT file whose stem is in OtherFiles. A file beginning with the lake
    // code and ending in a LakeExts extension, such as "ERI01.SUM" for "ERI".
    const bool listed = (isint && oneof(IntFile, n.substr(0, 6))) || (!isint && oneof(OtherFiles, Fn1)) ||
                        (sametextnocase(n.substr(0, 3), Lk3) && oneof(LakeExts, Ext));
    if (!listed) continue;
    const std::string path = basin::paths::join(Dir, name);
    struct stat sb {};
    std::int64_t mtime = 0, size = 0;
    if (::stat(path.c_str(), &sb) == 0) {
      mtime = static_cast<std::int64_t>(sb.st_mtime);
      size = S_ISREG(sb.st_mode) ? static_cast<std::int64_t>(sb.st_size) : 0;
    }
    // Names are cut to 25 characters. A file stat cannot read gets time 0, which packs as
    // 1980-01-01, and size 0; anything other than a regular file also gets size 0.
    text += name.substr(0, 25) + " | " + std::to_string(PackedFileDateTime(mtime)) + " | " + std::to_string(size) +
            " | \r\n";
  }
  text += "---------- SIMULATE FILE CONTENTS ----------\r\n";
  std::vector<std::string> lines;
  // Without a readable SIMULATE file, only the header line is written.
  if (textlines(basin::paths::join(Dir, "SIMULATE"), lines)) {
    for (const std::string& l : lines) text += l + "\r\n";
  }
  return text;
}

bool TFcstPrvThread::BuildSIMULTMP(const std::string& Lk3, const std::string& FName) {
  // True with ReturnFlag_ false on a stop, so the caller's Cancelled check ends the lake without
  // an error message.
  if (Cancelled()) {
    ReturnFlag_ = false;
    return true;
  }
  const std::string text = SimulTmpText(StripTrailingSlash(DirToRunIn_), Lk3);
  if (Cancelled()) {
    ReturnFlag_ = false;
    global_.ErrorCondition.store(true);
    return true;
  }
  // SIMULTMP.NEW and .OLD are rebuilt by every run.
  return basin::paths::replaceworkfile(LakeFile(FName), text);
}

void TFcstPrvThread::Delete_INT_Files() {
  if (Cancelled()) return;
  // A failure is ignored; a file the user made read-only is left and told.
  std::vector<std::string> left;
  // MyDeleteFiles expands the pattern. Files it could not remove are returned in left.
  MyDeleteFiles(LakeFile("*.INT"), &left);
  for (const std::string& path : left) SendMemoMessage(ReadOnlyLeftMessage(path));
}

// ---- The scenario-year passes ------------------------------------------------------------

std::vector<std::string> TFcstPrvThread::YearFilesIn(const std::string& Dir, char Pass) {
  return basin::paths::listfiles(StripTrailingSlash(Dir), YearFilePattern(Pass));
}

std::string TFcstPrvThread::DateNameText(const std::vector<std::string>& Names) {
  std::string text;
  for (const std::string& name : Names) text += name + "\r\n";
  return text;
}

std::string TFcstPrvThread::FirstYearTag(const std::string& ListFile) {
  std::vector<std::string> lines;
  // "xxxx" when the list cannot be read or is empty.
  return textlines(ListFile, lines) && !lines.empty() ? YearTag(lines.front()) : std::string("xxxx");
}

std::vector<std::string> TFcstPrvThread::YearFiles(char Pass) {
  return basin::paths::listfiles(StripTrailingSlash(DirToRunIn_), YearFilePattern(Pass), lakelistings_);
}

bool TFcstPrvThread::WriteDateNameList(const std::vector<std::string>& Years) {
  // A list of this run's own files, written anew every round.
  return basin::paths::replaceworkfile(LakeFile("DATENAME.LIS"), DateNameText(Years));
}

std::string TFcstPrvThread::YearTag(const std::string& Line) {
  // Example: a line whose characters 17 to 20 are "1950" gives "1950". A line shorter than 21
  // characters, or with a non-alphanumeric character in that range, gives "xxxx".
  if (Line.size() < 21) return "xxxx";
  const std::string tag = Line.substr(17, 4);
  const bool sound =
      std::all_of(tag.begin(), tag.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  return sound ? tag : "xxxx";
}

// Runs the new simulations. FRCST sets up the run and the model runs are brought up to date. Then
// come pass 1 over the DAT1 year files, the evaporation summaries, pass 2 over the DAT2 files and
// the runoff summaries.
void TFcstPrvThread::NewSimulationRuns(int32_t& ErrStat) {
  ReturnFlag_ = true;
  // Old .INT files, earlier year files among them, are removed before FRCST runs.
  Delete_INT_Files();
  int32_t handle = EditBoxHandle_;
  const int32_t len = static_cast<int32_t>(Bsn_.size());
  // A Kelvad2 summary step: false (the lake failed) when it raised, returned
  // a status other than 0 or a stop was asked.
  const auto summary = [&](const char* name, void (Kelvad2Routines::*routine)(int32_t*, int32_t*, const char*,
                                                                              int32_t)) {
    if (!CallLib(name, nullptr, [&] { (libs_.Kelvad2.*routine)(&ErrStat, &handle, Bsn_.data(), len); }) ||
        ErrStat != 0 || Cancelled()) {
      Fail();
      return false;
    }
    return true;
  };
  // One pass: at most one round per year file there was when it began.
  const auto pass = [&](char Pass, void (TFcstPrvThread::*loop)(int32_t&, const std::vector<std::string>&)) {
    std::vector<std::string> left = YearFiles(Pass);
    const std::size_t rounds = left.size();
    std::size_t done = 0;
    // The list is reread after every round, and every round gets all the files still there. The
    // loop ends when none are left.
    for (; !left.empty() && ErrStat == 0; left = YearFiles(Pass)) {
      // Example: 3 files at the start allow 3 rounds. If one is still there after the third round,
      // the pass fails instead of looping on.
      if (done == rounds) {
        SendMemoMessage(std::string("The scenario-year files DAT") + Pass + "????.INT were not used up after " +
                        std::to_string(rounds) + " years; " + left.front() + " is left.");
        Fail();
        return false;
      }
      ++done;
      // The round lists into DATENAME.LIS the files just listed here.
      (this->*loop)(ErrStat, left);
      if (!ReturnFlag_ || Cancelled()) return false;
      // The lake's progress: each pass half of it, by its rounds.
      const std::size_t pct = (Pass == '1' ? 0 : 50) + done * 50 / rounds;
      SendMemoMessage(st::compose(st::Kind::progress, std::to_string(pct)));
    }
    if (ErrStat != 0 || Cancelled()) {
      Fail();
      return false;
    }
    return true;
  };

  SendMemoMessage("Setting up forecast run.... ");
  if (!CallLib("FRCST", nullptr, [&] { libs_.Kelvad1.frcst(&ErrStat, &handle, Bsn_.data(), len); })) return Fail();
  if (ErrStat != 0) {
    SendErrorMessage("ErrStat = " + std::to_string(ErrStat));
    return Fail();
  }
  if (Cancelled()) return Fail();

  try {
    UpdateModelRunsForNewPrvData(ErrStat);
  } catch (...) {
    SendExceptionMessage("UpdateModelRunsForNewPrvData");
    return Fail();
  }
  if (ErrStat != 0 || !ReturnFlag_ || Cancelled()) return Fail();
  ErrStat = 0;

  if (!pass('1', &TFcstPrvThread::FLoop1)) return;
  SendMemoMessage("Creating quantiles of outputs from evap model.... ");
  if (!summary("ECSQFPOS", &Kelvad2Routines::ecsqfpos) || !summary("ELMPOUT2", &Kelvad2Routines::elmpout2)) return;

  // Flow files from earlier passes are removed before pass 2 runs.
  for (const char* pattern : {"DLYFLOW_1???.TXT", "DLYFLOW_2???.TXT", "MONFLOW_1???.TXT", "MONFLOW_2???.TXT"}) {
    MyDeleteFiles(LakeFile(pattern));
  }

  if (!pass('2', &TFcstPrvThread::FLoop2)) return;
  if (!summary("CSQFPOSR", &Kelvad2Routines::csqfposr) || !summary("LUMPOUT2", &Kelvad2Routines::lumpout2)) return;
}

// Every round first writes DATENAME.LIS and then has DATENAME read it.
bool TFcstPrvThread::BeginPass(const std::vector<std::string>& Years, int32_t& ErrStat) {
  if (Cancelled()) {
    ReturnFlag_ = false;
    return false;
  }
  ReturnFlag_ = true;
  if (!WriteDateNameList(Years)) {
    SendMemoMessage("Error writing " + LakeFile("DATENAME.LIS"));
    Fail();
    return false;
  }
  int32_t handle = EditBoxHandle_;
  const int32_t len = static_cast<int32_t>(Bsn_.size());
  return Step(ErrStat, "DATENAME", nullptr, [&] { libs_.Kelvad2.datename(&ErrStat, &handle, Bsn_.data(), len); });
}

void TFcstPrvThread::FLoop1(int32_t& ErrStat, const std::vector<std::string>& Years) {
  if (!BeginPass(Years, ErrStat)) return;
  int32_t handle = EditBoxHandle_;
  const int32_t len = static_cast<int32_t>(Bsn_.size());
  int32_t EvpRun = 0;
  // Pass 1 calls CPFFSROM with EvpRun 0, and pass 2 with 1.
  if (!Step(ErrStat, "CPFFSROM", nullptr, [&] { libs_.Kelvad2.cpffsrom(&EvpRun, &ErrStat, &handle, Bsn_.data(), len); })) return;
  ErrStat = 0;
  if (!Step(ErrStat, "XEVAPOUT", nullptr, [&] { libs_.Kelvad1.xevapout(&ErrStat, &handle, Bsn_.data(), len); })) return;
  if (!Step(ErrStat, "ELMPOUT1", nullptr, [&] { libs_.Kelvad2.elmpout1(&ErrStat, &handle, Bsn_.data(), len); })) return;
}

void TFcstPrvThread::FLoop2(int32_t& ErrStat, const std::vector<std::string>& Years) {
  if (!BeginPass(Years, ErrStat)) return;
  int32_t handle = EditBoxHandle_;
  const int32_t len = static_cast<int32_t>(Bsn_.size());

  // The tag of the first listed year selects PF 2 in RunTheOvek and names the debug files.
  const std::string YrStr = FirstYearTag(LakeFile("DATENAME.LIS"));

  int32_t EvpRun = 1;
  if (!Step(ErrStat, "CPFFSROM", nullptr, [&] { libs_.Kelvad2.cpffsrom(&EvpRun, &ErrStat, &handle, Bsn_.data(), len); })) {
    return;
  }
  RunTheOvek(ErrStat, YrStr);
  if (!ReturnFlag_) return;
  if (Cancelled()) return Fail();

  // A change to BSNNM: true when made; otherwise its memo line (not made)
  // or its error line (it threw), and the run fails.
  const std::string bsnnm = LakeFile("BSNNM");
  // change may return false, which makes it "not made", or throw, which makes it "threw". Either
  // way the run fails.
  const auto changed = [this](auto&& change, const char* notmade, const char* threw) {
    try {
      if (change()) return true;
      SendMemoMessage(notmade);
    } catch (...) {
      SendExceptionMessage("BSNNM");
      SendErrorMessage(threw);
    }
    Fail();
    return false;
  };
  if (!changed(
          [&] {
            int32_t start = 0;
            // The BSNNM lump date is set to its own forecast start.
            return GetFcstStartDateSeq(bsnnm, start) && SetNewLumpDataDateSeq(bsnnm, start);
          },
          "Error updating BSNNM file after forecast with Ovek.", "Error fixing date in BSNNM after forecast with Ovek.")) {
    return;
  }
  if (Cancelled()) return Fail();
  if (!changed([&] { return WritePD(bsnnm, 8) == TWriteNewPDResult::Written; },
               "Error updating PD in BSNNM after running Ovek for forecast period!",
               "Error fixing PD after running Ovek for forecast period!")) {
    return;
  }
  if (Cancelled()) return Fail();

  // pf 2 builds the parameter file for the forecast period.
  int32_t pf = 2, sub = 1;
  if (!Step(ErrStat, "TARV_TO_OVEK", "Error trying to build PARAM01.INT file with DLL procedure.",
            [&] { libs_.Kelvad1.tarv_to_ovek(&ErrStat, &handle, &pf, &sub, Bsn_.data(), len); })) {
    return;
  }
  if (!Step(ErrStat, "EXTRACTSUBFLW", nullptr, [&] { libs_.Kelvad1.extractsubflw(&ErrStat, &handle, Bsn_.data(), len); })) {
    return;
  }
  if (!Step(ErrStat, "LUMPSTOR", nullptr, [&] { libs_.Kelvad1.lumpstor(&ErrStat, &handle, Bsn_.data(), len); })) return;
  if (!Step(ErrStat, "LUMPOUT1", nullptr, [&] { libs_.Kelvad2.lumpout1(&ErrStat, &handle, Bsn_.data(), len); })) return;
}

// ---- The runoff model ------------------------------------------------------------------

void TFcstPrvThread::AllocateTheOvekArrays(bool& Flag) {
  // Flag becomes true only when every array is sized.
  Flag = false;
  if (Cancelled()) {
    ReturnFlag_ = false;
    global_.ErrorCondition.store(true);
    return;
  }
  try {
    const auto bc = static_cast<std::size_t>(BC_), ds = static_cast<std::size_t>(DS_);
    // allocated_ is set before the assigns, so FreeTheOvekArrays also releases arrays left
    // half-made by an exception.
    allocated_ = true;
    ++allocations_;
    // iBCD and the five A arrays are BC_ long; the Tmx, Tmn, Prc and six O arrays are DS_ long.
    arrays_.iBCD.assign(bc, 0);
    for (auto* a : {&arrays_.AUpper, &arrays_.ALower, &arrays_.AGround, &arrays_.ASurf, &arrays_.ASnow}) {
      a->assign(bc, 0.0f);
    }
    for (auto* a : {&arrays_.Tmx, &arrays_.Tmn, &arrays_.Prc}) a->assign(ds, 0);
    for (auto* a : {&arrays_.ORun, &arrays_.OUsz, &arrays_.OLsz, &arrays_.OGzm, &arrays_.OSs, &arrays_.OSnw}) {
      a->assign(ds, 0.0f);
    }
  } catch (...) {
    SendExceptionMessage("AllocateTheOvekArrays");
    SendErrorMessage("Error allocating RAM for Ovek.  Dunno why!");
    global_.ErrorCondition.store(true);
    bool freed = false;
    FreeTheOvekArrays(freed);
    return;
  }
  if (Cancelled()) {
    bool freed = false;
    FreeTheOvekArrays(freed);
    ReturnFlag_ = false;
    global_.ErrorCondition.store(true);
    return;
  }
  Flag = true;
}

void TFcstPrvThread::FreeTheOvekArrays(bool& Flag) {
  // Flag is always set, and freeing twice does nothing because allocated_ is checked.
  Flag = true;
  if (!allocated_) return;
  // Assigning empty vectors releases their memory.
  arrays_ = OvekArrays{};
  allocated_ = false;
  ++releases_;
}

void TFcstPrvThread::RunTheOvek(int32_t& ErrStat, const std::string& YrStr) {
  if (Cancelled()) return Fail();
  // "CLM" gives -9 and "PRV" gives 1. Any other text, such as a year tag, gives 2.
  const int32_t PF = sametextnocase(YrStr, "CLM") ? -9 : sametextnocase(YrStr, "PRV") ? 1 : 2;
  int32_t pf = PF, one = 1;
  int32_t handle = EditBoxHandle_;
  const int32_t len = static_cast<int32_t>(Bsn_.size());
  // Zeroed so that a call that leaves them unwritten fails the range check below.
  BC_ = 0;
  DS_ = 0;
  if (!CallLib("Tarv_ArrSizes", "Error trying to get array sizes for Ovek with DLL procedure.", [&] {
        libs_.Kelvad1.tarv_arrsizes(&ErrStat, &handle, &pf, &one, &BC_, &DS_, Bsn_.data(), len);
      })) {
    return Fail();
  }
  if (ErrStat != 0) {
    SendMemoMessage("Tarv_ArrSizes failed.");
    return Fail();
  }
  if (Cancelled()) return Fail();
  // The arrays are sized from these values, so out-of-range sizes are refused before any
  // allocation.
  if (BC_ < 1 || DS_ < 1 || BC_ > MaxOvekArrayLength || DS_ > MaxOvekArrayLength) {
    SendMemoMessage("Tarv_ArrSizes gave array sizes that cannot be used: BC = " + std::to_string(BC_) +
                    ", DS = " + std::to_string(DS_) + ".");
    return Fail();
  }

  bool Flag = false;
  AllocateTheOvekArrays(Flag);
  if (!Flag) {
    SendMemoMessage("AllocateTheOvekArrays failed.");
    return Fail();
  }
  // Every way out below frees the arrays once.
  const auto failfree = [&] {
    bool freed = false;
    FreeTheOvekArrays(freed);
    Fail();
  };
  SendMemoMessage(" ");

  const char* lead = PF == 1   ? "Running Ovek for provisional data, subbasin "
                     : PF == 2 ? "Running Ovek for outlook data, subbasin "
                               : "Running Ovek for entire data period, subbasin ";
  OvekArrays& a = arrays_;
  // LkSubbasins gives the lake's number of subbasins. An out-of-range LkNum_ gives 0, and the loop
  // does not run.
  const int32_t subbasins = LkNum_ >= 1 && LkNum_ <= NumLakes ? LkSubbasins[static_cast<std::size_t>(LkNum_)] : 0;
  for (int32_t SubNum = 1; SubNum <= subbasins; ++SubNum) {
    if (Cancelled()) return failfree();
    SendMemoMessage(st::compose(st::Kind::replaceline, lead + std::to_string(SubNum)));
    int32_t sub = SubNum;
    const auto step = [&](const char* name, const char* dialog, auto&& call) {
      return CallLib(name, dialog, call) && ErrStat == 0 && !Cancelled();
    };
    if (!step("Tarv_ReadData", "Tarv_ReadData failed.", [&] {
          libs_.Kelvad1.tarv_readdata(&ErrStat, &handle, &pf, &sub, &BC_, &DS_, a.iBCD.data(), a.AUpper.data(),
                                      a.ALower.data(), a.AGround.data(), a.ASurf.data(), a.ASnow.data(),
                                      a.Tmx.data(), a.Tmn.data(), a.Prc.data(), Bsn_.data(), len);
        })) {
      return failfree();
    }
    if (!step("TARV_TO_OVEK", "Error building Ovek input files from DLL procedure.",
              [&] { libs_.Kelvad1.tarv_to_ovek(&ErrStat, &handle, &pf, &sub, Bsn_.data(), len); })) {
      return failfree();
    }
    // Reset for each subbasin before Ovek_Guts.
    KCons_ = 0;
    if (!CallLib("Ovek_Guts", "Error trying to use Ovek from DLL.  Dunno why!", [&] {
          libs_.Kelvad1.ovek_guts(&ErrStat, &handle, &KCons_, &BC_, &DS_, a.iBCD.data(), a.AUpper.data(),
                                  a.ALower.data(), a.AGround.data(), a.ASurf.data(), a.ASnow.data(), a.Tmx.data(),
                                  a.Tmn.data(), a.Prc.data(), a.ORun.data(), a.OUsz.data(), a.OLsz.data(),
                                  a.OGzm.data(), a.OSs.data(), a.OSnw.data(), &LT1_, &LT2_, &LT3_, &LT4_, &LT5_,
                                  &LT6_);
        })) {
      return failfree();
    }
    if (ErrStat != 0) {
      SendMemoMessage("[traceback]: Ovek_Guts...");
      return failfree();
    }
    if (Cancelled()) return failfree();
    if (!step("WriteOvekArraysToTarv", "Error writing Ovek results to Tarv files from DLL procedure.", [&] {
          libs_.Kelvad1.writeovekarraystotarv(&ErrStat, &handle, &pf, &sub, &DS_, a.ORun.data(), a.OUsz.data(),
                                              a.OLsz.data(), a.OGzm.data(), a.OSs.data(), a.OSnw.data(),
                                              Bsn_.data(), len);
        })) {
      return failfree();
    }
    // Each subbasin's debug file is renamed with the tag and the subbasin, such as
    // "Ovek_DBG_PRV_3.TXT". An existing target is removed first, and rename errors are ignored.
    const fs::path dbg = basin::paths::resolve(LakeFile("Ovek_DBG.TXT"), lakelistings_);
    std::error_code ec;
    if (fs::is_regular_file(dbg, ec)) {
      const std::string target = LakeFile("Ovek_DBG_" + YrStr + "_" + std::to_string(SubNum) + ".TXT");
      fs::remove(target, ec);
      fs::rename(dbg, target, ec);
    }
  }
  FreeTheOvekArrays(Flag);
  if (!Flag) return Fail();
}

}  // namespace tarv
