// The forecast set-up, the scenario years of the evaporation model and of
// the lumping, and the replay of the lake's history that values them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "basin/errorprocess.h"
#include "basin/basinheader.h"
#include "basin/fcstutil.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "chainfiles.h"
#include "outlook/sandr_subs.h"
#include "outside/forecastchain.h"

namespace outside {

using namespace detail;
namespace df = basin::datafiles;

namespace {

// While alive, the core's message sink collects the messages of the shared
// readers instead of showing them; the error state is put back afterwards.
class Quiet {
 public:
  // Saves the whole error state and fcstutil's lake directory before changing anything. It then
  // drops texts left by an earlier Quiet on this thread, routes messages to collect, and resets
  // the error level, so errorprocess::failed() reflects only the readers called under this guard.
  Quiet() : saved_(errorprocess::state), dir_(fcstutil::state.thislakedir) {
    texts().clear();
    errorprocess::setsink(&collect);
    errorprocess::state.errorlevel = 0;
  }
  // Moved back, which cannot fail: nothing that can throw runs here.
  ~Quiet() {
    errorprocess::state = std::move(saved_);
    fcstutil::state.thislakedir = std::move(dir_);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
  // Only the first collected message is used, as the text of the step's failure.
  std::string first() const { return texts().empty() ? std::string() : texts().front(); }

 private:
  static std::vector<std::string>& texts() {
    // The sink is a plain function, so the store has to be static. Making it thread_local keeps
    // steps on different threads from mixing their messages.
    static thread_local std::vector<std::string> t;
    return t;
  }
  static void collect(std::string_view text) { texts().emplace_back(text); }
  errorprocess::State saved_;
  std::string dir_;
};

std::string yearfilename(std::string_view stem, int32_t year, std::string_view ext = ".INT") {
  return std::string(stem) + i4().write(year) + std::string(ext);
}

}  // namespace

// Returns 0 when the calendar gives no number for the partial historical start in that year;
// readforecast refuses such years.
int32_t Forecast::scenariostart(int32_t year) const { return basin::calendar::daynumber(phsday, phsmonth, year).value_or(0); }

Result readforecast(const fs::path& dir, Forecast& f, std::string_view step) {
  const fs::path bsnnm = lakefile(dir, "BSNNM");
  std::string rec1;
  if (!readrecord(bsnnm, basin::basinheader::lakename, rec1)) return fail(step, "Error reading file ", bsnnm);
  // The lake code is the first three characters of the lake-name record, upper-cased; every lake
  // file name below is built from it.
  f.code = vorneutil::capsof(rec1.substr(0, 3));

  // Opened before readsimulatefile so that the shared reader's messages are collected, and the
  // error state and lake directory are restored on every return below.
  Quiet quiet;
  std::string dirtext = dir.string();
  if (dirtext.empty() || dirtext.back() != '/') dirtext += '/';
  // The shared reader takes the lake directory from fcstutil state, given here with a trailing
  // '/'.
  fcstutil::state.thislakedir = dirtext;
  std::string bns;
  int32_t fcstdate = 0, numyears = 0;
  f.years.clear();
  fcstutil::readsimulatefile(bns, f.first, f.phsday, f.phsmonth, fcstdate, f.months, numyears, f.years);
  if (errorprocess::failed()) {
    // Closes any files the shared reader left open before returning its first message.
    vorneutil::closeallfiles();
    return failtext(step, vorneutil::trimmed(quiet.first()));
  }
  if (f.months < 0) return fail(step, "Error reading file ", lakefile(dir, "SIMULATE"));
  // The end as Sandor works it out from SIMULATE and checks it in BSNNM (no
  // months from the 1st: the day before the start, an empty forecast).
  f.last = sandr_subs::forecastend(f.first, f.months);
  // A forecast end one day before the start, an empty forecast, is allowed; anything earlier is
  // refused.
  if (errorprocess::failed() || f.last < f.first - 1) {
    return fail(step, "Error reading file ", lakefile(dir, "SIMULATE"));
  }
  for (int32_t y : f.years) {
    // Every scenario year must be positive and have a scenario start, because the later steps
    // count days from that start.
    if (y < 1 || f.scenariostart(y) <= 0) return fail(step, "Error reading file ", lakefile(dir, "SIMULATE"));
  }
  return {};
}

Result stagedyear(const fs::path& dir, int32_t& year, std::string_view step) {
  const fs::path p = lakefile(dir, "DATEFILE.INT");
  basin::File file;
  if (!file.open(p, basin::OpenMode::read)) return fail(step, "Error opening file ", p);
  std::string line;
  int32_t v[3] = {0, 0, 0};
  // Three (I4) lines must all read. Only the third, the year, is kept, and it must be at least 1.
  for (int32_t& x : v) {
    if (file.readline(line) != basin::ReadStatus::ok || !i4().read(line, &x)) {
      return fail(step, "Error reading file ", p);
    }
  }
  if (v[2] < 1) return fail(step, "Error reading file ", p);
  year = v[2];
  return {};
}

// ---- The replay of the history -----------------------------------------------------

Result historyreplay(const fs::path& dir, const Forecast& f, Models& models, std::string_view step) {
  // Held by shared_ptr so the closures stored in Models own the series, and copies of Models share
  // one loaded copy.
  auto evap = std::make_shared<EvapSeries>();
  auto prov = std::make_shared<EvapSeries>();
  const fs::path zsevap = lakefile(dir, "ZSEVAP." + f.code);
  const fs::path zsevappr = lakefile(dir, "ZSEVAPPR." + f.code);
  if (!readevapfile(zsevap, *evap)) return fail(step, "Error reading file ", zsevap);
  // A missing or unreadable ZSEVAPPR becomes an empty series, so only ZSEVAP is consulted; ZSEVAP
  // itself is required.
  if (!readevapfile(zsevappr, *prov)) prov = std::make_shared<EvapSeries>();
  auto sum = std::make_shared<IntSeries>();
  const fs::path allsum = lakefile(dir, f.code + "ALL.SUM");
  if (!readintfile(allsum, df::Kind::sum, *sum)) return fail(step, "Error reading file ", allsum);

  const int32_t f0 = f.first;
  // The closures capture this copy, so they do not depend on how long the caller's Forecast lives.
  const Forecast fc = f;
  models.evap = [evap, prov, fc](int32_t year, int32_t day, int c) {
    // Year 0 counts days from the forecast start, other years from their scenario start. Day -10
    // of a year is therefore ten days before that start.
    const int32_t seq = (year == 0 ? fc.first : fc.scenariostart(year)) + day;
    const auto k = static_cast<std::size_t>(c);
    // No day from the forecast start on has history. On days both files hold, the provisional file
    // wins over ZSEVAP.
    if (seq >= fc.first) return df::missing;
    if (prov->has(seq)) return prov->at(seq)[k];
    if (evap->has(seq)) return evap->at(seq)[k];
    return df::missing;
  };
  models.sum = [sum, fc, f0](int32_t year, int32_t seq, int c) -> int16_t {
    const auto at = [&](int32_t s) -> int16_t {
      // A day at or after the forecast start, or outside the file, gives -999.
      return s < f0 && sum->has(s) ? sum->at(s, c) : int16_t{-999};
    };
    // Days before the forecast start give the history itself, whatever the year.
    if (seq < f0) return at(seq);
    const int32_t start = fc.scenariostart(year);
    // A scenario day keeps its offset: the tenth day after f0 maps to the tenth day after the
    // scenario start.
    const int32_t s = start + (seq - f0);
    // Runoff (column 0) is replayed unchanged; only the storages are eased.
    if (c == 0) return at(s);
    const int16_t now = at(f0 - 1), then = at(start - 1), v = at(s);
    if (v < -998) return v;
    // ease is exp(-(d+1)/45), where d = seq - f0. It is about 0.978 on the first forecast day and
    // about 0.36 on day 46. If either state is missing, the value is not shifted.
    const double ease = now < -998 || then < -998 ? 0.0 : std::exp(-static_cast<double>(seq - f0 + 1) / 45.0);
    // Worked example: now 500, then 400, and a replayed 450 on the first day give 450 + 100 *
    // 0.978 = 547.8, which rounds to 548.
    const double eased = v + (now - then) * ease;
    // Clamped to 0..32767, so the shift can neither produce negative storage nor overflow int16_t.
    return static_cast<int16_t>(std::clamp(std::lround(eased), 0L, 32767L));
  };
  return {};
}

// ---- The steps ----------------------------------------------------------------------------

std::string lengthline(int32_t months, std::string_view label) {
  static const basin::ff::Format line("(A45, I5)");
  // The label is cut to 45 characters and padded, so the months always fill columns 46 to 50.
  std::string text(label.substr(0, std::min<std::size_t>(label.size(), 45)));
  text.resize(45, ' ');
  return line.write(text, months);
}

Result setupforecast(const fs::path& dir) {
  constexpr std::string_view step = "FRCST";
  Forecast f;
  if (Result r = readforecast(dir, f, step); !r.ok()) return r;

  // Every scenario period inside the over-lake climate record, which the
  // evaporation model runs on.
  IntSeries md;
  const fs::path mdclm = lakefile(dir, f.code + "MD.CLM");
  // The check is skipped when MD.CLM is absent; a file that exists but cannot be read fails the
  // step.
  if (fs::exists(mdclm)) {
    if (!readintfile(mdclm, df::Kind::mdclm, md)) return fail(step, "Error reading file ", mdclm);
    for (int32_t y : f.years) {
      const int32_t start = f.scenariostart(y), end = start + f.days() - 1;
      if (start < md.first || end > md.last) {
        return failtext(step, "The scenario period of " + i4().write(y) + " (" + datetext(start) + " to " +
                                  datetext(end) + ") lies outside the climate record in " + mdclm.string() + " (" +
                                  datetext(md.first) + " to " + datetext(md.last) + ").");
      }
    }
  }

  // Each scenario year: its period in the year, as the staging step reads it.
  std::vector<std::string> yearlines;
  for (int32_t y : f.years) {
    const int32_t start = f.scenariostart(y);
    const auto s = dmyof(start);
    const auto e = dmyof(start + f.days() - 1);
    const fs::path p = dir / yearfilename("DAT1", y);
    // Seven lines: the start's day, month and year, the end's day, month and year, then the
    // months.
    if (!writetext(p, {i4().write(s.day), i4().write(s.month), i4().write(s.year), i4().write(e.day),
                       i4().write(e.month), i4().write(e.year), i4().write(f.months)})) {
      return fail(step, "Error writing file ", p);
    }
    // YEARFILE.INT lists the years in SIMULATE's order.
    yearlines.push_back(i4().write(y));
  }
  const fs::path yearfile = dir / "YEARFILE.INT";
  if (!writetext(yearfile, yearlines)) return fail(step, "Error writing file ", yearfile);
  // The months of the forecast, which Kelvad2's monthly tables count.
  const fs::path length = dir / ("LENGTH." + f.code);
  if (!writetext(length, {lengthline(f.months)})) return fail(step, "Error writing file ", length);

  // The forecast period in both basin header files; the plot start kept
  // when it lies before the forecast start, else 1 January of its year.
  for (const char* name : {"BSNNM", "EBSNNM"}) {
    const fs::path p = lakefile(dir, name);
    int32_t plot = 0;
    // If the plot start cannot be read or lies after the forecast start, it becomes 1 January of
    // the forecast start's year.
    if (!readdate(p, basin::basinheader::plotstart, plot) || plot > f.first) plot = basin::calendar::daynumber(1, 1, dmyof(f.first).year).value_or(0);
    namespace bh = basin::basinheader;
    // The three date records of each file are rewritten in one open; the first file that fails
    // stops the step.
    if (!writedates(p, {{bh::fcststart, f.first}, {bh::fcstend, f.last}, {bh::plotstart, plot}})) {
      return fail(step, "Error writing file ", p);
    }
  }
  return {};
}

Result evaporationyear(const fs::path& dir, const Forecast& f, const Models& models, int32_t margin) {
  constexpr std::string_view step = "XEVAPOUT";
  int32_t year = 0;
  if (Result r = stagedyear(dir, year, step); !r.ok()) return r;
  const int32_t start = f.scenariostart(year);
  // With a margin of 10 and a 365-day forecast, 385 days are written. The offsets passed to
  // models.evap run from -10.
  const int32_t first = start - margin;
  const int32_t last = start + f.days() - 1 + margin;
  std::vector<std::array<float, 16>> days(static_cast<std::size_t>(std::max(last - first + 1, 0)));
  for (std::size_t i = 0; i < days.size(); ++i) {
    for (int c = 0; c < 16; ++c) {
      days[i][static_cast<std::size_t>(c)] = models.evap(year, first + static_cast<int32_t>(i) - start, c);
    }
  }
  const fs::path p = dir / yearfilename("ZSEV", year);
  if (!replace(p, evapbytes(first, days))) return fail(step, "Error writing file ", p);
  const fs::path ebsnnm = lakefile(dir, "EBSNNM");
  // The descriptor changes only after the file has been written, so a failed write leaves EBSNNM's
  // descriptor untouched.
  if (!basin::basinheader::patchdescriptor(ebsnnm, 8)) return fail(step, "Error writing file ", ebsnnm);
  return {};
}

Result lumpingyear(const fs::path& dir, const Forecast& f, const Models& models) {
  constexpr std::string_view step = "LUMPSTOR";
  int32_t year = 0;
  if (Result r = stagedyear(dir, year, step); !r.ok()) return r;
  const fs::path bsnnm = lakefile(dir, "BSNNM");
  int32_t plot = f.first;
  if (!readdate(bsnnm, basin::basinheader::plotstart, plot)) return fail(step, "Error reading file ", bsnnm);

  // From the file's first day (or the 1st of the forecast-start month, or
  // the plot start, when earlier) to the forecast end.
  const fs::path p = dir / (f.code + "ALL.SUM");
  IntSeries old;
  // The old file is found through lakefile, which ignores case, while the new one is written under
  // the exact spelling p.
  const bool had = readintfile(lakefile(dir, f.code + "ALL.SUM"), df::Kind::sum, old);
  const auto fs0 = dmyof(f.first);
  // first is the earlier of the 1st of the forecast-start month and the plot start, or the old
  // file's first day when that is earlier still. models.sum returns history before f0 and the
  // eased replay from f0 to the forecast end.
  int32_t first = std::min(basin::calendar::daynumber(1, fs0.month, fs0.year).value_or(0), plot);
  if (had && old.first < first) first = old.first;
  std::vector<std::array<int16_t, 6>> days(static_cast<std::size_t>(std::max(f.last - first + 1, 0)));
  for (std::size_t i = 0; i < days.size(); ++i) {
    for (int c = 0; c < 6; ++c) {
      days[i][static_cast<std::size_t>(c)] = models.sum(year, first + static_cast<int32_t>(i), c);
    }
  }
  // The old header's h and factor are kept; a new file gets 1000 and 1.
  if (!replace(p, sumbytes(first, days, had ? old.h : int16_t{1000}, had ? old.factor : int16_t{1}))) {
    return fail(step, "Error writing file ", p);
  }
  // Descriptor 9 is set only after the summary has been replaced.
  if (!basin::basinheader::patchdescriptor(bsnnm, 9)) return fail(step, "Error writing file ", bsnnm);
  return {};
}

namespace {

// What a step that goes by the program descriptor reads first: the
// descriptor (record 2) of the basin header file header, then the forecast.
Result readdescribed(const fs::path& dir, std::string_view header, std::string_view step, int32_t& descriptor,
                     Forecast& f) {
  const fs::path p = lakefile(dir, header);
  if (!basin::basinheader::readdescriptor(p, descriptor)) return fail(step, "Error reading file ", p);
  return readforecast(dir, f, step);
}

}  // namespace

Result xevapout(const fs::path& dir) {
  constexpr std::string_view step = "XEVAPOUT";
  int32_t descriptor = 0;
  Forecast f;
  if (Result r = readdescribed(dir, "EBSNNM", step, descriptor, f); !r.ok()) return r;
  // Descriptor 7 runs the scenario year from the replay; -9, 4 and 6 rebuild history; anything
  // else is refused.
  if (descriptor == evapscenariorun) {
    Models models;
    if (Result r = historyreplay(dir, f, models, step); !r.ok()) return r;
    return evaporationyear(dir, f, models);
  }
  if (descriptor == evaphistoryrun || descriptor == evapprovisionalrun || descriptor == evapprepared) {
    return evaporationhistory(dir, f, descriptor);
  }
  return failtext(step, "Invalid sequencing of programs.");
}

Result cpffuopm(const fs::path& dir) {
  constexpr std::string_view step = "CPFFUOPM";
  const fs::path ebsnnm = lakefile(dir, "EBSNNM");
  int32_t descriptor = 0;
  // The descriptor is read only so that an unreadable EBSNNM fails the step; its value does not
  // matter here.
  if (!basin::basinheader::readdescriptor(ebsnnm, descriptor)) return fail(step, "Error reading file ", ebsnnm);
  if (!basin::basinheader::patchdescriptor(ebsnnm, evapprepared)) return fail(step, "Error writing file ", ebsnnm);
  return {};
}

Result lumpstor(const fs::path& dir) {
  constexpr std::string_view step = "LUMPSTOR";
  int32_t descriptor = 0;
  Forecast f;
  if (Result r = readdescribed(dir, "BSNNM", step, descriptor, f); !r.ok()) return r;
  // Descriptor 8 selects the scenario-year lumping. Any other value goes to the provisional
  // combination, with no sequencing check here.
  if (descriptor == 8) {
    Models models;
    if (Result r = historyreplay(dir, f, models, step); !r.ok()) return r;
    return lumpingyear(dir, f, models);
  }
  return lumpprovisional(dir, f, step);
}

}  // namespace outside
