// What the plots and the level mode of the outlooks take from outside the
// system: the record monthly limits of every outlook variable and the
// lake-level files, worked out from the lake's synthetic history.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "basin/fcstutil.h"
#include "basin/vorneutil.h"
#include "demo/demotree.h"
#include "tarv/common/viewtype.h"
#include "testsupport/dates.h"
#include "testsupport/outlookfiles.h"
#include "testsupport/plotfiles.h"

namespace demo {

namespace fs = std::filesystem;
using tarv::TDataType;

namespace {

// Net basin supply of a day in millimetres over the lake: runoff spread
// over the lake, over-lake precipitation, less evaporation.
double nbsmm(const LakeInfo& lake, const History& h, std::size_t i) {
  const auto n = static_cast<std::size_t>(lake.number);
  const double ratio = fcstutil::digitlandarea[n] / fcstutil::digitlakearea[n];
  return 10.0 * h.run[i][0] * ratio + h.lakeprecip[i] - 10.0 * h.evap[i][0];
}

// The levels and flows of a day: outflow rising with the level, the total
// basin supply the day's net basin supply as a flow (the file holds a
// hundred times it).
testsupport::LftDay lftday(const LakeInfo& lake, const History& h, std::size_t i, double level) {
  const double area = fcstutil::digitlakearea[static_cast<std::size_t>(lake.number)];
  const double supply = area * nbsmm(lake, h, i) / 1000.0 / 86400.0;
  testsupport::LftDay d;
  d.level = static_cast<float>(level);
  d.inflow = lake.inflow;
  d.outflow = static_cast<float>(std::max(lake.outflow + 900.0 * (level - lake.level), 0.0));
  d.fourth = static_cast<float>(std::round(supply * 100.0));
  return d;
}

// The daily value of a data type in the units of the outlook tables (the
// water balance in millimetres over the lake); nothing for a type the lake
// has no such value of.
std::function<double(std::size_t)> dailyvalue(TDataType t, const LakeInfo& lake, const History& h,
                                              const LakeInfo& levels, const History& lh) {
  const auto n = static_cast<std::size_t>(lake.number);
  const double ratio = fcstutil::digitlandarea[n] / fcstutil::digitlakearea[n];
  const auto evap = [&h](std::size_t c) { return [&h, c](std::size_t i) { return static_cast<double>(h.evap[i][c]); }; };
  const auto run = [&h](std::size_t c) { return [&h, c](std::size_t i) { return static_cast<double>(h.run[i][c]); }; };
  // The sum of columns first..last of a day's row.
  const auto total = [](const auto& rows, std::size_t first, std::size_t last) {
    return [&rows, first, last](std::size_t i) {
      double v = 0.0;
      for (std::size_t c = first; c <= last; ++c) v += rows[i][c];
      return v;
    };
  };
  switch (t) {
    case TDataType::runoff_lake: return [&h, ratio](std::size_t i) { return 10.0 * h.run[i][0] * ratio; };
    case TDataType::precip_nbs: return [&h](std::size_t i) { return static_cast<double>(h.lakeprecip[i]); };
    case TDataType::evaporation: return [&h](std::size_t i) { return 10.0 * h.evap[i][0]; };
    case TDataType::nbs: return [&lake, &h](std::size_t i) { return nbsmm(lake, h, i); };
    case TDataType::watertemp: return evap(1);
    case TDataType::landairtemp: return [&h](std::size_t i) { return (h.land[i][0] + h.land[i][1]) / 2.0; };
    case TDataType::lakeairtemp: return evap(2);
    case TDataType::vaporpressure: return evap(3);
    case TDataType::windspeed: return evap(4);
    case TDataType::cloudcover: return [&h](std::size_t i) { return 100.0 * h.evap[i][5]; };
    case TDataType::shortwave: return evap(6);
    case TDataType::reflected: return evap(7);
    case TDataType::longwave: return evap(8);
    case TDataType::latent: return evap(9);
    case TDataType::sensible: return evap(10);
    case TDataType::surfaceflux: return total(h.evap, 6, 11);
    case TDataType::icetemp: return evap(12);
    case TDataType::icearea: return [&h](std::size_t i) { return 100.0 * h.evap[i][13]; };
    case TDataType::lakeheat: return evap(14);
    case TDataType::soilmoisture: return [&h](std::size_t i) { return static_cast<double>(h.run[i][1]) + h.run[i][2]; };
    case TDataType::groundwater: return run(3);
    case TDataType::srfcmoist: return run(4);
    case TDataType::snowpack: return run(5);
    case TDataType::totalmoisture: return total(h.run, 1, 5);
    case TDataType::meanlevel:
    case TDataType::eomlevel: return [&lh](std::size_t i) { return static_cast<double>(lh.level[i]); };
    case TDataType::inflow:
      return [&levels, &lh](std::size_t i) { return static_cast<double>(lftday(levels, lh, i, lh.level[i]).inflow); };
    case TDataType::outflow:
      return [&levels, &lh](std::size_t i) { return static_cast<double>(lftday(levels, lh, i, lh.level[i]).outflow); };
    case TDataType::totalsupply:
      return [&levels, &lh](std::size_t i) { return lftday(levels, lh, i, lh.level[i]).fourth / 100.0; };
    default: return {};
  }
}

}  // namespace

void writeplotinputs(const fs::path& dir, const fs::path& levelsdir, const LakeInfo& lake, const Settings& s,
                     const History& h, int32_t recordend, int32_t fcstfirst, int32_t fcstlast) {
  const LakeInfo& levels = levellake(lake);
  const History lh = &levels == &lake ? History{} : history(levels, s);
  const History& lhist = &levels == &lake ? h : lh;
  const std::string levelcode(levels.code);

  // Record monthly limits over the whole months of the long-term record.
  std::vector<testsupport::LimitsBlock> blocks;
  for (int k = 0; k < tarv::NumDataTypes; ++k) {
    const auto t = static_cast<TDataType>(k);
    const std::string label = tarv::OtlkFileTypeString(t);
    const auto value = dailyvalue(t, lake, h, levels, lhist);
    if (label == "unknown" || !value) continue;
    const std::string how = tarv::HowToAccumulate(t);
    std::array<double, 12> hi, lo, sum{};
    std::array<int, 12> count{};
    hi.fill(-std::numeric_limits<double>::infinity());
    lo.fill(std::numeric_limits<double>::infinity());
    double total = 0.0;
    int days = 0;
    for (int32_t seq = h.first; seq <= recordend; ++seq) {
      const double v = value(h.index(seq));
      total += v;
      ++days;
      const testsupport::Dmy d = testsupport::dmyof(seq);
      if (!vorneutil::islastdayofmonth(d.day, d.month, d.year)) continue;
      const double monthly = how == "Total" ? total : how == "Mean" ? total / days : v;
      const auto m = static_cast<std::size_t>(d.month - 1);
      hi[m] = std::max(hi[m], monthly);
      lo[m] = std::min(lo[m], monthly);
      sum[m] += monthly;
      ++count[m];
      total = 0.0;
      days = 0;
    }
    testsupport::LimitsBlock b;
    b.label = label;
    testsupport::LimitsRow mx{"MAX ", {}}, mn{"MIN ", {}}, mean{"MEAN", {}};
    for (std::size_t m = 0; m < 12; ++m) {
      if (count[m] == 0) continue;
      mx.values[m] = static_cast<float>(hi[m]);
      mn.values[m] = static_cast<float>(lo[m]);
      mean.values[m] = static_cast<float>(sum[m] / count[m]);
    }
    b.rows = {mx, mn, mean};
    blocks.push_back(std::move(b));
  }
  testsupport::writelimits(dir / ("LIMITS." + std::string(lake.code)), blocks,
                           "Record monthly limits of " + std::string(fcstutil::fulllakename13[static_cast<std::size_t>(lake.number)]));

  // The level lake's history of the last ten years, to the day before the
  // forecast start.
  const int32_t histfirst = std::max(lhist.first, testsupport::seq(1, 1, testsupport::dmyof(fcstfirst).year - 10));
  std::vector<testsupport::LftDay> days;
  for (int32_t seq = histfirst; seq < fcstfirst; ++seq) {
    const std::size_t i = lhist.index(seq);
    days.push_back(lftday(levels, lhist, i, lhist.level[i]));
  }
  testsupport::writelftfile(levelsdir / fcstutil::lfthistoryfile(levelcode), histfirst, fcstfirst - 1, days);

  // Every scenario year: its changes of level from the level of the day
  // before the forecast start, its flows and supplies.
  const double now = lhist.level[lhist.index(fcstfirst - 1)];
  for (int32_t y : s.scenarioyears()) {
    const testsupport::Dmy f = testsupport::dmyof(fcstfirst);
    const int32_t start = testsupport::seq(f.day, f.month, y);
    const double then = lhist.level[lhist.index(start - 1)];
    days.clear();
    for (int32_t k = 0; k <= fcstlast - fcstfirst; ++k) {
      const std::size_t i = lhist.index(start + k);
      days.push_back(lftday(levels, lhist, i, now + (lhist.level[i] - then)));
    }
    testsupport::writelftfile(levelsdir / fcstutil::lftyearfile(levelcode, std::to_string(y)), fcstfirst, fcstlast,
                              days);
  }
}

}  // namespace demo
