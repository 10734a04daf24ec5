/*
 * Sets up the running thread and sends its status texts through send_ as composed status messages.
 * BeginRun has to run on the worker thread itself: it stores the stop flag, names the thread and
 * sets its nice value from the process's own.
 */
#include "tarv/runtime/workerthread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "basin/errorprocess.h"
#include "basin/status.h"

namespace tarv {

namespace st = basin::status;

void TWorkerThread::BeginRun(const std::atomic<bool>& terminated) {
  terminated_ = &terminated;
  const pid_t self = ::gettid();
  // On the main thread (its thread id equals the process id), the flag is stored but the process
  // keeps its own name and nice value.
  if (self == ::getpid()) return;
  pthread_setname_np(pthread_self(), name_);
  // Linux keeps a nice value per thread: the main thread's is the process's
  // normal.
  errno = 0;
  // getpriority can legitimately return -1, so clearing errno first and checking it afterwards is
  // the only way to tell a failure apart from a nice value of -1.
  const int normal = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
  if (errno != 0) return;
  // BelowNormal runs one step nicer than the process, capped at 19: a normal of 0 gives 1, and 19
  // stays 19. Any other priority keeps the process's own value.
  const int nice = priority_ == TThreadPriority::BelowNormal ? std::min(normal + 1, 19) : normal;
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice);
}

bool TWorkerThread::StopCheck() {
  // Returns true only when cancelled, and tells the user before returning.
  if (!Cancelled()) return false;
  TellUserCancelled();
  return true;
}

void TWorkerThread::SendMemoMessage(const std::string& text) const {
  if (send_) send_(text);
}

void TWorkerThread::SendErrorMessage(const std::string& text) const {
  SendMemoMessage(st::compose(st::Kind::errordialog, text));
}

void TWorkerThread::EndByException() noexcept {
  // Cleared before the message is sent, so the run counts as failed even if sending throws.
  ReturnFlag_ = false;
  try {
    SendErrorMessage(std::string(name_) + ": " + errorprocess::exceptiontext());
  } catch (...) {
    // Nothing is left to tell it with; the run has failed all the same.
  }
}

void TWorkerThread::SendExceptionMessage(std::string_view Where) const noexcept {
  try {
    const std::string what = errorprocess::exceptiontext();
    SendMemoMessage(Where.empty() ? what : std::string(Where) + ": " + what);
  } catch (...) {
  }
}

void TWorkerThread::UpdateStatBar() const {
  // Label first, then percentage, as two separate messages.
  SendMemoMessage(st::compose(st::Kind::statusbar, StatLbl_));
  SendMemoMessage(st::compose(st::Kind::progress, std::to_string(StatGaugePct_)));
}

}  // namespace tarv
