#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "optftp.h"
#include "mainform.h"
#include "stationframe.h"
#include "tarv/station/mkstnthread.h"
#include "tarv/station/optftp.h"
#include "tarv/shell/placement.h"
#include "testsupport/lakefiles.h"
#include "testsupport/mccfiles.h"
#include "testsupport/scripteddialogs.h"
#include "testsupport/tempdir.h"
#include "testsupport/zipfiles.h"
#include "widgets.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using guitest::child;
using guitest::clicklabel;

}  // namespace

TEST(StnFrameView, ShowsFiveSubPagesWithTheirControlsAndHints) {
  testsupport::TempDir tmp;
  fs::create_directories(tmp / "SUP");
  tarv::MainWindow w;
  w.resize(800, 600);
  w.show();
  tarv::TMyGlobal g;
  g.MainWindowHandle = w.handle();
  g.GlobalCfgInfo.Dirs.LakeDirs[1] = tarv::CfgPath((tmp / "SUP").string());
  g.GlobalCfgInfo.Station.StnDatSrc = "existing";
  g.GlobalCfgInfo.Station.StnFormPageNum = 1;
  tarv::StnFrameView page(w.pagecontext(g), tarv::DefaultStnFrameSteps(tmp / "creds"), w.pagearea());
  QApplication::processEvents();
  EXPECT_EQ(g.StnFrameHandle, page.model().Handle());

  auto* pages = child<QStackedWidget>(page, "PageControl1");
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->count(), 5);
  EXPECT_EQ(pages->currentWidget()->objectName().toStdString(), "TSDataSource");
  for (const char* name : {"RBUseStn", "RBUseFile", "RBUseFtp", "RBStationDir", "RBLakeDir"}) {
    child<QRadioButton>(page, name);
  }
  for (const char* name : {"SuperiorChB", "OntarioChB", "RnOffChB", "EvapChB", "CBClearDestDir"}) {
    child<QCheckBox>(page, name);
  }
  EXPECT_TRUE(child<QCheckBox>(page, "SuperiorChB")->isEnabled());
  EXPECT_FALSE(child<QCheckBox>(page, "MichiganChB")->isEnabled());  // no directory
  EXPECT_EQ(child<QCheckBox>(page, "CBDelStn")->toolTip().toStdString(),
            "After archives are created, delete the station files");
  EXPECT_EQ(child<QCheckBox>(page, "CBProcess")->toolTip().toStdString(),
            "Add station data to provisional databases in forecast package");

  // The source buttons enable their own controls only.
  auto* file = child<QLineEdit>(page, "EBFile");
  auto* stndir = child<QLineEdit>(page, "EBStnDir");
  EXPECT_FALSE(file->isEnabled());
  child<QRadioButton>(page, "RBUseFile")->click();
  EXPECT_TRUE(file->isEnabled());
  EXPECT_FALSE(stndir->isEnabled());
  EXPECT_FALSE(child<QPushButton>(page, "BtnFtpOpt")->isEnabled());

  // A navigation label stores the page and shows its sub-page, drawn active.
  auto* summary = child<QLabel>(page, "LabelSummary");
  clicklabel(summary);
  EXPECT_EQ(pages->currentWidget()->objectName().toStdString(), "TSSummary");
  EXPECT_TRUE(summary->styleSheet().contains(QStringLiteral("blue")));
  EXPECT_EQ(g.GlobalCfgInfo.Station.StnDatSrc, "mccfile");
  EXPECT_EQ(child<QLabel>(page, "SumDataSrcText1")->text().toStdString(), "Make station files from...");
  // A summary row opens the sub-page that sets it.
  clicklabel(child<QLabel>(page, "SumActionText1"));
  EXPECT_EQ(pages->currentWidget()->objectName().toStdString(), "TSActions");
  // Hovering makes a label bold; leaving restores it.
  auto* stations = child<QLabel>(page, "LabelStations");
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(stations, &enter);
  EXPECT_TRUE(stations->styleSheet().contains(QStringLiteral("bold")));
  EXPECT_FALSE(stations->styleSheet().contains(QStringLiteral("normal")));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(stations, &leave);
  EXPECT_TRUE(stations->styleSheet().contains(QStringLiteral("normal")));

  // Every navigation label by the keyboard alone.
  guitest::expectkeyboardreach(page, pages,
                               {{"LabelDataSource", "TSDataSource"},
                                {"LabelStations", "TSWhichStations"},
                                {"LabelDestinations", "TSDestinations"},
                                {"LabelActions", "TSActions"},
                                {"LabelSummary", "TSSummary"}});

  // Unattended, the FTP options end as Cancel and change nothing.
  child<QRadioButton>(page, "RBUseFtp")->click();
  const tarv::TMyCfgInfo before = g.GlobalCfgInfo;
  child<QPushButton>(page, "BtnFtpOpt")->click();
  EXPECT_EQ(g.GlobalCfgInfo.Ftp.FTPEntries, before.Ftp.FTPEntries);
  EXPECT_EQ(w.loglines().back(), "Dialog answer: Cancel");
}

// Every control of every sub-page, and the navigation labels and Go beside
// them, can be scrolled into view whole, none squeezed, in the main window
// at its least size, in one 640 pixels wide and in a large one: a sub-page
// larger than the page scrolls, across and down, rather than being cut (a
// control wider than the page's view is seen whole part by part). The
// summary's lines are those of seven lakes, an MCC-format file and a
// station folder with paths of some length.
TEST(StnFrameView, EveryControlCanBeReachedAtEveryWindowSize) {
  testsupport::TempDir tmp;
  tarv::TMyGlobal g;
  tarv::TMyCfgInfo& c = g.GlobalCfgInfo;
  const std::array<const char*, 7> codes{"SUP", "MIC", "HUR", "GEO", "STC", "ERI", "ONT"};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const fs::path dir = tmp / "lakedirs" / codes[i];
    fs::create_directories(dir);
    c.Dirs.LakeDirs[i + 1] = tarv::CfgPath(dir.string());
    c.Station.StnDoLake[i + 1] = true;
  }
  c.Station.StnDatSrc = "mccfile";
  c.Station.StnMCCFile = tarv::CfgPath((tmp / "IncomingStationData" / "FromTheMeteorologicalService" / "STATIONS.MCC").string());
  c.Station.StnDestDir = tarv::CfgPath((tmp / "StationFilesOfTheWeek").string());
  c.Station.StnDoRun = c.Station.StnDoEvap = true;
  c.Station.ZipDestDir = "lakedir";
  c.Station.StnClearDest = c.Station.DelStnFiles = c.Station.AddToTarv = true;
  tarv::MainWindow w;
  w.show();
  g.MainWindowHandle = w.handle();
  tarv::StnFrameView page(w.pagecontext(g), tarv::DefaultStnFrameSteps(tmp / "creds"), w.pagearea());
  QApplication::processEvents();
  guitest::expecteverycontrolwhole(
      page, child<QStackedWidget>(page, "PageControl1"),
      {"LabelSummary", "LabelDataSource", "LabelStations", "LabelDestinations", "LabelActions"},
      {QSize(tarv::MainMinWidth, tarv::MainMinHeight), QSize(640, tarv::MainMinHeight), QSize(1200, 900)});
}

TEST(StnFrameView, FtpDialogMasksThePasswordAndDrivesItsModel) {
  testsupport::TempDir tmp;
  ScriptedDialogs dialogs;
  dialogs.answer = tarv::Answer::yes;
  tarv::TFormFTP form(dialogs, tmp / "creds");
  tarv::TMyCfgInfo c;
  for (const char* n : {"A", "B", "C"}) {
    tarv::TMyFtpInfo f;
    f.CfgName = n;
    f.HostName = std::string("host") + n;
    f.Password = std::string("secret") + n;
    c.Ftp.FTPInfoArr[++c.Ftp.FTPEntries] = f;
  }
  c.Ftp.FTPInfoNow = c.Ftp.FTPInfoArr[1];
  form.Open(c.Ftp);
  tarv::FormFTPView view(form);
  view.show();
  QApplication::processEvents();
  EXPECT_EQ(view.windowTitle().toStdString(), "Set FTP Options");
  auto* password = child<QLineEdit>(view, "EBPassword");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->text().toStdString(), "secretA");
  auto* list = child<QComboBox>(view, "CBCfgName");
  EXPECT_EQ(list->count(), 3);

  child<QPushButton>(view, "BtnNewCfg")->click();
  auto* name = child<QLineEdit>(view, "EBCfgName");
  EXPECT_TRUE(name->isVisible());
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(name->text().toStdString(), "New Configuration");
  EXPECT_FALSE(child<QPushButton>(view, "BtnOK")->isEnabled());
  view.reject();  // Escape does nothing while naming
  EXPECT_TRUE(view.isVisible());
  name->setText(QStringLiteral("D"));
  child<QLineEdit>(view, "EBHostName")->setText(QStringLiteral("hostD"));
  child<QPushButton>(view, "BtnSave")->click();
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->count(), 4);
  EXPECT_EQ(list->currentText().toStdString(), "D");

  emit list->activated(1);  // B
  EXPECT_EQ(child<QLineEdit>(view, "EBHostName")->text().toStdString(), "hostB");
  child<QPushButton>(view, "BtnDelete")->click();  // answered Yes
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(form.CBCfgNameItems(), (Lines{"A", "C", "D"}));

  child<QLineEdit>(view, "EBUserName")->setText(QStringLiteral("me"));
  child<QPushButton>(view, "BtnOK")->click();
  EXPECT_EQ(view.result(), QDialog::Accepted);
  form.FormClose(true);
  EXPECT_EQ(form.FtpEntryNum(), 3);  // D, shown since it was saved
  EXPECT_EQ(form.InfoArray()[3].UserName, "me");
  EXPECT_EQ(form.DeletedNames(), Lines{"B"});
}

// A tree of two lakes (SUP, MIC) with an MCC-format file of one runoff and
// one evaporation station in each lake's box, the main window and the
// station page set to make, archive and add them to the provisional data
// through the two workers and the Drosk stand-in.
struct TwoLakeRun {
  testsupport::TempDir tmp;
  tarv::MainWindow w;
  tarv::TMyGlobal g;
  std::unique_ptr<tarv::StnFrameView> page;

  TwoLakeRun() {
    for (const char* d : {"lakes/SUP", "lakes/MIC", "stn"}) fs::create_directories(tmp / d);
    tarv::TLLBoxArray lat, lon;
    tarv::FillStationSearchBoxes(lat, lon);
    auto centre = [&](int l, const std::string& id, bool evap) {
      testsupport::MccStation s;
      s.id = id;
      s.lat = (lat[l][1] + lat[l][2]) / 2.0;
      s.lon = -(lon[l][1] + lon[l][2]) / 2.0;
      s.evap = evap;
      s.days = 3;
      return s;
    };
    testsupport::writemcc(tmp / "IN.MCC", {centre(1, "R1", false), centre(1, "0123", true),
                                           centre(2, "R2", false), centre(2, "0456", true)});
    for (const char* lake : {"SUPERIOR", "MICHIGAN"}) {
      testsupport::BasinHeader h;
      h.lakename = lake;
      testsupport::writebsnnm(dir(lake[0] == 'S' ? 1 : 2) / "BSNNM", h);
    }
    w.resize(800, 600);
    w.show();
    g.MainWindowHandle = w.handle();
    tarv::TMyCfgInfo& c = g.GlobalCfgInfo;
    c.Dirs.LakeDirs[1] = tarv::CfgPath(dir(1).string() + "/");
    c.Dirs.LakeDirs[2] = tarv::CfgPath(dir(2).string() + "/");
    c.Station.StnDatSrc = "mccfile";
    c.Station.StnMCCFile = tarv::CfgPath((tmp / "IN.MCC").string());
    c.Station.StnDestDir = tarv::CfgPath((tmp / "stn").string());
    c.Station.StnDoRun = c.Station.StnDoEvap = true;
    c.Station.StnDoLake[1] = c.Station.StnDoLake[2] = true;
    c.Station.ZipDestDir = "station";
    c.Station.AddToTarv = true;
    page = std::make_unique<tarv::StnFrameView>(w.pagecontext(g), tarv::DefaultStnFrameSteps(tmp / "creds"),
                                                w.pagearea());
  }
  fs::path dir(int l) const { return tmp / (l == 1 ? "lakes/SUP" : "lakes/MIC"); }
  QPushButton* go() { return child<QPushButton>(*page, "GoBtn"); }
  void run() {
    go()->click();
    EXPECT_EQ(w.windowTitle().toStdString(), "Vorne Pellum - Processing Station Data");
    EXPECT_EQ(go()->text().toStdString(), "Stop");
    EXPECT_FALSE(g.OkToClose);
    while (!g.FinishedProcessingStn) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(go()->text().toStdString(), "Go");
    EXPECT_EQ(w.windowTitle().toStdString(), "Vorne Tarv");
    EXPECT_EQ(w.statustext(), "Choose options and press Go.");
    EXPECT_TRUE(g.OkToClose);
  }
  Lines files(int l, const char* suffix) const {
    Lines n;
    for (const auto& e : fs::directory_iterator(dir(l))) {
      const std::string name = e.path().filename().string();
      if (name.ends_with(suffix)) n.push_back(name);
    }
    std::sort(n.begin(), n.end());
    return n;
  }
};

// The station data of both lakes reach their provisional data.
TEST(StnFrameView, MccFileThroughBothWorkersOnTwoLakes) {
  TwoLakeRun r;
  testsupport::writefile(r.dir(1) / "OLD.INT", "x");
  testsupport::writefile(r.dir(1) / "CANCEL.INT", "The user wants to cancel.\r\n");
  r.run();

  const Lines log = r.w.loglines();
  EXPECT_NE(std::find(log.begin(), log.end(), "Finished creating and sorting new station files."), log.end());
  EXPECT_EQ(log.back(), "Finished adding new station data to provisional databases.");
  EXPECT_TRUE(r.page->model().StationDataSuccessful());

  // Each lake's archives held its own stations; Drosk added them to its data.
  for (const char* z : {"EVPSUP.ZIP", "RUNSUP.ZIP", "EVPMIC.ZIP", "RUNMIC.ZIP"}) {
    EXPECT_EQ(testsupport::zipnames(r.tmp / "stn" / z).size(), 1u) << z;
  }
  // The stand-in files each data line under its station's name.
  auto names = [](const fs::path& p) {
    Lines n;
    for (const std::string& l : testsupport::readlines(p)) n.push_back(l.substr(0, l.find(' ')));
    return n;
  };
  EXPECT_EQ(names(r.dir(1) / "PROVSNAL.SUP"), Lines(3, "MXR1.STN"));
  EXPECT_EQ(names(r.dir(2) / "PROVSNAL.MIC"), Lines(3, "MXR2.STN"));
  EXPECT_EQ(names(r.dir(1) / "EPRVSNAL.SUP").size(), 3u);
  EXPECT_EQ(names(r.dir(2) / "EPRVSNAL.MIC").size(), 3u);
  EXPECT_NE(names(r.dir(1) / "EPRVSNAL.SUP"), names(r.dir(2) / "EPRVSNAL.MIC"));
  // The old marker went at Go, the *.INT files with the lake's turn, and no
  // station file is left in a lake directory.
  for (int l : {1, 2}) {
    EXPECT_EQ(r.files(l, ".STN"), Lines{}) << l;
    EXPECT_EQ(r.files(l, ".INT"), Lines{}) << l;
  }
}

// Drosk fails in the second lake: the run is no success, the first lake keeps
// its new data, the second its unpacked station files.
TEST(StnFrameView, DroskFailureInTheSecondLakeEndsTheRunUnsuccessful) {
  TwoLakeRun r;
  testsupport::writefile(r.dir(2) / "STANDIN.CFG", "FAIL=disavmet_:3\r\n");
  r.run();
  EXPECT_FALSE(r.page->model().StationDataSuccessful());
  const Lines log = r.w.loglines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Dialog (error): DISAVMET: Error(s) caused data update procedure to abort"),
            log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), "Finished adding new station data to provisional databases."),
            log.end());
  EXPECT_EQ(r.files(1, ".STN"), Lines{});
  EXPECT_TRUE(fs::exists(r.dir(1) / "PROVSNAL.SUP"));
  EXPECT_EQ(r.files(2, ".STN").size(), 1u);  // the evaporation station, left where it failed
}
