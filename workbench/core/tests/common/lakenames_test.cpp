/*
 * Checks the lookups from lake names and three-letter codes to lake numbers. The trimmed, plot and
 * padded name lookups all ignore case but treat blanks differently: the trimmed and plot lookups
 * drop outer blanks, while the padded lookup needs the exact stored width. A miss gives 0 from the
 * trimmed and plot lookups, and -1 (or "xxx") from the padded ones. Codes match whole and without
 * case, either against LakeCode (1 to 8) or against a table passed in.
 */
#include "tarv/common/lakenames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "basin/fcstutil.h"

namespace tarv {
namespace {

// Outer blanks and case are ignored, but inner blanks must match: "Lake  Erie" with two blanks
// gives 0.
TEST(LakeNames, TrimmedAndPlotNamesWithoutCase) {
  struct Case {
    const char* name;
    int num;
  } cases[] = {
      {"  lake erie  ", 6},        {"Lake Superior", 1},       {"LAKE MICHIGAN-HURON", 8},
      {"Lake Michigan-Huron ", 8}, {"SUPERIOR", 0},            {"", 0},
      {"Lake  Erie", 0},           {"Georgian Bay        ", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimmedLakeNameToLakeNum(c.name), c.num) << "[" << c.name << "]";
  // The plot settings' lake: the short names.
  struct Short {
    const char* name;
    int num;
  } shorts[] = {
      {"Superior ", 1}, {"SUPERIOR", 1}, {" st. clair", 5}, {"Mic-Huron", 8},
      {"Lake Erie", 0}, {"", 0},         {"Georgian", 4},
  };
  for (const auto& c : shorts) EXPECT_EQ(PlotLakeNameToLakeNum(c.name), c.num) << "[" << c.name << "]";
}

// Padded names must be exactly as stored, 20 characters with trailing blanks; an unpadded name or
// a leading blank gives "xxx" and -1.
TEST(LakeNames, PaddedNamesAsTheTableHoldsThemLastMatchWins) {
  struct Case {
    const char* name;
    const char* code;
    std::int32_t num;
  } cases[] = {
      {"Lake Erie           ", "ERI", 6},
      {"LAKE ERIE           ", "ERI", 6},
      {"Lake Erie", "xxx", -1},
      {" Lake Erie          ", "xxx", -1},
      {"Lake Michigan-Huron ", "MHU", 8},
      {"Georgian Bay        ", "GEO", 4},
      {"", "xxx", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PaddedLakeNameToLakeName3(c.name), c.code) << "[" << c.name << "]";
    EXPECT_EQ(PaddedLakeNameToLakeNum(c.name), c.num) << "[" << c.name << "]";
  }
  // The trimmed lookup of the shared state differs: 0, and blanks ignored.
  EXPECT_EQ(TrimmedLakeNameToLakeNum("Lake Erie"), 6);
  EXPECT_EQ(TrimmedLakeNameToLakeNum("Lake Nowhere"), 0);
}

TEST(LakeNames, LakeCodesWithoutCaseInTheLakeTableOrAnother) {
  struct Case {
    const char* code;
    int num;       // among LakeCode, 1..8
    int basinnum;  // among the basin library's codes, 1..13
  } cases[] = {
      {"SUP", 1, 1},  {"sup", 1, 1},  {"Ont", 7, 7},  {"ERI", 6, 6},  {"MHU", 8, 8},   {"mHu", 8, 8},
      {"CHA", 0, 9},  {"hgb", 0, 13}, {"", 0, 0},     {"SUP ", 0, 0}, {" SUP", 0, 0},  {"SU", 0, 0},
      {"SUPE", 0, 0}, {"ALL", 0, 0},  {"xxx", 0, 0},  {"zzz", 0, 0},  {"MHG", 0, 0},
  };
  // Codes must be exactly three letters, so "SUP ", " SUP", "SU" and "SUPE" give 0 in both tables.
  // CHA and hgb exist only in the basin library's table, past LakeCode's eight entries.
  for (const auto& c : cases) {
    EXPECT_EQ(LakeCodeToLakeNum(c.code), c.num) << "[" << c.code << "]";
    EXPECT_EQ(LakeCodeToLakeNum(c.code, ::fcstutil::lakename3), c.basinnum) << "[" << c.code << "]";
  }
  // Every code of either table is its own lake's alone: the first match is
  // the only one.
  for (std::size_t k = 1; k < LakeCode.size(); ++k) EXPECT_EQ(LakeCodeToLakeNum(LakeCode[k]), static_cast<int>(k));
  for (std::size_t k = 1; k < ::fcstutil::lakename3.size(); ++k) {
    EXPECT_EQ(LakeCodeToLakeNum(::fcstutil::lakename3[k], ::fcstutil::lakename3), static_cast<int>(k));
  }
}

// LakeWords covers lakes 1 to 7 only, so MHU (8) is not a word; ALL is not a code and maps to 0.
TEST(LakeNames, LakeWordsAreTheSevenLakesCodesInOrder) {
  const std::vector<std::string_view> words(LakeWords.begin(), LakeWords.end());
  EXPECT_EQ(words, (std::vector<std::string_view>{"SUP", "MIC", "HUR", "GEO", "STC", "ERI", "ONT"}));
  for (std::size_t i = 0; i < LakeWords.size(); ++i) {
    EXPECT_EQ(LakeCodeToLakeNum(LakeWords[i]), static_cast<int>(i) + 1);
  }
  EXPECT_EQ(AllLakesWord, "ALL");
  EXPECT_EQ(LakeCodeToLakeNum(AllLakesWord), 0);
}

}  // namespace
}  // namespace tarv
