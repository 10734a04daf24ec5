#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarv/config/credentials.h"
#include "testsupport/diskfull.h"
#include "testsupport/inchild.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using tarv::TCredentialStore;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;

namespace {

// Sets (or, with nullopt, unsets) an environment variable for the life of
// the object and restores it afterwards.
class EnvGuard {
 public:
  EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;

}  // namespace

TEST(Credentials, FileNameFromTheEnvironment) {
  struct Case {
    std::optional<std::string> override, xdg, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/tmp/x/creds", "/xdg", "/home/u", "/tmp/x/creds"},
      {std::nullopt, "/xdg", "/home/u", "/xdg/Vorne/Tarv.credentials"},
      {"", "/xdg", "/home/u", "/xdg/Vorne/Tarv.credentials"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.config/Vorne/Tarv.credentials"},
      {std::nullopt, "", "/home/u", "/home/u/.config/Vorne/Tarv.credentials"},
      // A relative XDG_CONFIG_HOME is not to be used.
      {std::nullopt, "rel/xdg", "/home/u", "/home/u/.config/Vorne/Tarv.credentials"},
  };
  for (const Case& c : cases) {
    EnvGuard o("TARV_CREDENTIALS_FILE", c.override);
    EnvGuard x("XDG_CONFIG_HOME", c.xdg);
    EnvGuard h("HOME", c.home);
    EXPECT_EQ(tarv::CredentialsFileName(), fs::path(c.expected));
    EXPECT_EQ(TCredentialStore().FileName(), fs::path(c.expected));
  }
}

TEST(Credentials, SavedWithOwnerOnlyModeAndReadBack) {
  TempDir tmp;
  // The folder is made when missing; a world-readable old file is replaced
  // by one that only its owner may read.
  const fs::path file = tmp / "cfg" / "Vorne" / "Tarv.credentials";
  TCredentialStore store(file);
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.Size(), 0u);
  const std::string odd = "p=a\\ss\nword\r\x01 \xc3\xa9";
  store.SetPassword("NOAA", "hunter2");
  store.SetPassword("name = with \\ odd\nbits", odd);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(fs::status(file).permissions(), ownerOnly);

  fs::permissions(file, fs::perms::all);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(fs::status(file).permissions(), ownerOnly);

  TCredentialStore again(file);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.Size(), 2u);
  EXPECT_EQ(again.Password("noaa"), "hunter2");
  EXPECT_EQ(again.Password("NAME = WITH \\ ODD\nBITS"), odd);
  EXPECT_EQ(again.Password("other"), std::nullopt);
}

TEST(Credentials, NamesAreOneRegardlessOfCase) {
  TCredentialStore store("/nonexistent/creds");
  store.SetPassword("Glerl", "one");
  store.SetPassword("GLERL", "two");
  EXPECT_EQ(store.Size(), 1u);
  EXPECT_EQ(store.Password("glerl"), "two");
  // An empty password, and deleting the entry, both forget the name.
  store.SetPassword("glerl", "");
  EXPECT_EQ(store.Password("Glerl"), std::nullopt);
  store.SetPassword("A", "x");
  store.SetPassword("B", "y");
  store.Remove("a");
  EXPECT_EQ(store.Password("A"), std::nullopt);
  EXPECT_EQ(store.Password("b"), "y");
  EXPECT_EQ(store.Size(), 1u);
}

TEST(Credentials, LoadSkipsCommentsAndMalformedLines) {
  TempDir tmp;
  writefile(tmp / "creds", "# comment\r\n\nno separator\nA=1\r\nb\\=c=2=3\n=empty name\nlast=4");
  fs::permissions(tmp / "creds", ownerOnly);
  TCredentialStore store(tmp / "creds");
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.Size(), 4u);
  EXPECT_EQ(store.Password("a"), "1");
  EXPECT_EQ(store.Password("b=c"), "2=3");
  EXPECT_EQ(store.Password(""), "empty name");
  EXPECT_EQ(store.Password("LAST"), "4");
}

TEST(Credentials, FailuresLeaveTheOldFileWhole) {
  TempDir tmp;
  // A store that cannot be read says so.
  fs::create_directory(tmp / "adir");
  TCredentialStore unreadable(tmp / "adir");
  EXPECT_FALSE(unreadable.Load());
  // A folder that cannot be made, and a file that cannot be replaced.
  writefile(tmp / "plain", "x");
  TCredentialStore nofolder(tmp / "plain" / "Vorne" / "Tarv.credentials");
  nofolder.SetPassword("a", "b");
  EXPECT_FALSE(nofolder.Save());
  writefile(tmp / "creds", "A=1\n");
  fs::permissions(tmp / "creds", ownerOnly);
  TCredentialStore store(tmp / "creds");
  ASSERT_TRUE(store.Load());
  store.SetPassword("A", "2");
  fs::permissions(tmp / "creds", fs::perms::owner_read);  // the user made it read-only
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(readfile(tmp / "creds"), "A=1\n");
  EXPECT_EQ(fs::status(tmp / "creds").permissions(), fs::perms::owner_read);
  fs::permissions(tmp / "creds", fs::perms::owner_read | fs::perms::owner_write);
  {
    testsupport::DiskFull full(1);  // the new file cannot be written out
    EXPECT_FALSE(store.Save());
  }
  EXPECT_EQ(readfile(tmp / "creds"), "A=1\n");
  EXPECT_EQ(testsupport::entrynames(tmp.path()), (std::vector<std::string>{"adir", "creds", "plain"}));
}

// Every name round-trips, those that begin with "#" (the comment mark) too.
TEST(Credentials, NamesThatBeginLikeACommentRoundTrip) {
  TempDir tmp;
  const fs::path file = tmp / "creds";
  const std::vector<std::pair<std::string, std::string>> entries{
      {"#1", "one"}, {"#", "bare"}, {"# backup host", "two"}, {"\\#x", "three"}, {"a#b", "four"}, {" #lead", "five"}};
  TCredentialStore store(file);
  for (const auto& [name, password] : entries) store.SetPassword(name, password);
  ASSERT_TRUE(store.Save());
  TCredentialStore again(file);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.Size(), entries.size());
  for (const auto& [name, password] : entries) EXPECT_EQ(again.Password(name), password) << name;
}

// A file that others may read or write, that belongs to another user, or
// that is a link is refused with a message that says how to mend it; its
// passwords are not used and the file stays as it is.
TEST(Credentials, RefusedUnlessOnlyItsOwnerMayReadAndWriteIt) {
  TempDir tmp;
  const fs::path file = tmp / "creds";
  const std::string shown = file.string();
  const std::string others = "The FTP password file " + shown +
                             " may be read or written by other users, so its passwords were not used.\n"
                             "Make it private with: chmod 600 " + shown;
  struct Case {
    fs::perms mode;
    bool accepted;
  };
  using P = fs::perms;
  const Case cases[] = {
      {P::owner_read | P::owner_write, true},
      {P::owner_read, true},
      {P::owner_all, true},
      {P::owner_read | P::owner_write | P::group_exec | P::others_exec, true},
      {P::owner_read | P::owner_write | P::group_read, false},
      {P::owner_read | P::owner_write | P::group_write, false},
      {P::owner_read | P::owner_write | P::others_read, false},
      {P::owner_read | P::owner_write | P::others_write, false},
      {P::all, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    writefile(file, "A=1\n");
    fs::permissions(file, c.mode);
    TCredentialStore store(file);
    EXPECT_EQ(store.Load(), c.accepted);
    EXPECT_EQ(store.Password("a"), c.accepted ? std::optional<std::string>("1") : std::nullopt);
    EXPECT_EQ(store.Problem(), c.accepted ? std::string() : others);
    EXPECT_EQ(fs::status(file).permissions(), c.mode);
    fs::remove(file);
  }

  // Another owner.
  writefile(file, "A=1\n");
  fs::permissions(file, P::owner_read | P::owner_write);
  ASSERT_EQ(::chown(file.c_str(), 4242, static_cast<gid_t>(-1)), 0);
  TCredentialStore foreign(file);
  EXPECT_FALSE(foreign.Load());
  EXPECT_EQ(foreign.Problem(), "The FTP password file " + shown +
                                   " belongs to another user, so its passwords were not used.\n"
                                   "Give it to the user who runs Tarv (chown), with mode 600.");
  fs::remove(file);

  // A link, even to a private file.
  writefile(tmp / "real", "A=1\n");
  fs::permissions(tmp / "real", P::owner_read | P::owner_write);
  fs::create_symlink(tmp / "real", file);
  TCredentialStore linked(file);
  EXPECT_FALSE(linked.Load());
  EXPECT_EQ(linked.Problem(), "The FTP password file " + shown +
                                  " is a symbolic link, so its passwords were not used.\nPut the file itself in its "
                                  "place, with mode 600, or name the file itself in TARV_CREDENTIALS_FILE.");
  EXPECT_EQ(linked.Size(), 0u);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(readfile(tmp / "real"), "A=1\n");

  // A missing file is no problem: an empty store.
  TCredentialStore missing(tmp / "none");
  EXPECT_TRUE(missing.Load());
  EXPECT_EQ(missing.Problem(), "");
}

// Loads the store of file (the default name when empty) in a child process
// that may take a few seconds and 256 MB more memory than it holds: a
// reading that would wait for a writer or go on without end ends the child,
// not the test. The child's outcome: Load refused the file with problem and
// held nothing ("refused"), it accepted it with the one password A=1
// ("accepted"), or why neither.
std::string loadinchild(const fs::path& file, const std::string& problem) {
  const testsupport::ChildOutcome o = testsupport::inchild(
      [&] {
        TCredentialStore store = file.empty() ? TCredentialStore() : TCredentialStore(file);
        const bool loaded = store.Load();
        if (!loaded && store.Size() == 0 && store.Problem() == problem) return std::string("refused");
        if (loaded && store.Size() == 1 && store.Password("A") == "1" && store.Problem().empty()) {
          return std::string("accepted");
        }
        return "Load " + std::string(loaded ? "true" : "false") + ", " + std::to_string(store.Size()) +
               " held, problem: " + store.Problem();
      },
      std::size_t{256} << 20);
  return o.signal != 0 ? o.text + " (it waited, or read until its memory ran out)" : o.text;
}

// Only a regular file is read, and only one of a password file's size: a
// FIFO at the name (which would wait for a writer), a device (/dev/zero,
// read without end) and a file larger than 1 MB are refused at once, as a
// file of the wrong mode is.
TEST(Credentials, RefusedUnlessARegularFileOfAPasswordFilesSize) {
  if (const std::string why = testsupport::unboundable(std::size_t{256} << 20); !why.empty()) GTEST_SKIP() << why;
  TempDir tmp;
  const auto notregular = [](const std::string& shown) {
    return "The FTP password file " + shown +
           " is not a regular file, so its passwords were not used.\nPut a file with mode 600 in its place, or "
           "name another file in TARV_CREDENTIALS_FILE.";
  };
  const auto toolarge = [](const std::string& shown) {
    return "The FTP password file " + shown +
           " is larger than 1 MB, which no password file is, so its passwords were not used.\nPut the password "
           "file itself in its place, with mode 600.";
  };

  const fs::path fifo = tmp / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(loadinchild(fifo, notregular(fifo.string())), "refused");
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);

  {
    EnvGuard o("TARV_CREDENTIALS_FILE", "/dev/zero");
    EXPECT_EQ(loadinchild({}, notregular("/dev/zero")), "refused");
  }

  // 1 MB is still a password file, a byte more is not.
  const fs::path file = tmp / "creds";
  for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
    SCOPED_TRACE(size);
    std::string text = "A=1\n";
    while (text.size() + 80 < size) text += "#" + std::string(78, '-') + "\n";
    text += "#" + std::string(size - text.size() - 2, '-') + "\n";
    ASSERT_EQ(text.size(), size);
    writefile(file, text);
    fs::permissions(file, ownerOnly);
    EXPECT_EQ(loadinchild(file, toolarge(file.string())), size == std::size_t{1} << 20 ? "accepted" : "refused");
  }
}

// Once a password is held the process writes no core dump (no core file,
// and not dumpable at all); before, both are left as they were. Looked at
// in a child process, whose settings are its own and are first made those
// of a process that may dump.
TEST(Credentials, NoCoreDumpOnceAPasswordIsHeld) {
  TempDir tmp;
  writefile(tmp / "empty", "");
  writefile(tmp / "one", "A=1\n");
  fs::permissions(tmp / "empty", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(tmp / "one", fs::perms::owner_read | fs::perms::owner_write);
  const auto corelimit = [] {
    rlimit r{};
    ::getrlimit(RLIMIT_CORE, &r);
    return r.rlim_cur;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit some{};
    ::getrlimit(RLIMIT_CORE, &some);
    some.rlim_cur = std::min<rlim_t>(some.rlim_max, 1 << 20);
    if (some.rlim_cur == 0 || ::setrlimit(RLIMIT_CORE, &some) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0) ::_exit(10);
    TCredentialStore empty(tmp / "empty");
    if (!empty.Load() || corelimit() != some.rlim_cur || ::prctl(PR_GET_DUMPABLE) != 1) ::_exit(11);
    TCredentialStore one(tmp / "one");
    if (!one.Load() || corelimit() != 0 || ::prctl(PR_GET_DUMPABLE) != 0) ::_exit(12);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
