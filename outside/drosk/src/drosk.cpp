// The stand-in of Drosk: the provisional-data steps over the station files
// that PROVSTNS.LIS of the current directory (the lake directory) lists.
//
// errchk_   reads each listed file's header (line 1: latitude in columns
//           12-21, longitude in 22-31, both numbers) and adds the files
//           that cannot be opened or whose header does not read to fcount.
// prvsnal_  adds to EPRVSNAL.<lake> (evprun 0) or PROVSNAL.<lake> (1) one
//           line per data line of each listed file, in the list's order: the
//           station file's name in 20 columns, then the data line. A station
//           holds one line a day (outside::stationday): a day it already
//           holds is replaced where it stands, so that a station run from
//           the same file again repeats nothing. The file is replaced whole,
//           no more open than the most private station file it takes.
// disavmet_ carries the model's provisional meteorology on with the days of
//           its provisional data (outside::provisionalmeteorology): the
//           over-lake <lake>MD.PRV (evprun 0) or every subbasin's
//           <lake><nn>.PRV (1), and the end of the provisional data in
//           EBSNNM or BSNNM.
// lump_prv_ lumps the land subbasins' meteorology into <lake>ALL.CLM and
//           <lake>ALL.PRV (outside::lumpland).
// The lake code is the first three characters of BSNNM's record 1.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "basin/basinheader.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil_text.h"
#include "drosk.h"
#include "outside/forecastchain.h"
#include "outside/standin.h"

namespace {

namespace fs = std::filesystem;
using outside::standin::Call;

// Hands each line of a text file of the current directory (found
// regardless of case) to each, in order, until each returns false; false
// when the file cannot be opened or read.
template <typename Each>
bool eachline(const std::string& name, Each&& each) {
  basin::File f;
  if (!f.open(basin::paths::resolve(name), basin::OpenMode::read)) return false;
  std::string line;
  basin::ReadStatus s;
  while ((s = f.readline(line)) == basin::ReadStatus::ok) {
    if (!each(line)) return true;
  }
  return s == basin::ReadStatus::eof;
}

bool readlines(const std::string& name, std::vector<std::string>& lines) {
  lines.clear();
  return eachline(name, [&lines](const std::string& l) {
    lines.push_back(l);
    return true;
  });
}

// The listed station file names, blanks trimmed, empty lines skipped.
bool stationlist(Call& call, const char* step, std::vector<std::string>& names) {
  std::vector<std::string> lines;
  if (!readlines("PROVSTNS.LIS", lines)) {
    call.message(std::string(step) + ": Error reading file PROVSTNS.LIS");
    return false;
  }
  names.clear();
  for (const std::string& l : lines) {
    const std::string n(vorneutil::stripped(l));
    if (!n.empty()) names.push_back(n);
  }
  return true;
}

bool lakecode(Call& call, const char* step, std::string& code) {
  namespace bh = basin::basinheader;
  basin::File f;
  std::string rec1;
  if (!f.open(basin::paths::resolve("BSNNM"), basin::OpenMode::read, bh::reclen) ||
      !bh::readtext(f, bh::lakename, rec1)) {
    call.message(std::string(step) + ": Error reading file BSNNM");
    return false;
  }
  code = bh::lakecode(rec1);
  return true;
}

std::string provisionalfile(int32_t evprun, const std::string& code) {
  return (evprun == 0 ? "EPRVSNAL." : "PROVSNAL.") + code;
}

// A station file's header reads: latitude and longitude are numbers.
bool headerreads(const std::string& line) {
  static const basin::ff::Format header("(11X, 2F10.0)");
  float lat = 0.0f, lon = 0.0f;
  return line.size() >= 31 && !vorneutil::stripped(line.substr(11, 10)).empty() &&
         !vorneutil::stripped(line.substr(21, 10)).empty() && header.read(line, &lat, &lon);
}


// The number of records of the model's provisional data, or -1 (message sent).
long countrecords(Call& call, const char* step, int32_t evprun) {
  std::string code;
  if (!lakecode(call, step, code)) return -1;
  const std::string name = provisionalfile(evprun, code);
  long n = 0;
  if (!eachline(name, [&n](const std::string&) { return ++n > 0; })) {
    call.message(std::string(step) + ": Error reading file " + name);
    return -1;
  }
  return n;
}

}  // namespace

extern "C" {

void errchk_(int32_t* evprun, int32_t* trunctobase, int32_t* fcount, int32_t* status, int32_t* handle) noexcept {
  (void)evprun;
  (void)trunctobase;
  outside::standin::frame("errchk_", status, handle, [&](Call& call) -> int32_t {
    std::vector<std::string> names;
    if (!stationlist(call, "ERRCHK", names)) return 1;
    int32_t bad = 0;
    for (const std::string& n : names) {
      std::string header;
      bool any = false;
      const bool read = eachline(n, [&](const std::string& l) {
        header = l;
        any = true;
        return false;
      });
      if (!read || !any || !headerreads(header)) {
        call.message("ERRCHK: Unreadable station header in file " + n);
        ++bad;
      }
    }
    if (fcount) *fcount += bad;
    call.message("ERRCHK: " + std::to_string(names.size()) + " station files checked, " + std::to_string(bad) +
                 " with fatal errors");
    return 0;
  });
}

void prvsnal_(int32_t* evprun, int32_t* status, int32_t* handle) noexcept {
  const int32_t model = outside::standin::valueof(evprun);
  outside::standin::frame("prvsnal_", status, handle, [model](Call& call) -> int32_t {
    std::string code;
    std::vector<std::string> names;
    if (!lakecode(call, "PRVSNAL", code) || !stationlist(call, "PRVSNAL", names)) return 1;
    const std::string name = provisionalfile(model, code);
    const fs::path target = basin::paths::resolve(name);
    // The file's lines, and the line of each station day: a day held again
    // takes the place of the one held (true when the day is new).
    std::vector<std::string> lines;
    std::map<std::pair<std::string, int32_t>, std::size_t> held;
    const auto put = [&](std::string line) {
      if (const auto day = outside::stationday(line)) {
        const auto [at, isnew] = held.try_emplace(*day, lines.size());
        if (!isnew) {
          lines[at->second] = std::move(line);
          return false;
        }
      }
      lines.push_back(std::move(line));
      return true;
    };
    if (fs::exists(target) && !eachline(name, [&](const std::string& l) { return put(l) || true; })) {
      call.message("PRVSNAL: Error reading file " + name);
      return 1;
    }
    long added = 0, replaced = 0;
    // The file holds the stations' lines as they stand: it is no more open
    // than any station file it takes them from.
    basin::paths::Atmost most;
    for (const std::string& n : names) {
      most.perms &= basin::paths::permsof(basin::paths::resolve(n));
      std::string id = n.substr(0, 20);
      id.resize(20, ' ');
      bool header = true;
      const bool read = eachline(n, [&](const std::string& l) {
        if (std::exchange(header, false) || vorneutil::trimmed(l).empty()) return true;
        ++(put(id + l) ? added : replaced);
        return true;
      });
      if (!read) {
        call.message("PRVSNAL: Error reading file " + n);
        return 1;
      }
    }
    basin::paths::Replacement out(target, {}, basin::paths::Replacement::Leftover::remove, most);
    bool written = out.isopen();
    for (std::size_t i = 0; written && i < lines.size(); ++i) written = out.file().writeline(lines[i]);
    if (!written || !out.commit()) {
      call.message("PRVSNAL: Error writing file " + name);
      return 1;
    }
    call.message("PRVSNAL: " + std::to_string(added) + " records of " + std::to_string(names.size()) +
                 " station files added to " + name + (replaced > 0 ? ", " + std::to_string(replaced) + " replaced" : ""));
    return 0;
  });
}

void disavmet_(int32_t* evprun, int32_t* status, int32_t* handle) noexcept {
  const int32_t model = outside::standin::valueof(evprun);
  outside::standin::frame("disavmet_", status, handle, [model](Call& call) -> int32_t {
    const long n = countrecords(call, "DISAVMET", model);
    if (n < 0) return 1;
    const outside::Result r = outside::provisionalmeteorology(fs::current_path(), model, "DISAVMET");
    if (!r.ok()) return call.finish(r);
    call.message("DISAVMET: " + std::to_string(n) + " provisional records");
    return 0;
  });
}

void lump_prv_(int32_t* status, int32_t* handle, const char* basis, int32_t basislen) noexcept {
  const std::string text = basis && basislen > 0 ? std::string(basis, static_cast<std::size_t>(basislen)) : "";
  outside::standin::frame("lump_prv_", status, handle, [&text](Call& call) -> int32_t {
    const long n = countrecords(call, "LUMP_PRV", 1);
    if (n < 0) return 1;
    const outside::Result r = outside::lumpland(fs::current_path(), text, "LUMP_PRV");
    if (!r.ok()) return call.finish(r);
    call.message("LUMP_PRV: " + std::to_string(n) + " provisional records lumped (" +
                 std::string(vorneutil::trimmed(text)) + ")");
    return 0;
  });
}

}  // extern "C"
