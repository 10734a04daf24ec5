// The station page's boxes in the form the MCC input writer takes them.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "tarv/station/mkstnthread.h"
#include "testsupport/mccfiles.h"

inline std::array<testsupport::StationBox, 7> pagestationboxes() {
  tarv::TLLBoxArray lat, lon;
  tarv::FillStationSearchBoxes(lat, lon);
  std::array<testsupport::StationBox, 7> boxes{};
  for (int l = 1; l <= 7; ++l) {
    boxes[static_cast<std::size_t>(l - 1)] = {lat[l][1], lat[l][2], lon[l][1], lon[l][2]};
  }
  return boxes;
}

// A station run over the seven lakes below top ("lakes/<code>"), each one
// chosen for both kinds of station file, and the page's search boxes.
inline void preparestationrun(tarv::TMakeStnInfo& info, const std::filesystem::path& top) {
  tarv::FillStationSearchBoxes(info.LatBox, info.LongBox);
  for (int l = 1; l <= 7; ++l) {
    const std::filesystem::path d = top / "lakes" / std::string(tarv::LakeCode[l]);
    std::filesystem::create_directories(d);
    info.Lake_Path[l] = tarv::CfgPath(d.string());
    info.ProcessList[l] = {true, true};
  }
}
