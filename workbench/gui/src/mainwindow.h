// The main window as far as the status channel needs it: the page area above
// the log, the buttons "Print Log" and "Clear Log", the status bar with its
// one text panel and the progress bar, and the caption. It is the view the
// status dispatcher writes to; its dialogs are the program's dialogs.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "qtguithread.h"
#include "tarv/dialogs.h"
#include "tarv/statuschannel.h"
#include "tarv/windowmessages.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QWidget;

namespace tarv {

class MainWindow final : public QMainWindow, public StatusView {
 public:
  MainWindow();
  ~MainWindow() override;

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

 private:
  void scrolltoend();

  QtGuiThread gui_;
  WindowMessages messages_;
  std::int32_t handle_ = 0;
  QSplitter* splitter_ = nullptr;
  QWidget* pagearea_ = nullptr;
  QPushButton* printlog_ = nullptr;
  QPushButton* clearlog_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QLabel* statustext_ = nullptr;
  QProgressBar* progress_ = nullptr;
  bool logempty_ = true;
  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<StatusDispatcher> dispatcher_;
};

}  // namespace tarv
