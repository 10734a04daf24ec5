/*
 * Tests the FTP download, which fetches a semicolon-separated list of remote files, joins them
 * into one save-as file with CRLF line ends, and hands that file to the station-file run. A
 * table-driven fake client stands in for the server in the GetFileViaFTP tests and records every
 * login, mode and fetch call, so whole call sequences can be compared. The Download fixture ties
 * that fake to a temporary folder, a credential store, a message collector and a stop flag that is
 * read on each call. FtpStationRun drives the whole TMkStnThread through FtpDownloadSource,
 * against either the fake or a loopback FtpServer, and checks the station files and archives it
 * makes. Across the failure cases the same rules are checked: the old save-as file stays, no
 * download work file is left behind, and no password shows up in a sent message.
 */
#include "tarv/station/ftpdownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "basin/paths.h"
#include "stationboxes.h"
#include "testsupport/ftpserver.h"
#include "testsupport/inchild.h"
#include "testsupport/mccfiles.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"
#include "testsupport/zipfiles.h"

namespace fs = std::filesystem;
using tarv::FtpResult;
using tarv::TCredentialStore;
using tarv::TMakeStnInfo;
using tarv::TMkStnThread;
using tarv::TStationFileSrc;
using testsupport::MccStation;
using testsupport::readfile;
using testsupport::readlines;
using testsupport::TempDir;
using testsupport::writefile;
using testsupport::zipnames;
using Names = std::vector<std::string>;

namespace {

// A client that serves files from a table and records what it was asked.
class FakeFtp final : public tarv::FtpClient {
 public:
  // Looked up by exact name in Get; a name that is not in the table fails with FetchFailed.
  std::map<std::string, std::string> files;  // remote name -> contents
  bool loginok = true;
  bool asciiok = true;
  // Checked before the table, so a name that the table does serve can still be made to fail with
  // any result.
  std::string failon;                        // this name fails with failwith
  FtpResult failwith = FtpResult::FetchFailed;
  // Runs only after a file was written successfully; the stop test uses it to raise the stop flag
  // between two files.
  std::function<void()> afterget;            // after each file written
  // Entries in call order, such as "login host user password", "ascii" and "get NAME". It holds
  // the password, but it is the fake's own record and not a sent message.
  Names calls;

  bool SetLogin(const std::string& h, const std::string& u, const std::string& p) override {
    calls.push_back("login " + h + " " + u + " " + p);
    return loginok;
  }
  bool SetAscii() override {
    calls.push_back("ascii");
    return asciiok;
  }
  // The checks run in a fixed order: the forced failure, then the missing name, then the size
  // against left.Bytes, and only then the write. The stop request is ignored here, so a stop can
  // only take effect between calls.
  FtpResult Get(const std::string& name, const fs::path& local, const tarv::StopRequested&,
                const tarv::FtpLimits& left) override {
    calls.push_back("get " + name);
    last_ = name;
    if (name == failon) return failwith;
    const auto f = files.find(name);
    if (f == files.end()) return FtpResult::FetchFailed;
    if (f->second.size() > left.Bytes) return FtpResult::TooLarge;
    writefile(local, f->second);
    if (afterget) afterget();
    return FtpResult::Ok;
  }
  // Quotes the last name asked for; the failure tests expect this text as the run's final message.
  std::string LastError() const override { return "fake: \"" + last_ + "\" failed"; }

 private:
  std::string last_;
};

// A download over a temporary directory: the save-as file dl/SAVE.MCC holds
// "old" before the download, the password store lives in dl/cred.
struct Download {
  TempDir tmp;
  TMakeStnInfo info;
  FakeFtp ftp;
  // The store file is tmp/cred; nothing is written there unless a test saves the store.
  TCredentialStore store{tmp / "cred"};
  Names sent;
  bool stop = false;

  // SAVE.MCC starts as "old\r\n", so every failing case can check that the earlier download
  // survives. The list "ONE.MCC;;TWO.MCC;" has an empty inner piece and a trailing semicolon.
  Download() {
    fs::create_directory(tmp / "dl");
    writefile(saveas(), "old\r\n");
    info.FileSrc = TStationFileSrc::FSFTP;
    info.FtpInfo = {"Daily", "ftp.example.org", "forecast", "CfgPw", "ONE.MCC;;TWO.MCC;",
                    tarv::CfgPath(saveas().string()), 0};
    // ONE.MCC has a bare LF and no final line end; TWO.MCC already uses CRLF and contains an empty
    // line.
    ftp.files = {{"ONE.MCC", "a\nb"}, {"TWO.MCC", "c\r\n\r\nd\r\n"}};
  }
  fs::path saveas() const { return tmp / "dl" / "SAVE.MCC"; }
  tarv::FtpLimits limits = tarv::DefaultFtpLimits();
  // The stop lambda reads the flag on each call, so afterget can set it during the run.
  bool go() {
    return tarv::GetFileViaFTP(info, ftp, store, [this](const std::string& m) { sent.push_back(m); },
                               [this] { return stop; }, limits);
  }
  // Sorted so that comparisons do not depend on the order in which the directory is listed.
  Names dir() const {
    Names n;
    for (const auto& e : fs::directory_iterator(tmp / "dl")) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
  // A substring search over every sent message, so a password embedded in a longer line still
  // counts as a leak.
  bool leaks(const std::string& secret) const {
    return std::any_of(sent.begin(), sent.end(),
                       [&](const std::string& m) { return m.find(secret) != std::string::npos; });
  }
};

// Message kinds ride in a "~X~" prefix; "~%~" lines carry progress numbers.
const Names opening{"~B~Opening FTP connection", "Opening FTP connection"};
const Names retrieving{"~B~Retrieving files via FTP", "Retrieving files via FTP", "~%~000"};

Names concat(std::initializer_list<Names> parts) {
  Names all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace

// Only a trailing empty piece is dropped: "A;B;" gives two pieces, while ";A" and "A;;B" keep
// their empty pieces and spaces stay in place.
TEST(CnvFileList, PiecesAsTheyStand) {
  const struct {
    std::string in;
    Names out;
  } cases[] = {
      {"", {}},
      {"A.TXT", {"A.TXT"}},
      {"A;B", {"A", "B"}},
      {"A;;B", {"A", "", "B"}},
      {"A;B;", {"A", "B"}},
      {";A", {"", "A"}},
      {" A ; B", {" A ", " B"}},
      {"A;" + std::string(10000, 'x'), {"A", std::string(9999, 'x')}},
  };
  for (const auto& c : cases) EXPECT_EQ(tarv::CnvFileList(c.in), c.out) << c.in;
}

// The stored password is saved under "DAILY" for the entry "Daily", and the login line shows it is
// used in place of CfgPw.
TEST(GetFileViaFTP, FilesJoinedInOrderEveryLineKeptEmptyPiecesSkipped) {
  Download d;
  d.store.SetPassword("DAILY", "StorePw");
  // A work file named for a process that has already ended is removed, since dir() afterwards
  // lists only SAVE.MCC.
  writefile(basin::paths::newfilestem(d.tmp / "dl" / "SAVE.MCC", testsupport::endedprocess()) + "Ab3dE6g8",
            "left by a killed download");
  ASSERT_TRUE(d.go());
  // The empty piece in the list causes no fetch: only the two gets appear.
  EXPECT_EQ(d.ftp.calls, (Names{"login ftp.example.org forecast StorePw", "ascii", "get ONE.MCC",
                                "get TWO.MCC"}));
  // Each file's lines (the last one without a line end too) and an empty line.
  EXPECT_EQ(readfile(d.saveas()), "a\r\nb\r\n\r\nc\r\n\r\nd\r\n\r\n");
  // Each of the two files is worth 50: "~%~0" before the first fetch, 50 after ONE.MCC, and 100
  // after TWO.MCC.
  EXPECT_EQ(d.sent, concat({opening, retrieving,
                            {"~%~0", "~%~50", "~%~100", "~B~ ", "Finished retrieving data via FTP.",
                             "~%~000"}}));
  EXPECT_EQ(d.dir(), Names{"SAVE.MCC"});
  EXPECT_FALSE(d.leaks("StorePw"));

  // Without a stored password, the entry's own.
  Download o;
  // With the store empty, the login uses the entry's own password.
  o.info.FtpInfo.FileList = "TWO.MCC";
  ASSERT_TRUE(o.go());
  EXPECT_EQ(o.ftp.calls.front(), "login ftp.example.org forecast CfgPw");
  EXPECT_EQ(readfile(o.saveas()), "c\r\n\r\nd\r\n\r\n");
}

// Every line of a downloaded file ends in CRLF in the joined file, however
// long it is and wherever its line end falls in the pieces the file is read
// in (64 KiB): a carriage return ends a line only before a line feed or at
// the file's end.
TEST(GetFileViaFTP, LinesOfAnyLengthJoinedWithTheirLineEnds) {
  // 65535 bytes plus the carriage return make exactly 65536, so the CR is the last byte of the
  // first 64 KiB piece.
  const std::string piece(65535, 'p');  // a carriage return after it ends the first piece
  const struct {
    const char* what;
    std::string file, joined;
  } cases[] = {
      {"empty", "", ""},
      {"a lone carriage return", "\r", "\r\n"},
      {"carriage returns inside and last", "a\r\rb\nc\r", "a\r\rb\r\nc\r\n"},
      {"CRLF across two pieces", piece + "\r\nx", piece + "\r\nx\r\n"},
      {"a carriage return ending a piece, not a line", piece + "\ry\n", piece + "\ry\r\n"},
      {"one line of 3 MB without a line end", std::string(3 << 20, 'z'), std::string(3 << 20, 'z') + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Download d;
    d.info.FtpInfo.FileList = "ONE.MCC";
    d.ftp.files = {{"ONE.MCC", c.file}};
    ASSERT_TRUE(d.go());
    // Every joined file is followed by the empty line "\r\n" that comes after each file.
    EXPECT_TRUE(readfile(d.saveas()) == c.joined + "\r\n");
  }
}

TEST(GetFileViaFTP, FailuresEndTheRunWithTheirMessageAndKeepTheOldFile) {
  // "~%~50" before the error shows that ONE.MCC was fetched before TWO.MCC failed.
  const Names fetchfailed{"~%~0", "~%~50", "Error occurred while attempting to retrieve data.",
                          "fake: \"TWO.MCC\" failed"};
  const struct {
    const char* what;
    std::function<void(Download&)> set;
    Names tail;
  } cases[] = {
      {"login unusable", [](Download& d) { d.ftp.loginok = false; },
       {"Invalid information for FTP connection"}},
      {"ascii refused", [](Download& d) { d.ftp.asciiok = false; },
       {"Error occurred while attempting to set file type to ASCII."}},
      {"connect fails",
       [](Download& d) {
         d.ftp.failon = "ONE.MCC";
         d.ftp.failwith = FtpResult::ConnectFailed;
       },
       {"~%~0", "Unable to connect to the FTP server ftp.example.org.", "fake: \"ONE.MCC\" failed"}},
      {"login refused",
       [](Download& d) {
         d.ftp.failon = "ONE.MCC";
         d.ftp.failwith = FtpResult::LoginFailed;
       },
       {"~%~0", "The FTP server ftp.example.org refused the login of user forecast.",
        "fake: \"ONE.MCC\" failed"}},
      {"second file fails", [](Download& d) { d.ftp.failon = "TWO.MCC"; }, fetchfailed},
      {"second file missing", [](Download& d) { d.ftp.files.erase("TWO.MCC"); }, fetchfailed},
      {"save-as is a directory",
       [](Download& d) {
         fs::create_directory(d.tmp / "dl" / "DIR");
         // The save-as path names a directory, so fetching succeeds (progress reaches 100) and
         // only the final write fails.
         d.info.FtpInfo.SaveAs = tarv::CfgPath((d.tmp / "dl" / "DIR").string());
       },
       {"~%~0", "~%~50", "~%~100", "Error occurred while opening file for ftp transfer."}},
  };
  for (const auto& c : cases) {
    Download d;
    c.set(d);
    EXPECT_FALSE(d.go()) << c.what;
    // Asserted first so the iterator arithmetic on the next line stays in range.
    ASSERT_GE(d.sent.size(), c.tail.size()) << c.what;
    EXPECT_EQ(Names(d.sent.end() - static_cast<std::ptrdiff_t>(c.tail.size()), d.sent.end()), c.tail)
        << c.what;
    EXPECT_EQ(readfile(d.saveas()), "old\r\n") << c.what;
    // A failed run leaves no FtpTmpName work file beside the save-as file.
    EXPECT_FALSE(fs::exists(d.tmp / "dl" / tarv::FtpTmpName)) << c.what;
    EXPECT_FALSE(d.leaks("CfgPw")) << c.what;
  }
}

TEST(GetFileViaFTP, ListWithoutAFileIsRefusedBeforeAnythingIsTouched) {
  // None of these lists yields a nonempty piece, so the run is refused before the client is called
  // at all.
  for (const char* list : {"", ";", ";;"}) {
    Download d;
    d.info.FtpInfo.FileList = list;
    writefile(d.tmp / "dl" / tarv::FtpTmpName, "left");
    EXPECT_FALSE(d.go()) << list;
    EXPECT_EQ(d.sent, Names{"The FTP configuration Daily names no file to download."}) << list;
    EXPECT_TRUE(d.ftp.calls.empty()) << list;
    EXPECT_EQ(readfile(d.saveas()), "old\r\n") << list;
    // A work file that was already there before the run is left alone, because nothing is touched
    // before the refusal.
    EXPECT_EQ(d.dir(), (Names{std::string(tarv::FtpTmpName), "SAVE.MCC"})) << list;
  }
}

// The caps hold for the whole download: each file gets what the earlier
// ones left.
TEST(GetFileViaFTP, SizeCapCountsEveryFile) {
  Download d;
  // ONE.MCC uses 3 of the 9 bytes, leaving 6; TWO.MCC's 7 bytes do not fit, so the run stops at
  // TWO.MCC.
  d.limits.Bytes = 9;  // ONE.MCC has 3 bytes, TWO.MCC 7
  EXPECT_FALSE(d.go());
  EXPECT_EQ(d.sent.back(),
            "The download was stopped at TWO.MCC: the files to download hold more than 9 bytes.");
  EXPECT_EQ(readfile(d.saveas()), "old\r\n");
  EXPECT_EQ(d.dir(), Names{"SAVE.MCC"});

  Download t;
  // A zero time budget stops the run at the first file.
  t.limits.Time = std::chrono::milliseconds(0);
  EXPECT_FALSE(t.go());
  EXPECT_EQ(t.sent.back(), "The download was stopped at ONE.MCC: it took longer than 0 ms.");
  EXPECT_EQ(readfile(t.saveas()), "old\r\n");
}

TEST(GetFileViaFTP, StopBetweenFilesOrDuringOneEndsWithoutAMessage) {
  Download d;
  // The stop comes after ONE.MCC is written, so the last call is that get and no message follows
  // "~%~50".
  d.ftp.afterget = [&d] { d.stop = true; };
  EXPECT_FALSE(d.go());
  EXPECT_EQ(d.ftp.calls.back(), "get ONE.MCC");
  EXPECT_EQ(d.sent, concat({opening, retrieving, {"~%~0", "~%~50"}}));
  EXPECT_EQ(readfile(d.saveas()), "old\r\n");
  EXPECT_EQ(d.dir(), Names{"SAVE.MCC"});

  Download s;
  s.ftp.failon = "TWO.MCC";
  // The client itself reports Stopped during TWO.MCC; as with the flag, no error message is sent.
  s.ftp.failwith = FtpResult::Stopped;
  EXPECT_FALSE(s.go());
  EXPECT_EQ(s.sent.back(), "~%~50");
  EXPECT_EQ(readfile(s.saveas()), "old\r\n");

  Download b;
  // A stop that is already set lets only the opening messages through and makes no client call.
  b.stop = true;
  EXPECT_FALSE(b.go());
  EXPECT_EQ(b.sent, opening);
  EXPECT_TRUE(b.ftp.calls.empty());
}

// The port is optional: 1 to 65535, after a colon or after a bracketed IPv6 address. A bare "::1"
// counts as a host, and an empty or non-numeric port is refused.
TEST(FtpClientHost, PortGivenWithTheHost) {
  const struct {
    const char* host;
    bool ok;
  } cases[] = {
      {"ftp.example.org", true}, {"ftp.example.org:2121", true}, {"::1", true},
      {"[::1]:2121", true},      {"[::1]", true},                {"host:0", false},
      {"host:70000", false},     {"host:x", false},              {"host:", false},
      {"", false},               {"a b", false},                 {"[::1]x", false},
  };
  for (const auto& c : cases) {
    const auto client = tarv::NewFtpClient();
    EXPECT_EQ(client->SetLogin(c.host, "u", "pw"), c.ok) << c.host;
    if (!c.ok) {
      EXPECT_FALSE(client->LastError().empty()) << c.host;
      // A refused host leaves an error text that does not contain the password.
      EXPECT_EQ(client->LastError().find("pw"), std::string::npos) << c.host;
    }
  }
}

namespace {

// One station per downloaded file: an evaporation-model station whose file
// has Unix line ends and no line end after its last line, and a runoff-model
// station; both inside Superior's box only.
const MccStation evapstation{"0123", 49.0, 90.0, "NORTH", true, 3};
const MccStation runstation{"0456", 48.5, 89.0, "SOUTH", false, 2};

// Lines are joined with LF and get no line end after the last one.
std::string joinlf(const Names& lines) {
  std::string s;
  for (const auto& l : lines) s += (s.empty() ? "" : "\n") + l;
  return s;
}

// A station-file run of the FTP source into stn/, archives beside the files.
struct FtpStationRun {
  TempDir tmp;
  TMakeStnInfo info;
  tarv::FtpLimits limits = tarv::DefaultFtpLimits();
  Names sent;
  // Atomic because Execute reads it as the run's stop flag.
  std::atomic<bool> terminated{false};

  FtpStationRun() {
    fs::create_directory(tmp / "stn");
    fs::create_directory(tmp / "dl");
    preparestationrun(info, tmp.path());
    info.FileSrc = TStationFileSrc::FSFTP;
    info.FtpInfo = {"Daily", "ftp.example.org", "forecast", "", "ONE.MCC;TWO.MCC;",
                    tarv::CfgPath((tmp / "dl" / "SAVE.MCC").string()), 0};
    info.EBDestDirText = tarv::CfgPath((tmp / "stn").string());
    info.ZipInStnDir = true;
    info.DoEvapStns = info.DoRunStns = true;
  }
  bool go() {
    // Every question takes its default answer and no file is ever picked, so the run never waits
    // on a user.
    struct NoDialogs final : tarv::Dialogs {
      void tell(tarv::Notice, std::string_view) override {}
      tarv::Answer ask(tarv::Question, std::string_view, tarv::Answer d) override { return d; }
      std::optional<std::string> pick(tarv::Picker, const tarv::FileRequest&) override { return {}; }
    } dialogs;
    TMkStnThread t(info, [this](const std::string& m) { sent.push_back(m); }, dialogs, nullptr,
                   tarv::FtpDownloadSource(tmp / "cred", limits));
    t.Execute(terminated);
    return t.ReturnFlag();
  }
  // The two files of the entry served by fake: ONE.MCC (the evaporation
  // station, its last line without a line end) and TWO.MCC (the runoff
  // station).
  void servefake(FakeFtp& fake) {
    // info keeps a pointer to fake, so fake must outlive go().
    fake.files = {{"ONE.MCC", joinlf(testsupport::mcclines(evapstation))},
                  {"TWO.MCC", testsupport::mccinput({runstation})}};
    info.FtpComponent = &fake;
  }
  bool leaks(const std::string& secret) const {
    return std::any_of(sent.begin(), sent.end(),
                       [&](const std::string& m) { return m.find(secret) != std::string::npos; });
  }
  // The station files made, and the last line of each.
  void expectstations() const {
    // The E and M prefixes show which model each station went to; the line counts and last lines
    // show that both files arrived whole.
    EXPECT_EQ(basin::paths::listfiles(tmp / "stn", "*.STN"), (Names{"EU0123.STN", "MU0456.STN"}));
    const Names e = readlines(tmp / "stn" / "EU0123.STN");
    const Names m = readlines(tmp / "stn" / "MU0456.STN");
    ASSERT_EQ(e.size(), 4u);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(e.back(), testsupport::mcclines(evapstation).back());
    EXPECT_EQ(m.back(), testsupport::mcclines(runstation).back());
    EXPECT_EQ(zipnames(tmp / "stn" / "EVPSUP.ZIP"), Names{"EU0123.STN"});
    EXPECT_EQ(zipnames(tmp / "stn" / "RUNSUP.ZIP"), Names{"MU0456.STN"});
  }
};

}  // namespace

// A password file that others may read is refused: the download says why
// and how to mend it, and stops before any login (the entry's own password
// is empty here) or file is touched.
TEST(FtpStationRun, RefusedPasswordFileStopsTheDownloadBeforeTheLogin) {
  FtpStationRun r;
  FakeFtp ftp;
  r.servefake(ftp);
  const fs::path cred = r.tmp / "cred";
  writefile(cred, "Daily=Secret4711\n");
  // Group and others may read the file, which is why its passwords are refused.
  fs::permissions(cred, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  writefile(r.info.FtpInfo.SaveAs.Path(), "old\r\n");
  EXPECT_FALSE(r.go());
  EXPECT_EQ(ftp.calls, Names{});
  const auto said = [&r](const std::string& line) {
    return std::find(r.sent.begin(), r.sent.end(), line) != r.sent.end();
  };
  EXPECT_TRUE(said("The FTP password file " + cred.string() +
                   " may be read or written by other users, so its passwords were not used."))
      << testing::PrintToString(r.sent);
  EXPECT_TRUE(said("Make it private with: chmod 600 " + cred.string()));
  // The run ends with FtpNotStarted, and the login list stays empty.
  EXPECT_EQ(r.sent.back(), std::string(tarv::FtpNotStarted));
  EXPECT_FALSE(said("Error reading the FTP password file " + cred.string()));
  EXPECT_FALSE(said("Opening FTP connection"));
  EXPECT_FALSE(r.leaks("Secret4711"));
  EXPECT_EQ(readfile(r.info.FtpInfo.SaveAs.Text()), "old\r\n");
  EXPECT_TRUE(basin::paths::listfiles(r.tmp / "stn", "*.STN").empty());
}

TEST(FtpStationRun, DownloadedFilesAreJoinedAndConverted) {
  FtpStationRun r;
  FakeFtp ftp;
  r.servefake(ftp);
  ASSERT_TRUE(r.go());
  r.expectstations();
}

TEST(FtpStationRun, LoopbackServer) {
  FtpStationRun r;
  // Holds '=', ';' and a space; a successful login with it shows the store keeps it whole.
  const std::string password = "Lake=Pw;7 x";
  fs::create_directory(r.tmp / "srv");
  writefile(r.tmp / "srv" / "ONE.MCC", joinlf(testsupport::mcclines(evapstation)));
  writefile(r.tmp / "srv" / "TWO.MCC", testsupport::mccinput({runstation}));
  testsupport::FtpServer server(r.tmp / "srv", "forecast", password);
  // The test is skipped where no FTP server program is available.
  if (server.missing()) GTEST_SKIP() << server.why();
  ASSERT_TRUE(server.running()) << server.why();

  r.info.FtpInfo.HostName = "127.0.0.1:" + std::to_string(server.port());
  {
    TCredentialStore store(r.tmp / "cred");
    // Saved under "daily" for the entry "Daily"; the successful login shows the lookup ignores
    // case.
    store.SetPassword("daily", password);
    ASSERT_TRUE(store.Save());
  }
  ASSERT_TRUE(r.go());
  r.expectstations();
  EXPECT_FALSE(r.leaks(password));
  // Both files whole, one after the other, each followed by an empty line.
  EXPECT_EQ(readfile(r.info.FtpInfo.SaveAs.Text()),
            testsupport::mccinput({evapstation}) + "\r\n" + testsupport::mccinput({runstation}) + "\r\n");

  // A wrong password, and none (an entry without a stored password logs in
  // with ""): the login message in time, the run fails, the save-as file
  // stays. Each in a child with a bound on its time and memory.
  if (const std::string why = testsupport::unboundable(std::size_t{512} << 20); !why.empty()) GTEST_SKIP() << why;
  for (const std::string wrong : {"WrongPw4711", ""}) {
    SCOPED_TRACE(wrong);
    FtpStationRun w;
    w.info.FtpInfo.HostName = r.info.FtpInfo.HostName;
    w.info.FtpInfo.Password = wrong;  // no stored password: the entry's own
    writefile(w.info.FtpInfo.SaveAs.Path(), "old\r\n");
    // The child returns one string, so "failed" alone means the run failed, the refusal was sent,
    // and nothing leaked.
    const testsupport::ChildOutcome o = testsupport::inchild(
        [&] {
          std::string seen = w.go() ? "went" : "failed";
          if (std::find(w.sent.begin(), w.sent.end(),
                        "The FTP server " + w.info.FtpInfo.HostName + " refused the login of user forecast.") ==
              w.sent.end()) {
            seen += ", no refusal";
          }
          if (!wrong.empty() && w.leaks(wrong)) seen += ", leaks";
          return seen;
        },
        std::size_t{512} << 20, 30);
    EXPECT_EQ(o.text, "failed");
    EXPECT_EQ(readfile(w.info.FtpInfo.SaveAs.Text()), "old\r\n");
    EXPECT_TRUE(basin::paths::listfiles(w.tmp / "stn", "*.STN").empty());
  }
}

// Downloads that fail: the run ends with the download's message, and the
// save-as file of the last run (a whole station) is neither converted nor
// archived, nor replaced; nothing of the download is left beside it.
TEST(FtpStationRun, FailedDownloadConvertsNothing) {
  using namespace std::chrono_literals;
  const struct {
    const char* files;
    tarv::FtpLimits limits;
    const char* said;
  } cases[] = {
      {"ONE.MCC;ENDLESS.MCC", {1 << 20, 30min},
       "The download was stopped at ENDLESS.MCC: the files to download hold more than 1 MB."},
      {"DRIP.MCC", {256 << 20, 1500ms}, "The download was stopped at DRIP.MCC: it took longer than 1500 ms."},
      {"ONE.MCC;LOST.MCC", tarv::DefaultFtpLimits(), "Error occurred while attempting to retrieve data."},
      {"ONE.MCC;MISSING.MCC", tarv::DefaultFtpLimits(), "Error occurred while attempting to retrieve data."},
      {";", tarv::DefaultFtpLimits(), "The FTP configuration Daily names no file to download."},
  };
  // A whole runoff station, so a conversion of this old file would leave station files in stn/,
  // and the test expects none.
  const std::string old = testsupport::mccinput({runstation});
  for (const auto& c : cases) {
    FtpStationRun r;
    fs::create_directory(r.tmp / "srv");
    writefile(r.tmp / "srv" / "ONE.MCC", testsupport::mccinput({evapstation}));
    testsupport::FtpServer server(r.tmp / "srv", "forecast", "pw");
    if (server.missing()) GTEST_SKIP() << server.why();
    ASSERT_TRUE(server.running()) << server.why();
    r.info.FtpInfo.HostName = "127.0.0.1:" + std::to_string(server.port());
    r.info.FtpInfo.Password = "pw";
    r.info.FtpInfo.FileList = c.files;
    r.limits = c.limits;
    // The save-as file starts with the earlier download, so any change to it would show that the
    // failed download replaced it.
    writefile(r.info.FtpInfo.SaveAs.Path(), old);
    EXPECT_FALSE(r.go()) << c.files;
    EXPECT_NE(std::find(r.sent.begin(), r.sent.end(), c.said), r.sent.end()) << c.files;
    // "Creating new station files..." is never sent, so the conversion did not start.
    EXPECT_EQ(std::find(r.sent.begin(), r.sent.end(), "Creating new station files..."), r.sent.end())
        << c.files;
    EXPECT_EQ(readfile(r.info.FtpInfo.SaveAs.Text()), old) << c.files;
    // Only SAVE.MCC is left in dl/, meaning no work file of the failed download remains.
    EXPECT_EQ(testsupport::entrynames(r.tmp / "dl"), Names{"SAVE.MCC"}) << c.files;
    EXPECT_EQ(testsupport::entrynames(r.tmp / "stn"), Names{}) << c.files;
  }
}
