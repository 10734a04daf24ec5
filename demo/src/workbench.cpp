// The forecast run of one demo lake as the workbench makes it, with the
// chain harness of testsupport standing in for the workbench's forecast
// thread and for the outside forecast chain. The stand-ins of the outside
// models replay the lake's history: the evaporation model's output of a
// scenario year is ZSEVAP.<lake> over the scenario period, the runoff
// model's summary is <lake>ALL.SUM over it, its storages eased from the
// state at the forecast start into the scenario year's.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "basin/basinheader.h"
#include "basin/datafiles.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "demo/demotree.h"
#include "kelvad2.h"
#include "testsupport/kelvad2entries.h"
#include "testsupport/tempdir.h"
#include "wintext.h"
#include "testsupport/dates.h"

namespace demo {

namespace fs = std::filesystem;
namespace df = basin::datafiles;

namespace {

std::runtime_error problem(const fs::path& p, const std::string& what) {
  return std::runtime_error(p.string() + ": " + what);
}

std::string needfile(const fs::path& p) {
  if (!fs::exists(p)) throw problem(p, "missing");
  return testsupport::readfile(p);
}

// The days of an evaporation-layout file and of a runoff summary, by day
// sequence number.
struct Series {
  int32_t first = 0;
  int32_t last = -1;
  std::vector<std::array<float, 16>> evap;
  std::vector<std::array<int16_t, 6>> sum;
};

void readevap(const fs::path& p, Series& s) {
  const std::string b = needfile(p);
  const std::size_t L = df::reclen(df::Kind::zsevap);
  if (b.size() < L) throw problem(p, "no header");
  const auto first = basin::getle<int32_t>(b.data(), df::eoff_first);
  const auto last = basin::getle<int32_t>(b.data(), df::eoff_last);
  if (b.size() < static_cast<std::size_t>(last - first + 2) * L) throw problem(p, "shorter than its header says");
  if (s.evap.empty()) {
    s.first = first;
    s.last = first - 1;
  }
  if (first > s.last + 1 || first < s.first) throw problem(p, "does not continue the history");
  s.evap.resize(static_cast<std::size_t>(last - s.first + 1));
  for (int32_t seq = first; seq <= last; ++seq) {
    const char* rec = b.data() + static_cast<std::size_t>(seq - first + 1) * L;
    auto& v = s.evap[static_cast<std::size_t>(seq - s.first)];
    for (int c = 0; c < 16; ++c) v[static_cast<std::size_t>(c)] = basin::getle<float>(rec, df::valueoffset(df::Kind::zsevap, c));
  }
  s.last = last;
}

void readsum(const fs::path& p, Series& s) {
  const std::string b = needfile(p);
  const std::size_t L = df::reclen(df::Kind::sum);
  if (b.size() < 2 * L) throw problem(p, "no header");
  s.first = basin::getle<int32_t>(b.data(), df::hoff_first);
  s.last = basin::getle<int32_t>(b.data() + L, df::hoff_last);
  if (b.size() < static_cast<std::size_t>(s.last - s.first + 3) * L) throw problem(p, "shorter than its header says");
  s.sum.resize(static_cast<std::size_t>(s.last - s.first + 1));
  for (std::size_t i = 0; i < s.sum.size(); ++i) {
    const char* rec = b.data() + (i + 2) * L;
    for (int c = 0; c < 6; ++c) s.sum[i][static_cast<std::size_t>(c)] = basin::getle<int16_t>(rec, df::valueoffset(df::Kind::sum, c));
  }
}

// The status window of one lake's run.
struct Window {
  int32_t handle;
  std::vector<std::string>* texts;
  Window(int32_t h, std::vector<std::string>* t) : handle(h), texts(t) { wintext_register(handle, &receive, texts); }
  ~Window() { wintext_unregister(handle); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  static void receive(void* user, const char* text) { static_cast<std::vector<std::string>*>(user)->emplace_back(text); }
};

}  // namespace

std::unique_ptr<testsupport::Chain> makechain(const fs::path& where, std::string_view code, int32_t handle) {
  static const basin::ff::Format date("(2I3, I5)");
  static const basin::ff::Format i5("(I5)");
  static const basin::ff::Format i4("(I4)");
  const fs::path top = fs::absolute(where);
  const fs::path dir = top / code;

  // The lake as its basin header file and SIMULATE describe it.
  namespace bh = basin::basinheader;
  const std::string bsnnm = needfile(dir / "BSNNM");
  needfile(dir / "EBSNNM");
  bh::Program runoff;
  int32_t evapdescriptor = 0;
  testsupport::Dmy base, plot;
  {
    basin::File f;
    if (bsnnm.size() < bh::recordcount * bh::reclen || !f.open(dir / "BSNNM", basin::OpenMode::read, bh::reclen) ||
        !bh::readprogram(f, bh::Form::runoff, runoff) || !bh::readdescriptor(dir / "EBSNNM", evapdescriptor) ||
        !bh::readdate(f, bh::basedate, base) || !bh::readdate(f, bh::plotstart, plot)) {
      throw problem(dir / "BSNNM", "does not read as a basin header file");
    }
  }
  const int32_t nsub = runoff.numsubbasins;
  const int32_t runoffdescriptor = runoff.descriptor;
  const std::string option = runoff.precipoption;
  // The stand-ins replay the history that a run overwrites: a lake runs once
  // per generated tree.
  if (runoffdescriptor != 5 || evapdescriptor != 0) {
    throw problem(dir, "the forecast run of this lake has been made already; generate the tree again");
  }
  const std::vector<std::string> sim = testsupport::readlines(dir / "SIMULATE");
  testsupport::ChainSpec spec;
  int32_t count = 0;
  if (sim.size() < 6 || !date.read(sim[1], &spec.fcststart.day, &spec.fcststart.month, &spec.fcststart.year) ||
      !i5.read(sim[4], &spec.fcstmonths) || !i4.read(sim[5], &count) || count < 1 ||
      sim.size() < static_cast<std::size_t>(6 + count)) {
    throw problem(dir / "SIMULATE", "does not read as a SIMULATE file");
  }
  spec.years.clear();
  for (int32_t k = 0; k < count; ++k) {
    int32_t y = 0;
    if (!i4.read(sim[static_cast<std::size_t>(6 + k)], &y)) throw problem(dir / "SIMULATE", "a year does not read");
    spec.years.push_back(y);
  }
  spec.top = top;
  spec.lake = std::string(code);
  spec.lakename = std::string(vorneutil::trimmed(std::string_view(bsnnm).substr(0, 11)));
  spec.basedate = base;
  spec.plotstart = plot;
  spec.numsubbasins = nsub;
  spec.precipoption = option;
  spec.handle = handle;
  spec.runoffdescriptor = runoffdescriptor;
  spec.evapdescriptor = evapdescriptor;

  // What the stand-ins replay.
  const std::string file = spec.lakename.substr(0, 3);
  auto hist = std::make_shared<Series>();
  readevap(dir / ("ZSEVAP." + file), *hist);
  readevap(dir / ("ZSEVAPPR." + file), *hist);
  auto sum = std::make_shared<Series>();
  readsum(dir / (file + "ALL.SUM"), *sum);
  const int32_t f0 = testsupport::seq(spec.fcststart.day, spec.fcststart.month, spec.fcststart.year);
  const int32_t fd = spec.fcststart.day, fm = spec.fcststart.month;
  if (sum->first > f0 - 1 || sum->last < f0 - 1 || hist->last < f0 - 1) {
    throw problem(dir, "the history does not reach the day before the forecast start");
  }

  spec.evapvalue = [hist, f0, fd, fm](int32_t year, int32_t day, int c) {
    const int32_t seq = (year == 0 ? f0 : testsupport::seq(fd, fm, year)) + day;
    if (seq < hist->first || seq > hist->last) return df::missing;
    return hist->evap[static_cast<std::size_t>(seq - hist->first)][static_cast<std::size_t>(c)];
  };
  spec.sumvalue = [sum, f0, fd, fm](int32_t year, int32_t seq, int c) -> int16_t {
    const auto at = [&](int32_t s) {
      return s < sum->first || s > sum->last ? int16_t{-999}
                                             : sum->sum[static_cast<std::size_t>(s - sum->first)][static_cast<std::size_t>(c)];
    };
    if (seq < f0) return at(seq);
    const int32_t start = testsupport::seq(fd, fm, year);
    const int32_t s = start + (seq - f0);
    if (c == 0) return at(s);
    // Storages: the scenario year's, plus the difference between the state at
    // the forecast start and the scenario year's state then, fading out.
    const double ease = std::exp(-static_cast<double>(seq - f0 + 1) / 45.0);
    const double v = at(s) + (at(f0 - 1) - at(start - 1)) * ease;
    return static_cast<int16_t>(std::clamp(std::lround(v), 0L, 32767L));
  };

  // The workbench copies its configuration to FORECAST.CFG before the run;
  // the harness writes one naming only this lake, so the tree's own is put
  // back.
  const fs::path cfg = top / "FORECAST.CFG";
  const bool hascfg = fs::exists(cfg);
  const std::string cfgbytes = hascfg ? testsupport::readfile(cfg) : std::string();
  auto chain = std::make_unique<testsupport::Chain>(spec, testsupport::kelvad2entries());
  if (hascfg) testsupport::writefile(cfg, cfgbytes);
  return chain;
}

LakeRun runlake(const fs::path& top, std::string_view code) {
  LakeRun r;
  const LakeInfo* lake = findlake(code);
  Window window(1000 + (lake ? lake->number : 0), &r.texts);
  auto chain = makechain(top, code, window.handle);
  r.years = static_cast<int32_t>(chain->spec().years.size());
  r.ok = chain->run();
  r.stopped = chain->stopped();
  return r;
}

std::vector<std::string> forecastlakes(const fs::path& top) {
  std::vector<std::string> codes;
  for (const auto& l : lakes()) {
    if (l.forecast && fs::exists(top / l.code / "SIMULATE")) codes.emplace_back(l.code);
  }
  return codes;
}

}  // namespace demo
