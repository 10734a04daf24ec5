// What the workbench itself needs in the demo tree: its configuration
// Tarv.CFG, written by the workbench's own writer, and an MCC-format station
// file with stations inside every lake's search box. Nothing here stands on
// the test fixtures: the main job runs on these files.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "basin/calendar.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "demo/demotree.h"
#include "tarv/config/cfgfile.h"
#include "tarv/config/settings.h"
#include "tarv/station/mkstnthread.h"
#include "tarv/forecast/simframe.h"

namespace demo {

namespace fs = std::filesystem;

namespace {

// A value in tenths for the four-column fields of the station data.
int32_t tenths(double v) { return static_cast<int32_t>(std::clamp(std::lround(v * 10.0), -999L, 9999L)); }

// The header line: blank, id (10), latitude F7.3, three blanks, longitude
// F7.3 (degrees west counted positive), three blanks, name.
std::string mccheader(const std::string& id, double lat, double westlon, const std::string& name) {
  static const basin::ff::Format f("(1X, A10, F7.3, 3X, F7.3, 3X, A)");
  std::string pid = id.substr(0, 10);
  pid.resize(10, ' ');
  return f.write(pid, lat, westlon, name);
}

// A data line "(2I3, I5, nI4)".
std::string mccdata(int32_t seq, const std::vector<int32_t>& values) {
  static const basin::ff::Format date("(2I3, I5)");
  static const basin::ff::Format value("(I4)");
  const auto d = basin::calendar::dateof(seq);
  std::string s = date.write(d->day, d->month, d->year);
  for (int32_t v : values) s += value.write(v);
  return s;
}

}  // namespace

void writestationfile(const fs::path& top, const Settings& s, int32_t first, int32_t last) {
  const fs::path stations = top / stationdirname;
  fs::create_directories(stations);
  // Two runoff-model stations and one evaporation-model station in the
  // middle of each lake's search box, from the lake's synthetic weather.
  tarv::TLLBoxArray lat, lon;
  tarv::FillStationSearchBoxes(lat, lon);
  std::string mcc;
  for (const std::string& code : s.lakecodes()) {
    const LakeInfo* l = findlake(code);
    if (!l || l->number < 1 || l->number > 7) continue;
    const History h = history(*l, s, last);
    const double clat = (lat[l->number][1] + lat[l->number][2]) / 2.0;
    const double clon = (lon[l->number][1] + lon[l->number][2]) / 2.0;  // west negative
    for (int k = 0; k < 3; ++k) {
      const bool evap = k == 2;
      const std::string id = "DEMO" + code + (evap ? "E" : "R") + std::to_string(k + 1);
      mcc += "$\r\n" + mccheader(id, clat + 0.1 * (k - 1), -clon + 0.1 * (k - 1),
                                 "DEMO " + code + (evap ? " EVAPORATION" : " RUNOFF")) + "\r\n";
      for (int32_t seq = first; seq <= last; ++seq) {
        const std::size_t i = h.index(seq);
        const std::vector<int32_t> v =
            evap ? std::vector<int32_t>{tenths(h.evap[i][2]), tenths(h.evap[i][2] - 3.0), tenths(h.evap[i][4]),
                                        tenths(h.evap[i][5])}
                 : std::vector<int32_t>{tenths(h.land[i][0]), tenths(h.land[i][1]), tenths(h.land[i][2])};
        mcc += mccdata(seq, v) + "\r\n";
      }
    }
  }
  if (!basin::paths::replacefile(stations / mccname, mcc)) {
    throw std::runtime_error("cannot write " + (stations / mccname).string() + ": " +
                             std::generic_category().message(errno));
  }
}

void writeworkbenchfiles(const fs::path& top, const std::vector<const LakeInfo*>& chosen, const Settings& s,
                         const std::vector<int32_t>& years) {
  const std::string folder = top.string();
  const fs::path stations = top / stationdirname;
  // Station data of the last days before the forecast start.
  const auto fcstday = basin::calendar::daynumber(s.fcststart.day, s.fcststart.month, s.fcststart.year);
  if (!fcstday) throw std::runtime_error("a date of the demo is out of the calendar");
  const int32_t fcstfirst = *fcstday;
  Settings only = s;
  only.lakes.clear();
  for (const LakeInfo* l : chosen) only.lakes.emplace_back(l->code);
  writestationfile(top, only, fcstfirst - stationdays, fcstfirst - 1);

  // The configuration: the lake, level and program directories; the station
  // page converts the MCC file into the station folder, archives per lake
  // and adds the data to the lakes' provisional data; the forecast page
  // writes each lake's SIMULATE file from the forecast start, the length and
  // the scenario years; the plots start with the first lake.
  tarv::TCfgFileEnv env;
  std::string failure;
  env.ErrorDialog = [&failure](const std::string& m) { failure = m; };
  env.StatusMessage = [](const std::string&) {};
  // No FTP entries: the password store beside the configuration stays empty.
  env.CredentialsFile = top / tarv::CredentialsFileLeaf;
  tarv::TCfgFile writer(env);
  // Every setting the demo does not choose (plot colours, fonts, window
  // layout) keeps the configuration's default.
  tarv::TMyCfgInfo c;
  writer.ReadDefaults(c);
  c.Dirs.CfgName = "Demo lake tree";
  for (const LakeInfo* l : chosen) c.Dirs.LakeDirs[l->number] = tarv::CfgPath(folder + "/" + std::string(l->code));
  c.Dirs.LakeDirs[9] = tarv::CfgPath(folder + "/" + std::string(leveldirname));
  c.Dirs.LakeDirs[10] = tarv::CfgPath(folder + "/" + std::string(programdirname));
  c.Station.StnDatSrc = "mccfile";
  c.Station.StnMCCFile = tarv::CfgPath((stations / mccname).string());
  c.Station.StnDestDir = tarv::CfgPath(stations.string());
  c.Station.ZipDestDir = "lakedir";
  c.Station.StnDoRun = true;
  c.Station.StnDoEvap = true;
  c.Station.AddToTarv = true;
  for (const LakeInfo* l : chosen) {
    if (l->number >= 1 && l->number <= 7) {
      c.Station.StnDoLake[l->number] = true;
      c.Forecast.FcsDoLake[l->number] = true;
      c.Simulate.SimFileLakesOn[l->number] = true;
    }
  }
  static const basin::ff::Format mdy("(I2.2, '/', I2.2, '/', I4.4)");
  c.Simulate.SimFileFcstStart = mdy.write(s.fcststart.month, s.fcststart.day, s.fcststart.year);
  c.Simulate.SimFileOtlkStart = "MatchFcstStart";
  c.Simulate.SimFileFcstLen = s.fcstmonths;
  const int32_t lastyear = std::max(years.back(), tarv::SimYearBase + 1);
  std::string use(static_cast<std::size_t>(lastyear - tarv::SimYearBase), 'N');
  // Years before the history are outside its record.
  for (int32_t y = tarv::SimYearBase + 1; y < std::min(s.firstyear(), lastyear + 1); ++y) {
    use[static_cast<std::size_t>(y - tarv::SimYearBase - 1)] = '?';
  }
  for (int32_t y : years) {
    if (y > tarv::SimYearBase) use[static_cast<std::size_t>(y - tarv::SimYearBase - 1)] = 'Y';
  }
  c.Simulate.SimFileYearsToUse = use;
  c.Window.MainWinWidth = 800;
  c.Window.MainWinHeight = 700;

  const fs::path cfg = top / tarv::DefaultConfigFileName;
  if (!writer.WriteCfgFile(cfg, c) || !failure.empty()) {
    throw std::runtime_error("cannot write " + cfg.string() + (failure.empty() ? "" : ": " + failure));
  }
}

}  // namespace demo
