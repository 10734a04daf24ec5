#include "tarv/runtime/worker.h"

#include <chrono>
#include <thread>

namespace tarv {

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
  if (state_->running) return false;
  state_->stop = false;
  state_->running = true;
  state_->onend = std::move(onend);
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
  return true;
}

void Worker::terminate() { state_->stop = true; }

bool Worker::terminated() const { return state_->stop; }

bool Worker::running() const { return state_->running; }

bool Worker::busy() const { return state_->running || state_->ending; }

}  // namespace tarv
