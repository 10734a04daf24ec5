// The whole forecast chain of one lake through Kelvad2's exported entry
// points: 90 scenario years, a 5-year forecast (1826 days), 22 land
// subbasins; the evaporation pass, ecsqfpos_ and elmpout2_, the runoff pass,
// csqfposr_ and lumpout2_, with the chain harness standing in for the
// workbench and the outside models.
//
// The benchmark's time is the time spent inside Kelvad2's entry points for
// one whole chain; the counters give it per scenario year
// (kelvad2_ms_per_year) and, for comparison, the whole chain with the
// stand-ins writing their model outputs (chain_ms_per_year). Building the
// lake tree is not timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "kelvad2.h"
#include "testsupport/chain.h"
#include "testsupport/kelvad2entries.h"

namespace {

constexpr int32_t nyears = 90;

using Clock = std::chrono::steady_clock;

testsupport::ChainSpec benchspec() {
  testsupport::ChainSpec s;
  s.years.clear();
  for (int32_t y = 1920; y < 1920 + nyears; ++y) s.years.push_back(y);
  s.fcststart = {1, 6, 2020};
  s.fcstmonths = 60;
  s.plotstart = {1, 1, 2020};
  // Evaporation of a few millimetres a day, so that the monthly tables stay
  // within their fields.
  s.evapvalue = [](int32_t year, int32_t, int c) {
    return 0.25f + 0.5f * static_cast<float>(c) + static_cast<float>(year % 100) / 1000.0f;
  };
  return s;
}

bool isentrypoint(const std::string& name) {
  for (const char* e : {"datename_", "cpffsrom_", "elmpout1_", "ecsqfpos_", "elmpout2_", "lumpout1_", "csqfposr_",
                        "lumpout2_"}) {
    if (name == e) return true;
  }
  return false;
}

void BM_WholeChainOfOneLake(benchmark::State& st) {
  double inside = 0.0, whole = 0.0;
  for (auto _ : st) {
    testsupport::Chain chain(benchspec(), testsupport::kelvad2entries());
    chain.writechaininputs();
    double kelvad2 = 0.0;
    for (auto* list : {&chain.evapyear, &chain.evapend, &chain.runoffyear, &chain.runoffend}) {
      for (auto& step : *list) {
        if (!isentrypoint(step.name)) continue;
        step.run = [inner = step.run, &kelvad2] {
          const auto t0 = Clock::now();
          const int32_t status = inner();
          kelvad2 += std::chrono::duration<double>(Clock::now() - t0).count();
          return status;
        };
      }
    }
    const auto t0 = Clock::now();
    const bool ok = chain.run();
    const double total = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!ok) {
      st.SkipWithError(chain.stopped().c_str());
      break;
    }
    st.SetIterationTime(kelvad2);
    inside += kelvad2;
    whole += total;
  }
  const double runs = static_cast<double>(st.iterations()) * nyears;
  if (runs > 0) {
    st.counters["kelvad2_ms_per_year"] = 1000.0 * inside / runs;
    st.counters["chain_ms_per_year"] = 1000.0 * whole / runs;
  }
}

}  // namespace

BENCHMARK(BM_WholeChainOfOneLake)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
