// The pages' models as the program makes them: the one routine behind every
// page of the workbench. The main window's views wrap the models these
// make (each view is its page's host, and calls the maker of its page); the
// program without widgets uses them as they are (MakePageModel, over
// stand-ins of the hosts). So a change to how a page is made reaches the
// window and the headless run alike.
//
// Each maker gives the page loaded from the context's GlobalCfgInfo, as the
// main window shows it first. Everything here runs on the GUI thread.
#pragma once

#include <filesystem>
#include <memory>

#include "tarv/config/cfgfile.h"
#include "tarv/config/credentials.h"
#include "tarv/forecast/fcstframe.h"
#include "tarv/forecast/simframe.h"
#include "tarv/plots/plotframe.h"
#include "tarv/runtime/page.h"
#include "tarv/station/stationframe.h"

namespace tarv {

class Program;

// The station-data page over Steps (empty: the program's, the station-file
// worker with the passwords of CredentialsFile and the provisional-data
// worker over Drosk), its controls loaded from the configuration.
std::unique_ptr<TStnFrame> MakeStationPage(const PageContext& Ctx, TStnFrameHost& Host, TStnFrameSteps Steps = {},
                                           const std::filesystem::path& CredentialsFile = CredentialsFileName());

// The SIMULATE page, loaded from the configuration; Today: the clock of the
// page's dates (empty: the system's).
std::unique_ptr<TSimFileFrame> MakeSimulatePage(const PageContext& Ctx, TodayClock Today = {});

// The forecast page, reading its rows through CfgFile, over Worker (null:
// the program's forecast worker, FcstPrvThreadWorker).
std::unique_ptr<TFcstFrame> MakeForecastPage(const PageContext& Ctx, TCfgFile& CfgFile, TFcstFrameHost* Host,
                                             std::unique_ptr<TFcstWorker> Worker = nullptr);

// The plot page, its graphs going to Output, its all-plots run on Timer.
// The page shell frees a page that is not GoodToGo.
std::unique_ptr<TPltFrame> MakePlotPage(const PageContext& Ctx, TGraphOutput& Output, TPageTimer& Timer);

// What the program's pages need besides the program when no view is their
// host: the stand-ins of the views.
struct TPageHosts {
  TStnFrameHost& Station;
  TStnFrameSteps StationSteps = {};  // empty: the program's
  TFcstFrameHost* Forecast = nullptr;
  TGraphOutput& Graphs;
  TPageTimer& PlotTimer;
  TodayClock Today = {};  // empty: the system's
};

// The page model of Kind with the program's context, as the page maker of
// ProgramUi wants it (null for a kind without a page: the outlook page is
// a view alone).
std::unique_ptr<TShellPage> MakePageModel(Program& P, TMyActiveWindow Kind, TPageHosts& Hosts);

}  // namespace tarv
