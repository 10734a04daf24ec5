// Rows of eight-column real fields as Brevik's diagnostic files write them
// (append_each): 90 daily values of a variable, one per scenario year, some
// missing. /3, /2, /0: F8.3, F8.2, F8.0. Values of the size the files hold
// (mostly below 1000, a few above), drawn once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "basin/fixedformat.h"

namespace {

// Rows of 90 values: 4096 rows, so that no row is learnt by the predictors.
std::vector<float> values() {
  std::mt19937 rng(56);
  std::uniform_real_distribution<float> small(-40.0f, 400.0f);
  std::uniform_real_distribution<float> large(1000.0f, 9000.0f);
  std::uniform_int_distribution<int> pick(0, 99);
  std::vector<float> v(90 * 4096);
  for (float& x : v) {
    const int k = pick(rng);
    x = k < 3 ? -999.999f : k < 8 ? large(rng) : small(rng);
  }
  return v;
}

void BM_FixedRow90(benchmark::State& st) {
  static const std::vector<float> v = values();
  const basin::ff::Format f3("(F8.3)");
  const basin::ff::Format f2("(F8.2)");
  const basin::ff::Format f0("(F8.0)");
  const basin::ff::Format& f = st.range(0) == 3 ? f3 : st.range(0) == 2 ? f2 : f0;
  const auto shown = [](float x) { return x > -999.998f && x < 9999.999f; };
  std::string out;
  std::size_t row = 0;
  for (auto _ : st) {
    out.clear();
    f.append_each(out, std::span<const float>(v.data() + row * 90, 90), shown, "    ----");
    benchmark::DoNotOptimize(out.data());
    row = (row + 1) % 4096;
  }
  st.SetItemsProcessed(st.iterations() * 90);
}

}  // namespace

BENCHMARK(BM_FixedRow90)->Arg(3)->Arg(2)->Arg(0);
BENCHMARK_MAIN();
