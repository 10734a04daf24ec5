#include "tarv/runtime/worker.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "basin/errorprocess.h"

namespace tarv {

namespace {
// Inside the catch block of a thread that could not be made: why.
std::string startfailuretext() {
  std::string why;
  try {
    throw;
  } catch (const std::system_error& e) {
    why = e.code().message() + " (too little memory, or a limit on threads or address space reached)";
  } catch (...) {
    why = errorprocess::exceptiontext();
  }
  return "The worker thread could not be started: " + why;
}
}  // namespace

struct Worker::State {
  explicit State(GuiThread& g) : gui(g) {}
  ~State() {
    // Only when the GUI thread dropped the queued end (it was torn down
    // first): the last owner may then be the thread itself.
    if (thread.joinable()) {
      if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
      } else {
        thread.join();
      }
    }
  }
  GuiThread& gui;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  std::atomic<bool> ending{false};  // the end handler runs
  std::function<void()> onend;
  std::string startfailure;  // GUI thread only
};

Worker::Worker(GuiThread& gui) : state_(std::make_shared<State>(gui)) {}

Worker::~Worker() {
  if (!state_->running) return;
  state_->onend = nullptr;
  state_->stop = true;
  while (state_->running) {
    state_->gui.processevents();
    if (state_->running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool Worker::start(Body body, std::function<void()> onend) {
  state_->startfailure.clear();
  if (state_->running) return false;
  state_->stop = false;
  state_->running = true;
  state_->onend = std::move(onend);
  try {
    state_->thread = std::thread([s = state_, body = std::move(body)] {
      try {
        body(s->stop);
      } catch (...) {
        // A worker ends like any other; its end handler looks at its results.
      }
      // The end is queued behind the body's last send, which has been handled
      // or queued already; after this the thread touches nothing but its own
      // exit.
      s->gui.post([s] {
        if (s->thread.joinable()) s->thread.join();
        std::function<void()> end = std::move(s->onend);
        s->onend = nullptr;
        struct Ending {
          State& st;
          explicit Ending(State& x) : st(x) { st.ending = true; }
          ~Ending() { st.ending = false; }
        } ending(*s);
        s->running = false;
        if (end) end();
      });
    });
  } catch (...) {
    // No thread: nothing runs, and the caller fails its step with the
    // reason.
    state_->running = false;
    state_->onend = nullptr;
    try {
      state_->startfailure = startfailuretext();
    } catch (...) {
      state_->startfailure = errorprocess::exceptiontext();
    }
    return false;
  }
  return true;
}

const std::string& Worker::startfailure() const { return state_->startfailure; }

void Worker::terminate() { state_->stop = true; }

bool Worker::terminated() const { return state_->stop; }

bool Worker::running() const { return state_->running; }

bool Worker::busy() const { return state_->running || state_->ending; }

}  // namespace tarv
