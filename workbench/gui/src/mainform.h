// The main window: menus and tool bar, the page area above the log, the
// buttons "Print Log" and "Clear Log", the status bar with its text panel
// and the progress bar, and the caption. It shows the program
// (tarv/shell/program.h) and forwards to it: the program owns the state,
// the configuration, the log, the pages and the automatic mode; the
// window's dialogs are the program's dialogs.
//
// A window that is only constructed is the bare frame the pages' own tests
// put a page into. start() makes it the program's window: the program
// reads the configuration, and from then on the menus and the tool bar
// open the pages, the configuration dialog and the about box, and closing
// the window writes the configuration and the settings store.
#pragma once

#include <QMainWindow>
#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "guithread.h"
#include "tarv/shell/program.h"

class QAction;
class QActionGroup;
class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class QWidget;

namespace tarv {

class MainWindow final : public QMainWindow, private ProgramWindow, private CallLater {
 public:
  // Store: the settings store (the user's by default).
  explicit MainWindow(SettingsStore Store = SettingsStore());
  ~MainWindow() override;

  // ---- The program's window.

  // The start: configuration from the settings store and the command line
  // (arguments without the program's name; relative names against the
  // current directory). Returns false when the window stays hidden and
  // closes itself after CloseAtOnceMs. Otherwise call showplaced(), which
  // shows the window with its placement and opens the page that was active
  // last.
  bool start(const std::vector<std::string>& args);
  void showplaced() { program_->ShowPlaced(); }
  bool started() const { return program_->Started(); }
  const TStartup& startup() const { return program_->Startup(); }

  // The program this window shows, and what the pages take from it.
  Program& program() { return *program_; }
  TMyGlobal& global() { return program_->Global(); }
  TCfgFile& cfgfile() { return program_->CfgFile(); }
  const SettingsStore& store() const { return program_->Store(); }
  // The pages (after start()).
  TPageShell& shell() { return program_->Shell(); }
  // The makers of the pages, kind by kind: the window's views by default
  // (pages.h, viewpages); a page opened from now on comes from its kind's.
  TPageKinds& pages() { return program_->Pages(); }

  // The loaders behind the menus and the tool bar: the page of the kind is
  // opened (AWNone closes every page) and its tool button marked.
  void loadpage(TMyActiveWindow kind) { program_->LoadPage(kind); }
  // The same, returning the page opened (nullptr when none could be).
  TShellPage* openpage(TMyActiveWindow kind) { return program_->OpenPage(kind); }
  // The configuration dialog (MM1_App_CFGClick).
  void openconfigdialog();
  // What follows its OK (Program::HandOverCfg).
  void handovercfg() { program_->HandOverCfg(); }
  void showabout();
  // "Print Log": to the printer, or where none exists to a PDF file beside
  // the configuration file, named in the log. False when nothing was printed.
  bool printlog();
  // The layout as the configuration keeps it.
  TPlacement placement() const;

  // See Program::ClosePending.
  bool closepending() const { return program_->ClosePending(); }
  // The automatic mode and the program's exit code (Program::ExitCode).
  bool autorun() const { return program_->AutoRun(); }
  int exitcode() const { return program_->ExitCode(); }
  // Called when the window has closed (the program quits).
  void setonclosed(std::function<void()> fn) { program_->SetOnClosed(std::move(fn)); }

  // The widget the pages fill.
  QWidget* pagearea() const { return pagearea_; }
  GuiThread& gui() { return gui_; }
  WindowMessages& messages() { return program_->Messages(); }
  std::int32_t handle() const { return program_->Handle(); }
  Dialogs& dialogs() { return program_->Dlgs(); }
  StatusDispatcher& dispatcher() { return program_->Dispatcher(); }
  PageContext pagecontext(TMyGlobal& Global) { return program_->Context(Global); }
  PageContext pagecontext() { return program_->Context(); }

  static constexpr int SyncMs = Program::SyncMs;

  // The log's lines, first to last.
  std::vector<std::string> loglines() const { return program_->LogLines(); }
  void clearlog() { program_->ClearLog(); }
  int progress() const { return program_->Progress(); }
  std::string statustext() const { return program_->StatusText(); }

  // A line at the end of the log (the pages write theirs through their
  // context: PageContext::Status and Window).
  void appendlogline(std::string_view line) { program_->appendlogline(line); }
  // appendlogline as a log routine.
  std::function<void(std::string_view)> logline() {
    return [this](std::string_view line) { appendlogline(line); };
  }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // ProgramWindow
  std::string LogLine(std::string_view Line) const override;
  void ShowLog(const std::vector<std::string>& Lines, std::size_t Unchanged) override;
  void ShowStatus(int Progress, std::string_view Text) override;
  void SetCaption(std::string_view Caption) override;
  void Place(const TPlacement& P) override;
  TPlacement Placement() const override { return placement(); }
  void PageOpened(TMyActiveWindow Kind) override;
  void Hide() override { hide(); }
  void RequestClose() override { close(); }
  // CallLater: a single-shot timer of the window's.
  void After(int Ms, std::function<void()> Fn) override;

  // The tool bar's captions on one line while they fit the window, else
  // the captions of two words on two lines: no button hides behind the
  // tool bar's overflow at the window's least width.
  void fittoolbar();
  void buildmenus();

  QtGuiThread gui_;
  QSplitter* splitter_ = nullptr;
  QWidget* pagearea_ = nullptr;
  QPushButton* printlog_ = nullptr;
  QPushButton* clearlog_ = nullptr;
  QPlainTextEdit* logview_ = nullptr;
  QLabel* statustext_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QSplitter* barsplitter_ = nullptr;
  std::map<TMyActiveWindow, QToolButton*> toolbuttons_;
  QToolBar* toolbar_ = nullptr;
  // Every tool button with its one-line caption.
  std::vector<std::pair<QToolButton*, QString>> captions_;
  std::unique_ptr<Program> program_;
};

}  // namespace tarv
