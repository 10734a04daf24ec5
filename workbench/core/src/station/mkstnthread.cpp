// The station-file worker: sources, sorting into lakes, per-lake archives.
#include "tarv/station/mkstnthread.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/archive.h"
#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/status.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/myutils.h"

namespace tarv {

namespace fs = std::filesystem;
namespace st = basin::status;

namespace {

// The first line of a file, without its line end; false when it cannot be
// read, or is longer than the header of a station file made from MCC input
// can be (three columns more than its input's): only the file's start is read.
bool firstline(const fs::path& p, std::string& line) {
  basin::File in;
  if (!in.open(p, basin::OpenMode::read, 1)) return false;
  // Four bytes above the longest MCC line: the three extra columns and a carriage return.
  constexpr std::int64_t most = static_cast<std::int64_t>(MaxMCCLineLength) + 4;  // with a carriage return
  std::vector<char> buf(static_cast<std::size_t>(most) + 1);
  // One byte more than the longest header is read (from position 1), so a line of exactly most
  // bytes still shows its line feed, and a longer one shows none.
  const std::int64_t got = in.readsome(1, most + 1, buf.data());
  const std::string_view start(buf.data(), static_cast<std::size_t>(got));
  const std::size_t end = start.find('\n');
  // An empty file is refused; a file of at most most bytes with no line feed is one unended line
  // and is accepted.
  if (got == 0 || (end == std::string_view::npos && got > most)) return false;
  line.assign(start.substr(0, end));
  // A CRLF line end leaves its carriage return, which is dropped here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

void FillStationSearchBoxes(TLLBoxArray& LatBox, TLLBoxArray& LongBox) {
  // Per lake 1 to 7: lowest and highest latitude, then lowest and highest longitude; the boxes
  // overlap, so one station can fall into several lakes.
  static constexpr float boxes[7][4] = {
      {45.0f, 51.5f, -94.0f, -79.5f}, {40.0f, 47.5f, -91.5f, -83.0f},
      {41.0f, 48.5f, -86.0f, -78.5f}, {41.0f, 48.5f, -86.0f, -78.0f},
      {41.0f, 44.5f, -84.0f, -80.0f}, {40.0f, 45.0f, -86.0f, -77.5f},
      {41.0f, 46.0f, -81.0f, -73.5f},
  };
  // The arrays are filled from index 1, matching the lake numbers used elsewhere; index 0 is left
  // as it was.
  for (int l = 1; l <= 7; ++l) {
    LatBox[l][1] = boxes[l - 1][0];
    LatBox[l][2] = boxes[l - 1][1];
    LongBox[l][1] = boxes[l - 1][2];
    LongBox[l][2] = boxes[l - 1][3];
  }
}

TMkStnThread::TMkStnThread(const TMakeStnInfo& info, StatusSender send, Dialogs& dialogs, GuiThread* gui,
                           FtpDownload download)
    // Every text of the run passes the phase under way, which scales its
    // progress texts into the phase's share of the bar.
    : TWorkerThread([this, to = std::move(send)](const std::string& text) {
        // A text the phase returns nothing for is dropped, as is every text when no sender was
        // given.
        if (const std::optional<std::string> t = phase_.Scaled(text); t && to) to(*t);
      },
                    "MkStnThread", TThreadPriority::BelowNormal),
      info_(info),
      dialogs_(dialogs),
      gui_(gui),
      download_(std::move(download)) {
  // Kept as text: later joined by FileInDir and also by plain concatenation with the file patterns
  // when the folder is cleared.
  destdir_ = info_.EBDestDirText.Dir();
}

void TMkStnThread::OnGuiThread(const std::function<void()>& fn) {
  if (gui_) {
    gui_->invoke(fn);
  } else {
    // Without a GUI thread the function runs on the calling thread, so dialogs still get their
    // answer.
    fn();
  }
}

bool TMkStnThread::InsideTheBox(int LkNum, double Lat, double Long) const {
  // Bounds are inclusive: latitude 45.0 and longitude -94.0, lake 1's corner, count as inside lake
  // 1.
  return info_.LatBox[LkNum][1] <= Lat && Lat <= info_.LatBox[LkNum][2] &&
         info_.LongBox[LkNum][1] <= Long && Long <= info_.LongBox[LkNum][2];
}

std::vector<std::string> TMkStnThread::StationFilesIn(const fs::path& dir, std::string_view pattern) {
  std::vector<std::string> others;
  // Entries that match the pattern but are not regular files come back in others and are only
  // reported.
  std::vector<std::string> names = basin::paths::listregularfiles(dir, pattern, &others);
  for (const std::string& n : others) {
    SendMemoMessage("Skipped " + (dir / n).string() + ": only regular files are station files.");
  }
  return names;
}

std::vector<std::string> TMkStnThread::BuildListOfExistingStations(const fs::path& FilePath,
                                                                   bool DoEvap, bool DoRun) {
  std::vector<std::string> list;
  // Run (M) names come first, then evaporation (E) names; with neither flag set the list is empty.
  if (DoRun) list = StationFilesIn(FilePath, "M*.STN");
  if (DoEvap) {
    const auto e = StationFilesIn(FilePath, "E*.STN");
    list.insert(list.end(), e.begin(), e.end());
  }
  return list;
}

bool TMkStnThread::SameAsSource(const std::string& dir) const {
  return basin::paths::samefile(info_.EBStnDirText.Path(), dir);
}

bool TMkStnThread::CopyStationFilesToDestDir() {
  const std::string src = info_.EBStnDirText.Dir();
  // When source and destination are the same folder nothing is copied; the only question is
  // whether the later deletion may remove the originals.
  if (SameAsSource(destdir_)) {
    if (!info_.DeleteStns) return true;
    Answer a = Answer::no;
    OnGuiThread([&] {
      a = dialogs_.yesno(
          "You've specified the station source directory and the\r"
          "station destination directory to be the same.  You've\r"
          "also specified that the station files are to be deleted\r"
          "after creating the archive file(s).  This will result in\r"
          "your original station files being deleted.  Is this what\r"
          "you want?",
          Answer::no);
    });
    // Any answer but no lets the run go on; the dialog's default is no.
    return a != Answer::no;
  }
  // What a killed run left beside the copies goes first.
  basin::paths::removeleftoversin(basin::paths::posix(destdir_));
  bool ok = true;
  std::string why;
  // The first failed copy ends both loops; why then holds the reason MyCopyFile gave.
  for (const char* pattern : {"M*.STN", "E*.STN"}) {
    for (const std::string& name : StationFilesIn(src, pattern)) {
      if (!MyCopyFile(src + name, FileInDir(destdir_, name).string(), &why)) {
        ok = false;
        break;
      }
    }
    if (!ok) break;
  }
  if (!ok) {
    // The file that could not be read or written, and why.
    SendMemoMessage("Error while copying station files: " + why);
    OnGuiThread([&] {
      dialogs_.error("Error while attempting to copy station files from\r" + src + " to " +
                     destdir_);
    });
  }
  return ok;
}

fs::path TMkStnThread::ArchiveDir(int LkNum) const {
  return info_.ZipInLakeDir ? fs::path(info_.Lake_Path[LkNum].Dir()) : fs::path(destdir_);
}

bool TMkStnThread::SortIntoLakes(const std::vector<std::string>& StationList) {
  const std::size_t n = StationList.size();
  int counter = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (StopCheck()) return false;
    // A progress text every sixteenth file, as the share of files already looked at: file 32 of
    // 200 reports 16.
    if (++counter > 15) {
      SendMemoMessage(st::compose(st::Kind::progress, std::to_string(i * 100 / n)));
      counter = 0;
    }
    const std::string S = vorneutil::capsof(StationList[i]);
    const StationEntry entry{FileInDir(destdir_, S), S};
    // The first letter decides the model; a name starting with neither E nor M is added to no
    // list.
    const bool evap = S.starts_with('E');
    const bool run = S.starts_with('M');
    auto add = [&](int l) {
      if (evap && info_.ProcessList[l][0]) EList_[l].push_back(entry);
      // An entry goes only into the lakes whose ProcessList enables its model (index 0
      // evaporation, 1 run).
      if (run && info_.ProcessList[l][1]) MList_[l].push_back(entry);
    };
    // A second letter S puts the file into every lake without reading its header.
    if (S.size() > 1 && S[1] == 'S') {
      for (int l = 1; l <= 7; ++l) add(l);
      continue;
    }
    std::string header;
    const auto pos = firstline(entry.File, header) ? ReadStationPosition(header) : std::nullopt;
    // One unreadable header ends the whole sort, so no archive is built from a partial sorting.
    if (!pos) {
      SendMemoMessage("Error reading header info from file " + S);
      return false;
    }
    for (int l = 1; l <= 7; ++l) {
      if (InsideTheBox(l, pos->Lat, pos->Long)) add(l);
    }
  }
  return true;
}

bool TMkStnThread::BuildArchives() {
  Phase(70, 95);
  SendMemoMessage(st::compose(st::Kind::progress, "000"));
  SendMemoMessage(st::compose(st::Kind::statusbar, "Building the archives "));
  SendMemoMessage("Sorting the station files by lake into archives...");
  int total = 0;
  // Counts the enabled lake and model pairs; a division by total happens only inside such a pair,
  // so total is at least 1 there.
  for (int l = 1; l <= 7; ++l) total += info_.ProcessList[l][0] + info_.ProcessList[l][1];
  int done = 0;
  for (int l = 1; l <= 7; ++l) {
    if (StopCheck()) return false;
    const fs::path dir = ArchiveDir(l);
    for (int model = 0; model <= 1; ++model) {
      if (!info_.ProcessList[l][model]) continue;
      SendMemoMessage(st::compose(st::Kind::progress, std::to_string(done * 100 / total)));
      ++done;
      const auto& list = model == 0 ? EList_[l] : MList_[l];
      // The file name is EVP or RUN, then the lake's code, then .ZIP.
      const std::string name = (model == 0 ? "EVP" : "RUN") + std::string(LakeCode[l]) + ".ZIP";
      const fs::path zip = dir / name;
      // The old archive (found regardless of case) goes only once the new
      // one is whole: a new archive replaces it at close, or none is made
      // for an empty list.
      const fs::path old = FileInDir(dir.string(), name);
      if (!list.empty()) {
        archive::Archive a;
        bool ok = a.open(zip, archive::Mode::truncate);
        // After the first failure no further file is added, and close is skipped.
        for (const StationEntry& e : list) ok = ok && a.add(e.File, e.Entry);
        ok = ok && a.close();
        if (!ok) {
          // The archive layer's reason follows the system's line.
          SendMemoMessage("ERROR!! Problem while trying to add station file to " + zip.string());
          SendMemoMessage(a.message());
          return false;
        }
      }
      // The old archive is kept only when it is the very file just written; one under another
      // letter case is removed, and an empty list removes it outright.
      if (list.empty() || !basin::paths::samefile(old, zip)) RemoveIfFile(old);
    }
  }
  return true;
}

void TMkStnThread::Execute(const std::atomic<bool>& terminated) {
  BeginRun(terminated);
  // Cleared first, so every early return below reports failure; only the last step sets it.
  ReturnFlag_ = false;
  for (int l = 1; l <= 7; ++l) {
    // The lists are emptied so a second run does not archive the previous run's stations.
    EList_[l].clear();
    MList_[l].clear();
  }
  const StopRequested stop = [this] { return Cancelled(); };
  const TStationFileSrc src = info_.FileSrc;
  Phase(0, 15);
  const bool UseAFile = src == TStationFileSrc::FSMCCFile || src == TStationFileSrc::FSFTP;
  if (StopCheck()) return;
  // Never the file system's root for want of a destination.
  if (info_.EBDestDirText.empty()) {
    SendMemoMessage(st::compose(st::Kind::errordialog, "No destination directory for the station files."));
    return;
  }

  if (src == TStationFileSrc::FSFTP) {
    SendMemoMessage("Retrieving file(s) via FTP...");
    // The download writes the joined files to the save-as path, which is then converted like an
    // MCC file.
    FileToProcess_ = info_.FtpInfo.SaveAs.Path().string();
    if (!download_) {
      SendMemoMessage("Invalid information for FTP connection");
      return;
    }
    // The download sends its own reasons for failing.
    if (!download_(info_, send_, stop)) return;
    if (StopCheck()) return;
  }
  if (src == TStationFileSrc::FSMCCFile) {
    SendMemoMessage("Processing MCC-format file...");
    FileToProcess_ = info_.EBFileText.Path().string();
    if (!basin::paths::isfile(FileToProcess_)) {
      SendMemoMessage(st::compose(st::Kind::errordialog, "The input file you specified does not exist!"));
      return;
    }
    FileToProcess_ = basin::paths::resolve(FileToProcess_).string();
    if (StopCheck()) return;
  }

  // The source folder of existing station files is never cleared, whatever
  // its spelling.
  if (info_.ClearDestDir && !(src == TStationFileSrc::FSExistingFiles && SameAsSource(destdir_))) {
    SendMemoMessage("Clearing station file destination directory...");
    MyDeleteFiles(destdir_ + "E*.STN");
    MyDeleteFiles(destdir_ + "M*.STN");
  }

  // After a download the conversion takes 15 to 45 of the bar; otherwise it takes 0 to 45.
  Phase(src == TStationFileSrc::FSFTP ? 15 : 0, 45);
  if (UseAFile) {
    SendMemoMessage("Creating new station files...");
    const StationFileJob job{FileToProcess_, destdir_, info_.DoEvapStns, info_.DoRunStns};
    const ConversionResult r = CreateStationFiles(job, send_, stop);
    if (r == ConversionResult::Failed) SendMemoMessage("The input file yielded no station files.");
    // Only Failed gets a message here; any other result but Done ends the run silently.
    if (r != ConversionResult::Done) return;
  } else {
    SendMemoMessage("Copying station files...");
    if (!CopyStationFilesToDestDir()) return;
  }

  if (StopCheck()) return;
  SendMemoMessage(st::compose(st::Kind::progress, "0"));
  SendMemoMessage(st::compose(st::Kind::statusbar, "Station files are ready "));
  // Existing files are listed where they are; otherwise the new or copied files in the
  // destination.
  const std::vector<std::string> StationList = BuildListOfExistingStations(
      src == TStationFileSrc::FSExistingFiles ? fs::path(info_.EBStnDirText.Dir())
                                              : fs::path(destdir_),
      info_.DoEvapStns, info_.DoRunStns);
  if (StopCheck()) return;

  // This check also keeps the divisions by the list's size in the sort and deletion from dividing
  // by zero.
  if (StationList.empty()) {
    SendMemoMessage(src == TStationFileSrc::FSExistingFiles ? "There were no station files to process."
                                                            : "The input file yielded no station files.");
    SendMemoMessage(st::compose(st::Kind::statusbar, "Choose options and press Go."));
    return;
  }

  if (StopCheck()) return;
  Phase(45, 70);
  SendMemoMessage(st::compose(st::Kind::caption, "Building Archive Files"));
  SendMemoMessage(st::compose(st::Kind::progress, "000"));
  SendMemoMessage(st::compose(st::Kind::statusbar, "Sorting station files for archiving"));

  if (StopCheck()) return;
  // Archives are built only from a complete sorting.
  if (!SortIntoLakes(StationList) || !BuildArchives()) return;

  SendMemoMessage(st::compose(st::Kind::progress, "100"));
  SendMemoMessage(st::compose(st::Kind::statusbar, " "));
  if (StopCheck()) return;
  SendMemoMessage(st::compose(st::Kind::caption, "  "));

  Phase(95, 100);
  if (info_.DeleteStns) {
    SendMemoMessage(st::compose(st::Kind::statusbar, "Clearing station files"));
    SendMemoMessage("Clearing station files...");
    const std::size_t n = StationList.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t p = i * 100 / n;
      // Progress is sent only when the percentage is a multiple of 10, so small lists report on
      // several files and large lists on few.
      if (p % 10 == 0) SendMemoMessage(st::compose(st::Kind::progress, std::to_string(p)));
      RemoveIfFile(FileInDir(destdir_, vorneutil::capsof(StationList[i])));
    }
  }

  if (StopCheck()) return;
  ReturnFlag_ = true;
}

}  // namespace tarv
