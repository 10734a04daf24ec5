// The streaming replacement of a kept file and the reading of up to n records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using basin::paths::Replacement;

// Replacement streams into a temporary file beside the target and swaps it in on commit, so the
// target keeps its old bytes until commit returns true; a second commit on the same object returns
// false.
TEST(Replacement, TargetChangesOnlyOnCommit) {
  testsupport::TempDir tmp;
  testsupport::writefile(tmp / "KEEP.DAT", "old\r\n");
  {
    Replacement r(tmp / "KEEP.DAT");
    ASSERT_TRUE(r.isopen());
    EXPECT_EQ(r.temp(), tmp / "KEEP.DAT.new~");
    ASSERT_TRUE(r.file().writeline("new"));
    // The line already written is not visible in the target before commit.
    EXPECT_EQ(testsupport::readfile(tmp / "KEEP.DAT"), "old\r\n");
    ASSERT_TRUE(r.commit());
    EXPECT_FALSE(r.commit());  // once only
  }
  // After the object is gone, the target holds the new line with the CRLF that writeline appended,
  // and the temporary name is free again.
  EXPECT_EQ(testsupport::readfile(tmp / "KEEP.DAT"), "new\r\n");
  EXPECT_FALSE(fs::exists(tmp / "KEEP.DAT.new~"));
}

// With an explicit new-file path, the Leftover mode decides whether an uncommitted file survives
// the destructor, and discard removes it even under keep.
TEST(Replacement, AnUncommittedFileGoesOrStaysAsAsked) {
  testsupport::TempDir tmp;
  testsupport::writefile(tmp / "KEEP.DAT", "old\r\n");
  const struct {
    Replacement::Leftover leftover;
    bool discard;
    bool stays;
  } cases[] = {
      {Replacement::Leftover::remove, false, false},
      {Replacement::Leftover::keep, false, true},
      {Replacement::Leftover::keep, true, false},  // discard removes it in any case
  };
  for (const auto& c : cases) {
    {
      Replacement r(tmp / "KEEP.DAT", tmp / "NEW.DAT", c.leftover);
      ASSERT_TRUE(r.isopen());
      ASSERT_TRUE(r.file().writeline("part"));
      if (c.discard) r.discard();
    }
    EXPECT_EQ(fs::exists(tmp / "NEW.DAT"), c.stays);
    EXPECT_EQ(testsupport::readfile(tmp / "KEEP.DAT"), "old\r\n");
    // Clearing NEW.DAT lets each case start without a leftover from the one before.
    fs::remove(tmp / "NEW.DAT");
  }
}

TEST(Replacement, FailuresLeaveTheTargetWhole) {
  testsupport::TempDir tmp;
  testsupport::writefile(tmp / "KEEP.DAT", "old\r\n");
  {
    // The new file cannot be created.
    Replacement r(tmp / "KEEP.DAT", tmp / "NODIR" / "NEW.DAT");
    EXPECT_FALSE(r.isopen());
    EXPECT_FALSE(r.commit());
  }
  {
    // Its content cannot be written out.
    fs::create_symlink("/dev/full", tmp / "FULL.DAT");
    Replacement r(tmp / "KEEP.DAT", tmp / "FULL.DAT", Replacement::Leftover::keep);
    ASSERT_TRUE(r.isopen());
    ASSERT_TRUE(r.file().writeline("buffered until the close"));
    EXPECT_FALSE(r.close());
    EXPECT_FALSE(r.commit());
  }
  {
    // The rename fails: the target is a directory.
    fs::create_directory(tmp / "ADIR");
    // A temporary can be opened beside a directory target, but renaming a file over a directory
    // fails; commit reports that and removes the temporary.
    Replacement r(tmp / "ADIR");
    ASSERT_TRUE(r.isopen());
    EXPECT_FALSE(r.commit());
    EXPECT_FALSE(fs::exists(Replacement::beside(tmp / "ADIR")));
  }
  EXPECT_EQ(testsupport::readfile(tmp / "KEEP.DAT"), "old\r\n");
}

// R.BIN is 14 bytes of 4-byte records: 3 whole ones and 2 stray bytes. k counts records from 1, so
// k=2, count=5 yields records 2 and 3 only.
TEST(ReadUpTo, StopsWhereTheFileEndsAndSizesTheBufferToIt) {
  testsupport::TempDir tmp;
  testsupport::writefile(tmp / "R.BIN", "aaaabbbbccccdd");  // three whole records of 4 and a part
  basin::File f;
  // The last argument sets the record length that readupto counts in.
  ASSERT_TRUE(f.open(tmp / "R.BIN", basin::OpenMode::read, 4));
  const struct {
    int64_t k, count, got;
    const char* bytes;
  } cases[] = {
      {1, 2, 2, "aaaabbbb"},
      {2, 5, 2, "bbbbcccc"},
      {1, 1000000000, 3, "aaaabbbbcccc"},  // a huge count allocates no more than the file
      {4, 1, 0, ""},
      {0, 3, 0, ""},
      {1, 0, 0, ""},
      {1, -1, 0, ""},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> buf;
    EXPECT_EQ(basin::readupto(f, c.k, c.count, buf), c.got) << c.k << " " << c.count;
    EXPECT_EQ(std::string(buf.begin(), buf.end()), c.bytes) << c.k << " " << c.count;
  }
}

}  // namespace

namespace {

// A link planted under the new file's name is removed, never written
// through; a read-only target is not replaced and keeps its mode.
TEST(Replacement, PlantedLinksAndWriteProtection) {
  // Each check runs once through the streaming Replacement and once through replacefile with the
  // whole content.
  const struct {
    const char* what;
    bool streaming;
  } writers[] = {{"streaming", true}, {"whole", false}};
  for (const auto& w : writers) {
    SCOPED_TRACE(w.what);
    testsupport::TempDir tmp;
    const auto replace = [&](const fs::path& target, const std::string& bytes) {
      if (!w.streaming) return basin::paths::replacefile(target, bytes);
      Replacement r(target);
      return r.isopen() && r.file().write(bytes) && r.commit();
    };
    testsupport::writefile(tmp / "OUTSIDE", "must stay");
    testsupport::writefile(tmp / "KEEP.DAT", "old");
    // A symlink planted at the temporary's name points outside the target, so writing through it
    // would change OUTSIDE.
    fs::create_symlink(tmp / "OUTSIDE", tmp / "KEEP.DAT.new~");
    EXPECT_TRUE(replace(tmp / "KEEP.DAT", "new"));
    EXPECT_EQ(testsupport::readfile(tmp / "OUTSIDE"), "must stay");
    EXPECT_EQ(testsupport::readfile(tmp / "KEEP.DAT"), "new");
    // The link is removed and a plain file takes the target's place.
    EXPECT_FALSE(fs::is_symlink(tmp / "KEEP.DAT"));

    const fs::perms readonly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(tmp / "KEEP.DAT", readonly);
    // With write permission gone for everyone, replacing is refused, the content and mode stay as
    // they were, and no temporary is left.
    EXPECT_FALSE(replace(tmp / "KEEP.DAT", "newer"));
    EXPECT_EQ(testsupport::readfile(tmp / "KEEP.DAT"), "new");
    EXPECT_EQ(fs::status(tmp / "KEEP.DAT").permissions(), readonly);
    EXPECT_FALSE(fs::exists(tmp / "KEEP.DAT.new~"));
  }
}

}  // namespace
