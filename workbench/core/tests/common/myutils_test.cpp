/*
 * Exercises the path and file helpers against a real temporary directory: separator handling,
 * lookup of a file name in any case, removal, wildcard deletion, whole-file copying, and the
 * DoFileWork dispatcher, along with the text forms of plot line styles. Files are made and read
 * back through the testsupport helpers writefile and readfile. entrynames lists a directory so
 * that each copy can be checked for leftover files. DiskFull makes writes fail while it is in
 * scope, which shows that a failed copy leaves the old destination whole.
 */
#include "tarv/common/myutils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/diskfull.h"
#include "testsupport/tempdir.h"

namespace tarv {
namespace {

namespace fs = std::filesystem;
using testsupport::readfile;
using testsupport::writefile;

// Exactly one trailing separator of either kind is removed: a doubled backslash keeps one, a lone
// backslash becomes empty, and a path without one is returned unchanged.
TEST(StripTrailingSlash, RemovesOneSeparatorOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},         {"C:\\lakes\\", "C:\\lakes"}, {"C:\\lakes\\\\", "C:\\lakes\\"},
      {"/l/sup/", "/l/sup"}, {"/l/sup", "/l/sup"},  {"\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripTrailingSlash(c.in), c.out) << c.in;
}

TEST(WorkerPaths, DirectoriesWithOneSeparatorAndFilesFoundWithoutRegardToCase) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""}, {"/a/b", "/a/b/"}, {"/a/b\\\\", "/a/b/"}, {"\\l\\sup", "/l/sup/"}, {"/", "/"},
  };
  // Backslashes turn into "/" and any run of trailing separators collapses into one, so "/a/b"
  // followed by two backslashes gives "/a/b/"; the empty path stays empty instead of becoming "/".
  for (const auto& c : cases) EXPECT_EQ(WithTrailingSeparator(c.in), c.out) << c.in;

  testsupport::TempDir tmp;
  writefile(tmp / "Bsnnm", "x");
  const std::string dir = tmp.path().string();
  // The name as the system spells it finds the file of another case; a name
  // that stands nowhere stays as spelled.
  EXPECT_EQ(FileInDir(dir, "BSNNM"), tmp / "Bsnnm");
  // A separator already on the directory gives the same joined path, so callers need not strip it
  // first.
  EXPECT_EQ(FileInDir(dir + "/", "BSNNM"), tmp / "Bsnnm");
  // When no entry matches, the name is joined as spelled, so the result can still name a file to
  // be created.
  EXPECT_EQ(FileInDir(dir, "EBSNNM"), tmp / "EBSNNM");
  // RemoveIfFile receives the system's spelling from FileInDir, which is how a name given in
  // another case reaches the real file.
  RemoveIfFile(FileInDir(dir, "BSNNM"));
  EXPECT_FALSE(fs::exists(tmp / "Bsnnm"));
  // A directory is no file to remove.
  fs::create_directory(tmp / "sub");
  RemoveIfFile(tmp / "sub");
  EXPECT_TRUE(fs::is_directory(tmp / "sub"));
}

// Each of the eight named styles converts both ways with its exact text; parsing also ignores
// case, but a leading blank or an unknown word gives LT_Undefined.
TEST(PlotLineType, TextFormBothWays) {
  struct Case {
    TMyPlotLineType t;
    const char* text;
  } cases[] = {
      {TMyPlotLineType::LT_Thin, "Thin"},         {TMyPlotLineType::LT_Medium, "Medium"},
      {TMyPlotLineType::LT_Thick, "Thick"},       {TMyPlotLineType::LT_MedThick, "MedThick"},
      {TMyPlotLineType::LT_Dash, "Dash"},         {TMyPlotLineType::LT_Dot, "Dot"},
      {TMyPlotLineType::LT_DashDot, "DashDot"},   {TMyPlotLineType::LT_DashDotDot, "DashDotDot"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlotLineTypeToString(c.t), c.text);
    EXPECT_EQ(StringToPlotLineType(c.text), c.t);
  }
  EXPECT_EQ(StringToPlotLineType("dashdot"), TMyPlotLineType::LT_DashDot);
  EXPECT_EQ(StringToPlotLineType("DASHDOTDOT"), TMyPlotLineType::LT_DashDotDot);
  for (const char* s : {"MedThin", "ExtraThick", "", " Dot", "undefined"})
    EXPECT_EQ(StringToPlotLineType(s), TMyPlotLineType::LT_Undefined) << s;
  // LT_ExtraThick and LT_MedThin have no text of their own: they are written as "undefined", and
  // their names do not parse, so either value comes back as LT_Undefined after a write and a read.
  for (auto t : {TMyPlotLineType::LT_ExtraThick, TMyPlotLineType::LT_MedThin, TMyPlotLineType::LT_Undefined})
    EXPECT_EQ(PlotLineTypeToString(t), "undefined");
}

TEST(MyDeleteFiles, DeletesMatchesWithoutRegardToCase) {
  testsupport::TempDir tmp;
  // "INT" has no dot, so it does not match "*.INT"; the pattern needs the extension after a dot.
  for (const char* n : {"A.INT", "b.int", "ERROR.INT", "keep.txt", "INT"}) writefile(tmp / n, "x");
  fs::create_directory(tmp / "D.INT");
  const std::string dir = tmp.dir();
  // Directory and wildcard go in one string, and names match without regard to case, so "b.int" is
  // deleted as well.
  EXPECT_TRUE(MyDeleteFiles(dir + "*.INT"));
  EXPECT_FALSE(fs::exists(tmp / "A.INT"));
  EXPECT_FALSE(fs::exists(tmp / "b.int"));
  EXPECT_FALSE(fs::exists(tmp / "ERROR.INT"));
  EXPECT_TRUE(fs::exists(tmp / "keep.txt"));
  EXPECT_TRUE(fs::exists(tmp / "INT"));
  EXPECT_TRUE(fs::is_directory(tmp / "D.INT"));  // directories are never deleted
  EXPECT_TRUE(MyDeleteFiles(dir + "*.none"));    // nothing to do
  // Relative to the current directory, "\" as separator.
  fs::create_directory(tmp / "sub");
  writefile(tmp / "sub" / "x.stn", "1");
  // This passes only while the temporary directory is the current one, because "sub" is resolved
  // against it; the backslash and the upper-case ".STN" still find "x.stn".
  EXPECT_TRUE(MyDeleteFiles("sub\\*.STN"));
  EXPECT_FALSE(fs::exists(tmp / "sub" / "x.stn"));
}

TEST(MyCopyFile, ReplacesTheDestinationWhole) {
  testsupport::TempDir tmp;
  writefile(tmp / "Tarv.CFG", "new configuration\r\n");
  fs::create_directory(tmp / "lake");
  writefile(tmp / "FORECAST.CFG", "old\r\n");
  // The destination is given through "lake\..\", so backslashes and ".." are resolved before the
  // copy; the listing that follows shows that no temporary or stray file is left beside the
  // result.
  EXPECT_TRUE(MyCopyFile(tmp.dir() + "Tarv.CFG", tmp.dir() + "lake\\..\\FORECAST.CFG"));
  EXPECT_EQ(readfile(tmp / "FORECAST.CFG"), "new configuration\r\n");
  EXPECT_EQ(testsupport::entrynames(tmp.path()), (std::vector<std::string>{"FORECAST.CFG", "Tarv.CFG", "lake"}));
  // A source found without regard to case; a missing source copies nothing.
  EXPECT_TRUE(MyCopyFile(tmp.dir() + "TARV.cfg", tmp.dir() + "copy"));
  EXPECT_EQ(readfile(tmp / "copy"), "new configuration\r\n");
  EXPECT_FALSE(MyCopyFile(tmp.dir() + "absent", tmp.dir() + "FORECAST.CFG"));
  EXPECT_EQ(readfile(tmp / "FORECAST.CFG"), "new configuration\r\n");
  // Into a directory that does not exist, or onto a full disk: failure,
  // the destination whole, nothing left behind.
  EXPECT_FALSE(MyCopyFile(tmp.dir() + "Tarv.CFG", tmp.dir() + "nodir/F.CFG"));
  writefile(tmp / "FORECAST.CFG", "old\r\n");
  {
    // While full is in scope the copy must fail; after it, the old content and the four names
    // listed below show that nothing was replaced or left behind.
    testsupport::DiskFull full(5);
    EXPECT_FALSE(MyCopyFile(tmp.dir() + "Tarv.CFG", tmp.dir() + "FORECAST.CFG"));
  }
  EXPECT_EQ(readfile(tmp / "FORECAST.CFG"), "old\r\n");
  EXPECT_EQ(testsupport::entrynames(tmp.path()), (std::vector<std::string>{"FORECAST.CFG", "Tarv.CFG", "copy", "lake"}));
}

// A station file the user made read-only: its copy is the owner's to write
// (no more for anyone else than the source allows), so the next copy over
// it goes through.
TEST(MyCopyFile, AReadOnlySourceGivesACopyItsOwnerMayWrite) {
  // Each case's copy has the source's mode with owner write added: 0444 gives 0644 and 0400 gives
  // 0600, so group and others gain nothing the source did not grant.
  testsupport::TempDir tmp;
  struct Case {
    const char* mode;
    fs::perms source, copy;
  } cases[] = {
      {"0444", fs::perms(0444), fs::perms(0644)},
      {"0400", fs::perms(0400), fs::perms(0600)},
      {"0440", fs::perms(0440), fs::perms(0640)},
  };
  for (const Case& c : cases) {
    const std::string mode = c.mode;
    writefile(tmp / "SUP.STN", "station " + mode + "\r\n");
    fs::permissions(tmp / "SUP.STN", c.source);
    // The copy is removed so that the first of the two copies in each case creates it and the
    // second overwrites a copy made from a read-only source.
    fs::remove(tmp / "copy.STN");
    for (int k = 1; k <= 2; ++k) {
      EXPECT_TRUE(MyCopyFile(tmp.dir() + "SUP.STN", tmp.dir() + "copy.STN")) << mode << ", copy " << k;
      EXPECT_EQ(readfile(tmp / "copy.STN"), "station " + mode + "\r\n") << mode << ", copy " << k;
      EXPECT_EQ(fs::status(tmp / "copy.STN").permissions(), c.copy) << mode << ", copy " << k;
    }
    // Write permission is restored so that the next case's writefile can replace the source.
    fs::permissions(tmp / "SUP.STN", fs::perms(0644));
  }
  EXPECT_EQ(testsupport::entrynames(tmp.path()), (std::vector<std::string>{"SUP.STN", "copy.STN"}));
}

// DoFileWork returns 0 on success, -1 when the arguments do not fit the operation, and 1 when a
// file to delete is missing; the bare names here are resolved against the current directory, which
// must be the temporary one.
TEST(DoFileWork, OperationsAndResults) {
  testsupport::TempDir tmp;
  writefile(tmp / "a", "A");
  writefile(tmp / "b", "B");
  fs::create_directory(tmp / "to");
  const std::vector<std::string> from{"a", "b"};
  const std::vector<std::string> todir{"to"};
  EXPECT_EQ(DoFileWork(FO_COPY, from, &todir, FOF_SILENT), 0);
  EXPECT_EQ(readfile(tmp / "to" / "b"), "B");
  // A copy with no destination list, one destination under FOF_MULTIDESTFILES for two sources, and
  // the unknown operation code 99 are each refused with -1.
  EXPECT_EQ(DoFileWork(FO_COPY, from, nullptr, 0), -1);
  EXPECT_EQ(DoFileWork(FO_COPY, from, &todir, FOF_MULTIDESTFILES), -1);  // one destination for two
  EXPECT_EQ(DoFileWork(99, from, nullptr, 0), -1);
  const std::vector<std::string> renamed{"c"};
  const std::vector<std::string> justa{"a"};
  // Under FOF_MULTIDESTFILES the sources and destinations pair one to one, so "a" is renamed to
  // "c".
  EXPECT_EQ(DoFileWork(FO_RENAME, justa, &renamed, FOF_MULTIDESTFILES), 0);
  EXPECT_EQ(readfile(tmp / "c"), "A");
  // "a" was renamed away, so the delete finds nothing and returns 1; a list of two existing files
  // then returns 0 and removes both.
  EXPECT_EQ(DoFileWork(FO_DELETE, justa, nullptr, 0), 1);  // already gone
  const std::vector<std::string> both{"b", "c"};
  EXPECT_EQ(DoFileWork(FO_DELETE, both, nullptr, 0), 0);
  EXPECT_FALSE(fs::exists(tmp / "b"));
  EXPECT_FALSE(fs::exists(tmp / "c"));
}

}  // namespace
}  // namespace tarv
