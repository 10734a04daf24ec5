// LakeNames: a lake's number and code from its name, as the pages write the
// names: trimmed (the forecast page's rows), padded as the lake table holds
// them (the plot page's list), or as the plot settings keep the lake
// (LakeName10). The lake tables themselves are in mytypes.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarv {

// Lake number 1..8 whose full name equals LkName, both without surrounding
// blanks and compared without regard to case; 0 when none does. For names
// kept trimmed (the forecast page's rows); the plot page's list holds the
// table's padded names (PaddedLakeNameToLakeNum).
int TrimmedLakeNameToLakeNum(std::string_view LkName);

// Lake number 1..8 of the plot settings' lake (PlotInfo.LakeName), which
// the plot page writes as the lake's LakeName10 entry: the entry and
// LkName compared without surrounding blanks and without regard to case;
// 0 when none matches.
int PlotLakeNameToLakeNum(std::string_view LkName);

// Lake code and lake number of a full lake name compared with the 20-character
// table entries as they stand (trailing blanks included) without regard to
// case, the last match winning; "xxx" and -1 when none matches.
std::string PaddedLakeNameToLakeName3(std::string_view FullName);
std::int32_t PaddedLakeNameToLakeNum(std::string_view FullName);

}  // namespace tarv
