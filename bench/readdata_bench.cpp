// Reading 100 years of one runoff summary file, with and without
// climatological filling of its missing values.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "basin/errorprocess.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"
#include "testsupport/datafiles.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"

namespace {

constexpr int32_t first = 730426;           // 1/1/2000
constexpr int32_t days = readdata::maxdays;  // 100 years

// One summary file with a missing value in every column about one day in
// five, aged so that the filling buffer may be kept between reads.
struct Lake {
  testsupport::TempDir dir{false};
  Lake() {
    const auto raw = testsupport::rawseries(days, 6, [](int32_t d, int c) {
      return (d * 7 + c * 3) % 5 == 0 ? -999 : (d * 13 + c) % 900;
    });
    testsupport::writeintfile(dir / "SUP01.SUM", basin::datafiles::Kind::sum, first, raw);
    std::filesystem::last_write_time(dir / "SUP01.SUM",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
};

void readrun(benchmark::State& st, bool fill) {
  static Lake lake;
  testsupport::resetcore();
  readdata::state.rd_fillrunmissing = fill;
  std::vector<float> cells(static_cast<std::size_t>(days) * 6);
  for (auto _ : st) {
    readdata::readrun3(first, first + days - 1, readdata::Table(cells, 6), "SUP", 1, lake.dir.dir());
    if (errorprocess::failed()) st.SkipWithError("read failed");
    benchmark::DoNotOptimize(cells.data());
  }
  st.SetItemsProcessed(st.iterations() * days);
  testsupport::resetcore();
}

void BM_ReadRun100YearsNoFilling(benchmark::State& st) { readrun(st, false); }
void BM_ReadRun100YearsFilling(benchmark::State& st) { readrun(st, true); }

}  // namespace

BENCHMARK(BM_ReadRun100YearsNoFilling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRun100YearsFilling)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
