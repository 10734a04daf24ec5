#include "tarv/runtime/workerthread.h"

#include "basin/status.h"

namespace tarv {

namespace st = basin::status;

bool TWorkerThread::StopCheck() {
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

void TWorkerThread::UpdateStatBar() const {
  SendMemoMessage(st::compose(st::Kind::statusbar, StatLbl_));
  SendMemoMessage(st::compose(st::Kind::progress, std::to_string(StatGaugePct_)));
}

}  // namespace tarv
