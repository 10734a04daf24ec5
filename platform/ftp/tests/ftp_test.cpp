/*
 * Tests the FTP client's name checks and encoding, its server-setting checks, and its fetches,
 * first against a closed loopback port and then against a real loopback FtpServer from
 * testsupport. The fetch tests hold the same rules throughout. A failed or cancelled fetch returns
 * false and sets one Status. The local target keeps its old content. No extra entry is left in its
 * directory. The message never contains the password. Bounds on size, time and silence end fetches
 * that would otherwise run forever.
 */
#include "ftp/ftp.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/ftpserver.h"
#include "testsupport/inchild.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using ftp::Client;
using ftp::Status;
using testsupport::FtpServer;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;

namespace {

constexpr const char* user = "forecast";
constexpr const char* password = "Pw=8;q x";

// A port of 127.0.0.1 on which nobody listens.
std::uint16_t closedport() {
  // Because sin_port stays zero from the value-initialization, bind gets a free ephemeral port
  // from the kernel. getsockname reads that port back, and close leaves it with no listener, so a
  // connect to it is refused unless another process takes the port in between.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

using testsupport::entrynames;

}  // namespace

// The cases show that only letters, digits and '-', '_', '.' and '~' pass unchanged. '/' is
// encoded too, so a path travels as a single name. '%' itself becomes %25, and UTF-8 bytes are
// encoded one by one in uppercase hex.
TEST(FtpNames, PercentEncodingKeepsOnlyUnreservedBytes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"DATA.TXT", "DATA.TXT"},
      {"a-b_c.d~e", "a-b_c.d~e"},
      {"pub/mcc data.txt", "pub%2Fmcc%20data.txt"},
      {"/abs/F", "%2Fabs%2FF"},
      {"50%;x?#@:", "50%25%3Bx%3F%23%40%3A"},
      {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
  };
  for (const auto& c : cases) EXPECT_EQ(ftp::percentencode(c.in), c.out) << c.in;
}

TEST(FtpNames, ControlCharactersAndEmptyNamesAreRefused) {
  // Each bad name is empty or holds a control byte: CR LF, tab, NUL or DEL. The NUL case uses the
  // length-5 constructor because a plain literal would end at the NUL.
  for (const std::string& bad : {std::string(), std::string("a\r\nDELE b"), std::string("x\ty"),
                                std::string("nul\0x", 5), std::string("del\x7F")}) {
    EXPECT_FALSE(ftp::isremotename(bad));
  }
  // Spaces, ';' and '/' are accepted, so only control bytes and the empty name are refused.
  EXPECT_TRUE(ftp::isremotename("pub/MCC DATA;1.TXT"));

  // Refused before any connection: the port below has no server.
  TempDir tmp;
  Client c;
  // The closed port makes any connection attempt end in connectfailed, so getting badname proves
  // the name check comes before connecting.
  ASSERT_TRUE(c.setserver({"127.0.0.1", closedport(), user, password}));
  EXPECT_FALSE(c.fetch("a\r\nDELE b", tmp / "OUT"));
  EXPECT_EQ(c.status(), Status::badname);
  EXPECT_TRUE(entrynames(tmp.path()).empty());
}

TEST(FtpServerSettings, HostsPortsAndLoginsThatCannotBeSentAreRefused) {
  // Accepted hosts include a bare and a bracketed IPv6 literal. Hosts that are empty or contain
  // '@', '/', a space or an embedded ":port" are refused, as are port 0 and CR or LF in the user
  // or password.
  const struct {
    ftp::Server server;
    bool ok;
  } cases[] = {
      {{"ftp.example.org", 21, "u", "Secret1"}, true},
      {{"127.0.0.1", 2121, "", ""}, true},
      {{"::1", 21, "u", "Secret1"}, true},
      {{"[fe80::1]", 21, "u", "Secret1"}, true},
      {{"", 21, "u", "Secret1"}, false},
      {{"user@evil", 21, "u", "Secret1"}, false},
      {{"host/path", 21, "u", "Secret1"}, false},
      {{"host name", 21, "u", "Secret1"}, false},
      {{"host:21", 21, "u", "Secret1"}, false},
      {{"host", 0, "u", "Secret1"}, false},
      {{"host", 21, "u\r\nPASS x", "Secret1"}, false},
      {{"host", 21, "u", "Secret1\nQUIT"}, false},
  };
  for (const auto& c : cases) {
    Client client;
    EXPECT_EQ(client.setserver(c.server), c.ok) << c.server.host << " " << c.server.user;
    if (!c.ok) {
      EXPECT_EQ(client.status(), Status::badserver);
      // Even the refusal message must not repeat the password it rejected.
      EXPECT_EQ(client.message().find(c.server.password), std::string::npos);
      // No server kept: nothing can be fetched.
      EXPECT_FALSE(client.fetch("X", "/nonexistent/X"));
      EXPECT_EQ(client.status(), Status::badserver);
    }
  }
}

TEST(FtpFetch, ConnectionRefusedIsAConnectFailureAndWritesNothing) {
  TempDir tmp;
  writefile("OLD.TXT", "old\r\n");
  Client c;
  ASSERT_TRUE(c.setserver({"127.0.0.1", closedport(), user, password}));
  EXPECT_FALSE(c.fetch("DATA.TXT", tmp / "OLD.TXT"));
  EXPECT_EQ(c.status(), Status::connectfailed);
  // The message names the host it could not reach but not the password.
  EXPECT_NE(c.message().find("127.0.0.1"), std::string::npos);
  EXPECT_EQ(c.message().find(password), std::string::npos);
  EXPECT_EQ(readfile("OLD.TXT"), "old\r\n");
  EXPECT_EQ(entrynames(tmp.path()), std::vector<std::string>{"OLD.TXT"});
}

// Against a real server on loopback.
class FtpLoopback : public ::testing::Test {
 protected:
  // DATA.TXT mixes an LF line, a CRLF line and a last line with no end. The pub file's name holds
  // a space, '%', ';' and '#', so it is only reachable through percent encoding.
  void SetUp() override {
    fs::create_directories(root / "pub");
    // The ASCII transfer carries CRLF on the wire and delivers the local
    // (Unix) line ends.
    writefile(root / "DATA.TXT", "line one\nline two\r\nlast line without end");
    writefile(root / "pub" / "mcc 50%;#.txt", "encoded name\n");
    writefile(root / "EMPTY.TXT", "");
    server = std::make_unique<FtpServer>(root, user, password);
    // A missing FTP server program skips the test, while a server that fails to start fails it.
    if (server->missing()) GTEST_SKIP() << server->why();
    ASSERT_TRUE(server->running()) << server->why();
  }

  // The password defaults to the correct one; other tests pass a wrong or empty one.
  ftp::Server login(std::string pw = password) const {
    return {"127.0.0.1", server->port(), user, std::move(pw)};
  }

  TempDir tmp;
  // root and out are built from tmp, which works because tmp is declared first and members
  // initialize in declaration order.
  fs::path root = tmp / "srv";
  fs::path out = tmp / "out";
  std::unique_ptr<FtpServer> server;
};

TEST_F(FtpLoopback, FilesArriveInAsciiModeUnderTheirExactNames) {
  fs::create_directory(out);
  Client c;
  ASSERT_TRUE(c.setserver(login()));
  std::uint64_t seen = 0;
  // The progress callback keeps the latest byte count and ignores its second argument.
  ASSERT_TRUE(c.fetch("DATA.TXT", out / "A", {}, [&](std::uint64_t got, std::uint64_t) { seen = got; }))
      << c.message();
  EXPECT_EQ(readfile(out / "A"), "line one\nline two\nlast line without end");
  // The count may exceed the file size because the wire carries CRLF while the delivered file has
  // LF only.
  EXPECT_GE(seen, readfile(out / "A").size());

  ASSERT_TRUE(c.fetch("pub/mcc 50%;#.txt", out / "B")) << c.message();
  EXPECT_EQ(readfile(out / "B"), "encoded name\n");

  // An existing file is replaced; an empty remote file gives an empty file.
  ASSERT_TRUE(c.fetch("EMPTY.TXT", out / "A")) << c.message();
  EXPECT_EQ(readfile(out / "A"), "");
  // Only the two targets remain, so each fetch left no extra file behind.
  EXPECT_EQ(entrynames(out), (std::vector<std::string>{"A", "B"}));
}

TEST_F(FtpLoopback, FailuresLeaveTheOldFileAndNeverNameThePassword) {
  fs::create_directory(out);
  writefile(out / "KEEP", "kept\r\n");
  // Each case fails at a different stage: login with a wrong password, retrieval of a missing
  // file, or writing into a directory that does not exist. KEEP must survive every case unchanged.
  const struct {
    const char* remote;
    std::string pw;
    fs::path local;
    Status status;
  } cases[] = {
      {"DATA.TXT", "wrong password", out / "KEEP", Status::loginfailed},
      {"MISSING.TXT", password, out / "KEEP", Status::fetchfailed},
      {"DATA.TXT", password, tmp / "nodir" / "X", Status::writefailed},
  };
  for (const auto& k : cases) {
    Client c;
    ASSERT_TRUE(c.setserver(login(k.pw)));
    EXPECT_FALSE(c.fetch(k.remote, k.local)) << k.remote;
    EXPECT_EQ(c.status(), k.status) << c.message();
    EXPECT_EQ(c.message().find(k.pw), std::string::npos) << c.message();
    EXPECT_EQ(readfile(out / "KEEP"), "kept\r\n");
    EXPECT_EQ(entrynames(out), std::vector<std::string>{"KEEP"});
  }
}

// An entry without a stored password logs in with "": the failed fetch
// ends in time with its message (nothing to hide in it). In a child with a
// bound on its time and memory.
TEST_F(FtpLoopback, AnEmptyPasswordFailsInTimeWithItsMessage) {
  // 256 << 20 is 268435456 bytes, the child's memory bound; the test is skipped when unboundable
  // gives a reason that bound cannot be set.
  if (const std::string why = testsupport::unboundable(std::size_t{256} << 20); !why.empty()) GTEST_SKIP() << why;
  fs::create_directory(out);
  writefile(out / "KEEP", "kept\r\n");
  const testsupport::ChildOutcome o = testsupport::inchild(
      [&] {
        Client c;
        if (!c.setserver(login(""))) return std::string("no server");
        const bool fetched = c.fetch("DATA.TXT", out / "KEEP");
        return std::string(fetched ? "fetched" : "failed") + (c.status() == Status::loginfailed ? ", login" : "") +
               ": " + c.message();
      },
      std::size_t{256} << 20, 20);
  // The child returns "failed, login: " followed by the message, which must begin with the server
  // address.
  EXPECT_TRUE(o.text.starts_with("failed, login: FTP 127.0.0.1:")) << o.text;
  EXPECT_EQ(readfile(out / "KEEP"), "kept\r\n");
  EXPECT_EQ(entrynames(out), std::vector<std::string>{"KEEP"});
}

TEST_F(FtpLoopback, StopCheckCancelsTheTransfer) {
  fs::create_directory(out);
  writefile(out / "KEEP", "kept\r\n");
  Client c;
  ASSERT_TRUE(c.setserver(login()));
  int asked = 0;
  // The stop check returns true on its first call, so the fetch is cancelled at the first point it
  // asks.
  EXPECT_FALSE(c.fetch("DATA.TXT", out / "KEEP", [&] { return ++asked >= 1; }));
  EXPECT_EQ(c.status(), Status::cancelled);
  EXPECT_GE(asked, 1);
  EXPECT_EQ(readfile(out / "KEEP"), "kept\r\n");
  EXPECT_EQ(entrynames(out), std::vector<std::string>{"KEEP"});
}

// Fetches that would never end, each against a server of its own (the lost
// one dies): the limits and the time-outs end them, the old file stays and
// nothing of the fetch is left.
TEST(FtpBounds, EndlessDrippingLostAndSilentServers) {
  using namespace std::chrono_literals;
  // A 1 << 20 byte limit ends ENDLESS.MCC with toolarge. A 1500 ms time limit ends DRIP.MCC with
  // toolong. LOST.MCC gives plain failed. A 1 s transfer timeout ends HANG.MCC with timedout.
  const struct {
    const char* remote;
    ftp::Limits limits;
    ftp::Timeouts timeouts;
    Status status;
    const char* said;
  } cases[] = {
      {"ENDLESS.MCC", {.bytes = 1 << 20, .time = ftp::maxdownloadtime}, {}, Status::toolarge,
       "larger than the size limit (1 MB)"},
      {"DRIP.MCC", {.bytes = ftp::maxdownloadbytes, .time = 1500ms}, {}, Status::toolong,
       "took longer than the time limit (1500 ms)"},
      {"LOST.MCC", {}, {}, Status::failed, "transfer failed"},
      {"HANG.MCC", {}, {.connect = 30s, .transfer = 1s}, Status::timedout, "server stopped answering"},
  };
  for (const auto& k : cases) {
    TempDir tmp;
    fs::create_directory(tmp / "srv");
    fs::create_directory(tmp / "out");
    writefile(tmp / "out" / "KEEP", "kept\r\n");
    FtpServer server(tmp / "srv", user, password);
    if (server.missing()) GTEST_SKIP() << server.why();
    ASSERT_TRUE(server.running()) << server.why();
    Client c;
    ASSERT_TRUE(c.setserver({"127.0.0.1", server.port(), user, password}));
    c.setlimits(k.limits);
    c.settimeouts(k.timeouts);
    // Should a bound give way, the fetch is cancelled after 15 seconds
    // (cancelled is not the status expected) rather than fill the disk.
    const auto giveup = std::chrono::steady_clock::now() + 15s;
    // The stop check is only a backstop after 15 s, so a case that reaches it fails on its status,
    // which would then read cancelled.
    EXPECT_FALSE(c.fetch(k.remote, tmp / "out" / "KEEP",
                         [&] { return std::chrono::steady_clock::now() > giveup; }))
        << k.remote;
    EXPECT_EQ(c.status(), k.status) << c.message();
    // The message quotes the remote name, followed by the closing quote, ": " and the reason, for
    // example ENDLESS.MCC": larger than the size limit (1 MB).
    EXPECT_NE(c.message().find(std::string(k.remote) + "\": " + k.said), std::string::npos) << c.message();
    EXPECT_EQ(readfile(tmp / "out" / "KEEP"), "kept\r\n") << k.remote;
    EXPECT_EQ(entrynames(tmp / "out"), std::vector<std::string>{"KEEP"}) << k.remote;
  }
}

TEST(FtpBounds, LimitsAreOnlyLowered) {
  Client c;
  c.setlimits({.bytes = std::uint64_t{1} << 40, .time = std::chrono::hours(5)});
  // A request of 1 << 40 bytes and 5 hours is clamped to 256 << 20 bytes and 30 minutes; bytestext
  // shows 256 << 20 as "256 MB".
  EXPECT_EQ(c.limits().bytes, std::uint64_t{256} << 20);
  EXPECT_EQ(c.limits().time, std::chrono::minutes(30));
  EXPECT_EQ(ftp::bytestext(c.limits().bytes), "256 MB");
  EXPECT_EQ(ftp::timetext(c.limits().time), "30 minutes");
  EXPECT_EQ(ftp::bytestext(1000), "1000 bytes");
  EXPECT_EQ(ftp::timetext(std::chrono::seconds(2)), "2 seconds");
}

// A fetch killed while it writes leaves its new file beside the local one;
// the next fetch into that file removes it (and nothing else).
TEST_F(FtpLoopback, NewFileOfAKilledFetchIsRemovedByTheNext) {
  fs::create_directory(out);
  writefile(out / "KEEP", "kept\r\n");
  writefile(out / "KEEP.new-notours", "someone else's\r\n");
  // The child starts the slow DRIP.MCC fetch into KEEP. _exit ends it without running atexit
  // handlers or static destructors.
  const pid_t child = ::fork();
  if (child == 0) {
    Client c;
    c.setserver(login());
    c.fetch("DRIP.MCC", out / "KEEP");
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  // Wait for the child's new file, then kill the child.
  std::vector<std::string> names;
  // The loop polls up to 300 times at 20 ms, about 6 s. It stops once three entries exist: KEEP,
  // the foreign file and the child's new file.
  for (int i = 0; i < 300 && names.size() < 3; ++i) {
    ::usleep(20000);
    names = entrynames(out);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(names.size(), 3u);
  // The child's file must be "KEEP.new-<pid>-" plus exactly 8 characters, and exactly one such
  // file is expected.
  const std::string stem = "KEEP.new-" + std::to_string(child) + "-";
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [&stem](const std::string& n) { return n.starts_with(stem) && n.size() == stem.size() + 8; }),
            1);
  EXPECT_EQ(readfile(out / "KEEP"), "kept\r\n");

  Client c;
  ASSERT_TRUE(c.setserver(login()));
  ASSERT_TRUE(c.fetch("DATA.TXT", out / "KEEP")) << c.message();
  // The successful fetch removed the killed child's file, while KEEP.new-notours, which does not
  // carry that pattern, stays.
  EXPECT_EQ(entrynames(out), (std::vector<std::string>{"KEEP", "KEEP.new-notours"}));
}
