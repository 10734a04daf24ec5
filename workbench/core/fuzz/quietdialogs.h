// Dialogs of the workbench's fuzz targets: every one answered with its
// default, silently.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tarv/runtime/dialogs.h"

namespace tarvfuzz {

class QuietDialogs final : public tarv::Dialogs {
 public:
  void message(std::string_view) override {}
  void error(std::string_view) override {}
  tarv::Answer yesno(std::string_view, tarv::Answer dflt) override { return dflt; }
  tarv::Answer yesnocancel(std::string_view, tarv::Answer dflt) override { return dflt; }
  std::optional<std::string> openfile(const tarv::FileRequest&) override { return std::nullopt; }
  std::optional<std::string> savefile(const tarv::FileRequest&) override { return std::nullopt; }
  std::optional<std::string> folder(const tarv::FileRequest&) override { return std::nullopt; }
};

}  // namespace tarvfuzz
