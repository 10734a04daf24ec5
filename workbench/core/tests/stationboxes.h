// The station page's boxes in the form the MCC input writer takes them.
#pragma once

#include <array>

#include "tarv/mkstnthread.h"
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
