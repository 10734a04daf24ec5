/*
 * Checks ParseCommandLine against a table of argument lists, each resolved against a temporary
 * folder that holds files, folders, a pipe and two links. Switch words match in any case, while
 * near misses such as "AUTOSTNX" or "auto" set nothing. A lake word sets the upper-case lake code,
 * and "zzz" is the value when no lake word is given. The candidate is the last word that names an
 * existing entry: folders, pipes and a link to a device count, but a link to a folder and a path
 * through a missing folder do not.
 */
#include "tarv/shell/commandline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

TEST(CommandLine, SwitchesLakeWordsAndTheLastExistingFile) {
  testsupport::TempDir tmp;
  testsupport::writefile(tmp / "a.cfg", "");
  testsupport::writefile(tmp / "b.cfg", "");
  testsupport::writefile(tmp / "ALL", "");  // a lake word that names a file counts both ways
  fs::create_directories(tmp / "dir.cfg");
  fs::create_directories(tmp / "sub");
  // Files of other kinds are named too, and a folder where no file is:
  // their reading says why they are not read.
  ASSERT_EQ(::mkfifo((tmp / "pipe.cfg").c_str(), 0600), 0);
  // Two links: one leads to a device, the other to a folder.
  fs::create_symlink("/dev/zero", tmp / "zero.cfg");
  fs::create_directory_symlink(tmp / "dir.cfg", tmp / "dirlink.cfg");
  struct Case {
    Lines args;
    std::string candidate;  // relative to tmp; empty: none
    bool stn, fcst, plot, pause;
    std::string lake;
  };
  // In {"dirlink.cfg", "AUTOSTN", "dir.cfg", "missing"} the link is passed over and "missing"
  // names nothing, so dir.cfg wins while AUTOSTN still sets its switch.
  const std::vector<Case> cases = {
      {{}, "", false, false, false, false, "zzz"},
      {{"a.cfg"}, "a.cfg", false, false, false, false, "zzz"},
      {{"a.cfg", "b.cfg", "missing.cfg"}, "b.cfg", false, false, false, false, "zzz"},
      {{"b.cfg", "./sub/../a.cfg"}, "./sub/../a.cfg", false, false, false, false, "zzz"},
      {{"b.cfg", "./none/../a.cfg"}, "b.cfg", false, false, false, false, "zzz"},
      {{"dir.cfg"}, "dir.cfg", false, false, false, false, "zzz"},
      {{"a.cfg", "dirlink.cfg"}, "a.cfg", false, false, false, false, "zzz"},
      {{"dirlink.cfg", "AUTOSTN", "dir.cfg", "missing"}, "dir.cfg", true, false, false, false, "zzz"},
      {{"pipe.cfg", "AUTOSTN"}, "pipe.cfg", true, false, false, false, "zzz"},
      {{"a.cfg", "zero.cfg"}, "zero.cfg", false, false, false, false, "zzz"},
      {{"autostn", "AutoFcst", "AUTOPLOT", "pauseerror"}, "", true, true, true, true, "zzz"},
      {{"AUTOSTNX", "auto", "sup"}, "", false, false, false, false, "SUP"},
      {{"ont", "Mic", "mhu"}, "", false, false, false, false, "MIC"},
      {{"a.cfg", "all"}, "a.cfg", false, false, false, false, "ALL"},
      {{"ALL"}, "ALL", false, false, false, false, "ALL"},
  };
  for (const Case& c : cases) {
    const tarv::TCommandLine l = tarv::ParseCommandLine(c.args, tmp.path());
    // The expected candidate joins tmp with the word unchanged, so "./sub/../a.cfg" is compared
    // without folding the dots away.
    const std::string want = c.candidate.empty() ? "" : (tmp / c.candidate).string();
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(l.ConfigCandidate, want) << joined;
    EXPECT_EQ(l.AutoStn, c.stn) << joined;
    EXPECT_EQ(l.AutoFcst, c.fcst) << joined;
    EXPECT_EQ(l.AutoPlot, c.plot) << joined;
    EXPECT_EQ(l.PauseOnError, c.pause) << joined;
    EXPECT_EQ(l.LakeToAutoPlot, c.lake) << joined;
    // AutoRun follows only the three automatic switches; PAUSEERROR alone leaves it false.
    EXPECT_EQ(l.AutoRun(), c.stn || c.fcst || c.plot) << joined;
  }
}

}  // namespace
