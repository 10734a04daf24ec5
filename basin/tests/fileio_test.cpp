#include <gtest/gtest.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "testsupport/diskfull.h"
#include "testsupport/inchild.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

using basin::File;
using basin::OpenMode;
using basin::ReadStatus;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;

TEST(FileIo, TextLinesCrlfOutAnyEndingIn) {
  TempDir tmp;
  {
    File f;
    ASSERT_TRUE(f.open("OUT.TXT", OpenMode::create));
    EXPECT_TRUE(f.writeline("one"));
    EXPECT_TRUE(f.writelines("two\nthree"));
  }
  EXPECT_EQ(readfile(tmp / "OUT.TXT"), "one\r\ntwo\r\nthree\r\n");

  writefile(tmp / "IN.TXT", "a\r\nb\n\nlast");
  File f;
  ASSERT_TRUE(f.open("IN.TXT", OpenMode::read));
  std::string line;
  std::vector<std::string> got;
  while (f.readline(line) == ReadStatus::ok) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "", "last"}));
  EXPECT_EQ(f.readline(line), ReadStatus::eof);
}

// A line read with a bound holds no more than its first bytes; the rest of
// it is passed over to its line end, and the next line is read as it is.
TEST(FileIo, LinesReadWithABoundAreCutShort) {
  TempDir tmp;
  writefile(tmp / "IN.TXT", "abcd\r\n" + std::string(100000, 'x') + "\r\nabc\r\nabcde\nab\r\nlonger");
  File f;
  ASSERT_TRUE(f.open("IN.TXT", OpenMode::read));
  std::vector<std::pair<std::string, bool>> got;
  std::string line;
  bool cutoff = true;
  while (f.readline(line, 4, cutoff) == ReadStatus::ok) got.emplace_back(line, cutoff);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{
                     {"abcd", false}, {"xxxx", true}, {"abc", false}, {"abcd", true}, {"ab", false}, {"long", true}}));
  EXPECT_EQ(f.readline(line, 4, cutoff), ReadStatus::eof);
}

TEST(FileIo, FixedRecordsZeroFilledAndShortReadsFail) {
  TempDir tmp;
  File f;
  ASSERT_TRUE(f.open("REC.BIN", OpenMode::create, 6));
  char rec[6];
  basin::putle<int16_t>(rec, 0, 7);
  basin::putle<float>(rec, 2, 1.5f);
  ASSERT_TRUE(f.writerec(2, rec, 6));
  ASSERT_TRUE(f.writerec(1, "ab", 2));
  ASSERT_TRUE(f.writerec(3, "xyz", 3));
  EXPECT_FALSE(f.writerec(4, "1234567", 7));
  f.close();
  const std::string bytes = readfile(tmp / "REC.BIN");
  ASSERT_EQ(bytes.size(), 18u);
  EXPECT_EQ(bytes.substr(0, 6), std::string("ab\0\0\0\0", 6));
  EXPECT_EQ(bytes.substr(12, 6), std::string("xyz\0\0\0", 6));

  ASSERT_TRUE(f.open("REC.BIN", OpenMode::read, 6));
  char two[12];
  ASSERT_TRUE(f.readrecs(2, 2, two));
  EXPECT_EQ(basin::getle<int16_t>(two, 0), 7);
  EXPECT_EQ(basin::getle<float>(two, 2), 1.5f);
  EXPECT_FALSE(f.readrec(4, rec));
  EXPECT_FALSE(f.readrecs(3, 2, two));
  EXPECT_FALSE(f.readrec(0, rec));
  EXPECT_FALSE(f.readrec(-5, rec));
  EXPECT_FALSE(f.readrec(INT64_MAX / 2, rec));
}

TEST(FileIo, UnknownModeKeepsContentAndCreateEmpties) {
  TempDir tmp;
  writefile(tmp / "HDR", "0123456789A\n");
  File f;
  ASSERT_TRUE(f.open("HDR", OpenMode::unknown, 12));
  ASSERT_TRUE(f.writerec(2, "  5  8 BASN\n"));
  f.close();
  EXPECT_EQ(readfile(tmp / "HDR"), "0123456789A\n  5  8 BASN\n");
  ASSERT_TRUE(f.open("HDR", OpenMode::create));
  f.close();
  EXPECT_EQ(readfile(tmp / "HDR"), "");
  EXPECT_FALSE(f.open("missing", OpenMode::read));
  EXPECT_FALSE(f.open(tmp.path(), OpenMode::read));
}

// Create over an existing file writes it over in place: whatever the file
// held before must never show, not beyond the new end, not in a gap that
// records skipped, not to a read or a size taken while it is open, and the
// file keeps its identity (no new file is made).
TEST(FileIo, CreateOverAnExistingFileShowsOnlyWhatWasWritten) {
  TempDir tmp;
  const std::string old(5000, 'O');
  const auto fresh = [&](const char* name) {
    writefile(tmp / name, old);
    return std::filesystem::path(tmp / name);
  };
  struct stat before {};
  {
    // Shorter text: cut at close.
    const auto p = fresh("TXT");
    ::stat(p.c_str(), &before);
    File f;
    ASSERT_TRUE(f.open(p, OpenMode::create));
    EXPECT_TRUE(f.writeline("new"));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(readfile(p), "new\r\n");
    struct stat after {};
    ::stat(p.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  {
    // Records out of order with a gap: the gap reads zeros.
    const auto p = fresh("REC");
    File f;
    ASSERT_TRUE(f.open(p, OpenMode::create, 4));
    ASSERT_TRUE(f.writerec(2, "bbbb"));
    ASSERT_TRUE(f.writerec(1, "aaaa"));
    ASSERT_TRUE(f.writerec(5, "eeee"));
    ASSERT_TRUE(f.writerec(3, "cc"));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(readfile(p), std::string("aaaabbbbcc\0\0", 12) + std::string(4, '\0') + "eeee");
  }
  {
    // A short last record: zeros to its full length, none of the old bytes.
    const auto p = fresh("LAST");
    File f;
    ASSERT_TRUE(f.open(p, OpenMode::create, 4));
    ASSERT_TRUE(f.writerec(1, "aaaa"));
    ASSERT_TRUE(f.writerec(2, "b"));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(readfile(p), std::string("aaaab\0\0\0", 8));
  }
  {
    // Read back and size while open: only the new bytes.
    const auto p = fresh("RW");
    File f;
    ASSERT_TRUE(f.open(p, OpenMode::create, 4));
    ASSERT_TRUE(f.writerec(1, "1111"));
    EXPECT_EQ(f.size(), 4);
    char rec[4];
    EXPECT_TRUE(f.readrec(1, rec));
    EXPECT_FALSE(f.readrec(2, rec));
    std::string all;
    ASSERT_TRUE(f.readall(all));
    EXPECT_EQ(all, "1111");
    ASSERT_TRUE(f.writerec(2, "2222"));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(readfile(p), "11112222");
  }
  {
    // Nothing written: empty, as before.
    const auto p = fresh("NONE");
    File f;
    ASSERT_TRUE(f.open(p, OpenMode::create));
    File moved(std::move(f));
    EXPECT_TRUE(moved.close());
    EXPECT_EQ(readfile(p), "");
  }
}

// A file opened for writing is never opened through a symbolic link at its
// name: not one to a file of the user's, which stays as it was, nor one to a
// file that following it would create. Reading follows links as before.
TEST(FileIo, NoOpeningForWritingThroughASymbolicLink) {
  namespace fs = std::filesystem;
  TempDir tmp;
  writefile(tmp / "OUTSIDE", "not the writer's");
  fs::create_symlink(tmp / "OUTSIDE", tmp / "LINKED.INT");
  fs::create_symlink(tmp / "CREATED", tmp / "DANGLING.INT");
  for (const OpenMode mode : {OpenMode::create, OpenMode::update, OpenMode::unknown, OpenMode::append}) {
    SCOPED_TRACE(static_cast<int>(mode));
    for (const char* name : {"LINKED.INT", "DANGLING.INT"}) {
      File f;
      EXPECT_FALSE(f.open(tmp / name, mode, 4)) << name;
      EXPECT_FALSE(f.isopen());
      EXPECT_TRUE(fs::is_symlink(tmp / name));
    }
    EXPECT_EQ(readfile(tmp / "OUTSIDE"), "not the writer's");
    EXPECT_FALSE(fs::exists(tmp / "CREATED"));
  }
  File f;
  std::string bytes;
  ASSERT_TRUE(f.open(tmp / "LINKED.INT", OpenMode::read));
  EXPECT_TRUE(f.readall(bytes));
  EXPECT_EQ(bytes, "not the writer's");
}

// Only a regular file opens, in every mode, and nothing waits: a FIFO at
// the name (which would wait for a writer, or a reader), a device (read
// without end), a directory. Run in a child, so that a wait fails the test
// instead of stopping it.
TEST(FileIo, OnlyARegularFileOpensAndNothingWaits) {
  namespace fs = std::filesystem;
  TempDir tmp;
  ASSERT_EQ(::mkfifo((tmp / "PIPE").c_str(), 0600), 0);
  fs::create_directory(tmp / "DIR");
  fs::create_symlink("/dev/zero", tmp / "ZERO");
  writefile(tmp / "FILE", "kept");
  const testsupport::ChildOutcome o = testsupport::inchild(
      [&] {
        std::string opened;
        for (const OpenMode mode :
             {OpenMode::read, OpenMode::update, OpenMode::create, OpenMode::unknown, OpenMode::append}) {
          for (const fs::path& p : {tmp / "PIPE", tmp / "DIR", tmp / "ZERO", fs::path("/dev/zero")}) {
            File f;
            if (f.open(p, mode, 4) || f.isopen()) opened += p.string() + " in mode " + std::to_string(int(mode)) + "; ";
          }
          File f;
          if (!f.open(tmp / "FILE", mode, 4)) opened += "FILE not in mode " + std::to_string(int(mode)) + "; ";
        }
        return opened;
      },
      0);
  EXPECT_TRUE(o.returned) << o.text;
  EXPECT_EQ(o.text, "");
  EXPECT_EQ(fs::status(tmp / "PIPE").type(), fs::file_type::fifo);
}

// What the readers on a descriptor of their own are told: the descriptor
// of a regular file with its status; EINVAL, and the status, for anything
// else, at once; open's own errno for a name that cannot be opened.
TEST(FileIo, OpenRegularTellsWhatStandsThere) {
  namespace fs = std::filesystem;
  TempDir tmp;
  ASSERT_EQ(::mkfifo((tmp / "PIPE").c_str(), 0600), 0);
  fs::create_directory(tmp / "DIR");
  writefile(tmp / "FILE", "kept");
  const testsupport::ChildOutcome o = testsupport::inchild(
      [&] {
        std::string told;
        const struct {
          fs::path p;
          int err;
          mode_t type;
        } refused[] = {{tmp / "PIPE", EINVAL, S_IFIFO},
                       {tmp / "DIR", EINVAL, S_IFDIR},
                       {"/dev/zero", EINVAL, S_IFCHR},
                       {tmp / "NONE", ENOENT, 0}};
        for (const auto& r : refused) {
          struct stat st {};
          errno = 0;
          const int fd = basin::openregular(r.p, O_RDONLY, st);
          const int err = errno;
          if (fd >= 0 || err != r.err || (st.st_mode & S_IFMT) != r.type) told += r.p.string() + "; ";
          if (fd >= 0) ::close(fd);
        }
        struct stat st {};
        const int fd = basin::openregular(tmp / "FILE", O_RDONLY, st);
        if (fd < 0 || st.st_size != 4 || (::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) told += "FILE";
        if (fd >= 0) ::close(fd);
        return told;
      },
      0);
  EXPECT_TRUE(o.returned) << o.text;
  EXPECT_EQ(o.text, "");
}

// A file a person keeps, read whole only when it is a regular file of at
// most the given size; what it is otherwise.
TEST(FileIo, AWholeFileReadWithABound) {
  namespace fs = std::filesystem;
  TempDir tmp;
  ASSERT_EQ(::mkfifo((tmp / "PIPE").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", tmp / "ZERO");
  writefile(tmp / "TEN", "0123456789");
  writefile(tmp / "ELEVEN", "0123456789A");
  const struct {
    const char* name;
    basin::WholeFile expected;
    const char* bytes;
  } cases[] = {
      {"TEN", basin::WholeFile::read, "0123456789"},     {"ELEVEN", basin::WholeFile::toolarge, ""},
      {"PIPE", basin::WholeFile::notregular, ""},        {"ZERO", basin::WholeFile::notregular, ""},
      {"NONE", basin::WholeFile::missing, ""},           {"TEN/X", basin::WholeFile::missing, ""},
      {".", basin::WholeFile::notregular, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "before";
    EXPECT_EQ(basin::readwhole(tmp / c.name, bytes, 10), c.expected);
    EXPECT_EQ(bytes, c.bytes);
  }
}

// Record reads one after the other go on where the last ended; a write, a
// line read or a read elsewhere in between is seen as it is.
TEST(FileIo, RecordReadsInTurnAndAfterOtherUse) {
  TempDir tmp;
  writefile(tmp / "R", "aaaabbbbccccdddd\nline\n");
  File f;
  ASSERT_TRUE(f.open(tmp / "R", OpenMode::update, 4));
  char r[8];
  ASSERT_TRUE(f.readrec(1, r));
  ASSERT_TRUE(f.readrec(2, r));
  EXPECT_EQ(std::string(r, 4), "bbbb");
  ASSERT_TRUE(f.writerec(3, "CCCC"));
  ASSERT_TRUE(f.readrecs(3, 2, r));
  EXPECT_EQ(std::string(r, 8), "CCCCdddd");
  ASSERT_TRUE(f.readrec(1, r));
  EXPECT_EQ(std::string(r, 4), "aaaa");
  std::string line;
  ASSERT_EQ(f.readline(line), ReadStatus::ok);
  EXPECT_EQ(line, "bbbbCCCCdddd");
  ASSERT_TRUE(f.readrec(2, r));
  EXPECT_EQ(std::string(r, 4), "bbbb");
  EXPECT_FALSE(f.readrec(7, r));
  ASSERT_TRUE(f.readrec(3, r));
  EXPECT_EQ(std::string(r, 4), "CCCC");
}

// Records read ahead of the stream by less than its block, across a block
// boundary, behind it and past the end; and a record written before anything
// else, after which the stream goes on behind it.
TEST(FileIo, RecordsReadInAnyOrderAndWrittenFirst) {
  TempDir tmp;
  std::string records;
  char num[16];
  for (int k = 1; k <= 3000; ++k) {
    std::snprintf(num, sizeof num, "%04d", k);
    records += num;
  }
  writefile(tmp / "RECS", records);
  File f;
  ASSERT_TRUE(f.open(tmp / "RECS", OpenMode::read, 4));
  char r[4];
  for (const int k : {3, 1, 2, 5, 1000, 1001, 1900, 1899, 2999, 3000, 3001, 3000}) {
    if (k > 3000) {
      EXPECT_FALSE(f.readrec(k, r)) << k;
      continue;
    }
    ASSERT_TRUE(f.readrec(k, r)) << k;
    std::snprintf(num, sizeof num, "%04d", k);
    EXPECT_EQ(std::string(r, 4), num) << k;
  }
  ASSERT_TRUE(f.close());

  writefile(tmp / "W", "aaaabbbbcccc");
  ASSERT_TRUE(f.open(tmp / "W", OpenMode::update, 4));
  ASSERT_TRUE(f.writerec(2, "XY", 2));
  ASSERT_TRUE(f.write("ZZZZ"));
  ASSERT_TRUE(f.readrec(2, r));
  EXPECT_EQ(std::string(r, 4), std::string("XY\0\0", 4));
  ASSERT_TRUE(f.close());
  EXPECT_EQ(readfile(tmp / "W"), std::string("aaaaXY\0\0ZZZZ", 12));
}

// Reads of at least the stream's buffer go past it: what the stream does
// next (a line, a write, a record) still follows the bytes read, and a read
// that met the file's end sees what was added since.
TEST(FileIo, LargeReadsAndReadsToTheEnd) {
  TempDir tmp;
  std::string records;
  for (int k = 0; k < 5000; ++k) records += static_cast<char>('A' + k % 26) + std::string("bcd");
  writefile(tmp / "BIG", records + "\nline\n");  // 5001 whole records of 4, and 2 bytes
  File f;
  ASSERT_TRUE(f.open(tmp / "BIG", OpenMode::update, 4));
  std::vector<char> buf(20000);
  ASSERT_TRUE(f.readrecs(1, 4000, buf.data()));
  EXPECT_EQ(std::string(buf.data(), 16000), records.substr(0, 16000));
  ASSERT_TRUE(f.write("WXYZ"));  // record 4001
  ASSERT_TRUE(f.readrec(4001, buf.data()));
  EXPECT_EQ(std::string(buf.data(), 4), "WXYZ");
  ASSERT_TRUE(f.readrecs(2, 4001, buf.data()));
  EXPECT_EQ(std::string(buf.data() + 15992, 12), records.substr(15996, 4) + "WXYZ" + records.substr(16004, 4));
  std::string line;
  ASSERT_EQ(f.readline(line), ReadStatus::ok);  // after record 4002
  EXPECT_EQ(line, records.substr(16008));
  ASSERT_EQ(f.readline(line), ReadStatus::ok);
  EXPECT_EQ(line, "line");
  // As far as the file holds whole records: 4999..5001, then nothing.
  EXPECT_EQ(f.readsome(4999, 3000, buf.data()), 3);
  EXPECT_EQ(std::string(buf.data(), 12), records.substr(19992) + "\nlin");
  EXPECT_EQ(f.readsome(5002, 2, buf.data()), 0);
  EXPECT_FALSE(f.readrecs(5001, 2, buf.data()));
  ASSERT_TRUE(f.close());

  // Small reads through the stream: a read that met the end, then bytes
  // added by another file, then the same read again.
  writefile(tmp / "SMALL", "aaaabbbbcc");
  ASSERT_TRUE(f.open(tmp / "SMALL", OpenMode::read, 4));
  EXPECT_EQ(f.readsome(2, 2, buf.data()), 1);
  File other;
  ASSERT_TRUE(other.open(tmp / "SMALL", OpenMode::append));
  ASSERT_TRUE(other.write("cc"));
  ASSERT_TRUE(other.close());
  EXPECT_EQ(f.readsome(3, 2, buf.data()), 1);
  EXPECT_EQ(std::string(buf.data(), 4), "cccc");
  EXPECT_EQ(f.readsome(1, 0, buf.data()), 0);
  EXPECT_EQ(f.readsome(0, 1, buf.data()), 0);
}

// A file to read or update is found as resolve() finds it, by its spelling
// or else by its name in any case.
TEST(Paths, OpenResolvedFindsTheFileResolveNames) {
  TempDir tmp;
  std::filesystem::create_directory(tmp / "sup");
  writefile(tmp / "sup" / "sup01.clm", "abcd");
  writefile(tmp / "sup" / "SUP02.CLM", "efgh");
  for (const OpenMode mode : {OpenMode::read, OpenMode::update}) {
    for (const auto& [name, bytes] : {std::pair<const char*, const char*>{"sup/SUP01.CLM", "abcd"},
                                      {"sup\\Sup01.clm  ", "abcd"},
                                      {"sup/SUP02.CLM", "efgh"},
                                      {"sup/sup02.clm", "efgh"}}) {
      File f;
      ASSERT_TRUE(basin::paths::openresolved(f, name, mode, 4)) << name;
      char r[4];
      ASSERT_TRUE(f.readrec(1, r)) << name;
      EXPECT_EQ(std::string(r, 4), bytes) << name;
    }
    File f;
    EXPECT_FALSE(basin::paths::openresolved(f, "sup/SUP03.CLM", mode));
    EXPECT_FALSE(basin::paths::openresolved(f, "sup", mode));  // a directory is no file
    EXPECT_FALSE(basin::paths::openresolved(f, "", mode));
  }
  // A new file under the name that exists in another case.
  File f;
  ASSERT_TRUE(basin::paths::openresolved(f, "sup/SUP01.clm", OpenMode::create));
  ASSERT_TRUE(f.write("new!"));
  ASSERT_TRUE(f.close());
  EXPECT_EQ(readfile(tmp / "sup" / "sup01.clm"), "new!");
  EXPECT_EQ(testsupport::entrynames(tmp / "sup"), (std::vector<std::string>{"SUP02.CLM", "sup01.clm"}));
}

TEST(Paths, SeparatorsJoinAndCaseInsensitiveLookup) {
  TempDir tmp;
  EXPECT_EQ(basin::paths::posix("..\\FORECAST.CFG"), "../FORECAST.CFG");
  EXPECT_EQ(basin::paths::join("/lakes/sup  ", "SUP01.CLM "), "/lakes/sup/SUP01.CLM");
  EXPECT_EQ(basin::paths::join("/lakes/sup\\", "BSNNM"), "/lakes/sup\\BSNNM");
  EXPECT_EQ(basin::paths::join("", "BSNNM"), "BSNNM");

  std::filesystem::create_directory(tmp / "sup");
  writefile(tmp / "sup" / "sup01.clm", "x");
  writefile(tmp / "FORECAST.CFG", "y");
  EXPECT_EQ(basin::paths::resolve(tmp.dir() + "sup\\SUP01.CLM"), tmp / "sup" / "sup01.clm");
  EXPECT_EQ(basin::paths::resolve("sup/Sup01.Clm"), std::filesystem::path("sup/sup01.clm"));
  EXPECT_EQ(basin::paths::resolve("forecast.cfg"), std::filesystem::path("FORECAST.CFG"));
  EXPECT_EQ(basin::paths::resolve("sup/NEW.PRN"), std::filesystem::path("sup/NEW.PRN"));
  EXPECT_TRUE(basin::paths::isfile("SUP\\..\\forecast.cfg") == false);  // directories as given
  EXPECT_TRUE(basin::paths::isfile("sup\\..\\forecast.cfg"));
}

// Through a kept listing a directory is read once and then followed: what
// the basin layer or anybody else makes, removes and renames there is seen
// by the next lookup, under any spelling.
TEST(Paths, AKeptListingFollowsEveryChangeOfTheDirectoriesItRead) {
  namespace fs = std::filesystem;
  TempDir tmp;
  fs::create_directory(tmp / "lake");
  const std::string dir = tmp.dir() + "lake/";
  writefile(tmp / "lake" / "sup01.clm", "x");
  basin::paths::KeptListings kept;
  const auto resolve = [&](const std::string& p) { return basin::paths::resolve(p, kept); };
  for (int pass = 0; pass < 2; ++pass) {  // the second finds the listing of the first
    EXPECT_EQ(resolve(dir + "SUP01.CLM"), tmp / "lake" / "sup01.clm");
    EXPECT_EQ(resolve(dir + "OUT.INT"), fs::path(dir + "OUT.INT"));

    // Made through another spelling of the directory, found under another
    // spelling of the name.
    {
      File f;
      ASSERT_TRUE(f.open(tmp.dir() + "lake/../lake/out.int", OpenMode::create));
    }
    EXPECT_EQ(resolve(dir + "OUT.INT"), tmp / "lake" / "out.int");
    {
      basin::paths::Replacement r(tmp / "lake" / "Par.Sup");
      ASSERT_TRUE(r.file().write("p"));
      ASSERT_TRUE(r.commit());
    }
    EXPECT_EQ(resolve(dir + "PAR.SUP"), tmp / "lake" / "Par.Sup");
    EXPECT_EQ(resolve(dir + "PAR.SUP.NEW~"), fs::path(dir + "PAR.SUP.NEW~"));
    writefile(tmp / "lake" / "Ext.Int", "e");
    EXPECT_EQ(resolve(dir + "EXT.INT"), tmp / "lake" / "Ext.Int");
    EXPECT_TRUE(basin::paths::isfile(dir + "ext.int", kept));

    // Removed: no longer found.
    {
      File f;
      ASSERT_TRUE(basin::paths::openresolved(f, dir + "OUT.INT", OpenMode::read, 0, kept));
      ASSERT_TRUE(f.closedelete());
    }
    EXPECT_EQ(resolve(dir + "OUT.INT"), fs::path(dir + "OUT.INT"));
    fs::remove(tmp / "lake" / "Par.Sup");
    fs::remove(tmp / "lake" / "Ext.Int");
    EXPECT_EQ(resolve(dir + "PAR.SUP"), fs::path(dir + "PAR.SUP"));
    EXPECT_FALSE(basin::paths::isfile(dir + "ext.int", kept));

    // Renamed to another spelling.
    fs::rename(tmp / "lake" / "sup01.clm", tmp / "lake" / "Sup01.Clm");
    EXPECT_EQ(resolve(dir + "SUP01.CLM"), tmp / "lake" / "Sup01.Clm");
    fs::rename(tmp / "lake" / "Sup01.Clm", tmp / "lake" / "sup01.clm");
  }
  // Made while the listing was not in use; found without one too.
  writefile(tmp / "lake" / "late.int", "z");
  EXPECT_EQ(basin::paths::resolve(dir + "LATE.INT"), tmp / "lake" / "late.int");
  EXPECT_EQ(resolve(dir + "LATE.INT"), tmp / "lake" / "late.int");
  // A directory removed and made again under the same path.
  fs::remove_all(tmp / "lake");
  fs::create_directory(tmp / "lake");
  writefile(tmp / "lake" / "New.Int", "n");
  EXPECT_EQ(resolve(dir + "SUP01.CLM"), fs::path(dir + "SUP01.CLM"));
  EXPECT_EQ(resolve(dir + "NEW.INT"), tmp / "lake" / "New.Int");
}

// A lake path that is a symbolic link switched to another folder between
// two lookups through one kept listing: the lookups answer from the folder
// the path names now (its names, its spellings, its leftovers) and follow
// it; switched back, from the first folder as it is by then.
TEST(Paths, AKeptListingFollowsItsPathToAnotherFolder) {
  namespace fs = std::filesystem;
  using Names = std::vector<std::string>;
  using basin::paths::LeftoverOwners;
  const long gone = testsupport::endedprocess();
  ASSERT_GT(gone, 0);
  TempDir tmp;
  const fs::path a = tmp / "a", b = tmp / "b", lake = tmp / "lake";
  fs::create_directory(a);
  fs::create_directory(b);
  writefile(a / "sup01.clm", "a");
  writefile(a / "DAT11950.INT", "a");
  writefile(b / "Sup01.Clm", "b");
  writefile(b / "DAT11960.INT", "b");
  writefile(b / "dat11961.int", "b");
  const std::string left = basin::paths::newfilestem(b / "O_OND.INT", gone) + "Ab3dE6g8";
  writefile(left, "left");
  // A new link renamed over the old one, as a folder in use is switched.
  const auto pointto = [&](const fs::path& folder) {
    fs::create_directory_symlink(folder, tmp / "lake.new");
    fs::rename(tmp / "lake.new", lake);
  };
  fs::create_directory_symlink(a, lake);

  basin::paths::KeptListings kept;
  const auto listed = [&] { return basin::paths::listfiles(lake, "DAT1????.INT", kept); };
  EXPECT_EQ(listed(), (Names{"DAT11950.INT"}));
  EXPECT_EQ(basin::paths::resolve((lake / "SUP01.CLM").string(), kept), lake / "sup01.clm");
  basin::paths::removeleftovers(lake / "O_OND.INT", LeftoverOwners::ended, kept);

  pointto(b);
  basin::paths::removeleftovers(lake / "O_OND.INT", LeftoverOwners::ended, kept);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(basin::paths::resolve((lake / "DAT11961.INT").string(), kept), lake / "dat11961.int");
  EXPECT_EQ(listed(), (Names{"DAT11960.INT", "dat11961.int"}));
  EXPECT_EQ(basin::paths::resolve((lake / "SUP01.CLM").string(), kept), lake / "Sup01.Clm");
  writefile(b / "DAT11962.INT", "b");
  EXPECT_EQ(listed(), (Names{"DAT11960.INT", "dat11961.int", "DAT11962.INT"}));

  fs::remove(a / "DAT11950.INT");
  writefile(a / "Dat11951.Int", "a");
  pointto(a);
  EXPECT_EQ(listed(), (Names{"Dat11951.Int"}));
  EXPECT_EQ(basin::paths::resolve((lake / "DAT11951.INT").string(), kept), lake / "Dat11951.Int");
}

// The new files that writers no longer running left beside their targets
// go, with or without a kept listing: with one, the directory is read once
// for every target and followed, so that a file left after the first
// target's look is found at the next one's, and one removed meanwhile is no
// failure.
TEST(Paths, LeftoversOfSeveralTargetsInOneDirectory) {
  namespace fs = std::filesystem;
  using basin::paths::newfilestem;
  const long gone = testsupport::endedprocess();
  ASSERT_GT(gone, 0);
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "with a kept listing" : "without one");
    TempDir tmp;
    const fs::path a = tmp / "O_OND.INT";
    const fs::path b = tmp / "Debug_Runoff.txt";
    // (With "." and six letters or digits: the temporary that the archive
    // layer's library makes beside a new file.)
    const std::vector<std::string> stale{newfilestem(a, gone) + "Ab3dE6g8", newfilestem(a, gone) + "00000000",
                                         newfilestem(b, gone) + "Xy7zW5v4", newfilestem(a, gone) + "Ab3dE6g8.Q1w2E3"};
    const std::vector<std::string> kept{newfilestem(a, ::getpid()) + "Ab3dE6g8",  // its writer runs
                                        newfilestem(a, ::getpid()) + "Ab3dE6g8.Q1w2E3",
                                        newfilestem(tmp / "o_ond.int", gone) + "Ab3dE6g8",  // another name
                                        newfilestem(a, gone) + "short", newfilestem(a, gone) + "Ab3dE6g8.Q1w2",
                                        newfilestem(a, gone) + "Ab3dE6g8-Q1w2E3", (tmp / "O_OND.INT.new-Ab3dE6g8").string()};
    for (const std::string& n : stale) writefile(n, "left");
    for (const std::string& n : kept) writefile(n, "kept");
    basin::paths::KeptListings listing;
    const auto removeleftovers = [&](const fs::path& target) {
      if (listed) {
        basin::paths::removeleftovers(target, basin::paths::LeftoverOwners::ended, listing);
      } else {
        basin::paths::removeleftovers(target);
      }
    };
    removeleftovers(a);
    EXPECT_FALSE(fs::exists(stale[0]));
    EXPECT_FALSE(fs::exists(stale[1]));
    EXPECT_TRUE(fs::exists(stale[2]));  // not a's
    EXPECT_FALSE(fs::exists(stale[3]));
    // Left after the first look, and one taken away by somebody else.
    const std::string late = newfilestem(b, gone) + "Late0000";
    writefile(late, "left");
    fs::remove(stale[2]);
    removeleftovers(b);
    EXPECT_FALSE(fs::exists(late));
    for (const std::string& n : kept) EXPECT_EQ(readfile(n), "kept") << n;
  }
}

// A step's sweep of a folder takes the new files of every target whose
// writer has ended; the replacing writer takes its own target's, unless its
// caller sweeps (a step that replaces thousands of files of one folder).
TEST(Paths, LeftoversOfAFolderAndOfAWritersTarget) {
  namespace fs = std::filesystem;
  using basin::paths::newfilestem;
  const long gone = testsupport::endedprocess();
  ASSERT_GT(gone, 0);
  TempDir tmp;
  const std::vector<std::string> stale{newfilestem(tmp / "SUBSUM04.INT", gone) + "Ab3dE6g8",
                                       newfilestem(tmp / "HURALL.SUM", gone) + "00000000",
                                       newfilestem(tmp / "a.new-b", gone) + "Xy7zW5v4",
                                       newfilestem(tmp / "EVPSUP.ZIP", gone) + "Xy7zW5v4.aB3dE6"};
  const std::vector<std::string> kept{newfilestem(tmp / "HURALL.SUM", ::getpid()) + "Ab3dE6g8",  // its writer runs
                                      newfilestem(tmp / "HURALL.SUM", gone) + "short",
                                      (tmp / ".new-").string() + std::to_string(gone) + "-Ab3dE6g8",
                                      (tmp / "HURALL.SUM.new-Ab3dE6g8").string()};
  for (const std::string& n : stale) writefile(n, "left");
  for (const std::string& n : kept) writefile(n, "kept");
  // Neither a directory nor a link under such a name is taken.
  const std::string folder = newfilestem(tmp / "DIR", gone) + "Ab3dE6g8";
  const std::string link = newfilestem(tmp / "LINK", gone) + "Ab3dE6g8";
  fs::create_directory(folder);
  fs::create_symlink(tmp / "HURALL.SUM.new-Ab3dE6g8", link);
  basin::paths::removeleftoversin(tmp.path());
  for (const std::string& n : stale) EXPECT_FALSE(fs::exists(n)) << n;
  for (const std::string& n : kept) EXPECT_EQ(readfile(n), "kept") << n;
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_symlink(link));

  // The writers.
  const auto leave = [&](const char* target) {
    const std::string n = newfilestem(tmp / target, gone) + "Ab3dE6g8";
    writefile(n, "left");
    return n;
  };
  const std::string byfile = leave("A.TXT"), bystream = leave("B.TXT"), bycaller = leave("C.TXT");
  ASSERT_TRUE(basin::paths::replacefile(tmp / "A.TXT", "a"));
  basin::paths::Replacement b(tmp / "B.TXT");
  ASSERT_TRUE(b.isopen() && b.commit());
  ASSERT_TRUE(basin::paths::replacefile(tmp / "C.TXT", "c", basin::paths::Sweep::caller));
  EXPECT_FALSE(fs::exists(byfile));
  EXPECT_FALSE(fs::exists(bystream));
  EXPECT_TRUE(fs::exists(bycaller));
}

// A wildcard listing through a kept listing comes from the names kept for
// the directory: after every change it must be the listing of the directory
// read afresh.
TEST(Paths, AKeptListingIsTheDirectoryAsItIsNow) {
  namespace fs = std::filesystem;
  using Names = std::vector<std::string>;
  TempDir tmp;
  const fs::path lake = tmp / "lake";
  fs::create_directory(lake);
  fs::create_directory(tmp / "elsewhere");
  // Names equal but for case, made in either order.
  for (const char* name : {"DAT11950.INT", "dat11951.int", "DAT21950.INT", "Dat11952.Int", "DAT1x.INT",
                           "dat11956.INT", "DAT11956.INT", "DAT11957.INT", "dat11957.INT", "BSNNM"}) {
    writefile(lake / name, "x");
  }
  fs::create_directory(lake / "DAT11953.INT");
  fs::create_symlink(lake / "BSNNM", lake / "DAT11954.INT");
  fs::create_symlink(tmp / "elsewhere", lake / "DAT11955.INT");
  const std::vector<std::pair<const char*, std::function<void()>>> steps{
      {"as made", [] {}},
      {"removed", [&] { fs::remove(lake / "DAT11950.INT"); }},
      {"made from outside",
       [&] {
         writefile(lake / "dat11949.Int", "y");
         writefile(lake / "dat11980.INT", "y");
         writefile(lake / "DAT11980.INT", "y");
       }},
      {"renamed to another case", [&] { fs::rename(lake / "dat11951.int", lake / "DAT11951.INT"); }},
      {"renamed into the pattern", [&] { fs::rename(lake / "DAT21950.INT", lake / "DAT11960.INT"); }},
      {"renamed out of it", [&] { fs::rename(lake / "Dat11952.Int", tmp / "elsewhere" / "X"); }},
      {"moved in", [&] { fs::rename(tmp / "elsewhere" / "X", lake / "DAT11970.INT"); }},
      {"replaced whole by a rename over it",
       [&] {
         EXPECT_TRUE(basin::paths::replacefile(lake / "DAT11956.INT", "r"));
         EXPECT_TRUE(basin::paths::replacefile(lake / "dat11957.INT", "r"));
       }},
      {"a folder removed, a file in its place",
       [&] {
         fs::remove(lake / "DAT11953.INT");
         writefile(lake / "DAT11953.INT", "z");
       }},
      {"a link's target gone", [&] { fs::remove(lake / "BSNNM"); }},
  };
  basin::paths::KeptListings kept;
  EXPECT_EQ(basin::paths::listfiles(lake, "DAT1????.INT", kept),
            (Names{"DAT11950.INT", "dat11951.int", "Dat11952.Int", "DAT11954.INT", "DAT11956.INT", "dat11956.INT",
                   "DAT11957.INT", "dat11957.INT"}));
  for (const auto& [what, step] : steps) {
    step();
    for (const char* pattern : {"DAT1????.INT", "dat?????.int", "*.INT", "DAT1*", "*", "BSNNM", "Q*"}) {
      EXPECT_EQ(basin::paths::listfiles(lake, pattern, kept), basin::paths::listfiles(lake, pattern))
          << what << ", " << pattern;
    }
  }
  EXPECT_EQ(basin::paths::listfiles(lake, "DAT1????.INT", kept),
            (Names{"dat11949.Int", "DAT11951.INT", "DAT11953.INT", "DAT11956.INT", "dat11956.INT", "DAT11957.INT",
                   "dat11957.INT", "DAT11960.INT", "DAT11970.INT", "DAT11980.INT", "dat11980.INT"}));
}

// Many changes between two listings of a folder: more events than one read
// of the kernel's queue takes, and more than the queue holds (it overflows
// and its events are lost; the listing is then read afresh).
TEST(Paths, AKeptListingAfterManyChanges) {
  namespace fs = std::filesystem;
  // The queue's length, where the kernel tells it.
  long queue = 0;
  if (FILE* f = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
    if (std::fscanf(f, "%ld", &queue) != 1) queue = 0;
    std::fclose(f);
  }
  for (const bool overflow : {false, true}) {
    SCOPED_TRACE(overflow ? "after the queue overflowed" : "2,000 files with long names");
    if (overflow && (queue <= 0 || queue > 200000)) continue;
    TempDir tmp;
    const fs::path dir = tmp / "lake";
    fs::create_directory(dir);
    basin::paths::KeptListings kept;
    EXPECT_TRUE(basin::paths::listfiles(dir, "*", kept).empty());
    if (overflow) {
      // Made and removed: two events each, one queue's worth and more.
      for (long i = 0; i < queue / 2 + 100; ++i) {
        writefile(dir / "SCRATCH", "");
        fs::remove(dir / "SCRATCH");
      }
    }
    std::vector<std::string> made;
    for (int i = 0; i < 2000; ++i) {
      std::string name = "STATION_" + std::to_string(10000 + i) + "_" + std::string(200, 'x') + ".STN";
      writefile(dir / name, "s");
      made.push_back(std::move(name));
    }
    std::sort(made.begin(), made.end());
    for (const char* pattern : {"*", "STATION_1*.STN"}) {
      const std::vector<std::string> listed = basin::paths::listfiles(dir, pattern, kept);
      EXPECT_EQ(listed.size(), made.size()) << pattern;
      EXPECT_TRUE(listed == made) << pattern;
    }
  }
}

TEST(Paths, ReplaceFileIsAllOrNothing) {
  TempDir tmp;
  writefile(tmp / "EVPPARAM.SUP", "old");
  EXPECT_TRUE(basin::paths::replacefile(tmp / "EVPPARAM.SUP", "new"));
  EXPECT_EQ(readfile(tmp / "EVPPARAM.SUP"), "new");
  EXPECT_FALSE(basin::paths::replacefile(tmp / "nodir" / "X", "new"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(Paths, ReplaceFileWithExactPermissions) {
  namespace fs = std::filesystem;
  TempDir tmp;
  // A world-readable old file and a stale file under the fixed name earlier
  // versions gave their new file: the new content never carries their modes,
  // and the stale file is not the writer's to touch.
  writefile(tmp / "SECRET", "old");
  fs::permissions(tmp / "SECRET", fs::perms::all);
  writefile(tmp / "SECRET.new~", "stale");
  fs::permissions(tmp / "SECRET.new~", fs::perms::all);
  const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_TRUE(basin::paths::replacefile(tmp / "SECRET", "new", owner));
  EXPECT_EQ(readfile(tmp / "SECRET"), "new");
  EXPECT_EQ(fs::status(tmp / "SECRET").permissions(), owner);
  EXPECT_EQ(readfile(tmp / "SECRET.new~"), "stale");
  EXPECT_EQ(testsupport::entrynames(tmp.path()), (std::vector<std::string>{"SECRET", "SECRET.new~"}));
}

TEST(Paths, ReplaceFileKeepsTheTargetWhenAWriteFailsPartWay) {
  namespace fs = std::filesystem;
  TempDir tmp;
  writefile(tmp / "EVPPARAM.SUP", "old");
  const std::string bytes(65536, 'n');
  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact);
    bool replaced = true;
    {
      // The first 1000 bytes of the new file reach the disk, then it is full.
      testsupport::DiskFull full(1000);
      replaced = exact ? basin::paths::replacefile(tmp / "EVPPARAM.SUP", bytes, fs::perms::owner_read)
                       : basin::paths::replacefile(tmp / "EVPPARAM.SUP", bytes);
    }
    EXPECT_FALSE(replaced);
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(tmp / "EVPPARAM.SUP")));
    EXPECT_EQ(readfile(tmp / "EVPPARAM.SUP"), "old");
    // Nothing of the failed attempt is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
  }
}

TEST(Paths, WildcardListingSortedWithoutRegardToCase) {
  using basin::paths::wildmatch;
  EXPECT_TRUE(wildmatch("*.*", "EU1.STN"));
  EXPECT_TRUE(wildmatch("e*.stn", "EU1.STN"));
  EXPECT_TRUE(wildmatch("E*1*.STN", "EA1B1.STN"));
  EXPECT_TRUE(wildmatch("*", ""));
  EXPECT_FALSE(wildmatch("E?.STN", "EAB.STN"));
  EXPECT_FALSE(wildmatch("E*.STN", "EU1.STNX"));
  EXPECT_FALSE(wildmatch("*.*", "NODOT"));

  TempDir tmp;
  for (const char* name : {"m2.stn", "E1.STN", "e0.stn", "EVTP.DAT"}) writefile(tmp / name, "x");
  std::filesystem::create_directory(tmp / "EDIR.STN");
  EXPECT_EQ(basin::paths::listfiles(tmp.path(), "*.STN"),
            (std::vector<std::string>{"e0.stn", "E1.STN", "m2.stn"}));
  EXPECT_TRUE(basin::paths::listfiles(tmp / "none", "*").empty());
  EXPECT_EQ(basin::splitlines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
  EXPECT_TRUE(basin::splitlines("").empty());
}

// Every listing of a folder (the wildcard listings, the lookup without
// regard to case, the sweeps of what killed runs left) reads it with names
// made in this library's code: a listing that runs out of memory leaves by
// std::bad_alloc, which the step's handler tells, and never ends the
// program from inside the standard library's iterator. Each listing runs in
// a child whose memory is used up to its bound, which is then raised by a
// few kilobytes: one of the amounts runs out while the folder is read.
TEST(Paths, AListingThatRunsOutOfMemoryThrows) {
  if (!testsupport::allocationfailurethrows()) GTEST_SKIP() << "this build's allocator ends the process instead";
  namespace fs = std::filesystem;
  TempDir tmp;
  // A deep folder, so that each entry's full path is long, of long names.
  fs::path dir = tmp.path();
  for (int level = 0; level < 12; ++level) dir /= std::string(240, static_cast<char>('a' + level));
  fs::create_directories(dir);
  for (char c : std::string("ABCDEFGH")) writefile(dir / (std::string(240, c) + ".new-1-abcdefgh"), "x");
  ASSERT_EQ(basin::paths::listfiles(dir, "*").size(), 8u);
  const std::vector<std::pair<const char*, std::function<void()>>> listings = {
      {"listfiles", [&] { basin::paths::listfiles(dir, "*.STN"); }},
      {"listregularfiles", [&] { basin::paths::listregularfiles(dir, "*.STN"); }},
      {"resolve", [&] { basin::paths::resolve((dir / "absent.txt").string()); }},
      {"removeleftoversin", [&] { basin::paths::removeleftoversin(dir); }},
      {"removeleftovers", [&] { basin::paths::removeleftovers(dir / "absent.txt"); }},
  };
  for (const auto& [name, list] : listings) {
    int ranout = 0;
    for (rlim_t room = 32 << 10; room <= 96 << 10; room += 4 << 10) {
      const testsupport::ChildOutcome o = testsupport::inchild(
          [&, room] {
            // The heap grows by what each allocation needs, no more.
            mallopt(M_TOP_PAD, 0);
            struct Block {
              Block* next;
            };
            Block* held = nullptr;
            for (std::size_t size = std::size_t{1} << 20; size >= sizeof(Block);) {
              if (void* p = std::malloc(size)) {
                held = new (p) Block{held};
              } else {
                size /= 2;
              }
            }
            rlimit bound{};
            ::getrlimit(RLIMIT_AS, &bound);
            bound.rlim_cur += room;
            ::setrlimit(RLIMIT_AS, &bound);
            std::string outcome = "listed";
            try {
              list();
            } catch (const std::bad_alloc&) {
              outcome = "out of memory";
            }
            while (held) std::free(std::exchange(held, held->next));
            return outcome;
          },
          std::size_t{16} << 20, 30);
      ASSERT_TRUE(o.returned) << name << " with " << room << " bytes more: " << o.text;
      ranout += o.text == "out of memory";
    }
    EXPECT_GT(ranout, 0) << name;
  }
}
