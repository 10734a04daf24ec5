// A lake tree of STC for an outlook run with Sandor's tables, shared by the
// tests of the plot data and of the graphs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "testsupport/outlookfiles.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace plotlake {

namespace fs = std::filesystem;
namespace ts = testsupport;
namespace bh = basin::basinheader;

// Sandor's tables are written on demand.
class SandorLake {
 public:
  explicit SandorLake(ts::OutlookLakeSpec spec) : spec_(std::move(spec)) {
    ts::writeoutlooklake(top_.path(), spec_);
  }
  std::string dir() const { return (top_.path() / spec_.lake).string() + "/"; }
  fs::path file(const std::string& name) const { return top_.path() / spec_.lake / name; }
  const ts::OutlookLakeSpec& spec() const { return spec_; }
  int32_t fs() const { return ts::outlookfirst(spec_); }
  int32_t fe() const { return ts::outlooklast(spec_); }

  // Sandor in the lake directory with these words; true when it ended with 0.
  bool sandor(const std::vector<std::string>& words) {
    return ts::runprogram("sandor", words, top_.path() / spec_.lake, top_.path() / "console.txt") == 0;
  }
  // Patches a date record of BSNNM.
  void bsnnmdate(int64_t record, int32_t s) {
    const auto d = basin::calendar::dateof(s).value();
    ASSERT_TRUE(bh::patchrecord(file("BSNNM"), record, bh::composedate(d)));
  }

 private:
  ts::OutlookLakeSpec spec_;
  ts::TempDir top_{false};
};

inline ts::OutlookLakeSpec lakespec(ts::Dmy start, int32_t months) {
  ts::OutlookLakeSpec s = ts::defaultoutlooklake();
  s.lake = "STC";
  s.fcststart = start;
  s.fcstmonths = months;
  s.years = {1951, 1952, 1953, 1954};
  s.weights = {0.5f, 1.0f, 1.5f, 1.0f};
  return s;
}

}  // namespace plotlake
