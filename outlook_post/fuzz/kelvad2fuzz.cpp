#include "kelvad2fuzz.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "basin/calendar.h"
#include "basin/datafiles.h"
#include "basin/fileio.h"
#include "kelvad2.h"
#include "testsupport/chain.h"
#include "testsupport/datafiles.h"
#include "testsupport/dates.h"
#include "testsupport/kelvad2entries.h"
#include "testsupport/lakefiles.h"
#include "testsupport/messages.h"
#include "testsupport/fuzzing.h"
#include "wintext.h"

namespace kelvad2fuzz {

namespace fs = std::filesystem;
namespace df = basin::datafiles;
using testsupport::Dmy;
using testsupport::seq;

namespace {

constexpr std::size_t nsteps = static_cast<std::size_t>(Step::cmofposr) + 1;

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "Kelvad2 fuzz lakes: %s\n", what.c_str());
  std::abort();
}

const char* stepname(Step s) {
  static const char* names[nsteps] = {"datename", "cpffsrom", "elmpout1", "ecsqfpos", "elmpout2",
                                      "lumpout1", "csqfposr", "lumpout2", "cmofposr"};
  return names[static_cast<std::size_t>(s)];
}

// The files each step changes, deletes or replaces among those it reads,
// and the files it makes that a later call would read (removed again, so
// that every input finds the same directory).
std::vector<std::string> changedby(Step s) {
  switch (s) {
    case Step::datename:
      return {"DATENAME.LIS", "DAT11950.INT", "DAT11951.INT", "DATEFILE.INT", "DAT21950.INT", "DAT21951.INT"};
    case Step::cpffsrom: return {"EVPPARAM.SUP", "EBSNNM", "NEWPARAM.SUP"};
    case Step::elmpout1:
    case Step::elmpout2: return {"EBSNNM"};
    case Step::lumpout1: return {"BSNNM", "ZSEV1950.INT"};
    case Step::lumpout2: return {"BSNNM"};
    case Step::cmofposr: return {"SUPALL.MET", "BSNNM"};
    default: return {};
  }
}

using Files = std::map<std::string, std::string>;

Files snapshot(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().filename().string()] = testsupport::fuzz::readback(e.path());
  }
  return files;
}

// The directory of one step below the scratch directory: <step>/FORECAST.CFG
// naming <step>/SUP/.
struct Lake {
  std::string rel;  // "<step>/SUP/", relative to the scratch directory
  fs::path dir;
  Files original;
  std::set<std::string> dirty;  // files that may differ from the original

  void make(Step s, const Files& files) {
    testsupport::fuzz::Scratch& scratch = testsupport::fuzz::Scratch::get();
    rel = std::string(stepname(s)) + "/SUP/";
    dir = scratch / rel;
    fs::create_directories(dir);
    testsupport::writeforecastcfg(scratch / stepname(s) / "FORECAST.CFG",
                                  std::map<int32_t, std::string>{{1, dir.string() + "/"}});
    for (const auto& [name, bytes] : files) scratch.put(rel + name, bytes);
    original = files;
  }

  void put(const std::string& name, std::string_view bytes) {
    testsupport::fuzz::Scratch::get().put(rel + name, bytes);
    const auto o = original.find(name);
    if (o == original.end() || o->second != bytes) {
      dirty.insert(name);
    } else {
      dirty.erase(name);
    }
  }

  // Every file as the chain left it (one it did not leave removed).
  void clean() {
    const std::set<std::string> names = dirty;
    for (const std::string& name : names) {
      const auto o = original.find(name);
      if (o != original.end()) {
        put(name, o->second);
      } else {
        testsupport::fuzz::Scratch::get().drop(rel + name);
        dirty.erase(name);
      }
    }
  }
};

// cmofposr_'s lake: two land subbasins of areas 1 and 3, forecast 1 to 10
// June 2020 over scenario year 1950, plot start and lumping date 25 May;
// SUPALL.MET from 1 May up to the day before the lumping date.
Files cmofposrlake() {
  const fs::path dir = testsupport::fuzz::Scratch::get() / "cmofposr.in";
  fs::create_directories(dir);
  testsupport::BasinHeader h;
  h.numsubbasins = 2;
  h.fcststart = {1, 6, 2020};
  h.fcstend = {10, 6, 2020};
  h.plotstart = {25, 5, 2020};
  h.lumpdate = {25, 5, 2020};
  testsupport::writebsnnm(dir / "BSNNM", h);
  testsupport::writecrlf(dir / "DATEFILE.INT", {"   1", "   6", "1950", "  10", "   6", "1950", "   3"});
  const std::vector<float> areas{1.0f, 3.0f, 8.21e10f};
  testsupport::writeareafile(dir / "AREA.SUP", areas);
  const int32_t first = seq({1, 5, 2020});
  const int32_t lump = seq(h.lumpdate);
  const int32_t f0 = seq(h.fcststart);
  const int32_t s0 = seq({1, 6, 1950});
  const int32_t s1 = seq({10, 6, 1950});
  const auto value = [](int32_t d, int c) { return static_cast<int16_t>(c == 2 ? 100 + d : 10 * d - 50 * c); };
  testsupport::writeintfile(dir / "SUPALL.MET", df::Kind::nnclm, first,
                            testsupport::rawseries(lump - first, 3, value));
  for (int32_t j = 1; j <= 2; ++j) {
    const std::string nn = "0" + std::to_string(j);
    testsupport::writeintfile(dir / ("SUP" + nn + ".PRV"), df::Kind::nnprv, first,
                              testsupport::rawseries(f0 - first, 3, value));
    testsupport::writeintfile(dir / ("SUP" + nn + ".CLM"), df::Kind::nnclm, s0 - 10,
                              testsupport::rawseries(s1 - s0 + 21, 3, value));
  }
  Files files = snapshot(dir);
  fs::remove_all(dir);
  return files;
}

struct Lakes {
  std::array<Lake, nsteps> lakes;
  Lakes() {
    const fs::path saved = fs::current_path();
    std::array<Files, nsteps> taken;
    std::array<bool, nsteps> have{};
    {
      testsupport::ChainSpec spec;
      spec.top = testsupport::fuzz::Scratch::get() / "chain";
      fs::create_directories(spec.top);
      spec.lake = "SUP";
      spec.years = {1950, 1951};
      spec.fcststart = {1, 6, 2020};
      spec.fcstmonths = 1;
      spec.plotstart = {25, 5, 2020};
      spec.numsubbasins = 2;
      // Evaporation of a few millimetres a day, so that the monthly tables
      // hold numbers in their fields.
      spec.evapvalue = [](int32_t year, int32_t day, int c) {
        return 0.1f * static_cast<float>(c + 1) + 0.01f * static_cast<float>((year % 10) + (day % 7));
      };
      testsupport::Chain chain(spec, testsupport::kelvad2entries());
      chain.writechaininputs();
      // A snapshot of the lake directory before the first call of each step.
      const auto before = [&](std::vector<testsupport::Chain::Step>& steps, const char* name, Step s) {
        for (auto it = steps.begin(); it != steps.end(); ++it) {
          if (it->name != name) continue;
          steps.insert(it, {"snapshot", [&, s] {
                              const auto k = static_cast<std::size_t>(s);
                              if (!have[k]) taken[k] = snapshot(chain.lakedir());
                              have[k] = true;
                              return 0;
                            }});
          return;
        }
        broken(std::string("no step ") + name);
      };
      // The workbench lists the year files in directory order: here in the
      // order of their names, so that 1950 comes first on every file system.
      for (auto* steps : {&chain.evapyear, &chain.runoffyear}) {
        testsupport::Chain::Step* list = testsupport::Chain::find(*steps, "DATENAME.LIS");
        if (!list) broken("no DATENAME.LIS step");
        const char pass = steps == &chain.evapyear ? '1' : '2';
        list->run = [&chain, pass] {
          std::vector<std::string> names = chain.yearfiles(pass);
          std::sort(names.begin(), names.end());
          testsupport::writecrlf(chain.file("DATENAME.LIS"), names);
          return 0;
        };
      }
      before(chain.evapyear, "datename_", Step::datename);
      before(chain.evapyear, "cpffsrom_", Step::cpffsrom);
      before(chain.evapyear, "elmpout1_", Step::elmpout1);
      before(chain.evapend, "ecsqfpos_", Step::ecsqfpos);
      before(chain.evapend, "elmpout2_", Step::elmpout2);
      before(chain.runoffyear, "lumpout1_", Step::lumpout1);
      before(chain.runoffend, "csqfposr_", Step::csqfposr);
      before(chain.runoffend, "lumpout2_", Step::lumpout2);
      // The steps' messages, shown when the chain stops.
      std::string said;
      wintext_register(0, [](void* user, const char* text) { *static_cast<std::string*>(user) += std::string(text) + "\n"; },
                       &said);
      const bool ran = chain.run();
      wintext_unregister(0);
      if (!ran) broken("the chain stopped: " + chain.stopped() + "\n" + said);
    }
    taken[static_cast<std::size_t>(Step::cmofposr)] = cmofposrlake();
    have[static_cast<std::size_t>(Step::cmofposr)] = true;
    for (std::size_t k = 0; k < nsteps; ++k) {
      if (!have[k]) broken(std::string("no snapshot before ") + stepname(static_cast<Step>(k)));
      lakes[k].make(static_cast<Step>(k), taken[k]);
    }
    fs::current_path(saved);
    fs::remove_all(testsupport::fuzz::Scratch::get() / "chain");
    testsupport::resetcore();
  }
};

Lakes& lakes() {
  static Lakes l;
  return l;
}

Lake& lake(Step s) { return lakes().lakes[static_cast<std::size_t>(s)]; }

int32_t call(Step s) {
  static const char code[] = "SUP";
  int32_t status = -1;
  int32_t handle = 0;
  int32_t mode = 0;
  switch (s) {
    case Step::datename: datename_(&status, &handle, code, 3); break;
    case Step::cpffsrom: cpffsrom_(&mode, &status, &handle, code, 3); break;
    case Step::elmpout1: elmpout1_(&status, &handle, code, 3); break;
    case Step::ecsqfpos: ecsqfpos_(&status, &handle, code, 3); break;
    case Step::elmpout2: elmpout2_(&status, &handle, code, 3); break;
    case Step::lumpout1: lumpout1_(&status, &handle, code, 3); break;
    case Step::csqfposr: csqfposr_(&status, &handle, code, 3); break;
    case Step::lumpout2: lumpout2_(&status, &handle, code, 3); break;
    case Step::cmofposr: cmofposr_(&status, &handle, code, 3); break;
  }
  return status;
}

}  // namespace

const std::string& original(Step step, const std::string& file) {
  const Files& files = lake(step).original;
  const auto it = files.find(file);
  if (it == files.end()) broken(std::string("no ") + file + " before " + stepname(step));
  return it->second;
}

namespace {

// The day number of date record k of a basin header file's bytes; nothing
// when it does not read or lies outside the calendar.
std::optional<int64_t> headerday(std::string_view header, std::size_t k) {
  constexpr std::size_t reclen = 12;
  return testsupport::fuzz::dayat(header, (k - 1) * reclen);
}

// The days of the same work an input gives (see Bound); 0 when it gives
// none or is refused at once.
int64_t workdays(Bound bound, std::string_view input) {
  static const int64_t allmetfirst = *basin::calendar::daynumber64(1, 5, 2020);
  static const int64_t fcststart = *basin::calendar::daynumber64(1, 6, 2020);
  switch (bound) {
    case Bound::headerperiod: {
      const auto plot = headerday(input, 7), end = headerday(input, 6);
      return plot && end ? *end - *plot + 1 : 0;
    }
    case Bound::allmetfirst: {
      if (input.size() < 6) return 0;
      const auto first = basin::getle<int32_t>(input.data(), 2);
      return basin::calendar::isday(first) ? fcststart - first : 0;
    }
    case Bound::allmetgrowth: {
      const auto start = headerday(input, 5);
      return start ? *start - allmetfirst : 0;
    }
    default: return 0;
  }
}

}  // namespace

int32_t run(std::span<const Choice> choices, const uint8_t* data, std::size_t size) {
  if (size < 1 || choices.empty()) return -1;
  const Choice& c = choices[data[0] % choices.size()];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (workdays(c.bound, input) > longestperiod) return -1;
  Lake& l = lake(c.step);
  (void)original(c.step, c.file);  // a file the step finds in its directory

  // Every file of the step's directory as the chain left it but the one that
  // takes the input.
  l.clean();
  if (c.overlay) {
    const std::string& o = original(c.step, c.file);
    std::string bytes(input);
    if (bytes.size() < o.size()) bytes.append(o, bytes.size());
    l.put(c.file, bytes);
  } else {
    l.put(c.file, input);
  }

  // The step runs in its directory; the fuzzer's own directory is current
  // again afterwards (its corpus and artifact paths may be relative).
  static const std::string home = fs::current_path().string();
  testsupport::resetcore();
  if (::chdir(l.dir.c_str()) != 0) broken("cannot enter " + l.dir.string());
  const int32_t status = call(c.step);
  if (::chdir(home.c_str()) != 0) broken("cannot return to " + home);
  // The files the step changes are put back before the next input.
  for (const std::string& name : changedby(c.step)) l.dirty.insert(name);
  testsupport::resetcore();
  return status;
}

std::vector<testsupport::fuzz::Seed> seeds(std::span<const Choice> choices, std::size_t overlaybytes) {
  std::vector<testsupport::fuzz::Seed> out;
  for (std::size_t k = 0; k < choices.size(); ++k) {
    const Choice& c = choices[k];
    std::string bytes = original(c.step, c.file);
    if (c.overlay && bytes.size() > overlaybytes) bytes.resize(overlaybytes);
    out.push_back({std::string(stepname(c.step)) + "_" + c.file, std::string(1, static_cast<char>(k)) + bytes});
  }
  return out;
}

}  // namespace kelvad2fuzz
