// The main window: menus and tool bar, the page area above the log, the
// buttons "Print Log" and "Clear Log", the status bar with its text panel
// and the progress bar, and the caption. It is the view the status
// dispatcher writes to; its dialogs are the program's dialogs.
//
// A window that is only constructed is the bare frame the pages' own tests
// put a page into. start() makes it the program's window: it reads the
// configuration (tarv/shell/startup.h), and from then on the menus and the tool bar
// open the pages, the configuration dialog and the about box, and closing
// the window writes the configuration and the settings store.
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "guithread.h"
#include "tarv/config/cfgfile.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/shell/logfile.h"
#include "tarv/shell/pageshell.h"
#include "tarv/shell/placement.h"
#include "tarv/shell/startup.h"
#include "tarv/shell/treelock.h"
#include "tarv/config/settings.h"
#include "tarv/runtime/statuschannel.h"
#include "tarv/runtime/windowmessages.h"

class QAction;
class QActionGroup;
class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;
class QWidget;

namespace tarv {

class AutoRunner;

class MainWindow final : public QMainWindow, public StatusView {
 public:
  // Store: the settings store (the user's by default).
  explicit MainWindow(SettingsStore Store = SettingsStore());
  ~MainWindow() override;

  // ---- The program's window.

  // The start: configuration from the settings store and the command line
  // (arguments without the program's name; relative names against the
  // current directory). Returns false when the arguments name no existing
  // file: the window stays hidden and closes itself after CloseAtOnceMs.
  // Otherwise call showplaced(), which shows the window with its placement
  // and opens the page that was active last.
  bool start(const std::vector<std::string>& args);
  void showplaced();
  bool started() const { return shell_ != nullptr; }
  const TStartup& startup() const { return startup_; }

  // The workbench's state, its configuration file object and the settings.
  TMyGlobal& global() { return global_; }
  TCfgFile& cfgfile() { return *cfgfile_; }
  const SettingsStore& store() const { return store_; }
  // The pages (after start()).
  TPageShell& shell() { return *shell_; }
  // Makes the pages; the program's pages by default (pages.h).
  using PageMaker = std::function<std::unique_ptr<TShellPage>(MainWindow&, TMyActiveWindow)>;
  void setpagemaker(PageMaker maker) { pagemaker_ = std::move(maker); }

  // The loaders behind the menus and the tool bar: the page of the kind is
  // opened (AWNone closes every page) and its tool button marked.
  void loadpage(TMyActiveWindow kind);
  // The same, returning the page opened (nullptr when none could be).
  TShellPage* openpage(TMyActiveWindow kind);
  // The configuration dialog (MM1_App_CFGClick).
  void openconfigdialog();
  // What follows its OK: the open station and forecast pages get
  // WM_NEWCFGFILE, every other open page reloads from GlobalCfgInfo.
  void handovercfg();
  void showabout();
  // "Print Log": to the printer, or where none exists to a PDF file beside
  // the configuration file, named in the log. False when nothing was printed.
  bool printlog();
  // The layout as the configuration keeps it.
  TPlacement placement() const;

  // A page may start its worker: no other page's worker runs and the
  // window is not closing (a refusal has been shown when false).
  bool maystartworker(TMyActiveWindow kind);
  // A page's worker ended (or the page changed): kept pages whose worker
  // has ended are freed, and a close waiting for the workers goes on.
  void pagechanged();
  // The window is waiting for its workers to end before it closes.
  bool closepending() const { return closepending_; }
  // The automatic mode (a switch on the command line): its chain starts
  // with showplaced(). The program's exit code: the automatic mode's (0
  // only when every step asked for succeeded; 1 also when no configuration
  // file was found), otherwise 0.
  bool autorun() const { return startup_.Cmd.AutoRun(); }
  int exitcode() const;
  // Called when the window has closed (the program quits).
  void setonclosed(std::function<void()> fn) { onclosed_ = std::move(fn); }

  // The widget the pages fill.
  QWidget* pagearea() const { return pagearea_; }
  GuiThread& gui() { return gui_; }
  // The window messages of the program, and the main window's own handle:
  // it takes WM_DISABLEMENU to WM_ENABLETOOLBAR and does nothing with them,
  // so menus and tool bar stay usable while a worker runs.
  WindowMessages& messages() { return messages_; }
  std::int32_t handle() const { return handle_; }
  Dialogs& dialogs() { return *dialogs_; }
  // The dispatcher of every status message (EBHiddenChange).
  StatusDispatcher& dispatcher() { return *dispatcher_; }
  // What the window's pages are made with: Global (the window's own state
  // by default), its dialogs, GUI thread, dispatcher and window messages.
  PageContext pagecontext(TMyGlobal& Global);
  PageContext pagecontext() { return pagecontext(global_); }

  // How long log lines, the status text and the progress gather before the
  // views and logfile.txt take them: each batch repaints the log and the
  // status bar.
  static constexpr int SyncMs = 250;

  // The log's lines, first to last.
  std::vector<std::string> loglines() const;
  void clearlog();
  int progress() const;
  std::string statustext() const;

  // StatusView
  std::size_t loglinecount() const override;
  void appendlogline(std::string_view line) override;
  void replacelastlogline(std::string_view line) override;
  void deletelastlogline() override;
  void setprogress(int position) override;
  void setstatustext(std::string_view text) override;
  void setcaption(std::string_view caption) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void logchanged();
  void synclog();
  void syncstatusbar();
  bool taketreelock();
  // The tool bar's captions on one line while they fit the window, else
  // the captions of two words on two lines: no button hides behind the
  // tool bar's overflow at the window's least width.
  void fittoolbar();
  void scrolltoend();
  void buildmenus();
  void markbutton(TMyActiveWindow kind);
  void applyplacement(const TPlacement& p);
  void reap();
  void formclose();

  QtGuiThread gui_;
  WindowMessages messages_;
  std::int32_t handle_ = 0;
  QSplitter* splitter_ = nullptr;
  QWidget* pagearea_ = nullptr;
  QPushButton* printlog_ = nullptr;
  QPushButton* clearlog_ = nullptr;
  QPlainTextEdit* logview_ = nullptr;
  QLabel* statustext_ = nullptr;
  QProgressBar* progress_ = nullptr;
  // The log's lines; the view and, in automatic mode, logfile.txt follow
  // them in batches (synclog), every SyncMs. The status bar's text
  // and progress follow theirs on the same batches: a long run sends many
  // of them a second, and each would otherwise be painted.
  TLogLines log_;
  int progressvalue_ = 0;
  QString statusvalue_;
  TLogFile logfile_;
  bool logsyncqueued_ = false;
  // The lock of the configuration's tree: an automatic run holds it from its
  // start, an interactive one while a worker runs. treebusy_: another run
  // held it at the start, and this one closes without writing anything.
  TTreeLock treelock_;
  bool treebusy_ = false;
  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<StatusDispatcher> dispatcher_;

  SettingsStore store_;
  TMyGlobal global_;
  std::unique_ptr<TCfgFile> cfgfile_;
  TStartup startup_;
  PageMaker pagemaker_;
  std::unique_ptr<TPageShell> shell_;
  QSplitter* barsplitter_ = nullptr;
  std::map<TMyActiveWindow, QToolButton*> toolbuttons_;
  QToolBar* toolbar_ = nullptr;
  // Every tool button with its one-line caption.
  std::vector<std::pair<QToolButton*, QString>> captions_;
  bool closepending_ = false;
  bool reapqueued_ = false;
  bool pollqueued_ = false;
  bool closed_ = false;
  std::function<void()> onclosed_;
  std::unique_ptr<AutoRunner> autorunner_;
};

}  // namespace tarv
