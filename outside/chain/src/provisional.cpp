// The provisional data: the station data that Drosk keeps become the
// provisional meteorology of the models (disavmet_), the land subbasins'
// meteorology is lumped (lump_prv_), and the runoff model's provisional
// summaries are combined into the lake-wide one (lumpstor_ outside the
// runoff pass). Every step carries a file on from its last day: the days a
// file holds keep their bytes.
#include <algorithm>
#include <cmath>
#include <map>

#include "basin/basinheader.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "chainfiles.h"
#include "outside/forecastchain.h"

namespace outside {

using namespace detail;
namespace df = basin::datafiles;
namespace bh = basin::basinheader;

namespace {

// The lake code of BSNNM record 1.
Result lakecode(const fs::path& dir, std::string& code, std::string_view step) {
  const fs::path bsnnm = lakefile(dir, "BSNNM");
  std::string rec1;
  if (!readrecord(bsnnm, bh::lakename, rec1)) return fail(step, "Error reading file ", bsnnm);
  code = bh::lakecode(rec1);
  return {};
}

// Area-weighted means of the values of the series on day seq: a value counts
// where it is not below the missing code; missing (the code) where none
// counts.
void weighted(const std::vector<const IntSeries*>& series, const std::vector<double>& areas, int32_t seq,
              int16_t code, int16_t* out, int ncols, const std::vector<double>& scale = {}) {
  for (int c = 0; c < ncols; ++c) {
    double sum = 0.0, weight = 0.0;
    for (std::size_t k = 0; k < series.size(); ++k) {
      if (!series[k]->has(seq)) continue;
      const int16_t v = series[k]->at(seq, c);
      if (v <= code) continue;
      sum += areas[k] * v * (scale.empty() ? 1.0 : scale[k * static_cast<std::size_t>(ncols) + static_cast<std::size_t>(c)]);
      weight += areas[k];
    }
    out[c] = weight > 0.0 ? static_cast<int16_t>(std::clamp(std::lround(sum / weight), -32768L, 32767L)) : code;
  }
}

// The flat values of series s over [first, last] (missing where it has no day).
void carry(const IntSeries& s, int32_t first, int32_t last, int16_t code, std::vector<int16_t>& values) {
  for (int32_t seq = first; seq <= last; ++seq) {
    for (int c = 0; c < s.ncols; ++c) values.push_back(s.has(seq) ? s.at(seq, c) : code);
  }
}

// The station data of one model: per day and station the last line's values.
struct StationDays {
  // day -> station -> values (tenths; nothing for a field that does not read)
  std::map<int32_t, std::map<std::string, std::vector<std::optional<int32_t>>>> days;
};

Result readstations(const fs::path& p, int nvalues, StationDays& out, std::string_view step) {
  basin::File f;
  if (!f.open(p, basin::OpenMode::read)) return {};  // no station data yet
  static const basin::ff::Format value("(I4)");
  std::string line;
  basin::ReadStatus st;
  while ((st = f.readline(line)) == basin::ReadStatus::ok) {
    const auto sd = stationday(line);
    if (!sd) continue;
    const std::string data = line.substr(20);
    std::vector<std::optional<int32_t>> v;
    for (int k = 0; k < nvalues; ++k) {
      const std::size_t at = 11 + 4 * static_cast<std::size_t>(k);
      int32_t x = 0;
      const std::string field = at < data.size() ? data.substr(at, 4) : std::string();
      if (vorneutil::trimmed(field).empty() || !value.read(field, &x) || x <= -999) {
        v.emplace_back();
      } else {
        v.emplace_back(x);
      }
    }
    out.days[sd->second][sd->first] = std::move(v);
  }
  if (st != basin::ReadStatus::eof) return fail(step, "Error reading file ", p);
  return {};
}

// The mean over the stations of value k on a day, in tenths; nothing when no
// station has it (or, with nonnegative, none has a value of 0 or more).
std::optional<double> stationmean(const std::map<std::string, std::vector<std::optional<int32_t>>>& stations,
                                  std::size_t k, bool nonnegative = false) {
  double sum = 0.0;
  int n = 0;
  for (const auto& [id, v] : stations) {
    if (k >= v.size() || !v[k] || (nonnegative && *v[k] < 0)) continue;
    sum += *v[k];
    ++n;
  }
  if (n == 0) return std::nullopt;
  return sum / n;
}

int16_t hundredths(const std::optional<double>& tenths) {
  return tenths ? static_cast<int16_t>(std::clamp(std::lround(*tenths * 10.0), -9998L, 32767L)) : df::metmissingcode;
}

// A file of provisional meteorology carried on to last with the values of
// day(seq, out) for its new days; false when it cannot be written.
template <class Day>
Result carryon(const fs::path& dir, const std::string& name, df::Kind kind, int32_t from, int32_t last, Day&& day,
               int32_t& newlast, std::string_view step) {
  const fs::path p = lakefile(dir, name);
  IntSeries old;
  const bool had = readintfile(p, kind, old);
  if (!had && fs::exists(p)) return fail(step, "Error reading file ", p);
  newlast = had ? old.last : from - 1;
  if (from == 0 && !had) return {};  // nothing to carry on
  const int32_t first = had ? old.first : from;
  const int32_t begin = had ? old.last + 1 : from;
  newlast = std::max(had ? old.last : from - 1, last);
  if (last < begin) return {};
  std::vector<int16_t> values;
  const int n = df::nvalues(kind);
  values.reserve((had ? old.values.size() : 0) +
                 static_cast<std::size_t>(last - begin + 1) * static_cast<std::size_t>(n));
  if (had) values.assign(old.values.begin(), old.values.end());
  std::vector<int16_t> one(static_cast<std::size_t>(n));
  for (int32_t seq = begin; seq <= last; ++seq) {
    day(seq, one.data());
    values.insert(values.end(), one.begin(), one.end());
  }
  const fs::path out = dir / p.filename();
  if (!replace(out, intbytes(kind, first, values, had ? old.h : int16_t{0}))) return fail(step, "Error writing file ", out);
  return {};
}

}  // namespace

std::optional<std::pair<std::string, int32_t>> stationday(std::string_view line) {
  static const basin::ff::Format date("(2I3, I5)");
  if (line.size() < 20 + 11) return std::nullopt;
  int32_t d = 0, m = 0, y = 0;
  if (!date.read(line.substr(20, 11), &d, &m, &y)) return std::nullopt;
  const std::optional<int32_t> day = basin::calendar::daynumber(d, m, y);
  if (!day || !basin::calendar::isdate(d, m, y)) return std::nullopt;
  return std::pair{std::string(line.substr(0, 20)), *day};
}

Result provisionalmeteorology(const fs::path& dir, int32_t evprun, std::string_view step) {
  std::string code;
  if (Result r = lakecode(dir, code, step); !r.ok()) return r;
  const bool evap = evprun == 0;
  StationDays stations;
  const fs::path source = lakefile(dir, (evap ? "EPRVSNAL." : "PROVSNAL.") + code);
  if (Result r = readstations(source, evap ? 4 : 3, stations, step); !r.ok()) return r;
  if (stations.days.empty()) return {};
  const int32_t laststation = stations.days.rbegin()->first;
  const auto at = [&](int32_t seq) -> const std::map<std::string, std::vector<std::optional<int32_t>>>* {
    const auto it = stations.days.find(seq);
    return it == stations.days.end() ? nullptr : &it->second;
  };

  // The files carried on, and the first day of each when it is new: the day
  // after its climate record, else the first station day.
  std::vector<std::pair<std::string, df::Kind>> files;
  if (evap) {
    files.emplace_back(code + "MD", df::Kind::mdprv);
  } else {
    bh::Program program;
    const fs::path bsnnm = lakefile(dir, "BSNNM");
    if (!readprogram(bsnnm, program)) return fail(step, "Error reading file ", bsnnm);
    for (int32_t sub = 0; sub <= program.numsubbasins; ++sub) files.emplace_back(subname(code, sub), df::Kind::nnprv);
  }
  int32_t provend = 0;
  bool any = false;
  for (const auto& [stem, kind] : files) {
    // A file is carried on from its own last day, a new one from the day
    // after the climate record; a subbasin without either has no
    // meteorology files to carry on.
    IntSeries clm;
    const bool hasclm = readintfile(lakefile(dir, stem + ".CLM"), kind == df::Kind::mdprv ? df::Kind::mdclm : df::Kind::nnclm, clm);
    const int32_t from = hasclm ? clm.last + 1 : 0;
    int32_t last = 0;
    const Result r = carryon(dir, stem + ".PRV", kind, from, laststation, [&](int32_t seq, int16_t* v) {
      const auto* day = at(seq);
      if (evap) {
        // Air temperature, dew point, wind, cloud cover (tenths of the sky).
        const int16_t air = day ? hundredths(stationmean(*day, 0)) : df::metmissingcode;
        const auto cloud = day ? stationmean(*day, 3) : std::nullopt;
        v[0] = air;
        v[1] = air;
        v[2] = df::metmissingcode;
        v[3] = cloud ? static_cast<int16_t>(std::lround(*cloud)) : df::metmissingcode;
      } else {
        // Minimum and maximum temperature, precipitation.
        v[0] = day ? hundredths(stationmean(*day, 0)) : df::metmissingcode;
        v[1] = day ? hundredths(stationmean(*day, 1)) : df::metmissingcode;
        v[2] = day ? hundredths(stationmean(*day, 2, true)) : df::metmissingcode;
      }
    }, last, step);
    if (!r.ok()) return r;
    if (last < 1) continue;
    provend = any ? std::min(provend, last) : last;
    any = true;
  }
  // The end of the provisional data in the model's basin header.
  const fs::path header = lakefile(dir, evap ? "EBSNNM" : "BSNNM");
  if (any && !writedates(header, {{bh::provend, provend}})) return fail(step, "Error writing file ", header);
  return {};
}

Result lumpland(const fs::path& dir, std::string_view basis, std::string_view step) {
  if (vorneutil::capsof(vorneutil::trimmed(basis)) != "LAND") {
    return failtext(step, "Unknown basis \"" + std::string(basis) + "\" for lumping.");
  }
  std::string code;
  if (Result r = lakecode(dir, code, step); !r.ok()) return r;
  bh::Program program;
  const fs::path bsnnm = lakefile(dir, "BSNNM");
  if (!readprogram(bsnnm, program)) return fail(step, "Error reading file ", bsnnm);
  const int32_t n = program.numsubbasins;
  if (n < 1) return {};
  std::vector<double> areas;
  const fs::path area = lakefile(dir, "AREA." + code);

  for (const auto& [ext, kind] : {std::pair{".CLM", df::Kind::nnclm}, std::pair{".PRV", df::Kind::nnprv}}) {
    std::vector<IntSeries> subs(static_cast<std::size_t>(n));
    int32_t first = 0, last = 0;
    bool all = true;
    for (int32_t sub = 1; sub <= n; ++sub) {
      IntSeries& s = subs[static_cast<std::size_t>(sub - 1)];
      const fs::path p = lakefile(dir, subname(code, sub) + ext);
      if (!readintfile(p, kind, s)) {
        if (fs::exists(p)) return fail(step, "Error reading file ", p);
        all = false;
        break;
      }
      first = sub == 1 ? s.first : std::max(first, s.first);
      last = sub == 1 ? s.last : std::min(last, s.last);
    }
    if (!all || last < first) continue;
    if (areas.empty() && !readareas(area, n, areas)) return fail(step, "Error reading file ", area);
    std::vector<const IntSeries*> series;
    for (const auto& s : subs) series.push_back(&s);
    int32_t newlast = 0;
    const Result r = carryon(dir, code + "ALL" + ext, kind, first, last, [&](int32_t seq, int16_t* v) {
      weighted(series, areas, seq, df::metmissingcode, v, 3);
    }, newlast, step);
    if (!r.ok()) return r;
  }
  return {};
}

namespace detail {

Result lumpprovisional(const fs::path& dir, const Forecast& f, std::string_view step) {
  const fs::path bsnnm = lakefile(dir, "BSNNM");
  bh::Program program;
  int32_t from = 0;
  if (!readprogram(bsnnm, program) || !readdate(bsnnm, bh::newlump, from)) {
    return fail(step, "Error reading file ", bsnnm);
  }
  const int32_t n = program.numsubbasins;
  const int32_t to = f.first - 1;
  const fs::path p = lakefile(dir, f.code + "ALL.SUM");
  IntSeries old;
  const bool had = readintfile(p, df::Kind::sum, old);
  if (!had && fs::exists(p)) return fail(step, "Error reading file ", p);
  if (had) from = std::min(from, old.last + 1);

  std::vector<IntSeries> subs(static_cast<std::size_t>(std::max(n, 0)));
  std::vector<double> areas;
  const fs::path area = lakefile(dir, "AREA." + f.code);
  if (n > 0 && !readareas(area, n, areas)) return fail(step, "Error reading file ", area);
  for (int32_t sub = 1; sub <= n; ++sub) {
    IntSeries& s = subs[static_cast<std::size_t>(sub - 1)];
    const fs::path sp = lakefile(dir, subname(f.code, sub) + ".SUM");
    if (!readintfile(sp, df::Kind::sum, s)) return fail(step, "Error reading file ", sp);
    if (!had) from = sub == 1 ? s.first : std::max(from, s.first);
    if (from <= to && (s.first > from || s.last < to)) {
      return failtext(step, "The provisional runoff of " + sp.filename().string() + " covers " + datetext(s.first) +
                                " to " + datetext(s.last) + "; the combination needs " + datetext(from) + " to " +
                                datetext(to) + ".");
    }
  }
  if (n < 1 && !had) return fail(step, "Error reading file ", p);
  if (from > to) {
    if (!had || old.last < to) {
      return failtext(step, "The lake-wide runoff in " + p.filename().string() + " does not reach " + datetext(to) +
                                ", the day before the forecast start.");
    }
    return {};
  }

  // The groundwater (value 4) of each file in its own scale, written in the
  // lake-wide file's.
  const int16_t factor = had && old.factor != 0 ? old.factor : int16_t{1};
  std::vector<double> scale;
  for (const auto& s : subs) {
    for (int c = 0; c < 6; ++c) scale.push_back(c == 3 ? static_cast<double>(s.factor != 0 ? s.factor : 1) / factor : 1.0);
  }
  std::vector<const IntSeries*> series;
  for (const auto& s : subs) series.push_back(&s);
  const int32_t first = had ? std::min(old.first, from) : from;
  std::vector<int16_t> values;
  if (had) carry(old, first, from - 1, -999, values);
  std::array<int16_t, 6> day{};
  for (int32_t seq = from; seq <= to; ++seq) {
    weighted(series, areas, seq, -999, day.data(), 6, scale);
    values.insert(values.end(), day.begin(), day.end());
  }
  if (!replace(dir / p.filename(), intbytes(df::Kind::sum, first, values, had ? old.h : int16_t{1000}, factor))) {
    return fail(step, "Error writing file ", p);
  }
  return {};
}

}  // namespace detail

}  // namespace outside
