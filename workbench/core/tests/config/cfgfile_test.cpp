/*
 * Checks TCfgFile, which writes a TMyCfgInfo record as KEY=value lines ended by CR LF and reads
 * such a file back, filling each field from its key or from a default bounded by the screen size
 * and by other fields. The fixture builds each TCfgFile through make(), whose environment supplies
 * the screen size, collects status messages and error dialogs in two vectors, and points the
 * credentials store into the temporary directory. readlines writes LF-ended lines to T.CFG and
 * reads them into a fresh record. The tests run from the golden file of the defaults and a full
 * round trip, through the lookup rules, line limits and typed readers, to FTP entries, passwords
 * that move into the credentials store, and writes that fail without harming the old file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "basin/paths.h"
#include "tarv/config/cfgfile.h"
#include "tarv/config/credentials.h"
#include "tarv/forecast/forecastcfg.h"
#include "tarv/common/myglobal.h"
#include "testsupport/dates.h"
#include "testsupport/diskfull.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using tarv::TCfgFile;
using tarv::TDataInterval;
using tarv::TDataType;
using tarv::TMyActiveWindow;
using tarv::TMyCfgInfo;
using tarv::TMyFtpInfo;
using tarv::TMyPlotLineType;
using tarv::TWindowState;
using testsupport::crlf;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;
using Lines = std::vector<std::string>;

namespace {

// A configuration file object over a temporary directory, its status
// messages and error dialogs collected, its credentials store in the
// directory too.
class CfgFile : public ::testing::Test {
 protected:
  // The callbacks capture this and append to status and errors, so a TCfgFile made here must not
  // outlive the fixture; the screen size bounds window fields on reading, so a 640-wide screen
  // caps MainWinWidth at 640.
  TCfgFile make(std::int32_t width = 1024, std::int32_t height = 768) {
    tarv::TCfgFileEnv env;
    env.ScreenWidth = width;
    env.ScreenHeight = height;
    env.StatusMessage = [this](const std::string& s) { status.push_back(s); };
    env.ErrorDialog = [this](const std::string& s) { errors.push_back(s); };
    env.CredentialsFile = creds;
    return TCfgFile(env);
  }
  // The record read from a file of these lines (LF line ends).
  TMyCfgInfo readlines(const Lines& lines, TCfgFile* f = nullptr) {
    // Each line is ended by a bare LF, and the file is always T.CFG, so each call replaces the
    // file from the previous call.
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    writefile(tmp / "T.CFG", text);
    TMyCfgInfo cfg;
    // A fresh TCfgFile is made even when f is given; a failed read is recorded by the expectation,
    // but the record is still returned as it was filled.
    TCfgFile own = make();
    EXPECT_TRUE((f != nullptr ? *f : own).ReadCfgFile(tmp / "T.CFG", cfg));
    return cfg;
  }
  // An empty file has no keys at all, so every field takes its reader's default; the golden test
  // writes exactly this record.
  TMyCfgInfo defaults() { return readlines({}); }

  TempDir tmp;
  // Every TCfgFile from make() uses this path, so the password tests below read and write the
  // store under the temporary directory.
  fs::path creds = tmp / "cred" / "Tarv.credentials";
  Lines status;
  Lines errors;
};

// Builds an entry from its six text fields; FilesDone stays at its default.
TMyFtpInfo ftp(const std::string& name, const std::string& host, const std::string& user,
               const std::string& password, const std::string& files, const std::string& saveas) {
  TMyFtpInfo f;
  f.CfgName = name;
  f.HostName = host;
  f.UserName = user;
  f.Password = password;
  f.FileList = files;
  f.SaveAs = tarv::CfgPath(saveas);
  return f;
}

}  // namespace

// The file that WriteCfgFile makes of the defaults (the record read from an
// empty file), byte for byte.
TEST_F(CfgFile, GoldenFileOfTheDefaults) {
  // The keys are in the order WriteCfgFile writes them, with booleans as TRUE or FALSE and colours
  // as decimal integers; with FtpEntries=0 no per-entry FTP keys are written at all.
  const Lines golden{
      "CFGNAME=",
      "SUPDIR=",
      "MICDIR=",
      "HURDIR=",
      "GEODIR=",
      "STCDIR=",
      "ERIDIR=",
      "ONTDIR=",
      "MHUDIR=",
      "LEVDIR=",
      "PRGDIR=",
      "StnDatSrc=MccFile",
      "StnSrcDir=",
      "StnMccFile=",
      "FtpEntries=0",
      "FtpEntryNum=0",
      "StnDestDir=",
      "ZipDestDir=",
      "StnClearDest=TRUE",
      "StnDoRun=TRUE",
      "StnDoEvap=TRUE",
      "DelStnFiles=FALSE",
      "AddToTarv=FALSE",
      "StnDoSup=FALSE",
      "StnDoMic=FALSE",
      "StnDoHur=FALSE",
      "StnDoGeo=FALSE",
      "StnDoStc=FALSE",
      "StnDoEri=FALSE",
      "StnDoOnt=FALSE",
      "FcsDoSup=FALSE",
      "FcsDoMic=FALSE",
      "FcsDoHur=FALSE",
      "FcsDoGeo=FALSE",
      "FcsDoStc=FALSE",
      "FcsDoEri=FALSE",
      "FcsDoOnt=FALSE",
      "SimFileSrcSup=use existing",
      "SimFileSrcMic=use existing",
      "SimFileSrcHur=use existing",
      "SimFileSrcGeo=use existing",
      "SimFileSrcStc=use existing",
      "SimFileSrcEri=use existing",
      "SimFileSrcOnt=use existing",
      "SimFileLakesOn=NNNNNNN",
      "SimFileFcstStart=EndOfProvisionalData",
      "SimFileOtlkStart=MatchFcstStart",
      "SimFileYearList=YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY?",
      "SimFileFcstLen=12",
      "FcsSimFileSup=",
      "FcsSimFileMic=",
      "FcsSimFileHur=",
      "FcsSimFileGeo=",
      "FcsSimFileStc=",
      "FcsSimFileEri=",
      "FcsSimFileOnt=",
      "FcstColWidth0=80",
      "FcstColWidth1=80",
      "FcstColWidth2=80",
      "FcstColWidth3=80",
      "FcstColWidth4=80",
      "MainWinPosLeft=50",
      "MainWinPosTop=50",
      "MainWinWidth=475",
      "MainWinHeight=565",
      "TopPanelHeight=250",
      "PlotLeftPaneWidth=240",
      "MainWinState=normal",
      "MainActiveWin=none",
      "StnFormPageNum=0",
      "SimFormPageNum=0",
      "StatBarMsgWidth=332",
      "PlotLakeName=SUPERIOR",
      "PlotTimeInt=Monthly",
      "PlotDataType=Overlake Runoff",
      "PlotHistVals=18",
      "PlotNewWindow=FALSE",
      "PlotNWLeft=50",
      "PlotNWTop=50",
      "PlotNWWidth=450",
      "PlotNWHeight=300",
      "PlotLineStyleHist=MedThick",
      "PlotLineStyleMedian=Thick",
      "PlotLineStyleRecord=Medium",
      "PlotLineStyleLTMean=Medium",
      "PlotTitleFont=Arial",
      "PlotLabelFont=Arial",
      "PlotColorDesk=16777215",
      "PlotColorBG=16777215",
      "PlotColorHist=0",
      "PlotColor50P=16711680",
      "PlotColorRec=65280",
      "PlotColorAvg=255",
      "PlotColorReg=8388736",
      "PlotColorCD=8388736",
      "PlotColorFSD=8388608",
      "PlotColorBar1=16761024",
      "PlotColorBar2=8454143",
      "PlotColorBar3=12632192",
      "PlotColorBar4=6316287",
      "PlotColorBar5=16736352",
      "PlotColorBar6=8421504",
      "PlotColorBar7=16748688",
      "PlotColorBar8=6344912",
      "PlotColorBar9=16744703",
  };
  // The count guards the list itself, so a key added to or dropped from the writer has to be added
  // or dropped here too.
  ASSERT_EQ(golden.size(), 105u);
  TCfgFile f = make();
  ASSERT_TRUE(f.WriteCfgFile(tmp / "Tarv.CFG", defaults()));
  EXPECT_EQ(readfile(tmp / "Tarv.CFG"), crlf(golden));
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(status.empty());
  // The defaults read back as the same record.
  TMyCfgInfo again;
  ASSERT_TRUE(f.ReadCfgFile(tmp / "Tarv.CFG", again));
  // Reading the written file gives back the record it was written from, so the defaults are a
  // fixed point of a write followed by a read.
  EXPECT_EQ(again, defaults());
}

TEST_F(CfgFile, WriteReadRoundTrip) {
  TMyCfgInfo c = defaults();
  c.Dirs.CfgName = "Spring outlook";
  // The lake directories hold non-ASCII UTF-8 bytes and a blank, which must survive the write and
  // the read unchanged.
  for (int k = 1; k <= 10; ++k) c.Dirs.LakeDirs[k] = tarv::CfgPath("/lakes/d\xc3\xa9p\xc3\xb4t " + std::to_string(k) + "/");
  c.Station.StnDatSrc = "ftp";
  c.Station.StnSrcDir = tarv::CfgPath("/stations");
  c.Station.StnMCCFile = tarv::CfgPath("/stations/mcc.txt");
  c.Ftp.FTPEntries = 3;
  c.Ftp.FTPEntryNum = 2;
  // This password holds "=" and a backslash; passwords come back from the credentials store, not
  // from the file, so the round trip also exercises the store.
  c.Ftp.FTPInfoArr[1] = ftp("NOAA", "ftp.noaa.gov", "anon", "pw=1\\x", "a.txt;b.txt", "/s/noaa.txt");
  c.Ftp.FTPInfoArr[2] = ftp("Glerl", "ftp.glerl", "me", "s3cr3t", "c.txt", "/s/glerl.txt");
  c.Ftp.FTPInfoArr[3] = ftp("Empty", "", "", "", "", "");
  // Reading sets FTPInfoNow to the entry FTPEntryNum names, so it must equal entry 2 here for the
  // whole record to compare equal.
  c.Ftp.FTPInfoNow = c.Ftp.FTPInfoArr[2];
  c.Station.StnDestDir = tarv::CfgPath("/dest");
  c.Station.ZipDestDir = "lakedir";
  c.Station.StnClearDest = false;
  c.Station.StnDoRun = false;
  c.Station.StnDoEvap = false;
  c.Station.DelStnFiles = true;
  c.Station.AddToTarv = true;
  for (int k = 1; k <= 7; ++k) {
    c.Station.StnDoLake[k] = k % 2 == 1;
    c.Forecast.FcsDoLake[k] = k % 3 == 0;
    c.Forecast.SimFileSrc[k] = "Create file";
    c.Forecast.FcsSimFile[k] = "/lakes/" + std::to_string(k) + "/SIMULATE";
    c.Simulate.SimFileLakesOn[k] = k >= 4;
  }
  // StoreFcstStart keeps the text and its day number in agreement, and the reader recomputes the
  // number from the text.
  tarv::StoreFcstStart(c.Simulate, "03/01/2026");
  c.Simulate.SimFileOtlkStart = "02/15";
  c.Simulate.SimFileYearsToUse = "YNYN?";
  c.Simulate.SimFileFcstLen = 24;
  c.Forecast.FcstColWidths = {15, 100, 200, 300, 500};
  c.Window.MainWinPosLeft = 10;
  c.Window.MainWinPosTop = 20;
  c.Window.MainWinWidth = 800;
  c.Window.MainWinHeight = 600;
  // On the 800 by 600 screen, 590 and 795 are the largest values the reader allows (the height
  // less 10, the width less 5), so they survive unclamped.
  c.Window.TopPanelHeight = 590;
  c.Plot.PlotLeftPaneWidth = 795;
  c.Window.MainWinState = TWindowState::wsMaximized;
  c.Window.MainActiveWindow = TMyActiveWindow::AWView;
  c.Station.StnFormPageNum = 2;
  c.Simulate.SimFormPageNum = -3;
  c.Window.StatusBarMsgWidth = 999;
  auto& p = c.Plot.PlotInfo;
  p.LakeName = "Lake Erie";
  p.TimeInt = TDataInterval::qtrmonthly;
  p.DataType = TDataType::precip_nbs;  // written by the name that reads back
  p.NumHVals = 1;
  p.NewWindow = true;
  p.NWLeft = -5;
  p.NWTop = 0;
  // These extremes read back unchanged; the negative one is the lower end of the integer reader's
  // wide bounds.
  p.NWWidth = 9999999;
  p.NWHeight = -9999999;
  p.LineStyleHist = TMyPlotLineType::LT_DashDotDot;
  p.LineStyleMedian = TMyPlotLineType::LT_Thin;
  p.LineStyleRecord = TMyPlotLineType::LT_Dot;
  p.LineStyleLTMean = TMyPlotLineType::LT_Dash;
  p.FontTitleName = "DejaVu Sans";
  p.FontLabelName = "Courier";
  // -1 and the largest 32-bit value show that colours read back at both signs and up to the top of
  // the range.
  p.ColorDesk = -1;
  p.ColorFSD = 2147483647;
  for (int k = 1; k <= 9; ++k) p.ColorOtlk[k] = k * 1000;

  TCfgFile f = make(800, 600);
  ASSERT_TRUE(f.WriteCfgFile(tmp / "Tarv.CFG", c));
  TMyCfgInfo back;
  ASSERT_TRUE(f.ReadCfgFile(tmp / "Tarv.CFG", back));
  EXPECT_EQ(back, c);
  EXPECT_TRUE(errors.empty());
  // Status and errors stay empty, so nothing in this record was clamped, refused or reported.
  EXPECT_TRUE(status.empty());

  // Every time interval and data type reads back as written.
  for (int t = 0; t <= static_cast<int>(TDataType::undefinedDT); ++t) {
    p.DataType = static_cast<TDataType>(t);
    p.TimeInt = static_cast<TDataInterval>(t % 5);
    ASSERT_TRUE(f.WriteCfgFile(tmp / "Tarv.CFG", c));
    ASSERT_TRUE(f.ReadCfgFile(tmp / "Tarv.CFG", back));
    EXPECT_EQ(back.Plot.PlotInfo.DataType, p.DataType) << t;
    EXPECT_EQ(back.Plot.PlotInfo.TimeInt, p.TimeInt) << t;
  }
}

// How a key's value is found in the lines.
TEST_F(CfgFile, LookupRules) {
  struct Case {
    std::string bytes;
    std::string expected;  // ReadCfgString("SUPDIR", v, "dflt")
  };
  const Case cases[] = {
      {"SUPDIR=/a\nSUPDIR=/b\n", "/a"},                      // the first line counts
      {"XSUPDIR=/x\nSUPDIR=/s\n", "/x"},                     // found anywhere in a line
      {"CFGNAME=see SUPDIR=/v\nSUPDIR=/s\n", "/v"},          // even inside another value
      {"supdir=/lower\n", "/lower"},                         // without regard to case
      {"SUPDIR=/crlf\r\n", "/crlf"},                         // CR LF as LF
      {"SUPDIR= two  words \n", " two  words "},             // the value as written
      {"SUPDIR=\nSUPDIR=/later\n", "dflt"},                  // empty: the default
      {"SUPDIR\nSUP DIR=/x\nMICDIR=/m\n", "dflt"},           // found nowhere
      {"MICDIR=/m\nSUPDIR=/last", "/last"},                  // a last line without line feed
      {"SUPDIR=/d\xc3\xa9p\xc3\xb4t\n", "/d\xc3\xa9p\xc3\xb4t"},  // UTF-8 kept
      {"SUPDIR=/a\tb\x7f" "c\x01\n", "/abc"},                 // control bytes dropped
      {"SUP\rDIR=/joined\n", "/joined"},
      {"SUPDIR=/a=b\n", "/a=b"},
  };
  // A CR inside a line is dropped like the other control bytes, so "SUP", CR, "DIR" is found as
  // SUPDIR; the value is everything after the first "=", so "/a=b" stays whole.
  TCfgFile f = make();
  for (const Case& c : cases) {
    // LoadLines takes the bytes directly and replaces the lines held before, so each case is read
    // on its own.
    f.LoadLines(c.bytes);
    // v starts as "untouched", so each case also shows that ReadCfgString always assigns, using
    // the default when the key is missing or empty.
    std::string v = "untouched";
    f.ReadCfgString("SUPDIR", v, "dflt");
    EXPECT_EQ(v, c.expected) << c.bytes;
  }
  EXPECT_TRUE(status.empty());
}

TEST_F(CfgFile, LongLinesAndTooManyLinesAreReported) {
  TCfgFile f = make();
  // A line of 255 characters is kept; one of 256 is reported and not used,
  // so that no value is ever taken cut.
  const std::string fits = "SUPDIR=/" + std::string(247, 'f');
  // fits is 8 + 247 = 255 characters and over is 8 + 248 = 256; the CR LF after fits does not
  // count toward the limit.
  const std::string over = "MICDIR=/" + std::string(248, 'o');
  f.LoadLines(fits + "\r\n" + over + "\nMICDIR=/short\n");
  std::string v;
  f.ReadCfgString("SUPDIR", v, "");
  EXPECT_EQ(v, fits.substr(7));
  f.ReadCfgString("MICDIR", v, "");
  EXPECT_EQ(v, "/short");
  EXPECT_EQ(status, Lines{"Configuration file line 2 is longer than 255 characters and was ignored."});

  // Exactly 2048 lines: every one is read and nothing is said.
  status.clear();
  std::string many;
  for (int i = 1; i <= 2047; ++i) many += "L" + std::to_string(i) + "=x\n";
  f.LoadLines(many + "CFGNAME=line 2048\n");
  EXPECT_EQ(f.Lines().size(), 2048u);
  f.ReadCfgString("CFGNAME", v, "none");
  EXPECT_EQ(v, "line 2048");
  EXPECT_EQ(status, Lines{});
  f.LoadLines(many + "CFGNAME=line 2048");  // the last one without its line feed
  f.ReadCfgString("CFGNAME", v, "none");
  EXPECT_EQ(v, "line 2048");
  EXPECT_EQ(status, Lines{});

  // A 2049th line is appended; only 2048 lines are held, so CFGNAME on the 2049th is never found,
  // the default "none" comes back, and one message is given for the file.
  many += "L2048=x\n";
  many += "CFGNAME=line 2049\n";
  f.LoadLines(many);
  EXPECT_EQ(f.Lines().size(), 2048u);
  f.ReadCfgString("CFGNAME", v, "none");
  EXPECT_EQ(v, "none");
  EXPECT_EQ(status, Lines{"Configuration file has too many lines.  Max is 2048."});
  // The 2049th line without its line feed counts as well.
  status.clear();
  // Dropping the final LF still leaves 2049 lines, so the same message is given.
  f.LoadLines(many.substr(0, many.size() - 1));
  EXPECT_EQ(f.Lines().size(), 2048u);
  EXPECT_EQ(status, Lines{"Configuration file has too many lines.  Max is 2048."});

  // Exactly 2048 lines, with or without the last line feed: all are held,
  // nothing is reported.
  for (const char* end : {"\n", ""}) {
    status.clear();
    std::string full;
    for (int i = 1; i <= 2047; ++i) full += "L" + std::to_string(i) + "=x\n";
    f.LoadLines(full + "CFGNAME=line 2048" + end);
    EXPECT_EQ(f.Lines().size(), 2048u);
    f.ReadCfgString("CFGNAME", v, "none");
    EXPECT_EQ(v, "line 2048");
    EXPECT_EQ(status, Lines{});
  }
}

TEST_F(CfgFile, TypedReaders) {
  TCfgFile f = make();
  f.LoadLines(
      "N1=42\nN2=-7\nN3= 12\nN4=12 \nN5=abc\nN6=\nN7=+5\nN8=99999999999\nN9=1e3\n"
      "B1=true\nB2=False\nB3=yes\nB4=\n"
      "C1=16711680\nC2=-1\nC3=red\nC4=\n");
  struct IntCase {
    std::string key;
    std::int32_t def, lo, hi, expected;
  };
  // A value that does not parse wholly as a decimal integer (trailing blank, letters, exponent,
  // overflow) falls back to the default, while a leading blank or a "+" sign is accepted. The
  // default is then clamped when the key held unparsable text, so N5 gives 400, but it is kept as
  // is when the key is empty or missing, so N6 and NX keep 475, which lies outside 100..400.
  const IntCase ints[] = {
      {"N1", 0, 0, 100, 42},   {"N1", 0, 50, 100, 50},  {"N1", 0, 0, 40, 40},
      {"N2", 0, -9, 9, -7},    {"N3", 0, 0, 100, 12},   {"N4", 3, 0, 100, 3},
      {"N5", 475, 100, 400, 400},  // no number: the default, then bounded
      {"N6", 475, 100, 400, 475},  // empty: the default as it is
      {"NX", 475, 100, 400, 475},  // missing: likewise
      {"N7", 0, 0, 100, 5},    {"N8", 1, 0, 100, 1},    {"N9", 1, 0, 100, 1},
      {"N1", 0, 100, 50, 42},  // MaxVal < MinVal: the wide bounds
  };
  for (const IntCase& c : ints) {
    std::int32_t v = -1;
    // v starts at -1 so that a reader which left it untouched would show.
    f.ReadCfgInteger(c.key, v, c.def, c.lo, c.hi);
    EXPECT_EQ(v, c.expected) << c.key << " " << c.lo << ".." << c.hi;
  }
  std::int32_t big = 0;
  f.LoadLines("N=-20000000\n");
  // With MaxVal 5 below MinVal 10, the wide bounds apply instead; their lower end is -9999999, so
  // -20000000 is raised to it.
  f.ReadCfgInteger("N", big, 0, 10, 5);
  EXPECT_EQ(big, -9999999);

  f.LoadLines("B1=true\nB2=False\nB3=yes\nB4=\nC1=16711680\nC2=-1\nC3=red\nC4=\n");
  const std::pair<std::string, bool> bools[] = {{"B1", true}, {"B2", false}, {"B3", true},
                                                {"B4", true}, {"BX", true}};
  // With default true, B3 "yes", the empty B4 and the missing BX all come out true, while B2
  // "False" shows that the case of the word does not matter.
  for (const auto& [key, expected] : bools) {
    bool v = false;
    f.ReadCfgBoolean(key, v, true);
    EXPECT_EQ(v, expected) << key;
  }
  bool b = true;
  // Starting from true, the read of "False" still overwrites the variable.
  f.ReadCfgBoolean("B2", b, true);
  EXPECT_FALSE(b);
  // Colours are signed decimal integers; a word such as "red", an empty value or a missing key
  // gives the default 255.
  const std::pair<std::string, tarv::TColor> colors[] = {
      {"C1", 16711680}, {"C2", -1}, {"C3", 255}, {"C4", 255}, {"CX", 255}};
  for (const auto& [key, expected] : colors) {
    tarv::TColor v = 0;
    f.ReadCfgColor(key, v, 255);
    EXPECT_EQ(v, expected) << key;
  }
}

// Bounds taken from the window size and the screen hold however the lines
// are ordered in the file.
TEST_F(CfgFile, BoundsFromValuesReadEarlierInAnyLineOrder) {
  const Lines before{"TopPanelHeight=5000", "PlotLeftPaneWidth=1000", "MainWinWidth=200",
                     "MainWinHeight=300"};
  const Lines after{"MainWinHeight=300", "MainWinWidth=200", "PlotLeftPaneWidth=1000",
                    "TopPanelHeight=5000"};
  for (const Lines& lines : {before, after}) {
    const TMyCfgInfo c = readlines(lines);
    // TopPanelHeight is kept 10 below the window height read (300 - 10 = 290) and
    // PlotLeftPaneWidth 5 below its width (200 - 5 = 195), whatever the order of the lines.
    EXPECT_EQ(c.Window.TopPanelHeight, 290);
    EXPECT_EQ(c.Plot.PlotLeftPaneWidth, 195);
    EXPECT_EQ(c.Window.StatusBarMsgWidth, 140);  // default: 0.7 of the width read
  }
  // An empty StatBarMsgWidth takes the default 0.7 × 333 = 233.1, cut to 233.
  EXPECT_EQ(readlines({"StatBarMsgWidth=", "MainWinWidth=333"}).Window.StatusBarMsgWidth, 233);
  // The width 5000 is first clamped to the 1024-wide screen of make(), and the fraction of 716.8
  // is dropped, not rounded.
  EXPECT_EQ(readlines({"MainWinWidth=5000"}).Window.StatusBarMsgWidth, 716);  // 1024 * 0.7
  // 30 is the least width accepted.
  EXPECT_EQ(readlines({"StatBarMsgWidth=5"}).Window.StatusBarMsgWidth, 30);

  // On a 640 by 480 screen, the window width runs from 100 to 640, an unreadable height takes its
  // default 565 and is clamped to 480, and the position is kept 5 short of the screen's far edge
  // (640 - 5 = 635, 480 - 5 = 475).
  TCfgFile small = make(640, 480);
  struct Case {
    std::string line;
    // field points into CfgWindow; nullptr marks the one case read from FcstColWidths[3] instead,
    // whose least width is 15.
    std::int32_t tarv::CfgWindow::*field;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"MainWinWidth=50", &tarv::CfgWindow::MainWinWidth, 100},
      {"MainWinWidth=5000", &tarv::CfgWindow::MainWinWidth, 640},
      {"MainWinWidth=wide", &tarv::CfgWindow::MainWinWidth, 475},
      {"MainWinHeight=wide", &tarv::CfgWindow::MainWinHeight, 480},  // 565 kept within the screen
      {"MainWinPosLeft=-3", &tarv::CfgWindow::MainWinPosLeft, 0},
      {"MainWinPosLeft=900", &tarv::CfgWindow::MainWinPosLeft, 635},
      {"MainWinPosTop=900", &tarv::CfgWindow::MainWinPosTop, 475},
      {"FcstColWidth3=1", nullptr, 15},
  };
  for (const Case& c : cases) {
    const TMyCfgInfo cfg = readlines({c.line}, &small);
    EXPECT_EQ(c.field != nullptr ? cfg.Window.*c.field : cfg.Forecast.FcstColWidths[3], c.expected) << c.line;
  }
  // History values: what a graph can show, 1 to 600.
  for (const auto& [line, expected] : std::vector<std::pair<std::string, std::int32_t>>{
           {"PlotHistVals=-4", 1}, {"PlotHistVals=0", 1}, {"PlotHistVals=1", 1}, {"PlotHistVals=600", 600},
           {"PlotHistVals=601", 600}, {"PlotHistVals=2000", 600}, {"PlotHistVals=99999999", 600}}) {
    EXPECT_EQ(readlines({line}).Plot.PlotInfo.NumHVals, expected) << line;
  }
}

TEST_F(CfgFile, TextValuedSettings) {
  TMyCfgInfo c = readlines({"SimFileLakesOn=yNy", "MainWinState=MAXIMIZED", "MainActiveWin=View",
                            "PlotTimeInt=annual", "PlotDataType= precipitation for nbs ",
                            "PlotLineStyleHist=dashdot", "PlotLineStyleMedian=ExtraThick"});
  // SimFileLakesOn takes one letter per lake in order, with "y" in either case as true; lakes past
  // the letters given are false.
  EXPECT_EQ(c.Simulate.SimFileLakesOn, (tarv::IdxArray<bool, 1, 7>{{true, false, true, false, false, false, false}}));
  EXPECT_EQ(c.Window.MainWinState, TWindowState::wsMaximized);
  EXPECT_EQ(c.Window.MainActiveWindow, TMyActiveWindow::AWView);
  EXPECT_EQ(c.Plot.PlotInfo.TimeInt, TDataInterval::yearly);
  EXPECT_EQ(c.Plot.PlotInfo.DataType, TDataType::precip_nbs);
  EXPECT_EQ(c.Plot.PlotInfo.LineStyleHist, TMyPlotLineType::LT_DashDot);
  // "ExtraThick" has no text form, so the reader gives LT_Undefined rather than keeping the
  // default.
  EXPECT_EQ(c.Plot.PlotInfo.LineStyleMedian, TMyPlotLineType::LT_Undefined);

  c = readlines({"MainWinState=floating", "MainActiveWin=stations", "PlotTimeInt=Quarter-Monthly"});
  // An unknown window state word gives wsNormal, while "stations" gives AWStation.
  EXPECT_EQ(c.Window.MainWinState, TWindowState::wsNormal);
  EXPECT_EQ(c.Window.MainActiveWindow, TMyActiveWindow::AWStation);
  EXPECT_EQ(c.Plot.PlotInfo.TimeInt, TDataInterval::qtrmonthly);

  // An interval word the file does not know leaves the record's interval.
  writefile(tmp / "T.CFG", "PlotTimeInt=fortnightly\n");
  TCfgFile f = make();
  // The record is set to weekly first: an unreadable interval leaves the field as it was, unlike
  // the line styles, which become LT_Undefined.
  c.Plot.PlotInfo.TimeInt = TDataInterval::weekly;
  ASSERT_TRUE(f.ReadCfgFile(tmp / "T.CFG", c));
  EXPECT_EQ(c.Plot.PlotInfo.TimeInt, TDataInterval::weekly);
}

// The folders and files the configuration keeps are read without blanks at
// either end, the one reading the program makes, locks, writes and reads
// them by; other texts stay as written.
TEST_F(CfgFile, FoldersAndFilesAreReadWithoutTheirBlanks) {
  const char* const dirkeys[] = {"SUPDIR", "MICDIR", "HURDIR", "GEODIR", "STCDIR",
                                 "ERIDIR", "ONTDIR", "MHUDIR", "LEVDIR", "PRGDIR"};
  Lines lines = {"CFGNAME= Spring ", "StnSrcDir= /t/src ", "StnMccFile=/t/IN.MCC  ", "StnDestDir=/t/Dest ",
                 "FtpEntries=1", "FtpEntryNum=1", "FTPCfgName01= Daily ", "FTPSaveAs01=/t/dl/mcc.txt  "};
  for (const char* k : dirkeys) lines.push_back(std::string(k) + "=  /t/" + k + "/ ");
  const TMyCfgInfo c = readlines(lines);
  // All ten directory keys are trimmed and keep their trailing "/".
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(c.Dirs.LakeDirs[k].Text(), "/t/" + std::string(dirkeys[k - 1]) + "/");
  EXPECT_EQ(c.Station.StnSrcDir.Text(), "/t/src");
  EXPECT_EQ(c.Station.StnMCCFile.Text(), "/t/IN.MCC");
  EXPECT_EQ(c.Station.StnDestDir.Text(), "/t/Dest");
  EXPECT_EQ(c.Ftp.FTPInfoArr[1].SaveAs.Text(), "/t/dl/mcc.txt");
  // FtpEntryNum=1 makes entry 1 current, so FTPInfoNow carries the same trimmed SaveAs.
  EXPECT_EQ(c.Ftp.FTPInfoNow.SaveAs.Text(), "/t/dl/mcc.txt");
  // Names are not paths, so their blanks stay.
  EXPECT_EQ(c.Dirs.CfgName, " Spring ");
  EXPECT_EQ(c.Ftp.FTPInfoNow.CfgName, " Daily ");
}

// The stored forecast start is read once, when the file is, by one rule:
// a day of the calendar or the end of the provisional data; anything else
// is no day (never one rolled over) and is reported with its key and text.
TEST_F(CfgFile, TheForecastStartIsReadOnceAsADayOfTheCalendar) {
  const struct Case {
    std::string text;
    std::int32_t seq;
  } cases[] = {
      {"03/01/2021", testsupport::seq(1, 3, 2021)},
      {"02/29/2020", testsupport::seq(29, 2, 2020)},
      {"EndOfProvisionalData", tarv::FcstStartAtProvEnd},
      {"endofprovisionaldata", tarv::FcstStartAtProvEnd},
      {"02/30/2021", tarv::FcstStartNoDay},
      {"02/29/2021", tarv::FcstStartNoDay},
      {"13/01/2021", tarv::FcstStartNoDay},
      {"00/10/2021", tarv::FcstStartNoDay},
      {"06/xx/2020", tarv::FcstStartNoDay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    status.clear();
    // The text is kept as written; its day number is a calendar day, FcstStartAtProvEnd for the
    // end-of-provisional-data word in any case, or FcstStartNoDay. So 02/29 is a day in 2020 but
    // not in 2021, and 02/30 is never one.
    const TMyCfgInfo cfg = readlines({"SimFileFcstStart=" + c.text});
    EXPECT_EQ(cfg.Simulate.SimFileFcstStart, c.text);
    EXPECT_EQ(cfg.Simulate.SimFileFcstStartSeq, c.seq);
    // Only a start that is no day is reported, with the key, its text and the file's path.
    const Lines said = c.seq == tarv::FcstStartNoDay
                           ? Lines{"The forecast start SimFileFcstStart=" + c.text + " of " + (tmp / "T.CFG").string() +
                                   " is no day of the calendar (MM/DD/YYYY)."}
                           : Lines{};
    EXPECT_EQ(status, said);
  }
  // The default, and a start set by the SIMULATE page, read the same way.
  EXPECT_EQ(defaults().Simulate.SimFileFcstStartSeq, tarv::FcstStartAtProvEnd);
  tarv::CfgSimulate sim;
  // testsupport::seq takes day, month and year, and SetFcstStart writes the text back as
  // MM/DD/YYYY with leading zeros.
  tarv::SetFcstStart(sim, testsupport::seq(2, 3, 2021));
  EXPECT_EQ(sim.SimFileFcstStart, "03/02/2021");
  EXPECT_EQ(sim.SimFileFcstStartSeq, testsupport::seq(2, 3, 2021));
  tarv::SetFcstStart(sim, tarv::FcstStartAtProvEnd);
  EXPECT_EQ(sim.SimFileFcstStart, "EndOfProvisionalData");
  EXPECT_EQ(sim.SimFileFcstStartSeq, tarv::FcstStartAtProvEnd);
}

TEST_F(CfgFile, CrlfReadsAsLf) {
  const Lines lines{"CFGNAME=x", "SUPDIR=/s/", "FtpEntries=1", "FTPCfgName01=a",
                    "MainWinWidth=300", "StnDoRun=false"};
  const TMyCfgInfo lf = readlines(lines);
  writefile(tmp / "C.CFG", crlf(lines));
  TMyCfgInfo c;
  TCfgFile f = make();
  ASSERT_TRUE(f.ReadCfgFile(tmp / "C.CFG", c));
  // The CR before each LF is dropped, so CR LF and LF files give equal records.
  EXPECT_EQ(c, lf);
  EXPECT_EQ(c.Dirs.LakeDirs[1].Text(), "/s/");
  EXPECT_FALSE(c.Station.StnDoRun);
}

TEST_F(CfgFile, MissingOrUnreadableFileLeavesTheRecord) {
  TCfgFile f = make();
  TMyCfgInfo c;
  c.Dirs.CfgName = "kept";
  c.Window.MainWinWidth = 7;
  const TMyCfgInfo before = c;
  // A missing file, a directory and the empty path each make ReadCfgFile return false, without
  // touching the record and without any status message.
  EXPECT_FALSE(f.ReadCfgFile(tmp / "none.CFG", c));
  fs::create_directory(tmp / "dir.CFG");
  EXPECT_FALSE(f.ReadCfgFile(tmp / "dir.CFG", c));
  EXPECT_FALSE(f.ReadCfgFile("", c));
  EXPECT_EQ(c, before);
  EXPECT_TRUE(status.empty());
}

// A configuration file that is not read is named, with why (the words the
// start shows in its error dialog).
TEST_F(CfgFile, RefusalsNameTheFileAndWhy) {
  const fs::path p = "/trees/spring.cfg";
  EXPECT_EQ(tarv::CfgFileRefusal(p, basin::WholeFile::notregular),
            "The configuration file /trees/spring.cfg is not a regular file, so it was not read.");
  EXPECT_EQ(tarv::CfgFileRefusal(p, basin::WholeFile::toolarge),
            "The configuration file /trees/spring.cfg is larger than 1 MB, which no configuration file is, so it "
            "was not read.");
  EXPECT_EQ(tarv::CfgFileRefusal(p, basin::WholeFile::unreadable),
            "The configuration file /trees/spring.cfg cannot be read.");
}

// 25 entries are stored; a 26th is refused on reading and on writing.
TEST_F(CfgFile, TwentyFiveFtpEntries) {
  // FtpEntries=30 is cut to 25, and the 26th entry's lines are not read; FtpEntryNum=25 then names
  // the last stored entry.
  Lines lines{"FtpEntries=30", "FtpEntryNum=25"};
  for (int n = 1; n <= 26; ++n) {
    char nn[3];
    // Entry numbers are two digits with a leading zero, as in FTPCfgName01.
    std::snprintf(nn, sizeof nn, "%02d", n);
    lines.push_back(std::string("FTPCfgName") + nn + "=entry " + nn);
    lines.push_back(std::string("FTPHostName") + nn + "=host" + nn);
  }
  TMyCfgInfo c = readlines(lines);
  EXPECT_EQ(c.Ftp.FTPEntries, 25);
  EXPECT_EQ(c.Ftp.FTPInfoArr[1].CfgName, "entry 01");
  EXPECT_EQ(c.Ftp.FTPInfoArr[25].HostName, "host25");
  EXPECT_EQ(c.Ftp.FTPInfoNow, c.Ftp.FTPInfoArr[25]);

  // Writing with 26 entries writes 25 and no key numbered 26; FTPSaveAs25 is present with an empty
  // value, so entry 25 is written whole.
  c.Ftp.FTPEntries = 26;
  TCfgFile f = make();
  ASSERT_TRUE(f.WriteCfgFile(tmp / "W.CFG", c));
  const std::string text = readfile(tmp / "W.CFG");
  EXPECT_NE(text.find("FtpEntries=25\r\n"), std::string::npos);
  EXPECT_NE(text.find("FTPSaveAs25=\r\n"), std::string::npos);
  EXPECT_EQ(text.find("26="), std::string::npos);
  TMyCfgInfo back;
  ASSERT_TRUE(f.ReadCfgFile(tmp / "W.CFG", back));
  EXPECT_EQ(back.Ftp.FTPEntries, 25);
  EXPECT_EQ(back.Ftp.FTPInfoArr, c.Ftp.FTPInfoArr);
}

TEST_F(CfgFile, FtpEntriesAreReadIntoClearedRecords) {
  const TMyCfgInfo c = readlines({"FtpEntries=2", "FtpEntryNum=0", "FTPCfgName01=one",
                                  "FTPHostName01=host.one", "FTPUserName01=u1",
                                  "FTPPassword01=p1", "FTPSaveAs01=/s/1", "FTPCfgName02=two",
                                  "FTPHostName02=", "FTPFileList02=f2"});
  // Entry 1 has no FTPFileList01, so its list is empty.
  EXPECT_EQ(c.Ftp.FTPInfoArr[1], ftp("one", "host.one", "u1", "p1", "", "/s/1"));
  // Nothing of entry 1 carries over into entry 2: no host or password goes
  // to the wrong server.
  EXPECT_EQ(c.Ftp.FTPInfoArr[2], ftp("two", "", "", "", "f2", ""));
  // FtpEntryNum=0 names no entry, so FTPInfoNow stays cleared.
  EXPECT_EQ(c.Ftp.FTPInfoNow, TMyFtpInfo{});

  for (const char* num : {"FtpEntryNum=3", "FtpEntryNum=-1", "FtpEntryNum=26"}) {
    // A number past FtpEntries, a negative one or one past 25 also leaves FTPInfoNow cleared.
    const TMyCfgInfo d = readlines({"FtpEntries=2", num, "FTPCfgName01=a", "FTPCfgName02=b"});
    EXPECT_EQ(d.Ftp.FTPInfoNow, TMyFtpInfo{}) << num;
  }
}

// Passwords live in the credentials store only; an old file's clear
// password is used until the next write moves it there.
TEST_F(CfgFile, PasswordsMoveToTheCredentialsStore) {
  writefile(tmp / "Tarv.CFG",
            crlf({"SUPDIR=" + tmp.dir() + "SUP/", "FtpEntries=2", "FtpEntryNum=1",
                  "FTPCfgName01=NOAA", "FTPHostName01=ftp.noaa", "FTPPassword01=oldclear",
                  "FTPCfgName02=Glerl", "FTPPassword02=ignored"}));
  // The store is keyed by entry name without regard to case, so "glerl" here serves the entry
  // "Glerl".
  tarv::TCredentialStore store(creds);
  store.SetPassword("glerl", "fromstore");
  ASSERT_TRUE(store.Save());

  TCfgFile f = make();
  TMyCfgInfo c;
  ASSERT_TRUE(f.ReadCfgFile(tmp / "Tarv.CFG", c));
  EXPECT_EQ(c.Ftp.FTPInfoArr[1].Password, "oldclear");  // no stored one yet
  EXPECT_EQ(c.Ftp.FTPInfoNow.Password, "oldclear");
  EXPECT_EQ(c.Ftp.FTPInfoArr[2].Password, "fromstore");  // the store wins

  // On writing, every FTPPassword line is written empty and the passwords go to the store, whose
  // file is made readable and writable by its owner only.
  ASSERT_TRUE(f.WriteCfgFile(tmp / "Tarv.CFG", c));
  const std::string text = readfile(tmp / "Tarv.CFG");
  EXPECT_NE(text.find("\r\nFTPPassword01=\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nFTPPassword02=\r\n"), std::string::npos);
  EXPECT_EQ(text.find("oldclear"), std::string::npos);
  EXPECT_EQ(text.find("fromstore"), std::string::npos);
  EXPECT_EQ(fs::status(creds).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // This store object is reloaded to see what WriteCfgFile saved through its own store.
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.Password("NOAA"), "oldclear");
  EXPECT_EQ(store.Password("GLERL"), "fromstore");

  TMyCfgInfo again;
  ASSERT_TRUE(f.ReadCfgFile(tmp / "Tarv.CFG", again));
  EXPECT_EQ(again.Ftp.FTPInfoArr, c.Ftp.FTPInfoArr);

  // FORECAST.CFG carries the directories only.
  std::string message;
  fs::create_directory(tmp / "SUP");
  ASSERT_TRUE(tarv::CreateForecastCfg(tmp.dir() + "SUP/", again.Dirs, message)) << message;
  // Only the non-empty SUPDIR produces a line; no FTP entry or password appears.
  EXPECT_EQ(readfile(tmp / "FORECAST.CFG"), "SUPDIR=" + tmp.dir() + "SUP/\r\n");

  // A password cleared in the record leaves the store.
  again.Ftp.FTPInfoArr[1].Password.clear();
  ASSERT_TRUE(f.WriteCfgFile(tmp / "Tarv.CFG", again));
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.Password("noaa"), std::nullopt);
  EXPECT_EQ(store.Password("glerl"), "fromstore");

  // No status message carries the stored password.
  for (const auto& s : status) EXPECT_EQ(s.find("fromstore"), std::string::npos) << s;
  EXPECT_TRUE(errors.empty());
}

TEST_F(CfgFile, WriteFailuresLeaveTheOldFileWhole) {
  TCfgFile f = make();
  TMyCfgInfo c = defaults();
  // The empty path fails without an error dialog.
  EXPECT_FALSE(f.WriteCfgFile("", c));
  EXPECT_TRUE(errors.empty());

  EXPECT_FALSE(f.WriteCfgFile(tmp / "nodir" / "Tarv.CFG", c));
  EXPECT_EQ(errors, Lines{"Error opening the configuration file for output:\n(" + tmp.dir() +
                          "nodir/Tarv.CFG)"});

  errors.clear();
  writefile(tmp / "Tarv.CFG", "old\r\n");
  {
    // While full is in scope the write fails; the old file keeps its bytes, and only T.CFG from
    // defaults(), Tarv.CFG and the cred directory remain beside it.
    testsupport::DiskFull full(100);  // the new file cannot be written out
    EXPECT_FALSE(f.WriteCfgFile(tmp / "Tarv.CFG", c));
  }
  EXPECT_EQ(errors, Lines{"Error writing to the configuration file:\n(" + tmp.dir() + "Tarv.CFG)"});
  EXPECT_EQ(readfile(tmp / "Tarv.CFG"), "old\r\n");
  EXPECT_EQ(testsupport::entrynames(tmp.path()), (Lines{"T.CFG", "Tarv.CFG", "cred"}));

  // The credentials store that cannot be written (the user made it
  // read-only) is reported; the rest of the configuration is still saved,
  // without the password.
  errors.clear();
  fs::create_directories(creds.parent_path());
  writefile(creds, "");
  // The store's file is owner-read-only, so it cannot take the password. WriteCfgFile still
  // returns true and reports the store error together with FtpPasswordsNotMoved. Because no older
  // file held "secret", it is left out of the written file.
  fs::permissions(creds, fs::perms::owner_read);
  c.Ftp.FTPEntries = 1;
  c.Ftp.FTPInfoArr[1] = ftp("a", "h", "u", "secret", "", "");
  EXPECT_TRUE(f.WriteCfgFile(tmp / "Tarv.CFG", c));
  EXPECT_EQ(errors, Lines{"Error writing the FTP password file:\n(" + creds.string() + ")\n" +
                          std::string(tarv::FtpPasswordsNotMoved)});
  EXPECT_EQ(readfile(tmp / "Tarv.CFG").find("secret"), std::string::npos);
}

// A password that an older file still holds is never lost because the
// credentials store cannot take it: the file keeps it (under the entry of
// the same name) until the store can; a password the file did not hold is
// not written into it.
TEST_F(CfgFile, PasswordsStayInTheFileWhenTheStoreCannotTakeThem) {
  const std::vector<std::string> old = {"SUPDIR=/s/", "FtpEntries=3", "FtpEntryNum=1", "FTPCfgName01=NOAA",
                                        "FTPPassword01=oldclear", "FTPCfgName02=Glerl", "FTPPassword02=second",
                                        "FTPCfgName03=Other", "FTPPassword03="};
  struct Case {
    const char* name;
    fs::perms mode;     // of the credentials file
    std::string error;  // the store's own part of the message
  };
  const std::string shown = creds.string();
  // The second case gives the store mode 0604; a store others may read is refused like one that
  // cannot be written, with a message that names chmod 600.
  const Case cases[] = {
      {"read-only store", fs::perms::owner_read, "Error writing the FTP password file:\n(" + shown + ")"},
      {"store that others may read", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read,
       "The FTP password file " + shown +
           " may be read or written by other users, so its passwords were not used.\nMake it private with: "
           "chmod 600 " + shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    fs::create_directories(creds.parent_path());
    writefile(creds, "");
    fs::permissions(creds, c.mode);
    writefile(tmp / "Tarv.CFG", crlf(old));
    TCfgFile f = make();
    TMyCfgInfo cfg;
    ASSERT_TRUE(f.ReadCfgFile(tmp / "Tarv.CFG", cfg));
    EXPECT_EQ(cfg.Ftp.FTPInfoArr[1].Password, "oldclear");
    // The entries change order, one gets a new password, one is new.
    std::swap(cfg.Ftp.FTPInfoArr[1], cfg.Ftp.FTPInfoArr[2]);
    cfg.Ftp.FTPInfoArr[3].Password = "typednew";
    cfg.Ftp.FTPEntries = 4;
    cfg.Ftp.FTPInfoArr[4] = ftp("Fresh", "h", "u", "alsonew", "", "");
    ASSERT_TRUE(f.WriteCfgFile(tmp / "Tarv.CFG", cfg));
    EXPECT_EQ(errors, Lines{c.error + "\n" + std::string(tarv::FtpPasswordsNotMoved)});
    const Lines lines = testsupport::readlines(tmp / "Tarv.CFG");
    const auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("FTPCfgName01=Glerl"));
    EXPECT_TRUE(has("FTPPassword01=second"));
    EXPECT_TRUE(has("FTPCfgName02=NOAA"));
    EXPECT_TRUE(has("FTPPassword02=oldclear"));
    EXPECT_TRUE(has("FTPPassword03="));
    EXPECT_TRUE(has("FTPPassword04="));
    const std::string text = readfile(tmp / "Tarv.CFG");
    EXPECT_EQ(text.find("typednew"), std::string::npos);
    EXPECT_EQ(text.find("alsonew"), std::string::npos);
    // Read again, the kept passwords come back.
    TMyCfgInfo back;
    ASSERT_TRUE(f.ReadCfgFile(tmp / "Tarv.CFG", back));
    EXPECT_EQ(back.Ftp.FTPInfoArr[2].Password, "oldclear");
    EXPECT_EQ(back.Ftp.FTPInfoArr[1].Password, "second");
    // The store file is removed so that the next case creates it with its own mode.
    fs::remove(creds);
  }
}

// A value whose line would exceed 255 characters is refused, never cut.
TEST_F(CfgFile, OverlongValueIsRefusedByName) {
  TCfgFile f = make();
  TMyCfgInfo c = defaults();
  c.Station.StnMCCFile = tarv::CfgPath("/" + std::string(241, 'm'));  // "StnMccFile=" + 242 + CR LF = 255
  c.Station.StnSrcDir = tarv::CfgPath("/" + std::string(243, 's'));   // "StnSrcDir=" + 244 + CR LF = 256
  ASSERT_TRUE(f.WriteCfgFile(tmp / "Tarv.CFG", c));
  EXPECT_EQ(errors, Lines{"The value of StnSrcDir is too long for the configuration file (a line "
                          "holds at most 255 characters) and was not saved."});
  const Lines lines = testsupport::readlines(tmp / "Tarv.CFG");
  // The refused StnSrcDir line is left out, so 104 of the 105 lines remain and StnMccFile moves
  // from index 13 to index 12.
  EXPECT_EQ(lines.size(), 104u);
  EXPECT_EQ(lines[12], "StnMccFile=" + c.Station.StnMCCFile.Text());
  TMyCfgInfo back;
  ASSERT_TRUE(f.ReadCfgFile(tmp / "Tarv.CFG", back));
  EXPECT_EQ(back.Station.StnMCCFile.Text(), c.Station.StnMCCFile.Text());
  // On reading back, the missing key gives StnSrcDir its empty default.
  EXPECT_EQ(back.Station.StnSrcDir.Text(), "");
}

// What the FTP dialog calls when it stores its entries.
TEST_F(CfgFile, StoringPasswordsForgetsDeletedEntriesOnly) {
  tarv::TCredentialStore store(creds);
  store.SetPassword("Other config's entry", "x");
  store.SetPassword("Old", "y");
  ASSERT_TRUE(store.Save());
  TMyCfgInfo c = defaults();
  c.Ftp.FTPEntries = 1;
  c.Ftp.FTPInfoArr[1] = ftp("New", "h", "u", "z", "", "");
  std::string message;
  // StoreFtpPasswords stores the passwords of the current entries and forgets the names passed as
  // deleted, matched without regard to case ("OLD" removes "Old"). Names of neither kind, such as
  // the other configuration's entry, stay, which leaves two.
  ASSERT_TRUE(tarv::StoreFtpPasswords(creds, c.Ftp, {"OLD"}, message));
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.Size(), 2u);
  EXPECT_EQ(store.Password("other config's entry"), "x");
  EXPECT_EQ(store.Password("new"), "z");

  // A store that cannot be read (a folder is no password file) is left alone.
  fs::create_directory(tmp / "adir");
  // A folder in the store's place makes the call return false with a message, and the folder is
  // left empty.
  EXPECT_FALSE(tarv::StoreFtpPasswords(tmp / "adir", c.Ftp, {}, message));
  EXPECT_EQ(message, "The FTP password file " + tmp.dir() +
                         "adir is a folder, not a password file, so its passwords were not used.\nPut a file with mode 600 in "
                         "its place, or name another file in TARV_CREDENTIALS_FILE.");
  EXPECT_TRUE(fs::is_empty(tmp / "adir"));
}
