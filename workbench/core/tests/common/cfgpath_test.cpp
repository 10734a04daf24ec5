#include "tarv/common/cfgpath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder or file of the configuration as it enters: the text Tarv.CFG
// keeps (as its reading gives it back) and the path the program uses, taken
// from the start folder when relative and never normalised.
TEST(CfgPath, TheTextKeptAndThePathUsed) {
  struct Case {
    std::string typed, text, path, folder;
  } cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {" /t/Dest  ", "/t/Dest", "/t/Dest", "/t"},
      {"\t/t/Dest\r", "/t/Dest", "/t/Dest", "/t"},
      {"/t/De\tst", "/t/Dest", "/t/Dest", "/t"},
      {"/t/Dest/", "/t/Dest/", "/t/Dest/", "/t/Dest"},
      {"C:\\lakes\\SUP\\", "C:\\lakes\\SUP\\", "/start/C:/lakes/SUP/", "/start/C:/lakes/SUP"},
      {"\\t\\SUP", "\\t\\SUP", "/t/SUP", "/t"},
      {"/t/LNK/../x", "/t/LNK/../x", "/t/LNK/../x", "/t/LNK/.."},
      {"/t//./x", "/t//./x", "/t//./x", "/t//."},
      {"rel/Dest", "rel/Dest", "/start/rel/Dest", "/start/rel"},
      {"mcc.txt", "mcc.txt", "/start/mcc.txt", ""},
      {"../up", "../up", "/start/../up", "/start/.."},
      {"/", "/", "/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const tarv::CfgPath v(c.typed, "/start");
    EXPECT_EQ(v.Text(), c.text);
    EXPECT_EQ(v.Path().string(), c.path);
    EXPECT_EQ(v.Folder().string(), c.folder);
    EXPECT_EQ(v.empty(), c.text.empty());
  }
  EXPECT_EQ(tarv::CfgPath("/t/SUP/").Dir(), "/t/SUP/");
  EXPECT_EQ(tarv::CfgPath("/t/SUP").In("BSNNM").string(), "/t/SUP/BSNNM");
  EXPECT_EQ(tarv::CfgPath("").Dir(), "");
  // Without a start folder, the current folder.
  EXPECT_EQ(tarv::CfgPath("rel").Path(), fs::current_path() / "rel");
}

}  // namespace
