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
  void message(std::string_view text) override;
  void error(std::string_view text) override;
  Answer yesno(std::string_view text, Answer dflt) override;
  Answer yesnocancel(std::string_view text, Answer dflt) override;
  std::optional<std::string> openfile(const FileRequest& request) override;
  std::optional<std::string> savefile(const FileRequest& request) override;
  std::optional<std::string> folder(const FileRequest& request) override;

 private:
  QPointer<QWidget> parent_;
};

// The program's dialogs: Qt's, each also written to log, or, with
// TARV_NONINTERACTIVE=1, dialogs written to log (and standard error) and
// answered by default.
std::unique_ptr<Dialogs> makedialogs(QWidget* parent, LoggedDialogs::Log log);

}  // namespace tarv
