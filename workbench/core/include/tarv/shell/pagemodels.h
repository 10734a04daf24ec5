// The pages as the program makes them: the one registry of the page kinds
// (TPageKinds, MakePage) and each page's maker, the one way a loaded page
// is made. The program makes every page of its page shell through
// MakePage, from one maker per kind: the main window's makers give each
// kind's view (gui/src/pages.cpp), whose model comes from the page's maker
// below with the view as its host; without widgets ModelPages gives the
// models themselves, over stand-ins of the views. So a change to how a page
// is made, or to which kinds there are, reaches the window and the
// headless run alike.
//
// Each maker gives the page loaded from the context's GlobalCfgInfo, as the
// main window shows it first. Everything here runs on the GUI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "tarv/common/mytypes.h"
#include "tarv/config/cfgfile.h"
#include "tarv/config/credentials.h"
#include "tarv/forecast/fcstframe.h"
#include "tarv/forecast/simframe.h"
#include "tarv/plots/plotframe.h"
#include "tarv/runtime/page.h"
#include "tarv/station/stationframe.h"

namespace tarv {

class Program;

// ---- The page kinds.

// The page of each kind, one maker per kind. A maker gives its page hidden,
// made with the program's page context (P.Context()) by the page's maker
// below; an empty maker: this build has no page of that kind.
struct TPageKinds {
  using Maker = std::function<std::unique_ptr<TShellPage>(Program& P)>;
  Maker Station;
  Maker Simulate;
  Maker Forecast;
  Maker Plot;
  Maker Outlook;
};

// The page of Kind by its maker in Kinds; null for AWNone and for a kind
// without a maker. The page shell frees a page that is not GoodToGo, and
// logs why (TPageShell::Load).
std::unique_ptr<TShellPage> MakePage(const TPageKinds& Kinds, TMyActiveWindow Kind, Program& P);

// ---- Each page's maker.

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
std::unique_ptr<TPltFrame> MakePlotPage(const PageContext& Ctx, TGraphOutput& Output, TPageTimer& Timer);

// ---- The pages without widgets.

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

// The program's pages as models over Hosts (which outlive them): the
// station, SIMULATE, forecast and plot pages by their makers; no outlook
// page (a view alone).
TPageKinds ModelPages(TPageHosts& Hosts);

}  // namespace tarv
