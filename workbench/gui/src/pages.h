// The pages of the main window as its page shell sees them (TShellPage):
// each adapter owns one page view in the main window's page area. Also the
// placeholder outlook page and the about box.
//
// A page that runs a worker must, in its view:
//   - ask MainWindow::maystartworker(kind) before it starts the worker (one
//     worker at a time; a refusal has been shown when it answers false);
//   - call MainWindow::pagechanged() after each end of its worker, so that a
//     page kept out of sight is freed and a pending close goes on;
//   - answer WorkerRunning() true until its worker's end handler has
//     returned (Worker::busy()), not only while the thread runs: the end
//     handler handles events while it reports.
// The station page and the forecast page do so.
#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>

#include "tarv/shell/pageshell.h"
#include "tarv/station/stationframe.h"

namespace tarv {

class MainWindow;

// The placeholder outlook page (TFormOtlk): a green panel with one bold
// yellow label, at the top of the page area.
class OtlkFormView final : public QWidget {
 public:
  explicit OtlkFormView(QWidget* parent);
};

// The about box (TAboutBox1): product, version, date, comments and the
// maker's contact, and "OK".
class AboutBox final : public QDialog {
 public:
  explicit AboutBox(QWidget* parent);
};

// The page of a kind in this build, made hidden in Main's page area and
// loaded from its GlobalCfgInfo; nullptr when the build has no such page.
std::unique_ptr<TShellPage> makepage(MainWindow& Main, TMyActiveWindow Kind);

// The station-data page over the given steps (the program's: the
// station-file worker and the provisional-data worker over Drosk).
std::unique_ptr<TShellPage> makestationpage(MainWindow& Main, TStnFrameSteps Steps);

}  // namespace tarv
