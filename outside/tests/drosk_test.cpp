// The Drosk stand-in at its C boundary: the station checks, the provisional
// data appended, the later steps and STANDIN.CFG.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drosk.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "testsupport/windowlog.h"

using testsupport::crlf;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::WindowLog;
using testsupport::writefile;
namespace fs = std::filesystem;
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

  disavmet_(&evprun, &status, &lake.handle);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lake.log.texts().back(), "DISAVMET: 3 provisional records");
  lump_prv_(&status, &lake.handle, "LANDXX", 4);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lake.log.texts().back(), "LUMP_PRV: 4 provisional records lumped (LAND)");

  writefile(lake.dir / "PROVSTNS.LIS", crlf({"MGONE.STN"}));  // a listed file that is not there
  evprun = 1;
  prvsnal_(&evprun, &status, &lake.handle);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(lake.log.texts().back(), "PRVSNAL: Error reading file MGONE.STN");
  EXPECT_EQ(readfile(lake.dir / "PROVSNAL.SUP").size(), 9u + 3u * 45u);  // unchanged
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
