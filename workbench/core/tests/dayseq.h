// Day number of a date through the workbench's own calendar, for tests.
#pragma once

#include <cstdint>

#include "tarv/common/mydates.h"

namespace tarv {

inline std::int32_t seq(std::int32_t d, std::int32_t m, std::int32_t y) {
  std::int32_t s = 0;
  DateSequence(d, m, y, s);
  return s;
}

}  // namespace tarv
