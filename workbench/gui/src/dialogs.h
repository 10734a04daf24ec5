// The dialog interface with Qt's message boxes and file dialogs.
#pragma once

#include <QWidget>
#include <QPointer>
#include <memory>

#include "tarv/runtime/dialogs.h"

namespace tarv {

class QtDialogs final : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent);
  void tell(Notice kind, std::string_view text) override;
  Answer ask(Question kind, std::string_view text, Answer dflt) override;
  std::optional<std::string> pick(Picker kind, const FileRequest& request) override;

 private:
  QPointer<QWidget> parent_;
};

// The program's dialogs: Qt's, each also written to log, or, with
// TARV_NONINTERACTIVE=1, dialogs written to log (and standard error) and
// answered by default.
std::unique_ptr<Dialogs> makedialogs(QWidget* parent, LoggedDialogs::Log log);

}  // namespace tarv
