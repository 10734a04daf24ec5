/*
 * Checks TProvDataThread, which adds provisional station data for each selected lake and model (0
 * evap, 1 runoff). For each pair the run does the following in order: unpack the model's station
 * archive into the lake directory, delete the *.INT files and write PROVSTNS.LIS. It then calls
 * errchk, backs up the provisional data file and calls prvsnal and disavmet, and for runoff also
 * lump_prv twice. Last, it removes the station files and the backup. PrvRun builds a temporary
 * tree of seven lake directories, runs the thread through RunWorkerThread and collects every
 * message. FakeDrosk records each routine call together with the lake directory it ran in, and
 * lets a test fail or throw in any call. A failure ends the whole run, and the last message sent
 * names it with a "~!~" prefix.
 */
#include "tarv/station/provdatathread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "basin/paths.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/outsidelibraries.h"
#include "tarv/station/stationframe.h"
#include "testsupport/diskfull.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "testsupport/zipfiles.h"
#include "tarv/runtime/statuswindow.h"
#include "tarv/runtime/worker.h"

namespace fs = std::filesystem;
using tarv::TAddPrvDataInfo;
using tarv::TProvDataThread;
using testsupport::crlf;
using testsupport::readfile;
using testsupport::readlines;
using testsupport::TempDir;
using testsupport::writefile;
using Names = std::vector<std::string>;

namespace {

// Drosk as a recording fake: each call is written down with its arguments,
// the current directory's lake and what PROVSTNS.LIS lists; prvsnal appends
// one line per listed station to the model's provisional data. onCall may
// change the outcome of a call (status, fatal count) or throw.
class FakeDrosk final : public tarv::DroskRoutines {
 public:
  // Each entry is the call's arguments followed by " @" and the current directory's name, for
  // example "prvsnal 1 s0 h77 @SUP".
  Names calls;
  // A later call in the same lake overwrites the earlier entry, so only the last list is kept.
  std::map<std::string, Names> listed;  // "<routine> <lake>": PROVSTNS.LIS at the call
  // The provisional data and backups as prvsnal found them.
  std::map<std::string, std::string> seen;
  // Receives the routine name and references to the status and fatal count. Only errchk passes its
  // real FCount; the other routines pass a local one, so setting fcount has an effect in errchk
  // alone.
  std::function<void(const std::string& routine, int32_t& status, int32_t& fcount)> onCall;

  void errchk(int32_t* EvpRun, int32_t* TruncToBase, int32_t* FCount, int32_t* ErrStat, int32_t* Handle) override {
    record("errchk " + std::to_string(*EvpRun) + " " + std::to_string(*TruncToBase) + " h" + std::to_string(*Handle));
    // The list is captured at the moment errchk runs, which shows which file Drosk would read for
    // that model.
    listed["errchk " + lake()] = readlines("PROVSTNS.LIS");
    act("errchk", *ErrStat, *FCount);
  }
  void prvsnal(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) override {
    record("prvsnal " + std::to_string(*EvpRun) + " s" + std::to_string(*ErrStat) + " h" + std::to_string(*Handle));
    const std::string code = lake();
    // EvpRun 0 selects the evap file EPRVSNAL.<code> and any other value selects PROVSNAL.<code>.
    // In lake SUP with EvpRun 1 this gives PROVSNAL.SUP and PROVSNAL_BKP.SUP.
    const std::string prov = (*EvpRun == 0 ? "EPRVSNAL." : "PROVSNAL.") + code;
    const std::string bkp = (*EvpRun == 0 ? "EPRVSNAL_BKP." : "PROVSNAL_BKP.") + code;
    // The data and the backup are captured before act runs, so what is seen is what the thread
    // prepared before calling prvsnal.
    seen[prov] = fs::exists(prov) ? readfile(prov) : "(none)";
    seen[bkp] = fs::exists(bkp) ? readfile(bkp) : "(none)";
    int32_t fcount = 0;
    act("prvsnal", *ErrStat, fcount);
    // A nonzero status set by onCall leaves the data file as it was.
    if (*ErrStat != 0) return;
    std::string add;
    for (const std::string& n : readlines("PROVSTNS.LIS")) add += n + "\r\n";
    // One CRLF line per listed station is appended. For example, "old evap\r\n" plus EC1712.STN
    // and EU0123.STN becomes three lines.
    writefile(prov, (fs::exists(prov) ? readfile(prov) : std::string()) + add);
  }
  void disavmet(int32_t* EvpRun, int32_t* ErrStat, int32_t* Handle) override {
    record("disavmet " + std::to_string(*EvpRun) + " s" + std::to_string(*ErrStat) + " h" + std::to_string(*Handle));
    int32_t fcount = 0;
    act("disavmet", *ErrStat, fcount);
  }
  void lump_prv(int32_t* ErrStat, int32_t* Handle, const char* Basis, int32_t BasisLen) override {
    record("lump_prv s" + std::to_string(*ErrStat) + " h" + std::to_string(*Handle) + " " +
           std::string(Basis, static_cast<std::size_t>(BasisLen)));
    int32_t fcount = 0;
    act("lump_prv", *ErrStat, fcount);
  }

 private:
  // The thread changes into the lake directory before calling Drosk, so this yields the lake code,
  // for example "SUP".
  static std::string lake() { return fs::current_path().filename().string(); }
  void record(const std::string& call) { calls.push_back(call + " @" + lake()); }
  void act(const std::string& routine, int32_t& status, int32_t& fcount) {
    if (onCall) onCall(routine, status, fcount);
  }
};

// The station header that each station file gets unless a test passes another one.
const std::string stationheader = " U0123          46.50    -84.50   SAULT";

// A run over a temporary tree: stn/ (the archives when ZipInStnDir is set)
// and lakes/<code>/ (the lake directories), nothing selected.
struct PrvRun {
  TempDir tmp;  // restores the current directory, which the run changes
  TAddPrvDataInfo info;
  FakeDrosk drosk;
  Names sent;
  std::atomic<bool> terminated{false};
  std::function<void(const std::string&)> onmessage;

  // Creates stn/ and one directory for each of lakes 1 to 7, with nothing selected. The source
  // directory is given with a trailing backslash, which the run has to accept.
  PrvRun() {
    fs::create_directory(tmp / "stn");
    for (int l = 1; l <= 7; ++l) {
      fs::create_directories(lake(l));
      info.Lake_Dir[l] = tarv::CfgPath(lake(l).string());
    }
    info.ZipInStnDir = true;
    info.StnSrcDir = tarv::CfgPath((tmp / "stn").string() + "\\");
  }
  // Lake 1's code is SUP and lake 6's is ERI, so these directories are named lakes/SUP and
  // lakes/ERI.
  fs::path lake(int l) const { return tmp / "lakes" / std::string(tarv::LakeCode[l]); }
  // The archive of lake l and model (0 EVP, 1 RUN) where the run looks for it.
  fs::path zip(int l, int model) const {
    // For example, lake 1 with model 0 gives EVPSUP.ZIP, placed in stn/ or in the lake directory
    // depending on ZipInStnDir.
    const std::string name = (model == 0 ? "EVP" : "RUN") + std::string(tarv::LakeCode[l]) + ".ZIP";
    return info.ZipInStnDir ? tmp / "stn" / name : lake(l) / name;
  }
  // Station files of the names, each with a header that reads unless given
  // another and one data line.
  void stations(int l, int model, const Names& names, const std::string& header = stationheader) {
    testsupport::ZipEntries e;
    // Each station file holds the header and one data line, both ending in CRLF.
    for (const std::string& n : names) e.emplace_back(n, crlf({header, "  1  1 2000   1   2   3"}));
    ASSERT_TRUE(testsupport::writezip(zip(l, model), e));
  }
  bool go() {
    // Handle 77 is passed through to every Drosk call, which is where the "h77" in the recorded
    // calls comes from.
    TProvDataThread t(info, [this](const std::string& m) {
      sent.push_back(m);
      if (onmessage) onmessage(m);
    }, 77, drosk);
    return tarv::RunWorkerThread(t, terminated);
  }
  bool saw(const std::string& m) const { return std::find(sent.begin(), sent.end(), m) != sent.end(); }
  Names files(int l, const char* pattern = "*") const { return basin::paths::listfiles(lake(l), pattern); }
};

// Lake names are padded to 20 characters, exactly as the messages print them.
const std::string SUP = "Lake Superior       ";
const std::string ERI = "Lake Erie           ";

Names evapcalls(const std::string& lake) {
  // The evap model makes three calls with EvpRun 0.
  return {"errchk 0 1 h77 @" + lake, "prvsnal 0 s0 h77 @" + lake, "disavmet 0 s0 h77 @" + lake};
}
Names runoffcalls(const std::string& lake) {
  // The runoff model makes the same three calls with EvpRun 1, then two lump_prv calls with basis
  // LAND.
  return {"errchk 1 1 h77 @" + lake, "prvsnal 1 s0 h77 @" + lake, "disavmet 1 s0 h77 @" + lake,
          "lump_prv s0 h77 LAND @" + lake, "lump_prv s0 h77 LAND @" + lake};
}

}  // namespace

TEST(ProvDataThread, BothModelsOfALakeInOrder) {
  PrvRun r;
  r.info.ProcessList[1] = {true, true};
  r.stations(1, 0, {"EC1712.STN", "EU0123.STN"});
  r.stations(1, 1, {"MU0124.STN"});
  writefile(r.lake(1) / "DAT11999.INT", "x");
  // The lowercase name still matches *.INT, so a leftover cancel request is deleted along with the
  // others and does not stop the run.
  writefile(r.lake(1) / "cancel.int", "The user wants to cancel.");  // deleted with the *.INT files
  writefile(r.lake(1) / "EPRVSNAL.SUP", "old evap\r\n");
  // Lake 2 is not selected, so its *.INT file must survive.
  writefile(r.lake(2) / "KEEP.INT", "x");  // not a selected lake
  ASSERT_TRUE(r.go()) << r.sent.back();

  Names expected = evapcalls("SUP");
  for (const std::string& c : runoffcalls("SUP")) expected.push_back(c);
  EXPECT_EQ(r.drosk.calls, expected);
  // The second errchk overwrote the first, so the runoff list is the one that remains.
  EXPECT_EQ(r.drosk.listed["errchk SUP"], Names{"MU0124.STN"});  // the runoff model's, the last
  // The old evap data was copied to the backup before prvsnal ran, and the backup is removed once
  // the model finishes.
  EXPECT_EQ(r.drosk.seen["EPRVSNAL_BKP.SUP"], "old evap\r\n");    // backed up before prvsnal
  EXPECT_EQ(r.drosk.seen["PROVSNAL_BKP.SUP"], "(none)");          // nothing to back up
  EXPECT_EQ(readfile(r.lake(1) / "EPRVSNAL.SUP"), "old evap\r\nEC1712.STN\r\nEU0123.STN\r\n");
  EXPECT_EQ(readfile(r.lake(1) / "PROVSNAL.SUP"), "MU0124.STN\r\n");
  // The station files, backups and *.INT files are gone; the last list stays.
  EXPECT_EQ(r.files(1), (Names{"EPRVSNAL.SUP", "PROVSNAL.SUP", "PROVSTNS.LIS"}));
  EXPECT_EQ(readfile(r.lake(1) / "PROVSTNS.LIS"), "MU0124.STN\r\n");
  EXPECT_TRUE(fs::exists(r.lake(2) / "KEEP.INT"));
  // The run leaves the current directory in the last lake it processed.
  EXPECT_EQ(fs::current_path(), r.lake(1));

  const Names messages = {"Adding provisional station data",
                          "~T~Adding provisional station data",
                          "~B~Now processing evap inputs for " + SUP,
                          "~%~0",
                          "~B~Now processing evap inputs for " + SUP,
                          "~%~0",
                          "----------------------------------",
                          "Now processing evap inputs for " + SUP,
                          "~B~Now processing evap inputs for " + SUP + "(PRVSNAL)",
                          "~%~0",
                          "~B~Now processing evap inputs for " + SUP + "(DISAVMET)",
                          "~%~0",
                          "~%~50",  // one model of two done
                          "~B~Now processing runoff inputs for " + SUP,
                          "~%~0",
                          "~B~Now processing runoff inputs for " + SUP,
                          "~%~0",
                          "----------------------------------",
                          "Now processing runoff inputs for " + SUP,
                          "~B~Now processing runoff inputs for " + SUP + "(PRVSNAL)",
                          "~%~0",
                          "~B~Now processing runoff inputs for " + SUP + "(DISAVMET)",
                          "~%~0",
                          "~B~Lumping provisional subbasin meteorological data ",
                          "~%~0",
                          "~%~100",
                          "~B~ ",
                          "~%~000"};
  EXPECT_EQ(r.sent, messages);
}

TEST(ProvDataThread, OneModelOnlyTouchesItsOwnFiles) {
  for (int model : {0, 1}) {
    PrvRun r;
    r.info.ProcessList[6] = {model == 0, model == 1};
    r.info.ZipInStnDir = false;  // the archives in the lake directory
    // Appends a separator to lake 6's directory. The calls and files must come out the same as
    // without it.
    r.info.Lake_Dir[6] = tarv::CfgPath(r.info.Lake_Dir[6].Text() + "\\");  // a trailing separator changes nothing
    r.stations(6, 0, {"EA1.STN"});
    r.stations(6, 1, {"MA1.STN", "MA2.STN"});
    writefile(r.lake(6) / "MOLD.STN", "x");
    writefile(r.lake(6) / "EOLD.STN", "x");
    writefile(r.lake(6) / "OLD.INT", "x");
    ASSERT_TRUE(r.go()) << model << " " << r.sent.back();
    EXPECT_EQ(r.drosk.calls, model == 0 ? evapcalls("ERI") : runoffcalls("ERI")) << model;
    EXPECT_EQ(r.drosk.listed["errchk ERI"],
              model == 0 ? (Names{"EA1.STN", "EOLD.STN"}) : (Names{"MA1.STN", "MA2.STN", "MOLD.STN"}));
    // Only the model's archive was unpacked and only its station files go.
    EXPECT_EQ(r.files(6, "*.STN"), model == 0 ? (Names{"MOLD.STN"}) : (Names{"EOLD.STN"})) << model;
    EXPECT_FALSE(fs::exists(r.lake(6) / "OLD.INT"));
  }
}

TEST(ProvDataThread, MissingArchiveMeansNoStationFiles) {
  PrvRun r;
  r.info.ProcessList[1] = {true, true};
  r.info.ProcessList[7] = {false, true};
  r.stations(1, 1, {"MU0124.STN"});  // no EVPSUP.ZIP, no RUNONT.ZIP
  // An empty archive counts as no station files, just like a missing one.
  testsupport::writezip(r.zip(7, 1), {});
  ASSERT_TRUE(r.go());
  EXPECT_EQ(r.drosk.calls, runoffcalls("SUP"));
  // A missing evap archive is reported and that model is skipped, but the run continues and
  // succeeds.
  EXPECT_TRUE(r.saw("~!~No station files found for evap model for " + SUP));
  EXPECT_TRUE(r.saw("~!~No station files found for Ovek for Lake Ontario        "));
  EXPECT_EQ(r.sent.back(), "~%~000");
}

TEST(ProvDataThread, BrokenOrHostileArchiveEndsTheRun) {
  struct Case {
    const char* what;
    std::function<void(PrvRun&)> make;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"not a zip", [](PrvRun& r) { writefile(r.zip(1, 0), "this is no archive"); }, "not a zip archive"},
      {"a directory", [](PrvRun& r) { fs::create_directory(r.zip(1, 0)); }, "cannot be opened"},
      {"hostile entry",
       [](PrvRun& r) {
         // EA1.STN comes first, yet nothing is extracted, so every entry name is checked before
         // any file is written.
         testsupport::writezip(r.zip(1, 0), {{"EA1.STN", "x"}, {"../EVIL.STN", "x"}});
       },
       "entry name not allowed: \"../EVIL.STN\""},
  };
  for (const Case& c : cases) {
    PrvRun r;
    r.info.ProcessList[1] = {true, true};
    c.make(r);
    EXPECT_FALSE(r.go()) << c.what;
    EXPECT_TRUE(r.sent.back().starts_with("~!~Error unpacking the station archive " + r.zip(1, 0).string()))
        << c.what << ": " << r.sent.back();
    EXPECT_NE(r.sent.back().find(c.message), std::string::npos) << c.what << ": " << r.sent.back();
    EXPECT_TRUE(r.drosk.calls.empty()) << c.what;
    EXPECT_EQ(r.files(1, "*.STN"), Names{}) << c.what;  // nothing extracted
    EXPECT_FALSE(fs::exists(r.tmp / "lakes" / "EVIL.STN")) << c.what;
  }
}

TEST(ProvDataThread, MissingLakeDirectoryFailsBeforeDeletingAnything) {
  // Three bad directories are tried: an empty path, an absolute path that does not exist, and the
  // name of a regular file.
  for (const char* dir : {"", "/tmp/no/such/lake", "file"}) {
    PrvRun r;
    writefile(r.tmp / "file", "x");
    writefile(r.tmp / "ROOT.INT", "x");  // the current directory's *.INT stays
    r.info.ProcessList[1] = {false, true};
    r.info.ProcessList[2] = {true, true};
    r.info.Lake_Dir[2] = tarv::CfgPath(dir);
    r.stations(1, 1, {"MU0124.STN"});
    EXPECT_FALSE(r.go()) << dir;
    // A relative name is shown resolved under the temporary directory. The empty path is shown as
    // it is.
    const std::string shown = *dir == 0 ? "" : *dir == '/' ? dir : (r.tmp / dir).string();
    EXPECT_EQ(r.sent.back(), "~!~The lake directory of Lake Michigan does not exist: \"" + shown + "\"");
    // Lake 1 finishes completely, and lake 2's directory is checked before any *.INT file is
    // deleted, which is why ROOT.INT survives.
    EXPECT_EQ(r.drosk.calls, runoffcalls("SUP"));  // the lake before it finished
    EXPECT_TRUE(fs::exists(r.tmp / "ROOT.INT")) << dir;
  }
}

// A *.INT file the user made read-only is left where it is, and told; the
// other *.INT files go, and the run ends as a deletion that failed.
TEST(ProvDataThread, ReadOnlyIntFilesAreLeftAndTold) {
  PrvRun r;
  r.info.ProcessList[1] = {true, true};
  r.stations(1, 0, {"EA1.STN"});
  writefile(r.lake(1) / "OTLKMNTH.INT", "kept");
  writefile(r.lake(1) / "OLD.INT", "x");
  // Owner read only. Deleting it fails, and the run goes on to delete the rest before failing.
  fs::permissions(r.lake(1) / "OTLKMNTH.INT", fs::perms::owner_read);
  EXPECT_FALSE(r.go());
  EXPECT_EQ(readfile(r.lake(1) / "OTLKMNTH.INT"), "kept");
  EXPECT_FALSE(fs::exists(r.lake(1) / "OLD.INT"));
  EXPECT_TRUE(r.saw((r.lake(1) / "OTLKMNTH.INT").string() + " is read-only and was not deleted."))
      << testing::PrintToString(r.sent);
  EXPECT_EQ(r.sent.back(), "~!~Error attempting to delete the *.INT files");
  // The deletion failure ends the run before any Drosk call.
  EXPECT_TRUE(r.drosk.calls.empty());
}

TEST(ProvDataThread, BackupAlreadyThereStopsBeforePrvsnal) {
  for (int model : {0, 1}) {
    PrvRun r;
    r.info.ProcessList[1] = {model == 0, model == 1};
    r.stations(1, model, {model == 0 ? "EA1.STN" : "MA1.STN"});
    const std::string bkp = model == 0 ? "EPRVSNAL_BKP.SUP" : "PROVSNAL_BKP.SUP";
    writefile(r.lake(1) / bkp, "left by a failed run");
    EXPECT_FALSE(r.go());
    EXPECT_EQ(Names(r.sent.end() - 2, r.sent.end()),
              (Names{"PRVSNAL: Backup file " + bkp + " already exists!", "You must delete the file before continuing."}));
    // errchk ran, so the existing backup is found only after errchk and before prvsnal, and it is
    // left untouched.
    EXPECT_EQ(r.drosk.calls, Names{(model == 0 ? "errchk 0 1 h77 @SUP" : "errchk 1 1 h77 @SUP")});
    EXPECT_EQ(readfile(r.lake(1) / bkp), "left by a failed run");
  }
}

TEST(ProvDataThread, OnlyTheModelsOwnBackupIsRemoved) {
  PrvRun r;
  r.info.ProcessList[1] = {false, true};
  r.stations(1, 1, {"MA1.STN"});
  writefile(r.lake(1) / "PROVSNAL.SUP", "old runoff\r\n");
  // A backup of the evap model is not the runoff model's, so it must survive a successful runoff
  // run.
  writefile(r.lake(1) / "EPRVSNAL_BKP.SUP", "evap backup of a failed run");
  ASSERT_TRUE(r.go());
  EXPECT_EQ(r.drosk.seen["PROVSNAL_BKP.SUP"], "old runoff\r\n");
  EXPECT_FALSE(fs::exists(r.lake(1) / "PROVSNAL_BKP.SUP"));
  EXPECT_EQ(readfile(r.lake(1) / "EPRVSNAL_BKP.SUP"), "evap backup of a failed run");
}

TEST(ProvDataThread, BackupThatCannotBeMadeStopsBeforeAnyChange) {
  PrvRun r;
  r.info.ProcessList[1] = {false, true};
  r.stations(1, 1, {"MA1.STN"});
  // Something exists at the data file's path, so a backup is attempted, but a directory cannot be
  // copied.
  fs::create_directory(r.lake(1) / "PROVSNAL.SUP");  // there, but no file to copy
  EXPECT_FALSE(r.go());
  EXPECT_EQ(r.sent.back(), "~!~PRVSNAL: Error making the backup file PROVSNAL_BKP.SUP.  Procedure aborted!");
  EXPECT_EQ(r.sent.at(r.sent.size() - 2), "PRVSNAL: cannot read " + (r.lake(1) / "PROVSNAL.SUP").string() + ": not a regular file");
  EXPECT_EQ(r.drosk.calls, Names{"errchk 1 1 h77 @SUP"});
}

TEST(ProvDataThread, FailedPrvsnalKeepsTheBackup) {
  PrvRun r;
  r.info.ProcessList[1] = {true, false};
  r.stations(1, 0, {"EA1.STN"});
  writefile(r.lake(1) / "EPRVSNAL.SUP", "old evap\r\n");
  // prvsnal reports status 3. The backup of "old evap" and the station file must both remain.
  r.drosk.onCall = [](const std::string& routine, int32_t& status, int32_t&) {
    if (routine == "prvsnal") status = 3;
  };
  EXPECT_FALSE(r.go());
  EXPECT_EQ(r.sent.back(), "~!~PRVSNAL: Error(s) caused data update procedure to abort");
  EXPECT_EQ(readfile(r.lake(1) / "EPRVSNAL_BKP.SUP"), "old evap\r\n");
  EXPECT_EQ(r.files(1, "*.STN"), Names{"EA1.STN"});
}

TEST(ProvDataThread, DroskFailuresEndTheRun) {
  // What a call raises: nothing, a routine missing from its library, an
  // allocation failure (told as such before the dialog).
  enum Raise { none, missing, nomemory };
  struct Case {
    std::string routine;
    bool fatal;
    Raise raise;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"errchk", true, none, "ERRCHK: Fatal errors were encountered in the station data!\rProcedure aborted!"},
      {"errchk", false, none, "ERRCHK: Error(s) caused data update procedure to abort"},
      {"errchk", false, missing, "Error trying to use ERRCHK from DLL.  Dunno why!"},
      {"prvsnal", false, missing, "Error trying to use PRVSNAL from DLL.  Dunno why!"},
      {"disavmet", false, none, "DISAVMET: Error(s) caused data update procedure to abort"},
      {"disavmet", false, missing, "Error trying to use DISAVMET from DLL.  Dunno why!"},
      {"disavmet", false, nomemory, "Error trying to use DISAVMET from DLL.  Dunno why!"},
      {"lump_prv", false, none, "LUMP_PRV: Error(s) caused data update procedure to abort"},
      {"lump_prv", false, missing, "Error trying to use LUMP_PRV from DLL.  Dunno why!"},
  };
  for (const Case& c : cases) {
    PrvRun r;
    r.info.ProcessList[1] = {false, true};
    r.info.ProcessList[2] = {false, true};
    r.stations(1, 1, {"MA1.STN"});
    r.stations(2, 1, {"MA1.STN"});
    // Depending on the case, the lambda throws RoutineUnavailable or bad_alloc, or sets the fatal
    // count or the status to 1. Only errchk reads the fatal count.
    r.drosk.onCall = [&c](const std::string& routine, int32_t& status, int32_t& fcount) {
      if (routine != c.routine) return;
      if (c.raise == missing) throw tarv::RoutineUnavailable(c.routine + "_: not found in libdrosk.so");
      if (c.raise == nomemory) throw std::bad_alloc();
      (c.fatal ? fcount : status) = 1;
    };
    EXPECT_FALSE(r.go()) << c.message;
    EXPECT_EQ(r.sent.back(), "~!~" + c.message);
    if (c.raise == missing) {
      // The library's own text is sent before the error dialog text.
      EXPECT_EQ(*(r.sent.end() - 2), c.routine + "_: not found in libdrosk.so");
    }
    if (c.raise == nomemory) {
      // For disavmet this is "DISAVMET: Out of memory", sent before the same dialog text as for a
      // missing routine.
      EXPECT_EQ(*(r.sent.end() - 2), vorneutil::capsof(c.routine) + ": Out of memory");
    }
    // The run ends at the first failure: the next lake is not started.
    const auto first = std::find_if(r.drosk.calls.begin(), r.drosk.calls.end(),
                                    [&c](const std::string& s) { return s.starts_with(c.routine); });
    // The failing routine is the last call recorded, and lake 2's archive is never unpacked.
    EXPECT_EQ(first + 1, r.drosk.calls.end()) << c.message;
    EXPECT_EQ(r.files(2, "*.STN"), Names{});
  }
}

// An allocation failure in the run's own work, outside any library call,
// ends the run and is told as such, in an error dialog.
TEST(ProvDataThread, AnAllocationFailureOfTheRunIsToldAsSuch) {
  PrvRun r;
  r.info.ProcessList[1] = {true, false};
  r.stations(1, 0, {"EA1.STN"});
  r.onmessage = [](const std::string& m) {
    // The separator line is sent before errchk, so the throw happens with no Drosk call made.
    if (m == "----------------------------------") throw std::bad_alloc();
  };
  EXPECT_FALSE(r.go());
  EXPECT_EQ(r.sent.back(), "~!~ProvDataThread: Out of memory");
  EXPECT_TRUE(r.drosk.calls.empty());
}

TEST(ProvDataThread, CancelBetweenTheModels) {
  PrvRun r;
  r.info.ProcessList[1] = {true, true};
  r.stations(1, 0, {"EA1.STN"});
  r.stations(1, 1, {"MA1.STN"});
  // The page writes CANCEL.INT while the evaporation model runs.
  r.drosk.onCall = [&r](const std::string& routine, int32_t&, int32_t&) {
    // The file is written during disavmet. The cancel is seen between the models, after the runoff
    // status bar has been reset and before RUNSUP.ZIP is unpacked.
    if (routine == "disavmet") writefile(r.lake(1) / "CANCEL.INT", "The user wants to cancel.");
  };
  EXPECT_FALSE(r.go());
  EXPECT_EQ(r.drosk.calls, evapcalls("SUP"));
  EXPECT_EQ(r.sent.back(), "Execution aborted by user.");
  EXPECT_EQ(*(r.sent.end() - 2), "~%~0");  // right after the runoff model's status bar
  EXPECT_EQ(r.files(1, "*.STN"), Names{});  // RUNSUP.ZIP not unpacked
}

TEST(ProvDataThread, StopAfterADroskCallAndBeforeTheRun) {
  PrvRun r;
  r.info.ProcessList[1] = {false, true};
  r.stations(1, 1, {"MA1.STN"});
  r.drosk.onCall = [&r](const std::string& routine, int32_t&, int32_t&) {
    // Setting the flag during prvsnal means disavmet is never called: only errchk and prvsnal are
    // recorded.
    if (routine == "prvsnal") r.terminated = true;
  };
  EXPECT_FALSE(r.go());
  EXPECT_EQ(r.sent.back(), "Execution aborted by user.");
  EXPECT_EQ(r.drosk.calls.size(), 2u);

  PrvRun early;
  early.info.ProcessList[1] = {true, true};
  // When the run is stopped before it starts, only the two title messages and the abort message
  // are sent.
  early.terminated = true;
  EXPECT_FALSE(early.go());
  EXPECT_EQ(early.sent, (Names{"Adding provisional station data", "~T~Adding provisional station data",
                               "Execution aborted by user."}));
}

TEST(ProvDataThread, StationListCutsNamesAndHoldsAtMost1500) {
  PrvRun r;
  TProvDataThread t(r.info, [](const std::string&) {}, 0, r.drosk);
  const fs::path d = r.lake(1);
  writefile(d / "PROVSTNS.LIS", "stale\r\n");
  // With no matching files the count is 0, and the old list is deleted anyway.
  EXPECT_EQ(t.CreateListOfFiles(0, d), 0);
  EXPECT_FALSE(fs::exists(d / "PROVSTNS.LIS"));  // an old list goes even when none is written

  writefile(d / "EABCDEFGHIJKLMNOPQRSTUVWXYZ.STN", "x");
  writefile(d / "e2.stn", "x");
  writefile(d / "M1.STN", "x");
  EXPECT_EQ(t.CreateListOfFiles(0, d), 2);
  // Names are cut to 20 characters and sorted regardless of case. "e2.stn" comes before "EABC…"
  // because '2' sorts below 'A'.
  EXPECT_EQ(readfile(d / "PROVSTNS.LIS"), "e2.stn\r\nEABCDEFGHIJKLMNOPQRS\r\n");
  EXPECT_EQ(t.CreateListOfFiles(1, d), 1);
  EXPECT_EQ(readfile(d / "PROVSTNS.LIS"), "M1.STN\r\n");

  for (int i = 0; i < 1500; ++i) writefile(d / ("M" + std::to_string(10000 + i) + ".STN"), "");
  // 1500 new files plus M1.STN make 1501, which returns TooManyStations. Removing M1.STN leaves
  // exactly 1500, which are listed.
  EXPECT_EQ(t.CreateListOfFiles(1, d), TProvDataThread::TooManyStations);  // 1501
  fs::remove(d / "M1.STN");
  EXPECT_EQ(t.CreateListOfFiles(1, d), 1500);
  EXPECT_EQ(readlines(d / "PROVSTNS.LIS").size(), 1500u);
}

// The station files unpacked from a private archive are private, and so is
// the list that names them: nothing made from a source is more open than it.
TEST(ProvDataThread, StationFilesAndTheirListNoMoreOpenThanTheArchive) {
  using P = fs::perms;
  const P rw = P::owner_read | P::owner_write;
  for (const bool privatearchive : {false, true}) {
    SCOPED_TRACE(privatearchive);
    PrvRun r;
    r.info.ProcessList[1] = {true, false};
    r.stations(1, 0, {"EA1.STN", "EA2.STN"});
    writefile(r.tmp / "PLAIN", "a new file's bits");
    // The permissions a newly created file gets here, used as the baseline.
    const P plain = fs::status(r.tmp / "PLAIN").permissions();
    if (privatearchive) fs::permissions(r.zip(1, 0), rw);
    std::map<std::string, P> seen;  // when Drosk checks the stations
    r.drosk.onCall = [&](const std::string& routine, int32_t&, int32_t&) {
      if (routine != "errchk") return;
      for (const char* n : {"EA1.STN", "EA2.STN", "PROVSTNS.LIS"}) seen[n] = fs::status(n).permissions();
    };
    ASSERT_TRUE(r.go()) << r.sent.back();
    // A private archive masks the baseline with owner read and write. For example, 0644 & 0600
    // gives 0600.
    const P expected = privatearchive ? plain & rw : plain;
    EXPECT_EQ(seen, (std::map<std::string, P>{{"EA1.STN", expected}, {"EA2.STN", expected},
                                               {"PROVSTNS.LIS", expected}}));
  }

  // A list names a private station file among open ones: private.
  PrvRun r;
  TProvDataThread t(r.info, [](const std::string&) {}, 0, r.drosk);
  const fs::path d = r.lake(1);
  writefile(d / "E1.STN", "x");
  writefile(d / "E2.STN", "x");
  fs::permissions(d / "E2.STN", rw);
  EXPECT_EQ(t.CreateListOfFiles(0, d), 2);
  // One owner-only station file makes the whole list owner-only, even though E1.STN is more open.
  EXPECT_EQ(fs::status(d / "PROVSTNS.LIS").permissions(), fs::status(d / "E1.STN").permissions() & rw);
}

TEST(ProvDataThread, MoreStationFilesThanTheListHoldsFails) {
  PrvRun r;
  r.info.ProcessList[1] = {false, true};
  Names names;
  for (int i = 0; i < 1501; ++i) names.push_back("M" + std::to_string(10000 + i) + ".STN");
  r.stations(1, 1, names);
  EXPECT_FALSE(r.go());
  EXPECT_EQ(r.sent.back(), "~!~More than 1500 station files found for Ovek for " + SUP);
  // Too many files is reported as such, not as no station files.
  EXPECT_FALSE(r.saw("~!~No station files found for Ovek for " + SUP));
  EXPECT_TRUE(r.drosk.calls.empty());
}

// A station list that cannot be written: Drosk is not called (it would read
// an old list or none), the run fails, and the unpacked station files stay.
TEST(ProvDataThread, StationListThatCannotBeWrittenStopsBeforeDrosk) {
  PrvRun r;
  r.info.ProcessList[1] = {true, false};
  r.stations(1, 0, {"EA1.STN"});
  // A directory sitting at the list's path makes the write fail with the system's reason.
  fs::create_directory(r.lake(1) / "PROVSTNS.LIS");  // no file can be put there
  EXPECT_FALSE(r.go());
  EXPECT_EQ(r.sent.back(),
            "~!~Error writing the station list " + (r.lake(1) / "PROVSTNS.LIS").string() + ": Is a directory");
  EXPECT_TRUE(r.drosk.calls.empty());
  // The unpacked station file is kept, because removing it belongs to the end of a successful
  // model.
  EXPECT_EQ(r.files(1, "*.STN"), Names{"EA1.STN"});
}

// Under a file-size limit (as on a full disk) the file the step could not
// write is named with the reason: a station file unpacked from the archive,
// the backup of the provisional data. Drosk is not called.
TEST(ProvDataThread, AFileSizeLimitNamesTheFileThatCouldNotBeWritten) {
  std::string big = stationheader + "\r\n";
  while (big.size() < (64 << 10)) big += "  1  1 2000   1   2   3\r\n";
  struct Case {
    const char* what;
    std::function<void(PrvRun&)> make;
    std::function<Names(PrvRun&)> said;  // the last messages
  } cases[] = {
      {"a station file",
       [&](PrvRun& r) {
         r.info.ProcessList[1] = {true, false};
         ASSERT_TRUE(testsupport::writezip(r.zip(1, 0), {{"EA1.STN", big}}));
       },
       [](PrvRun& r) {
         return Names{"~!~Error unpacking the station archive " + r.zip(1, 0).string() + ": " +
                      (r.lake(1) / "EA1.STN").string() + ": cannot be written (File too large)"};
       }},
      {"the backup",
       [&](PrvRun& r) {
         r.info.ProcessList[1] = {false, true};
         r.stations(1, 1, {"MA1.STN"});
         writefile(r.lake(1) / "PROVSNAL.SUP", big);
       },
       [](PrvRun& r) {
         return Names{"PRVSNAL: cannot write " + (r.lake(1) / "PROVSNAL_BKP.SUP").string() + ": File too large",
                      "~!~PRVSNAL: Error making the backup file PROVSNAL_BKP.SUP.  Procedure aborted!"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrvRun r;
    c.make(r);
    bool went = true;
    {
      // The limit lasts only for this block, so the checks that follow can read the files.
      const testsupport::DiskFull full(16 << 10);
      went = r.go();
    }
    EXPECT_FALSE(went);
    const Names said = c.said(r);
    ASSERT_GE(r.sent.size(), said.size());
    EXPECT_EQ(Names(r.sent.end() - static_cast<std::ptrdiff_t>(said.size()), r.sent.end()), said);
    // In the backup case errchk has already run before the copy fails, so any recorded call may
    // only be errchk.
    for (const std::string& call : r.drosk.calls) EXPECT_TRUE(call.starts_with("errchk")) << call;
  }
}

// As the station page runs it: on a worker thread, its messages and Drosk's
// through the page's status window to the GUI thread.
TEST(ProvDataThread, RunsOnAWorkerThroughTheStatusWindow) {
  PrvRun r;
  r.info.ProcessList[1] = {true, false};
  r.stations(1, 0, {"EA1.STN"});

  tarv::EventQueue gui;
  tarv::LoggedDialogs dialogs({});
  tarv::Worker worker(gui);
  Names received;
  tarv::StatusWindow box(gui, dialogs, [&](const std::string& m) { received.push_back(m); });
  const int32_t h = box.handle();
  // Sends a message of its own through the handle before forwarding errchk. This checks that
  // Drosk's messages and the thread's messages reach the window in order.
  struct Reporting final : tarv::DroskRoutines {
    FakeDrosk& inner;
    explicit Reporting(FakeDrosk& d) : inner(d) {}
    void errchk(int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* h) override {
      tarv::SendMemoMessage(*h, "ERRCHK: 1 station file checked");
      inner.errchk(a, b, c, d, h);
    }
    void prvsnal(int32_t* a, int32_t* b, int32_t* h) override { inner.prvsnal(a, b, h); }
    void disavmet(int32_t* a, int32_t* b, int32_t* h) override { inner.disavmet(a, b, h); }
    void lump_prv(int32_t* a, int32_t* h, const char* s, int32_t n) override { inner.lump_prv(a, h, s, n); }
  } drosk(r.drosk);
  TProvDataThread t(r.info, [h](const std::string& m) { tarv::SendMemoMessage(h, m); }, h, drosk);
  bool ended = false;
  // Execute runs on the worker, the completion callback sets ended, and rununtil handles GUI
  // events on this thread until then.
  ASSERT_TRUE(worker.start([&t](const std::atomic<bool>& terminated) { t.Execute(terminated); },
                           [&] { ended = true; }));
  gui.rununtil([&] { return ended; });
  EXPECT_TRUE(t.ReturnFlag());
  const auto line = std::find(received.begin(), received.end(), "ERRCHK: 1 station file checked");
  ASSERT_NE(line, received.end());
  // errchk's line arrives directly after the thread's "Now processing" line for the same model.
  EXPECT_EQ(*(line - 1), "Now processing evap inputs for " + SUP);
  EXPECT_EQ(received.back(), "~%~000");
}

// The binding of Drosk: from the program's library folder only.
TEST(ProvDataThread, DroskIsBoundFromTheProgramsLibraryFolderOnly) {
  EXPECT_TRUE(fs::equivalent(tarv::ProgramLibraryDir(), testsupport::libdir()));
  tarv::OutsideLibraries drosk;
  ASSERT_TRUE(drosk.drosk().loaded()) << drosk.drosk().error();
  EXPECT_EQ(drosk.drosk().error(), "");
  try {
    // frcst_ belongs to another library. Looking it up in libdrosk.so throws with the routine and
    // library names.
    drosk.drosk().routine("frcst_");
    ADD_FAILURE() << "a routine of another library was found";
  } catch (const tarv::RoutineUnavailable& e) {
    EXPECT_EQ(std::string(e.what()), "frcst_: not found in libdrosk.so");
  }

  // A library lying in the current directory is not taken.
  TempDir cwd;
  fs::copy_file(fs::path(testsupport::libdir()) / "libdrosk.so", cwd / "libdroskcopy.so");
  // A bare file name is not searched for in the current directory, so the copy there is not
  // loaded.
  tarv::OutsideLibrary here("libdroskcopy.so");
  EXPECT_FALSE(here.loaded());
  EXPECT_NE(here.error(), "");
  EXPECT_THROW(here.routine("errchk_"), tarv::RoutineUnavailable);
}

// The whole step as the station page runs it: the worker, the status window
// and the Drosk stand-in, which reports to the same window. Lake 2's Drosk
// fails as its STANDIN.CFG or its station data ask.
TEST(ProvDataThread, TwoLakesThroughTheDroskStandin) {
  struct Case {
    std::string what, standin, header, last;
  };
  const std::vector<Case> cases = {
      {"both finish", "", stationheader, "~%~000"},
      {"disavmet fails", "FAIL=disavmet_:3\r\n", stationheader,
       "~!~DISAVMET: Error(s) caused data update procedure to abort"},
      {"fatal station data", "", " XBAD           4x.50    -84.50   BAD",
       "~!~ERRCHK: Fatal errors were encountered in the station data!\rProcedure aborted!"},
  };
  for (const Case& c : cases) {
    PrvRun r;
    for (int l : {1, 2}) {
      r.info.ProcessList[l] = {true, true};
      testsupport::BasinHeader h;
      h.lakename = l == 1 ? "SUPERIOR" : "MICHIGAN";
      testsupport::writebsnnm(r.lake(l) / "BSNNM", h);
      r.stations(l, 0, {"EU0123.STN"}, l == 2 ? c.header : stationheader);
      r.stations(l, 1, {"MU0123.STN", "MU0124.STN"}, l == 2 ? c.header : stationheader);
    }
    // Lake 2's Drosk reads this file. An empty file requests no failure.
    writefile(r.lake(2) / "STANDIN.CFG", c.standin);

    tarv::EventQueue gui;
    tarv::LoggedDialogs dialogs({});
    tarv::Worker worker(gui);
    Names received;
    tarv::StatusWindow box(gui, dialogs, [&](const std::string& m) { received.push_back(m); });
    const int32_t h = box.handle();
    tarv::OutsideLibraries drosk;
    // The step binds the loaded library. The step takes the info, the window handle and the stop
    // flag, and returns the run's result.
    const auto step = tarv::ProvisionalDataStep(drosk);
    bool ended = false, flag = false;
    ASSERT_TRUE(worker.start(
        [&](const std::atomic<bool>& terminated) { flag = step(r.info, h, terminated); },
        [&] { ended = true; }));
    gui.rununtil([&] { return ended; });

    // The flag is true only when lake 2 neither has failure settings nor has its header replaced.
    EXPECT_EQ(flag, c.standin.empty() && c.header == stationheader) << c.what;
    EXPECT_EQ(received.back(), c.last) << c.what;
    const std::string prov = "MU0123.STN            1  1 2000   1   2   3\r\n"
                             "MU0124.STN            1  1 2000   1   2   3\r\n";
    // Lake 1 runs before lake 2 fails, so its data is written in every case. Each line holds the
    // padded station name followed by the data line.
    EXPECT_EQ(readfile(r.lake(1) / "PROVSNAL.SUP"), prov) << c.what;
    EXPECT_EQ(readfile(r.lake(1) / "EPRVSNAL.SUP"), "EU0123.STN            1  1 2000   1   2   3\r\n");
    const auto saw = [&](const std::string& m) {
      return std::find(received.begin(), received.end(), m) != received.end();
    };
    EXPECT_TRUE(saw("PRVSNAL: 2 records of 2 station files added to PROVSNAL.SUP")) << c.what;
    EXPECT_TRUE(saw("LUMP_PRV: 2 provisional records lumped (LAND)")) << c.what;
    EXPECT_EQ(r.files(1, "*.STN"), Names{}) << c.what;
    if (c.what == "both finish") {
      EXPECT_EQ(readfile(r.lake(2) / "PROVSNAL.MIC"), prov);
      EXPECT_EQ(r.files(2, "*_BKP.*"), Names{});
    } else if (c.what == "disavmet fails") {
      EXPECT_TRUE(saw("DISAVMET: failure requested by STANDIN.CFG"));
      // The evap model's prvsnal wrote its data before disavmet failed.
      EXPECT_TRUE(fs::exists(r.lake(2) / "EPRVSNAL.MIC"));  // prvsnal ran first
    } else {
      EXPECT_TRUE(saw("ERRCHK: Unreadable station header in file EU0123.STN"));
      // The fatal errchk stops the run before the evap prvsnal, so lake 2 gets no evap data file.
      EXPECT_FALSE(fs::exists(r.lake(2) / "EPRVSNAL.MIC"));
    }
  }
}
