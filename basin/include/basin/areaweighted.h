// Area-weighted means of several subbasins' daily values: the lumping of the
// lake-wide readers and of Kelvad2's land meteorology.
//
// For each day and value the sum of the subbasins' contributions (a value
// weighted by its subbasin's area, in the caller's arithmetic) and the sum
// of the areas of the subbasins that counted; a subbasin counts on a day
// only where the caller says so. The sums are single precision and added
// in subbasin order, so a mean depends on that order as the formats
// describe it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace basin {

template <std::size_t N>
class AreaWeighted {
 public:
  // Days 0..days-1, every sum 0.
  void start(std::size_t days) {
    days_ = days;
    sum_.assign(days * N, 0.0f);
    area_.assign(days * N, 0.0f);
  }

  // One subbasin of the given area: contribution(d, c, area) is the
  // weighted value c of day d, or nothing when the subbasin does not count
  // on that day for that value.
  template <class Contribution>
  void add(float area, Contribution&& contribution) {
    for (std::size_t d = 0; d < days_; ++d) {
      for (std::size_t c = 0; c < N; ++c) {
        if (const std::optional<float> x = contribution(d, c, area)) {
          sum_[d * N + c] += *x;
          area_[d * N + c] += area;
        }
      }
    }
  }

  // One subbasin that counts on a day with all its values or with none:
  // counts(d) tells which, value(d, c, area) is its weighted value c. The
  // sums add gives for the same contributions, without a test per value: a
  // day that does not count adds 0, which leaves every sum as it is (a sum
  // that starts at 0 is never -0).
  template <class Counts, class Value>
  void addwhole(float area, Counts&& counts, Value&& value) {
    for (std::size_t d = 0; d < days_; ++d) {
      const bool on = counts(d);
      for (std::size_t c = 0; c < N; ++c) {
        const float x = value(d, c, area);
        sum_[d * N + c] += on ? x : 0.0f;
        area_[d * N + c] += on ? area : 0.0f;
      }
    }
  }

  std::size_t days() const { return days_; }
  float sum(std::size_t d, std::size_t c) const { return sum_[d * N + c]; }
  float area(std::size_t d, std::size_t c) const { return area_[d * N + c]; }
  // The mean of value c on day d where the areas that counted sum to more
  // than least; none otherwise.
  float mean(std::size_t d, std::size_t c, float least, float none) const {
    return area(d, c) > least ? sum(d, c) / area(d, c) : none;
  }

 private:
  std::size_t days_ = 0;
  std::vector<float> sum_;
  std::vector<float> area_;
};

}  // namespace basin
