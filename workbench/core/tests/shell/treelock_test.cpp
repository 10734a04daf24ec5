// The tree's lock: folders locked whatever lies in them, what cannot be
// locked refused with its reason, sets that share a folder, the order of
// taking, a switch of trees, and the folders of a configuration.
#include "tarv/shell/treelock.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using tarv::TTreeLock;
using tarv::TTreeRefusal;
using Folders = std::vector<tarv::TTreeFolder>;

// Another run's try at the folders, without waiting (nobody here lets go
// while it tries): true when it got them (and let go).
bool othergets(const Folders& folders) {
  TTreeLock other{std::chrono::milliseconds(0)};
  TTreeRefusal r;
  return other.Take(folders, r);
}

// Another run is refused the folders, on Folder, and told this process
// holds it.
void refusedtoother(const Folders& folders, const fs::path& folder) {
  TTreeLock other{std::chrono::milliseconds(0)};
  TTreeRefusal r;
  EXPECT_FALSE(other.Take(folders, r));
  EXPECT_EQ(r.Folder, folder);
  EXPECT_EQ(r.Error, 0);
  EXPECT_EQ(r.Holder, ::getpid());
  EXPECT_EQ(r.Message(), "The lake tree of " + folder.string() + " is in use by another Tarv run (process " +
                             std::to_string(::getpid()) + ").\nNothing was done; wait until it is finished.");
}

// The lock is the folder's own: whatever lies at Tarv.LCK (a folder, a link
// to a file elsewhere, a link to nothing, a read-only file, a file of
// another user) the tree is locked, another run is refused and told who
// holds it, and the entry stays as it was.
TEST(TreeLock, WhateverLiesAtTheOldLockFileTheTreeIsLocked) {
  testsupport::TempDir tmp(false);
  const fs::path elsewhere = tmp / "private.txt";
  testsupport::writefile(elsewhere, "the user's own\n");
  struct Case {
    const char* what;
    void (*make)(const fs::path& lck, const fs::path& elsewhere);
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& l, const fs::path&) { fs::create_directory(l); }},
      {"a link to a file", [](const fs::path& l, const fs::path& e) { fs::create_symlink(e, l); }},
      {"a link to nothing", [](const fs::path& l, const fs::path& e) { fs::create_symlink(e.string() + ".no", l); }},
      {"a read-only file",
       [](const fs::path& l, const fs::path&) {
         testsupport::writefile(l, "4242\n");
         fs::permissions(l, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       }},
      {"another user's file",
       [](const fs::path& l, const fs::path&) {
         testsupport::writefile(l, "4242\n");
         fs::permissions(l, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
         if (::geteuid() == 0) {
           EXPECT_EQ(::chown(l.c_str(), 65534, 65534), 0);
         }
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path tree = tmp / ("tree" + std::to_string(++n));
    fs::create_directory(tree);
    const fs::path lck = tree / "Tarv.LCK";
    c.make(lck, elsewhere);
    const fs::file_status before = fs::symlink_status(lck);
    const std::string bytes = fs::is_regular_file(before) ? testsupport::readfile(lck) : std::string();

    TTreeLock run;
    TTreeRefusal r;
    ASSERT_TRUE(run.Take(tree, r)) << r.Message();
    EXPECT_TRUE(run.Held());
    refusedtoother({tree}, tree);
    run.Release();
    EXPECT_TRUE(othergets({tree}));

    EXPECT_EQ(fs::symlink_status(lck).type(), before.type());
    if (fs::is_regular_file(before)) {
      EXPECT_EQ(testsupport::readfile(lck), bytes);
    }
    EXPECT_EQ(testsupport::readfile(elsewhere), "the user's own\n");
    EXPECT_EQ(testsupport::entrynames(tree), std::vector<std::string>{"Tarv.LCK"});
  }
}

// A folder that cannot be locked refuses the lock, with its name and the
// reason, and nothing of the set stays locked; a folder that does not exist
// is passed over (nothing can be written in it), the others are locked.
TEST(TreeLock, WhatCannotBeLockedIsRefusedWithItsReason) {
  testsupport::TempDir tmp(false);
  const fs::path good = tmp / "good";
  fs::create_directory(good);
  testsupport::writefile(tmp / "file", "not a folder\n");
  fs::create_symlink(tmp / "loop2", tmp / "loop1");
  fs::create_symlink(tmp / "loop1", tmp / "loop2");
  // A folder removed once it was opened, as between a taker's opening and
  // its lock (a refused run taking back a folder it made): named here by
  // the opening that still holds it.
  fs::create_directory(tmp / "removed");
  const int removed = ::open((tmp / "removed").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(removed, 0);
  fs::remove(tmp / "removed");
  struct Case {
    fs::path folder;
    int error;
  };
  const Case cases[] = {
      {tmp / "file", ENOTDIR},
      {tmp / "file" / "below", ENOTDIR},
      {tmp / "loop1", ELOOP},
      {tmp / std::string(300, 'n'), ENAMETOOLONG},
      {fs::path("/proc/self/fd") / std::to_string(removed), ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    TTreeLock run;
    TTreeRefusal r;
    EXPECT_FALSE(run.Take({good, c.folder}, r));
    EXPECT_FALSE(run.Held());
    EXPECT_EQ(r.Folder, c.folder);
    EXPECT_EQ(r.Error, c.error);
    EXPECT_EQ(r.Message(), "The lake tree of " + c.folder.string() + " cannot be locked: " +
                               std::generic_category().message(c.error) + ".\nNothing was done.");
    EXPECT_TRUE(othergets({good}));
  }
  ::close(removed);
  TTreeLock run;
  TTreeRefusal r;
  ASSERT_TRUE(run.Take({tmp / "missing", good, tmp / "gone" / "SUP"}, r)) << r.Message();
  refusedtoother({good}, good);
}

// A folder its user may write in but not read cannot be locked: refused,
// named, and why.
TEST(TreeLock, AFolderThatCannotBeReadIsRefused) {
  testsupport::TempDir tmp(false);
  const fs::path folder = tmp / "writeonly";
  fs::create_directory(folder);
  fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec);
  const auto refused = [&folder] {
    TTreeLock run;
    TTreeRefusal r;
    return !run.Take(folder, r) && r.Error == EACCES && r.Folder == folder &&
           r.Message() == "The lake tree of " + folder.string() + " cannot be locked: Permission denied.\nNothing was done.";
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(refused());
    return;
  }
  // The superuser reads every folder: a user who owns it tries, in a child.
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  EXPECT_EXIT(
      {
        const bool user = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                          ::setresuid(65534, 65534, 65534) == 0;
        std::_Exit(user && refused() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Two configurations in different folders naming the same lake directory
// exclude each other: the second is refused the shared folder, told which
// folder it is (by its real path, not the link it came through) and who
// holds it, and keeps nothing (its own folder is free). One folder named
// twice, or by a link, is one lock.
TEST(TreeLock, SetsThatShareAFolderExcludeEachOther) {
  testsupport::TempDir tmp(false);
  for (const char* d : {"cfg1", "cfg2", "lakes/SUP"}) fs::create_directories(tmp / d);
  fs::create_directory_symlink(tmp / "lakes" / "SUP", tmp / "cfg2" / "SUP");
  const fs::path cfg1 = tmp / "cfg1", cfg2 = tmp / "cfg2", sup = tmp / "lakes" / "SUP", viasup = cfg2 / "SUP";

  TTreeLock first;
  TTreeRefusal r;
  ASSERT_TRUE(first.Take({cfg1, sup, sup / ".", cfg1 / ""}, r)) << r.Message();
  refusedtoother({cfg2, viasup}, sup);
  EXPECT_TRUE(othergets({cfg2}));
  first.Release();
  TTreeLock second;
  ASSERT_TRUE(second.Take({cfg2, viasup, sup}, r)) << r.Message();
  refusedtoother({cfg1, sup}, sup);
}

// Folders are taken in one order, whatever the order of the list: two runs
// whose lists are reversed, trying at once again and again without
// waiting, always end, and in each try exactly one gets the set (taken in
// the lists' own order each could hold one folder and be refused the
// other).
TEST(TreeLock, TakersWithReversedListsEndAndOneOfThemGetsTheSet) {
  testsupport::TempDir tmp(false);
  // Enough folders that the two takings overlap.
  Folders folders;
  for (int i = 0; i < 32; ++i) {
    folders.push_back(tmp / ("f" + std::to_string(100 + i)));
    fs::create_directory(folders.back().Name);
  }
  const Folders reversed(folders.rbegin(), folders.rend());
  constexpr int rounds = 500;
  std::barrier sync(2);
  std::vector<std::atomic<int>> wins(rounds);
  const auto taker = [&](const Folders& list) {
    TTreeLock lock{std::chrono::milliseconds(0)};
    for (int i = 0; i < rounds; ++i) {
      sync.arrive_and_wait();
      TTreeRefusal r;
      const bool got = lock.Take(list, r);
      sync.arrive_and_wait();
      if (got) ++wins[static_cast<std::size_t>(i)];
      lock.Release();
      sync.arrive_and_wait();
    }
  };
  std::thread one(taker, folders);
  std::thread two(taker, reversed);
  one.join();
  two.join();
  int nobody = 0, both = 0;
  for (const std::atomic<int>& w : wins) {
    nobody += w == 0 ? 1 : 0;
    both += w == 2 ? 1 : 0;
  }
  EXPECT_EQ(nobody, 0) << "tries where both were refused";
  EXPECT_EQ(both, 0) << "tries where both held the set";
}

// A run is refused only by a run that goes on. A run that meets a folder
// held by a run still taking its locks waits for it (that run lets go
// within moments: it got all its folders, or was refused one and let go of
// the rest); a run that waits for a folder holds none of the folders it
// passed, so that a run meeting it there is not refused for them; a run
// that finds a folder held for good is refused once its patience is
// spent, told which folder and the process that holds it.
TEST(TreeLock, ARunIsRefusedOnlyByARunThatGoesOn) {
  testsupport::TempDir tmp(false);
  const fs::path dest = tmp / "a_dest", lake = tmp / "b_lake";
  for (const fs::path& d : {dest, lake}) fs::create_directory(d);
  using std::chrono::milliseconds;
  const auto since = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - t);
  };
  {
    // The destination held for a moment, as while a run takes its locks.
    TTreeLock taking;
    TTreeRefusal r;
    ASSERT_TRUE(taking.Take(dest, r));
    std::thread lets([&taking] {
      std::this_thread::sleep_for(milliseconds(150));
      taking.Release();
    });
    TTreeLock free;
    EXPECT_TRUE(free.Take(dest, r)) << r.Message();
    lets.join();
  }
  {
    // A run whose lake directory is held waits for it holding nothing.
    TTreeLock other;
    TTreeRefusal r;
    ASSERT_TRUE(other.Take(lake, r));
    TTreeRefusal refused;
    bool got = true;
    std::thread waits([&] {
      TTreeLock run{milliseconds(1000)};
      got = run.Take(Folders{dest, lake}, refused);
    });
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_TRUE(othergets({dest}));
    waits.join();
    EXPECT_FALSE(got);
    EXPECT_EQ(refused.Folder, lake);
    EXPECT_EQ(refused.Holder, ::getpid());
  }
  {
    // Held for good: refused when the patience is spent, naming the holder.
    TTreeLock goeson;
    TTreeRefusal r;
    ASSERT_TRUE(goeson.Take(dest, r));
    TTreeLock late{milliseconds(300)};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(late.Take(dest, r));
    EXPECT_GE(since(start), milliseconds(300));
    EXPECT_EQ(r.Message(), "The lake tree of " + dest.string() + " is in use by another Tarv run (process " +
                               std::to_string(::getpid()) + ").\nNothing was done; wait until it is finished.");
  }
}

// A run that takes tree A and then tree B lets go of A once it holds B:
// another run is refused B, told who holds it, and gets A. While the run
// still writes in A (Keep) it holds both; a refused taking leaves what was
// held as it was.
TEST(TreeLock, ASwitchOfTreesLetsGoOfTheFirstTree) {
  testsupport::TempDir tmp(false);
  for (const char* d : {"A", "B", "C"}) fs::create_directory(tmp / d);
  const fs::path a = tmp / "A", b = tmp / "B", c = tmp / "C";
  TTreeLock run;
  TTreeRefusal r;
  ASSERT_TRUE(run.Take(a, r));
  ASSERT_TRUE(run.Take(b, r));
  refusedtoother({b}, b);
  EXPECT_TRUE(othergets({a}));

  ASSERT_TRUE(run.Take({a}, r, true));
  refusedtoother({a}, a);
  refusedtoother({b}, b);

  TTreeLock other;
  ASSERT_TRUE(other.Take(c, r));
  EXPECT_FALSE(run.Take({a, c}, r));
  EXPECT_EQ(r.Folder, c);
  refusedtoother({a}, a);
  refusedtoother({b}, b);
}

// The holder is the process the kernel's table names for a flock lock of
// the whole folder; a waiter's line, another kind of lock, another device
// or inode name none.
TEST(TreeLock, TheHolderIsTheOneTheTableOfLocksNames) {
  const dev_t dev = makedev(0xfe, 0x01);
  const std::string table =
      "1: -> FLOCK  ADVISORY  WRITE 11 fe:01:77 0 EOF\n"
      "2: OFDLCK ADVISORY  WRITE -1 fe:01:77 0 EOF\n"
      "3: POSIX  ADVISORY  WRITE 12 fe:01:77 0 EOF\n"
      "4: FLOCK  ADVISORY  WRITE 13 fe:00:77 0 EOF\n"
      "5: FLOCK  ADVISORY  WRITE 14 fe:01:770 0 EOF\n"
      "6: FLOCK  ADVISORY  WRITE 15 fe:01:77 0 EOF\n";
  EXPECT_EQ(tarv::FlockHolder(table, dev, 77), 15);
  EXPECT_EQ(tarv::FlockHolder(table, dev, 78), 0);
  EXPECT_EQ(tarv::FlockHolder("6: FLOCK  ADVISORY  WRITE 0 fe:01:77 0 EOF\n", dev, 77), 0);
}

// The folders of a configuration: its own, every lake directory with the
// folder its ".." reaches, the station files' destination and the FTP
// download's folder, each by the path the run writes through (blanks at
// either end dropped, "\" read as "/", a trailing separator dropped,
// nothing else of the spelling touched); the programs' folder is not
// written. Only a station run's own folders are made by it.
TEST(TreeFolders, TheFoldersARunWritesInEachOnce) {
  tarv::TMyCfgInfo c;
  c.Dirs.LakeDirs[1] = tarv::CfgPath(" /t/SUP\\ ");
  c.Dirs.LakeDirs[2] = tarv::CfgPath("/t/MIC/");
  c.Dirs.LakeDirs[5] = tarv::CfgPath("/t/SUP");
  c.Dirs.LakeDirs[8] = tarv::CfgPath("/other/LNK/../MHU");
  c.Dirs.LakeDirs[9] = tarv::CfgPath("/t/Levels");
  c.Dirs.LakeDirs[10] = tarv::CfgPath("/t/Programs");
  c.Station.StnDatSrc = "ftp";
  c.Station.StnDestDir = tarv::CfgPath("/t/Stations/  ");
  c.Ftp.FTPInfoNow.SaveAs = tarv::CfgPath("/t/Download/mcc.txt ");
  // Each folder's name, "+" after those the run makes.
  const auto names = [](const Folders& folders) {
    std::vector<std::string> out;
    for (const tarv::TTreeFolder& f : folders) out.push_back(f.Name.string() + (f.Made ? "+" : ""));
    return out;
  };
  const std::vector<std::string> any{"/t/cfg",          "/t/SUP", "/t/SUP/..",           "/t/MIC",
                                     "/t/MIC/..",       "/other/LNK/../MHU", "/other/LNK/../MHU/..",
                                     "/t/Levels",       "/t/Levels/.."};
  std::vector<std::string> expected = any;
  expected.insert(expected.end(), {"/t/Stations", "/t/Download"});
  EXPECT_EQ(names(tarv::TreeFolders("/t/cfg", c)), expected);
  expected = any;
  expected.insert(expected.end(), {"/t/Stations+", "/t/Download+"});
  EXPECT_EQ(names(tarv::TreeFolders("/t/cfg", c, true)), expected);
  EXPECT_EQ(tarv::TreeFolders("", tarv::TMyCfgInfo{}), Folders{});
}

}  // namespace
