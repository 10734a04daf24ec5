// LakeNames: a lake's number and code from its name, as the pages write the
// names: trimmed (the forecast page's rows), padded as the lake table holds
// them (the plot page's list), or as the plot settings keep the lake
// (LakeName10); a lake's number from its three-letter code; and the words
// that name the lakes on the command line. The lake tables themselves are
// in mytypes.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tarv/common/mytypes.h"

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

// Lake number of a three-letter lake code: the first k of 1..size-1 whose
// Codes[k] equals Code without regard to case (blanks count); 0 when none
// does. Codes is the lake table's LakeCode (lakes 1..8, Michigan-Huron
// included) unless the caller names another: the plot data looks a lake's
// area up in the basin library's table of all its lakes (1..13), whose
// first eight codes are LakeCode's. The codes of both tables differ from
// one another, so at most one matches.
int LakeCodeToLakeNum(std::string_view Code, std::span<const std::string_view> Codes = LakeCode);

// The words that name one lake on the command line (the lake the automatic
// mode plots), in the order of the automatic mode's plot passes: the codes
// of lakes 1..7 as the lake table holds them. Michigan-Huron (8) is no
// such word.
inline constexpr std::span<const std::string_view, 7> LakeWords{LakeCode.data() + 1, 7};
// The word that names all of them, plotted one after the other.
inline constexpr std::string_view AllLakesWord = "ALL";

}  // namespace tarv
