/*
 * Tests how the program finds and keeps the name of its configuration file. tarv::settingsfile()
 * chooses the settings file from TARV_SETTINGS_FILE, then XDG_CONFIG_HOME, then HOME.
 * SettingsStore reads and rewrites the ConfigFile value of the [Tarv] section in that INI file.
 * registeredconfigfile and registerconfigfile build on the store: they check that the named file
 * exists and fall back to Tarv.CFG beside the program. The tests set the environment through
 * EnvVar objects and write into a TempDir.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tarv/config/settings.h"
#include "testsupport/envvar.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using testsupport::EnvVar;

namespace {

TEST(Settings, WhereTheFileIs) {
  const struct {
    const char* name;
    // std::nullopt leaves a variable unset and a string sets it, so the table can tell an unset
    // variable from an empty one.
    std::optional<std::string> own, xdg, home;
    std::string expected;
  } cases[] = {
      {"override wins", "/tmp/own.ini", "/x", "/h", "/tmp/own.ini"},
      {"empty override ignored", "", "/x", "/h", "/x/Vorne/Tarv.ini"},
      {"XDG_CONFIG_HOME", std::nullopt, "/x", "/h", "/x/Vorne/Tarv.ini"},
      {"unset XDG falls back to HOME", std::nullopt, std::nullopt, "/h", "/h/.config/Vorne/Tarv.ini"},
      {"empty XDG falls back to HOME", std::nullopt, "", "/h", "/h/.config/Vorne/Tarv.ini"},
      {"relative XDG ignored", std::nullopt, "rel", "/h", "/h/.config/Vorne/Tarv.ini"},
      {"no place at all", std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // All three variables are set again for every row, so each row fixes the whole environment it
    // is checked against.
    SCOPED_TRACE(c.name);
    EnvVar own("TARV_SETTINGS_FILE", c.own);
    EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    // For example, with no override, XDG "rel" and HOME "/h", the relative XDG value is passed
    // over and the result is /h/.config/Vorne/Tarv.ini. With nothing set the path is empty, so
    // string() is "".
    EXPECT_EQ(tarv::settingsfile().string(), c.expected);
  }
}

TEST(Settings, RoundTripUnderXdgConfigHomeAndReadingCreatesNothing) {
  testsupport::TempDir tmp;
  EnvVar own("TARV_SETTINGS_FILE", std::nullopt);
  EnvVar xdg("XDG_CONFIG_HOME", tmp.path().string());
  const tarv::SettingsStore store;
  EXPECT_EQ(store.file(), tmp / "Vorne" / "Tarv.ini");
  // A store over a file that does not exist reads as no value, and constructing or reading it
  // makes no folders.
  EXPECT_FALSE(store.configfile().has_value());
  EXPECT_EQ(tarv::registeredconfigfile(store), "");
  EXPECT_FALSE(fs::exists(tmp / "Vorne"));  // reading created nothing

  // The space in the path is written as it stands, unquoted, after "ConfigFile=".
  ASSERT_TRUE(store.setconfigfile("/data/my lakes/Tarv.CFG"));
  EXPECT_EQ(testsupport::readfile(store.file()),
            "[Tarv]\nConfigFile=/data/my lakes/Tarv.CFG\n");
  EXPECT_EQ(store.configfile(), "/data/my lakes/Tarv.CFG");
  ASSERT_TRUE(store.setconfigfile("/other/a=b.CFG"));
  // A fresh store reads the whole value back, including the '=' that follows the key's own.
  EXPECT_EQ(tarv::SettingsStore(store.file()).configfile(), "/other/a=b.CFG");
}

TEST(Settings, OverrideNamesAnotherFile) {
  testsupport::TempDir tmp;
  EnvVar xdg("XDG_CONFIG_HOME", tmp.path().string());
  // The override points into a missing "sub" folder, which setconfigfile has to create; the XDG
  // location stays untouched.
  EnvVar own("TARV_SETTINGS_FILE", (tmp / "sub" / "test.ini").string());
  ASSERT_TRUE(tarv::SettingsStore().setconfigfile("/a/Tarv.CFG"));
  EXPECT_TRUE(fs::exists(tmp / "sub" / "test.ini"));
  EXPECT_FALSE(fs::exists(tmp / "Vorne"));
  EXPECT_EQ(tarv::SettingsStore().configfile(), "/a/Tarv.CFG");
}

TEST(Settings, ReadsWhatAPersonWroteAndKeepsTheRest) {
  testsupport::TempDir tmp;
  const fs::path ini = tmp / "Tarv.ini";
  // CRLF endings, a section name with blanks and lower case, keys in mixed case and a second
  // value: matching ignores case and blanks. The ConfigFile under [Other] is never read.
  testsupport::writefile(ini,
                         "; kept\r\n[Other]\r\nConfigFile=/not/this\r\n\r\n[ tarv ]\r\n"
                         "configfile = /first\r\nCONFIGFILE=/second\r\nColour=blue\r\n\r\n"
                         "[Last]\r\nx=1\r\n");
  const tarv::SettingsStore store(ini);
  EXPECT_EQ(store.configfile(), "/second");  // the last value of the section holds
  ASSERT_TRUE(store.setconfigfile("/new/Tarv.CFG"));
  // On rewrite every ending becomes "\n". The first matching line becomes "ConfigFile=…", the
  // duplicate goes, and the comment and other keys stay.
  EXPECT_EQ(testsupport::readfile(ini),
            "; kept\n[Other]\nConfigFile=/not/this\n\n[ tarv ]\nConfigFile=/new/Tarv.CFG\n"
            "Colour=blue\n\n[Last]\nx=1\n");

  // A section without the value gets it at its end, before the blank line.
  testsupport::writefile(ini, "[Tarv]\nColour=blue\n\n[Last]\nx=1\n");
  ASSERT_TRUE(store.setconfigfile("/v"));
  EXPECT_EQ(testsupport::readfile(ini), "[Tarv]\nColour=blue\nConfigFile=/v\n\n[Last]\nx=1\n");

  // A file without the section gets one.
  testsupport::writefile(ini, "[Last]\nx=1");
  // The last line had no newline, so one is added before the blank line and the new section.
  ASSERT_TRUE(store.setconfigfile("/w"));
  EXPECT_EQ(testsupport::readfile(ini), "[Last]\nx=1\n\n[Tarv]\nConfigFile=/w\n");
  EXPECT_EQ(store.configfile(), "/w");
}

TEST(Settings, FailuresLeaveEverythingAsItWas) {
  testsupport::TempDir tmp;
  testsupport::writefile(tmp / "afile", "x");
  // The folder cannot be made: its parent is a file.
  const tarv::SettingsStore blocked(tmp / "afile" / "Vorne" / "Tarv.ini");
  EXPECT_FALSE(blocked.setconfigfile("/a"));
  std::string name = "/no/such/Tarv.CFG";
  // registerconfigfile fails here as well and leaves the name it was given unchanged.
  EXPECT_FALSE(tarv::registerconfigfile(blocked, name, "/prog"));
  EXPECT_EQ(name, "/no/such/Tarv.CFG");

  const tarv::SettingsStore store(tmp / "Tarv.ini");
  ASSERT_TRUE(store.setconfigfile("/kept"));
  // A value with a line break cannot sit on one INI line, so it is refused and "/kept" stays.
  EXPECT_FALSE(store.setconfigfile("/two\nlines"));
  EXPECT_EQ(store.configfile(), "/kept");
  // A store over an empty path can neither write nor read.
  EXPECT_FALSE(tarv::SettingsStore(fs::path()).setconfigfile("/a"));
  EXPECT_FALSE(tarv::SettingsStore(fs::path()).configfile().has_value());

  // A settings file that is not read (not a regular file, too large) is not
  // replaced either: what stands there keeps every line it has.
  ASSERT_EQ(::mkfifo((tmp / "fifo.ini").c_str(), 0600), 0);
  EXPECT_FALSE(tarv::SettingsStore(tmp / "fifo.ini").setconfigfile("/a"));
  EXPECT_EQ(fs::status(tmp / "fifo.ini").type(), fs::file_type::fifo);
  // The body alone is MaxSettingsFileBytes long, so with its header the file is over the limit.
  const std::string large = "[Tarv]\nConfigFile=/kept\n" + std::string(tarv::MaxSettingsFileBytes, ';') + "\n";
  testsupport::writefile(tmp / "large.ini", large);
  EXPECT_FALSE(tarv::SettingsStore(tmp / "large.ini").setconfigfile("/a"));
  EXPECT_EQ(testsupport::readfile(tmp / "large.ini"), large);
}

// A settings file that cannot be read (a link that leads round to itself)
// is named, with what the user can do; a missing one is no problem.
TEST(Settings, AFileThatCannotBeReadIsNamed) {
  testsupport::TempDir tmp;
  // A link to itself makes opening fail, which differs from a missing file: only this case fills
  // the problem text.
  fs::create_symlink(tmp / "loop.ini", tmp / "loop.ini");
  std::string problem;
  EXPECT_FALSE(tarv::SettingsStore(tmp / "loop.ini").configfile(&problem).has_value());
  EXPECT_EQ(problem, "The settings file " + (tmp / "loop.ini").string() +
                         " cannot be read, so the configuration file it names was not used.\nMake it readable, or "
                         "name another file in TARV_SETTINGS_FILE.");
  problem.clear();
  EXPECT_FALSE(tarv::SettingsStore(tmp / "none.ini").configfile(&problem).has_value());
  EXPECT_EQ(problem, "");
}

TEST(Settings, RegisteredFileMustExistAndAMissingOneBecomesTarvCfgBesideTheProgram) {
  testsupport::TempDir tmp;
  const tarv::SettingsStore store(tmp / "Tarv.ini");
  const fs::path cfg = tmp / "My.CFG";
  ASSERT_TRUE(store.setconfigfile(cfg.string()));
  // A name is registered only if the file it names exists.
  EXPECT_EQ(tarv::registeredconfigfile(store), "");  // named but not there
  testsupport::writefile(cfg, "");
  EXPECT_EQ(tarv::registeredconfigfile(store), cfg.string());

  std::string name = cfg.string();
  ASSERT_TRUE(tarv::registerconfigfile(store, name, "/prog"));
  EXPECT_EQ(name, cfg.string());
  name = "";
  // An empty name is replaced by Tarv.CFG in the program's folder, and that name is stored.
  ASSERT_TRUE(tarv::registerconfigfile(store, name, "/prog"));
  EXPECT_EQ(name, "/prog/Tarv.CFG");
  EXPECT_EQ(store.configfile(), "/prog/Tarv.CFG");
  // A name whose file does not exist is replaced in the same way.
  name = (tmp / "gone.CFG").string();
  ASSERT_TRUE(tarv::registerconfigfile(store, name, "/prog"));
  EXPECT_EQ(name, "/prog/Tarv.CFG");
}

}  // namespace
