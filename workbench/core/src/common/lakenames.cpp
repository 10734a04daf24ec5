/*
 * Turns lake names and codes into lake numbers 1..NumLakes by searching the shared tables without
 * regard to case; 0 or -1 means no match, depending on the function.
 */
#include "tarv/common/lakenames.h"

#include "basin/vorneutil_text.h"
#include "tarv/common/mytypes.h"

namespace tarv {

namespace {

// Both sides are stripped of blanks before comparing; the first matching lake wins.
int lakenumin(const auto& Table, std::string_view LkName) {
  const std::string_view want = vorneutil::stripped(LkName);
  for (int i = 1; i <= NumLakes; ++i) {
    if (vorneutil::sametextnocase(vorneutil::stripped(Table[static_cast<std::size_t>(i)]), want)) return i;
  }
  return 0;
}

}  // namespace

int TrimmedLakeNameToLakeNum(std::string_view LkName) { return lakenumin(FullLakeName, LkName); }

int PlotLakeNameToLakeNum(std::string_view LkName) { return lakenumin(LakeName10, LkName); }

std::string PaddedLakeNameToLakeName3(std::string_view FullName) {
  const std::int32_t n = PaddedLakeNameToLakeNum(FullName);
  // "xxx" stands for any name PaddedLakeNameToLakeNum cannot match.
  return n > 0 ? std::string(LakeCode[static_cast<std::size_t>(n)]) : std::string("xxx");
}

int LakeCodeToLakeNum(std::string_view Code, std::span<const std::string_view> Codes) {
  // Slot 0 is skipped; the index of the first match is the lake number.
  for (std::size_t k = 1; k < Codes.size(); ++k) {
    if (vorneutil::sametextnocase(Codes[k], Code)) return static_cast<int>(k);
  }
  return 0;
}

std::int32_t PaddedLakeNameToLakeNum(std::string_view FullName) {
  // Compared unstripped, so the padding must match too; the last matching lake wins and -1 means
  // none.
  std::int32_t found = -1;
  for (std::int32_t i = 1; i <= NumLakes; ++i) {
    if (vorneutil::sametextnocase(FullLakeName[static_cast<std::size_t>(i)], FullName)) found = i;
  }
  return found;
}

}  // namespace tarv
