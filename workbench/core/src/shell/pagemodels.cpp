/*
 * Builds the shell's pages. MakePage looks up the maker stored in TPageKinds for a page kind and
 * calls it with the program, and ModelPages fills the station, simulate, forecast and plot makers
 * from a set of hosts. Each Make…Page helper supplies a default when a step set, clock or worker
 * is missing, and where needed brings the new page in line with the current configuration.
 */
#include "tarv/shell/pagemodels.h"

#include <utility>

#include "tarv/common/mydates.h"
#include "tarv/shell/program.h"

namespace tarv {

// An empty maker or AWNone gives null, which Load treats as nothing to show.
std::unique_ptr<TShellPage> MakePage(const TPageKinds& Kinds, TMyActiveWindow Kind, Program& P) {
  const TPageKinds::Maker* maker = nullptr;
  switch (Kind) {
    case TMyActiveWindow::AWStation: maker = &Kinds.Station; break;
    case TMyActiveWindow::AWSimFile: maker = &Kinds.Simulate; break;
    case TMyActiveWindow::AWForecast: maker = &Kinds.Forecast; break;
    case TMyActiveWindow::AWView: maker = &Kinds.Plot; break;
    case TMyActiveWindow::AWOutlook: maker = &Kinds.Outlook; break;
    case TMyActiveWindow::AWNone: break;
  }
  return maker != nullptr && *maker ? (*maker)(P) : nullptr;
}

std::unique_ptr<TStnFrame> MakeStationPage(const PageContext& Ctx, TStnFrameHost& Host, TStnFrameSteps Steps,
                                           const std::filesystem::path& CredentialsFile) {
  // A step set without a station step is replaced whole by the default set for the credentials
  // file.
  if (!Steps.StationStep) Steps = DefaultStnFrameSteps(CredentialsFile);
  auto page = std::make_unique<TStnFrame>(Ctx, Host, std::move(Steps), CredentialsFile);
  page->SyncVisibleWithGlobalCfgInfo();
  return page;
}

std::unique_ptr<TSimFileFrame> MakeSimulatePage(const PageContext& Ctx, TodayClock Today) {
  // Without a clock, the system's today is used.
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

// The makers capture Hosts by reference, so Hosts has to outlive the returned kinds. Outlook is
// left empty, so MakePage makes no outlook page from this set.
TPageKinds ModelPages(TPageHosts& Hosts) {
  TPageKinds k;
  k.Station = [&Hosts](Program& P) { return MakeStationPage(P.Context(), Hosts.Station, Hosts.StationSteps); };
  k.Simulate = [&Hosts](Program& P) { return MakeSimulatePage(P.Context(), Hosts.Today); };
  k.Forecast = [&Hosts](Program& P) { return MakeForecastPage(P.Context(), P.CfgFile(), Hosts.Forecast); };
  k.Plot = [&Hosts](Program& P) { return MakePlotPage(P.Context(), Hosts.Graphs, Hosts.PlotTimer); };
  return k;
}

}  // namespace tarv
