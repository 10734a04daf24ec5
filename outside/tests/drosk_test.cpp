// The Drosk stand-in at its C boundary: the station checks, the provisional
// data appended, the later steps and STANDIN.CFG.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "basin/calendar.h"
#include "basin/datafiles.h"
#include "basin/fileio.h"
#include "drosk.h"
#include "testsupport/datafiles.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "testsupport/windowlog.h"

using testsupport::crlf;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::WindowLog;
using testsupport::writefile;
namespace fs = std::filesystem;
namespace df = basin::datafiles;
using Texts = std::vector<std::string>;

namespace {

const std::string header = " U0123          46.50    -84.50   SAULT";

// A lake directory (current) with BSNNM naming SUP and two station files.
struct Lake {
  TempDir dir;
  WindowLog log;
  int32_t handle = log.handle();
  Lake() {
    testsupport::writebsnnm(dir / "BSNNM", testsupport::BasinHeader{});
    writefile(dir / "MU0123.STN", crlf({header, "  1  3 2009   1   2   3", "  2  3 2009   4   5   6"}));
    writefile(dir / "mu0124.stn", crlf({header, "  1  3 2009   7   8   9", ""}));
    writefile(dir / "PROVSTNS.LIS", crlf({"MU0123.STN", "MU0124.STN"}));
  }
};

}  // namespace

TEST(DroskStandin, ErrchkCountsUnreadableHeadersOnTopOfTheCount) {
  Lake lake;
  writefile(lake.dir / "MBAD.STN", crlf({" XBAD           4x.50    -84.50   BAD", "  1  3 2009   1   2   3"}));
  writefile(lake.dir / "MSHORT.STN", crlf({" XSHORT"}));
  writefile(lake.dir / "PROVSTNS.LIS",
            crlf({"MU0123.STN", "MBAD.STN", "MSHORT.STN", "MNONE.STN", "MU0124.STN"}));
  int32_t evprun = 1, trunc = 1, fcount = 2, status = 5;
  errchk_(&evprun, &trunc, &fcount, &status, &lake.handle);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fcount, 5);  // 2 before the call, 3 unreadable
  EXPECT_EQ(lake.log.texts(), (Texts{"ERRCHK: Unreadable station header in file MBAD.STN",
                                     "ERRCHK: Unreadable station header in file MSHORT.STN",
                                     "ERRCHK: Unreadable station header in file MNONE.STN",
                                     "ERRCHK: 5 station files checked, 3 with fatal errors"}));

  fs::remove(lake.dir / "PROVSTNS.LIS");
  errchk_(&evprun, &trunc, &fcount, &status, &lake.handle);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(lake.log.texts().back(), "ERRCHK: Error reading file PROVSTNS.LIS");
}

TEST(DroskStandin, PrvsnalAppendsTheListedStationsDataLines) {
  Lake lake;
  writefile(lake.dir / "PROVSNAL.SUP", "earlier\r\n");
  int32_t evprun = 1, status = 7;
  prvsnal_(&evprun, &status, &lake.handle);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readfile(lake.dir / "PROVSNAL.SUP"), crlf({"earlier",
                                                      "MU0123.STN            1  3 2009   1   2   3",
                                                      "MU0123.STN            2  3 2009   4   5   6",
                                                      "MU0124.STN            1  3 2009   7   8   9"}));
  EXPECT_EQ(lake.log.texts(), Texts{"PRVSNAL: 3 records of 2 station files added to PROVSNAL.SUP"});

  evprun = 0;  // the evaporation model's file, new
  prvsnal_(&evprun, &status, &lake.handle);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readfile(lake.dir / "EPRVSNAL.SUP").size(), 3u * 45u);


  writefile(lake.dir / "PROVSTNS.LIS", crlf({"MGONE.STN"}));  // a listed file that is not there
  evprun = 1;
  prvsnal_(&evprun, &status, &lake.handle);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(lake.log.texts().back(), "PRVSNAL: Error reading file MGONE.STN");
  EXPECT_EQ(readfile(lake.dir / "PROVSNAL.SUP").size(), 9u + 3u * 45u);  // unchanged
}

// The provisional data hold the stations' lines word for word: the file,
// new or replaced, is no more open than the most private station file,
// wherever the list names it.
TEST(DroskStandin, PrvsnalIsNoMoreOpenThanItsStationFiles) {
  using P = fs::perms;
  const P rw = P::owner_read | P::owner_write;
  for (const char* privatefile : {"MU0123.STN", "mu0124.stn"}) {  // listed first, last
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(privatefile) + (existing ? ", replaced" : ", new"));
      Lake lake;
      writefile(lake.dir / "PLAIN", "a new file's bits");
      const P plain = fs::status(lake.dir / "PLAIN").permissions();
      if (existing) writefile(lake.dir / "PROVSNAL.SUP", "earlier\r\n");
      fs::permissions(lake.dir / privatefile, rw);
      int32_t evprun = 1, status = 7;
      prvsnal_(&evprun, &status, &lake.handle);
      ASSERT_EQ(status, 0);
      EXPECT_EQ(fs::status(lake.dir / "PROVSNAL.SUP").permissions(), plain & rw);
    }
  }
  // From open station files, the file keeps the bits it has or gets.
  Lake lake;
  writefile(lake.dir / "PLAIN", "a new file's bits");
  int32_t evprun = 0, status = 7;
  prvsnal_(&evprun, &status, &lake.handle);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(fs::status(lake.dir / "EPRVSNAL.SUP").permissions(), fs::status(lake.dir / "PLAIN").permissions());
}

// A station run from the same files again repeats no day: a day a station
// already holds is replaced where it stands, a new day is added, and the
// counts are the days there are.
TEST(DroskStandin, PrvsnalReplacesTheDaysAStationAlreadyHolds) {
  Lake lake;
  int32_t evprun = 1, status = 7;
  prvsnal_(&evprun, &status, &lake.handle);
  const std::string once = readfile(lake.dir / "PROVSNAL.SUP");
  prvsnal_(&evprun, &status, &lake.handle);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readfile(lake.dir / "PROVSNAL.SUP"), once);
  EXPECT_EQ(lake.log.texts().back(), "PRVSNAL: 0 records of 2 station files added to PROVSNAL.SUP, 3 replaced");
  disavmet_(&evprun, &status, &lake.handle);
  EXPECT_EQ(lake.log.texts().back(), "DISAVMET: 3 provisional records");

  // The next week's file: 2 March again with new values, and 3 March.
  writefile(lake.dir / "MU0123.STN", crlf({header, "  2  3 2009  14  15  16", "  3  3 2009  17  18  19"}));
  prvsnal_(&evprun, &status, &lake.handle);
  EXPECT_EQ(readfile(lake.dir / "PROVSNAL.SUP"), crlf({"MU0123.STN            1  3 2009   1   2   3",
                                                      "MU0123.STN            2  3 2009  14  15  16",
                                                      "MU0124.STN            1  3 2009   7   8   9",
                                                      "MU0123.STN            3  3 2009  17  18  19"}));
  EXPECT_EQ(lake.log.texts().back(), "PRVSNAL: 1 records of 2 station files added to PROVSNAL.SUP, 2 replaced");
  disavmet_(&evprun, &status, &lake.handle);
  EXPECT_EQ(lake.log.texts().back(), "DISAVMET: 4 provisional records");

  // A file that already repeats a day (an earlier run's) keeps it once, the
  // later line; a line without a date stays as it is.
  writefile(lake.dir / "EPRVSNAL.SUP", crlf({"MU0124.STN            1  3 2009   0   0   0", "a note",
                                             "MU0124.STN            1  3 2009   5   5   5"}));
  writefile(lake.dir / "PROVSTNS.LIS", crlf({"MU0123.STN"}));
  evprun = 0;
  prvsnal_(&evprun, &status, &lake.handle);
  EXPECT_EQ(readfile(lake.dir / "EPRVSNAL.SUP"), crlf({"MU0124.STN            1  3 2009   5   5   5", "a note",
                                                       "MU0123.STN            2  3 2009  14  15  16",
                                                       "MU0123.STN            3  3 2009  17  18  19"}));
}

// Stored values of the meteorology files: hundredths (-9999 missing).
using Days = std::vector<std::array<int16_t, 4>>;

// The day records of a meteorology file of kind k and its first and last day.
Days days(const fs::path& p, df::Kind k, int32_t& first, int32_t& last) {
  basin::File f;
  df::Header h;
  Days d;
  if (!f.open(p, basin::OpenMode::read, df::reclen(k)) || !df::readheader(f, k, h)) return d;
  first = h.first;
  last = h.last;
  std::string b(df::reclen(k), '\0');
  for (int32_t s = first; s <= last; ++s) {
    if (!f.readrec(df::dayrecord(k, first, s), b.data())) return {};
    std::array<int16_t, 4> v{};
    for (int c = 0; c < df::nvalues(k); ++c) v[static_cast<std::size_t>(c)] = basin::getle<int16_t>(b.data(), 2u * c);
    d.push_back(v);
  }
  return d;
}

int32_t seq(int32_t d, int32_t m, int32_t y) { return *basin::calendar::daynumber(d, m, y); }

TEST(DroskStandin, DisavmetCarriesTheMeteorologyOnAndLumpPrvLumpsTheLand) {
  Lake lake;
  // Two land subbasins (areas 1 and 3) and the lake surface; their climate
  // record to 28 February 2009, the provisional meteorology to 1 March.
  testsupport::BasinHeader h;
  h.numsubbasins = 2;
  h.provend = {1, 3, 2009};
  testsupport::writebsnnm(lake.dir / "BSNNM", h);
  testsupport::writeebsnnm(lake.dir / "EBSNNM", h);
  testsupport::writeareafile(lake.dir / "AREA.SUP", std::vector<float>{1.0e6f, 3.0e6f, 5.0e6f});
  const int32_t c0 = seq(1, 2, 2009), c1 = seq(28, 2, 2009), p0 = seq(1, 3, 2009);
  for (int sub = 0; sub <= 2; ++sub) {
    const std::string stem = "SUP0" + std::to_string(sub);
    testsupport::writeintfile(lake.dir / (stem + ".CLM"), df::Kind::nnclm, c0,
                              testsupport::rawseries(c1 - c0 + 1, 3, [&](int32_t d, int c) {
                                return static_cast<int16_t>(100 * sub + 10 * c + d % 10);
                              }));
    testsupport::writeintfile(lake.dir / (stem + ".PRV"), df::Kind::nnprv, p0,
                              testsupport::rawseries(1, 3, [&](int32_t, int c) {
                                return static_cast<int16_t>(c == 2 && sub == 2 ? -9999 : 1000 * sub + c);
                              }));
  }
  const std::string before = readfile(lake.dir / "SUP01.PRV");
  // The station data: two runoff-model stations on 1 and 2 March (the first
  // station's 2 March given twice, its later line counts), one on 4 March.
  writefile(lake.dir / "PROVSNAL.SUP", crlf({"MU0123.STN            1  3 2009  11  21   0",
                                             "MU0123.STN            2  3 2009   1   2   3",
                                             "MU0124.STN            2  3 2009   4   5  -1",
                                             "MU0123.STN            2  3 2009  -4   6   8",
                                             "MU0124.STN            4  3 2009   7   8   9"}));
  int32_t evprun = 1, status = 7;
  disavmet_(&evprun, &status, &lake.handle);
  ASSERT_EQ(status, 0) << testing::PrintToString(lake.log.texts());
  EXPECT_EQ(lake.log.texts().back(), "DISAVMET: 5 provisional records");
  int32_t first = 0, last = 0;
  for (int sub = 0; sub <= 2; ++sub) {
    const Days d = days(lake.dir / ("SUP0" + std::to_string(sub) + ".PRV"), df::Kind::nnprv, first, last);
    EXPECT_EQ(first, p0);
    ASSERT_EQ(last, seq(4, 3, 2009)) << sub;
    // 1 March as it was; 2 March the stations' mean (a negative
    // precipitation is no value); 3 March without data; 4 March one station.
    EXPECT_EQ(d[0][0], 1000 * sub) << sub;
    EXPECT_EQ((std::array<int16_t, 3>{d[1][0], d[1][1], d[1][2]}), (std::array<int16_t, 3>{0, 55, 80})) << sub;
    EXPECT_EQ((std::array<int16_t, 3>{d[2][0], d[2][1], d[2][2]}), (std::array<int16_t, 3>{-9999, -9999, -9999}));
    EXPECT_EQ((std::array<int16_t, 3>{d[3][0], d[3][1], d[3][2]}), (std::array<int16_t, 3>{70, 80, 90})) << sub;
  }
  EXPECT_EQ(readfile(lake.dir / "SUP01.PRV").substr(12, 6), before.substr(12, 6));  // 1 March's bytes
  EXPECT_EQ(readfile(lake.dir / "BSNNM").substr(36, 12), "  4  3 2009\n");  // end of the provisional data

  // The evaporation model's stations: air temperature twice, cloud cover;
  // the over-lake climate record to 1 March.
  testsupport::writeintfile(lake.dir / "SUPMD.CLM", df::Kind::mdclm, c0,
                            testsupport::rawseries(p0 - c0 + 1, 4, [](int32_t, int) { return int16_t{0}; }));
  writefile(lake.dir / "EPRVSNAL.SUP", crlf({"EU0123.STN            2  3 2009  12  -5  40   7",
                                             "EU0124.STN            2  3 2009  15  -2  30   8"}));
  evprun = 0;
  disavmet_(&evprun, &status, &lake.handle);
  ASSERT_EQ(status, 0) << testing::PrintToString(lake.log.texts());
  const Days md = days(lake.dir / "SUPMD.PRV", df::Kind::mdprv, first, last);
  // New: from the day after the climate record.
  EXPECT_EQ(first, seq(2, 3, 2009));
  ASSERT_EQ(md.size(), 1u);
  EXPECT_EQ(md[0], (std::array<int16_t, 4>{135, 135, -9999, 8}));  // 7.5 rounds away from zero
  EXPECT_EQ(readfile(lake.dir / "EBSNNM").substr(36, 12), "  2  3 2009\n");

  // The land: subbasin 1 with weight 1, subbasin 2 with weight 3.
  lump_prv_(&status, &lake.handle, "LAND", 4);
  ASSERT_EQ(status, 0) << testing::PrintToString(lake.log.texts());
  EXPECT_EQ(lake.log.texts().back(), "LUMP_PRV: 5 provisional records lumped (LAND)");
  const Days clm = days(lake.dir / "SUPALL.CLM", df::Kind::nnclm, first, last);
  EXPECT_EQ(first, c0);
  EXPECT_EQ(last, c1);
  ASSERT_EQ(clm.size(), static_cast<std::size_t>(c1 - c0 + 1));
  // (1 x (100 + 10c + d) + 3 x (200 + 10c + d)) / 4 = 175 + 10c + d
  EXPECT_EQ(clm[3][0], 175 + 3);
  EXPECT_EQ(clm[3][2], 175 + 20 + 3);
  const Days prv = days(lake.dir / "SUPALL.PRV", df::Kind::nnprv, first, last);
  EXPECT_EQ(first, p0);
  ASSERT_EQ(prv.size(), 4u);
  // 1 March: (1000 + 3 x 2000) / 4 = 1750; precipitation of subbasin 2
  // missing: subbasin 1's alone (2).
  EXPECT_EQ((std::array<int16_t, 3>{prv[0][0], prv[0][1], prv[0][2]}), (std::array<int16_t, 3>{1750, 1751, 1002}));
  EXPECT_EQ(prv[2][0], -9999);

  // Again: nothing new, the same bytes; one day more of station data: one
  // day more everywhere, the earlier bytes kept.
  const std::string all = readfile(lake.dir / "SUPALL.PRV"), allclm = readfile(lake.dir / "SUPALL.CLM");
  lump_prv_(&status, &lake.handle, "LAND", 4);
  EXPECT_EQ(readfile(lake.dir / "SUPALL.PRV"), all);
  writefile(lake.dir / "PROVSNAL.SUP", readfile(lake.dir / "PROVSNAL.SUP") + "MU0124.STN            5  3 2009   1   1   1\r\n");
  evprun = 1;
  disavmet_(&evprun, &status, &lake.handle);
  lump_prv_(&status, &lake.handle, "LAND", 4);
  ASSERT_EQ(status, 0);
  const std::string longer = readfile(lake.dir / "SUPALL.PRV");
  EXPECT_EQ(longer.size(), all.size() + 6u);
  EXPECT_EQ(longer.substr(12, all.size() - 12), all.substr(12));
  EXPECT_EQ(readfile(lake.dir / "SUPALL.CLM"), allclm);

  // Lumping needs the subbasins' areas; only "LAND" is a basis.
  fs::remove(lake.dir / "SUPALL.CLM");
  fs::remove(lake.dir / "AREA.SUP");
  lump_prv_(&status, &lake.handle, "LAND", 4);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(lake.log.texts().back(), "LUMP_PRV: Error reading file " + (lake.dir / "AREA.SUP").string());
  lump_prv_(&status, &lake.handle, "BASN", 4);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(lake.log.texts().back(), "LUMP_PRV: Unknown basis \"BASN\" for lumping.");
}

TEST(DroskStandin, LaterStepsNeedTheProvisionalData) {
  Lake lake;
  int32_t evprun = 0, status = 0;
  disavmet_(&evprun, &status, &lake.handle);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(lake.log.texts().back(), "DISAVMET: Error reading file EPRVSNAL.SUP");
  lump_prv_(&status, &lake.handle, "LAND", 4);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(lake.log.texts().back(), "LUMP_PRV: Error reading file PROVSNAL.SUP");
  fs::remove(lake.dir / "BSNNM");
  prvsnal_(&evprun, &status, &lake.handle);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(lake.log.texts().back(), "PRVSNAL: Error reading file BSNNM");
}

TEST(DroskStandin, StandinCfgMakesEachRoutineFailBeforeItTouchesAFile) {
  struct Case {
    std::string routine;
    int32_t status;
    std::string cfg;
  } cases[] = {
      {"ERRCHK", 1, "FAIL=errchk_\r\n"},
      {"PRVSNAL", 4, "FAIL=prvsnal_:4\r\n"},
      {"DISAVMET", 2, "FAIL=DISAVMET_:2\n"},
      {"LUMP_PRV", 1, "FAIL=lump_prv_"},
  };
  for (const Case& c : cases) {
    Lake lake;
    writefile(lake.dir / "PROVSNAL.SUP", "earlier\r\n");
    writefile(lake.dir / "STANDIN.CFG", c.cfg);
    int32_t evprun = 1, trunc = 1, fcount = 0, status = 0;
    if (c.routine == "ERRCHK") errchk_(&evprun, &trunc, &fcount, &status, &lake.handle);
    if (c.routine == "PRVSNAL") prvsnal_(&evprun, &status, &lake.handle);
    if (c.routine == "DISAVMET") disavmet_(&evprun, &status, &lake.handle);
    if (c.routine == "LUMP_PRV") lump_prv_(&status, &lake.handle, "LAND", 4);
    EXPECT_EQ(status, c.status) << c.routine;
    EXPECT_EQ(fcount, 0) << c.routine;
    EXPECT_EQ(lake.log.texts(), Texts{c.routine + ": failure requested by STANDIN.CFG"});
    EXPECT_EQ(readfile(lake.dir / "PROVSNAL.SUP"), "earlier\r\n") << c.routine;
  }
}
