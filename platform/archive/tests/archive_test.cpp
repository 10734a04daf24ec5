#include "archive/archive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "basin/paths.h"
#include "testsupport/inchild.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"
#include "testsupport/zipfiles.h"

namespace fs = std::filesystem;
using archive::Archive;
using archive::Mode;
using archive::Status;
using testsupport::readfile;
using testsupport::readzip;
using testsupport::TempDir;
using testsupport::writefile;
using testsupport::writezip;
using testsupport::ZipEntries;

namespace {

// The names in a directory, sorted.
std::vector<std::string> dirnames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::uint32_t le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)]);
  return v;
}
std::uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}
void putle32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Makes the headers of an entry (the central directory's and the entry's
// own) declare size as its size, whatever it holds.
void declaresize(const fs::path& zip, const std::string& name, std::uint32_t size) {
  std::string b = readfile(zip);
  const std::size_t end = b.rfind(std::string("PK\x05\x06", 4));
  ASSERT_NE(end, std::string::npos);
  std::size_t at = le32(b, end + 16);
  for (std::uint16_t n = le16(b, end + 10); n > 0; --n) {
    ASSERT_EQ(b.compare(at, 4, std::string("PK\x01\x02", 4)), 0);
    const std::uint16_t namelen = le16(b, at + 28);
    if (b.compare(at + 46, namelen, name) == 0) {
      putle32(b, at + 24, size);
      const std::size_t local = le32(b, at + 42);
      ASSERT_EQ(b.compare(local, 4, std::string("PK\x03\x04", 4)), 0);
      putle32(b, local + 22, size);
    }
    at += 46u + namelen + le16(b, at + 30) + le16(b, at + 32);
  }
  writefile(zip, b);
}

}  // namespace

TEST(ArchiveWrite, EntriesUnderBaseNamesReplacedByNameAndKeptOnReopen) {
  TempDir tmp;
  fs::create_directory("sub");
  writefile("sub/DLYFLOW1.TXT", "day one\r\n");
  writefile("MONFLOW.TXT", "month\r\n");
  writefile("OTLKMNTH.PRN", "table\r\n");

  Archive a;
  ASSERT_TRUE(a.open("A.ZIP", Mode::openorcreate)) << a.message();
  EXPECT_TRUE(a.add("sub/DLYFLOW1.TXT"));
  EXPECT_TRUE(a.add("MONFLOW.TXT"));
  EXPECT_TRUE(a.add(tmp / "OTLKMNTH.PRN", "OTLKMNTH_SUP.PRN"));
  EXPECT_EQ(a.list(), (std::vector<std::string>{"DLYFLOW1.TXT", "MONFLOW.TXT", "OTLKMNTH_SUP.PRN"}));
  ASSERT_TRUE(a.close()) << a.message();
  EXPECT_EQ(readzip("A.ZIP"), (ZipEntries{{"DLYFLOW1.TXT", "day one\r\n"},
                                          {"MONFLOW.TXT", "month\r\n"},
                                          {"OTLKMNTH_SUP.PRN", "table\r\n"}}));

  // Opened again: entries kept, one replaced by name, one added.
  writefile("MONFLOW.TXT", "month, second run\r\n");
  writefile("sub/PerchDebug.txt", "debug");
  ASSERT_TRUE(a.open("A.ZIP", Mode::openorcreate));
  EXPECT_TRUE(a.add("MONFLOW.TXT"));
  EXPECT_TRUE(a.add("sub/PerchDebug.txt"));
  ASSERT_TRUE(a.close()) << a.message();
  EXPECT_EQ(readzip("A.ZIP"), (ZipEntries{{"DLYFLOW1.TXT", "day one\r\n"},
                                          {"MONFLOW.TXT", "month, second run\r\n"},
                                          {"OTLKMNTH_SUP.PRN", "table\r\n"},
                                          {"PerchDebug.txt", "debug"}}));

  // Truncate starts afresh.
  ASSERT_TRUE(a.open("A.ZIP", Mode::truncate));
  EXPECT_TRUE(a.list().empty());
  EXPECT_TRUE(a.add("MONFLOW.TXT", "ONLY.TXT"));
  ASSERT_TRUE(a.close());
  EXPECT_EQ(readzip("A.ZIP"), (ZipEntries{{"ONLY.TXT", "month, second run\r\n"}}));
}

TEST(ArchiveWrite, NothingAddedCreatesNoFileAndDestructorDiscards) {
  TempDir tmp;
  writefile("X.TXT", "x");
  {
    Archive a;
    ASSERT_TRUE(a.open("EMPTY.ZIP", Mode::openorcreate));
    ASSERT_TRUE(a.close());
  }
  EXPECT_FALSE(fs::exists("EMPTY.ZIP"));
  {
    Archive a;
    ASSERT_TRUE(a.open("DROPPED.ZIP", Mode::openorcreate));
    ASSERT_TRUE(a.add("X.TXT"));
  }  // never closed
  EXPECT_FALSE(fs::exists("DROPPED.ZIP"));
  {
    // An existing archive truncated and left empty is removed.
    ASSERT_TRUE(writezip("OLD.ZIP", {{"A.TXT", "a"}}));
    Archive a;
    ASSERT_TRUE(a.open("OLD.ZIP", Mode::truncate));
    ASSERT_TRUE(a.close());
  }
  EXPECT_FALSE(fs::exists("OLD.ZIP"));
}

TEST(ArchiveWrite, RefusesUnsafeEntryNamesAndUnreadableSources) {
  TempDir tmp;
  writefile("X.TXT", "x");
  fs::create_directory("DIR.TXT");
  Archive a;
  ASSERT_TRUE(a.open("A.ZIP", Mode::openorcreate));
  for (const char* name : {"", ".", "..", "../X.TXT", "a..b", "/X.TXT", "sub/X.TXT", "sub\\X.TXT",
                           "\\X.TXT", "C:X.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(a.add("X.TXT", name));
    EXPECT_EQ(a.status(), Status::unsafename);
  }
  EXPECT_FALSE(a.add("MISSING.TXT"));
  EXPECT_EQ(a.status(), Status::badsource);
  EXPECT_EQ(a.message(), "MISSING.TXT: cannot be read");
  EXPECT_FALSE(a.add("DIR.TXT"));
  EXPECT_EQ(a.status(), Status::badsource);
  EXPECT_TRUE(a.list().empty());
  EXPECT_TRUE(a.close());
  EXPECT_FALSE(fs::exists("A.ZIP"));

  Archive ro;
  ASSERT_TRUE(writezip("R.ZIP", {{"A.TXT", "a"}}));
  ASSERT_TRUE(ro.open("R.ZIP", Mode::readonly));
  EXPECT_FALSE(ro.add("X.TXT"));
  EXPECT_EQ(ro.status(), Status::readonly);
}

// A close that fails leaves the archive on disk exactly as it was, and no
// temporary file beside it.
TEST(ArchiveWrite, FailedCloseLeavesTheOldArchiveWhole) {
  TempDir tmp;
  ASSERT_TRUE(writezip("KEEP.ZIP", {{"OLD.TXT", "old content"}}));
  const std::string before = readfile("KEEP.ZIP");
  writefile("GOOD.TXT", "good");
  writefile("GONE.TXT", "soon gone");

  Archive a;
  ASSERT_TRUE(a.open("KEEP.ZIP", Mode::openorcreate));
  ASSERT_TRUE(a.add("GOOD.TXT"));
  ASSERT_TRUE(a.add("GONE.TXT"));
  fs::remove("GONE.TXT");  // read only when the archive is written
  EXPECT_FALSE(a.close());
  EXPECT_EQ(a.status(), Status::writefailed);
  EXPECT_FALSE(a.isopen());
  EXPECT_EQ(readfile("KEEP.ZIP"), before);
  EXPECT_EQ(dirnames(tmp.path()), (std::vector<std::string>{"GOOD.TXT", "KEEP.ZIP"}));

  // A new archive in a directory that does not exist: it cannot be opened
  // for writing, and nothing is created.
  EXPECT_FALSE(a.open("NODIR/NEW.ZIP", Mode::openorcreate));
  EXPECT_EQ(a.status(), Status::writefailed);
  EXPECT_EQ(a.message().rfind("NODIR/NEW.ZIP: cannot be written (", 0), 0u) << a.message();
  EXPECT_FALSE(fs::exists("NODIR"));
}

// An archive is no more open than the most private file added to it (the
// intersection of their permission bits, and of the archive it replaces),
// from before its first byte; a link under its name lends it no bits. Its
// extracted files are no more open than it. A close that fails leaves the
// old archive's bits, and no file where there was none.
TEST(ArchiveWrite, NoMoreOpenThanItsMostPrivateMember) {
  TempDir tmp;
  using P = fs::perms;
  const P rw = P::owner_read | P::owner_write;
  const auto made = [](const char* name, P perms) {
    writefile(name, name);
    fs::permissions(name, perms);
  };
  made("PLAIN.TXT", P::owner_read | P::owner_write | P::group_read | P::others_read);
  writefile("UMASK.TXT", "a new file's bits");
  const P plain = fs::status("UMASK.TXT").permissions();
  made("PRIVATE.TXT", rw);
  made("GROUP.TXT", rw | P::group_read);
  const auto bits = [](const char* name) { return fs::status(name).permissions(); };

  struct Case {
    const char* what;
    std::function<void()> before;  // what stands under the name
    Mode mode;
    std::vector<const char*> members;
    P expected;
  };
  const std::vector<Case> cases{
      {"new, one private member", [] {}, Mode::truncate, {"PLAIN.TXT", "PRIVATE.TXT"}, plain & rw},
      {"new, open members only", [] {}, Mode::openorcreate, {"PLAIN.TXT"}, plain},
      {"an open archive updated with a group member",
       [&] {
         ASSERT_TRUE(writezip("A.ZIP", {{"OLD.TXT", "old"}}));
         fs::permissions("A.ZIP", P::owner_read | P::owner_write | P::group_read | P::others_read);
       },
       Mode::openorcreate, {"GROUP.TXT"}, rw | P::group_read},
      {"a private archive replaced with open members",
       [&] {
         ASSERT_TRUE(writezip("A.ZIP", {{"OLD.TXT", "old"}}));
         fs::permissions("A.ZIP", rw);
       },
       Mode::truncate, {"PLAIN.TXT"}, rw},
      {"a link to an open file under the name",
       [&] {
         writefile("OUTSIDE", "not the archive's");
         fs::permissions("OUTSIDE", P::all);
         fs::create_symlink(tmp / "OUTSIDE", "A.ZIP");
       },
       Mode::truncate, {"PRIVATE.TXT"}, plain & rw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("A.ZIP");
    fs::remove("OUTSIDE");
    c.before();
    Archive a;
    ASSERT_TRUE(a.open("A.ZIP", c.mode));
    for (const char* m : c.members) ASSERT_TRUE(a.add(m));
    ASSERT_TRUE(a.close()) << a.message();
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status("A.ZIP")));
    EXPECT_EQ(bits("A.ZIP"), c.expected);
    if (fs::exists("OUTSIDE")) {
      EXPECT_EQ(readfile("OUTSIDE"), "not the archive's");
      EXPECT_EQ(bits("OUTSIDE"), P::all);
    }
    // Extracted: no more open than the archive, nor than a new file.
    fs::remove_all("out");
    fs::create_directory("out");
    ASSERT_TRUE(a.open("A.ZIP", Mode::readonly));
    ASSERT_TRUE(a.extractall("out")) << a.message();
    for (const auto& e : fs::directory_iterator("out")) {
      EXPECT_EQ(e.status().permissions(), c.expected & plain) << e.path();
    }
    a.discard();
  }

  // Failed closes: the old archive keeps its bytes and bits, a new one
  // leaves nothing.
  ASSERT_TRUE(writezip("KEEP.ZIP", {{"OLD.TXT", "old content"}}));
  fs::permissions("KEEP.ZIP", P::owner_read | P::owner_write | P::group_read | P::others_read);
  const std::string before = readfile("KEEP.ZIP");
  for (const char* name : {"KEEP.ZIP", "NEW.ZIP"}) {
    SCOPED_TRACE(name);
    made("GONE.TXT", rw);
    Archive a;
    ASSERT_TRUE(a.open(name, Mode::openorcreate));
    ASSERT_TRUE(a.add("GONE.TXT"));
    fs::remove("GONE.TXT");  // read only when the archive is written
    EXPECT_FALSE(a.close());
  }
  EXPECT_EQ(readfile("KEEP.ZIP"), before);
  EXPECT_EQ(bits("KEEP.ZIP"), P::owner_read | P::owner_write | P::group_read | P::others_read);
  EXPECT_FALSE(fs::exists(fs::symlink_status("NEW.ZIP")));
}

// A write killed in the middle (here by a file-size limit's signal while
// libzip writes its temporary) or just before the archive takes its new
// content leaves files beside the archive, never the archive itself
// changed; the next write of the archive removes what writers that have
// ended left, and nothing of a writer that still runs.
TEST(ArchiveWrite, WhatAKilledWriteLeftGoesAtTheNextWrite) {
  TempDir tmp;
  ASSERT_TRUE(writezip("KEEP.ZIP", {{"OLD.TXT", "old"}}));
  const std::string before = readfile("KEEP.ZIP");
  // Bytes that do not compress, more than the limit lets a file hold.
  std::string big(512 << 10, '\0');
  std::uint32_t r = 12345;
  for (char& c : big) c = static_cast<char>((r = r * 1103515245u + 12345u) >> 24);
  writefile("BIG.TXT", big);
  const testsupport::ChildOutcome killed = testsupport::inchild(
      [] {
        const rlimit limit{128 << 10, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        Archive a;
        const bool written = a.open("KEEP.ZIP", Mode::openorcreate) && a.add("BIG.TXT") && a.close();
        return std::string(written ? "written" : "not written: ") + a.message();
      },
      0, 20);
  ASSERT_EQ(killed.signal, SIGXFSZ) << killed.text;
  EXPECT_EQ(readfile("KEEP.ZIP"), before);
  EXPECT_GT(dirnames(tmp.path()).size(), 2u);  // BIG.TXT, KEEP.ZIP and what the write left

  // One stopped before the rename that would have put its whole new
  // archive in place, and one of a writer that still runs (this process).
  const std::string stopped = basin::paths::newfilestem(tmp / "KEEP.ZIP", testsupport::endedprocess()) + "Ab3dE6g8";
  ASSERT_TRUE(writezip(stopped, {{"OLD.TXT", "old"}, {"BIG.TXT", "big"}}));
  const std::string running = basin::paths::newfilestem(tmp / "KEEP.ZIP", ::getpid()) + "Ab3dE6g8";
  writefile(running, "a write under way");
  writefile(running + ".Q1w2E3", "its temporary");

  writefile("NEW.TXT", "new");
  Archive a;
  ASSERT_TRUE(a.open("KEEP.ZIP", Mode::openorcreate)) << a.message();
  ASSERT_TRUE(a.add("NEW.TXT"));
  ASSERT_TRUE(a.close()) << a.message();
  EXPECT_EQ(readzip("KEEP.ZIP"), (ZipEntries{{"OLD.TXT", "old"}, {"NEW.TXT", "new"}}));
  const std::string runningname = fs::path(running).filename().string();
  EXPECT_EQ(dirnames(tmp.path()),
            (std::vector<std::string>{"BIG.TXT", "KEEP.ZIP", runningname, runningname + ".Q1w2E3", "NEW.TXT"}));
}

TEST(ArchiveOpen, NotAZipOrNotThere) {
  TempDir tmp;
  writefile("TEXT.ZIP", "this is not an archive\r\n");
  Archive a;
  EXPECT_FALSE(a.open("TEXT.ZIP", Mode::openorcreate));
  EXPECT_EQ(a.status(), Status::notazip);
  EXPECT_EQ(readfile("TEXT.ZIP"), "this is not an archive\r\n");
  EXPECT_FALSE(a.open("MISSING.ZIP", Mode::readonly));
  EXPECT_EQ(a.status(), Status::openfailed);
  EXPECT_FALSE(a.add("TEXT.ZIP"));
  EXPECT_EQ(a.status(), Status::notopen);
}

TEST(ArchiveExtract, AllEntriesOneEntryAndReplacedFiles) {
  TempDir tmp;
  ASSERT_TRUE(writezip("RUNSUP.ZIP", {{"M1.STN", "one\r\n"}, {"m2.stn", std::string(200000, 'z')}}));
  fs::create_directory("lake");
  writefile("lake/M1.STN", "older file");

  Archive a;
  ASSERT_TRUE(a.open("RUNSUP.ZIP", Mode::readonly));
  EXPECT_EQ(a.list(), (std::vector<std::string>{"M1.STN", "m2.stn"}));
  ASSERT_TRUE(a.extractall("lake")) << a.message();
  EXPECT_EQ(readfile("lake/M1.STN"), "one\r\n");
  EXPECT_EQ(readfile("lake/m2.stn"), std::string(200000, 'z'));
  EXPECT_EQ(dirnames("lake"), (std::vector<std::string>{"M1.STN", "m2.stn"}));

  fs::create_directory("one");
  ASSERT_TRUE(a.extract("m2.stn", "one"));
  EXPECT_EQ(dirnames("one"), (std::vector<std::string>{"m2.stn"}));
  EXPECT_FALSE(a.extract("M3.STN", "one"));
  EXPECT_EQ(a.status(), Status::noentry);
  EXPECT_FALSE(a.extractall("missingdir"));
  EXPECT_EQ(a.status(), Status::writefailed);
  EXPECT_TRUE(a.close());
}

// A hostile archive: one unsafe name among good ones, and nothing at all is
// extracted.
TEST(ArchiveExtract, UnsafeEntryNameRefusesTheWholeArchive) {
  for (const char* hostile : {"../ESCAPED.TXT", "/tmp/ABSOLUTE.TXT", "sub/NESTED.TXT",
                              "..\\ESCAPED.TXT", "sub\\NESTED.TXT", "..", "C:\\WIN.TXT"}) {
    SCOPED_TRACE(hostile);
    TempDir tmp;
    fs::create_directory("target");
    ASSERT_TRUE(writezip("EVIL.ZIP", {{"GOOD1.TXT", "1"}, {hostile, "payload"}, {"GOOD2.TXT", "2"}}));
    Archive a;
    ASSERT_TRUE(a.open("EVIL.ZIP", Mode::readonly));
    EXPECT_FALSE(a.extractall("target"));
    EXPECT_EQ(a.status(), Status::unsafename);
    EXPECT_EQ(a.message(), std::string("EVIL.ZIP: entry name not allowed: \"") + hostile + "\"");
    EXPECT_FALSE(a.extract(hostile, "target"));
    EXPECT_EQ(a.status(), Status::unsafename);
    EXPECT_TRUE(fs::is_empty("target"));
    EXPECT_EQ(dirnames(tmp.path()), (std::vector<std::string>{"EVIL.ZIP", "target"}));
  }
}

// A symbolic link standing under an entry's name is replaced by the file,
// never written through.
TEST(ArchiveExtract, SymlinkUnderAnEntryNameIsReplacedNotFollowed) {
  TempDir tmp;
  fs::create_directory("target");
  writefile("OUTSIDE.TXT", "must stay");
  fs::create_symlink(tmp / "OUTSIDE.TXT", "target/STN.TXT");
  fs::create_symlink(tmp / "NOWHERE.TXT", "target/DANGLING.TXT");
  ASSERT_TRUE(writezip("A.ZIP", {{"STN.TXT", "from archive"}, {"DANGLING.TXT", "also"}}));

  Archive a;
  ASSERT_TRUE(a.open("A.ZIP", Mode::readonly));
  ASSERT_TRUE(a.extractall("target")) << a.message();
  EXPECT_EQ(readfile("OUTSIDE.TXT"), "must stay");
  EXPECT_FALSE(fs::exists("NOWHERE.TXT"));
  EXPECT_FALSE(fs::is_symlink("target/STN.TXT"));
  EXPECT_EQ(readfile("target/STN.TXT"), "from archive");
  EXPECT_EQ(readfile("target/DANGLING.TXT"), "also");
}

// Damaged entry data (stored, so the bytes are in the file as written) fails
// the checksum: an error, and no file under the entry's name.
TEST(ArchiveExtract, DamagedEntryIsAnErrorAndLeavesNoFile) {
  TempDir tmp;
  ASSERT_TRUE(writezip("BAD.ZIP", {{"DATA.TXT", "precious payload"}}));
  std::string bytes = readfile("BAD.ZIP");
  const auto at = bytes.find("precious");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'P';
  writefile("BAD.ZIP", bytes);
  fs::create_directory("target");

  Archive a;
  ASSERT_TRUE(a.open("BAD.ZIP", Mode::readonly));
  EXPECT_FALSE(a.extractall("target"));
  EXPECT_EQ(a.status(), Status::readfailed);
  EXPECT_TRUE(fs::is_empty("target"));
}

// Names that would show as other names are refused, like unsafe ones.
TEST(ArchiveExtract, ControlAndBidiCharactersInNamesRefuseTheArchive) {
  for (const std::string& hostile : {std::string("A\nB.TXT"), std::string("TAB\t.TXT"), std::string("ESC\x1b.TXT"),
                                    std::string("DEL\x7f.TXT"), std::string("C1\xc2\x85.TXT"),
                                    std::string("RLO\xe2\x80\xaeTXT.EXE"), std::string("RLI\xe2\x81\xa7.TXT"),
                                    std::string("RLM\xe2\x80\x8f.TXT")}) {
    SCOPED_TRACE(hostile);
    TempDir tmp;
    fs::create_directory("target");
    ASSERT_TRUE(writezip("EVIL.ZIP", {{"GOOD1.TXT", "1"}, {hostile, "payload"}}));
    Archive a;
    ASSERT_TRUE(a.open("EVIL.ZIP", Mode::readonly));
    EXPECT_FALSE(a.extractall("target"));
    EXPECT_EQ(a.status(), Status::unsafename);
    EXPECT_FALSE(a.extract("GOOD1.TXT", "target"));
    EXPECT_TRUE(fs::is_empty("target"));
  }
  EXPECT_TRUE(archive::isbasename("CAF\xc3\xa9.TXT"));  // other characters beyond ASCII are names
}

// Two entries of one name: extraction refuses the archive; an update
// replaces every copy.
TEST(ArchiveExtract, DuplicatedNamesRefusedAndEveryCopyReplaced) {
  TempDir tmp;
  fs::create_directory("target");
  // libzip writes no name twice: the second is written as another of the
  // same length and renamed in the bytes.
  ASSERT_TRUE(writezip("D.ZIP", {{"T.PRN", "first"}, {"B.PRN", "b"}, {"X.PRN", "second"}}));
  std::string bytes = readfile("D.ZIP");
  for (std::size_t at = bytes.find("X.PRN"); at != std::string::npos; at = bytes.find("X.PRN", at)) bytes[at] = 'T';
  writefile("D.ZIP", bytes);
  {
    Archive a;
    ASSERT_TRUE(a.open("D.ZIP", Mode::readonly));
    EXPECT_FALSE(a.extractall("target"));
    EXPECT_EQ(a.status(), Status::duplicatename);
    EXPECT_EQ(a.message(), "D.ZIP: entry name found twice: \"T.PRN\"");
    EXPECT_FALSE(a.extract("B.PRN", "target"));
    EXPECT_EQ(a.status(), Status::duplicatename);
    EXPECT_TRUE(fs::is_empty("target"));
  }
  writefile("T.PRN", "new");
  Archive a;
  ASSERT_TRUE(a.open("D.ZIP", Mode::openorcreate));
  ASSERT_TRUE(a.add("T.PRN")) << a.message();
  ASSERT_TRUE(a.close()) << a.message();
  EXPECT_EQ(readzip("D.ZIP"), (ZipEntries{{"T.PRN", "new"}, {"B.PRN", "b"}}));
}

// An archive that expands far beyond its own size is refused before
// anything is written; limits a caller lowers hold while writing too.
TEST(ArchiveExtract, ExpansionLimits) {
  TempDir tmp;
  fs::create_directory("target");
  writefile("ZEROS.DAT", std::string(std::size_t{40} << 20, '\0'));
  writefile("SMALL.TXT", std::string(std::size_t{1} << 20, 'x'));
  {
    Archive a;
    ASSERT_TRUE(a.open("BOMB.ZIP", Mode::truncate));
    ASSERT_TRUE(a.add("ZEROS.DAT"));
    ASSERT_TRUE(a.close());
    ASSERT_TRUE(a.open("S.ZIP", Mode::truncate));
    ASSERT_TRUE(a.add("SMALL.TXT"));
    ASSERT_TRUE(a.close());
  }
  ASSERT_LT(fs::file_size("BOMB.ZIP"), std::uintmax_t{1} << 20);
  Archive a;
  ASSERT_TRUE(a.open("BOMB.ZIP", Mode::readonly));
  EXPECT_FALSE(a.extractall("target"));
  EXPECT_EQ(a.status(), Status::toolarge);
  EXPECT_FALSE(a.extract("ZEROS.DAT", "target"));
  EXPECT_EQ(a.status(), Status::toolarge);
  EXPECT_TRUE(fs::is_empty("target"));

  // A small archive under the defaults; the same under lowered limits.
  ASSERT_TRUE(a.open("S.ZIP", Mode::readonly));
  EXPECT_TRUE(a.extractall("target")) << a.message();
  a.setlimits({.bytes = 1000, .ratio = archive::maxexpansion, .floor = 0});
  EXPECT_FALSE(a.extractall("target"));
  EXPECT_EQ(a.status(), Status::toolarge);
  a.setlimits({.bytes = archive::maxextractbytes, .ratio = 2, .floor = 0});
  EXPECT_FALSE(a.extract("SMALL.TXT", "target"));
  EXPECT_EQ(a.status(), Status::toolarge);
  EXPECT_EQ(dirnames("target"), std::vector<std::string>{"SMALL.TXT"});
}

// The limits hold for the whole archive: the sizes every entry declares
// count together before anything is written, and the bytes that entries
// stream count as they come, whatever their headers declare.
TEST(ArchiveExtract, LimitsCountEveryEntryAndTheBytesStreamed) {
  TempDir tmp;
  fs::create_directory("target");
  const archive::Limits limits{.bytes = 1000, .ratio = archive::maxexpansion, .floor = 0};
  // Three honest entries of 400 bytes: 1200 in all.
  ASSERT_TRUE(writezip("THREE.ZIP", {{"A.STN", std::string(400, 'a')},
                                     {"B.STN", std::string(400, 'b')},
                                     {"C.STN", std::string(400, 'c')}}));
  Archive a;
  ASSERT_TRUE(a.open("THREE.ZIP", Mode::readonly));
  a.setlimits(limits);
  EXPECT_FALSE(a.extractall("target"));
  EXPECT_EQ(a.status(), Status::toolarge);
  EXPECT_TRUE(fs::is_empty("target"));

  // An honest entry of 600 bytes, then one that declares 10 and holds 600
  // (compressed: the bytes it holds show only as they stream). It passes
  // the limit while it streams and leaves nothing; the first stays.
  writefile("A.STN", std::string(600, 'a'));
  writefile("B.STN", std::string(600, 'b'));
  ASSERT_TRUE(a.open("LIES.ZIP", Mode::truncate));
  ASSERT_TRUE(a.add("A.STN") && a.add("B.STN") && a.close()) << a.message();
  declaresize("LIES.ZIP", "B.STN", 10);
  ASSERT_TRUE(a.open("LIES.ZIP", Mode::readonly));
  a.setlimits(limits);
  EXPECT_FALSE(a.extractall("target"));
  EXPECT_EQ(a.status(), Status::toolarge) << a.message();
  EXPECT_EQ(dirnames("target"), std::vector<std::string>{"A.STN"});

  // One entry that declares 10 bytes and holds a megabyte.
  fs::remove("target/A.STN");
  writefile("A.STN", std::string(std::size_t{1} << 20, 'a'));
  ASSERT_TRUE(a.open("BIG.ZIP", Mode::truncate));
  ASSERT_TRUE(a.add("A.STN") && a.close()) << a.message();
  declaresize("BIG.ZIP", "A.STN", 10);
  ASSERT_TRUE(a.open("BIG.ZIP", Mode::readonly));
  a.setlimits(limits);
  EXPECT_FALSE(a.extract("A.STN", "target"));
  EXPECT_EQ(a.status(), Status::toolarge) << a.message();
  EXPECT_TRUE(fs::is_empty("target"));
}
