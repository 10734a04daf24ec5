/*
 * Drives the forecast page through its widgets: a grid with one row per configured lake, an
 * in-cell list for the control-file column, and a start/stop button. The first two tests give the
 * page a fake worker. It records each run request and marks the lakes from its job, so the tests
 * can check the grid, the config updates and the request the page builds. The third test runs a
 * generated demo tree through the program's own forecast worker and checks the tables it writes.
 * The running tests click the button, then pump events until FinishedProcessingFcst is set.
 */
#include "fcstframe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/demotree.h"
#include "mainform.h"
#include "tarv/runtime/statuswindow.h"
#include "tarv/runtime/worker.h"
#include "testsupport/tempdir.h"
#include "widgets.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using guitest::child;

// A worker that marks each lake of its request processing, then done.
class MarkingWorker final : public tarv::TFcstWorker {
 public:
  // worker_ runs the job and then the end handler. dir_ carries the directory being run from that
  // job to RunningDir.
  explicit MarkingWorker(tarv::GuiThread& gui) : worker_(gui) {}
  std::vector<tarv::TFcstRunRequest> requests;
  // Records the request, then starts a job that walks its lakes, with an end handler that always
  // reports success. The job copies r, so the request outlives Start. It also captures this, so
  // the worker must live until the job ends.
  bool Start(const tarv::TFcstRunRequest& r, EndHandler onend) override {
    requests.push_back(r);
    return worker_.start(
        [this, r](const std::atomic<bool>&) {
          // The request's lakes are numbered from 1. With Superior and Erie checked, NumLakesToRun
          // is 2 and LakeDirs[1..2] hold them, whatever their slots in the config.
          for (int k = 1; k <= r.NumLakesToRun; ++k) {
            // dir_ is never cleared, so after a run RunningDir still gives the last lake's text.
            dir_.set(r.LakeDirs[k].Text());
            const std::string name = r.LakeDirs[k].Path().filename().string();
            // Two tagged messages per lake, named by the directory's last component; afterwards
            // the test expects each row's status to read "Done".
            tarv::SendMemoMessage(r.EditBoxHandle, "~P~" + name);
            tarv::SendMemoMessage(r.EditBoxHandle, "~D~" + name);
          }
        },
        [onend] { onend(true); });
  }
  void Terminate() override { worker_.terminate(); }
  std::string RunningDir() const override { return dir_.get(); }

 private:
  tarv::Shared<std::string> dir_;
  tarv::Worker worker_;
};

TEST(FcstFrameView, OpensWithTheLakeGridAndRunsTheCheckedLakes) {
  testsupport::TempDir tmp;
  fs::create_directories(tmp / "Superior");
  fs::create_directories(tmp / "Erie");
  tarv::MainWindow w;
  w.resize(800, 600);
  w.show();
  tarv::TMyGlobal g;
  g.MainWindowHandle = w.handle();
  // Superior and Erie take slots 1 and 6 of the 1-based LakeDirs. The grid has one row per set
  // slot, in slot order, so two rows.
  g.GlobalCfgInfo.Dirs.LakeDirs[1] = tarv::CfgPath((tmp / "Superior").string());
  g.GlobalCfgInfo.Dirs.LakeDirs[6] = tarv::CfgPath((tmp / "Erie").string());
  g.ConfigFileName = (tmp / "Tarv.CFG").string();
  tarv::TCfgFileEnv env;
  env.CredentialsFile = tmp / "creds";
  tarv::TCfgFile cfgfile(env);
  // The config file exists at ConfigFileName before the page is built.
  ASSERT_TRUE(cfgfile.WriteCfgFile(g.ConfigFileName, g.GlobalCfgInfo));

  auto worker = std::make_unique<MarkingWorker>(w.gui());
  // A raw pointer is kept before ownership moves into the page, to read the recorded requests
  // after the run. It is valid while page lives.
  MarkingWorker* fake = worker.get();
  tarv::FcstFrameView page(w.pagecontext(g), cfgfile, std::move(worker), w.pagearea());
  // Delivers the events queued while the page was built, before anything is checked.
  QApplication::processEvents();
  EXPECT_EQ(g.FcstFrameHandle, page.model().Handle());

  auto* grid = child<QTableWidget>(page, "StringGrid1");
  auto* combo = child<QComboBox>(page, "ComboBox1");
  auto* button = child<QPushButton>(page, "BtnDoFcst");
  ASSERT_TRUE(grid && combo && button);
  ASSERT_EQ(grid->columnCount(), 5);
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toStdString(), "Process");
  EXPECT_EQ(grid->horizontalHeaderItem(3)->toolTip().toStdString(),
            "Use existing SIMULATE file or create a new one");
  // Row 1 is the slot-6 lake.
  EXPECT_EQ(grid->item(1, 1)->text().toStdString(), "Lake Erie");
  EXPECT_EQ(grid->item(0, 3)->text().toStdString(), "Create file");
  EXPECT_EQ(grid->item(0, 0)->checkState(), Qt::Checked);
  // No stored widths: each column fits its sample text.
  EXPECT_GT(grid->columnWidth(2), grid->columnWidth(0));
  EXPECT_EQ(button->text().toStdString(), "Start Processing");
  EXPECT_TRUE(button->isEnabled());

  // The check column toggles; the control-file column opens the list.
  emit grid->cellClicked(0, 0);
  // Unchecking row 0 clears FcsDoLake[1]: the flag is kept under the lake's slot, not its row.
  EXPECT_EQ(grid->item(0, 0)->checkState(), Qt::Unchecked);
  EXPECT_FALSE(g.GlobalCfgInfo.Forecast.FcsDoLake[1]);
  // Checked again so both lakes run.
  emit grid->cellClicked(0, 0);
  EXPECT_EQ(grid->item(0, 0)->checkState(), Qt::Checked);
  // Row 1's control-file cell opens the two-item list. Picking item 0 hides it and writes "Use
  // existing" to the cell and to SimFileSrc[6], Erie's slot.
  emit grid->cellClicked(1, 3);
  EXPECT_TRUE(combo->isVisible());
  EXPECT_EQ(combo->count(), 2);
  emit combo->activated(0);
  EXPECT_FALSE(combo->isVisible());
  EXPECT_EQ(grid->item(1, 3)->text().toStdString(), "Use existing");
  EXPECT_EQ(g.GlobalCfgInfo.Forecast.SimFileSrc[6], "Use existing");

  button->click();
  // The text swaps while a run is going and returns once it ends.
  EXPECT_EQ(button->text().toStdString(), "Stop Processing");
  while (!g.FinishedProcessingFcst) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // The loop above waits in the event loop, with no time limit, until the end handler sets the
  // flag. One more pass delivers what was queued with it before the grid and log are read.
  QApplication::processEvents();
  ASSERT_EQ(fake->requests.size(), 1U);
  // One request for both checked lakes, numbered 1 and 2.
  EXPECT_EQ(fake->requests[0].NumLakesToRun, 2);
  // Index 2 is Erie, the request's second lake, and is true despite its "Use existing" choice.
  EXPECT_TRUE(fake->requests[0].MakeSimFiles[2]);  // no SIMULATE file in Erie
  EXPECT_EQ(grid->item(0, 4)->text().toStdString(), "Done");
  EXPECT_EQ(grid->item(1, 4)->text().toStdString(), "Done");
  const Lines log = w.loglines();
  EXPECT_NE(std::find(log.begin(), log.end(), "Forecast programs finished."), log.end());
  EXPECT_EQ(button->text().toStdString(), "Start Processing");
  EXPECT_TRUE(button->isEnabled());
  // True because the fake's end handler passes true.
  EXPECT_TRUE(page.model().ForecastSuccessful());
}

TEST(FcstFrameView, NarrowStoredWidthsGiveWayToTheColumnsTexts) {
  testsupport::TempDir tmp;
  const fs::path longdir = tmp / "a-rather-long-directory-name" / "Michigan";
  fs::create_directories(longdir);
  tarv::MainWindow w;
  w.resize(800, 600);
  w.show();
  tarv::TMyGlobal g;
  g.MainWindowHandle = w.handle();
  // Only slot 2 is set, so the grid has one row, and its directory text is long.
  g.GlobalCfgInfo.Dirs.LakeDirs[2] = tarv::CfgPath(longdir.string());
  // Stored widths of 80 each, narrower than the texts, so the page must widen them.
  g.GlobalCfgInfo.Forecast.FcstColWidths = {80, 80, 80, 80, 80};
  g.ConfigFileName = (tmp / "Tarv.CFG").string();
  tarv::TCfgFileEnv env;
  env.CredentialsFile = tmp / "creds";
  tarv::TCfgFile cfgfile(env);
  ASSERT_TRUE(cfgfile.WriteCfgFile(g.ConfigFileName, g.GlobalCfgInfo));
  tarv::FcstFrameView page(w.pagecontext(g), cfgfile, std::make_unique<MarkingWorker>(w.gui()), w.pagearea());
  QApplication::processEvents();

  auto* grid = child<QTableWidget>(page, "StringGrid1");
  ASSERT_EQ(grid->rowCount(), 1);
  const QFontMetrics fm(grid->font());
  for (int col = 0; col < 5; ++col) {
    const auto i = static_cast<std::size_t>(col);
    const QString sample = QString::fromLatin1(tarv::FcstColumnSamples[i].data(),
                                               static_cast<qsizetype>(tarv::FcstColumnSamples[i].size()));
    // Each column is at least its sample's width plus its margin: a 50-pixel sample with margin 10
    // needs 60.
    EXPECT_GE(grid->columnWidth(col), fm.horizontalAdvance(sample) + tarv::FcstColumnMargins[i]) << col;
    // Columns 1 to 4 must also fit the row's own text. Column 0 is held only to its sample.
    if (col > 0) {
      EXPECT_GE(grid->columnWidth(col), fm.horizontalAdvance(grid->item(0, col)->text())) << col;
    }
  }
  // The in-cell list shows its items whole.
  emit grid->cellClicked(0, 3);
  auto* combo = child<QComboBox>(page, "ComboBox1");
  ASSERT_TRUE(combo->isVisible());
  // At least its size hint wide, so no item is cut.
  EXPECT_GE(combo->width(), combo->sizeHint().width());
}

// Two lakes of a demo tree through the program's forecast worker, the real
// Kelvad2 and the stand-ins of Kelvad1 and Kelvad3: both rows end "Done" and
// each lake has its outlook tables.
TEST(FcstFrameView, RunsTwoDemoLakesThroughTheForecastWorker) {
  testsupport::TempDir tmp;
  const fs::path top = tmp / "t";
  // Builds the two-lake demo tree under t: folders SUP and ERI plus a level folder.
  demo::generate(top, demo::twolakes());
  // The outlook tables are deleted first, so finding them afterwards shows this run wrote them.
  for (const char* code : {"SUP", "ERI"}) {
    for (const char* t : {"OTLKYEAR", "OTLKMNTH", "OTLKQMON", "OTLKWKLY", "OTLKDALY"}) {
      fs::remove(top / code / (std::string(t) + ".PRN"));
    }
  }

  tarv::MainWindow w;
  w.resize(800, 600);
  w.show();
  tarv::TMyGlobal g;
  g.MainWindowHandle = w.handle();
  g.GlobalCfgInfo.Dirs.LakeDirs[1] = tarv::CfgPath((top / "SUP").string());
  g.GlobalCfgInfo.Dirs.LakeDirs[6] = tarv::CfgPath((top / "ERI").string());
  // Slot 9 takes the level directory yet adds no grid row; the grid keeps two.
  g.GlobalCfgInfo.Dirs.LakeDirs[9] = tarv::CfgPath((top / demo::leveldirname).string());
  g.ConfigFileName = (tmp / "Tarv.CFG").string();
  tarv::TCfgFileEnv env;
  env.CredentialsFile = tmp / "creds";
  tarv::TCfgFile cfgfile(env);
  ASSERT_TRUE(cfgfile.WriteCfgFile(g.ConfigFileName, g.GlobalCfgInfo));

  // The program's own forecast worker, built from g, instead of the fake.
  tarv::FcstFrameView page(w.pagecontext(g), cfgfile, tarv::FcstPrvThreadWorker(g, w.gui()), w.pagearea());
  QApplication::processEvents();
  auto* grid = child<QTableWidget>(page, "StringGrid1");
  auto* combo = child<QComboBox>(page, "ComboBox1");
  auto* button = child<QPushButton>(page, "BtnDoFcst");
  ASSERT_TRUE(grid && combo && button);
  ASSERT_EQ(grid->rowCount(), 2);
  // The tree's own SIMULATE files.
  for (int row = 0; row < 2; ++row) {
    emit grid->cellClicked(row, 3);
    // Item 0 is "Use existing", as in the first test.
    emit combo->activated(0);
    EXPECT_EQ(grid->item(row, 3)->text().toStdString(), "Use existing");
  }

  button->click();
  while (!g.FinishedProcessingFcst) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QApplication::processEvents();
  const Lines log = w.loglines();
  // The whole log is printed if this fails, to show why.
  EXPECT_EQ(grid->item(0, 4)->text().toStdString(), "Done") << testing::PrintToString(log);
  EXPECT_EQ(grid->item(1, 4)->text().toStdString(), "Done");
  EXPECT_NE(std::find(log.begin(), log.end(), "Forecast programs finished."), log.end());
  EXPECT_TRUE(page.model().ForecastSuccessful());
  for (const char* code : {"SUP", "ERI"}) {
    for (const char* t : {"OTLKYEAR", "OTLKMNTH", "OTLKQMON", "OTLKWKLY", "OTLKDALY"}) {
      const fs::path table = top / code / (std::string(t) + ".PRN");
      ASSERT_TRUE(fs::exists(table)) << table;
      // Every table must exist, and checktable must return no lines for it.
      EXPECT_EQ(demo::checktable(table), Lines{}) << table;
    }
  }
}

}  // namespace
