#include "tarv/common/lakenames.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tarv {
namespace {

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

}  // namespace
}  // namespace tarv
