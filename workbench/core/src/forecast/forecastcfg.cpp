/*
 * Builds the text of FORECAST.CFG from up to nine directories and writes it into the parent of a
 * lake directory. CreateForecastCfg takes directories 1 to 9 of a configuration, WriteForecastCfg
 * turns them into text through ForecastCfgText and then replaces the file. The first rejected
 * directory stops the whole write with a message, and then no file is touched.
 */
#include "tarv/forecast/forecastcfg.h"

#include <algorithm>

#include "basin/paths.h"
#include "tarv/common/myutils.h"

namespace tarv {

// Entry k is written under ForecastCfgKeys[k], one "KEY=dir" line ending in CR LF, and empty
// entries are skipped. The length limit covers the key, the "=" and the directory but not the line
// ending. When every entry is empty the result is an empty text, not a failure.
std::optional<std::string> ForecastCfgText(const std::array<std::string, 9>& dirs,
                                           std::string& message) {
  std::string text;
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    const std::string& dir = dirs[k];
    if (dir.empty()) continue;
    std::string line = std::string(ForecastCfgKeys[k]) + "=" + dir;
    if (line.size() > ForecastCfgLineLength) {
      message = "Directory too long for FORECAST.CFG (a line " + std::string(ForecastCfgKeys[k]) +
                "=directory holds at most " + std::to_string(ForecastCfgLineLength) +
                " characters): [" + dir + "]";
      return std::nullopt;
    }
    // Bytes below 32 and 127 are control characters; the cast to unsigned char keeps bytes above
    // 127 from reading as negative and being refused.
    const bool control = std::any_of(dir.begin(), dir.end(), [](char c) {
      return static_cast<unsigned char>(c) < 32 || c == 127;
    });
    if (control || dir.front() == ' ' || dir.back() == ' ') {
      message = "Directory for " + std::string(ForecastCfgKeys[k]) +
                " cannot be written to FORECAST.CFG (blanks at either end or a control "
                "character): [" + dir + "]";
      return std::nullopt;
    }
    text += line;
    text += "\r\n";
  }
  return text;
}

bool WriteForecastCfg(std::string_view lakeDir, const std::array<std::string, 9>& dirs,
                      std::string& message) {
  const std::optional<std::string> text = ForecastCfgText(dirs, message);
  if (!text) return false;
  // "../" places the file in the lake directory's parent, not inside it.
  const std::string target = basin::paths::join(basin::paths::posix(lakeDir), "../FORECAST.CFG");
  if (!basin::paths::replacefile(target, *text)) {
    message = "Error writing " + target;
    return false;
  }
  return true;
}

bool CreateForecastCfg(std::string_view LakeDir, const CfgDirectories& Cfg, std::string& message) {
  std::array<std::string, 9> dirs;
  // The configuration's directories as the pages use them: without blanks
  // at either end (one typed by hand must not fail every lake of the run).
  for (int k = 1; k <= 9; ++k) dirs[static_cast<std::size_t>(k - 1)] = Cfg.LakeDirs[k].Text();
  // The configuration counts its directories from 1, so directory k lands in dirs[k - 1] and gets
  // key k - 1.
  return WriteForecastCfg(LakeDir, dirs, message);
}

}  // namespace tarv
