// The pages of the main window as its page shell sees them (TShellPage):
// each adapter owns one page view in the main window's page area, and the
// window's makers of them, kind by kind, fill the program's registry of
// the page kinds (shell/pagemodels). Also the placeholder outlook page and
// the about box.
//
// A page that runs a worker must, in its model:
//   - ask its context's MayStartRun before it starts the worker (the
//     program's rules: one worker at a time, no start while the window
//     closes, the tree's lock; a refusal has been shown when it answers
//     false);
//   - call its context's PageChanged after each end of its worker, so that
//     a page kept out of sight is freed and a pending close goes on;
//   - answer WorkerRunning() true until its worker's end handler has
//     returned (Worker::busy()), not only while the thread runs: the end
//     handler handles events while it reports.
// The station page and the forecast page do so; their views only redraw.
#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>

#include "tarv/shell/pagemodels.h"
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

// The window's page of each kind: its view, made hidden in Main's page area
// with the program's page context over the model as the page's maker gives
// it; the station page over StationSteps (empty: the program's, the
// station-file worker and the provisional-data worker over Drosk).
TPageKinds viewpages(MainWindow& Main, TStnFrameSteps StationSteps = {});

}  // namespace tarv
