/*
 * Tests for the chunked one- and two-dimensional arrays: which sizes they accept, what they read
 * outside their bounds and in fresh entries, and how a failed allocation leaves them. Two
 * subclasses override the allocation hooks to fail after a set count, so the out-of-memory paths
 * can be driven without exhausting real memory.
 */
#include "tarv/plots/arrays.h"

#include <gtest/gtest.h>

namespace tarv {
namespace {

TEST(TMyArrayOfSingle, ChunksAndBounds) {
  TMyArrayOfSingle a;
  EXPECT_EQ(a.ArrSize(), 0);
  EXPECT_EQ(a.Get(0), -9.0E9f);
  // -9.0E9 is not exact in a float; the outside value compares equal to the float it rounds to.
  EXPECT_EQ(a.Get(0), -8999999488.0f);

  ASSERT_TRUE(a.SetSize(16000));
  EXPECT_EQ(a.NumChunks(), 1u);
  // Chunks hold 16000 entries here, so one more entry needs a second chunk.
  ASSERT_TRUE(a.SetSize(16001));
  EXPECT_EQ(a.NumChunks(), 2u);
  EXPECT_EQ(a.ArrSize(), 16001);
  // Fresh entries inside the bounds read -9.0, unlike the -9.0E9 read outside them.
  for (int i : {0, 15999, 16000}) EXPECT_EQ(a.Get(i), -9.0f) << i;
  EXPECT_EQ(a.Get(-1), -9.0E9f);
  EXPECT_EQ(a.Get(16001), -9.0E9f);

  a.Put(16000, 5.5f);  // element 0 of chunk 1
  a.Put(15999, 4.5f);
  a.Put(16001, 1.0f);  // dropped
  a.Put(-1, 1.0f);     // dropped
  EXPECT_EQ(a.Get(16000), 5.5f);
  EXPECT_EQ(a.Get(15999), 4.5f);
  EXPECT_EQ(a.Get(16001), -9.0E9f);

  a.Fill(2.0f);
  for (int i : {0, 15999, 16000}) EXPECT_EQ(a.Get(i), 2.0f) << i;

  // Sizing again starts afresh; 0 frees everything and succeeds.
  ASSERT_TRUE(a.SetSize(3));
  EXPECT_EQ(a.Get(2), -9.0f);
  ASSERT_TRUE(a.SetSize(0));
  EXPECT_EQ(a.ArrSize(), 0);
  EXPECT_EQ(a.Get(0), -9.0E9f);
}

TEST(TMyArrayOfSingle, RefusedSizesLeaveItEmpty) {
  TMyArrayOfSingle a;
  ASSERT_TRUE(a.SetSize(10));
  // A refused size also drops the earlier ten entries instead of keeping them.
  EXPECT_FALSE(a.SetSize(ArrMaxEntries + 1));
  EXPECT_EQ(a.ArrSize(), 0);
  EXPECT_EQ(a.LastError(), "");  // above the limit: no dialog
  ASSERT_TRUE(a.SetSize(10));
  EXPECT_FALSE(a.SetSize(-1));
  EXPECT_EQ(a.ArrSize(), 0);
  EXPECT_EQ(a.Get(0), -9.0E9f);
}

// Runs out of memory after a number of chunks.
class ShortOfMemory : public TMyArrayOfSingle {
 public:
  explicit ShortOfMemory(int chunks) : left_(chunks) {}

 protected:
  std::unique_ptr<float[]> AllocateChunk(std::size_t n) noexcept override {
    // With chunks = 2, the first two allocations succeed and the third returns nullptr.
    if (left_-- <= 0) return nullptr;
    return TMyArrayOfSingle::AllocateChunk(n);
  }

 private:
  int left_;
};

TEST(TMyArrayOfSingle, OutOfMemoryLeavesItEmpty) {
  ShortOfMemory a(2);
  // Three chunks are needed, so the third fails and the two already allocated are released as
  // well.
  EXPECT_FALSE(a.SetSize(3 * ArrChunkSize));
  EXPECT_EQ(a.LastError(), "Out Of Memory Error");
  EXPECT_EQ(a.ArrSize(), 0);
  EXPECT_EQ(a.NumChunks(), 0u);
  EXPECT_EQ(a.Get(0), -9.0E9f);
  // Resizing to zero clears the earlier error text.
  ASSERT_TRUE(a.SetSize(0));
  EXPECT_EQ(a.LastError(), "");
}

TEST(TMyArrayOfInt, StartsZeroedAndReadsMinus9999Outside) {
  TMyArrayOfInt a;
  EXPECT_EQ(a.Get(0), -9999);
  ASSERT_TRUE(a.SetSize(16001));
  EXPECT_EQ(a.NumChunks(), 2u);
  for (int i : {0, 15999, 16000}) EXPECT_EQ(a.Get(i), 0) << i;
  a.Put(16000, 7);
  EXPECT_EQ(a.Get(16000), 7);
  EXPECT_EQ(a.Get(-1), -9999);
  EXPECT_EQ(a.Get(16001), -9999);
  a.Put(16001, 7);
  EXPECT_EQ(a.Get(16001), -9999);
}

TEST(TMy2DArrayOfSingle, SizesAndBounds) {
  TMy2DArrayOfSingle a;
  EXPECT_EQ(a.GetCols(), 0);
  EXPECT_EQ(a.Get(0, 0), -9.0E9f);
  ASSERT_TRUE(a.SetSize(3, 4));
  EXPECT_EQ(a.GetRows(), 3);
  EXPECT_EQ(a.GetCols(), 4);
  EXPECT_EQ(a.Get(2, 3), -9.0f);
  a.Put(2, 3, 1.5f);
  a.Put(3, 0, 1.0f);
  a.Put(0, 4, 1.0f);
  EXPECT_EQ(a.Get(2, 3), 1.5f);
  for (auto rc : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 4}}) EXPECT_EQ(a.Get(rc.first, rc.second), -9.0E9f);

  // A zero in either dimension leaves both counts at zero.
  ASSERT_TRUE(a.SetSize(3, 0));
  EXPECT_EQ(a.GetRows(), 0);
  EXPECT_EQ(a.GetCols(), 0);
  ASSERT_TRUE(a.SetSize(0, 5));
  EXPECT_EQ(a.GetCols(), 0);
  EXPECT_EQ(a.Get(0, 0), -9.0E9f);
}

// Rows after the first few cannot get their entries.
class ShortRows : public TMy2DArrayOfSingle {
 public:
  explicit ShortRows(int rows) : left_(rows) {}

 protected:
  std::unique_ptr<TMyArrayOfSingle> NewRow() const override {
    // NewRow is const, so the counter is mutable; with ten columns, one chunk is enough for a row.
    return std::make_unique<ShortOfMemory>(left_-- > 0 ? 1 : 0);
  }

 private:
  mutable int left_;
};

TEST(TMy2DArrayOfSingle, RowThatCannotBeAllocatedFailsTheWholeArray) {
  ShortRows a(2);
  // Rows 0 and 1 allocate, but row 2 gets no chunk, so all five rows are dropped.
  EXPECT_FALSE(a.SetSize(5, 10));
  EXPECT_EQ(a.LastError(), "Out Of Memory Error");
  EXPECT_EQ(a.GetRows(), 0);
  EXPECT_EQ(a.GetCols(), 0);
  EXPECT_EQ(a.Get(0, 0), -9.0E9f);
}

}  // namespace
}  // namespace tarv
