/*
 * Checks how the program answers a close request and what it saves when it closes. A table maps
 * the automatic-run flag, the ok-to-close flag and a running worker to one TCloseAction. The other
 * two tests start the program through StartFixture, change the configuration's description and
 * call SaveAtClose, then check which file was written and what the settings store names. StartUp
 * has to run first, because the save works from the file name and the save flag that the start
 * left in the global state.
 */
#include "tarv/shell/closerules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/startfixture.h"

namespace {

using namespace shelltest;

TEST(CloseRules, CloseRequestDecisions) {
  using A = tarv::TCloseAction;
  struct Case {
    bool autorun, oktoclose, worker;
    A want;
  };
  // Without automatic run, a false ok-to-close refuses whether or not a worker runs. With
  // automatic run, a running worker still means stop and wait, and {true, false, false} closes
  // even though ok-to-close is false.
  for (const Case& c : std::vector<Case>{{false, true, false, A::Close},
                                         {false, true, true, A::StopAndWait},
                                         {false, false, true, A::Refuse},
                                         {false, false, false, A::Refuse},
                                         {true, false, true, A::StopAndWait},
                                         {true, true, false, A::Close},
                                         {true, false, false, A::Close}}) {
    // The three flags print as digits, so a failure reads like "101".
    EXPECT_EQ(tarv::CloseQueryAction(c.autorun, c.oktoclose, c.worker), c.want)
        << c.autorun << c.oktoclose << c.worker;
  }
}

TEST(CloseRules, WithoutANamedFileTheConfigurationGoesToTheUsersFolder) {
  StartFixture s;
  s.start({});
  s.g.GlobalCfgInfo.Dirs.CfgName = "Fresh";
  // The store named no file, so the save goes to Tarv.CFG under home/Vorne, and the store is made
  // to name that file.
  ASSERT_TRUE(tarv::SaveAtClose(s.g, s.f, s.store));
  const fs::path want = s.tmp / "home" / "Vorne" / "Tarv.CFG";
  EXPECT_EQ(tarv::DefaultConfigFile(s.store), want);
  EXPECT_EQ(s.g.ConfigFileName, want.string());
  EXPECT_TRUE(fs::exists(want));
  // The store holds "ConfigFile" only.
  EXPECT_EQ(testsupport::readlines(s.store.file()), (Lines{"[Tarv]", "ConfigFile=" + want.string()}));
  // And the next start reads it.
  tarv::TMyGlobal again;
  ScriptedDialogs d;
  // A new global state and new dialogs: only the store and the written file can carry "Fresh" over
  // to this start.
  tarv::StartUp(again, s.f, s.store, d, {}, s.tmp.path());
  EXPECT_EQ(again.ConfigFileName, want.string());
  EXPECT_EQ(again.GlobalCfgInfo.Dirs.CfgName, "Fresh");
}

TEST(CloseRules, TheNamedFileIsRewrittenAndAVanishedOneReplacedByTheDefault) {
  StartFixture s;
  writecfg(s.f, s.tmp / "spring.cfg", "Spring");
  ASSERT_TRUE(s.store.setconfigfile((s.tmp / "spring.cfg").string()));
  s.start({});
  s.g.GlobalCfgInfo.Dirs.CfgName = "Spring 2";
  // The named file still exists, so it is rewritten in place and the store keeps naming it.
  ASSERT_TRUE(tarv::SaveAtClose(s.g, s.f, s.store));
  tarv::TMyCfgInfo back;
  ASSERT_TRUE(s.f.ReadCfgFile(s.tmp / "spring.cfg", back));
  EXPECT_EQ(back.Dirs.CfgName, "Spring 2");
  EXPECT_EQ(s.store.configfile(), (s.tmp / "spring.cfg").string());

  // The file went away while the program ran: the default takes its place.
  fs::remove(s.tmp / "spring.cfg");
  // SaveAtClose still returns true after the named file vanished, and the name in the global state
  // now points at the default file.
  ASSERT_TRUE(tarv::SaveAtClose(s.g, s.f, s.store));
  EXPECT_EQ(s.g.ConfigFileName, (s.tmp / "home" / "Vorne" / "Tarv.CFG").string());
  EXPECT_FALSE(fs::exists(s.tmp / "spring.cfg"));
  EXPECT_TRUE(fs::exists(s.g.ConfigFileName));

  // Nothing is written when the close must not save.
  s.g.SaveCfgAtClose = false;
  s.g.GlobalCfgInfo.Dirs.CfgName = "Never";
  // With SaveCfgAtClose false the call returns false, and "Never" does not reach the file, which
  // still holds "Spring 2".
  EXPECT_FALSE(tarv::SaveAtClose(s.g, s.f, s.store));
  ASSERT_TRUE(s.f.ReadCfgFile(s.g.ConfigFileName, back));
  EXPECT_EQ(back.Dirs.CfgName, "Spring 2");
}

}  // namespace
