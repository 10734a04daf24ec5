#include "outlookfuzz.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/vorneutil.h"
#include "testsupport/messages.h"
#include "testsupport/fuzzing.h"
#include "testsupport/tempdir.h"
#include "testsupport/dates.h"

namespace outlookfuzz {

namespace fs = std::filesystem;

namespace {

void quiet(std::string_view) {}

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "outlook fuzz lake: %s\n", what);
  std::abort();
}

// The tree below the process's scratch directory (in memory).
struct Tree {
  fs::path dir;
  std::string rel;  // the lake directory relative to the scratch directory
  std::map<std::string, std::string> original;  // the files as written
  Tree() {
    const testsupport::OutlookLakeSpec spec = lakespec();
    testsupport::fuzz::Scratch& scratch = testsupport::fuzz::Scratch::get();
    testsupport::writeoutlooklake(scratch / "outlook", spec);
    rel = "outlook/" + spec.lake + "/";
    dir = scratch / rel;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      original[name] = testsupport::fuzz::readback(e.path());
    }
  }
};

Tree& tree() {
  static Tree t;
  return t;
}

// What the set-up of a run leaves in the state, on the sound files.
struct Setup {
  std::string bsn;
  int32_t lakenumber = 0;
  float landarea = 0.0f, lakearea = 0.0f, landtolakeratio = 0.0f;
  int32_t numlandsubbasins = 0;
  std::string basis;
  int32_t FcStrt = 0, FcEnd = 0, fcstmonths = 0, computedend = 0;
  int32_t bsnnmstart = 0, ebsnnmstart = 0, numsimyears = 0;
  std::vector<int32_t> simyears;
};

// The states reset for an input of the program with this profile.
void fresh(const sandr_subs::Profile& profile) {
  const std::string dir = lakedir().string() + "/";
  testsupport::resetcore();
  errorprocess::setsink(&quiet);
  sandr_subs::state.reset();
  sandr_subs::state.profile = &profile;
  fcstutil::state.thislakedir = dir;
}

const Setup& setup() {
  static const Setup s = [] {
    fresh(sandr_subs::sandorprofile());
    sandr_subs::readsimulate();
    sandr_subs::readbsnnm();
    sandr_subs::readebsnnm();
    sandr_subs::readareas();
    sandr_subs::checkstarts();
    if (errorprocess::failed()) broken("the set-up fails on the sound files");
    const auto& st = sandr_subs::state;
    Setup r{st.bsn,       st.lakenumber, st.landarea,   st.lakearea,    st.landtolakeratio,
            st.numlandsubbasins, st.basis, st.FcStrt, st.FcEnd, st.fcstmonths,
            st.computedend, st.bsnnmstart, st.ebsnnmstart, st.numsimyears, st.simyears};
    end();
    return r;
  }();
  return s;
}

}  // namespace

testsupport::OutlookLakeSpec lakespec() {
  testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake();
  spec.fcststart = {1, 3, 2015};
  spec.fcstmonths = 1;
  spec.levelfiles = true;
  // History from the forecast start's year only: a lake-level history of
  // two months, as short as the inputs.
  spec.histfirst = testsupport::seq(1, 1, 2015);
  return spec;
}

const fs::path& lakedir() { return tree().dir; }

void put(const std::string& name, std::string_view bytes) {
  (void)setup();  // on the files as written
  testsupport::fuzz::Scratch::get().put(tree().rel + name, bytes);
}

const std::string& original(const std::string& name) {
  const auto it = tree().original.find(name);
  if (it == tree().original.end()) broken(name.c_str());
  return it->second;
}

void begin(const sandr_subs::Profile& profile) {
  (void)setup();
  fresh(profile);
}

void end() {
  vorneutil::closeallfiles();
  testsupport::resetcore();
  errorprocess::setsink(&quiet);
}

void restore(int32_t interval, bool levelmode, bool docms) {
  const Setup& r = setup();
  auto& s = sandr_subs::state;
  s.bsn = r.bsn;
  s.lakenumber = r.lakenumber;
  s.landarea = r.landarea;
  s.lakearea = r.lakearea;
  s.landtolakeratio = r.landtolakeratio;
  s.numlandsubbasins = r.numlandsubbasins;
  s.basis = r.basis;
  s.FcStrt = r.FcStrt;
  s.FcEnd = r.FcEnd;
  s.fcstmonths = r.fcstmonths;
  s.computedend = r.computedend;
  s.bsnnmstart = r.bsnnmstart;
  s.ebsnnmstart = r.ebsnnmstart;
  s.numsimyears = r.numsimyears;
  s.simyears = r.simyears;
  s.interval = interval;
  s.levelmode = levelmode;
  s.docms = docms;
  s.dlyotlkstart = s.FcStrt;
  s.dlyotlkend = s.FcEnd;
  const testsupport::Dmy start = testsupport::dmyof(s.FcStrt);
  s.dlyhiststart = testsupport::seq(1, 1, start.year);
  s.dlyhistend = s.FcStrt - 1;
  sandr_subs::outputdates(interval);
}

// ---- Seeds ------------------------------------------------------------------

namespace {

using testsupport::fuzz::Seed;

std::string withhead(std::initializer_list<unsigned char> head, std::string_view bytes) {
  std::string s(head.begin(), head.end());
  s.append(bytes);
  return s;
}

}  // namespace

std::vector<Seed> otlkwgtsseeds() {
  using testsupport::OutlookWeight;
  std::vector<OutlookWeight> many;
  for (int32_t k = 0; k < 118; ++k) many.push_back({1880 + k, 0.25f + static_cast<float>(k % 7)});
  const std::vector<OutlookWeight> odd{{1951, 0.0f}, {1952, -0.5f}, {999, 1.0f}, {1953, 1.0e6f}};
  return {
      {"three_years", original("OTLKWGTS.STC")},
      {"118_years", testsupport::crlf(testsupport::otlkwgtslines(many))},
      {"odd_weights", testsupport::crlf(testsupport::otlkwgtslines(odd))},
      {"maximum", testsupport::crlf(testsupport::otlkwgtslines(odd, "Outlook weights (Maximum)"))},
  };
}

// Byte 0 the file (SIMULATE, BSNNM, EBSNNM, AREA), byte 1 the interval and
// the modes, then the file's bytes.
std::vector<Seed> outlooksetupseeds() {
  std::vector<Seed> seeds;
  const char* names[] = {"SIMULATE", "BSNNM", "EBSNNM", "AREA.STC"};
  for (unsigned char k = 0; k < 4; ++k) {
    for (unsigned char opts : {0x01, 0x16}) {
      seeds.push_back({std::string(names[k]) + "_" + std::to_string(opts), withhead({k, opts}, original(names[k]))});
    }
  }
  return seeds;
}

// Byte 0 the file (DLYTBL, ESTOTL, STOOTL of 1951, the level file of 1951,
// the level history), byte 1 the interval and the modes, then the file's
// bytes.
std::vector<Seed> outlookyearseeds() {
  std::vector<Seed> seeds;
  const char* names[] = {"DLYTBL1951.INT", "ESTOTL1951.INT", "STOOTL1951.INT", "LFTSTC1951.INT",
                         "LFTSTCPR.INT"};
  for (unsigned char k = 0; k < 5; ++k) {
    for (unsigned char opts : {0x04, 0x1e}) {
      seeds.push_back({std::string(names[k]) + "_" + std::to_string(opts), withhead({k, opts}, original(names[k]))});
    }
  }
  return seeds;
}

// Byte 0 the history file, byte 1 the modes, then the file's bytes.
std::vector<Seed> outlookhistoryseeds() {
  std::vector<Seed> seeds;
  for (unsigned char k = 0; k < historyfiles.size(); ++k) {
    for (unsigned char opts : {0x00, 0x38}) {
      seeds.push_back({std::string(historyfiles[k]) + "_" + std::to_string(opts),
                       withhead({k, opts}, original(historyfiles[k]))});
    }
  }
  return seeds;
}

}  // namespace outlookfuzz
