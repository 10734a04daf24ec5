// The provisional-data worker: per lake and model, the station archive
// unpacked, the station list, the backup and Drosk's steps.
#include "tarv/station/provdatathread.h"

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

// A directory of the inputs as an absolute path without a trailing
// separator ("\" taken as one); blank stays blank.
std::string absolutedir(std::string_view dir) {
  const std::string d(vorneutil::trimmed(dir));
  if (d.empty()) return d;
  std::error_code ec;
  const fs::path p = fs::absolute(basin::paths::posix(StripTrailingSlash(d)), ec);
  return ec ? basin::paths::posix(d) : p.string();
}

// The existing file for a name the run builds in dir, found regardless of case.
fs::path existing(const fs::path& dir, const std::string& name) {
  return basin::paths::resolve((dir / name).string());
}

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
    : info_(info), send_(std::move(send)), EditBoxHandle_(EditBoxHandle), drosk_(drosk) {
  for (int l = 1; l <= 7; ++l) info_.Lake_Dir[l] = absolutedir(info_.Lake_Dir[l]);
  info_.StnSrcDir = absolutedir(info_.StnSrcDir);
}

bool TProvDataThread::StopCheck() {
  if (terminated_ && terminated_->load()) {
    TellUserCancelled();
    return true;
  }
  return false;
}

void TProvDataThread::SendErrorMessage(const std::string& text) { Send(st::compose(st::Kind::errordialog, text)); }

void TProvDataThread::UpdateStatBar() {
  Send(st::compose(st::Kind::statusbar, StatLbl_));
  Send(st::compose(st::Kind::progress, std::to_string(StatGaugePct_)));
}

bool TProvDataThread::Fail(const std::string& text) {
  SendErrorMessage(text);
  return false;
}

template <typename Call>
bool TProvDataThread::CallDrosk(const char* name, Call&& call) {
  try {
    call();
    return true;
  } catch (const RoutineUnavailable& e) {
    Send(e.what());
  } catch (...) {
  }
  return Fail(std::string("Error trying to use ") + name + " from DLL.  Dunno why!");
}

int TProvDataThread::CreateListOfFiles(int EvpRun, const fs::path& LakeDir) const {
  std::error_code ec;
  const fs::path list = existing(LakeDir, "PROVSTNS.LIS");
  if (fs::is_regular_file(list, ec)) fs::remove(list, ec);
  const std::vector<std::string> names = basin::paths::listfiles(LakeDir, stationpattern(EvpRun));
  if (names.size() > static_cast<std::size_t>(MaxListedStations)) return TooManyStations;
  if (names.empty()) return 0;
  std::string text;
  for (const std::string& n : names) {
    text += n.substr(0, MaxListedNameLength);
    text += "\r\n";
  }
  if (!basin::paths::replacefile(LakeDir / "PROVSTNS.LIS", text)) return ListNotWritten;
  return static_cast<int>(names.size());
}

bool TProvDataThread::ExtractFromZip(const fs::path& ZipFile, const fs::path& StnDestDir) {
  // A missing archive has no station files to give.
  if (!isthere(ZipFile)) return true;
  archive::Archive a;
  if (!a.open(ZipFile, archive::Mode::readonly) || !a.extractall(StnDestDir)) {
    return Fail("Error unpacking the station archive " + a.message());
  }
  a.discard();
  return true;
}

bool TProvDataThread::RunModel(int L, int EvpRun, const fs::path& LakeDir) {
  const std::string Bsn(LakeCode[L]);
  const std::string LakeName(FullLakeName[L]);
  const std::string lead = modeltext(EvpRun) + LakeName;

  StatLbl_ = lead;
  StatGaugePct_ = 0;
  UpdateStatBar();

  std::error_code ec;
  fs::current_path(LakeDir, ec);
  if (ec) return Fail("Quellin : Error attempting to change directories");

  if ((terminated_ && terminated_->load()) || basin::paths::isfile((LakeDir / "CANCEL.INT").string())) {
    TellUserCancelled();
    return false;
  }

  const fs::path ArchiveDir = info_.ZipInStnDir ? fs::path(info_.StnSrcDir) : LakeDir;
  const fs::path ZipFile = existing(ArchiveDir, (EvpRun == 0 ? "EVP" : "RUN") + Bsn + ".ZIP");
  if (!ExtractFromZip(ZipFile, LakeDir)) return false;

  const int Count = CreateListOfFiles(EvpRun, LakeDir);
  if (Count == TooManyStations) {
    return Fail("More than " + std::to_string(MaxListedStations) + " station files found for " +
                modelname(EvpRun) + " for " + LakeName);
  }
  if (Count == ListNotWritten) return Fail("Error writing the station list PROVSTNS.LIS for " + LakeName);
  if (Count == 0) {
    SendErrorMessage(std::string("No station files found for ") + modelname(EvpRun) + " for " + LakeName);
    return true;
  }

  int32_t evprun = EvpRun;
  int32_t TruncToBase = 1;
  int32_t handle = EditBoxHandle_;

  // The station data checked.
  StatLbl_ = lead;
  StatGaugePct_ = 0;
  UpdateStatBar();
  Send("----------------------------------");
  Send(StatLbl_);
  if (!CallDrosk("ERRCHK", [&] { drosk_.errchk(&evprun, &TruncToBase, &F_Count_, &ErrStat_, &handle); })) {
    return false;
  }
  if (StopCheck()) return false;
  if (F_Count_ > 0) return Fail("ERRCHK: Fatal errors were encountered in the station data!\rProcedure aborted!");
  if (ErrStat_ != 0) return Fail("ERRCHK: Error(s) caused data update procedure to abort");
  if (StopCheck()) return false;

  // The provisional data backed up, then added to.
  const std::string prov = (EvpRun == 0 ? "EPRVSNAL." : "PROVSNAL.") + Bsn;
  const std::string backup = (EvpRun == 0 ? "EPRVSNAL_BKP." : "PROVSNAL_BKP.") + Bsn;
  if (isthere(existing(LakeDir, backup))) {
    Send("PRVSNAL: Backup file " + backup + " already exists!");
    Send("You must delete the file before continuing.");
    return false;
  }
  StatLbl_ = lead + "(PRVSNAL)";
  const fs::path provfile = existing(LakeDir, prov);
  if (isthere(provfile) && !MyCopyFile(provfile.string(), (LakeDir / backup).string())) {
    return Fail("PRVSNAL: Error making the backup file " + backup + ".  Procedure aborted!");
  }
  StatGaugePct_ = 0;
  UpdateStatBar();
  ErrStat_ = 0;
  if (!CallDrosk("PRVSNAL", [&] { drosk_.prvsnal(&evprun, &ErrStat_, &handle); })) return false;
  if (StopCheck()) return false;
  if (ErrStat_ != 0) return Fail("PRVSNAL: Error(s) caused data update procedure to abort");
  // Only this model's backup: another one left by a failed run stays.
  fs::remove(existing(LakeDir, backup), ec);
  if (StopCheck()) return false;

  StatLbl_ = lead + "(DISAVMET)";
  StatGaugePct_ = 0;
  UpdateStatBar();
  ErrStat_ = 0;
  if (!CallDrosk("DISAVMET", [&] { drosk_.disavmet(&evprun, &ErrStat_, &handle); })) return false;
  if (StopCheck()) return false;
  if (ErrStat_ != 0) return Fail("DISAVMET: Error(s) caused data update procedure to abort");
  if (StopCheck()) return false;

  if (EvpRun == 1) {
    StatLbl_ = "Lumping provisional subbasin meteorological data ";
    StatGaugePct_ = 0;
    UpdateStatBar();
    for (int pass = 0; pass < 2; ++pass) {
      ErrStat_ = 0;
      if (!CallDrosk("LUMP_PRV", [&] { drosk_.lump_prv(&ErrStat_, &handle, "LAND", 4); })) return false;
      if (StopCheck()) return false;
      if (ErrStat_ != 0) return Fail("LUMP_PRV: Error(s) caused data update procedure to abort");
    }
  }

  MyDeleteFiles((LakeDir / stationpattern(EvpRun)).string());
  return true;
}

void TProvDataThread::Execute(const std::atomic<bool>& terminated) {
  terminated_ = &terminated;
  ReturnFlag_ = false;
  F_Count_ = 0;
  ErrStat_ = 0;
  Send("Adding provisional station data");
  Send(st::compose(st::Kind::caption, "Adding provisional station data"));

  for (int L = 1; L <= 7; ++L) {
    if (StopCheck()) return;
    if (!info_.ProcessList[L][0] && !info_.ProcessList[L][1]) continue;
    const std::string& dir = info_.Lake_Dir[L];
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) {
      Fail("The lake directory of " + std::string(vorneutil::trimmed(FullLakeName[L])) +
           " does not exist: \"" + dir + "\"");
      return;
    }
    const fs::path LakeDir(dir);
    if (!MyDeleteFiles((LakeDir / "*.INT").string())) {
      Fail("Error attempting to delete the *.INT files");
      return;
    }
    for (int EvpRun = 0; EvpRun <= 1; ++EvpRun) {
      if (info_.ProcessList[L][EvpRun] && !RunModel(L, EvpRun, LakeDir)) return;
    }
  }

  Send(st::compose(st::Kind::statusbar, " "));
  Send(st::compose(st::Kind::progress, "000"));
  ReturnFlag_ = true;
}

}  // namespace tarv
