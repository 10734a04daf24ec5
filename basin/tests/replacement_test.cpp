// The streaming replacement of a kept file and the reading of up to n records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "testsupport/diskfull.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using basin::paths::Replacement;

TEST(Replacement, TargetChangesOnlyOnCommit) {
  testsupport::TempDir tmp;
  testsupport::writefile(tmp / "KEEP.DAT", "old\r\n");
  {
    Replacement r(tmp / "KEEP.DAT");
    ASSERT_TRUE(r.isopen());
    // Beside the target, under a name of its own.
    EXPECT_EQ(r.temp().parent_path(), tmp.path());
    EXPECT_EQ(r.temp().filename().string().rfind("KEEP.DAT.", 0), 0u) << r.temp();
    Replacement other(tmp / "KEEP.DAT");
    ASSERT_TRUE(other.isopen());
    EXPECT_NE(other.temp(), r.temp());
    ASSERT_TRUE(r.file().writeline("new"));
    EXPECT_EQ(testsupport::readfile(tmp / "KEEP.DAT"), "old\r\n");
    ASSERT_TRUE(r.commit());
    EXPECT_FALSE(r.commit());  // once only
  }
  EXPECT_EQ(testsupport::readfile(tmp / "KEEP.DAT"), "new\r\n");
  EXPECT_EQ(testsupport::entrynames(tmp.path()), std::vector<std::string>{"KEEP.DAT"});
}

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
    // Its content cannot be written out: the disk is full.
    Replacement r(tmp / "KEEP.DAT", tmp / "FULL.DAT", Replacement::Leftover::keep);
    ASSERT_TRUE(r.isopen());
    ASSERT_TRUE(r.file().write(std::string(2000, 'n')));  // buffered until the close
    testsupport::DiskFull full(1000);
    EXPECT_FALSE(r.close());
    EXPECT_FALSE(r.commit());
  }
  fs::remove(tmp / "FULL.DAT");
  {
    // The rename fails: the target is a directory.
    fs::create_directory(tmp / "ADIR");
    Replacement r(tmp / "ADIR");
    ASSERT_TRUE(r.isopen());
    EXPECT_FALSE(r.commit());
    EXPECT_FALSE(fs::exists(r.temp()));
  }
  EXPECT_EQ(testsupport::readfile(tmp / "KEEP.DAT"), "old\r\n");
  EXPECT_EQ(testsupport::entrynames(tmp.path()), (std::vector<std::string>{"ADIR", "KEEP.DAT"}));
}

TEST(ReadUpTo, StopsWhereTheFileEndsAndSizesTheBufferToIt) {
  testsupport::TempDir tmp;
  testsupport::writefile(tmp / "R.BIN", "aaaabbbbccccdd");  // three whole records of 4 and a part
  basin::File f;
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

// Links planted where a new file could be expected (the fixed name earlier
// versions used, and a caller's given name) are never written through, a
// read-only target is not replaced and keeps its mode, and whatever the
// outcome no new file stays beside the target.
TEST(Replacement, PlantedLinksWriteProtectionAndNoLeftovers) {
  enum class Writer { streaming, named, whole, exact, work };
  const struct {
    const char* what;
    Writer writer;
  } writers[] = {{"streaming", Writer::streaming},
                 {"streaming under a given name", Writer::named},
                 {"whole", Writer::whole},
                 {"whole with exact permissions", Writer::exact},
                 {"whole work file", Writer::work}};
  for (const auto& w : writers) {
    SCOPED_TRACE(w.what);
    testsupport::TempDir tmp;
    const fs::path target = tmp / "KEEP.DAT";
    const auto replace = [&](const std::string& bytes) {
      switch (w.writer) {
        case Writer::whole: return basin::paths::replacefile(target, bytes);
        case Writer::exact:
          return basin::paths::replacefile(target, bytes, fs::perms::owner_read | fs::perms::owner_write);
        case Writer::work: return basin::paths::replaceworkfile(target, bytes);
        case Writer::streaming:
        case Writer::named: break;
      }
      Replacement r(target, w.writer == Writer::named ? tmp / "NEW.DAT" : fs::path());
      return r.isopen() && r.file().write(bytes) && r.commit();
    };
    testsupport::writefile(tmp / "OUTSIDE", "must stay");
    testsupport::writefile(target, "old");
    // One link to an existing file, one to a file that following it would
    // create, one at the caller's name.
    fs::create_symlink(tmp / "OUTSIDE", tmp / "KEEP.DAT.new~");
    fs::create_symlink(tmp / "CREATED", tmp / "KEEP.DAT.new");
    fs::create_symlink(tmp / "OUTSIDE", tmp / "NEW.DAT");
    // The caller's name is the writer's own: what stood there is gone.
    std::vector<std::string> after{"KEEP.DAT", "KEEP.DAT.new", "KEEP.DAT.new~", "OUTSIDE"};
    if (w.writer != Writer::named) after.insert(after.begin() + 3, "NEW.DAT");
    const auto unharmed = [&] {
      EXPECT_EQ(testsupport::readfile(tmp / "OUTSIDE"), "must stay");
      EXPECT_FALSE(fs::exists(tmp / "CREATED"));
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
      EXPECT_EQ(testsupport::entrynames(tmp.path()), after);
    };

    EXPECT_TRUE(replace("new"));
    EXPECT_EQ(testsupport::readfile(target), "new");
    unharmed();

    {
      testsupport::DiskFull full(1000);
      EXPECT_FALSE(replace(std::string(100000, 'x')));
    }
    EXPECT_EQ(testsupport::readfile(target), "new");
    unharmed();

    const fs::perms readonly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(target, readonly);
    EXPECT_FALSE(replace("newer"));
    EXPECT_EQ(testsupport::readfile(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), readonly);
    unharmed();
  }
}

// The new file carries the permission bits of the file it replaces; a new
// target gets the umask's default.
TEST(Replacement, NewFileKeepsTheModeOfTheFileItReplaces) {
  const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const auto usual = static_cast<fs::perms>(0666 & ~mask);
  for (const bool streaming : {false, true}) {
    SCOPED_TRACE(streaming);
    testsupport::TempDir tmp;
    const auto replace = [&](const fs::path& target) {
      if (!streaming) return basin::paths::replacefile(target, "new");
      Replacement r(target);
      return r.isopen() && r.file().write("new") && r.commit();
    };
    testsupport::writefile(tmp / "OLD.DAT", "old");
    fs::permissions(tmp / "OLD.DAT", kept);
    ASSERT_TRUE(replace(tmp / "OLD.DAT"));
    EXPECT_EQ(fs::status(tmp / "OLD.DAT").permissions(), kept);
    ASSERT_TRUE(replace(tmp / "FRESH.DAT"));
    EXPECT_EQ(fs::status(tmp / "FRESH.DAT").permissions(), usual);
  }
}

// A new file within a bound (the bits of the file it is made from) gets the
// bits it would get otherwise less those the bound lacks, from before its
// first byte, whether it replaces a file or not.
TEST(Replacement, NewFileWithinABoundIsNoMoreOpenThanIt) {
  using P = fs::perms;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const auto usual = static_cast<P>(0666 & ~mask);
  const P rw = P::owner_read | P::owner_write;
  enum class Writer { whole, streaming, named };
  for (const Writer w : {Writer::whole, Writer::streaming, Writer::named}) {
    SCOPED_TRACE(static_cast<int>(w));
    testsupport::TempDir tmp;
    for (const P bound : {rw, rw | P::group_read, P::mask}) {
      SCOPED_TRACE(static_cast<int>(bound));
      const basin::paths::Atmost most{bound};
      const auto replace = [&](const fs::path& target) {
        if (w == Writer::whole) return basin::paths::replacefile(target, "new", most);
        Replacement r(target, w == Writer::named ? tmp / "NEW.DAT" : fs::path(), Replacement::Leftover::remove, most);
        // Within the bound before anything is written.
        if (r.isopen()) {
          EXPECT_EQ(fs::status(r.temp()).permissions() & ~bound, P::none);
        }
        return r.isopen() && r.file().write("new") && r.commit();
      };
      testsupport::writefile(tmp / "OPEN.DAT", "old");
      fs::permissions(tmp / "OPEN.DAT", P::all);
      ASSERT_TRUE(replace(tmp / "OPEN.DAT"));
      EXPECT_EQ(fs::status(tmp / "OPEN.DAT").permissions(), P::all & bound);
      fs::remove(tmp / "FRESH.DAT");
      ASSERT_TRUE(replace(tmp / "FRESH.DAT"));
      EXPECT_EQ(fs::status(tmp / "FRESH.DAT").permissions(), usual & bound);
    }
  }
  // The bits of a file that cannot be looked at bound nothing open.
  EXPECT_EQ(basin::paths::permsof("/nonexistent/file"), P::none);
}

// Names of their own for callers that make files inside a directory they
// hold open: each call a new name, nothing already there opened.
TEST(Paths, CreateUniqueMakesANewNameEachTime) {
  testsupport::TempDir tmp;
  const int dirfd = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirfd, 0);
  std::vector<std::string> made;
  for (int i = 0; i < 20; ++i) {
    std::string name;
    const int fd = basin::paths::createunique(dirfd, ".part-", name, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(name.size(), 14u) << name;
    EXPECT_EQ(name.rfind(".part-", 0), 0u) << name;
    EXPECT_EQ(fs::status(tmp / name).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    made.push_back(name);
  }
  ::close(dirfd);
  std::sort(made.begin(), made.end());
  EXPECT_EQ(std::unique(made.begin(), made.end()), made.end());
  EXPECT_EQ(testsupport::entrynames(tmp.path()), made);
}

}  // namespace
