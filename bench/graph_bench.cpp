// One monthly outlook graph of the plot page built from its data (history,
// outlook quantiles, record limits): axes, series, annotations and the
// legend's placement, whose search grows with the square of the history
// periods. The history lengths are the configuration's default (18), ten
// years, and the most it accepts (MaxPlotHistVals).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tarv/plots/graphframe.h"
#include "testsupport/dates.h"

namespace {

// A slot of plot data: nh monthly history values that rise and fall over
// the years, 24 outlook months of nine quantile rows, record limits.
void fillslot(tarv::TPlotData& data, int nh) {
  data.AllocateSlot(0);
  data.HData[0].SetSize(nh);
  for (int i = 0; i < nh; ++i) {
    data.HData[0].Put(i, static_cast<float>(50.0 + 40.0 * std::sin(i * 0.52) + (i % 7)));
  }
  data.OData[0].SetSize(9, 24);
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 24; ++c) data.OData[0].Put(r, c, static_cast<float>(30 + 6 * r + (c % 12)));
  }
  const int pct[9] = {5, 10, 20, 30, 50, 70, 80, 90, 95};
  data.OtlkProbValues.SetSize(9);
  for (int i = 0; i < 9; ++i) data.OtlkProbValues.Put(i, pct[i]);
  data.NumOtlkProbValues = 9;
  data.RecMax[0].Fill(120.0f);
  data.RecMin[0].Fill(-5.0f);
  data.RecAvg[0].Fill(55.0f);
}

using testsupport::seq;

void BM_MonthlyGraph(benchmark::State& st) {
  const int nh = static_cast<int>(st.range(0));
  tarv::TPlotData data;
  fillslot(data, nh);
  // The forecast starts on 1 June 2020; the history ends the month before.
  const int32_t otlk = seq(1, 6, 2020);
  const int first = 2020 * 12 + 5 - nh;  // months since year 0, January 0
  const int32_t hist = seq(1, first % 12 + 1, first / 12);
  for (auto _ : st) {
    tarv::TGFrame g("/nowhere/", [](const std::string&, std::string&) { return false; });
    g.MakePlot(data, tarv::TDataType::runoff_lake, tarv::TDataInterval::monthly, 0, "SUP", hist, otlk,
               seq(31, 5, 2022));
    if (g.NumHistPoints != nh) st.SkipWithError("history periods not as asked");
    benchmark::DoNotOptimize(g.Graph);
  }
}

}  // namespace

BENCHMARK(BM_MonthlyGraph)->Arg(18)->Arg(120)->Arg(tarv::MaxPlotHistVals)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
