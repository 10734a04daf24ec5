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
  void tell(tarv::Notice, std::string_view) override {}
  tarv::Answer ask(tarv::Question, std::string_view, tarv::Answer dflt) override { return dflt; }
  std::optional<std::string> pick(tarv::Picker, const tarv::FileRequest&) override { return std::nullopt; }
};

}  // namespace tarvfuzz
