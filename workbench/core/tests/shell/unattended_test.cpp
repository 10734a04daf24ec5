// The unattended main job without widgets: the program's start over a
// two-lake demo tree (tarv AUTOSTN AUTOFCST AUTOPLOT ALL Tarv.CFG), the page
// shell making the page models themselves, and the automatic mode stepping
// them on a headless GUI thread: the station step through both workers and
// the Drosk stand-in, the forecast run through Kelvad2 and the stand-ins,
// and every graph of both lakes as WMF and BMP.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo/demotree.h"
#include "tarv/config/cfgfile.h"
#include "tarv/forecast/fcstframe.h"
#include "tarv/plots/plotframe.h"
#include "tarv/plots/wmfwriter.h"
#include "tarv/runtime/guithread.h"
#include "tarv/runtime/page.h"
#include "tarv/runtime/statuschannel.h"
#include "tarv/shell/autorun.h"
#include "tarv/shell/pageshell.h"
#include "tarv/shell/startup.h"
#include "tarv/station/stationframe.h"
#include "testsupport/envvar.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using tarv::TMyActiveWindow;

namespace {

// The main window's log, status bar, progress bar and caption.
struct Log final : tarv::StatusView {
  Lines lines;
  std::size_t loglinecount() const override { return lines.size(); }
  void appendlogline(std::string_view l) override { lines.emplace_back(l); }
  void replacelastlogline(std::string_view l) override { lines.back() = std::string(l); }
  void deletelastlogline() override { lines.pop_back(); }
  void setprogress(int) override {}
  void setstatustext(std::string_view) override {}
  void setcaption(std::string_view) override {}
};

// The station page's window: caption and status bar are the log's business.
struct StationHost final : tarv::TStnFrameHost {
  void SetCaption(std::string_view) override {}
  void SetStatusText(std::string_view) override {}
  void ClearLog() override {}
  bool ShowFtpDialog(tarv::TFormFTP&) override { return false; }
};

// Graphs: WMF files through the WMF writer; a BMP needs a raster, so the
// BMP files asked for are counted by name.
struct Graphs final : tarv::TGraphOutput {
  Lines bmps;
  bool WriteGraphFile(const tarv::TGraphDescription& g, tarv::TGraphFileKind k, const std::string& f) override {
    if (k == tarv::TGraphFileKind::WMF) return tarv::SendGraphToWMFFile(g, f);
    bmps.push_back(f);
    return true;
  }
  bool CopyGraph(const tarv::TGraphDescription&, tarv::TGraphFileKind) override { return false; }
  bool PrintGraph(const tarv::TGraphDescription&, bool, const std::string&) override { return false; }
};

// The plot page's timer on the GUI thread's queue.
struct QueueTimer final : tarv::TPageTimer {
  explicit QueueTimer(tarv::EventQueue& q) : gui(q) {}
  tarv::EventQueue& gui;
  std::function<void()> tick;
  int generation = 0;
  void Start(int) override { post(++generation); }
  void Stop() override { ++generation; }
  void post(int g) {
    gui.post([this, g] {
      if (g != generation || !tick) return;
      tick();
      if (g == generation) post(g);
    });
  }
};

struct Program {
  testsupport::TempDir tmp;
  testsupport::EnvVar creds{"TARV_CREDENTIALS_FILE", (tmp / "home" / "Tarv.credentials").string()};
  fs::path top = tmp / "t";
  fs::path cfg = top / tarv::DefaultConfigFileName;
  tarv::SettingsStore store{tmp / "home" / "Vorne" / "Tarv.ini"};

  tarv::EventQueue gui;
  Log log;
  tarv::LoggedDialogs dialogs{[this](std::string_view l) { log.appendlogline(l); }};
  tarv::StatusDispatcher dispatcher{log, dialogs, &gui};
  tarv::WindowMessages messages;
  tarv::TMyGlobal g;
  tarv::TCfgFile cfgfile{[this] {
    tarv::TCfgFileEnv env;
    env.StatusMessage = [this](const std::string& t) { dispatcher.EBHiddenChange(t); };
    env.ErrorDialog = [this](const std::string& t) { dialogs.error(t); };
    return env;
  }()};
  StationHost station;
  Graphs graphs;
  QueueTimer timer{gui};

  Program() {
    demo::generate(top, demo::twolakes());
    g.MainWindowHandle = messages.add([](int, std::intptr_t, std::intptr_t) {});
  }

  tarv::PageContext context() {
    return {g, dialogs, gui, [this](const std::string& t) { dispatcher.EBHiddenChange(t); }, &messages};
  }

  std::unique_ptr<tarv::TShellPage> make(TMyActiveWindow kind) {
    switch (kind) {
      case TMyActiveWindow::AWStation: {
        // Made as the main window makes it: loaded from the configuration.
        auto page = std::make_unique<tarv::TStnFrame>(context(), station, tarv::DefaultStnFrameSteps());
        page->SyncVisibleWithGlobalCfgInfo();
        return page;
      }
      case TMyActiveWindow::AWForecast:
        return std::make_unique<tarv::TFcstFrame>(context(), cfgfile, tarv::FcstPrvThreadWorker(g, gui));
      case TMyActiveWindow::AWView: {
        auto page = std::make_unique<tarv::TPltFrame>(context(), graphs, timer);
        timer.tick = [p = page.get()] { p->PlotTimerTimer(); };
        return page;
      }
      default: return nullptr;
    }
  }

  // The program with these arguments until the chain has closed; its exit code.
  int run(const std::vector<std::string>& args) {
    const tarv::TStartup start = tarv::StartUp(g, cfgfile, store, dialogs, args, tmp.path());
    tarv::TPageShell shell(g, dialogs, [this](TMyActiveWindow k) { return make(k); },
                           [this](const std::string& t) { dispatcher.EBHiddenChange(t); });
    bool closed = false;
    tarv::TShellAutoPages pages(g, shell, gui, [&shell](TMyActiveWindow k) { return shell.Load(k); },
                                [&closed] { closed = true; });
    tarv::TAutoRun chain(g, pages, dialogs, start);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    const auto pause = [this, deadline] {
      const auto until = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
      gui.rununtil([until] { return std::chrono::steady_clock::now() >= until; });
    };
    while (chain.Tick() != tarv::TAutoRun::TickResult::closing && std::chrono::steady_clock::now() < deadline) pause();
    while (!chain.CloseTick() && std::chrono::steady_clock::now() < deadline) pause();
    EXPECT_TRUE(closed);
    shell.CloseAll();
    timer.tick = nullptr;
    return chain.ExitCode();
  }

  bool logged(const std::string& line) const {
    return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
  }
};

// The graph files of a lake directory by extension.
std::map<std::string, Lines> graphfiles(const fs::path& dir) {
  std::map<std::string, Lines> n;
  for (const auto& e : fs::directory_iterator(dir)) n[e.path().extension().string()].push_back(e.path().filename().string());
  return n;
}

TEST(Unattended, TheWholeChainRunsOnThePageModels) {
  Program p;
  const std::string before = testsupport::readfile(p.cfg);
  EXPECT_EQ(p.run({"AUTOSTN", "AUTOFCST", "AUTOPLOT", "ALL", p.cfg.string()}), 0)
      << testing::PrintToString(p.log.lines);
  for (const char* line : {"Finished creating and sorting new station files.",
                           "Finished adding new station data to provisional databases.",
                           "Forecast programs finished."}) {
    EXPECT_TRUE(p.logged(line)) << line;
  }
  Lines wmfs;
  for (const char* lake : {"SUP", "ERI"}) {
    const fs::path dir = p.top / lake;
    for (const std::string f : {"EVP", "RUN"}) EXPECT_TRUE(fs::exists(dir / (f + lake + ".ZIP"))) << lake;
    for (const char* table : {"OTLKYEAR.PRN", "OTLKMNTH.PRN", "OTLKQMON.PRN", "OTLKWKLY.PRN", "OTLKDALY.PRN"}) {
      ASSERT_TRUE(fs::exists(dir / table)) << lake << " " << table;
      EXPECT_EQ(demo::checktable(dir / table), Lines{}) << lake << " " << table;
    }
    const Lines w = graphfiles(dir)[".WMF"];
    EXPECT_FALSE(w.empty()) << lake;
    for (const std::string& f : w) wmfs.push_back((dir / fs::path(f).stem()).string());
  }
  // Every graph also asked for as BMP, beside its WMF file (a pass for a
  // lake without a directory plots the first listed lake again).
  std::set<std::string> bmps;
  for (const std::string& b : p.graphs.bmps) bmps.insert((fs::path(b).parent_path() / fs::path(b).stem()).string());
  EXPECT_EQ(bmps, std::set<std::string>(wmfs.begin(), wmfs.end()));
  // A configuration from the command line is not written back.
  EXPECT_EQ(testsupport::readfile(p.cfg), before);
}

}  // namespace
