// The provisional-data worker (TProvDataThread): adds new station data to the
// provisional data of each selected lake through the outside library Drosk.
//
//   TProvDataThread t(AddPrvDataInfo, send, EditBoxHandle, drosk);
//   worker.start([&](const std::atomic<bool>& stop) { t.Execute(stop); }, ...);
//   ... t.ReturnFlag() once the worker has ended
//
// Per selected lake: the *.INT files of the lake directory are deleted; then
// for the evaporation model (EVP<code>.ZIP, E*.STN) and the runoff model
// (RUN<code>.ZIP, M*.STN), when selected, the archive is unpacked into the
// lake directory, the station files are listed in PROVSTNS.LIS, the
// provisional data are backed up, Drosk's steps run (errchk, prvsnal,
// disavmet, and lump_prv twice for the runoff model) and the station files
// are deleted.
//
// The worker makes each lake directory in turn the current directory (Drosk
// works there). Messages go through the status sender; Drosk reports itself
// to the window handle given. A stop is asked through the terminated flag,
// or by a CANCEL.INT that appears in the lake directory before a model.
//
// Safeguards of this worker: a lake directory that does not exist fails the
// run before anything is deleted, and every deletion names the lake
// directory itself; archive entries are extracted under their base names
// only (an archive with any other name fails the run, as does one that is
// not a zip or cannot be read, while a missing archive just has no station
// files); a backup of the provisional data that cannot be made stops the
// run before Drosk changes them, and a model's success removes only its own
// backup; more station files than PROVSTNS.LIS may hold fail the run.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tarv/common/outsidelibraries.h"
#include "tarv/common/mytypes.h"
#include "tarv/common/statussender.h"
#include "tarv/runtime/workerthread.h"

namespace tarv {

class TProvDataThread final : public TWorkerThread {
 public:
  // The most station files PROVSTNS.LIS holds, and the length each name is cut to.
  static constexpr int MaxListedStations = 1500;
  static constexpr std::size_t MaxListedNameLength = 20;
  // CreateListOfFiles: more station files than the list holds; the list
  // could not be written.
  static constexpr int TooManyStations = -1;
  static constexpr int ListNotWritten = -2;

  // info is copied (its directories made absolute): the run works on the
  // snapshot taken here. EditBoxHandle is the window Drosk reports to.
  TProvDataThread(const TAddPrvDataInfo& info, StatusSender send, int32_t EditBoxHandle,
                  DroskRoutines& drosk);

  // The run. Polls terminated at its stop checks; ReturnFlag() is true only
  // when every selected lake and model finished.
  void Execute(const std::atomic<bool>& terminated);

  // The steps, for tests.
  // Lists the station files of the model (E*.STN for 0, M*.STN for 1) of
  // LakeDir in PROVSTNS.LIS there (CRLF lines, names cut to 20 characters,
  // sorted by name; the list no more open than any file it names); the
  // number listed, 0 when none (no list is written then), TooManyStations
  // or ListNotWritten.
  int CreateListOfFiles(int EvpRun, const std::filesystem::path& LakeDir) const;

 private:
  // Sends text as an error and ends the run (ReturnFlag stays false).
  bool Fail(const std::string& text);
  // False when the run must end (its message sent).
  bool ExtractFromZip(const std::filesystem::path& ZipFile, const std::filesystem::path& StnDestDir);
  // One model of a lake; false when the run ends.
  bool RunModel(int L, int EvpRun, const std::filesystem::path& LakeDir);

  TAddPrvDataInfo info_;
  int32_t EditBoxHandle_;
  DroskRoutines& drosk_;

  int32_t F_Count_ = 0;
  int32_t ErrStat_ = 0;
};

}  // namespace tarv
