#include "taldrin/taldrin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/diskfull.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;

namespace {

// A line of EVTP.DAT: the text padded to 150 characters, CRLF.
std::string rec(const std::string& text) {
  return text + std::string(150 - text.size(), ' ') + "\r\n";
}

const std::string hdr = " U0123         46.50    -84.50   SAULT";
const std::string day = "  1  1 2000   1   2   3   4";

int runtaldrin(std::string& err) {
  std::ostringstream e;
  const int code = taldrin::run(e);
  err = e.str();
  return code;
}

// The built program in the current directory, its console discarded.
int runbinary(const std::string& program) {
  return testsupport::runprogram(program, {}, fs::current_path(), "/dev/null");
}

}  // namespace

TEST(TaldrinRun, EFilesThenMFilesEachLineAs150Characters) {
  TempDir tmp;
  const std::string longname(160, 'N');
  writefile(tmp / "MC1.STN", hdr + "\r\n  1  1 2000   1   2   3\r\n");
  writefile(tmp / "eb.stn", hdr + "\n" + day);  // LF, last line without a line end
  writefile(tmp / "EA.STN", " X9" + longname + "\r\n" + day + "\r\n\r\n");
  writefile(tmp / "ED.STN", "");
  writefile(tmp / "XX.STN", hdr + "\r\n");  // neither E nor M
  writefile(tmp / "E1.TXT", hdr + "\r\n");
  fs::create_directory(tmp / "EZ.STN");
  writefile(tmp / "EVTP.DAT", "old\r\n");

  std::string err;
  EXPECT_EQ(runtaldrin(err), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(readfile(tmp / "EVTP.DAT"),
            "$\r\n" + rec((" X9" + longname).substr(0, 150)) + rec(day) + rec("") +  // EA.STN
                "$\r\n" + rec(hdr) + rec(day) +                                      // eb.stn
                "$\r\n" +                                                            // ED.STN
                "$\r\n" + rec(hdr) + rec("  1  1 2000   1   2   3"));                // MC1.STN
}

TEST(TaldrinRun, WithoutMFilesOrWithoutAnyStationFile) {
  TempDir tmp;
  writefile(tmp / "EVTP.DAT", "old\r\n");
  std::string err;
  EXPECT_EQ(runtaldrin(err), 0);
  EXPECT_EQ(readfile(tmp / "EVTP.DAT"), "");

  writefile(tmp / "EB.STN", hdr + "\r\n");
  writefile(tmp / "EA.STN", day + "\r\n");
  EXPECT_EQ(runtaldrin(err), 0);
  EXPECT_EQ(readfile(tmp / "EVTP.DAT"), "$\r\n" + rec(day) + "$\r\n" + rec(hdr));
}

TEST(TaldrinRun, FailureKeepsTheEarlierEvtpWhole) {
  TempDir tmp;
  writefile(tmp / "EVTP.DAT", "old\r\n");
  writefile(tmp / "EA.STN", hdr + "\r\n");
  // A name the program does not take (longer than 80 characters) is not cut.
  const std::string longname = "E" + std::string(80, 'A') + ".STN";
  writefile(tmp / longname, hdr + "\r\n");
  std::string err;
  EXPECT_EQ(runtaldrin(err), 1);
  EXPECT_EQ(err, "Taldrin: cannot read " + longname + "\n");
  EXPECT_EQ(readfile(tmp / "EVTP.DAT"), "old\r\n");
  fs::remove(tmp / longname);

  // EVTP.DAT cannot be written: the disk is full, or the user made the
  // file read-only. Nothing of the attempt stays beside it.
  {
    testsupport::DiskFull full(2);
    EXPECT_EQ(runtaldrin(err), 1);
  }
  EXPECT_EQ(err, "Taldrin: cannot write EVTP.DAT\n");
  EXPECT_EQ(readfile(tmp / "EVTP.DAT"), "old\r\n");
  fs::permissions(tmp / "EVTP.DAT", fs::perms::owner_read);
  EXPECT_EQ(runtaldrin(err), 1);
  EXPECT_EQ(err, "Taldrin: cannot write EVTP.DAT\n");
  EXPECT_EQ(readfile(tmp / "EVTP.DAT"), "old\r\n");
  EXPECT_EQ(testsupport::entrynames(tmp.path()), (std::vector<std::string>{"EA.STN", "EVTP.DAT"}));
}

TEST(TaldrinProgram, ExitCodeAndFile) {
  if (!std::getenv("GLF_BIN")) GTEST_SKIP() << "GLF_BIN is set by ctest";
  TempDir tmp;
  writefile(tmp / "MA.STN", hdr + "\r\n");
  EXPECT_EQ(runbinary("taldrin"), 0);
  EXPECT_EQ(readfile(tmp / "EVTP.DAT"), "$\r\n" + rec(hdr));
}
