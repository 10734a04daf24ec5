// Feeds arbitrary bytes to the plot page's history readers: the basin
// header BSNNM, the areas AREA.<lake>, a subbasin's (or the lake-wide)
// climatological and provisional meteorology, the evaporation files
// ZSEVAP.<lake> and ZSEVAPPR.<lake> and the lake-level history, read through
// the page's load of one data type over a history of up to MaxHistPeriods
// periods of any interval. The lake tree has no
// outlook tables: each load ends after its history, which is all this target
// is after.
//
// Input: byte 1 chooses the data type, byte 2 the interval, bytes 3-4 the
// number of history periods (tarvplotlake::histperiods), byte 5 the subbasin whose meteorology takes
// its parts (past the last one: the lake-wide ALL files); the rest is
// BSNNM, AREA.STC, the CLM file, the PRV file, ZSEVAP.STC, ZSEVAPPR.STC and
// LFTSTCPR.INT, cut at the separator of testsupport/fuzzing.h (an empty
// part: the tree's own file, or none where the tree has none).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "tarv/common/viewtype.h"
#include "tarv/plots/plotdata.h"
#include "tarvplotlake.h"
#include "testsupport/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  static auto& s = testsupport::fuzz::Scratch::get();
  static const std::string lakedir = [] {
    testsupport::writeoutlooklake(s.path(), tarvplotlake::histspec());
    for (const auto& e : std::filesystem::directory_iterator(s / "STC")) {
      if (e.path().filename().string().starts_with("OTLK")) std::filesystem::remove(e.path());
    }
    return s.dir() + "STC/";
  }();
  // The tree's own files, for the parts left empty and to put back the
  // meteorology of the last input's subbasin.
  static const std::map<std::string, std::string> own = [] {
    std::map<std::string, std::string> f;
    for (const auto& e : std::filesystem::directory_iterator(s / "STC")) {
      f[e.path().filename().string()] = testsupport::fuzz::readback(e.path());
    }
    return f;
  }();
  static std::string metstem;  // the meteorology files the last input took

  const int dt = data[0] % tarv::NumDataTypes;
  const int di = data[1] % 5;
  int32_t nhist = tarvplotlake::histperiods(data[2], data[3]);
  const int sub = data[4] % (tarvplotlake::subbasins + 2);
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data + 5, size - 5), 7);
  // A file as the tree has it (removed when the tree has none).
  const auto restore = [](const std::string& name) {
    const auto o = own.find(name);
    if (o == own.end()) {
      s.drop("STC/" + name);
    } else {
      s.put("STC/" + name, o->second);
    }
  };
  const auto put = [&](const std::string& name, std::string_view part) {
    if (part.empty()) {
      restore(name);
    } else {
      s.put("STC/" + name, part);
    }
  };
  if (!metstem.empty()) {
    restore(metstem + ".CLM");
    restore(metstem + ".PRV");
  }
  metstem = sub > tarvplotlake::subbasins ? std::string("STCALL") : "STC0" + std::to_string(sub);
  put("BSNNM", parts[0]);
  put("AREA.STC", parts[1]);
  put(metstem + ".CLM", parts[2]);
  put(metstem + ".PRV", parts[3]);
  put("ZSEVAP.STC", parts[4]);
  put("ZSEVAPPR.STC", parts[5]);
  put("LFTSTCPR.INT", parts[6]);

  tarv::TPlotData pd([](const std::string&) {});
  pd.AllocateSlot(dt);
  int32_t histstart = 0, otlkstart = 0, otlkend = 0, notlk = 0;
  pd.FillPlotArrays("STC", lakedir, true, static_cast<tarv::TDataType>(dt), static_cast<tarv::TDataInterval>(di),
                    dt, histstart, otlkstart, otlkend, nhist, notlk);
  return 0;
}
