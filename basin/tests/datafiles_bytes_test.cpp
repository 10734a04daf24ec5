// Whole-file bytes of the model data files: what the readers of the same
// layouts read back, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "basin/fileio.h"
#include "testsupport/tempdir.h"

namespace df = basin::datafiles;

TEST(DataFileBytes, HeaderAndDaysReadBackThroughTheHeaderReader) {
  testsupport::TempDir tmp;
  struct Case {
    df::Kind kind;
    int32_t days;
    int32_t last;  // as the header says
  } cases[] = {
      {df::Kind::sum, 3, 730428},  // T agrees with the records
      {df::Kind::nnclm, 2, 730500},  // T disagrees: written as given
      {df::Kind::mdprv, 0, 730425},
      {df::Kind::zsevap, 2, 730427},
  };
  for (const auto& c : cases) {
    df::Header h;
    h.h = 1234;
    h.first = 730426;
    h.last = c.last;
    h.factor = 7;
    const auto n = static_cast<std::size_t>(c.days * df::nvalues(c.kind));
    std::string bytes;
    if (df::isevap(c.kind)) {
      std::vector<float> v(n);
      for (std::size_t i = 0; i < n; ++i) v[i] = 0.25f * static_cast<float>(i);
      ASSERT_TRUE(df::filebytes(c.kind, h, v, bytes));
    } else {
      std::vector<int16_t> v(n);
      for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(100 + i);
      ASSERT_TRUE(df::filebytes(c.kind, h, v, bytes));
    }
    const std::size_t L = df::reclen(c.kind);
    ASSERT_EQ(bytes.size(), (static_cast<std::size_t>(df::headerrecords(c.kind)) + c.days) * L);
    testsupport::writefile(tmp / "F", bytes);
    basin::File f;
    ASSERT_TRUE(f.open(tmp / "F", basin::OpenMode::read, L));
    df::Header back;
    ASSERT_TRUE(df::readheader(f, c.kind, back));
    EXPECT_EQ(back.first, 730426);
    EXPECT_EQ(back.last, c.last);
    if (!df::isevap(c.kind)) {
      EXPECT_EQ(back.h, 1234);
    }
    if (c.kind == df::Kind::sum) {
      EXPECT_EQ(back.factor, 7);
    }
    if (c.days > 0) {
      const char* last = bytes.data() + bytes.size() - L;
      const int c1 = df::nvalues(c.kind) - 1;
      if (df::isevap(c.kind)) {
        EXPECT_EQ(basin::getle<float>(last, df::valueoffset(c.kind, c1)), 0.25f * static_cast<float>(n - 1));
      } else {
        EXPECT_EQ(basin::getle<int16_t>(last, df::valueoffset(c.kind, c1)), static_cast<int16_t>(100 + n - 1));
      }
    }
  }
  // Not whole days, or values of the other type: nothing.
  std::string bytes = "kept";
  const std::vector<int16_t> five(5, 1);
  const std::vector<float> sixteen(16, 1.0f);
  EXPECT_FALSE(df::filebytes(df::Kind::sum, {}, five, bytes));
  EXPECT_FALSE(df::filebytes(df::Kind::sum, {}, sixteen, bytes));
  EXPECT_FALSE(df::filebytes(df::Kind::zsevappr, {}, std::vector<int16_t>(16, 1), bytes));
  EXPECT_EQ(bytes, "kept");
}
