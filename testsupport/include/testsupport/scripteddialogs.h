// Dialogs for the workbench's page and dialog-model tests (header only: for
// tests that link the workbench's logic): every dialog is recorded as
// "<kind>: <text>"; questions get the answer set for them (or their
// default), pickers the path set for them (or a cancel).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/runtime/dialogs.h"

class ScriptedDialogs final : public tarv::Dialogs {
 public:
  std::vector<std::string> shown;
  std::optional<tarv::Answer> answer;  // for yesno / yesnocancel
  std::optional<std::string> picked;   // for the pickers
  std::vector<tarv::FileRequest> requests;

  void tell(tarv::Notice kind, std::string_view t) override {
    shown.push_back((kind == tarv::Notice::message ? "message: " : "error: ") + std::string(t));
  }
  tarv::Answer ask(tarv::Question kind, std::string_view t, tarv::Answer dflt) override {
    shown.push_back((kind == tarv::Question::yesno ? "yesno: " : "yesnocancel: ") + std::string(t));
    return answer.value_or(dflt);
  }
  std::optional<std::string> pick(tarv::Picker, const tarv::FileRequest& r) override {
    requests.push_back(r);
    return picked;
  }
};
