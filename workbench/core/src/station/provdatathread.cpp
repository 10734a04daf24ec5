// The provisional-data worker: per lake and model, the station archive
// unpacked, the station list, the backup and Drosk's steps.
#include "tarv/station/provdatathread.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include "archive/archive.h"
#include "basin/paths.h"
#include "basin/status.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/myutils.h"

namespace tarv {

namespace fs = std::filesystem;
namespace st = basin::status;

namespace {

// The error_code overload makes an existence check that fails count as absent instead of throwing.
bool isthere(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

const char* modeltext(int EvpRun) {
  return EvpRun == 0 ? "Now processing evap inputs for " : "Now processing runoff inputs for ";
}

const char* modelname(int EvpRun) { return EvpRun == 0 ? "evap model" : "Ovek"; }

const char* stationpattern(int EvpRun) { return EvpRun == 0 ? "E*.STN" : "M*.STN"; }

}  // namespace

TProvDataThread::TProvDataThread(const TAddPrvDataInfo& info, StatusSender send, int32_t EditBoxHandle,
                                 DroskRoutines& drosk)
    : TWorkerThread(std::move(send), "ProvDataThread", TThreadPriority::Normal),
      info_(info),
      EditBoxHandle_(EditBoxHandle),
      drosk_(drosk) {}

// Returns false so that a caller can report and fail in one statement.
bool TProvDataThread::Fail(const std::string& text) {
  SendErrorMessage(text);
  return false;
}

// Returns the number of station files listed, or TooManyStations or ListNotWritten. The old list
// is removed first so that a model with no station files leaves no stale list.
int TProvDataThread::CreateListOfFiles(int EvpRun, const fs::path& LakeDir) const {
  RemoveIfFile(FileInDir(LakeDir.string(), "PROVSTNS.LIS"));
  const std::vector<std::string> names = basin::paths::listfiles(LakeDir, stationpattern(EvpRun));
  // The count is checked before anything is written, so an oversized set leaves no list behind.
  if (names.size() > static_cast<std::size_t>(MaxListedStations)) return TooManyStations;
  if (names.empty()) return 0;
  // The list is no more open than the most private station file it names.
  std::string text;
  basin::paths::Atmost most;
  for (const std::string& n : names) {
    // Each name is cut to MaxListedNameLength characters and ends with CRLF.
    text += n.substr(0, MaxListedNameLength);
    text += "\r\n";
    most.perms &= basin::paths::permsof(LakeDir / n);
  }
  if (!basin::paths::replacefile(LakeDir / "PROVSTNS.LIS", text, most)) return ListNotWritten;
  return static_cast<int>(names.size());
}

bool TProvDataThread::ExtractFromZip(const fs::path& ZipFile, const fs::path& StnDestDir) {
  // A missing archive has no station files to give.
  if (!isthere(ZipFile)) return true;
  archive::Archive a;
  if (!a.open(ZipFile, archive::Mode::readonly) || !a.extractall(StnDestDir)) {
    // An extracted file that could not be written is named with the archive.
    return Fail("Error unpacking the station archive " +
                (a.status() == archive::Status::writefailed ? ZipFile.string() + ": " : std::string()) + a.message());
  }
  a.discard();
  return true;
}

// For one lake and model, in this order: the archive is unpacked, the list is built, ERRCHK runs,
// the provisional file is backed up, PRVSNAL and DISAVMET run, and for runoff LUMP_PRV runs twice.
// The station files are then removed.
bool TProvDataThread::RunModel(int L, int EvpRun, const fs::path& LakeDir) {
  const std::string Bsn(LakeCode[L]);
  const std::string LakeName(FullLakeName[L]);
  const std::string lead = modeltext(EvpRun) + LakeName;

  StatLbl_ = lead;
  StatGaugePct_ = 0;
  UpdateStatBar();

  std::error_code ec;
  // This changes the working directory of the whole process, not just this thread.
  fs::current_path(LakeDir, ec);
  if (ec) return Fail("Quellin : Error attempting to change directories");

  // A CANCEL.INT file in the lake folder cancels the run just as a thread cancellation does.
  if (Cancelled() || basin::paths::isfile((LakeDir / "CANCEL.INT").string())) {
    TellUserCancelled();
    return false;
  }

  const fs::path ArchiveDir = info_.ZipInStnDir ? info_.StnSrcDir.Path() : LakeDir;
  // The name is EVP or RUN, followed by the lake code and ".ZIP".
  const fs::path ZipFile = FileInDir(ArchiveDir.string(), (EvpRun == 0 ? "EVP" : "RUN") + Bsn + ".ZIP");
  if (!ExtractFromZip(ZipFile, LakeDir)) return false;

  const int Count = CreateListOfFiles(EvpRun, LakeDir);
  if (Count == TooManyStations) {
    return Fail("More than " + std::to_string(MaxListedStations) + " station files found for " +
                modelname(EvpRun) + " for " + LakeName);
  }
  if (Count == ListNotWritten) {
    // errno is read straight after the failed write so that no other call can replace it.
    const std::string why = std::generic_category().message(errno);
    return Fail("Error writing the station list " + (LakeDir / "PROVSTNS.LIS").string() + ": " + why);
  }
  // Reported but not a failure: the run goes on with the next model.
  if (Count == 0) {
    SendErrorMessage(std::string("No station files found for ") + modelname(EvpRun) + " for " + LakeName);
    return true;
  }

  // The Drosk routines take pointers, so the values are copied into int32_t locals.
  int32_t evprun = EvpRun;
  int32_t TruncToBase = 1;
  int32_t handle = EditBoxHandle_;

  // The station data checked.
  StatLbl_ = lead;
  StatGaugePct_ = 0;
  UpdateStatBar();
  SendMemoMessage("----------------------------------");
  SendMemoMessage(StatLbl_);
  if (!CallLib("ERRCHK", nullptr,
               [&] { drosk_.errchk(&evprun, &TruncToBase, &F_Count_, &ErrStat_, &handle); })) {
    return false;
  }
  if (StopCheck()) return false;
  if (F_Count_ > 0) return Fail("ERRCHK: Fatal errors were encountered in the station data!\rProcedure aborted!");
  if (ErrStat_ != 0) return Fail("ERRCHK: Error(s) caused data update procedure to abort");
  if (StopCheck()) return false;

  // The provisional data backed up, then added to.
  const std::string prov = (EvpRun == 0 ? "EPRVSNAL." : "PROVSNAL.") + Bsn;
  const std::string backup = (EvpRun == 0 ? "EPRVSNAL_BKP." : "PROVSNAL_BKP.") + Bsn;
  // A leftover backup ends the whole run, because Execute stops at the first false, but no error
  // dialog is sent.
  if (isthere(FileInDir(LakeDir.string(), backup))) {
    SendMemoMessage("PRVSNAL: Backup file " + backup + " already exists!");
    SendMemoMessage("You must delete the file before continuing.");
    return false;
  }
  StatLbl_ = lead + "(PRVSNAL)";
  const fs::path provfile = FileInDir(LakeDir.string(), prov);
  // A backup is made only when the provisional file exists.
  if (std::string why; isthere(provfile) && !MyCopyFile(provfile.string(), (LakeDir / backup).string(), &why)) {
    SendMemoMessage("PRVSNAL: " + why);
    return Fail("PRVSNAL: Error making the backup file " + backup + ".  Procedure aborted!");
  }
  // A Drosk step after the check: the call, then its error status.
  const auto drosk = [this](const char* name, auto&& call) {
    // Reset so that an earlier step's status cannot fail this one.
    ErrStat_ = 0;
    if (!CallLib(name, nullptr, call)) return false;
    if (StopCheck()) return false;
    if (ErrStat_ != 0) return Fail(std::string(name) + ": Error(s) caused data update procedure to abort");
    return true;
  };
  StatGaugePct_ = 0;
  UpdateStatBar();
  if (!drosk("PRVSNAL", [&] { drosk_.prvsnal(&evprun, &ErrStat_, &handle); })) return false;
  // Only this model's backup: another one left by a failed run stays.
  fs::remove(FileInDir(LakeDir.string(), backup), ec);
  if (StopCheck()) return false;

  StatLbl_ = lead + "(DISAVMET)";
  StatGaugePct_ = 0;
  UpdateStatBar();
  if (!drosk("DISAVMET", [&] { drosk_.disavmet(&evprun, &ErrStat_, &handle); })) return false;
  if (StopCheck()) return false;

  if (EvpRun == 1) {
    StatLbl_ = "Lumping provisional subbasin meteorological data ";
    StatGaugePct_ = 0;
    UpdateStatBar();
    for (int pass = 0; pass < 2; ++pass) {
      if (!drosk("LUMP_PRV", [&] { drosk_.lump_prv(&ErrStat_, &handle, "LAND", 4); })) return false;
    }
  }

  // The station files unpacked for this model are deleted so that the next model's list cannot
  // pick them up.
  MyDeleteFiles((LakeDir / stationpattern(EvpRun)).string());
  return true;
}

void TProvDataThread::Execute(const std::atomic<bool>& terminated) {
  BeginRun(terminated);
  // Becomes true only when every selected model has finished.
  ReturnFlag_ = false;
  F_Count_ = 0;
  ErrStat_ = 0;
  SendMemoMessage("Adding provisional station data");
  SendMemoMessage(st::compose(st::Kind::caption, "Adding provisional station data"));

  // The bar counts the models done of the models to run.
  int torun = 0;
  int done = 0;
  // For example, lakes 1 and 3 with both models and lake 5 with evap only give torun = 5, so the
  // third model done shows 60.
  for (int L = 1; L <= 7; ++L) torun += int{info_.ProcessList[L][0]} + int{info_.ProcessList[L][1]};
  for (int L = 1; L <= 7; ++L) {
    if (StopCheck()) return;
    if (!info_.ProcessList[L][0] && !info_.ProcessList[L][1]) continue;
    const fs::path& LakeDir = info_.Lake_Dir[L].Path();
    std::error_code ec;
    if (LakeDir.empty() || !fs::is_directory(LakeDir, ec)) {
      Fail("The lake directory of " + std::string(vorneutil::trimmed(FullLakeName[L])) +
           " does not exist: \"" + LakeDir.string() + "\"");
      return;
    }
    // What a killed run left beside the files this step replaces (Drosk's,
    // the stand-in chain's) goes first.
    basin::paths::removeleftoversin(LakeDir);
    std::vector<std::string> left;
    if (!MyDeleteFiles((LakeDir / "*.INT").string(), &left)) {
      for (const std::string& path : left) SendMemoMessage(ReadOnlyLeftMessage(path));
      Fail("Error attempting to delete the *.INT files");
      return;
    }
    for (int EvpRun = 0; EvpRun <= 1; ++EvpRun) {
      if (!info_.ProcessList[L][EvpRun]) continue;
      // The first failed model ends the run with ReturnFlag_ still false.
      if (!RunModel(L, EvpRun, LakeDir)) return;
      // torun is at least 1 here, because this line is reached only for a selected model; the
      // division rounds down.
      SendMemoMessage(st::compose(st::Kind::progress, std::to_string(++done * 100 / torun)));
    }
  }

  // The status bar and progress gauge are cleared once all models are done.
  SendMemoMessage(st::compose(st::Kind::statusbar, " "));
  SendMemoMessage(st::compose(st::Kind::progress, "000"));
  ReturnFlag_ = true;
}

}  // namespace tarv
