// The sort and the weighted quantiles, against the worked example and the
// table of the independent reference (outlook/reference/quantiles.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "basin/fixedformat.h"
#include "outlook/sandr_subs.h"
#include "quantile_cases.h"

namespace {

using sandr_subs::sorttwo;
using sandr_subs::weightedquantiles;

std::string row(const std::array<float, 9>& q) {
  static const basin::ff::Format f("(9F8.2)");
  return f.write(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8]);
}

TEST(SandorQuantiles, WorkedExample) {
  // Weights 0.5, 1.0, 1.5 and values 10, 20, 30 in the years' order.
  std::vector<float> x{10.0f, 20.0f, 30.0f};
  std::vector<int32_t> y{1, 2, 3};
  sorttwo(x, y, 3);
  const std::vector<float> w{0.5f, 1.0f, 1.5f};
  EXPECT_EQ(row(weightedquantiles(x, w, 3, false)),
            "    3.00    6.00   11.00   14.00   20.00   24.00   26.00   28.00   29.00");
}

TEST(SandorQuantiles, EdgesOfTheSearch) {
  // Weights adding up to less than 0.95 times their number: the upper
  // probabilities lie above the last cumulative probability.
  const std::vector<float> x{1.0f, 2.0f, 3.0f, 4.0f};
  const std::vector<float> w{0.2f, 0.2f, 0.2f, 0.2f};
  const auto q = weightedquantiles(x, w, 4, true);
  for (std::size_t i = 4; i < 9; ++i) EXPECT_EQ(q[i], 4.0f) << i;
  // One scenario year: every quantile is its value.
  const std::vector<float> one{-2.5f};
  const std::vector<float> w1{1.0f};
  for (float v : weightedquantiles(one, w1, 1, true)) EXPECT_EQ(v, -2.5f);
  for (float v : weightedquantiles(one, w1, 1, false)) EXPECT_EQ(v, 0.0f);
  // Equal values: every quantile between them is that value.
  const std::vector<float> same{7.0f, 7.0f, 7.0f};
  const std::vector<float> w3{0.5f, 1.0f, 1.5f};
  for (float v : weightedquantiles(same, w3, 3, true)) EXPECT_EQ(v, 7.0f);
}

TEST(SandorQuantiles, SortKeepsItsOwnOrderOfTies) {
  // Gaps 3 and 1 leave the tied years as 4, 2, 6 and 1, 5, 3, 7 (a stable
  // sort would give 2, 4, 6 and 1, 3, 5, 7), and their weights are added in
  // that order.
  std::vector<float> a{2.0f, 1.0f, 2.0f, 1.0f, 2.0f, 1.0f, 2.0f};
  std::vector<int32_t> b{1, 2, 3, 4, 5, 6, 7};
  sorttwo(a, b, 7);
  EXPECT_EQ(a, (std::vector<float>{1, 1, 1, 2, 2, 2, 2}));
  const auto& ref = quantilecases::cases();
  const auto it = std::find_if(ref.begin(), ref.end(), [](const auto& c) {
    return std::string(c.name) == "ties decide the weights";
  });
  ASSERT_NE(it, ref.end());
  EXPECT_EQ(b, (std::vector<int32_t>{4, 2, 6, 1, 5, 3, 7}));
  EXPECT_EQ(b, it->order);
  // Only the first n elements are sorted.
  std::vector<float> part{3.0f, 2.0f, 1.0f, 0.0f};
  std::vector<int32_t> pb{1, 2, 3, 4};
  sorttwo(part, pb, 3);
  EXPECT_EQ(part, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(pb, (std::vector<int32_t>{3, 2, 1, 4}));
}

// The gapped insertion sort as written first, exchange by exchange: the
// order that sorttwo must leave, ties and all.
void gappedsort(std::vector<float>& a, std::vector<int32_t>& b, int32_t n) {
  for (int32_t g = n / 2; g > 0; g /= 2) {
    for (int32_t i = 0; i < n - g; ++i) {
      int32_t j = i;
      int32_t k = i + g;
      while (j >= 0 && a[static_cast<std::size_t>(j)] > a[static_cast<std::size_t>(k)]) {
        std::swap(a[static_cast<std::size_t>(j)], a[static_cast<std::size_t>(k)]);
        std::swap(b[static_cast<std::size_t>(j)], b[static_cast<std::size_t>(k)]);
        k = j;
        j = j - g;
      }
    }
  }
}

TEST(SandorQuantiles, SortLeavesTheGappedSortsOrder) {
  // Random values with and without ties (drawn from a few values, or
  // rounded, or with 0 and -0 among them, or in order already but for at
  // most one pair), NaN, infinities and every count up to beyond the quick
  // sort's limit: the same values, bit for bit, and the same companions in
  // the same places.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::mt19937 rng(1931);
  std::uniform_real_distribution<float> wide(-1000.0f, 1000.0f);
  std::uniform_int_distribution<int> few(0, 3);
  std::uniform_int_distribution<int> kind(0, 7);
  int tied = 0;
  for (int trial = 0; trial < 6000; ++trial) {
    const int32_t n = trial % 140;
    const int k = kind(rng);
    std::vector<float> a(static_cast<std::size_t>(n) + 3, 5.0f);
    for (int32_t i = 0; i < n; ++i) {
      float& v = a[static_cast<std::size_t>(i)];
      switch (k) {
        case 0: v = static_cast<float>(few(rng)); break;
        case 1: v = std::round(wide(rng) / 50.0f); break;
        case 2: v = few(rng) == 0 ? (few(rng) < 2 ? 0.0f : -0.0f) : wide(rng); break;
        case 3: v = few(rng) == 0 && trial % 7 == 0 ? nan : wide(rng); break;
        case 4: v = few(rng) == 0 ? (few(rng) < 2 ? inf : -inf) : wide(rng) * 1e30f; break;
        case 7: v = std::round(wide(rng) / 200.0f); break;
        default: v = wide(rng); break;
      }
    }
    if (k == 7) {
      std::sort(a.begin(), a.begin() + n);
      if (n > 2 && trial % 2 == 0) std::swap(a[static_cast<std::size_t>(trial % (n - 1))], a[static_cast<std::size_t>(n - 1)]);
    }
    std::vector<int32_t> b(a.size());
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<int32_t>(i + 1);
    std::vector<float> ea = a;
    std::vector<int32_t> eb = b;
    gappedsort(ea, eb, n);
    sorttwo(a, b, n);
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(ea[i])) << "trial " << trial << " at " << i;
    }
    ASSERT_EQ(b, eb) << "trial " << trial;
    for (int32_t i = 1; i < n; ++i) tied += a[static_cast<std::size_t>(i)] == a[static_cast<std::size_t>(i - 1)];
  }
  EXPECT_GT(tied, 10000);
}

TEST(SandorQuantiles, ReferenceTableBitForBit) {
  const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
  for (const auto& c : quantilecases::cases()) {
    SCOPED_TRACE(c.name);
    // The years with a value, sorted; then their weights in that order.
    const auto all = static_cast<int32_t>(c.values.size());
    std::vector<float> x(c.values.size());
    std::vector<int32_t> y(c.values.size());
    const int32_t n = sandr_subs::presentyears(c.values, all, x, y);
    ASSERT_EQ(static_cast<std::size_t>(n), c.order.size());
    sorttwo(x, y, n);
    x.resize(static_cast<std::size_t>(n));
    y.resize(static_cast<std::size_t>(n));
    ASSERT_EQ(y, c.order);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(bits(x[static_cast<std::size_t>(i)]), bits(c.sorted[static_cast<std::size_t>(i)]));
    std::vector<float> w;
    for (int32_t k : y) w.push_back(c.weights[static_cast<std::size_t>(k - 1)]);
    const auto q = weightedquantiles(x, w, n, c.keepnegative, c.floor);
    for (std::size_t i = 0; i < 9; ++i) {
      EXPECT_EQ(bits(q[i]), bits(c.quantiles[i])) << "quantile " << i << ": " << q[i] << " vs " << c.quantiles[i];
    }
  }
  EXPECT_GE(quantilecases::cases().size(), 70u);
}

TEST(SandorQuantiles, MissingYearsAreLeftOut) {
  // The worked example with a fourth year that has no value (and a large
  // weight): the same quantiles, as if the year were not in the list.
  const std::vector<float> values{10.0f, sandr_subs::missingvalue, 20.0f, 30.0f};
  std::vector<float> x(4);
  std::vector<int32_t> y(4);
  const int32_t n = sandr_subs::presentyears(values, 4, x, y);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(y, (std::vector<int32_t>{1, 3, 4, 0}));
  sorttwo(x, y, n);
  const std::vector<float> w{0.5f, 1.0f, 1.5f};
  EXPECT_EQ(row(weightedquantiles(x, w, n, false)),
            "    3.00    6.00   11.00   14.00   20.00   24.00   26.00   28.00   29.00");
  // Anything not above -9998 is missing, NaN included.
  const std::vector<float> odd{-9998.0f, std::numeric_limits<float>::quiet_NaN(), -99999.0f, -9997.9f};
  EXPECT_EQ(sandr_subs::presentyears(odd, 4, x, y), 1);
  EXPECT_EQ(x[0], -9997.9f);
  EXPECT_EQ(y[0], 4);
  // No year left: every quantile is the missing marker, never clipped to 0.
  for (bool keep : {true, false}) {
    for (float v : weightedquantiles(x, w, 0, keep)) EXPECT_EQ(v, sandr_subs::missingvalue);
    for (float v : weightedquantiles(x, w, 0, keep, 1e-6f)) EXPECT_EQ(v, sandr_subs::missingvalue);
  }
}

}  // namespace
