// A lake tree for the lake-level tests: <tmp>/FORECAST.CFG naming the
// lake-level directory <tmp>/lev/, and <tmp>/run/, a directory beside the lake
// directories, made current.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "basin/vorneutil.h"
#include "testsupport/lakefiles.h"
#include "testsupport/levelfiles.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"
#include "testsupport/dates.h"

namespace leveltest {

using testsupport::seq;

struct LevelTree {
  testsupport::TempDir tmp;
  testsupport::MessageCapture msgs;
  std::filesystem::path lev = tmp / "lev";
  std::filesystem::path run = tmp / "run";

  LevelTree() {
    std::filesystem::create_directory(lev);
    std::filesystem::create_directory(run);
    std::filesystem::current_path(run);
    testsupport::writeforecastcfg(tmp / "FORECAST.CFG", {{1, tmp.dir() + "sup/"}}, levdir());
  }
  // LEVDIR as FORECAST.CFG names it.
  std::string levdir() const { return tmp.dir() + "lev/"; }

  void daily(const std::string& name, int32_t first, const std::vector<float>& levels,
             std::optional<int32_t> last = std::nullopt) const {
    testsupport::writedlylev(lev / name, first, levels, last);
  }
  std::vector<std::string>& messages() const { return testsupport::MessageCapture::lines(); }
};

}  // namespace leveltest
