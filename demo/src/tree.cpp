// The demo lake tree, written with the fixture writers of testsupport: per
// lake the basin header files, SIMULATE, AREA, LENGTH, EVPPARAM, the model
// data files of the history (long-term record to the end of the year before
// the forecast start, provisional data from then on), the climatological
// quantile tables worked out from that history, the outlook weights and the
// record limits; beside the lakes the lake-level directory (with the
// lake-level forecasts), the archive and programs directories and
// FORECAST.CFG naming them all.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "basin/datafiles.h"
#include "basin/fcstutil.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"
#include "demo/demotree.h"
#include "tarv/config/credentials.h"
#include "tarv/config/settings.h"
#include "testsupport/datafiles.h"
#include "testsupport/kelvad2files.h"
#include "testsupport/levelfiles.h"
#include "testsupport/outlookfiles.h"
#include "testsupport/tempdir.h"
#include "testsupport/dates.h"

namespace demo {

namespace fs = std::filesystem;
namespace df = basin::datafiles;
using testsupport::Dmy;

namespace {

// The non-exceedance probabilities of the nine quantile levels.
constexpr std::array<double, 9> levels{0.05, 0.10, 0.20, 0.30, 0.50, 0.70, 0.80, 0.90, 0.95};

// The longest FORECAST.CFG line that every program reads whole.
constexpr std::size_t cfglinelength = 80;

int16_t stored(double v) { return static_cast<int16_t>(std::clamp(std::lround(v * 100.0), -9999L, 32767L)); }

// Quantile p of sorted values, by linear interpolation between ranks.
float quantile(const std::vector<float>& sorted, double p) {
  if (sorted.empty()) return 0.0f;
  const double r = p * static_cast<double>(sorted.size() - 1);
  const auto k = static_cast<std::size_t>(r);
  if (k + 1 >= sorted.size()) return sorted.back();
  return static_cast<float>(sorted[k] + (r - static_cast<double>(k)) * (sorted[k + 1] - sorted[k]));
}

// Daily quantile table: value(history index, quantity) over the long-term
// record, by day of year.
template <class F>
std::vector<float> dailyquantiles(const History& h, int32_t last, int32_t nq, F value) {
  std::vector<std::vector<float>> byday(static_cast<std::size_t>(366 * nq));
  for (int32_t seq = h.first; seq <= last; ++seq) {
    const int32_t doy = vorneutil::dayofyearfromseq(seq);
    for (int32_t q = 0; q < nq; ++q) {
      byday[static_cast<std::size_t>(q * 366 + doy - 1)].push_back(value(h.index(seq), q));
    }
  }
  for (auto& v : byday) std::sort(v.begin(), v.end());
  return testsupport::quantiletable(nq, [&](int32_t doy, int32_t q, int32_t level) {
    return quantile(byday[static_cast<std::size_t>((q - 1) * 366 + doy - 1)],
                    levels[static_cast<std::size_t>(level - 1)]);
  });
}

// Monthly quantiles of monthly totals value(history index) over the
// long-term record's whole months; [month 0..11][level 0..8].
template <class F>
std::array<std::array<float, 9>, 12> monthlyquantiles(const History& h, int32_t last, F value) {
  std::array<std::vector<float>, 12> totals;
  double sum = 0.0;
  for (int32_t seq = h.first; seq <= last; ++seq) {
    sum += value(h.index(seq));
    const Dmy d = testsupport::dmyof(seq);
    if (vorneutil::islastdayofmonth(d.day, d.month, d.year)) {
      totals[static_cast<std::size_t>(d.month - 1)].push_back(static_cast<float>(sum));
      sum = 0.0;
    }
  }
  std::array<std::array<float, 9>, 12> q{};
  for (std::size_t m = 0; m < 12; ++m) {
    std::sort(totals[m].begin(), totals[m].end());
    for (std::size_t l = 0; l < 9; ++l) q[m][l] = quantile(totals[m], levels[l]);
  }
  return q;
}

// A uniform number in [0, 1) from a seed and two keys, the same everywhere.
double hashed(uint64_t seed, uint64_t a, uint64_t b) {
  uint64_t z = seed ^ (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

struct Period {
  int32_t fcstfirst = 0;
  int32_t fcstlast = 0;
  int32_t recordend = 0;  // last day of the long-term record
  Dmy basedate;           // of the lake-level chain
};

testsupport::BasinHeader header(const LakeInfo& lake, const Settings& s, const Period& p) {
  testsupport::BasinHeader h;
  h.lakename = std::string(lake.name);
  h.numsubbasins = fcstutil::numsubbasins[static_cast<std::size_t>(lake.number)];
  h.precipoption = "LAKE";
  // The evaporation model's history ends the day before the base date, its
  // provisional output covers that day: the base date is the first day after
  // the long-term record.
  h.basedate = testsupport::dmyof(p.recordend + 1);
  h.provend = testsupport::dmyof(p.fcstfirst - 1);
  h.fcststart = s.fcststart;
  h.fcstend = testsupport::dmyof(p.fcstlast);
  h.plotstart = {1, 1, s.fcststart.year};
  h.newmet = s.fcststart;
  h.newlump = s.fcststart;
  h.lumpdate = s.fcststart;
  return h;
}

void writelake(const fs::path& dir, const LakeInfo& lake, const Settings& s, const Period& p,
               const History& h) {
  fs::create_directory(dir);
  const std::string code(lake.code);
  const auto lakeno = static_cast<std::size_t>(lake.number);
  const int32_t nsub = fcstutil::numsubbasins[lakeno];
  const std::vector<int32_t> years = s.scenarioyears();

  // Basin header files as the workbench leaves them after the provisional
  // runs (runoff chain 5, evaporation chain 0), SIMULATE for the lakes a
  // forecast run is made for.
  testsupport::BasinHeader bh = header(lake, s, p);
  bh.descriptor = 5;
  testsupport::writebsnnm(dir / "BSNNM", bh);
  bh.descriptor = 0;
  testsupport::writeebsnnm(dir / "EBSNNM", bh);
  if (lake.forecast) {
    testsupport::Simulate sim;
    sim.lakename = std::string(lake.name);
    sim.fcststart = s.fcststart;
    sim.phsday = s.fcststart.day;
    sim.phsmonth = s.fcststart.month;
    sim.fcstdate = bh.provend;
    sim.fcstlength = s.fcstmonths;
    sim.years = years;
    testsupport::writesimulate(dir / "SIMULATE", sim);
  }

  // Subbasin areas sharing the lake's land area, then the lake surface.
  std::vector<float> areas;
  double weights = 0.0;
  for (int32_t k = 1; k <= nsub; ++k) weights += 0.5 + hashed(s.seed, lakeno, static_cast<uint64_t>(k));
  for (int32_t k = 1; k <= nsub; ++k) {
    const double share = (0.5 + hashed(s.seed, lakeno, static_cast<uint64_t>(k))) / weights;
    areas.push_back(static_cast<float>(fcstutil::digitlandarea[lakeno] * share));
  }
  areas.push_back(fcstutil::digitlakearea[lakeno]);
  testsupport::writeareafile(dir / ("AREA." + code), areas);
  testsupport::writelengthfile(dir / ("LENGTH." + code), s.fcstmonths);
  testsupport::EvpParam e;
  e.runstart = s.fcststart;
  e.runend = testsupport::dmyof(p.fcstlast);
  testsupport::writeevpparam(dir / ("EVPPARAM." + code), e);

  // Meteorology of the lake surface (subbasin 00) and of every land
  // subbasin: the lake-wide series shifted by the subbasin's place in the
  // basin; the lake-wide over-lake meteorology <lake>MD.
  const int32_t f = h.first;
  const int32_t splitday = p.recordend + 1;
  const int32_t clmdays = splitday - f;
  const int32_t prvdays = p.fcstfirst - splitday;
  for (int32_t sub = 0; sub <= nsub; ++sub) {
    const double place = nsub > 1 ? static_cast<double>(sub - 1) / (nsub - 1) - 0.5 : 0.0;
    const double shift = -2.5 * place + 0.8 * (hashed(s.seed, lakeno, 100u + static_cast<uint64_t>(sub)) - 0.5);
    const double wetter = 0.85 + 0.3 * hashed(s.seed, lakeno, 200u + static_cast<uint64_t>(sub));
    const auto value = [&](int32_t seq, int c) {
      const std::size_t i = h.index(seq);
      if (sub == 0) {
        const double half = (h.land[i][1] - h.land[i][0]) / 4.0;
        const double air = h.evap[i][2];
        return stored(c == 0 ? air - half : c == 1 ? air + half : h.lakeprecip[i]);
      }
      return stored(c == 2 ? h.land[i][2] * wetter : h.land[i][static_cast<std::size_t>(c)] + shift);
    };
    const std::string stem = code + (sub < 10 ? "0" : "") + std::to_string(sub);
    testsupport::writeintfile(dir / (stem + ".CLM"), df::Kind::nnclm, f,
                              testsupport::rawseries(clmdays, 3, [&](int32_t d, int c) { return value(f + d, c); }));
    testsupport::writeintfile(
        dir / (stem + ".PRV"), df::Kind::nnprv, splitday,
        testsupport::rawseries(prvdays, 3, [&](int32_t d, int c) { return value(splitday + d, c); }));
  }
  const auto mdvalue = [&](int32_t seq, int c) -> int16_t {
    const std::size_t i = h.index(seq);
    const double half = (h.land[i][1] - h.land[i][0]) / 4.0;
    switch (c) {
      case 0: return stored(h.evap[i][2] - half);
      case 1: return stored(h.evap[i][2] + half);
      case 2: return stored(h.lakeprecip[i]);
      default: return static_cast<int16_t>(std::lround(h.evap[i][5] * 10.0f));  // cloud cover in tenths
    }
  };
  testsupport::writeintfile(dir / (code + "MD.CLM"), df::Kind::mdclm, f,
                            testsupport::rawseries(clmdays, 4, [&](int32_t d, int c) { return mdvalue(f + d, c); }));
  testsupport::writeintfile(
      dir / (code + "MD.PRV"), df::Kind::mdprv, splitday,
      testsupport::rawseries(prvdays, 4, [&](int32_t d, int c) { return mdvalue(splitday + d, c); }));

  // The runoff model's lake-wide summary, the same for each land subbasin
  // (the workbench compares a subbasin's summary with its meteorology), and
  // the evaporation model's outputs of the history.
  testsupport::writeintfile(dir / (code + "ALL.SUM"), df::Kind::sum, f,
                            testsupport::rawseries(h.days, 6, [&](int32_t d, int c) {
                              return stored(h.run[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)]);
                            }));
  for (int32_t sub = 1; sub <= nsub; ++sub) {
    fs::copy_file(dir / (code + "ALL.SUM"), dir / (code + (sub < 10 ? "0" : "") + std::to_string(sub) + ".SUM"),
                  fs::copy_options::overwrite_existing);
  }
  const auto evap = [&](int32_t first, int32_t days) {
    return testsupport::realseries(days, 16, [&](int32_t d, int c) {
      return h.evap[h.index(first + d)][static_cast<std::size_t>(c)];
    });
  };
  testsupport::writeevapfile(dir / ("ZSEVAP." + code), f, evap(f, clmdays));
  testsupport::writeevapfile(dir / ("ZSEVAPPR." + code), p.recordend, evap(p.recordend, prvdays + 1));

  // Climatological quantiles of the long-term record: the five storages
  // (soil, groundwater, surface, snow, total) and the first six outputs of
  // the evaporation model by day of year; monthly runoff and net basin
  // supply in millimetres over the lake.
  testsupport::writequantiletable(
      dir / ("STOQUANT." + code), dailyquantiles(h, p.recordend, 5, [&](std::size_t i, int32_t q) {
        const auto& r = h.run[i];
        switch (q) {
          case 0: return r[1] + r[2];
          case 1: return r[3];
          case 2: return r[4];
          case 3: return r[5];
          default: return r[1] + r[2] + r[3] + r[4] + r[5];
        }
      }));
  testsupport::writequantiletable(
      dir / ("EVPQUANT." + code),
      dailyquantiles(h, p.recordend, 6, [&](std::size_t i, int32_t q) { return h.evap[i][static_cast<std::size_t>(q)]; }));
  double land = 0.0;
  for (int32_t k = 0; k < nsub; ++k) land += areas[static_cast<std::size_t>(k)];
  const double ratio = land / fcstutil::digitlakearea[lakeno];
  const auto runoff = [&](std::size_t i) { return 10.0 * h.run[i][0] * ratio; };
  const auto run = monthlyquantiles(h, p.recordend, runoff);
  const auto nbs = monthlyquantiles(
      h, p.recordend, [&](std::size_t i) { return runoff(i) + h.lakeprecip[i] - 10.0 * h.evap[i][0]; });
  testsupport::writemonthquantiles(dir / ("RUNQUANT." + code), [&](int32_t m, int32_t l) {
    return run[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(l - 1)];
  });
  testsupport::writemonthquantiles(dir / ("NBSQUANT." + code), [&](int32_t m, int32_t l) {
    return nbs[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(l - 1)];
  });

  // Outlook weights: recent years a little favoured, averaging 1.
  if (lake.forecast && !years.empty()) {
    std::vector<double> w;
    double sum = 0.0;
    for (std::size_t i = 0; i < years.size(); ++i) {
      const double trend = years.size() > 1 ? static_cast<double>(i) / static_cast<double>(years.size() - 1) - 0.5 : 0.0;
      w.push_back(std::clamp(1.0 + 0.4 * trend + 0.3 * (hashed(s.seed, lakeno, 300u + i) - 0.5), 0.3, 2.0));
      sum += w.back();
    }
    std::vector<testsupport::OutlookWeight> weightsfile;
    for (std::size_t i = 0; i < years.size(); ++i) {
      const double v = std::round(w[i] * static_cast<double>(years.size()) / sum * 1.0e6) / 1.0e6;
      weightsfile.push_back({years[i], static_cast<float>(v)});
    }
    testsupport::writeotlkwgts(dir / ("OTLKWGTS." + code), weightsfile,
                               "Outlook weights for " + std::string(fcstutil::fulllakename13[lakeno]));
    // The same weights for the outlooks with lake levels.
    testsupport::writeotlkwgts(dir / "OTLKWGTS.MXD", weightsfile,
                               "Outlook weights for " + std::string(fcstutil::fulllakename13[lakeno]));
  }
  // The record limits and the lake-level files the plots and the level
  // outlooks read.
  if (lake.forecast) {
    writeplotinputs(dir, dir.parent_path() / leveldirname, lake, s, h, p.recordend, p.fcstfirst, p.fcstlast);
  }
}

// Every entry below top (files, links and folders, links not followed) by
// its path relative to top, folders with a final "/", sorted; the list file
// itself is left out.
std::vector<std::string> entriesbelow(const fs::path& top) {
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    std::string name = it->path().lexically_relative(top).generic_string();
    if (name == listname) continue;
    if (it->symlink_status().type() == fs::file_type::directory) name += '/';
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The entries the list of the tree names (none when there is no list).
std::vector<std::string> listed(const fs::path& top) {
  std::vector<std::string> names;
  if (!fs::exists(top / listname)) return names;
  for (std::string& line : testsupport::readlines(top / listname)) {
    if (!line.empty()) names.push_back(std::move(line));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The list's mark of a folder claimed whole: "<folder>/*".
constexpr std::string_view wholefolder = "*";

// Whether the sorted list ours names the entry e: itself, or a folder above
// it claimed whole.
bool onlist(const std::vector<std::string>& ours, const std::string& e) {
  if (std::binary_search(ours.begin(), ours.end(), e)) return true;
  for (std::size_t slash = e.find('/'); slash != std::string::npos; slash = e.find('/', slash + 1)) {
    if (std::binary_search(ours.begin(), ours.end(), e.substr(0, slash + 1) + std::string(wholefolder))) return true;
  }
  return false;
}

// Removes what the demo wrote below top: every entry when each one is on
// the list; otherwise nothing, refusing with the first entry that is not.
// What a writer killed in the middle of replacing a file of the list's top
// level left beside it goes first (the list's own included).
void clear(const fs::path& top) {
  if (!fs::exists(top)) return;
  if (!fs::is_directory(top)) throw std::runtime_error(top.string() + " is not a folder");
  basin::paths::removeleftovers(top / listname);
  const std::vector<std::string> ours = listed(top);
  for (const std::string& e : ours) {
    if (e.find('/') == std::string::npos) basin::paths::removeleftovers(top / e);
  }
  const std::vector<std::string> entries = entriesbelow(top);
  for (const std::string& e : entries) {
    if (!onlist(ours, e)) {
      throw std::runtime_error(top.string() + " holds " + e +
                               ", which the demo did not write; the demo removes and replaces only its own "
                               "files: move that away or name a new or empty folder");
    }
  }
  // Deepest first, so that each folder is empty when its turn comes.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) fs::remove(top / *it);
  fs::remove(top / listname);
}

// What the generator makes at the top of the tree: its files, and its
// folders claimed whole.
std::vector<std::string> topentries(const std::vector<const LakeInfo*>& chosen) {
  std::vector<std::string> names{std::string(markername), "FORECAST.CFG", std::string(tarv::DefaultConfigFileName),
                                 std::string(tarv::CredentialsFileLeaf)};
  for (std::string_view d : {leveldirname, archivedirname, programdirname, stationdirname}) {
    names.push_back(std::string(d) + "/" + std::string(wholefolder));
  }
  for (const LakeInfo* l : chosen) names.push_back(std::string(l->code) + "/" + std::string(wholefolder));
  std::sort(names.begin(), names.end());
  return names;
}

// Writes the list of the tree anew with the given entries.
void writelist(const fs::path& top, const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& e : entries) text += e + "\r\n";
  if (!basin::paths::replacefile(top / listname, text)) {
    throw std::runtime_error("cannot write " + (top / listname).string() + ": " +
                             std::generic_category().message(errno));
  }
}

void write(const fs::path& top, const std::vector<const LakeInfo*>& chosen, const Settings& s,
           const std::vector<int32_t>& years, const std::vector<std::pair<std::string, std::string>>& cfg);

}  // namespace

void recordtree(const fs::path& top) { writelist(top, entriesbelow(top)); }

void generate(const fs::path& where, const Settings& s) {
  const std::vector<std::string> codes = s.lakecodes();
  std::vector<const LakeInfo*> chosen;
  for (const auto& c : codes) {
    const LakeInfo* l = findlake(c);
    if (!l) throw std::runtime_error("unknown lake code " + c);
    chosen.push_back(l);
  }
  // What the outlook programs and the readers take: 2 to 90 scenario years
  // (the weights file), at most 4392 forecast days, at most 100 years read.
  if (s.numyears < 2 || s.numyears > 90) throw std::runtime_error("the scenario years must number 2 to 90");
  const int32_t first = testsupport::seq(s.fcststart.day, s.fcststart.month, s.fcststart.year);
  const int32_t last = testsupport::seq(s.fcststart.day, s.fcststart.month + s.fcstmonths, s.fcststart.year) - 1;
  if (s.fcstmonths < 1 || last - first + 1 > 4392) throw std::runtime_error("the forecast must last 1 to 144 months");
  const std::vector<int32_t> years = s.scenarioyears();
  if (static_cast<int32_t>(years.size()) < s.numyears || first - testsupport::seq(1, 1, s.firstyear()) > 36525) {
    throw std::runtime_error("the scenario years and their history do not fit in 100 years before the forecast");
  }

  // The configuration: every line must be read whole by every program.
  fs::path top = fs::absolute(where).lexically_normal();
  if (!top.has_filename()) top = top.parent_path();
  if (top.string().find(' ') != std::string::npos) throw std::runtime_error("the folder's path must not hold blanks");
  // Each directory line of FORECAST.CFG is the key, "=", the folder's path
  // and the directory's own part; the longest line sets the folder's limit.
  std::vector<std::pair<std::string, std::string>> dirs;
  for (const LakeInfo* l : chosen) {
    dirs.emplace_back(std::string(fcstutil::cfgkeys[static_cast<std::size_t>(l->number - 1)]),
                      "/" + std::string(l->code) + "/");
  }
  dirs.emplace_back("LEVDIR", "/" + std::string(leveldirname) + "/");
  dirs.emplace_back("PRGDIR", "/" + std::string(programdirname) + "/");
  std::size_t longest = 0;
  for (const auto& [key, rest] : dirs) longest = std::max(longest, key.size() + 1 + rest.size());
  const std::string folder = top.string();
  if (folder.size() + longest > cfglinelength) {
    throw std::runtime_error("the folder's path is too long: " + std::to_string(folder.size()) +
                             " characters, at most " + std::to_string(cfglinelength - longest) +
                             " (its directories must fit in the " + std::to_string(cfglinelength) +
                             "-character lines of FORECAST.CFG)");
  }
  std::vector<std::pair<std::string, std::string>> cfg;
  for (const auto& [key, rest] : dirs) cfg.emplace_back(key, folder + rest);

  clear(top);
  fs::create_directories(top);
  // The list claims what this run makes before any of it is made, so that
  // a run that fails or is killed leaves a tree that the next run replaces.
  const std::vector<std::string> claimed = topentries(chosen);
  writelist(top, claimed);
  try {
    write(top, chosen, s, years, cfg);
  } catch (...) {
    // The list made exact where it can be written; the claim stays otherwise.
    try {
      recordtree(top);
    } catch (const std::exception&) {
    }
    throw;
  }
  for (const std::string& e : entriesbelow(top)) {
    if (!onlist(claimed, e)) throw std::logic_error("the demo made " + e + " without claiming it first");
  }
  recordtree(top);
}

namespace {

void write(const fs::path& top, const std::vector<const LakeInfo*>& chosen, const Settings& s,
           const std::vector<int32_t>& years, const std::vector<std::pair<std::string, std::string>>& cfg) {
  static const basin::ff::Format date("(I2, 1X, A3, I5)");
  testsupport::writecrlf(
      top / markername,
      {"Demo lake tree of the Great Lakes hydrologic forecasting package (synthetic data).",
       "Seed " + std::to_string(s.seed) + "; forecast from " +
           date.write(s.fcststart.day, std::string(fcstutil::monthname3[static_cast<std::size_t>(s.fcststart.month)]),
                      s.fcststart.year) +
           " for " + std::to_string(s.fcstmonths) + " months; scenario years " + std::to_string(years.front()) +
           " to " + std::to_string(years.back()) + "."});
  testsupport::writeforecastcfg(top / "FORECAST.CFG", cfg);
  for (std::string_view d : {leveldirname, archivedirname, programdirname}) fs::create_directory(top / d);

  Period p;
  p.fcstfirst = testsupport::seq(s.fcststart.day, s.fcststart.month, s.fcststart.year);
  p.fcstlast = testsupport::seq(s.fcststart.day, s.fcststart.month + s.fcstmonths, s.fcststart.year) - 1;
  p.recordend = testsupport::seq(31, 12, s.fcststart.year - 1);
  p.basedate = {1, 1, s.firstyear()};

  bool levels = false;
  for (const LakeInfo* l : chosen) {
    const History h = history(*l, s);
    writelake(top / std::string(l->code), *l, s, p, h);
    if (!l->levelcode.empty()) {
      testsupport::writedlylev(top / leveldirname / ("DLYLEV." + std::string(l->levelcode)), h.first, h.level);
      levels = true;
    }
  }
  if (levels) {
    testsupport::writebsnnmlev(top / leveldirname / "BSNNM.LEV", 0, p.basedate, testsupport::dmyof(p.fcstfirst - 1), s.fcststart,
                               testsupport::dmyof(p.fcstlast));
  }
  writeworkbenchfiles(top, chosen, s, years);
}

}  // namespace

}  // namespace demo
