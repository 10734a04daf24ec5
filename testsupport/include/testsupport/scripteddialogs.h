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

  void message(std::string_view t) override { shown.push_back("message: " + std::string(t)); }
  void error(std::string_view t) override { shown.push_back("error: " + std::string(t)); }
  tarv::Answer yesno(std::string_view t, tarv::Answer dflt) override {
    shown.push_back("yesno: " + std::string(t));
    return answer.value_or(dflt);
  }
  tarv::Answer yesnocancel(std::string_view t, tarv::Answer dflt) override {
    shown.push_back("yesnocancel: " + std::string(t));
    return answer.value_or(dflt);
  }
  std::optional<std::string> openfile(const tarv::FileRequest& r) override { return pick(r); }
  std::optional<std::string> savefile(const tarv::FileRequest& r) override { return pick(r); }
  std::optional<std::string> folder(const tarv::FileRequest& r) override { return pick(r); }

 private:
  std::optional<std::string> pick(const tarv::FileRequest& r) {
    requests.push_back(r);
    return picked;
  }
};
