#include "tarv/runtime/statuswindow.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include "basin/status.h"
#include "tarv/runtime/statuschannel.h"
#include "tarv/runtime/windowmessages.h"
#include "wintext.h"

namespace tarv {

namespace {
void settext(int32_t handle, const std::string& text) { wintext_set(handle, text.c_str()); }

// Set while PostMemoMessage sets its text on this thread: the receiver may
// hand the text over without waiting.
thread_local bool withoutwaiting = false;

// An error dialog waits for the user, and its sender with it.
bool needsanswer(const std::string& text) {
  return basin::status::parse(trimmedstatus(text)).kind == basin::status::Kind::errordialog;
}
}  // namespace

// The texts on their way to the GUI thread whose senders did not wait.
struct StatusWindow::OnTheWay {
  std::mutex lock;
  std::condition_variable room;
  int queued = 0;
  bool closed = false;
};

StatusWindow::StatusWindow(GuiThread& gui, Dialogs& dialogs, Handler onchange)
    : gui_(gui),
      dialogs_(dialogs),
      onchange_(std::move(onchange)),
      handle_(newwindowhandle()),
      ontheway_(std::make_shared<OnTheWay>()) {
  wintext_register(handle_, &StatusWindow::receive, this);
}

StatusWindow::~StatusWindow() {
  {
    std::lock_guard<std::mutex> g(lock_);
    closed_ = true;
  }
  // Texts still queued are dropped when their calls run; a sender waiting
  // for room goes without handing its text over.
  {
    std::lock_guard<std::mutex> g(ontheway_->lock);
    ontheway_->closed = true;
  }
  ontheway_->room.notify_all();
  // A sender blocked in its call to the GUI thread is let through (and its
  // text dropped) by handling the GUI thread's events here; only then can
  // the handle go without waiting on it.
  for (;;) {
    {
      std::unique_lock<std::mutex> g(lock_);
      if (inflight_ == 0) break;
    }
    gui_.processevents();
    std::unique_lock<std::mutex> g(lock_);
    idle_.wait_for(g, std::chrono::milliseconds(1), [this] { return inflight_ == 0; });
  }
  wintext_unregister(handle_);
}

void StatusWindow::receive(void* user, const char* text) {
  auto* w = static_cast<StatusWindow*>(user);
  const std::string t(text);
  if (w->gui_.isguithread()) {
    w->deliver(t);
    return;
  }
  {
    std::lock_guard<std::mutex> g(w->lock_);
    if (w->closed_) return;
    ++w->inflight_;
  }
  try {
    if (withoutwaiting && !needsanswer(t)) {
      w->handover(t);
    } else {
      w->gui_.invoke([w, &t] { w->deliver(t); });
    }
  } catch (...) {
    // The handler reports its own failures; nothing crosses back into the
    // library that sent the text.
  }
  std::lock_guard<std::mutex> g(w->lock_);
  --w->inflight_;
  w->idle_.notify_all();
}

void StatusWindow::handover(const std::string& text) {
  // The text's place among those on their way, given back when its call has
  // run or has been thrown away with the GUI thread's objects.
  struct Place {
    std::shared_ptr<OnTheWay> way;
    bool held = false;
    ~Place() {
      if (!held) return;
      {
        std::lock_guard<std::mutex> g(way->lock);
        --way->queued;
      }
      way->room.notify_one();
    }
  };
  auto place = std::make_shared<Place>();
  place->way = ontheway_;
  {
    OnTheWay& way = *place->way;
    std::unique_lock<std::mutex> g(way.lock);
    way.room.wait(g, [&] { return way.closed || way.queued < MaxOnTheWay; });
    if (way.closed) return;
    ++way.queued;
    place->held = true;
  }
  // The call runs on the GUI thread, where the window is destroyed: a
  // window not closed is still there.
  gui_.post([this, place, text] {
    {
      std::lock_guard<std::mutex> g(place->way->lock);
      if (place->way->closed) return;
    }
    deliver(text);
  });
}

void StatusWindow::deliver(const std::string& text) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (closed_) return;
  }
  if (onchange_) onchange_(text);
}

void StatusWindow::ChangeViaWin(std::string_view s) {
  try {
    if (wintext_set(handle_, std::string(s).c_str()) == 0) {
      throw std::runtime_error("status window without a receiver");
    }
    gui_.processevents();
  } catch (...) {
    dialogs_.message("Exception in ChangeViaWin");
  }
}

void SendMemoMessage(int32_t EBHndl, std::string_view Msg) { settext(EBHndl, std::string(Msg)); }

void PostMemoMessage(int32_t EBHndl, std::string_view Msg) {
  const std::string text(Msg);
  struct Without {
    bool before = withoutwaiting;
    Without() { withoutwaiting = true; }
    ~Without() { withoutwaiting = before; }
  } without;
  settext(EBHndl, text);
}

void SendErrorMessage(int32_t EBHndl, std::string_view Msg) {
  settext(EBHndl, basin::status::compose(basin::status::Kind::errordialog, Msg));
}

void SetProgBar(int32_t EBHndl, int32_t Pct) {
  if (Pct < 0 || Pct > 100) return;
  settext(EBHndl, basin::status::compose(basin::status::Kind::progress, std::to_string(Pct)));
}

void SetStatLabel(int32_t EBHndl, std::string_view Msg) {
  settext(EBHndl, basin::status::compose(basin::status::Kind::statusbar, Msg));
}

}  // namespace tarv
