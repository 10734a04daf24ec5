// The lakes of the demo and their synthetic daily history: a seeded weather
// generator (seasonal air temperature with persistent anomalies and winter
// thaws, intermittent precipitation), a small snow, soil-moisture and
// groundwater model for the runoff summary (outside/snowsoil.h, the model
// the runoff model's stand-in runs: a slow and a quicker groundwater store,
// so that winter baseflow carries the wetness of the autumn before it), and a mixed-layer lake model for the evaporation
// model's outputs (surface temperature lagging the air, ice, heat fluxes).
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>

#include "basin/fcstutil.h"
#include "basin/vorneutil.h"
#include "demo/demotree.h"
#include "outside/snowsoil.h"
#include "testsupport/dates.h"

namespace demo {

namespace {

// splitmix64: the same numbers on every platform for a seed.
class Random {
 public:
  explicit Random(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double normal() {
    const double u1 = 1.0 - uniform();
    const double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  }

 private:
  uint64_t s_;
};

// Saturation vapour pressure over water (mb).
double satvap(double t) { return 6.11 * std::pow(10.0, 7.5 * t / (237.3 + t)); }

// cos of the annual cycle with its maximum on day of year peak.
double annual(int32_t doy, double peak) {
  return std::cos(2.0 * std::numbers::pi * (doy - peak) / 365.25);
}

}  // namespace

const std::array<LakeInfo, 8>& lakes() {
  // Air temperatures and precipitation roughly those of the basins; mixing
  // rates give the deep lakes their slow, late summer warming.
  static const std::array<LakeInfo, 8> table{{
      {1, "SUP", "SUPERIOR", true, 2.5f, 14.5f, 2.15f, 0.025f, "SUP", 183.40f, 150.0f, 2100.0f},
      {2, "MIC", "MICHIGAN", true, 7.0f, 13.5f, 2.35f, 0.035f, "", 176.40f, 0.0f, 0.0f},
      {3, "HUR", "HURON", true, 6.0f, 13.5f, 2.30f, 0.035f, "", 176.40f, 0.0f, 0.0f},
      {4, "GEO", "GEORGIAN", true, 5.0f, 14.0f, 2.55f, 0.050f, "", 176.40f, 0.0f, 0.0f},
      {5, "STC", "STCLAIR", true, 9.0f, 13.0f, 2.30f, 0.120f, "STC", 175.00f, 5200.0f, 5250.0f},
      {6, "ERI", "ERIE", true, 9.5f, 12.5f, 2.50f, 0.070f, "ERI", 174.30f, 5250.0f, 5800.0f},
      {7, "ONT", "ONTARIO", true, 8.0f, 13.0f, 2.40f, 0.040f, "ONT", 74.80f, 5800.0f, 7000.0f},
      {8, "MHU", "MHU", false, 6.5f, 13.5f, 2.30f, 0.035f, "MHU", 176.40f, 2250.0f, 5200.0f},
  }};
  return table;
}

const LakeInfo& levellake(const LakeInfo& lake) {
  return lake.levelcode.empty() ? *findlake("MHU") : lake;
}

const LakeInfo* findlake(std::string_view code) {
  for (const auto& l : lakes()) {
    if (l.code == code) return &l;
  }
  return nullptr;
}

std::vector<std::string> Settings::lakecodes() const {
  if (!lakes.empty()) return lakes;
  std::vector<std::string> all;
  for (const auto& l : demo::lakes()) all.emplace_back(l.code);
  return all;
}

std::vector<int32_t> Settings::scenarioyears() const {
  // A scenario period, and 40 days after it, inside the long-term record.
  const int32_t recordend = testsupport::seq(31, 12, fcststart.year - 1);
  std::vector<int32_t> years;
  for (int32_t y = fcststart.year - 1; y > 0 && static_cast<int32_t>(years.size()) < numyears; --y) {
    const int32_t last = testsupport::seq(fcststart.day, fcststart.month + fcstmonths, y) - 1;
    if (last + 40 <= recordend) years.push_back(y);
  }
  std::reverse(years.begin(), years.end());
  return years;
}

int32_t Settings::firstyear() const {
  const std::vector<int32_t> years = scenarioyears();
  return years.empty() ? historystart : std::min(historystart, years.front() - 1);
}

History history(const LakeInfo& lake, const Settings& settings, int32_t lastday) {
  History h;
  h.first = testsupport::seq(1, 1, settings.firstyear());
  h.days = testsupport::seq(settings.fcststart.day, settings.fcststart.month, settings.fcststart.year) - h.first;
  h.days = std::max(h.days, lastday - h.first + 1);
  if (h.days <= 0) throw std::invalid_argument("the forecast must start after the history's first year");
  const auto n = static_cast<std::size_t>(h.days);
  h.land.resize(n);
  h.lakeprecip.resize(n);
  h.run.resize(n);
  h.evap.resize(n);
  h.level.resize(n);

  Random rnd(settings.seed * 1000003ull + static_cast<uint64_t>(lake.number));
  const auto lakeno = static_cast<std::size_t>(lake.number);
  const double volume = fcstutil::coordlakevolume[lakeno];  // m3

  // Anomalies that hold for a whole year.
  std::map<int32_t, std::pair<double, double>> yearly;  // temperature, precipitation factor

  // Weather persistence, snow and soil stores (cm), lake state.
  double anomaly = 0.0;
  outside::SnowSoil soil;
  // A winter thaw: days left and its warmth (deg C).
  int32_t thawleft = 0;
  double thawwarmth = 0.0;
  double water = 4.0, column = 4.0, ice = 0.0, levelanomaly = 0.0;

  for (std::size_t i = 0; i < n; ++i) {
    const int32_t seq = h.first + static_cast<int32_t>(i);
    int32_t day = 0, month = 0, year = 0;
    vorneutil::sequencedate(day, month, year, seq);
    const int32_t doy = seq - testsupport::seq(1, 1, year) + 1;
    auto it = yearly.find(year);
    if (it == yearly.end()) {
      const double t = 0.8 * rnd.normal();
      const double p = std::exp(0.12 * rnd.normal());
      it = yearly.emplace(year, std::pair{t, p}).first;
    }
    const auto [ya, yp] = it->second;

    // Land air temperature and precipitation; now and then, from December
    // to March, a thaw of a few days.
    anomaly = 0.75 * anomaly + 2.2 * rnd.normal();
    const double trend = 0.012 * (year - 1985);
    const double thawchance = rnd.uniform();
    if (thawleft == 0 && (month == 12 || month <= 3) && thawchance < 0.03) {
      thawleft = 2 + static_cast<int32_t>(4.0 * rnd.uniform());
      thawwarmth = 6.0 + 8.0 * rnd.uniform();
    }
    const double thaw = thawleft > 0 ? thawwarmth : 0.0;
    if (thawleft > 0) --thawleft;
    const double air = lake.airmean - lake.airamp * annual(doy, 20.0) + anomaly + ya + trend + thaw;
    const double range = std::clamp(10.0 + 2.0 * annual(doy, 110.0) + 1.5 * rnd.normal(), 3.0, 18.0);
    const double meanp = lake.precip * (1.0 + 0.25 * annual(doy, 245.0)) * yp;
    constexpr double wetshare = 0.42;
    const double u = rnd.uniform();
    const double amount = rnd.uniform();
    const double precip = u < wetshare ? std::min(-std::log(1.0 - amount) * meanp / wetshare, 120.0) : 0.0;
    // Lake-effect precipitation in late autumn and winter.
    const double lakep = precip * (1.0 + 0.2 * annual(doy, 320.0));
    h.land[i] = {static_cast<float>(air - range / 2), static_cast<float>(air + range / 2), static_cast<float>(precip)};
    h.lakeprecip[i] = static_cast<float>(lakep);

    // Snow and soil moisture (cm of water).
    const double runoff = soil.day(air, precip / 10.0);
    const auto summary = soil.summary(runoff);
    for (std::size_t c = 0; c < 6; ++c) h.run[i][c] = static_cast<float>(summary[c]);

    // The lake: over-lake air moderated by the water, surface water
    // approaching the air, ice on a cold lake at freezing point.
    const double overair = air + 0.35 * (water - air);
    water = std::clamp(water + lake.mixrate * (overair - water), 0.0, 28.0);
    column = std::max(column + 0.25 * lake.mixrate * (water - column), 0.2);
    if (water < 0.05 && overair < -1.0) ice += 0.001 * -overair;
    if (overair > 0.0) ice -= 0.01 * (overair + 1.0);
    if (water > 0.5) ice -= 0.05;
    ice = std::clamp(ice, 0.0, 0.98);
    const double dew = overair - std::clamp(3.5 + 1.5 * rnd.normal(), 0.5, 10.0);
    const double vapour = satvap(dew);
    const double wind = std::max(6.0 + 1.8 * annual(doy, 15.0) + 1.5 * rnd.normal(), 0.5);
    const double cloud = std::clamp(0.62 + 0.12 * annual(doy, 345.0) + 0.18 * rnd.normal(), 0.05, 1.0);
    const double evaporation = 0.014 * wind * (satvap(water) - vapour) * (1.0 - ice);  // cm
    const double sun = 0.5 + 0.5 * annual(doy, 172.0);
    const double shortwave = std::max((35.0 + 290.0 * sun) * (1.0 - 0.55 * cloud), 5.0);
    const double reflected = -(0.07 + 0.45 * ice) * shortwave;
    const double longwave = -(75.0 - 45.0 * cloud) + 1.5 * rnd.normal();
    const double latent = -evaporation * 10.0 * 28.4;
    const double sensible = -1.6 * wind * (water - overair);
    const double other = 0.5 * rnd.normal();
    const double icetemp = ice >= 0.005 ? std::min(overair, 0.0) : 0.0;
    const double heat = volume * 1.0e6 * column;  // cal
    h.evap[i] = {static_cast<float>(evaporation), static_cast<float>(water),     static_cast<float>(overair),
                 static_cast<float>(vapour),      static_cast<float>(wind),      static_cast<float>(cloud),
                 static_cast<float>(shortwave),   static_cast<float>(reflected), static_cast<float>(longwave),
                 static_cast<float>(latent),      static_cast<float>(sensible),  static_cast<float>(other),
                 static_cast<float>(icetemp),     static_cast<float>(ice),       static_cast<float>(heat / 1.0e17),
                 static_cast<float>(heat)};

    // Lake level: slow wet and dry spells and the seasonal rise.
    levelanomaly = 0.999 * levelanomaly + 0.012 * rnd.normal();
    const double peak = lake.code == "SUP" ? 250.0 : 190.0;
    h.level[i] = static_cast<float>(lake.level + levelanomaly + 0.15 * annual(doy, peak));
  }
  return h;
}

}  // namespace demo
