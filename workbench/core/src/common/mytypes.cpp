// The types of the workbench's vocabulary hold no behaviour of their own;
// this unit checks the tables' fixed widths at compile time.
#include "tarv/common/mytypes.h"

namespace tarv {

namespace {

constexpr bool tablewidths() {
  for (std::size_t i = 1; i < LakeName10.size(); ++i) {
    if (LakeName10[i].size() != 9 || FullLakeName[i].size() != 20 || LakeCode[i].size() != 3) return false;
  }
  return true;
}
static_assert(tablewidths(), "lake tables keep their fixed widths");

}  // namespace

}  // namespace tarv
