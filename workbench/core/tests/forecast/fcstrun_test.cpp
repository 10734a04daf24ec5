// Two lakes of a demo tree through the forecast worker on a worker thread,
// over the real Kelvad2 and the stand-ins of Kelvad1 and Kelvad3 bound by
// OutsideLibraries, every text through a status window; the outlook tables against
// those of the program sandor on the same tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demotree.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/common/outsidelibraries.h"
#include "tarv/forecast/fcstprvthread.h"
#include "tarv/runtime/guithread.h"
#include "tarv/runtime/statuswindow.h"
#include "tarv/runtime/worker.h"
#include "testsupport/lakefiles.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using testsupport::readfile;
using Lines = std::vector<std::string>;

namespace {

const Lines Tables{"OTLKYEAR", "OTLKMNTH", "OTLKQMON", "OTLKWKLY", "OTLKDALY"};

// The forecast page's part: a status window on the GUI thread, the worker,
// and the run of the two lake directories.
struct PageRun {
  tarv::EventQueue gui;
  tarv::LoggedDialogs dialogs{[](std::string_view) {}};
  Lines texts;
  bool result = false;

  void run(const fs::path& top) {
    tarv::TMyGlobal global;
    global.GlobalCfgInfo.Dirs.LakeDirs[1] = tarv::CfgPath((top / "SUP").string());
    global.GlobalCfgInfo.Dirs.LakeDirs[6] = tarv::CfgPath((top / "ERI").string());
    global.GlobalCfgInfo.Dirs.LakeDirs[9] = tarv::CfgPath((top / demo::leveldirname).string());
    tarv::OutsideLibraries procs;
    tarv::StatusWindow box(gui, dialogs, [this](const std::string& t) { texts.push_back(t); });
    {
      tarv::Worker worker(gui);
      const int32_t h = box.handle();
      tarv::TFcstPrvThread t(
          global, [h](const std::string& s) { tarv::SendMemoMessage(h, s); }, h, {procs, procs, procs});
      t.NumLakesToRun = 2;
      t.LakeDirs[1] = tarv::CfgPath((top / "SUP").string());
      t.LakeDirs[2] = tarv::CfgPath((top / "ERI").string());
      bool ended = false;
      ASSERT_TRUE(worker.start([&](const std::atomic<bool>& stop) { t.Execute(stop); }, [&] { ended = true; }));
      gui.rununtil([&] { return ended; });
      result = t.ReturnFlag();
    }
  }
  Lines marks() const {
    Lines m;
    for (const auto& s : texts) {
      if (s.starts_with("~P~") || s.starts_with("~D~") || s.starts_with("~E~")) m.push_back(s);
    }
    return m;
  }
  bool has(const std::string& s) const { return std::find(texts.begin(), texts.end(), s) != texts.end(); }
};

}  // namespace

TEST(FcstRun, TwoLakesThroughTheLibrariesGiveSandorsTables) {
  testsupport::TempDir tmp;
  const fs::path top = tmp / "t";
  demo::generate(top, demo::twolakes());
  PageRun page;
  page.run(top);
  ASSERT_TRUE(page.result) << testing::PrintToString(page.texts);
  EXPECT_EQ(page.marks(), (Lines{"~P~SUPERIOR", "~D~SUPERIOR", "~P~ERIE", "~D~ERIE"}));
  EXPECT_TRUE(page.has("~^~Running Ovek for outlook data, subbasin 22"));
  for (const char* code : {"SUP", "ERI"}) {
    const fs::path lake = top / code;
    // Both chains ended; the scenario files were used up.
    int32_t d = -1;
    ASSERT_TRUE(testsupport::readdescriptor(lake / "BSNNM", d));
    EXPECT_EQ(d, 0) << code;
    ASSERT_TRUE(testsupport::readdescriptor(lake / "EBSNNM", d));
    EXPECT_EQ(d, 0) << code;
    for (const auto& e : fs::directory_iterator(lake)) {
      const std::string n = e.path().filename().string();
      EXPECT_FALSE(n.starts_with("DAT1") || n.starts_with("DAT2")) << code << " " << n;
    }
    EXPECT_FALSE(fs::exists(lake / "ERROR.INT")) << code;
    EXPECT_TRUE(fs::exists(lake / "SIMULTMP.NEW")) << code;
    EXPECT_TRUE(fs::exists(lake / "SIMULTMP.OLD")) << code;
    for (const auto& name : Tables) {
      ASSERT_TRUE(fs::exists(lake / (name + ".PRN"))) << code << " " << name;
      EXPECT_EQ(demo::checktable(lake / (name + ".PRN")), Lines{}) << code << " " << name;
    }
    // The program sandor on the same lake writes the same bytes.
    const fs::path kept = tmp / (std::string("lib") + code);
    fs::create_directory(kept);
    for (const auto& name : Tables) {
      for (const char* ext : {".PRN", ".INT"}) fs::rename(lake / (name + ext), kept / (name + ext));
    }
    for (const char* interval : {"YEAR", "MONTH", "QTRMONTH", "WEEK", "DAY"}) {
      EXPECT_EQ(testsupport::runprogram("sandor", {interval, "QUIET"}, lake, tmp / "console.txt"), 0) << interval;
    }
    for (const auto& name : Tables) {
      for (const char* ext : {".PRN", ".INT"}) {
        EXPECT_EQ(readfile(kept / (name + ext)), readfile(lake / (name + ext))) << code << " " << name << ext;
      }
    }
  }
}

TEST(FcstRun, AStandinFailureInTheSecondLakeEndsIt) {
  testsupport::TempDir tmp;
  const fs::path top = tmp / "t";
  demo::generate(top, demo::twolakes());
  testsupport::writefile(top / "ERI" / "STANDIN.CFG", "FAIL=lumpstor_:3\r\n");
  PageRun page;
  page.run(top);
  EXPECT_FALSE(page.result);
  EXPECT_EQ(page.marks(), (Lines{"~P~SUPERIOR", "~D~SUPERIOR", "~P~ERIE", "~E~ERIE"}));
  EXPECT_TRUE(page.has("LUMPSTOR: failure requested by STANDIN.CFG")) << testing::PrintToString(page.texts);
  EXPECT_EQ(page.texts.back(), "~E~ERIE");
  // The first lake has its tables; the second stopped in its runoff pass.
  EXPECT_TRUE(fs::exists(top / "SUP" / "OTLKMNTH.PRN"));
  EXPECT_TRUE(fs::exists(top / "ERI" / "ESTOTLKS.INT"));
  EXPECT_FALSE(fs::exists(top / "ERI" / "STOOTLKS.INT"));
  EXPECT_FALSE(fs::exists(top / "ERI" / "OTLKMNTH.PRN"));
}
