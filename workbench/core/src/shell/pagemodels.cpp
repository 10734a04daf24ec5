#include "tarv/shell/pagemodels.h"

#include <utility>

#include "tarv/common/mydates.h"
#include "tarv/shell/program.h"

namespace tarv {

std::unique_ptr<TStnFrame> MakeStationPage(const PageContext& Ctx, TStnFrameHost& Host, TStnFrameSteps Steps,
                                           const std::filesystem::path& CredentialsFile) {
  if (!Steps.StationStep) Steps = DefaultStnFrameSteps(CredentialsFile);
  auto page = std::make_unique<TStnFrame>(Ctx, Host, std::move(Steps), CredentialsFile);
  page->SyncVisibleWithGlobalCfgInfo();
  return page;
}

std::unique_ptr<TSimFileFrame> MakeSimulatePage(const PageContext& Ctx, TodayClock Today) {
  auto page = std::make_unique<TSimFileFrame>(Ctx, Today ? std::move(Today) : TodayClock(&SystemTodaySeq));
  page->UpdateWithNewCfgInfo();
  return page;
}

std::unique_ptr<TFcstFrame> MakeForecastPage(const PageContext& Ctx, TCfgFile& CfgFile, TFcstFrameHost* Host,
                                             std::unique_ptr<TFcstWorker> Worker) {
  if (!Worker) Worker = FcstPrvThreadWorker(Ctx.Global, Ctx.Gui);
  return std::make_unique<TFcstFrame>(Ctx, CfgFile, std::move(Worker), Host);
}

std::unique_ptr<TPltFrame> MakePlotPage(const PageContext& Ctx, TGraphOutput& Output, TPageTimer& Timer) {
  return std::make_unique<TPltFrame>(Ctx, Output, Timer);
}

std::unique_ptr<TShellPage> MakePageModel(Program& P, TMyActiveWindow Kind, TPageHosts& Hosts) {
  switch (Kind) {
    case TMyActiveWindow::AWStation: return MakeStationPage(P.Context(), Hosts.Station, Hosts.StationSteps);
    case TMyActiveWindow::AWSimFile: return MakeSimulatePage(P.Context(), Hosts.Today);
    case TMyActiveWindow::AWForecast: return MakeForecastPage(P.Context(), P.CfgFile(), Hosts.Forecast);
    case TMyActiveWindow::AWView: return MakePlotPage(P.Context(), Hosts.Graphs, Hosts.PlotTimer);
    case TMyActiveWindow::AWOutlook:
    case TMyActiveWindow::AWNone: return nullptr;
  }
  return nullptr;
}

}  // namespace tarv
