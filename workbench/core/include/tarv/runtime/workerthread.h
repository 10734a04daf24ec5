// What the three workers of the workbench (the station-file, provisional-data
// and forecast threads) share: the run's result, its stop checks, the status
// senders and the guard around a call into an outside library.
//
//   class TMyThread : public TWorkerThread {
//    public:
//     void Execute(const std::atomic<bool>& terminated) {
//       BeginRun(terminated);
//       ...
//       if (StopCheck()) return;       // between steps, never inside a call
//       if (!CallLib("ERRCHK", nullptr, [&] { lib.errchk(...); })) return;
//       ReturnFlag_ = true;
//     }
//   };
//
// Every message goes through the status sender (the page's status window);
// a library reports itself to the window handle it was given.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "tarv/common/outsidelibraries.h"
#include "tarv/common/statussender.h"

namespace tarv {

// A worker's place among the process's threads: the GUI thread stays
// responsive while a worker one step below it runs.
enum class TThreadPriority { Normal, BelowNormal };

class TWorkerThread {
 public:
  // True only when the run finished every step it was asked for.
  bool ReturnFlag() const { return ReturnFlag_; }
  // Inside a catch block around the run: the run has failed, and what ended
  // it is told in an error dialog, the worker's name and what was thrown
  // ("FcstPrvThread: Out of memory" for an allocation failure).
  void EndByException() noexcept;

 protected:
  // Name: the thread's name as `top -H` and a debugger show it (at most 15
  // characters).
  TWorkerThread(StatusSender send, const char* Name, TThreadPriority Priority)
      : send_(std::move(send)), name_(Name), priority_(Priority) {}
  ~TWorkerThread() = default;
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  // The run begins: its stop checks poll terminated from now on. On a thread
  // of its own (not the process's main thread, where a test may run the
  // body) the thread takes the worker's name, and a worker below normal
  // runs one nice step above the main thread.
  void BeginRun(const std::atomic<bool>& terminated);
  // A stop was asked.
  bool Cancelled() const { return terminated_ != nullptr && terminated_->load(); }
  // Cancelled, telling the user so.
  bool StopCheck();
  void TellUserCancelled() { SendMemoMessage("Execution aborted by user."); }

  // A plain line (or a message that holds its marker already).
  void SendMemoMessage(const std::string& text) const;
  // "~!~" text: an error dialog.
  void SendErrorMessage(const std::string& text) const;
  // StatLbl_ as the status bar's text and StatGaugePct_ as the progress.
  void UpdateStatBar() const;

  // Inside a catch block: what was thrown, as a line of the log, before the
  // step's own failure message: Where, ": " and "Out of memory" for an
  // allocation failure, or what else it was (errorprocess::exceptiontext).
  void SendExceptionMessage(std::string_view Where) const noexcept;

  // Runs one library call. A failure it raises gives the dialog text (or
  // "Error trying to use <Name> from DLL.  Dunno why!") and false; a
  // routine missing from its library is named in the log first, anything
  // else thrown (an allocation failure) is told as SendExceptionMessage
  // tells it.
  template <typename Call>
  bool CallLib(const char* Name, const char* Dialog, Call&& call) {
    try {
      call();
      return true;
    } catch (const RoutineUnavailable& e) {
      SendMemoMessage(e.what());
    } catch (...) {
      SendExceptionMessage(Name);
    }
    SendErrorMessage(Dialog ? std::string(Dialog)
                            : std::string("Error trying to use ") + Name + " from DLL.  Dunno why!");
    return false;
  }

  StatusSender send_;
  std::string StatLbl_;
  std::int32_t StatGaugePct_ = 0;
  bool ReturnFlag_ = false;

 private:
  const std::atomic<bool>* terminated_ = nullptr;
  const char* name_;
  TThreadPriority priority_;
};

// Runs a worker's run, t.Execute(terminated), on the calling thread and
// gives its ReturnFlag: anything the run throws ends it as failed, told by
// EndByException.
template <typename Thread>
bool RunWorkerThread(Thread& t, const std::atomic<bool>& terminated) {
  try {
    t.Execute(terminated);
  } catch (...) {
    t.EndByException();
  }
  return t.ReturnFlag();
}

}  // namespace tarv
