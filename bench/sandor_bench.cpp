// Sandor's daily table at the limits: 4392 forecast days, 29 variables (level
// mode), 90 scenario years: reading every year's files, aggregating, sorting
// and writing OTLKDALY.MXD and OTLKDALY.INT. Beside it, the floors: reading
// the same year files and writing as many bytes with plain buffered I/O,
// the bytes alone and with the tables' file operations (see below).
// And the weighted quantiles of 90 years alone. The lake is made in a new
// directory under GLF_BENCH_DIR (default /tmp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "basin/errorprocess.h"
#include "outlook/sandor_main.h"
#include "outlook/sandr_subs.h"
#include "testsupport/messages.h"
#include "testsupport/outlookfiles.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Where the lake goes: GLF_BENCH_DIR, or /tmp.
std::filesystem::path benchdir() {
  const char* d = std::getenv("GLF_BENCH_DIR");
  return d && *d ? d : "/tmp";
}

// 23 December 1999 for 144 months: to 31 December 2011, 4392 days.
struct Lake {
  testsupport::TempDir top{false, benchdir()};
  fs::path dir;
  Lake() {
    testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
    spec.fcststart = {23, 12, 1999};
    spec.fcstmonths = 144;
    spec.levelfiles = true;
    spec.years.clear();
    for (int32_t y = 1900; y < 1990; ++y) spec.years.push_back(y);
    testsupport::writeoutlooklake(top.path(), spec);
    dir = top.path() / spec.lake;
  }
};

Lake& lake() {
  static Lake l;
  return l;
}

// The current directory for the lifetime of the object.
struct Enter {
  fs::path saved = fs::current_path();
  explicit Enter(const fs::path& p) { fs::current_path(p); }
  ~Enter() { fs::current_path(saved); }
};

void quiet(std::string_view) {}

void BM_SandorDailyTable(benchmark::State& st) {
  Lake& l = lake();
  Enter here(l.dir);
  testsupport::resetcore();
  errorprocess::setsink(&quiet);
  const std::vector<std::string> options{"DAY", "LEVEL", "", "STC", "QUIET"};
  // Every timed run replaces tables of an earlier one, as a forecaster's
  // runs do.
  if (!fs::exists(l.dir / "OTLKDALY.INT")) {
    int32_t errflag = 0;
    sandor_main::do_sandor(errflag, 0, options);
  }
  for (auto _ : st) {
    int32_t errflag = 0;
    sandor_main::do_sandor(errflag, 0, options);
    if (errflag != 0) st.SkipWithError("sandor failed");
  }
  const auto bytes = fs::file_size(l.dir / "OTLKDALY.MXD") + fs::file_size(l.dir / "OTLKDALY.INT");
  st.counters["written_MB"] = static_cast<double>(bytes) / 1.0e6;
  testsupport::resetcore();
}

// Reads every scenario year's files whole and writes as many bytes as the
// two tables hold, 1 MB at a time: with argument 0 into one file written
// over, with 1 as the tables are put in place (each table's bytes into a
// new file, renamed over the previous one: the floor with the same file
// operations, which a disk file system makes cost more).
void BM_SandorDailyFloor(benchmark::State& st) {
  Lake& l = lake();
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(l.dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() == 14 && name.ends_with(".INT") &&
        (name.starts_with("DLYTBL") || name.starts_with("ESTOTL") || name.starts_with("STOOTL") ||
         name.starts_with("LFTSTC"))) {
      inputs.push_back(e.path());
    }
  }
  if (!fs::exists(l.dir / "OTLKDALY.INT")) {
    Enter here(l.dir);
    testsupport::resetcore();
    errorprocess::setsink(&quiet);
    int32_t errflag = 0;
    sandor_main::do_sandor(errflag, 0, std::vector<std::string>{"DAY", "LEVEL", "", "STC", "QUIET"});
    testsupport::resetcore();
  }
  const bool replacing = st.range(0) == 1;
  // The files written and how many bytes each.
  std::vector<std::pair<fs::path, std::uintmax_t>> outputs;
  if (replacing) {
    for (const char* ext : {"MXD", "INT"}) {
      outputs.emplace_back(l.top.path() / (std::string("floor.") + ext), fs::file_size(l.dir / ("OTLKDALY." + std::string(ext))));
    }
  } else {
    outputs.emplace_back(l.top.path() / "floor.out",
                         fs::file_size(l.dir / "OTLKDALY.MXD") + fs::file_size(l.dir / "OTLKDALY.INT"));
  }
  std::vector<char> buffer;
  const std::vector<char> chunk(1 << 20, 'x');
  const auto write = [&](const fs::path& p, std::uintmax_t bytes) {
    std::FILE* o = std::fopen(p.c_str(), "wb");
    for (std::uintmax_t left = bytes; o && left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, chunk.size()));
      std::fwrite(chunk.data(), 1, n, o);
      left -= n;
    }
    if (o) std::fclose(o);
  };
  // Every timed run writes over an earlier one's files, as the table's runs do.
  for (const auto& [p, bytes] : outputs) {
    if (!fs::exists(p)) write(p, bytes);
  }
  for (auto _ : st) {
    for (const fs::path& p : inputs) {
      std::FILE* f = std::fopen(p.c_str(), "rb");
      buffer.resize(fs::file_size(p));
      if (!f || std::fread(buffer.data(), 1, buffer.size(), f) != buffer.size()) st.SkipWithError("read");
      if (f) std::fclose(f);
      benchmark::DoNotOptimize(buffer.data());
    }
    for (const auto& [p, bytes] : outputs) {
      if (replacing) {
        fs::path fresh = p;
        fresh += ".new";
        write(fresh, bytes);
        std::rename(fresh.c_str(), p.c_str());
      } else {
        write(p, bytes);
      }
    }
  }
  for (const auto& [p, bytes] : outputs) fs::remove(p);
}

void BM_WeightedQuantiles90Years(benchmark::State& st) {
  std::mt19937 rng(4392);
  std::uniform_real_distribution<float> value(-10.0f, 100.0f);
  std::uniform_real_distribution<float> weight(0.0f, 2.0f);
  std::vector<float> x0(90), w(90);
  for (auto& v : x0) v = value(rng);
  for (auto& v : w) v = weight(rng);
  std::vector<float> x(90);
  std::vector<int32_t> y(90);
  std::vector<float> ws(90);
  for (auto _ : st) {
    x = x0;
    for (int32_t i = 0; i < 90; ++i) y[static_cast<std::size_t>(i)] = i + 1;
    sandr_subs::sorttwo(x, y, 90);
    for (std::size_t i = 0; i < 90; ++i) ws[i] = w[static_cast<std::size_t>(y[i] - 1)];
    benchmark::DoNotOptimize(sandr_subs::weightedquantiles(x, ws, 90, false));
  }
}

// The sort alone, of 90 values with ties (every value one of 30 steps, as
// rounded data are) and without.
void BM_Sort90Years(benchmark::State& st) {
  const bool ties = st.range(0) != 0;
  std::mt19937 rng(90);
  std::uniform_real_distribution<float> value(-10.0f, 100.0f);
  std::uniform_int_distribution<int> step(0, 29);
  // More columns than the branch predictor can learn.
  std::vector<std::vector<float>> columns(4096, std::vector<float>(90));
  for (auto& c : columns) {
    for (auto& v : c) v = ties ? static_cast<float>(step(rng)) * 0.25f : value(rng);
  }
  std::vector<float> x(90);
  std::vector<int32_t> y(90);
  std::size_t k = 0;
  for (auto _ : st) {
    x = columns[k++ % columns.size()];
    for (int32_t i = 0; i < 90; ++i) y[static_cast<std::size_t>(i)] = i + 1;
    sandr_subs::sorttwo(x, y, 90);
    benchmark::DoNotOptimize(y.data());
  }
}

}  // namespace

// The table and its floors (/0: the bytes alone, /1: the bytes with the
// tables' file operations, the one to compare with): three runs a
// repetition, five repetitions; the fastest repetition ("_min") is the
// figure to compare, as the machine's other work only ever slows a
// repetition down.
double fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }
BENCHMARK(BM_SandorDailyTable)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SandorDailyFloor)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WeightedQuantiles90Years);
BENCHMARK(BM_Sort90Years)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
