// FORECAST.CFG: the directories that the computing libraries and programs
// read, written by the forecast run into the parent of each lake directory.
//
// The file holds one line "<KEY>=<directory>" (CR LF) for each configured
// directory among SUPDIR, MICDIR, HURDIR, GEODIR, STCDIR, ERIDIR, ONTDIR,
// MHUDIR and LEVDIR, in that order, and nothing else: the rest of the
// configuration (FTP entries among it) never reaches the lake trees.
// Brevik reads lines of 80 characters, so a directory whose line does not fit
// is refused rather than written to be read cut.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tarv/common/mytypes.h"

namespace tarv {

// Keys in the order of the configuration's directories 1 to 9.
inline constexpr std::array<std::string_view, 9> ForecastCfgKeys{
    "SUPDIR", "MICDIR", "HURDIR", "GEODIR", "STCDIR", "ERIDIR", "ONTDIR", "MHUDIR", "LEVDIR"};

// The longest line "<KEY>=<directory>" (line end not counted) every reader takes whole.
inline constexpr std::size_t ForecastCfgLineLength = 80;

// The file's bytes for the nine directories (entry k - 1 for directory k);
// empty directories are left out. A directory that cannot be written so
// that the libraries read it back unchanged (its line longer than
// ForecastCfgLineLength, a control character in it, or blanks at either
// end) gives nullopt and the reason in message.
std::optional<std::string> ForecastCfgText(const std::array<std::string, 9>& dirs,
                                           std::string& message);

// Writes the text to the parent of the lake directory (lakeDir followed by
// "../FORECAST.CFG"), replacing the old file as a whole. False with the
// reason in message when a directory is refused or the file cannot be written.
bool WriteForecastCfg(std::string_view lakeDir, const std::array<std::string, 9>& dirs,
                      std::string& message);

// FORECAST.CFG for a forecast run in the lake directory LakeDir, from the
// configuration's directories 1 to 9 (SUPDIR .. MHUDIR, LEVDIR).
bool CreateForecastCfg(std::string_view LakeDir, const CfgDirectories& Cfg, std::string& message);

}  // namespace tarv
