// The status window of a page and the senders that write to it.
//
// A page that runs a worker owns a StatusWindow: a handle in libwintext whose
// texts reach the page's change handler on the GUI thread. Workers and the
// libraries they call set texts on the handle (wintext_set, or the senders
// below); each send returns after the GUI thread has handled the text, so
// texts arrive in the order they were sent. On the GUI thread the handler
// runs at once.
//
// A worker's own texts that need no answer may be handed over without
// waiting (PostMemoMessage): they go to the GUI thread's queue, where every
// later call from that worker (a text it waits for, a question, the
// worker's end) comes after them, so the log takes them in the order they
// were sent and before the run ends. A sender waits only when MaxOnTheWay
// texts are still queued, so that it never runs far ahead of the log nor of
// a stop asked meanwhile.
//
// A page that runs a worker holds, in this order:
//   StatusWindow box(gui, dialogs, [&](const std::string& t) {
//     dispatcher.EBHiddenChange(t);            // the forecast page: forecaststatus
//   });
//   Worker worker(gui);                        // destroyed before the box
// sets EditBoxHandle to box.handle(), starts the worker, and asks it to stop
// (Worker::terminate) rather than waiting for it. The box lives until the
// worker's end handler has run; it is never destroyed from inside the
// handling of one of its own texts.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "tarv/runtime/dialogs.h"
#include "tarv/runtime/guithread.h"

namespace tarv {

class StatusWindow {
 public:
  using Handler = std::function<void(const std::string& text)>;
  static constexpr int MaxOnTheWay = 64;

  // Registers a new handle whose texts go to onchange on the GUI thread.
  // Create it on the GUI thread.
  StatusWindow(GuiThread& gui, Dialogs& dialogs, Handler onchange);
  // Unregisters the handle. A text that a worker is still sending is let
  // through the GUI thread's queue and dropped, so the destructor never waits
  // for a blocked sender; destroy the window after its worker has ended to
  // lose nothing.
  ~StatusWindow();
  StatusWindow(const StatusWindow&) = delete;
  StatusWindow& operator=(const StatusWindow&) = delete;

  // The handle that senders and libraries write to (never 0).
  int32_t handle() const { return handle_; }

  // The page sends a text through its own window from the GUI thread, then
  // lets the GUI thread handle what is pending. A failure shows
  // "Exception in ChangeViaWin".
  void ChangeViaWin(std::string_view s);

 private:
  struct OnTheWay;
  static void receive(void* user, const char* text);
  void deliver(const std::string& text);
  void handover(const std::string& text);

  GuiThread& gui_;
  Dialogs& dialogs_;
  Handler onchange_;
  int32_t handle_;
  std::mutex lock_;
  std::condition_variable idle_;
  bool closed_ = false;
  int inflight_ = 0;  // sends from other threads between receive and return
  std::shared_ptr<OnTheWay> ontheway_;  // shared with the queued texts
};

// The senders: each sets its text as the text of window EBHndl (nothing
// happens when no window has that handle).
// Msg unchanged: a plain line, or a message that already holds its marker.
void SendMemoMessage(int32_t EBHndl, std::string_view Msg);
// The same, handed over without waiting for the GUI thread to handle it
// when sent from another thread; an error dialog ("~!~") is still waited
// for.
void PostMemoMessage(int32_t EBHndl, std::string_view Msg);
// "~!~" followed by Msg: an error dialog.
void SendErrorMessage(int32_t EBHndl, std::string_view Msg);
// "~%~" followed by Pct for 0 <= Pct <= 100; any other value sends nothing.
void SetProgBar(int32_t EBHndl, int32_t Pct);
// "~B~" followed by Msg: the status bar's text.
void SetStatLabel(int32_t EBHndl, std::string_view Msg);

}  // namespace tarv
