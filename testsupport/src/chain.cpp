/*
 * Builds a lake tree for the forecast chain and runs the chain's steps in it. A Chain is made
 * either from a ChainSpec, which writes a fresh tree with FORECAST.CFG, the basin headers,
 * SIMULATE and the plot-start evaporation, or from an existing lake directory, whose headers and
 * forecast files fill the ChainSpec instead. Both constructors end with setup(), which builds the
 * evaporation and runoff step lists, and enter(), which makes the lake directory current until the
 * Chain dies. The write* methods add model inputs whose values come from the spec's value
 * functions. evaporationpass() and runoffpass() then repeat their year steps until the DAT files
 * of their pass are used up, and record every call.
 */
#include "testsupport/chain.h"
#include "testsupport/tempdir.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

#include "basin/datafiles.h"
#include "basin/fcstutil.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"
#include "testsupport/datafiles.h"
#include "testsupport/kelvad2files.h"
#include "testsupport/dates.h"
#include "basin/basinheader.h"
#include "basin/fileio.h"

namespace testsupport {

namespace fs = std::filesystem;
namespace df = basin::datafiles;

namespace {

// Built once, on the first call, and shared by every tag().
const basin::ff::Format& i4() {
  static const basin::ff::Format f("(I4)");
  return f;
}

// The directory search of the workbench: DAT<pass>????.INT, without regard
// to case, "?" standing for one character.
bool matches(std::string_view name, char pass) {
  return basin::paths::wildmatch(std::string("DAT") + pass + "????.INT", name);
}

}  // namespace

// The year's last two digits times 1000 plus the day, plus half of (c + 1); year 1952, day 10, c 0
// gives 52010.5.
float defaultevapvalue(int32_t year, int32_t day, int c) {
  return static_cast<float>((year % 100) * 1000 + day) + 0.5f * static_cast<float>(c + 1);
}

// (c + 1) * 100 plus the year's last two digits; c 2 in 1953 gives 353. The day is not used.
int16_t defaultsumvalue(int32_t year, int32_t /*seq*/, int c) {
  return static_cast<int16_t>((c + 1) * 100 + year % 100);
}

// The first value is -400 and the second 800 for every subbasin; every later value is 300 for
// subbasin 0 and 200 for the others.
int16_t defaultmetvalue(int32_t sub, int32_t /*seq*/, int c) {
  if (c == 0) return -400;
  if (c == 1) return 800;
  return sub == 0 ? 300 : 200;
}

float defaultdailyquantile(int32_t /*doy*/, int32_t q, int32_t level) {
  return static_cast<float>(10 * q + level);
}

// Month 3, level 2 gives 32; defaultnbsquant gives 302 for the same pair.
float defaultrunquant(int32_t month, int32_t level) { return static_cast<float>(10 * month + level); }

float defaultnbsquant(int32_t month, int32_t level) { return static_cast<float>(100 * month + level); }

Chain::Chain(ChainSpec spec, EntryPoints entries) : spec_(std::move(spec)), entries_(entries) {
  // The first three letters of the lake in capitals are matched against the names at indexes 1..8;
  // the last match wins, and no match throws.
  const std::string code = vorneutil::capsof(spec_.lake).substr(0, 3);
  int32_t lakeno = 0;
  for (int32_t k = 1; k <= 8; ++k) {
    if (code == fcstutil::lakename3[static_cast<std::size_t>(k)]) lakeno = k;
  }
  if (lakeno == 0) throw std::invalid_argument("Chain: the lake code must name lake 1..8");
  // With no top given, a temporary directory is created and is not entered; it lives as long as
  // the Chain.
  if (spec_.top.empty()) {
    temp_.emplace(false);
    top_ = temp_->path();
  } else {
    top_ = fs::absolute(spec_.top);
  }
  fs::create_directory(lakedir());
  writeforecastcfg(top() / "FORECAST.CFG", {{lakeno, top_.string() + "/" + spec_.lake + "/"}});

  fcstfirst_ = seq(spec_.fcststart);
  // The day before the same day fcstmonths later: a start of 1 January with 3 months gives 31
  // March.
  fcstlast_ = seq({spec_.fcststart.day, spec_.fcststart.month + spec_.fcstmonths, spec_.fcststart.year}) - 1;

  BasinHeader h;
  h.lakename = spec_.lakename;
  h.basedate = spec_.basedate;
  // The provisional data ends the day before the forecast starts.
  h.provend = dmyof(fcstfirst_ - 1);
  h.fcststart = spec_.fcststart;
  h.fcstend = dmyof(fcstlast_);
  h.plotstart = spec_.plotstart;
  h.newmet = spec_.fcststart;
  h.newlump = spec_.fcststart;
  h.lumpdate = spec_.fcststart;
  h.descriptor = spec_.runoffdescriptor;
  h.numsubbasins = spec_.numsubbasins;
  h.precipoption = spec_.precipoption;
  writebsnnm(file("BSNNM"), h);
  h.descriptor = spec_.evapdescriptor;
  writeebsnnm(file("EBSNNM"), h);

  Simulate sim;
  sim.lakename = spec_.lakename;
  sim.fcststart = spec_.fcststart;
  sim.phsday = spec_.fcststart.day;
  sim.phsmonth = spec_.fcststart.month;
  sim.fcstdate = h.provend;
  sim.fcstlength = spec_.fcstmonths;
  sim.years = spec_.years;
  writesimulate(file("SIMULATE"), sim);

  const int32_t plotfirst = seq(spec_.plotstart);
  // One day for each day from plotstart up to the day before the forecast, 16 values a day, with
  // the day given to evapvalue relative to the forecast start: a plot start 10 days earlier gives
  // offsets -10 to -1.
  writeevapfile(file("ZSEVAPPR." + spec_.lakename.substr(0, 3)), plotfirst,
                realseries(std::max(fcstfirst_ - plotfirst, 0), 16,
                           [&](int32_t d, int c) { return spec_.evapvalue(0, plotfirst + d - fcstfirst_, c); }));

  // The models' values are the ChainSpec's.
  models_.evap = spec_.evapvalue;
  models_.sum = spec_.sumvalue;
  // Makes setup() keep fcstlast_ and write it into the basin headers, rather than take the end
  // from the forecast files.
  ownperiod_ = true;
  setup();
  // Entered last, so that a constructor that throws has not changed the current directory, which
  // no destructor would restore.
  enter();
}

Chain::Chain(const fs::path& dir, EntryPoints entries, int32_t handle) : entries_(entries) {
  const fs::path lake = fs::absolute(dir).lexically_normal();
  // A directory given with a trailing separator has no file name: "/a/b/STC/" gives the top "/a/b"
  // and the lake "STC", as "/a/b/STC" does.
  top_ = lake.has_filename() ? lake.parent_path() : lake.parent_path().parent_path();
  spec_.top = top_;
  spec_.lake = (lake.has_filename() ? lake : lake.parent_path()).filename().string();
  spec_.handle = handle;

  // What the files hold.
  namespace bh = basin::basinheader;
  basin::File f;
  std::string name;
  bh::Program program;
  // Any header record that does not read throws, before the forecast files are looked at.
  if (!f.open(lakedir() / "BSNNM", basin::OpenMode::read, bh::reclen) || !bh::readtext(f, bh::lakename, name) ||
      !bh::readprogram(f, bh::Form::runoff, program) || !bh::readdate(f, bh::basedate, spec_.basedate) ||
      !bh::readdate(f, bh::plotstart, spec_.plotstart)) {
    throw std::runtime_error((lakedir() / "BSNNM").string() + ": does not read as a basin header file");
  }
  spec_.lakename = std::string(vorneutil::trimmed(name));
  spec_.numsubbasins = program.numsubbasins;
  spec_.precipoption = program.precipoption;
  spec_.runoffdescriptor = program.descriptor;
  bh::readdescriptor(lakedir() / "EBSNNM", spec_.evapdescriptor);
  if (outside::Result r = outside::readforecast(lakedir(), forecast_, "Chain"); !r.ok()) {
    throw std::runtime_error(r.message);
  }
  spec_.fcststart = dmyof(forecast_.first);
  spec_.fcstmonths = forecast_.months;
  spec_.years = forecast_.years;
  spec_.zsevmargin = outside::zsevmargin;
  f.close();
  // setup() runs before the replay, which needs the forecast it has read; the model values are
  // only known after the replay.
  setup();
  if (outside::Result r = outside::historyreplay(lakedir(), forecast_, models_, "Chain"); !r.ok()) {
    throw std::runtime_error(r.message);
  }
  spec_.evapvalue = models_.evap;
  spec_.sumvalue = models_.sum;
  enter();
}

void Chain::setup() {
  // The forecast set-up of the outside chain: the DAT1 files, YEARFILE.INT
  // and the forecast period in the basin header files.
  if (outside::Result r = outside::setupforecast(lakedir()); !r.ok()) throw std::runtime_error(r.message);
  if (outside::Result r = outside::readforecast(lakedir(), forecast_, "Chain"); !r.ok()) {
    throw std::runtime_error(r.message);
  }
  fcstfirst_ = forecast_.first;
  if (ownperiod_) {
    // A tree of a ChainSpec keeps its own forecast end (the day before the
    // start plus the months), whatever day of the month it is: Kelvad2 takes
    // the period from the basin header files.
    forecast_.last = fcstlast_;
    namespace bh = basin::basinheader;
    for (const char* name : {"BSNNM", "EBSNNM"}) {
      // Both headers get the same forecast end, since Kelvad2 reads the period from them.
      if (!bh::patchrecord(file(name), bh::fcstend, bh::composedate(dmyof(fcstlast_)))) {
        throw std::runtime_error((lakedir() / name).string() + ": cannot be written");
      }
    }
  }
  fcstlast_ = forecast_.last;

  // Optional entry points that are null add no step.
  auto entry = [this](std::vector<Step>& steps, const char* name, StepEntry e) {
    if (e) steps.push_back({name, [this, e] { return call(e); }});
  };
  // Each year round first lists the DAT files of its pass in DATENAME.LIS, then runs datename_ and
  // cpffsrom_ when they are given; cpffsrom_ gets mode 0 in the evaporation pass and 1 in the
  // runoff pass.
  auto stage = [this](std::vector<Step>& steps, char which) {
    steps.push_back({"DATENAME.LIS", [this, which] {
                       writedatenamelis(which);
                       return 0;
                     }});
    if (entries_.datename) {
      steps.push_back({"datename_", [this] { return call(entries_.datename); }});
    }
    if (entries_.cpffsrom) {
      const int32_t mode = which == '1' ? 0 : 1;
      steps.push_back({"cpffsrom_", [this, mode] { return call(entries_.cpffsrom, mode); }});
    }
  };
  // setup() only appends, so it must run once per Chain or the steps would repeat.
  stage(evapyear, '1');
  evapyear.push_back({"xevapout_", [this] { return evaporationrun(); }});
  entry(evapyear, "elmpout1_", entries_.elmpout1);
  entry(evapend, "ecsqfpos_", entries_.ecsqfpos);
  entry(evapend, "elmpout2_", entries_.elmpout2);
  stage(runoffyear, '2');
  runoffyear.push_back({"ovek", [this] { return runoffrun(); }});
  runoffyear.push_back({"lumpstor_", [this] { return lumping(); }});
  entry(runoffyear, "lumpout1_", entries_.lumpout1);
  entry(runoffend, "csqfposr_", entries_.csqfposr);
  entry(runoffend, "lumpout2_", entries_.lumpout2);
}

void Chain::enter() {
  // The directory to go back to is the one current when the Chain enters.
  saved_ = fs::current_path();
  fs::current_path(lakedir());
}

Chain::~Chain() {
  std::error_code ec;
  // Errors are ignored, since a destructor must not throw.
  fs::current_path(saved_, ec);
}

int32_t Chain::scenariostart(int32_t year) const {
  return forecast_.scenariostart(year);
}

// The year in the format (I4): 1951 gives "1951".
std::string Chain::tag(int32_t year) { return i4().write(year); }

std::vector<std::string> Chain::yearfiles(char pass) const {
  std::vector<std::string> names;
  // Only regular files are kept; the names are in the directory's order, which is not sorted.
  for (const auto& e : fs::directory_iterator(lakedir())) {
    const std::string name = e.path().filename().string();
    if (matches(name, pass) && e.is_regular_file()) names.push_back(name);
  }
  return names;
}

std::size_t Chain::writedatenamelis(char pass) const {
  const std::vector<std::string> names = yearfiles(pass);
  writecrlf(file("DATENAME.LIS"), names);
  return names.size();
}

std::string Chain::outlookyear() const {
  const fs::path p = file("DATENAME.LIS");
  if (!fs::exists(p)) return "";
  const std::vector<std::string> lines = readlines(p);
  // The year sits in columns 18-21 of the first line; a missing file or a line shorter than 18
  // characters gives "".
  if (lines.empty() || lines[0].size() < 18) return "";
  return lines[0].substr(17, 4);
}

int32_t Chain::call(StepEntry entry) {
  // Starts at -1, so an entry that never sets the status counts as failed; the handle is passed as
  // a copy, and the lake name with its length.
  int32_t status = -1;
  int32_t handle = spec_.handle;
  entry(&status, &handle, spec_.lake.data(), static_cast<int32_t>(spec_.lake.size()));
  return status;
}

int32_t Chain::call(ModeEntry entry, int32_t mode) {
  int32_t status = -1;
  int32_t handle = spec_.handle;
  entry(&mode, &status, &handle, spec_.lake.data(), static_cast<int32_t>(spec_.lake.size()));
  return status;
}

void Chain::writezsev(int32_t year, int32_t first, int32_t last) const {
  // Days from first to last inclusive, 16 values a day, each given to evapvalue relative to the
  // year's scenario start; a last before first writes no days.
  const int32_t start = scenariostart(year);
  writeevapfile(file("ZSEV" + tag(year) + ".INT"), first,
                realseries(std::max(last - first + 1, 0), 16,
                           [&](int32_t d, int c) { return spec_.evapvalue(year, first + d - start, c); }));
}

void Chain::writeallsum(int32_t year) const {
  // Starts at the first of the forecast month or at plotstart, whichever is earlier, and runs to
  // the forecast end; unlike the evaporation files, sumvalue gets the absolute day.
  int32_t first = seq({1, spec_.fcststart.month, spec_.fcststart.year});
  first = std::min(first, seq(spec_.plotstart));
  const std::vector<int16_t> raw = rawseries(fcstlast_ - first + 1, 6, [&](int32_t d, int c) {
    return spec_.sumvalue(year, first + d, c);
  });
  writeintfile(file(spec_.lakename.substr(0, 3) + "ALL.SUM"), df::Kind::sum, first, raw);
}

void Chain::writerunoffinputs() const {
  const std::string code = spec_.lakename.substr(0, 3);
  const int32_t n = spec_.numsubbasins;
  const float area = fcstutil::coordlakearea[static_cast<std::size_t>(fcstutil::getlakenumber(code))];
  writelengthfile(file("LENGTH." + code), spec_.fcstmonths);
  // Each subbasin gets an equal share of the lake area, and the total comes last: area 1000 with 4
  // subbasins gives 250, 250, 250, 250, 1000. With no subbasins only the total is written, and
  // max(n, 1) keeps the division from dividing by zero.
  std::vector<float> areas(static_cast<std::size_t>(std::max(n, 0)), area / static_cast<float>(std::max(n, 1)));
  areas.push_back(area);
  writeareafile(file("AREA." + code), areas);

  // The climate window covers the forecast and every scenario year's period of the same length,
  // widened by 40 days on each side.
  int32_t c0 = fcstfirst_, c1 = fcstlast_;
  for (int32_t y : spec_.years) {
    c0 = std::min(c0, scenariostart(y));
    c1 = std::max(c1, scenariostart(y) + fcstdays() - 1);
  }
  c0 -= 40;
  c1 += 40;
  const int32_t p0 = std::min(seq({1, spec_.fcststart.month, spec_.fcststart.year}), seq(spec_.plotstart));
  for (int32_t sub = 0; sub <= n; ++sub) {
    // Subbasins 0..n inclusive, with a two-digit number: 3 gives "03" and 12 gives "12".
    const std::string nn = (sub < 10 ? "0" : "") + std::to_string(sub);
    writeintfile(file(code + nn + ".CLM"), df::Kind::nnclm, c0,
                 rawseries(c1 - c0 + 1, 3, [&](int32_t d, int c) { return spec_.metvalue(sub, c0 + d, c); }));
    // The provisional series stops the day before the forecast starts, and is empty when the
    // forecast starts before p0.
    writeintfile(file(code + nn + ".PRV"), df::Kind::nnprv, p0,
                 rawseries(std::max(fcstfirst_ - p0, 0), 3,
                           [&](int32_t d, int c) { return spec_.metvalue(sub, p0 + d, c); }));
  }
  const int32_t plotfirst = seq(spec_.plotstart);
  // The 365 days before the plot start, with the days given relative to the forecast start.
  writeevapfile(file("ZSEVAP." + code), plotfirst - 365, realseries(365, 16, [&](int32_t d, int c) {
                  return spec_.evapvalue(0, plotfirst - 365 + d - fcstfirst_, c);
                }));
}

void Chain::writeevapinputs() const {
  const std::string code = spec_.lakename.substr(0, 3);
  // The same window as in writerunoffinputs.
  int32_t c0 = fcstfirst_, c1 = fcstlast_;
  for (int32_t y : spec_.years) {
    c0 = std::min(c0, scenariostart(y));
    c1 = std::max(c1, scenariostart(y) + fcstdays() - 1);
  }
  c0 -= 40;
  c1 += 40;
  // Minimum above maximum, precipitation 0..100, the fourth value 0..10.
  writeintfile(file(code + "MD.CLM"), df::Kind::mdclm, c0, rawseries(c1 - c0 + 1, 4, [](int32_t, int c) {
                 static const int16_t v[4] = {800, -400, 30, 5};
                 return v[c];
               }));
  EvpParam e;
  e.runstart = dmyof(fcstfirst_);
  e.runend = dmyof(fcstlast_);
  writeevpparam(file("EVPPARAM." + code), e);
}

void Chain::writesummaryinputs() const {
  const std::string code = spec_.lakename.substr(0, 3);
  writequantiletable(file("STOQUANT." + code), quantiletable(5, spec_.stoquant));
  writequantiletable(file("EVPQUANT." + code), quantiletable(6, spec_.evpquant));
  writemonthquantiles(file("RUNQUANT." + code), spec_.runquant);
  writemonthquantiles(file("NBSQUANT." + code), spec_.nbsquant);
}

void Chain::writechaininputs() const {
  // Evaporation inputs first, then runoff, then the summary tables.
  writeevapinputs();
  writerunoffinputs();
  writesummaryinputs();
}

int32_t Chain::evaporationrun() {
  return outside::evaporationyear(lakedir(), forecast_, models_, spec_.zsevmargin).status;
}

int32_t Chain::runoffrun() {
  const std::string bsnnm = readfile(file("BSNNM"));
  // A BSNNM shorter than 60 bytes fails with status 1.
  if (bsnnm.size() < 60) return 1;
  namespace bh = basin::basinheader;
  // Copies the text that starts at byte 48 of BSNNM into the newlump record; any write that fails
  // gives status 1.
  if (!bh::patchrecord(file("BSNNM"), bh::newlump, std::string_view(bsnnm).substr(48, bh::textlength))) {
    return 1;
  }
  return writedescriptor(file("BSNNM"), 8) ? 0 : 1;
}

int32_t Chain::lumping() { return outside::lumpingyear(lakedir(), forecast_, models_).status; }

// The first step of that name, or null; the pointer lasts only while the vector is not grown.
Chain::Step* Chain::find(std::vector<Step>& steps, std::string_view name) {
  for (auto& s : steps) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

bool Chain::runsteps(std::vector<Step>& steps) {
  for (auto& s : steps) {
    const int32_t status = s.run();
    // The outlook year that datename_ staged, read here rather than in the
    // step, whose time a benchmark takes as the entry point's.
    if (s.name == "datename_") year_ = outlookyear();
    // Every step is recorded with the year that the last datename_ staged, even when it fails.
    calls_.push_back({s.name, year_, status});
    // The first nonzero status stops the list and keeps its reason in stopped_.
    if (status != 0) {
      stopped_ = s.name + " returned status " + std::to_string(status);
      return false;
    }
  }
  return true;
}

bool Chain::pass(char which, std::vector<Step>& year, std::vector<Step>& end) {
  stopped_.clear();
  // A round counts toward the limit whether or not it used up a file: with 4 DAT files and steps
  // that use none, the fifth check finds round 4 and stops rather than loop forever. With no DAT
  // files only the end steps run.
  const std::size_t rounds = yearfiles(which).size();
  for (std::size_t round = 0; !yearfiles(which).empty(); ++round) {
    if (round == rounds) {
      stopped_ = std::string("the DAT") + which + " files were not used up";
      return false;
    }
    if (!runsteps(year)) return false;
  }
  return runsteps(end);
}

bool Chain::evaporationpass() { return pass('1', evapyear, evapend); }
bool Chain::runoffpass() { return pass('2', runoffyear, runoffend); }

std::vector<std::string> Chain::openfiles() const { return openfilesunder(top()); }

}  // namespace testsupport
