// The station-file worker (TMkStnThread): prepares station files from an
// MCC-format file, an FTP download or existing station files, sorts them
// into the selected lakes by the station position, and packs them per lake
// into EVP<code>.ZIP (E files) and RUN<code>.ZIP (M files).
//
//   TMkStnThread t(MakeStnInfo, send, dialogs);
//   worker.start([&](const std::atomic<bool>& stop) { t.Execute(stop); }, ...);
//   ... t.ReturnFlag() once the worker has ended
//
// Every step reports through the status sender. The thread changes no
// current directory: the working file of the conversion goes beside the
// MCC-format input, and the station source directory is used by its path.
// File names that the run upper-cases (the archive names and the station
// names) are the entry names in the archives; the files themselves are found
// regardless of case. Archive entries carry the bare file name.
//
// Only regular files are station files: a link (or any other entry) that
// matches E*.STN or M*.STN is skipped with a log line, never followed into
// a copy or an archive. Existing station files are copied with their own
// permission bits (see MyCopyFile). The station source folder is never
// cleared, whatever the spelling of the destination that names it. An
// archive is replaced only once its new content is whole: the old one stays
// until the new one is written (a run that ends earlier leaves it as it
// was), and goes without a new one when the lake's list is empty.
//
// The dialogs (the copy failure, the same-folder question) are shown on the
// GUI thread when one is given, through a blocking call as the worker waits
// for the answer; without one they are called from the worker itself.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/runtime/dialogs.h"
#include "tarv/runtime/guithread.h"
#include "tarv/runtime/statuschannel.h"
#include "tarv/runtime/workerthread.h"
#include "tarv/common/mytypes.h"
#include "tarv/station/stationfiles.h"

namespace tarv {

// The station boxes with which the station page fills MakeStnInfo: per lake
// 1..7 the lower and upper latitude and longitude (west negative).
void FillStationSearchBoxes(TLLBoxArray& LatBox, TLLBoxArray& LongBox);

// The download of the FTP source: fetches the files of FtpInfo into
// FtpInfo.SaveAs; false when the run must end (its messages sent).
using FtpDownload = std::function<bool(const TMakeStnInfo& info, const StatusSender& send,
                                       const StopRequested& stop)>;

class TMkStnThread final : public TWorkerThread {
 public:
  // info is copied: the run works on the snapshot taken here.
  TMkStnThread(const TMakeStnInfo& info, StatusSender send, Dialogs& dialogs,
               GuiThread* gui = nullptr, FtpDownload download = {});

  // The run. Polls terminated at its stop checks; ReturnFlag() is true only
  // when every step finished.
  void Execute(const std::atomic<bool>& terminated);

  // One station file to archive: the file and its entry name (upper case).
  struct StationEntry {
    std::filesystem::path File;
    std::string Entry;
    friend bool operator==(const StationEntry&, const StationEntry&) = default;
  };

  // The steps, for tests.
  // The box test of lake LkNum 1..7, both bounds inclusive.
  bool InsideTheBox(int LkNum, double Lat, double Long) const;
  // Names (without directory) of M*.STN when DoRun, then of E*.STN when
  // DoEvap, in FilePath: regular files only (a link is no station file:
  // each other match is skipped with a log line).
  std::vector<std::string> BuildListOfExistingStations(const std::filesystem::path& FilePath,
                                                       bool DoEvap, bool DoRun);
  const std::vector<StationEntry>& EList(int LkNum) const { return EList_[LkNum]; }
  const std::vector<StationEntry>& MList(int LkNum) const { return MList_[LkNum]; }

 private:
  // The phase from Lo to Hi of the run's bar begins: from now on the
  // run's progress texts fill that share of the bar.
  void Phase(int Lo, int Hi) { phase_ = ProgressSpan(Lo, Hi); }
  bool CopyStationFilesToDestDir();
  // The regular files of dir that match pattern; the other matches are
  // reported and skipped.
  std::vector<std::string> StationFilesIn(const std::filesystem::path& dir, std::string_view pattern);
  // dir is the station source folder (by file identity, not by spelling).
  bool SameAsSource(const std::string& dir) const;
  // Runs a dialog on the GUI thread (or here when there is none).
  void OnGuiThread(const std::function<void()>& fn);
  bool SortIntoLakes(const std::vector<std::string>& StationList);
  bool BuildArchives();
  std::filesystem::path ArchiveDir(int LkNum) const;

  TMakeStnInfo info_;
  Dialogs& dialogs_;
  GuiThread* gui_;
  FtpDownload download_;
  // The download, the station files, the sorting, the archives and the
  // deletion of the station files each fill their share of the bar.
  ProgressSpan phase_;

  std::string FileToProcess_;
  std::string destdir_;  // EBDestDirText, separators as POSIX
  IdxArray<std::vector<StationEntry>, 1, 7> EList_;
  IdxArray<std::vector<StationEntry>, 1, 7> MList_;
};

}  // namespace tarv
