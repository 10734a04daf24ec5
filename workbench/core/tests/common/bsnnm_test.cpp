/*
 * Reads and patches the fixed-layout basin header used by BSNNM and EBSNNM. The header is eleven
 * 12-byte records, each 11 characters and a newline. Record 1 holds the lake name; record 2 holds
 * the subbasin count, program descriptor and over-lake code; records 3 to 10 hold day, month and
 * year dates. The tests write bytes into a temporary folder, call the functions by path, and
 * compare either the values read or the whole file afterwards, which shows that each patch touches
 * only its own characters. The later tests cover the forecast utilities that read these headers
 * and the limits of the binary data files.
 */
#include "tarv/common/bsnnm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tarv/common/fcstutil.h"
#include "tarv/common/mydates.h"
#include "tarv/common/myglobal.h"
#include "basin/fileio.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "testsupport/dates.h"

namespace tarv {
namespace {

namespace fs = std::filesystem;
using testsupport::readfile;
using testsupport::seq;
using testsupport::writefile;

// A runoff basin header of 140 bytes: eleven records and 8 bytes beyond.
const std::string golden =
    "SUPERIOR   \n"
    " 22  9LAKE \n"
    "  1  1 1950\n"
    " 31  5 2020\n"
    "  1  6 2020\n"
    " 31  5 2021\n"
    "  1  1 2020\n"
    " 31  5 2020\n"
    " 30  5 2020\n"
    "  1  6 2020\n"
    "           \n"
    "beyond\r\n";

// Returns a copy of bytes with text.size() characters from offset overwritten, so an expected file
// is the golden one with a single field changed. For example, offset 84 with an 11-character date
// replaces record 8's date and leaves its newline at byte 95.
std::string patched(std::string bytes, std::size_t offset, std::string_view text) {
  bytes.replace(offset, text.size(), text);
  return bytes;
}

// A new TempDir for each test keeps one test's files apart from another's.
class Bsnnm : public ::testing::Test {
 protected:
  testsupport::TempDir tmp;
  // Returns tmp.dir() plus the name; the tests append names to dir() directly, so it ends with a
  // separator.
  std::string file(const char* name, const std::string& bytes) {
    writefile(tmp / name, bytes);
    return tmp.dir() + name;
  }
};

TEST_F(Bsnnm, ReadsEveryField) {
  // 132 bytes of records plus the 8 bytes of "beyond\r\n"; the trailing bytes let the patch tests
  // show that data past record 11 survives.
  ASSERT_EQ(golden.size(), 140u);
  const std::string f = file("BSNNM", golden);
  std::string name, option;
  std::int32_t subs = 0;
  EXPECT_TRUE(GetLakeName(f, name));
  // The name is the first 10 characters of record 1, kept with its trailing blanks.
  EXPECT_EQ(name, "SUPERIOR  ");
  EXPECT_TRUE(GetNumSubs(f, subs));
  // Record 2 at bytes 12 to 14 holds " 22"; bytes 15 to 17 hold the program descriptor "  9" and
  // bytes 18 to 21 the over-lake code.
  EXPECT_EQ(subs, 22);
  EXPECT_TRUE(GetOverLakeCode(f, option));
  EXPECT_EQ(option, "LAKE");
  // Each getter is paired with the record it reads: records 3, 4, 5, 6, 8 and 9 in that order,
  // each a date in widths 3, 3 and 5.
  struct Date {
    bool (*get)(std::string_view, std::int32_t&);
    std::int32_t seq;
  } dates[] = {
      {GetBaseDateSeq, seq(1, 1, 1950)},       {GetProvEndDateSeq, seq(31, 5, 2020)},
      {GetFcstStartDateSeq, seq(1, 6, 2020)},  {GetFcstEndDateSeq, seq(31, 5, 2021)},
      {GetNewMetDataDateSeq, seq(31, 5, 2020)}, {GetNewLumpDateSeq, seq(30, 5, 2020)},
  };
  for (const auto& d : dates) {
    std::int32_t s = 0;
    EXPECT_TRUE(d.get(f, s));
    EXPECT_EQ(s, d.seq);
  }
  std::int32_t s = 0;
  // GetBsnnmDate reads any date record by number; record 7 at byte 72 holds 1/1/2020, which no
  // named getter covers.
  EXPECT_TRUE(GetBsnnmDate(f, 7, s));
  EXPECT_EQ(s, seq(1, 1, 2020));
  // Records 2 and 12 lie outside the date records, so both calls fail.
  EXPECT_FALSE(GetBsnnmDate(f, 2, s));
  EXPECT_FALSE(GetBsnnmDate(f, 12, s));
  // Found without regard to case, "\" as separator.
  EXPECT_TRUE(GetNumSubs(tmp.dir() + "bsnnm", subs));
  EXPECT_TRUE(GetNumSubs(tmp.path().string() + "\\BSNNM", subs));
  // No EBSNNM exists in this folder, so a name that differs only by that prefix does not match
  // BSNNM.
  EXPECT_FALSE(GetNumSubs(tmp.dir() + "EBSNNM", subs));
}

// A count or date field must parse as digits, and a date needs a year of 1 or more. The patches
// spoil records 2 to 5 and leave record 6 alone, so only the forecast end still reads.
TEST_F(Bsnnm, FieldsThatAreNotNumbers) {
  std::string bytes = patched(golden, 12, "   ");      // blank subbasin count
  bytes = patched(bytes, 24, "  1  1    0");            // base date in year 0
  bytes = patched(bytes, 36, " 3x  5 2020");             // provisional end
  bytes = patched(bytes, 48, "  1  6     ");             // blank year
  const std::string f = file("BSNNM", bytes);
  std::int32_t v = 0;
  EXPECT_FALSE(GetNumSubs(f, v));
  EXPECT_FALSE(GetBaseDateSeq(f, v));
  EXPECT_FALSE(GetProvEndDateSeq(f, v));
  EXPECT_FALSE(GetFcstStartDateSeq(f, v));
  EXPECT_TRUE(GetFcstEndDateSeq(f, v));
  // A file that ends inside a record: that record and those after it fail.
  const std::string cut = file("CUT", golden.substr(0, 66));
  // 66 bytes end 6 bytes into record 6 (bytes 60 to 71), so record 5, which ends at byte 59, still
  // reads.
  EXPECT_TRUE(GetFcstStartDateSeq(cut, v));
  EXPECT_FALSE(GetFcstEndDateSeq(cut, v));
}

TEST_F(Bsnnm, DatePatchesChangeOnlyTheirCharacters) {
  const std::string f = file("BSNNM", golden);
  // Rewrites only the 11 date characters of record 8 at byte 84, in the same widths the getter
  // reads.
  EXPECT_TRUE(SetNewMetDataDateSeq(f, seq(1, 3, 2014)));
  std::string expect = patched(golden, 84, "  1  3 2014");
  EXPECT_EQ(readfile(tmp / "BSNNM"), expect);
  std::int32_t s = 0;
  // The getter reads back what the setter wrote, so the two agree on the layout.
  EXPECT_TRUE(GetNewMetDataDateSeq(f, s));
  EXPECT_EQ(s, seq(1, 3, 2014));

  // Writes record 9 at byte 96; expect builds on the earlier patch, so record 8 is checked again.
  EXPECT_TRUE(SetNewLumpDataDateSeq(f, seq(31, 12, 2019)));
  expect = patched(expect, 96, " 31 12 2019");
  EXPECT_EQ(readfile(tmp / "BSNNM"), expect);

  // Record 10 has no named setter; the year is padded on the left to 5 characters.
  EXPECT_TRUE(SetBsnnmDate(f, 10, seq(4, 7, 1776)));
  expect = patched(expect, 108, "  4  7 1776");
  EXPECT_EQ(readfile(tmp / "BSNNM"), expect);

  // A day sequence number without a date of year 1 or later, a record
  // outside the dates: nothing written.
  EXPECT_FALSE(SetBsnnmDate(f, 8, 306));
  EXPECT_FALSE(SetBsnnmDate(f, 8, -1));
  EXPECT_FALSE(SetBsnnmDate(f, 2, seq(1, 1, 2000)));
  EXPECT_FALSE(SetBsnnmDate(f, 11, seq(1, 1, 2000)));
  EXPECT_EQ(readfile(tmp / "BSNNM"), expect);
}

TEST_F(Bsnnm, LumpedDateOnlyForAFileNamedBsnnm) {
  // EBSNNM holds identical bytes yet is refused, so the check is on the file name, not the
  // contents.
  const std::string e = file("EBSNNM", golden);
  EXPECT_FALSE(SetNewLumpDataDateSeq(e, seq(1, 3, 2014)));
  EXPECT_EQ(readfile(tmp / "EBSNNM"), golden);
  fs::create_directory(tmp / "l");
  writefile(tmp / "l" / "bsnnm", golden);
  // A lower-case bsnnm in a subfolder is accepted and patched at record 9, byte 96.
  EXPECT_TRUE(SetNewLumpDataDateSeq(tmp.dir() + "l/bsnnm", seq(1, 3, 2014)));
  EXPECT_EQ(readfile(tmp / "l" / "bsnnm"), patched(golden, 96, "  1  3 2014"));
}

TEST_F(Bsnnm, ProgramDescriptor) {
  const std::string f = file("BSNNM", golden);
  struct Case {
    std::int32_t pd;
    const char* bytes;
  } cases[] = {{-9, " -9"}, {4, "  4"}, {10, " 10"}, {999, "999"}, {-99, "-99"}};
  // The descriptor goes right-aligned into bytes 15 to 17, so only -99 to 999 fit; 4 becomes "  4"
  // and -9 becomes " -9".
  for (const auto& c : cases) {
    EXPECT_EQ(WriteNewPD(f, c.pd), TWriteNewPDResult::Written);
    EXPECT_EQ(readfile(tmp / "BSNNM"), patched(golden, 15, c.bytes)) << c.pd;
  }
  // Resets the file so the refused values below are compared against untouched golden bytes.
  writefile(tmp / "BSNNM", golden);
  // 1000 and -100 need four characters, so both return Failed and nothing is written.
  EXPECT_EQ(WriteNewPD(f, 1000), TWriteNewPDResult::Failed);
  EXPECT_EQ(WriteNewPD(f, -100), TWriteNewPDResult::Failed);
  EXPECT_EQ(readfile(tmp / "BSNNM"), golden);
  // A missing file gives NotOpened, a result distinct from Failed, and the attempt does not create
  // the file.
  EXPECT_EQ(WriteNewPD(tmp.dir() + "NONE", 8), TWriteNewPDResult::NotOpened);
  EXPECT_FALSE(fs::exists(tmp / "NONE"));
  // Exactly 132 bytes.
  const std::string exact = file("E132", golden.substr(0, 132));
  // A file ending right after record 11, with nothing beyond it, is still patched.
  EXPECT_EQ(WriteNewPD(exact, 7), TWriteNewPDResult::Written);
  EXPECT_EQ(readfile(tmp / "E132"), patched(golden, 15, "  7").substr(0, 132));
}

TEST_F(Bsnnm, PatchesRefuseAFileThatLacksTheRecord) {
  // 20 bytes stop inside record 2, so neither the descriptor's record nor date records 8 and 9 is
  // whole, and all three setters refuse.
  const std::string shortone = golden.substr(0, 20);
  const std::string f = file("BSNNM", shortone);
  EXPECT_EQ(WriteNewPD(f, 8), TWriteNewPDResult::Failed);
  EXPECT_FALSE(SetNewMetDataDateSeq(f, seq(1, 3, 2014)));
  EXPECT_FALSE(SetNewLumpDataDateSeq(f, seq(1, 3, 2014)));
  EXPECT_EQ(readfile(tmp / "BSNNM"), shortone);
  const std::string eight = file("EBSNNM", golden.substr(0, 100));  // record 9 cut short
  // Records 3 to 8 are whole, but record 9 would end at byte 107, so the call fails and the file
  // keeps its 100 bytes.
  EXPECT_FALSE(SetBsnnmDate(eight, 9, seq(1, 3, 2014)));
  EXPECT_EQ(readfile(tmp / "EBSNNM"), golden.substr(0, 100));
}

TEST_F(Bsnnm, AgreesWithTheFixtureWriterAndItsForms) {
  // Only the descriptor and over-lake code are set here; the other header fields keep their
  // defaults.
  testsupport::BasinHeader h;
  h.descriptor = -9;
  h.precipoption = "BASN";
  testsupport::writebsnnm(tmp / "BSNNM", h);
  testsupport::writeebsnnm(tmp / "EBSNNM", h);
  std::string option;
  std::int32_t s = 0;
  EXPECT_TRUE(GetOverLakeCode(tmp.dir() + "BSNNM", option));
  EXPECT_EQ(option, "BASN");
  // EBSNNM's provisional end reads through the same getter as BSNNM, so both forms share the date
  // layout.
  EXPECT_TRUE(GetProvEndDateSeq(tmp.dir() + "EBSNNM", s));
  EXPECT_EQ(s, seq(31, 5, 2020));
  EXPECT_EQ(WriteNewPD(tmp.dir() + "EBSNNM", 7), TWriteNewPDResult::Written);
  std::int32_t pd = 0;
  // readdescriptor is the fixture's own parser, so the descriptor field is checked from both
  // sides.
  EXPECT_TRUE(testsupport::readdescriptor(tmp / "EBSNNM", pd));
  EXPECT_EQ(pd, 7);
}

TEST_F(Bsnnm, ProvisionalDataEnds) {
  testsupport::BasinHeader h;
  // Writes BSNNM with the run date and EBSNNM with the evap date into a new subfolder, and returns
  // that subfolder's path with a trailing slash. h is shared, so provend still holds the evap date
  // after each call.
  const auto lake = [&](const char* dir, testsupport::Dmy run, testsupport::Dmy evap) {
    fs::create_directory(tmp / dir);
    h.provend = run;
    testsupport::writebsnnm(tmp / dir / "BSNNM", h);
    h.provend = evap;
    testsupport::writeebsnnm(tmp / dir / "EBSNNM", h);
    return tmp.dir() + dir + "/";
  };
  TMyCfgInfo cfg;
  cfg.Dirs.LakeDirs[1] = tarv::CfgPath(lake("sup", {31, 5, 2020}, {30, 5, 2020}));
  cfg.Dirs.LakeDirs[3] = tarv::CfgPath(lake("hur", {20, 5, 2020}, {31, 5, 2020}));
  cfg.Dirs.LakeDirs[6] = tarv::CfgPath(tmp.dir() + "missing/");
  std::int32_t v = 0;
  // _Run reads BSNNM's provisional end and _Evap reads EBSNNM's, from the lake folder given.
  FcstUtil::GetProvDataEndDate_Run(cfg.Dirs.LakeDirs[1].Dir(), v);
  EXPECT_EQ(v, seq(31, 5, 2020));
  FcstUtil::GetProvDataEndDate_Evap(cfg.Dirs.LakeDirs[1].Dir(), v);
  EXPECT_EQ(v, seq(30, 5, 2020));
  // A missing folder yields -9999999 rather than a failure flag.
  FcstUtil::GetProvDataEndDate_Run(cfg.Dirs.LakeDirs[6].Dir(), v);
  EXPECT_EQ(v, -9999999);
  FcstUtil::GetProvDataEndDate_Run("/x", v);  // fewer than 3 characters
  EXPECT_EQ(v, -9999999);

  std::vector<std::string> msgs;
  const StatusSender send = [&](const std::string& m) { msgs.push_back(m); };
  IdxArray<bool, 1, 7> on{};
  on[1] = true;
  // With lake 1 alone, the common end is the earlier of its two dates: 30/5 from EBSNNM beats 31/5
  // from BSNNM.
  EXPECT_EQ(FcstUtil::GetCommonProvDataEndDate(on, cfg.Dirs, send), seq(30, 5, 2020));
  on[3] = on[6] = true;
  // Lake 3's run end of 20/5 is now the earliest. Lake 6's missing folder neither lowers the
  // result nor sends a message while other lakes give dates.
  EXPECT_EQ(FcstUtil::GetCommonProvDataEndDate(on, cfg.Dirs, send), seq(20, 5, 2020));
  EXPECT_TRUE(msgs.empty());
  on.fill(false);
  // With no lake selected, the result is -9999999 and one message is sent.
  EXPECT_EQ(FcstUtil::GetCommonProvDataEndDate(on, cfg.Dirs, send), -9999999);
  on[6] = true;
  // Selecting only the missing lake gives -9999999 again and sends a second message, which the
  // next line counts.
  EXPECT_EQ(FcstUtil::GetCommonProvDataEndDate(on, cfg.Dirs, send), -9999999);
  EXPECT_EQ(msgs, (std::vector<std::string>(2, "Unable to get provisional data end date with configuration info.")));
}

TEST_F(Bsnnm, DataFileDateLimits) {
  // 6-byte records: the last day at byte 6; 8-byte records (MD): at byte 8.
  std::string met(16, '\0');
  // The first day sits at byte 2 in both layouts.
  basin::putle<std::int32_t>(met.data(), 2, 700000);
  basin::putle<std::int32_t>(met.data(), 6, 700100);
  std::string md(16, '\0');
  basin::putle<std::int32_t>(md.data(), 2, 700000);
  basin::putle<std::int32_t>(md.data(), 8, 700200);
  writefile(tmp / "SUP01.CLM", met);
  // MD in the name, in either case and with either extension, selects the 8-byte layout, as
  // SUPMD.CLM and supmd.prv both show.
  writefile(tmp / "SUPMD.CLM", md);
  writefile(tmp / "supmd.prv", md);
  // 15 bytes lack the last byte of the last-day field at bytes 6 to 9.
  writefile(tmp / "SUP02.CLM", met.substr(0, 15));
  std::int32_t s = 1, e = 1;
  EXPECT_TRUE(FcstUtil::GetMetFileDateLimits(tmp.dir() + "SUP01.CLM", s, e));
  EXPECT_EQ(s, 700000);
  EXPECT_EQ(e, 700100);
  EXPECT_TRUE(FcstUtil::GetMetFileDateLimits(tmp.dir() + "SUPMD.CLM", s, e));
  EXPECT_EQ(e, 700200);
  EXPECT_TRUE(FcstUtil::GetMetFileDateLimits(tmp.dir() + "supmd.prv", s, e));
  EXPECT_EQ(e, 700200);
  s = e = 1;
  EXPECT_FALSE(FcstUtil::GetMetFileDateLimits(tmp.dir() + "SUP02.CLM", s, e));
  EXPECT_FALSE(FcstUtil::GetMetFileDateLimits(tmp.dir() + "SUP03.CLM", s, e));
  // A failed read, whether from a short file or a missing one, leaves both outputs unchanged.
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 1);

  // The summary values lie at bytes 2, 12 and 16; the read needs all 24 bytes, so 23 fail.
  std::string sum(24, '\0');
  basin::putle<std::int32_t>(sum.data(), 2, 1);
  basin::putle<std::int32_t>(sum.data(), 12, 2);
  basin::putle<std::int32_t>(sum.data(), 16, 3);
  writefile(tmp / "SUPALL.SUM", sum);
  writefile(tmp / "SHORT.SUM", sum.substr(0, 23));
  std::int32_t a = 0, b = 0, c = 0;
  EXPECT_TRUE(FcstUtil::GetSumFileDateLimits(tmp.dir() + "SUPALL.SUM", a, b, c));
  // Packs the three outputs into one number: 1, 2 and 3 give 123.
  EXPECT_EQ(a * 100 + b * 10 + c, 123);
  a = b = c = 9;
  EXPECT_FALSE(FcstUtil::GetSumFileDateLimits(tmp.dir() + "SHORT.SUM", a, b, c));
  // All three outputs keep their 9s after the failed read.
  EXPECT_EQ(a * 100 + b * 10 + c, 999);
}

}  // namespace
}  // namespace tarv
