// Contract between the data-type vocabulary and the outlook tables that the
// Sandor program writes: the plot page finds each data type's block by its
// label.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tarv/common/viewtype.h"
#include "testsupport/outlookfiles.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace tarv {
namespace {

namespace fs = std::filesystem;

// The label lines of the monthly outlook table that Sandor writes for the
// default lake with the given options (its row labels start with a letter,
// its period rows with the year).
std::vector<std::string> sandormonthlylabels(const std::vector<std::string>& options, bool level) {
  testsupport::TempDir top(false);
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  spec.levelfiles = level;
  testsupport::writeoutlooklake(top.path(), spec);
  const fs::path lakedir = top.path() / spec.lake;

  std::vector<std::string> args{"MONTH", "QUIET"};
  args.insert(args.end(), options.begin(), options.end());
  const fs::path console = lakedir / "console.txt";
  EXPECT_EQ(testsupport::runprogram("sandor", args, lakedir, console), 0);
  EXPECT_FALSE(fs::exists(lakedir / "ERROR.INT")) << testsupport::readfile(console);

  const fs::path table = lakedir / (level ? "OTLKMNTH.MXD" : "OTLKMNTH.PRN");
  std::vector<std::string> labels;
  if (!fs::exists(table)) {
    ADD_FAILURE() << "no " << table;
    return labels;
  }
  const std::vector<std::string> lines = testsupport::readlines(table);
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (!lines[i].empty() && std::isalpha(static_cast<unsigned char>(lines[i][0]))) labels.push_back(lines[i]);
  }
  return labels;
}

TEST(ViewTypeContract, EveryLabelOfSandorsMonthlyTableIsADataType) {
  struct Run {
    std::vector<std::string> options;
    bool level;
    std::size_t count;
  } runs[] = {{{}, false, 24}, {{"LEVEL"}, true, 29}, {{"CMS"}, false, 24}};
  for (const auto& run : runs) {
    const std::vector<std::string> labels = sandormonthlylabels(run.options, run.level);
    EXPECT_EQ(labels.size(), run.count);
    for (const auto& label : labels) {
      EXPECT_NE(DataTypeStringLongToDataType(label), TDataType::undefinedDT) << label;
    }
  }
}

TEST(ViewTypeContract, EachOutlookLabelEndsInOneOfSandorsVariableTitles) {
  // Sandor's titles: its labels without their first word.
  std::set<std::string> titles;
  for (const auto& label : sandormonthlylabels({"LEVEL"}, true)) titles.insert(label.substr(label.find(' ') + 1));
  ASSERT_EQ(titles.size(), 28u);  // both lake levels share their title

  int checked = 0;
  for (int i = 0; i < NumDataTypes; ++i) {
    const auto t = static_cast<TDataType>(i);
    const std::string label = OtlkFileTypeString(t);
    if (label == "unknown") continue;
    const std::string word = HowToAccumulate(t) == "End" ? "End-of-Month" : HowToAccumulate(t);
    ASSERT_EQ(label.substr(0, word.size() + 1), word + " ") << label;
    EXPECT_TRUE(titles.count(label.substr(word.size() + 1))) << label;
    ++checked;
  }
  EXPECT_EQ(checked, 29);
}

}  // namespace
}  // namespace tarv
