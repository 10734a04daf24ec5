// The models' runs outside the scenario years: the evaporation model's
// history and provisional output, the runoff model Ovek subbasin by
// subbasin, the subbasin flows and the historical statistics. Deterministic
// bookkeeping over the meteorology of the lake directory, no physics to
// speak of.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "basin/basinheader.h"
#include "basin/fcstutil.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"
#include "chainfiles.h"
#include "outside/forecastchain.h"
#include "outside/snowsoil.h"

namespace outside {

using namespace detail;
namespace df = basin::datafiles;

namespace {

// Cosine of the day of year's offset from peak over a 365.25-day year: 1 on the peak day and near
// -1 half a year later. With peak 172, day 172 gives 1.
double annual(int32_t seq, double peak) {
  return std::cos(2.0 * std::numbers::pi * (vorneutil::dayofyearfromseq(seq) - peak) / 365.25);
}

// Tetens-form saturation vapour pressure over water. It gives 6.11 at 0 deg C and rises steeply
// with t.
double satvap(double t) { return 6.11 * std::pow(10.0, 7.5 * t / (237.3 + t)); }

// Over-lake meteorology of a day: mean air temperature (deg C) and cloud
// cover (fraction), from <lake>MD.PRV or .CLM, else a climatological guess.
struct LakeMet {
  // The climate and provisional series; at() consults prv first, then clm.
  IntSeries clm, prv;
  void at(int32_t seq, double& air, double& cloud) const {
    // The climatological guess, kept wherever no file supplies the value. Day 20 has annual = 1,
    // so air = 6 - 13 = -7; half a year later air = 6 + 13 = 19.
    air = 6.0 - 13.0 * annual(seq, 20.0);
    cloud = 0.6;
    // Provisional data wins over climate for a day both hold. A day in neither leaves both guesses
    // standing.
    const IntSeries* s = prv.has(seq) ? &prv : clm.has(seq) ? &clm : nullptr;
    if (!s) return;
    const float lo = df::decodemet(s->at(seq, 0)), hi = df::decodemet(s->at(seq, 1));
    // Air is replaced only when both column 0 and column 1 decode above the missing threshold.
    // Cloud is tested on its own, so a day can pair file cloud with guessed air.
    if (lo > df::missingbelow && hi > df::missingbelow) air = 0.5 * (lo + hi);
    const float c = df::decodemd4(s->at(seq, 3));
    // Column 3 is divided by ten and clamped to [0, 1]: 7 becomes 0.7, and 12 becomes 1.0.
    if (c > df::missingbelow) cloud = std::clamp(c / 10.0, 0.0, 1.0);
  }
};

// The evaporation model over [first, last]: a mixed layer following the air,
// ice in the cold, bulk fluxes. The run starts at rest on from (<= first).
std::vector<std::array<float, 16>> evaporationmodel(const LakeMet& met, float volume, int32_t from, int32_t first,
                                                    int32_t last) {
  // One 16-value record per day for every day from first to last. The vector is empty when last <
  // first.
  std::vector<std::array<float, 16>> out;
  // The state at rest on the start day: water 4 and no ice.
  double water = 4.0, ice = 0.0;
  for (int32_t seq = std::min(from, first); seq <= last; ++seq) {
    double air = 0, cloud = 0;
    met.at(seq, air, cloud);
    // Water moves 4% of the way toward the air each day and never goes below 0. Water 4 with air
    // -6 gives 4 + 0.04 * (-10) = 3.6.
    water = std::max(0.0, water + 0.04 * (air - water));
    // Ice grows 0.03 a day, up to 0.9, only when water is below 0.5 and air below -2. It melts
    // 0.05 a day when air is above 0, and it is unchanged in between.
    if (water < 0.5 && air < -2.0) {
      ice = std::min(0.9, ice + 0.03);
    } else if (air > 0.0) {
      ice = std::max(0.0, ice - 0.05);
    }
    // The open fraction scales the latent and sensible fluxes; at the 0.9 ice cap, a tenth of each
    // remains.
    const double open = 1.0 - ice;
    const double vapour = 0.75 * satvap(air);
    const double wind = 5.0 + 2.0 * annual(seq, 15.0);
    // Clear-sky shortwave peaks at 300 on day 172, and cloud cuts up to 60% of it. Day 172 with
    // cloud 0.6 gives 300 * 1 * (1 - 0.36) = 192.
    const double shortwave = 300.0 * (0.55 + 0.45 * annual(seq, 172.0)) * (1.0 - 0.6 * cloud);
    // Reflection is 7% over open water, plus 0.5 for each unit of ice fraction.
    const double reflected = shortwave * (0.07 + 0.5 * ice);
    const double longwave = -(60.0 - 30.0 * cloud);
    const double latent = 4.0 * wind * (satvap(water) - vapour) * open;
    const double sensible = 1.5 * wind * (water - air) * open;
    // Heat is proportional to the volume and the water temperature. It is output both scaled by
    // 1e-17 and raw, as the last two values.
    const double heat = static_cast<double>(volume) * 1.0e6 * water;  // cal
    // The skip comes after the state update, so warm-up days still advance water and ice.
    if (seq < first) continue;
    // Value 0 is latent / 284. Value 11 is always zero. Value 12 is min(air, 0) while any ice
    // remains, else 0.
    out.push_back({static_cast<float>(latent / 28.4 / 10.0), static_cast<float>(water), static_cast<float>(air),
                   static_cast<float>(vapour), static_cast<float>(wind), static_cast<float>(cloud),
                   static_cast<float>(shortwave), static_cast<float>(reflected), static_cast<float>(longwave),
                   static_cast<float>(latent), static_cast<float>(sensible), 0.0f,
                   static_cast<float>(ice > 0.0 ? std::min(air, 0.0) : 0.0), static_cast<float>(ice),
                   static_cast<float>(heat / 1.0e17), static_cast<float>(heat)});
  }
  // Entry i belongs to day first + i; evaporationhistory indexes days and kept that way.
  return out;
}

// Which stored day of a subbasin's meteorology: the provisional file first.
struct SubMet {
  // The same lookup order as LakeMet: provisional before climate.
  IntSeries clm, prv;
  // Returns true only when a file holds the day and the value is at least -9998; callers use v
  // only on true.
  bool at(int32_t seq, int c, int16_t& v) const {
    const IntSeries* s = prv.has(seq) ? &prv : clm.has(seq) ? &clm : nullptr;
    if (!s) return false;
    v = s->at(seq, c);
    return v >= -9998;
  }
};

// Rounds to hundredths and clamps to [-999, 32767]. 1.234 becomes 123, and -20 becomes -999.
int16_t hundredths(double v) { return static_cast<int16_t>(std::clamp(std::lround(v * 100.0), -999L, 32767L)); }

}  // namespace

// Inserts _BKP before the first dot, or appends it when there is none: "A.B" becomes "A_BKP.B",
// and "A.B.C" becomes "A_BKP.B.C".
std::string evapbackupname(std::string_view file) {
  const std::size_t dot = file.find('.');
  if (dot == std::string_view::npos) return std::string(file) + "_BKP";
  return std::string(file.substr(0, dot)) + "_BKP" + std::string(file.substr(dot));
}

Result evaporationhistory(const fs::path& dir, const Forecast& f, int32_t descriptor) {
  constexpr std::string_view step = "XEVAPOUT";
  const fs::path ebsnnm = lakefile(dir, "EBSNNM");
  int32_t base = 0, plot = 0;
  // The base date and the plot start both come from EBSNNM; a failure to read either aborts the
  // step.
  if (!readdate(ebsnnm, basin::basinheader::basedate, base) || !readdate(ebsnnm, basin::basinheader::plotstart, plot)) {
    return fail(step, "Error reading file ", ebsnnm);
  }
  LakeMet met;
  const fs::path clm = lakefile(dir, f.code + "MD.CLM");
  const fs::path prv = lakefile(dir, f.code + "MD.PRV");
  // The climate meteorology is required. The provisional read's result is ignored, so a missing
  // PRV file leaves met.prv empty.
  if (!readintfile(clm, df::Kind::mdclm, met.clm)) return fail(step, "Error reading file ", clm);
  readintfile(prv, df::Kind::mdprv, met.prv);
  const int32_t lake = fcstutil::getlakenumber(f.code);
  // The coordinated volume table is used only for a positive lake number; otherwise 1e12 stands
  // in.
  const float volume = lake > 0 ? fcstutil::coordlakevolume[static_cast<std::size_t>(lake)] : 1.0e12f;

  // The history ends the day before the base date; the provisional output
  // runs from that day (or the plot start) to the day before the forecast
  // start.
  const bool history = descriptor == evaphistoryrun;
  const std::string name = (history ? "ZSEVAP." : "ZSEVAPPR.") + f.code;
  // A history run reaches back to the earlier of the climate start and a year before base. A
  // provisional run starts at the earlier of the day before base and the plot start.
  const int32_t first = history ? std::min(met.clm.first, base - 365) : std::min(base - 1, plot);
  const int32_t last = history ? base - 1 : f.first - 1;
  // The model always warms up from the climate start, whatever first is.
  std::vector<std::array<float, 16>> days = evaporationmodel(met, volume, met.clm.first, first, last);
  // What the files hold wins over the model, the file being made last: the
  // other file, then this one, each after the copy the workbench moved
  // aside for a rebuild.
  std::vector<bool> kept(days.size(), false);
  // Overwrites model days with the days a file holds inside [first, last] and marks them kept. An
  // unreadable file is skipped without error.
  const auto keep = [&](const std::string& file) {
    EvapSeries old;
    if (!readevapfile(lakefile(dir, file), old)) return;
    for (int32_t seq = std::max(first, old.first); seq <= std::min(last, old.last); ++seq) {
      days[static_cast<std::size_t>(seq - first)] = old.at(seq);
      kept[static_cast<std::size_t>(seq - first)] = true;
    }
  };
  const std::string other = (history ? "ZSEVAPPR." : "ZSEVAP.") + f.code;
  // Later files overwrite earlier ones, so this run's own file, read last, decides any day it
  // holds.
  for (const std::string& file : {evapbackupname(other), other, evapbackupname(name), name}) keep(file);
  // A provisional run needs the over-lake meteorology of the days it makes.
  if (!history) {
    for (int32_t seq = first; seq <= last; ++seq) {
      // The first uncovered day aborts the run. Kept days need no meteorology.
      if (kept[static_cast<std::size_t>(seq - first)] || met.prv.has(seq) || met.clm.has(seq)) continue;
      // The message quotes the provisional series' end when it holds any day, else the climate
      // series' end.
      const IntSeries& s = met.prv.last >= met.prv.first ? met.prv : met.clm;
      return failtext(step, "No over-lake meteorology for " + datetext(seq) + " in " + prv.filename().string() +
                                " (the provisional meteorology ends on " + datetext(s.last) +
                                "): add the station data up to " + datetext(last) + ".");
    }
  }
  const fs::path p = dir / name;
  // The whole span from first is rewritten, kept days included.
  if (!replace(p, evapbytes(first, days))) return fail(step, "Error writing file ", p);
  // The model has run to the forecast start: the newest meteorological data
  // it has taken.
  if (!history && !writedates(ebsnnm, {{basin::basinheader::newmet, f.first}})) {
    return fail(step, "Error writing file ", ebsnnm);
  }
  // Both kinds of run reset the header descriptor to 0 once the output is written.
  if (!basin::basinheader::patchdescriptor(ebsnnm, 0)) return fail(step, "Error writing file ", ebsnnm);
  return {};
}

// ---- Ovek ----------------------------------------------------------------------------------

Result ovekperiod(const fs::path& dir, int32_t pf, int32_t& first, int32_t& last, std::string_view step) {
  // The forecast and the BSNNM base and newmet dates fix the period of each of the three run
  // modes; any other mode fails.
  Forecast f;
  if (Result r = readforecast(dir, f, step); !r.ok()) return r;
  const fs::path bsnnm = lakefile(dir, "BSNNM");
  int32_t base = 0, newmet = 0;
  if (!readdate(bsnnm, basin::basinheader::basedate, base) || !readdate(bsnnm, basin::basinheader::newmet, newmet)) {
    return fail(step, "Error reading file ", bsnnm);
  }
  if (pf == ovekscenario) {
    first = f.first;
    last = f.last;
  } else if (pf == ovekprovisional) {
    // The provisional period resumes at the later of the base date and the newest-meteorology
    // date.
    first = std::max(base, newmet);
    last = f.first - 1;
  } else if (pf == ovekwhole) {
    IntSeries clm;
    const fs::path p = lakefile(dir, f.code + "01.CLM");
    // Falls back to base when the subbasin-01 climate file cannot be read.
    first = readintfile(p, df::Kind::nnclm, clm) ? std::min(clm.first, base) : base;
    last = f.first - 1;
  } else {
    return failtext(step, "Unknown run mode " + std::to_string(pf) + ".");
  }
  // An empty period is normalised to last = first - 1, so callers count zero days. First 100 with
  // last 50 becomes last 99.
  if (last < first) last = first - 1;
  return {};
}

Result ovekinput(const fs::path& dir, int32_t pf, int32_t sub, OvekInput& in, std::string_view step) {
  int32_t first = 0, last = 0;
  if (Result r = ovekperiod(dir, pf, first, last, step); !r.ok()) return r;
  Forecast f;
  if (Result r = readforecast(dir, f, step); !r.ok()) return r;
  // A scenario year runs on the meteorology of its own period.
  int32_t metfirst = first;
  if (pf == ovekscenario) {
    int32_t year = 0;
    if (Result r = stagedyear(dir, year, step); !r.ok()) return r;
    // A scenario run keeps its model days but reads meteorology from the staged year's own start,
    // offset by metfirst.
    metfirst = f.scenariostart(year);
  }
  SubMet met;
  const std::string stem = subname(f.code, sub);
  // Both reads go unchecked; a missing file leaves its series empty, and its days stay at -9999.
  readintfile(lakefile(dir, stem + ".CLM"), df::Kind::nnclm, met.clm);
  readintfile(lakefile(dir, stem + ".PRV"), df::Kind::nnprv, met.prv);
  // The model's own runs need the meteorology of their last day.
  if (pf != ovekscenario && last >= first && !met.prv.has(last) && !met.clm.has(last)) {
    const IntSeries& s = met.prv.last >= met.prv.first ? met.prv : met.clm;
    return failtext(step, "No provisional meteorology for " + datetext(last) + " in " + stem + ".PRV (it ends on " +
                              datetext(s.last) + "): add the station data up to that day.");
  }
  const auto days = static_cast<std::size_t>(last - first + 1);
  // The mode, subbasin, first day, day count, meteorology start and a trailing 0.
  in.ibcd = {pf, sub, first, static_cast<int32_t>(days), metfirst, 0};
  // The stores of the day before the run, as the subbasin's summary has them.
  SnowSoil state;
  IntSeries sum;
  // The stores come from the summary's day before the run. They are used only when values 1 to 5
  // all decode; value 0 is not needed, and value 3 is scaled by the file's factor.
  if (readintfile(lakefile(dir, stem + ".SUM"), df::Kind::sum, sum) && sum.has(first - 1)) {
    std::array<float, 6> v{};
    for (int c = 0; c < 6; ++c) {
      v[static_cast<std::size_t>(c)] = c == 3 ? df::decodesum4(sum.at(first - 1, c), sum.factor)
                                              : df::decodesum(sum.at(first - 1, c));
    }
    if (std::all_of(v.begin() + 1, v.end(), [](float x) { return x > df::missingbelow; })) {
      state = SnowSoil::fromsummary(v[1], v[2], v[3], v[4], v[5]);
    }
  }
  // Each store is sized ovekboundary and zeroed, so any slot not set below starts at 0.
  for (auto& s : in.stores) s.assign(static_cast<std::size_t>(ovekboundary), 0.0f);
  in.stores[0][0] = static_cast<float>(state.upper);
  in.stores[1][0] = static_cast<float>(state.lower);
  in.stores[2][0] = static_cast<float>(state.ground);
  in.stores[2][1] = static_cast<float>(state.shallow);
  in.stores[3][0] = static_cast<float>(state.surface);
  in.stores[4][0] = static_cast<float>(state.snow);
  // -9999 marks a missing value; only days SubMet::at finds are filled.
  in.tmx.assign(days, -9999);
  in.tmn.assign(days, -9999);
  in.prc.assign(days, -9999);
  for (std::size_t i = 0; i < days; ++i) {
    const int32_t seq = metfirst + static_cast<int32_t>(i);
    int16_t v = 0;
    if (met.at(seq, 0, v)) in.tmn[i] = v;
    if (met.at(seq, 1, v)) in.tmx[i] = v;
    if (met.at(seq, 2, v)) in.prc[i] = v;
  }
  return {};
}

// The day count is taken from tmx; tmn and prc must be at least as long, as ovekinput makes them.
void ovekguts(const OvekInput& in, OvekOutput& out) {
  const std::size_t days = in.tmx.size();
  for (auto& s : out.series) s.assign(days, 0.0f);
  // A store too short for slot j reads as 0, so empty stores start the run at rest.
  const auto store = [&](std::size_t k, std::size_t j) {
    return in.stores[k].size() > j ? static_cast<double>(in.stores[k][j]) : 0.0;
  };
  SnowSoil state;
  state.upper = store(0, 0);
  state.lower = store(1, 0);
  state.ground = store(2, 0);
  state.shallow = store(2, 1);
  state.surface = store(3, 0);
  state.snow = store(4, 0);
  for (std::size_t i = 0; i < days; ++i) {
    const bool known = in.tmx[i] > -9999 && in.tmn[i] > -9999;
    // Temperatures are in hundredths, so the sum over 200 is their mean: 1500 and 500 give 10.0. A
    // missing temperature falls back to 5.0.
    const double air = known ? (in.tmx[i] + in.tmn[i]) / 200.0 : 5.0;
    // Negative precipitation counts as 0, and missing precipitation counts as no precipitation.
    const double precip = in.prc[i] > -9999 ? std::max(0, static_cast<int>(in.prc[i])) / 1000.0 : 0.0;  // cm
    const auto values = state.summary(state.day(air, precip));
    for (std::size_t c = 0; c < 6; ++c) out.series[c][i] = static_cast<float>(values[c]);
  }
}

Result ovekresults(const fs::path& dir, int32_t pf, int32_t sub, const OvekOutput& out, std::string_view step) {
  int32_t first = 0, last = 0;
  if (Result r = ovekperiod(dir, pf, first, last, step); !r.ok()) return r;
  Forecast f;
  if (Result r = readforecast(dir, f, step); !r.ok()) return r;
  // The subbasin's summary keeps its header's scale of the groundwater.
  const std::string name = subname(f.code, sub) + ".SUM";
  IntSeries old;
  // A scenario run never reads the old summary; it writes with factor 1.
  const bool had = pf != ovekscenario && readintfile(lakefile(dir, name), df::Kind::sum, old);
  const int16_t factor = had && old.factor > 0 ? old.factor : int16_t{1};
  const std::size_t days = out.series[0].size();
  std::vector<std::array<int16_t, 6>> records(days);
  for (std::size_t i = 0; i < days; ++i) {
    for (std::size_t c = 0; c < 6; ++c) {
      const float v = out.series[c].size() > i ? out.series[c][i] : 0.0f;
      // Value 3 is divided by the header's factor before rounding: 50 with factor 10 is stored as
      // 500.
      records[i][c] = hundredths(c == 3 ? v / factor : v);
    }
  }
  // A scenario writes SUBSUM<sub>.INT from first without merging.
  if (pf == ovekscenario) {
    const fs::path p = dir / (subname("SUBSUM", sub) + ".INT");
    if (!replace(p, sumbytes(first, records))) return fail(step, "Error writing file ", p);
    return {};
  }
  // Its days before the run keep their bytes, the run's days are new.
  std::vector<std::array<int16_t, 6>> merged;
  int32_t start = first;
  // Old days before first are copied as stored, with -999 in every column where the old file lacks
  // a day. Old days from first on are replaced.
  if (had && old.first < first) {
    start = old.first;
    for (int32_t seq = old.first; seq < first; ++seq) {
      std::array<int16_t, 6> r{-999, -999, -999, -999, -999, -999};
      if (old.has(seq)) {
        for (int c = 0; c < 6; ++c) r[static_cast<std::size_t>(c)] = old.at(seq, c);
      }
      merged.push_back(r);
    }
  }
  merged.insert(merged.end(), records.begin(), records.end());
  const fs::path p = dir / name;
  // A new file gets header value 1000.
  if (!replace(p, sumbytes(start, merged, had ? old.h : int16_t{1000}, factor))) {
    return fail(step, "Error writing file ", p);
  }
  return {};
}

Result ovekparameters(const fs::path& dir, int32_t pf, int32_t sub, std::string_view step) {
  int32_t first = 0, last = 0;
  if (Result r = ovekperiod(dir, pf, first, last, step); !r.ok()) return r;
  static const basin::ff::Format line("(I5, I5, 1X, A10, 1X, A10)");
  const fs::path p = dir / (subname("PARAM", sub) + ".INT");
  // One fixed-format line: mode, subbasin, and the period's first and last dates.
  if (!writetext(p, {line.write(pf, sub, datetext(first), datetext(last))})) {
    return fail(step, "Error writing file ", p);
  }
  return {};
}

Result extractsubflows(const fs::path& dir) {
  constexpr std::string_view step = "EXTRACTSUBFLW";
  Forecast f;
  if (Result r = readforecast(dir, f, step); !r.ok()) return r;
  const fs::path bsnnm = lakefile(dir, "BSNNM");
  namespace bh = basin::basinheader;
  std::string rec2;
  bh::Program program;
  int32_t base = 0;
  if (!readrecord(bsnnm, bh::program, rec2) || !bh::parseprogram(rec2, bh::Form::runoff, program) ||
      !readdate(bsnnm, bh::basedate, base)) {
    return fail(step, "Error reading file ", bsnnm);
  }
  const int32_t nsub = program.numsubbasins;
  // Descriptor 8 selects the staged year's DLYFLOW file and the forecast period; anything else
  // writes the provisional span.
  const bool scenario = program.descriptor == 8;
  std::string name = "SUBFLOW_PRV.TXT";
  int32_t first = base, last = f.first - 1;
  if (scenario) {
    int32_t year = 0;
    if (Result r = stagedyear(dir, year, step); !r.ok()) return r;
    name = "DLYFLOW_" + i4().write(year) + ".TXT";
    first = f.first;
    last = f.last;
  }
  std::vector<IntSeries> subs;
  for (int32_t sub = 1; sub <= nsub; ++sub) {
    IntSeries s;
    const std::string file = scenario ? subname("SUBSUM", sub) + ".INT" : subname(f.code, sub) + ".SUM";
    // An unreadable summary becomes an empty series, so its column is missing on every day.
    if (!readintfile(lakefile(dir, file), df::Kind::sum, s)) s = IntSeries{};
    subs.push_back(std::move(s));
  }
  // One line a day: the date, then each subbasin's runoff (cm), written as
  // it is made: the days between the header's dates can be as many as the
  // calendar holds, and none of them waits in memory for the others.
  static const basin::ff::Format date("(1X, A10)");
  static const basin::ff::Format value("(F8.2)");
  const fs::path p = dir / name;
  // Lines go to a replacement of p that takes effect only on commit.
  basin::paths::Replacement out(p, {}, basin::paths::Replacement::Leftover::remove, {}, basin::paths::Sweep::caller);
  bool written = out.isopen();
  std::string l;
  // The first failed write stops the loop, and the step then fails.
  for (int32_t seq = first; written && seq <= last; ++seq) {
    l.clear();
    date.append(l, datetext(seq));
    // Only value 0 of each summary is written, or the missing value where a subbasin lacks the
    // day.
    for (const auto& s : subs) value.append(l, s.has(seq) ? df::decodesum(s.at(seq, 0)) : df::missing);
    written = out.file().writeline(l);
  }
  if (!written || !out.commit()) return fail(step, "Error writing file ", p);
  return {};
}

// ---- Historical statistics ----------------------------------------------------------------

Result historicalstatistics(const fs::path& dir, int32_t interval, int32_t nvals) {
  constexpr std::string_view step = "PHISTDAT";
  static constexpr std::array<std::string_view, 6> names{"", "HISTDALY.PRN", "HISTWKLY.PRN", "HISTQMON.PRN",
                                                         "HISTMNTH.PRN", "HISTYEAR.PRN"};
  // Codes 1 to 5 index names; entry 0 is never used.
  if (interval < 1 || interval > 5) return failtext(step, "Unknown time step code " + std::to_string(interval) + ".");
  if (nvals < 1 || nvals > 5000) return failtext(step, "Invalid number of periods " + std::to_string(nvals) + ".");
  Forecast f;
  if (Result r = readforecast(dir, f, step); !r.ok()) return r;
  IntSeries sum;
  const fs::path allsum = lakefile(dir, f.code + "ALL.SUM");
  if (!readintfile(allsum, df::Kind::sum, sum)) return fail(step, "Error reading file ", allsum);

  // The period that holds a day.
  const auto periodstart = [interval](int32_t seq) {
    switch (interval) {
      case 5: vorneutil::adjusttostartofyear(seq); return seq;
      case 4: vorneutil::adjusttostartofmonth(seq); return seq;
      case 3: vorneutil::adjusttostartofqtrmonth(seq); return seq;
      default: return seq;
    }
  };
  // Daily periods are 1 day long and weekly ones 7 days. Codes 3 to 5 use calendar periods.
  const int32_t length = interval == 2 ? 7 : 1;
  // Whole periods, the last ending the day before the forecast start at the latest.
  std::vector<std::pair<int32_t, int32_t>> periods;
  int32_t end = f.first - 1;
  // A calendar period cut by the forecast start is dropped. With months and a start on the 15th,
  // end becomes the last day of the previous month.
  if (interval >= 3 && periodstart(end + 1) != end + 1) end = periodstart(end) - 1;
  // Collects periods newest first until nvals is reached or day numbers run out, so the result can
  // hold fewer periods.
  while (static_cast<int32_t>(periods.size()) < nvals && end > 0) {
    // Weeks are 7-day blocks counted back from end, not calendar weeks.
    const int32_t start = interval >= 3 ? periodstart(end) : end - length + 1;
    periods.emplace_back(start, end);
    end = start - 1;
  }
  // The periods are reversed so the file runs oldest first.
  std::reverse(periods.begin(), periods.end());

  static const basin::ff::Format line("(1X, A10, 1X, A10, 6F10.2)");
  std::vector<std::string> lines{"Historical means of the runoff summary of " + f.code + ", " +
                                 std::to_string(periods.size()) + " periods"};
  for (const auto& [start, stop] : periods) {
    std::array<float, 6> mean{};
    for (int c = 0; c < 6; ++c) {
      double total = 0.0;
      int32_t n = 0;
      for (int32_t seq = start; seq <= stop; ++seq) {
        if (!sum.has(seq)) continue;
        const float v = df::decodesum(sum.at(seq, c));
        if (v <= df::missingbelow) continue;
        total += v;
        ++n;
      }
      // The mean counts only days that decode above the missing threshold; a period with none gets
      // the missing value.
      mean[static_cast<std::size_t>(c)] = n > 0 ? static_cast<float>(total / n) : df::missing;
    }
    lines.push_back(line.write(datetext(start), datetext(stop), mean[0],
                               mean[1], mean[2], mean[3], mean[4], mean[5]));
  }
  const fs::path p = dir / std::string(names[static_cast<std::size_t>(interval)]);
  if (!writetext(p, lines)) return fail(step, "Error writing file ", p);
  return {};
}

}  // namespace outside
