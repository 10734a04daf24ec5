/*
 * Keeps the main window's pages, one per kind, each made through a maker the first time it is
 * needed. Load hides the other pages and frees those with no run going on. Reap later frees the
 * hidden ones whose run has ended. MayStartWorker allows a worker only while no other page's
 * worker runs. A page whose run failed is remembered after it is freed and clears OkToContinue.
 */
#include "tarv/shell/pageshell.h"

#include <string>
#include <utility>
#include <vector>

#include "tarv/plots/plotframe.h"

namespace tarv {

std::string_view WorkerRefusal(TMyActiveWindow Starting, TMyActiveWindow Running) {
  if (Starting == TMyActiveWindow::AWStation && Running == TMyActiveWindow::AWForecast) {
    return StationWhileForecastMessage;
  }
  if (Starting == TMyActiveWindow::AWForecast && Running == TMyActiveWindow::AWStation) {
    return ForecastWhileStationMessage;
  }
  return WorkerBusyMessage;
}
TPageShell::TPageShell(TMyGlobal& Global, Dialogs& Dlgs, TPageMaker Maker, StatusSender Log)
    : global_(Global), Dlgs_(Dlgs), Maker_(std::move(Maker)), Log_(std::move(Log)) {}

TPageShell::~TPageShell() {
  // The shown page first, then the kept ones; each page stops and waits for
  // a worker that would still run.
  pages_.clear();
}

TShellPage* TPageShell::Page(TMyActiveWindow Kind) const {
  const auto it = pages_.find(Kind);
  return it == pages_.end() ? nullptr : it->second.get();
}

// The record of a failed run outlives the page, so FailedRunFreed can still report it.
void TPageShell::free(TMyActiveWindow Kind) {
  const auto it = pages_.find(Kind);
  if (it == pages_.end()) return;
  if (it->second->RunFailed()) {
    failedfreed_[Kind] = true;
    OkToContinue = false;
  }
  std::unique_ptr<TShellPage> page = std::move(it->second);
  pages_.erase(it);
  page.reset();
}

TShellPage* TPageShell::Load(TMyActiveWindow Kind) {
  // Every other page is closed, or hidden and kept while its worker runs.
  std::vector<TMyActiveWindow> others;
  // Kinds are gathered first because free erases entries from the map.
  for (const auto& [k, p] : pages_) {
    if (k != Kind) others.push_back(k);
  }
  for (TMyActiveWindow k : others) {
    TShellPage* p = Page(k);
    if (p == nullptr) continue;
    p->ExitPage();
    p->SetVisible(false);
    if (!p->RunGoingOn()) free(k);
  }
  active_ = Kind;
  if (Kind == TMyActiveWindow::AWNone) return nullptr;

  TShellPage* page = Page(Kind);
  if (page == nullptr) {
    // A page that is not ready never enters pages_; the failure goes to the log.
    std::unique_ptr<TShellPage> made = Maker_ ? Maker_(Kind) : nullptr;
    if (!made) return nullptr;
    if (!made->GoodToGo()) {
      made.reset();
      if (Log_) Log_(std::string(CannotShowPlotPage));
      return nullptr;
    }
    page = made.get();
    pages_[Kind] = std::move(made);
  }
  page->SetVisible(true);
  return page;
}

TMyActiveWindow TPageShell::RunningWorker() const {
  for (const auto& [k, p] : pages_) {
    if (p->WorkerRunning()) return k;
  }
  return TMyActiveWindow::AWNone;
}

// Counts hidden pages too, and any run going on, not only a running worker.
bool TPageShell::AnyRunGoingOn() const {
  for (const auto& [k, p] : pages_) {
    if (p->RunGoingOn()) return true;
  }
  return false;
}

// The asking page's own worker never blocks it.
bool TPageShell::MayStartWorker(TMyActiveWindow Kind) {
  for (const auto& [k, p] : pages_) {
    if (k != Kind && p->WorkerRunning()) {
      Dlgs_.message(WorkerRefusal(Kind, k));
      return false;
    }
  }
  return true;
}

void TPageShell::StopWorkers() {
  for (const auto& [k, p] : pages_) {
    if (p->WorkerRunning()) p->StopWorker();
  }
}

bool TPageShell::FailedRunFreed(TMyActiveWindow Kind) const { return failedfreed_.contains(Kind); }

// Only hidden pages go; the shown page stays even when it is idle.
void TPageShell::Reap() {
  std::vector<TMyActiveWindow> done;
  for (const auto& [k, p] : pages_) {
    if (k != active_ && !p->RunGoingOn()) done.push_back(k);
  }
  for (TMyActiveWindow k : done) free(k);
}

void TPageShell::ExitPages() {
  for (const auto& [k, p] : pages_) p->ExitPage();
}

void TPageShell::NewCfgInfo() {
  for (const auto& [k, p] : pages_) p->NewCfgInfo();
}

// A page whose worker still runs is kept, and the result is then false.
bool TPageShell::CloseAll() {
  std::vector<TMyActiveWindow> idle;
  for (const auto& [k, p] : pages_) {
    if (!p->WorkerRunning()) idle.push_back(k);
  }
  for (TMyActiveWindow k : idle) free(k);
  return pages_.empty();
}

}  // namespace tarv
