#include "tarv/station/mkstnthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "basin/paths.h"
#include "stationboxes.h"
#include "tarv/runtime/statuswindow.h"
#include "tarv/runtime/worker.h"
#include "testsupport/diskfull.h"
#include "testsupport/mccfiles.h"
#include "testsupport/tempdir.h"
#include "testsupport/zipfiles.h"

namespace fs = std::filesystem;
using tarv::Answer;
using tarv::TMakeStnInfo;
using tarv::TMkStnThread;
using tarv::TStationFileSrc;
using testsupport::crlf;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;
using testsupport::zipnames;
using Names = std::vector<std::string>;

namespace {

// Dialogs answered as set, recording what was asked.
class FakeDialogs final : public tarv::Dialogs {
 public:
  Answer answer = Answer::no;
  std::vector<std::string> asked;
  void tell(tarv::Notice kind, std::string_view t) override {
    asked.push_back((kind == tarv::Notice::message ? "message: " : "error: ") + std::string(t));
  }
  Answer ask(tarv::Question kind, std::string_view t, Answer dflt) override {
    if (kind != tarv::Question::yesno) return dflt;
    asked.push_back("yesno: " + std::string(t));
    EXPECT_EQ(dflt, Answer::no);
    return answer;
  }
  std::optional<std::string> pick(tarv::Picker, const tarv::FileRequest&) override { return {}; }
};

// A station run over a temporary tree: stn/ (destination), src/ (existing
// station files), lakes/<code>/ (lake directories).
struct StationRun {
  TempDir tmp;
  TMakeStnInfo info;
  FakeDialogs dialogs;
  std::vector<std::string> sent;
  std::atomic<bool> terminated{false};
  std::function<void(const std::string&)> onmessage;  // may set terminated

  StationRun() {
    fs::create_directory(tmp / "stn");
    fs::create_directory(tmp / "src");
    preparestationrun(info, tmp.path());
    info.FileSrc = TStationFileSrc::FSMCCFile;
    info.EBFileText = tarv::CfgPath((tmp / "IN.MCC").string());
    info.EBStnDirText = tarv::CfgPath((tmp / "src").string());
    info.EBDestDirText = tarv::CfgPath((tmp / "stn").string() + "\\");
    info.ZipInStnDir = true;
    info.DoEvapStns = info.DoRunStns = true;
  }
  bool go() {
    TMkStnThread t(
        info,
        [this](const std::string& m) {
          sent.push_back(m);
          if (onmessage) onmessage(m);
        },
        dialogs);
    t.Execute(terminated);
    return t.ReturnFlag();
  }
  bool sawmessage(const std::string& m) const {
    return std::find(sent.begin(), sent.end(), m) != sent.end();
  }
  fs::path stn(std::string_view name) const { return tmp / "stn" / name; }
  Names stationfiles(const char* dir = "stn") const {
    return basin::paths::listfiles(tmp / dir, "*.STN");
  }
};

// One evaporation-model station, inside Superior's box only.
const std::string onestation =
    crlf({"$", " 0123       49.000    90.000   NORTH", "  1  1 2000   1   2   3   4"});

}  // namespace

TEST(MkStnThread, MccFileToArchivesSortedByTheBoxes) {
  StationRun r;
  testsupport::writemcc(r.tmp / "IN.MCC", testsupport::mccboxstations(pagestationboxes()));
  ASSERT_TRUE(r.go());
  EXPECT_EQ(r.stationfiles().size(), 34u);  // kept: DeleteStns not set
  for (int l = 1; l <= 7; ++l) {
    const std::string code(tarv::LakeCode[l]), n = std::to_string(l);
    const Names run = zipnames(r.stn("RUN" + code + ".ZIP"));
    for (const std::string& in : {"MXIN" + n, "MXLO" + n, "MXHI" + n}) {
      EXPECT_NE(std::find(run.begin(), run.end(), in + ".STN"), run.end()) << code << " " << in;
    }
    EXPECT_EQ(std::find(run.begin(), run.end(), "MXOUT" + n + ".STN"), run.end()) << code;
    // The type S station goes to every lake; the others by their position.
    const Names evp =
        l == 1 ? Names{"EC1712.STN", "EC6123.STN", "EN123.STN", "ES123.STN", "EU0123.STN"}
               : Names{"ES123.STN"};
    EXPECT_EQ(zipnames(r.stn("EVP" + code + ".ZIP")), evp) << code;
  }
  // Entries carry the bare name and the file's bytes.
  const auto entries = testsupport::readzip(r.stn("EVPSUP.ZIP"));
  ASSERT_TRUE(entries);
  EXPECT_EQ((*entries)[4].first, "EU0123.STN");
  EXPECT_EQ((*entries)[4].second, readfile(r.stn("EU0123.STN")));

  for (const char* m : {"Processing MCC-format file...", "Creating new station files...",
                        "~B~Station files are ready ", "~T~Building Archive Files",
                        "~B~Sorting station files for archiving", "~B~Building the archives ",
                        "Sorting the station files by lake into archives...", "~T~  "}) {
    EXPECT_TRUE(r.sawmessage(m)) << m;
  }
  EXPECT_FALSE(fs::exists(r.tmp / "TFSOUTPUT.INT"));
}

// A private MCC file gives private station files and archives: nothing made
// from it is more open than it.
TEST(MkStnThread, StationFilesAndArchivesNoMoreOpenThanTheMccFile) {
  using P = fs::perms;
  const P rw = P::owner_read | P::owner_write;
  StationRun r;
  testsupport::writemcc(r.tmp / "IN.MCC", testsupport::mccboxstations(pagestationboxes()));
  fs::permissions(r.tmp / "IN.MCC", rw);
  ASSERT_TRUE(r.go());
  ASSERT_EQ(r.stationfiles().size(), 34u);
  for (const std::string& n : r.stationfiles()) EXPECT_EQ(fs::status(r.stn(n)).permissions(), rw) << n;
  for (int l = 1; l <= 7; ++l) {
    for (const char* model : {"EVP", "RUN"}) {
      const fs::path zip = r.stn(model + std::string(tarv::LakeCode[l]) + ".ZIP");
      EXPECT_EQ(fs::status(zip).permissions(), rw) << zip;
    }
  }
}

TEST(MkStnThread, SearchBoxesAreTheLakesFixedBoxes) {
  // Latitude lower and upper, longitude lower and upper (west negative), in
  // degrees, lakes SUP to ONT, as the station page's table gives them.
  const float want[7][4] = {
      {45.0f, 51.5f, -94.0f, -79.5f},  // SUP
      {40.0f, 47.5f, -91.5f, -83.0f},  // MIC
      {41.0f, 48.5f, -86.0f, -78.5f},  // HUR
      {41.0f, 48.5f, -86.0f, -78.0f},  // GEO
      {41.0f, 44.5f, -84.0f, -80.0f},  // STC
      {40.0f, 45.0f, -86.0f, -77.5f},  // ERI
      {41.0f, 46.0f, -81.0f, -73.5f},  // ONT
  };
  tarv::TLLBoxArray lat{}, lon{};
  tarv::FillStationSearchBoxes(lat, lon);
  for (int l = 1; l <= 7; ++l) {
    const float* w = want[l - 1];
    EXPECT_EQ(lat[l][1], w[0]) << tarv::LakeCode[l];
    EXPECT_EQ(lat[l][2], w[1]) << tarv::LakeCode[l];
    EXPECT_EQ(lon[l][1], w[2]) << tarv::LakeCode[l];
    EXPECT_EQ(lon[l][2], w[3]) << tarv::LakeCode[l];
  }
}

TEST(MkStnThread, BoxEdgesAreInside) {
  StationRun r;
  TMkStnThread t(
      r.info, [](const std::string&) {}, r.dialogs);
  struct Case {
    int lake;
    double lat, lon;
    bool inside;
  } cases[] = {
      {1, 45.0, -94.0, true},   {1, 51.5, -79.5, true},   {1, 44.99, -90.0, false},
      {1, 51.51, -90.0, false}, {1, 48.0, -94.01, false}, {1, 48.0, -79.49, false},
      {5, 41.0, -84.0, true},   {5, 44.5, -80.0, true},   {7, 46.0, -73.5, true},
      {7, 46.0, -73.49, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.InsideTheBox(c.lake, c.lat, c.lon), c.inside)
        << c.lake << " " << c.lat << " " << c.lon;
  }
}

TEST(MkStnThread, OldArchivesOfTheSelectedLakesAndModelsGoFirst) {
  StationRun r;
  writefile(r.tmp / "IN.MCC", onestation);  // one E station, in Superior's box only
  for (int l = 1; l <= 7; ++l) r.info.ProcessList[l] = {false, false};
  r.info.ProcessList[1] = {true, true};
  r.info.ProcessList[2] = {true, false};
  testsupport::writezip(r.stn("runsup.zip"), {{"OLD.STN", "x"}});  // found regardless of case
  testsupport::writezip(r.stn("EVPMIC.ZIP"), {{"OLD.STN", "x"}});
  testsupport::writezip(r.stn("RUNMIC.ZIP"), {{"OLD.STN", "x"}});  // model not selected: kept
  ASSERT_TRUE(r.go());
  EXPECT_EQ(zipnames(r.stn("EVPSUP.ZIP")), Names{"EU0123.STN"});
  EXPECT_FALSE(fs::exists(r.stn("runsup.zip")));  // an empty list makes none
  EXPECT_FALSE(fs::exists(r.stn("RUNSUP.ZIP")));
  EXPECT_FALSE(fs::exists(r.stn("EVPMIC.ZIP")));
  EXPECT_EQ(zipnames(r.stn("RUNMIC.ZIP")), Names{"OLD.STN"});
}

// The new archive replaces the old one, whatever the old one's case: none
// of the old entries stays, and no second archive of another spelling.
TEST(MkStnThread, ANewArchiveHoldsOnlyTheNewStations) {
  for (const char* old : {"EVPSUP.ZIP", "evpsup.zip"}) {
    StationRun r;
    writefile(r.tmp / "IN.MCC", onestation);  // one E station, in Superior's box only
    testsupport::writezip(r.stn(old), {{"OLD.STN", "x"}});
    ASSERT_TRUE(r.go()) << old;
    EXPECT_EQ(zipnames(r.stn("EVPSUP.ZIP")), Names{"EU0123.STN"}) << old;
    EXPECT_EQ(basin::paths::listfiles(r.tmp / "stn", "EVPSUP.ZIP"), Names{"EVPSUP.ZIP"}) << old;
  }
}

TEST(MkStnThread, ArchivesInTheLakeDirectories) {
  StationRun r;
  writefile(r.tmp / "IN.MCC", onestation);
  r.info.ZipInStnDir = false;
  r.info.ZipInLakeDir = true;
  r.info.Lake_Path[1] = tarv::CfgPath(r.info.Lake_Path[1].Text() + "/");
  ASSERT_TRUE(r.go());
  EXPECT_EQ(zipnames(r.tmp / "lakes" / "SUP" / "EVPSUP.ZIP"), Names{"EU0123.STN"});
  EXPECT_FALSE(fs::exists(r.stn("EVPSUP.ZIP")));
  EXPECT_FALSE(fs::exists(r.tmp / "lakes" / "MIC" / "EVPMIC.ZIP"));
}

TEST(MkStnThread, StopBetweenLakes) {
  StationRun r;
  testsupport::writemcc(r.tmp / "IN.MCC", testsupport::mccboxstations(pagestationboxes()));
  // 14 archives in all, the archives filling the bar from 70 to 95: lake 1
  // reports 70 and 71 (7 percent of the archives); stop while lake 1's
  // second archive is being built.
  bool archiving = false;
  r.onmessage = [&](const std::string& m) {
    if (m == "Sorting the station files by lake into archives...") archiving = true;
    if (archiving && m == "~%~71") r.terminated = true;
  };
  EXPECT_FALSE(r.go());
  EXPECT_EQ(r.sent.back(), "Execution aborted by user.");
  EXPECT_FALSE(zipnames(r.stn("EVPSUP.ZIP")).empty());
  EXPECT_FALSE(zipnames(r.stn("RUNSUP.ZIP")).empty());
  EXPECT_FALSE(fs::exists(r.stn("EVPMIC.ZIP")));
  EXPECT_FALSE(fs::exists(r.stn("RUNMIC.ZIP")));
}

TEST(MkStnThread, StopWhileSortingAndBeforeTheRun) {
  StationRun r;
  testsupport::writemcc(r.tmp / "IN.MCC", testsupport::mccboxstations(pagestationboxes()));
  // The first progress message of the sorting comes at the 16th name.
  bool sorting = false;
  r.onmessage = [&](const std::string& m) {
    if (m == "~B~Sorting station files for archiving") sorting = true;
    if (sorting && m.starts_with("~%~") && m != "~%~000") r.terminated = true;
  };
  EXPECT_FALSE(r.go());
  EXPECT_EQ(r.sent.back(), "Execution aborted by user.");
  const auto it = std::find(r.sent.begin(), r.sent.end(), "~B~Sorting station files for archiving");
  ASSERT_NE(it, r.sent.end());
  // The sorting fills the bar from 45 to 70: 15 of 34 names at 45 + 44 / 4.
  EXPECT_EQ(*(it + 1), "~%~" + std::to_string(45 + (15 * 100 / 34) * 25 / 100));
  EXPECT_EQ(r.stationfiles().size(), 34u);
  EXPECT_EQ(basin::paths::listfiles(r.tmp / "stn", "*.ZIP"), Names{});

  StationRun early;
  early.terminated = true;
  EXPECT_FALSE(early.go());
  EXPECT_EQ(early.sent, Names{"Execution aborted by user."});
}

TEST(MkStnThread, MccSourceFailures) {
  StationRun missing;
  EXPECT_FALSE(missing.go());
  EXPECT_EQ(missing.sent, (Names{"Processing MCC-format file...",
                                 "~!~The input file you specified does not exist!"}));

  StationRun nodollar;
  writefile(nodollar.tmp / "IN.MCC", "no station here\r\n");
  EXPECT_FALSE(nodollar.go());
  EXPECT_EQ(nodollar.sent.back(), "The input file yielded no station files.");

  StationRun allskipped;  // read through, but nothing written
  writefile(allskipped.tmp / "IN.MCC", onestation);
  allskipped.info.DoEvapStns = false;
  EXPECT_FALSE(allskipped.go());
  EXPECT_EQ(Names(allskipped.sent.end() - 2, allskipped.sent.end()),
            (Names{"The input file yielded no station files.", "~B~Choose options and press Go."}));

  StationRun broken;  // a station file that cannot be written ends the run
  writefile(broken.tmp / "IN.MCC", onestation);
  fs::create_directory(broken.stn("EU0123.STN"));
  EXPECT_FALSE(broken.go());
  EXPECT_FALSE(broken.sawmessage("The input file yielded no station files."));

  // An input beside which no work file can be made (its folder read-only,
  // or full): the work file is named with the reason, the input is not
  // blamed, and no station file is written.
  StationRun noworkfile;
  noworkfile.info.EBFileText = tarv::CfgPath("/proc/version");
  EXPECT_FALSE(noworkfile.go());
  EXPECT_TRUE(noworkfile.sawmessage(
      "Error creating the work file /proc/TFSOUTPUT.INT beside the input file: No such file or directory"));
  EXPECT_FALSE(noworkfile.sawmessage("The input file yielded no station files."));
  EXPECT_EQ(noworkfile.stationfiles("stn"), Names{});
}

TEST(MkStnThread, ExistingFilesCopiedSortedAndDeleted) {
  StationRun r;
  r.info.FileSrc = TStationFileSrc::FSExistingFiles;
  r.info.DeleteStns = true;
  const std::string hdr = " U0123          46.50    -84.50   SAULT";
  writefile(r.tmp / "src" / "eu0123.stn", crlf({hdr, "  1  1 2000   1   2   3   4"}));
  writefile(r.tmp / "src" / "MU0124.STN", crlf({hdr, "  1  1 2000   1   2   3"}));
  writefile(r.tmp / "src" / "NOTES.TXT", "x");
  ASSERT_TRUE(r.go()) << r.sent.back();
  EXPECT_EQ(zipnames(r.stn("EVPSUP.ZIP")), Names{"EU0123.STN"});
  EXPECT_EQ(zipnames(r.stn("RUNSUP.ZIP")), Names{"MU0124.STN"});
  EXPECT_EQ(r.stationfiles("stn"), Names{});  // the copies are deleted after archiving
  EXPECT_EQ(r.stationfiles("src"), (Names{"eu0123.stn", "MU0124.STN"}));
  EXPECT_FALSE(fs::exists(r.stn("NOTES.TXT")));
  EXPECT_TRUE(r.dialogs.asked.empty());
}

TEST(MkStnThread, OnlyRunoffStationsLeaveEFilesAlone) {
  StationRun r;
  r.info.FileSrc = TStationFileSrc::FSExistingFiles;
  r.info.EBStnDirText = r.info.EBDestDirText;
  r.info.DoEvapStns = false;
  const std::string hdr = " U0123          46.50    -84.50   SAULT";
  writefile(r.stn("EU0123.STN"), crlf({hdr, "  1  1 2000   1   2   3   4"}));
  writefile(r.stn("MU0124.STN"), crlf({hdr, "  1  1 2000   1   2   3"}));
  ASSERT_TRUE(r.go());
  EXPECT_FALSE(fs::exists(r.stn("EVPSUP.ZIP")));
  EXPECT_EQ(zipnames(r.stn("RUNSUP.ZIP")), Names{"MU0124.STN"});
  EXPECT_EQ(r.stationfiles(), (Names{"EU0123.STN", "MU0124.STN"}));
}

TEST(MkStnThread, SameFolderWithDeletionAsksFirst) {
  const std::string question =
      "yesno: You've specified the station source directory and the\r"
      "station destination directory to be the same.  You've\r"
      "also specified that the station files are to be deleted\r"
      "after creating the archive file(s).  This will result in\r"
      "your original station files being deleted.  Is this what\r"
      "you want?";
  for (Answer a : {Answer::no, Answer::yes}) {
    StationRun r;
    r.info.FileSrc = TStationFileSrc::FSExistingFiles;
    r.info.DeleteStns = true;
    fs::create_symlink(r.tmp / "stn", r.tmp / "alias");  // the same folder under another name
    r.info.EBStnDirText = tarv::CfgPath((r.tmp / "alias").string());
    r.dialogs.answer = a;
    writefile(r.stn("MU0124.STN"),
              crlf({" U0124          46.50    -84.50   SAULT", "  1  1 2000   1   2   3"}));
    EXPECT_EQ(r.go(), a == Answer::yes);
    EXPECT_EQ(r.dialogs.asked, Names{question});
    EXPECT_EQ(fs::exists(r.stn("RUNSUP.ZIP")), a == Answer::yes);
    EXPECT_EQ(fs::exists(r.stn("MU0124.STN")), a == Answer::no);
  }
}

// A copy that fails names the file it could not write and why, then the
// dialog: a destination that is not there, a file-size limit (as a full
// disk) that the station file passes.
TEST(MkStnThread, CopyFailureGoesThroughTheDialogs) {
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "file-size limit" : "no destination");
    StationRun r;
    r.info.FileSrc = TStationFileSrc::FSExistingFiles;
    const fs::path dest = limited ? r.tmp / "stn" : r.tmp / "none";
    r.info.EBDestDirText = tarv::CfgPath(dest.string());
    std::string big = "x\r\n";
    if (limited) big.resize(64 << 10, 'x');
    writefile(r.tmp / "src" / "MU0124.STN", big);
    bool went = true;
    {
      const testsupport::DiskFull full(16 << 10);
      went = r.go();
    }
    EXPECT_FALSE(went);
    EXPECT_TRUE(r.sawmessage("Error while copying station files: cannot write " + (dest / "MU0124.STN").string() +
                             (limited ? ": File too large" : ": No such file or directory")))
        << testing::PrintToString(r.sent);
    EXPECT_EQ(r.dialogs.asked, Names{"error: Error while attempting to copy station files from\r" +
                                     (r.tmp / "src").string() + "/ to " + dest.string() + "/"});
  }
}

TEST(MkStnThread, UnreadableHeaderEndsTheRunAndKeepsTheOldArchives) {
  StationRun r;
  r.info.FileSrc = TStationFileSrc::FSExistingFiles;
  writefile(r.tmp / "src" / "mxbad.stn", crlf({" XBAD           4x.50    -84.50   BAD"}));
  writefile(r.tmp / "src" / "MSHIP.STN", crlf({" SHIP  no position read"}));  // type S: not read
  testsupport::writezip(r.stn("RUNSUP.ZIP"), {{"OLD.STN", "x"}});
  testsupport::writezip(r.stn("runmic.zip"), {{"OLD.STN", "x"}});
  EXPECT_FALSE(r.go());
  EXPECT_EQ(r.sent.back(), "Error reading header info from file MXBAD.STN");
  EXPECT_EQ(zipnames(r.stn("RUNSUP.ZIP")), Names{"OLD.STN"});
  EXPECT_EQ(zipnames(r.stn("runmic.zip")), Names{"OLD.STN"});

  // A header longer than one made from MCC input can be (a name of 8 MB
  // without a line end) is not read whole, and so not read.
  StationRun huge;
  huge.info.FileSrc = TStationFileSrc::FSExistingFiles;
  writefile(huge.tmp / "src" / "MXLONG.STN", " XLONG          46.50    -84.50   " + std::string(8 << 20, 'N'));
  EXPECT_FALSE(huge.go());
  EXPECT_EQ(huge.sent.back(), "Error reading header info from file MXLONG.STN");

  StationRun empty;
  empty.info.FileSrc = TStationFileSrc::FSExistingFiles;
  EXPECT_FALSE(empty.go());
  EXPECT_EQ(Names(empty.sent.end() - 2, empty.sent.end()),
            (Names{"There were no station files to process.", "~B~Choose options and press Go."}));
}

// A station the archive refuses, followed by one it takes: the archive is
// not written, the run fails, and the old archive stays as it was.
TEST(MkStnThread, AStationTheArchiveRefusesFailsTheRunAndKeepsTheOldArchive) {
  StationRun r;
  r.info.FileSrc = TStationFileSrc::FSExistingFiles;
  const std::string hdr = " U0123          46.50    -84.50   SAULT";
  writefile(r.tmp / "src" / "EA\xE2\x80\xAE" "1.STN", crlf({hdr, "  1  1 2000   1   2   3   4"}));
  writefile(r.tmp / "src" / "EU0123.STN", crlf({hdr, "  1  1 2000   1   2   3   4"}));
  testsupport::writezip(r.stn("EVPSUP.ZIP"), {{"OLD.STN", "x"}});
  EXPECT_FALSE(r.go());
  // The system's line, then the archive's reason.
  EXPECT_EQ(Names(r.sent.end() - 2, r.sent.end()),
            (Names{"ERROR!! Problem while trying to add station file to " + r.stn("EVPSUP.ZIP").string(),
                   "entry name not allowed: \"EA\xE2\x80\xAE" "1.STN\""}));
  EXPECT_EQ(zipnames(r.stn("EVPSUP.ZIP")), Names{"OLD.STN"});
}

// Only regular files are station files: a link planted among them is
// neither copied nor archived, whichever folder is listed, and copies and
// archives never give others more access than their source.
TEST(MkStnThread, LinksAreNoStationFilesAndCopiesKeepTheirSourcesBits) {
  const std::string hdr = " U0124          46.50    -84.50   SAULT";
  for (const bool samefolder : {false, true}) {
    StationRun r;
    r.info.FileSrc = TStationFileSrc::FSExistingFiles;
    if (samefolder) r.info.EBDestDirText = r.info.EBStnDirText;
    writefile(r.tmp / "PRIVATE", crlf({hdr, "secret"}));
    fs::permissions(r.tmp / "PRIVATE", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(r.tmp / "PRIVATE", r.tmp / "src" / "MSLEAK.STN");
    writefile(r.tmp / "src" / "MU0124.STN", crlf({hdr, "  1  1 2000   1   2   3"}));
    fs::permissions(r.tmp / "src" / "MU0124.STN", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(r.go()) << r.sent.back();
    const fs::path dest = r.tmp / (samefolder ? "src" : "stn");
    EXPECT_EQ(zipnames(dest / "RUNSUP.ZIP"), Names{"MU0124.STN"});
    for (int l = 2; l <= 7; ++l) {  // MSLEAK.STN (type S) would be in every lake's archive
      const Names names = zipnames(dest / ("RUN" + std::string(tarv::LakeCode[l]) + ".ZIP"));
      EXPECT_EQ(std::find(names.begin(), names.end(), "MSLEAK.STN"), names.end()) << l;
    }
    EXPECT_TRUE(r.sawmessage("Skipped " + (r.tmp / "src" / "MSLEAK.STN").string() +
                             ": only regular files are station files."));
    if (!samefolder) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(r.stn("MSLEAK.STN"))));
      EXPECT_EQ(fs::status(r.stn("MU0124.STN")).permissions(),
                fs::perms::owner_read | fs::perms::owner_write);
    }
    // Nor is the archive of a private station file more open than it.
    EXPECT_EQ(fs::status(dest / "RUNSUP.ZIP").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
}

// Existing station files with "clear destination" set, the destination
// naming the source folder in another spelling: the source is not cleared.
TEST(MkStnThread, TheSourceFolderIsNeverCleared) {
  for (const std::string suffix : {"/", "\\", "alias", "alias/"}) {
    StationRun r;
    r.info.FileSrc = TStationFileSrc::FSExistingFiles;
    r.info.ClearDestDir = true;
    fs::create_directory_symlink(r.tmp / "src", r.tmp / "alias");
    r.info.EBDestDirText = tarv::CfgPath(suffix.starts_with("alias") ? (r.tmp / suffix).string()
                                                       : (r.tmp / "src").string() + suffix);
    writefile(r.tmp / "src" / "MU0124.STN",
              crlf({" U0124          46.50    -84.50   SAULT", "  1  1 2000   1   2   3"}));
    ASSERT_TRUE(r.go()) << suffix << ": " << r.sent.back();
    EXPECT_EQ(r.stationfiles("src"), Names{"MU0124.STN"}) << suffix;
    EXPECT_EQ(zipnames(r.tmp / "src" / "RUNSUP.ZIP"), Names{"MU0124.STN"}) << suffix;
    EXPECT_FALSE(r.sawmessage("Clearing station file destination directory...")) << suffix;
  }
}

TEST(MkStnThread, ClearDestinationFirst) {
  StationRun r;
  writefile(r.tmp / "IN.MCC", onestation);
  r.info.ClearDestDir = true;
  writefile(r.stn("mx9999.stn"),
            crlf({" X9999          46.50    -84.50   OLD", "  1  1 2000   1   2   3"}));
  writefile(r.stn("KEEP.TXT"), "x");
  ASSERT_TRUE(r.go());
  EXPECT_EQ(r.stationfiles(), Names{"EU0123.STN"});
  EXPECT_TRUE(fs::exists(r.stn("KEEP.TXT")));
  EXPECT_TRUE(r.sawmessage("Clearing station file destination directory..."));
}

TEST(MkStnThread, NoDestinationEndsTheRunBeforeAnyFile) {
  for (const TStationFileSrc src : {TStationFileSrc::FSMCCFile, TStationFileSrc::FSExistingFiles}) {
    StationRun r;
    writefile(r.tmp / "IN.MCC", onestation);
    writefile(r.tmp / "src" / "MU0124.STN", crlf({" U0124          46.50    -84.50   SAULT", "  1  1 2000   1   2   3"}));
    r.info.FileSrc = src;
    r.info.ClearDestDir = true;
    r.info.DeleteStns = true;
    r.info.EBDestDirText = tarv::CfgPath(" ");
    EXPECT_FALSE(r.go());
    EXPECT_EQ(r.sent, Names{"~!~No destination directory for the station files."});
    EXPECT_TRUE(fs::exists(r.tmp / "src" / "MU0124.STN"));
  }
}

TEST(MkStnThread, FtpSourceWithoutADownloadEndsTheRun) {
  StationRun r;
  r.info.FileSrc = TStationFileSrc::FSFTP;
  EXPECT_FALSE(r.go());
  EXPECT_EQ(r.sent,
            (Names{"Retrieving file(s) via FTP...", "Invalid information for FTP connection"}));

  // With a download, its save-as file is converted.
  StationRun d;
  d.info.FileSrc = TStationFileSrc::FSFTP;
  d.info.FtpInfo.SaveAs = tarv::CfgPath((d.tmp / "FTP.DAT").string());
  TMkStnThread t(
      d.info, [&d](const std::string& m) { d.sent.push_back(m); }, d.dialogs, nullptr,
      [&d](const TMakeStnInfo& info, const tarv::StatusSender&, const tarv::StopRequested&) {
        writefile(info.FtpInfo.SaveAs.Path(), onestation + "\r\n");
        return true;
      });
  t.Execute(d.terminated);
  EXPECT_TRUE(t.ReturnFlag());
  EXPECT_EQ(zipnames(d.stn("EVPSUP.ZIP")), Names{"EU0123.STN"});
}

// The worker as the station page runs it: on a worker thread, its messages
// through a status window to the GUI thread, its question asked there, and
// a stop pressed on the GUI thread between two lakes.
namespace {

struct GuiDialogs final : public tarv::Dialogs {
  tarv::GuiThread& gui;
  Names asked;
  explicit GuiDialogs(tarv::GuiThread& g) : gui(g) {}
  void tell(tarv::Notice, std::string_view t) override { asked.emplace_back(t); }
  Answer ask(tarv::Question kind, std::string_view t, Answer dflt) override {
    if (kind != tarv::Question::yesno) return dflt;
    EXPECT_TRUE(gui.isguithread());
    asked.emplace_back(t);
    return Answer::yes;
  }
  std::optional<std::string> pick(tarv::Picker, const tarv::FileRequest&) override { return {}; }
};

}  // namespace

TEST(MkStnThread, RunsOnAWorkerAndStopsFromTheGuiThread) {
  for (bool stop : {false, true}) {
    StationRun r;
    r.info.FileSrc = TStationFileSrc::FSExistingFiles;
    r.info.EBStnDirText = r.info.EBDestDirText;
    r.info.DeleteStns = true;
    // Station files of the box stations, made beforehand.
    testsupport::writemcc(r.tmp / "IN.MCC", testsupport::mccboxstations(pagestationboxes()));
    tarv::StationFileJob job{r.tmp / "IN.MCC", (r.tmp / "stn").string(), true, true};
    ASSERT_EQ(tarv::CreateStationFiles(
                  job, [](const std::string&) {}, [] { return false; }),
              tarv::ConversionResult::Done);

    tarv::EventQueue gui;
    GuiDialogs dialogs(gui);
    tarv::Worker worker(gui);
    Names received;
    bool archiving = false;
    tarv::StatusWindow box(gui, dialogs, [&](const std::string& m) {
      received.push_back(m);
      if (m == "Sorting the station files by lake into archives...") archiving = true;
      if (stop && archiving && m == "~%~73") worker.terminate();  // lake 2 under way (14 percent)
    });
    const int32_t h = box.handle();
    TMkStnThread t(
        r.info, [h](const std::string& m) { tarv::SendMemoMessage(h, m); }, dialogs, &gui);
    bool ended = false;
    ASSERT_TRUE(worker.start([&t](const std::atomic<bool>& terminated) { t.Execute(terminated); },
                             [&] { ended = true; }));
    gui.rununtil([&] { return ended; });

    EXPECT_EQ(dialogs.asked.size(), 1u);  // the same-folder question, answered Yes
    EXPECT_EQ(t.ReturnFlag(), !stop);
    // Deleting 34 names reports whole tens, in the bar's last part from 95
    // to 100: the last that moves it on is 60 percent, at 98.
    EXPECT_EQ(received.back(), stop ? "Execution aborted by user." : "~%~98");
    EXPECT_TRUE(fs::exists(r.stn("EVPMIC.ZIP")));
    EXPECT_EQ(fs::exists(r.stn("EVPHUR.ZIP")), !stop);
    EXPECT_EQ(r.stationfiles().empty(), !stop);  // deleted after archiving
  }
}
