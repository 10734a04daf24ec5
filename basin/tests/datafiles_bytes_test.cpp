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

// Many records decoded at once give what each value decodes to on its own:
// hundredths, the missing code and below, and the unscaled fourth value of
// an MD record; every stored value, in blocks and in the records after them.
TEST(DataFileBytes, MeteorologyRecordsDecodedAtOnce) {
  const std::vector<int16_t> stored{250, -9998, -9999, 7, -32768, 1, 0, -1, 32767, 12345, -250, 3};
  std::vector<unsigned char> recs(stored.size() * 2);
  for (std::size_t i = 0; i < stored.size(); ++i) basin::putle<int16_t>(recs.data(), 2 * i, stored[i]);
  const float m = df::missing;
  std::vector<float> out(stored.size());
  df::decodemetrecords(df::Kind::nnclm, recs.data(), 4, out.data());
  EXPECT_EQ(out, (std::vector<float>{2.5f, -99.98f, m, 0.07f, m, 0.01f, 0.0f, -0.01f, 327.67f, 123.45f, -2.5f, 0.03f}));
  df::decodemetrecords(df::Kind::mdprv, recs.data(), 3, out.data());
  EXPECT_EQ(out, (std::vector<float>{2.5f, -99.98f, m, 7.0f, m, 0.01f, 0.0f, -1.0f, 327.67f, 123.45f, -2.5f, 3.0f}));

  std::vector<unsigned char> all(65536 * 2);
  for (int v = -32768; v <= 32767; ++v) basin::putle<int16_t>(all.data(), 2 * static_cast<std::size_t>(v + 32768), static_cast<int16_t>(v));
  for (const df::Kind k : {df::Kind::nnclm, df::Kind::mdclm}) {
    const std::size_t nv = static_cast<std::size_t>(df::nvalues(k));
    const std::size_t n = 65536 / nv;
    std::vector<float> got(n * nv);
    df::decodemetrecords(k, all.data(), n, got.data());
    for (std::size_t i = 0; i < n * nv; ++i) {
      ASSERT_EQ(got[i], df::decodeint(k, all.data() + (i / nv) * df::reclen(k), static_cast<int>(i % nv), 0)) << i;
    }
  }
}
