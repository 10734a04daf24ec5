// The one way tests start programs: as a shell starts them, whatever the
// test itself ignores or blocks, under the name and with the environment
// the test gives.
#include "testsupport/programs.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "testsupport/diskfull.h"
#include "testsupport/envvar.h"
#include "testsupport/tempdir.h"

namespace {

using namespace std::string_literals;
using testsupport::readfile;

// The signal set of a /proc status text's line key ("SigIgn:"), one bit a
// signal, less the two signals glibc keeps for itself (32 and 33), which
// posix_spawn leaves ignored and every program's glibc takes over at its
// start; ~0 when the line is missing.
unsigned long long signals(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + "\t");
  if (at == std::string::npos) return ~0ULL;
  return std::stoull(text.substr(at + key.size() + 2, 16), nullptr, 16) & ~(3ULL << 31);
}

TEST(Programs, AProgramStartsAsFromAShellWithTheNameAndEnvironmentGiven) {
  testsupport::TempDir tmp;
  const testsupport::EnvVar kept("GLF_PROGRAMS_KEPT", "1");
  const testsupport::EnvVar gone("GLF_PROGRAMS_GONE", "1");
  const testsupport::EnvVar prefixed("GLF_PROGRAMS_X_ONE", "1");
  // The test ignores SIGXFSZ (DiskFull does) and blocks SIGUSR1.
  const testsupport::DiskFull full(1 << 30);
  sigset_t usr1, saved;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &saved);
  long maxrss = 0;
  const int pid = testsupport::startexecutable(
      "/bin/cat", {"/proc/self/status", "/proc/self/cmdline", "/proc/self/environ"}, tmp.path(), "console.txt",
      {.argzero = "kitty", .environment = {"GLF_PROGRAMS_GONE", "GLF_PROGRAMS_X*", "GLF_PROGRAMS_NEW=a=b"}});
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  ASSERT_EQ(testsupport::waitprogram(pid, &maxrss), 0);
  EXPECT_GT(maxrss, 0);
  const std::string out = readfile(tmp / "console.txt");
  EXPECT_EQ(signals(out, "SigIgn:"), 0u) << out;
  EXPECT_EQ(signals(out, "SigBlk:"), 0u) << out;
  EXPECT_NE(out.find("\nkitty\0/proc/self/status\0/proc/self/cmdline\0"s), std::string::npos);
  EXPECT_NE(out.find("GLF_PROGRAMS_KEPT=1\0"s), std::string::npos);
  EXPECT_NE(out.find("GLF_PROGRAMS_NEW=a=b\0"s), std::string::npos);
  EXPECT_EQ(out.find("GLF_PROGRAMS_GONE"), std::string::npos);
  EXPECT_EQ(out.find("GLF_PROGRAMS_X_ONE"), std::string::npos);

  // Without a name of its own the program sees the path it is started by;
  // one that cannot be started is -1.
  EXPECT_EQ(testsupport::runexecutable("/bin/cat", {"/proc/self/cmdline"}, tmp.path(), "console.txt"), 0);
  EXPECT_EQ(readfile(tmp / "console.txt"), "/bin/cat\0/proc/self/cmdline\0"s);
  EXPECT_EQ(testsupport::runexecutable(tmp / "none", {}, tmp.path(), "console.txt"), -1);
}

}  // namespace
