/*
 * Checks where the log files go and how a log file on disk follows the log lines as they change.
 * WriteLogFile writes CRLF-ended lines beside the configuration, and LogPdfFile picks a PDF path
 * either beside the configuration or in the store's folder. A TLogFile is opened once on a path,
 * and after each Write the file must equal the TLogLines it was given, even after lines were
 * replaced, deleted or cleared. Open empties the old file, replaces a symbolic link instead of
 * writing through it, and refuses a file the owner cannot write. A write that fails for lack of
 * space leaves the last whole contents.
 */
#include "tarv/shell/logfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "shell/startfixture.h"
#include "testsupport/diskfull.h"

namespace {

using namespace shelltest;

TEST(LogFile, TheLogAndTheLogPdfGoBesideTheConfiguration) {
  StartFixture s;
  s.g.ConfigFileName = (s.tmp / "run" / "fall.cfg").string();
  fs::create_directories(s.tmp / "run");
  // Three lines, the middle one empty, become three CRLF-ended lines in logfile.txt in the
  // configuration's folder.
  ASSERT_TRUE(tarv::WriteLogFile(s.g, s.store, {"first", "", "last"}));
  EXPECT_EQ(s.g.LogFileName, (s.tmp / "run" / "logfile.txt").string());
  EXPECT_EQ(testsupport::readfile(s.g.LogFileName), "first\r\n\r\nlast\r\n");
  EXPECT_EQ(tarv::LogPdfFile(s.g.ConfigFileName, s.store), s.tmp / "run" / "TarvLog.PDF");
  // Without a configuration name the PDF goes to the store's folder. A store with an empty path
  // gives no folder, so an empty path comes back.
  EXPECT_EQ(tarv::LogPdfFile("", s.store), s.tmp / "home" / "Vorne" / "TarvLog.PDF");
  EXPECT_EQ(tarv::LogPdfFile("", tarv::SettingsStore(fs::path())), fs::path());
}

// The file holds what WriteLogFile would write for the lines (crlf).
TEST(LogFile, TheFileFollowsTheLinesBatchByBatch) {
  using testsupport::crlf;
  testsupport::TempDir tmp;
  const fs::path file = tmp / "logfile.txt";
  testsupport::writefile(file, "The previous run's log, longer than this one will be.\r\n");
  tarv::TLogLines log;
  tarv::TLogFile out;
  ASSERT_TRUE(out.Open(file));
  EXPECT_EQ(testsupport::readfile(file), "");  // the previous log is gone at once
  // Each step changes the lines, then the file takes them in one write.
  using Step = std::function<void()>;
  // Step three appends and deletes "x", deletes "Subbasin 2", then replaces the empty line, which
  // leaves {"first", "back"}. A later step deletes the only line, so the file has to shrink to
  // nothing.
  const std::vector<std::pair<Step, Lines>> steps = {
      {[&] { log.Append("first"); log.Append(""); log.Append("Subbasin 1"); }, {"first", "", "Subbasin 1"}},
      {[&] { log.ReplaceLast("Subbasin 2"); }, {"first", "", "Subbasin 2"}},
      {[&] { log.Append("x"); log.DeleteLast(); log.DeleteLast(); log.ReplaceLast("back"); }, {"first", "back"}},
      {[&] {}, {"first", "back"}},
      {[&] { log.Clear(); log.Append("after the clear"); }, {"after the clear"}},
      {[&] { log.DeleteLast(); }, {}},
      {[&] { log.Append("again"); log.Append("and again"); }, {"again", "and again"}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].first();
    ASSERT_EQ(log.Lines(), steps[i].second) << "step " << i;
    ASSERT_TRUE(out.Write(log)) << "step " << i;
    EXPECT_EQ(testsupport::readfile(file), crlf(steps[i].second)) << "step " << i;
  }

  // A full disk: the file keeps whole lines, and the next write catches up.
  {
    // The limit is the file's size plus 10 bytes, so 28 for the 18 bytes of "again" and "and
    // again" with their CRLFs. That is fewer than the 56 bytes the file would need with the new
    // line.
    const testsupport::DiskFull full(static_cast<rlim_t>(fs::file_size(file) + 10));
    log.Append("a line that does not fit on the disk");
    EXPECT_FALSE(out.Write(log));
    EXPECT_EQ(testsupport::readfile(file), crlf({"again", "and again"}));
  }
  // Outside the block the limit is gone, so writing the same lines again adds the missing line.
  EXPECT_TRUE(out.Write(log));
  EXPECT_EQ(testsupport::readfile(file), crlf({"again", "and again", "a line that does not fit on the disk"}));
}

TEST(LogFile, TheNewFileTakesThePlaceOfTheOldOneNeverThroughALink) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "logfile.txt", target = tmp / "elsewhere.txt";
  testsupport::writefile(target, "kept\r\n");
  fs::create_symlink(target, file);
  tarv::TLogLines log;
  log.Append("run");
  tarv::TLogFile out;
  ASSERT_TRUE(out.Open(file));
  ASSERT_TRUE(out.Write(log));
  // Write replaced the link with a plain file, and the file the link pointed at keeps its text.
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(testsupport::readfile(file), "run\r\n");
  EXPECT_EQ(testsupport::readfile(target), "kept\r\n");
  out.Close();
  // A log the user made read-only is left as it is; other bits carry over.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  // A file the owner may only read makes Open fail and keeps its contents.
  EXPECT_FALSE(out.Open(file));
  EXPECT_EQ(testsupport::readfile(file), "run\r\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  // With owner read and write back, Open empties the file and keeps exactly these permission bits.
  ASSERT_TRUE(out.Open(file));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(testsupport::readfile(file), "");
}

}  // namespace
