#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tarv/config/credentials.h"
#include "testsupport/diskfull.h"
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
