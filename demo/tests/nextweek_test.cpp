// The forecaster's weeks on one tree: a two-lake demo tree through the
// workbench program (tarv AUTOSTN AUTOFCST AUTOPLOT ALL), the real Kelvad2
// and Sandor and the stand-ins, four forecasts one after another: the tree's
// own, a start 7 days later, the 1st of the next month, then a 12-month
// forecast a month after that. Before each later run the station step gets
// a new MCC file whose days reach that run's forecast start. The history of
// the tree stays as it was; the new days come from the station data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "basin/datafiles.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "demo/demotree.h"
#include "outside/forecastchain.h"
#include "tarv/config/settings.h"
#include "testsupport/envvar.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
namespace df = basin::datafiles;
using testsupport::readfile;
using testsupport::readlines;

namespace {

int32_t seq(int32_t d, int32_t m, int32_t y) { return *basin::calendar::daynumber(d, m, y); }

// The header of a model data file and the bytes of its day records.
struct DataFile {
  int32_t first = 0, last = -1;
  std::size_t reclen = 0;
  std::string days;  // every day record, from first
  bool read(const fs::path& p, df::Kind kind) {
    basin::File f;
    df::Header h;
    reclen = df::reclen(kind);
    if (!f.open(p, basin::OpenMode::read, reclen) || !df::readheader(f, kind, h)) return false;
    first = h.first;
    last = h.last;
    days.resize(static_cast<std::size_t>(std::max(last - first + 1, 0)) * reclen);
    return last < first || f.readrecs(df::headerrecords(kind) + 1, last - first + 1, days.data());
  }
  // The records of the days from..to that the file holds.
  std::string records(int32_t from, int32_t to) const {
    from = std::max(from, first);
    to = std::min(to, last);
    if (to < from) return {};
    return days.substr(static_cast<std::size_t>(from - first) * reclen, static_cast<std::size_t>(to - from + 1) * reclen);
  }
  int16_t value(int32_t s, int c) const {
    return basin::getle<int16_t>(days.data() + static_cast<std::size_t>(s - first) * reclen, 2u * static_cast<unsigned>(c));
  }
};

// The history files of a lake directory: every model data file a forecast
// run or the station step carries on.
std::vector<std::pair<std::string, df::Kind>> historyfiles(const std::string& code) {
  const int32_t n = fcstutil::numsubbasins[static_cast<std::size_t>(fcstutil::getlakenumber(code))];
  std::vector<std::pair<std::string, df::Kind>> files{
      {code + "MD.CLM", df::Kind::mdclm}, {code + "MD.PRV", df::Kind::mdprv},   {code + "ALL.SUM", df::Kind::sum},
      {code + "ALL.CLM", df::Kind::nnclm}, {code + "ALL.PRV", df::Kind::nnprv}, {"ZSEVAP." + code, df::Kind::zsevap},
      {"ZSEVAPPR." + code, df::Kind::zsevappr}};
  static const basin::ff::Format nn("(I2.2)");
  for (int32_t sub = 0; sub <= n; ++sub) {
    files.emplace_back(code + nn.write(sub) + ".CLM", df::Kind::nnclm);
    files.emplace_back(code + nn.write(sub) + ".PRV", df::Kind::nnprv);
    if (sub > 0) files.emplace_back(code + nn.write(sub) + ".SUM", df::Kind::sum);
  }
  return files;
}

// Per day, the mean of each value over the MCC file's stations of a lake
// (the demo's station ids begin with DEMO and the lake code) and of a kind
// (three values: runoff model, four: evaporation model), in tenths.
std::map<int32_t, std::vector<double>> stationmeans(const fs::path& mcc, const std::string& lake,
                                                    std::size_t nvalues) {
  static const basin::ff::Format date("(2I3, I5)");
  std::map<int32_t, std::vector<double>> sums;
  std::map<int32_t, int> counts;
  bool header = false, ours = false;
  for (const std::string& line : readlines(mcc)) {
    if (line.starts_with("$")) {
      header = true;
      continue;
    }
    if (header) {
      header = false;
      ours = line.substr(1, 7) == "DEMO" + lake;
      continue;
    }
    const std::size_t values = (line.size() - 11) / 4;
    if (!ours || values != nvalues) continue;
    int32_t d = 0, m = 0, y = 0;
    EXPECT_TRUE(date.read(line.substr(0, 11), &d, &m, &y)) << line;
    auto& s = sums[seq(d, m, y)];
    s.resize(nvalues, 0.0);
    for (std::size_t k = 0; k < nvalues; ++k) s[k] += std::stoi(line.substr(11 + 4 * k, 4));
    ++counts[seq(d, m, y)];
  }
  for (auto& [day, s] : sums) {
    for (double& v : s) v /= counts[day];
  }
  return sums;
}

struct Weeks {
  testsupport::TempDir tmp;
  fs::path top = tmp / "t";
  fs::path cfg = top / tarv::DefaultConfigFileName;
  testsupport::EnvVar qpa{"QT_QPA_PLATFORM", "offscreen"};
  testsupport::EnvVar quiet{"TARV_NONINTERACTIVE", "1"};
  testsupport::EnvVar settings{"TARV_SETTINGS_FILE", (tmp / "Tarv.ini").string()};
  testsupport::EnvVar creds{"TARV_CREDENTIALS_FILE", (tmp / "Tarv.credentials").string()};
  testsupport::EnvVar tick{"TARV_AUTORUN_INTERVAL_MS", "10"};
  demo::Settings s;
  const std::vector<std::string> lakes{"SUP", "ERI"};

  Weeks() {
    s.lakes = lakes;
    s.numyears = 3;
    s.fcstmonths = 6;
    s.historystart = 2012;
    demo::generate(top, s);
  }

  // The configuration's forecast start and length, as the SIMULATE page
  // leaves them.
  void setforecast(int32_t start, int32_t months) {
    static const basin::ff::Format mdy("(I2.2, '/', I2.2, '/', I4.4)");
    const auto d = *basin::calendar::dateof(start);
    std::string text = readfile(cfg);
    const auto put = [&](const std::string& key, const std::string& value) {
      const std::size_t at = text.find("\r\n" + key + "=");
      ASSERT_NE(at, std::string::npos) << key;
      const std::size_t end = text.find("\r\n", at + 2);
      text.replace(at + 2, end - at - 2, key + "=" + value);
    };
    put("SimFileFcstStart", mdy.write(d.month, d.day, d.year));
    put("SimFileFcstLen", std::to_string(months));
    // Every lake's SIMULATE file written anew by the forecast run.
    for (std::size_t at = text.find("\r\nSimFileSrc"); at != std::string::npos; at = text.find("\r\nSimFileSrc", at + 2)) {
      const std::size_t eq = text.find('=', at);
      text.replace(eq + 1, text.find("\r\n", eq) - eq - 1, "create file");
    }
    testsupport::writefile(cfg, text);
  }

  // The graph files of a lake directory, removed.
  std::set<std::string> takegraphs(const std::string& lake) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(top / lake)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".WMF" || ext == ".BMP") names.insert(e.path().filename().string());
    }
    for (const auto& n : names) fs::remove(top / lake / n);
    return names;
  }
  std::set<std::string> graphs(const std::string& lake) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(top / lake)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".WMF" || ext == ".BMP") names.insert(e.path().filename().string());
    }
    return names;
  }

  // One unattended run of the workbench; its log.
  std::vector<std::string> run(int32_t start) {
    fs::remove(top / "logfile.txt");
    const int rc = testsupport::runprogram("tarv", {"AUTOSTN", "AUTOFCST", "AUTOPLOT", "ALL", cfg.string()}, top,
                                           tmp / "console.txt");
    const std::vector<std::string> log = readlines(top / "logfile.txt");
    EXPECT_EQ(rc, 0) << readfile(tmp / "console.txt") << testing::PrintToString(log);
    EXPECT_NE(std::find(log.begin(), log.end(), "Forecast programs finished."), log.end())
        << testing::PrintToString(log);
    static const basin::ff::Format outlooks("('Outlooks start on ', A3, I3, ', ', I4)");
    const auto d = *basin::calendar::dateof(start);
    for (const std::string& lake : lakes) {
      outside::Forecast f;
      const outside::Result r = outside::readforecast(top / lake, f, "TEST");
      EXPECT_TRUE(r.ok()) << r.message;
      EXPECT_EQ(f.first, start) << lake;
      const auto table = readlines(top / lake / "OTLKMNTH.PRN");
      if (table.size() < 2) {
        ADD_FAILURE() << lake << ": no outlook table";
        continue;
      }
      EXPECT_EQ(table[1], outlooks.write(std::string(fcstutil::monthname3[static_cast<std::size_t>(d.month)]), d.day,
                                         d.year))
          << lake;
    }
    return log;
  }
};

TEST(ForecastersWeeks, FourForecastsOnOneTreeKeepTheHistoryAndAddTheStationDays) {
  Weeks w;
  const int32_t f1 = seq(1, 6, 2020), f2 = f1 + 7, f3 = seq(1, 7, 2020), f4 = seq(1, 8, 2020);

  // The tree's own forecast.
  w.run(f1);
  std::map<std::string, std::set<std::string>> graphs;
  std::map<std::string, DataFile> first;  // the history files after it, by lake/name
  for (const std::string& lake : w.lakes) {
    graphs[lake] = w.graphs(lake);
    EXPECT_FALSE(graphs[lake].empty()) << lake;
    for (const auto& [name, kind] : historyfiles(lake)) {
      DataFile& d = first[lake + "/" + name];
      ASSERT_TRUE(d.read(w.top / lake / name, kind)) << name;
    }
    // The over-land meteorology the plots read, lumped from the land
    // subbasins by the station step, runs to the day before the start.
    EXPECT_EQ(first[lake + "/" + lake + "ALL.PRV"].last, f1 - 1) << lake;
    EXPECT_LT(first[lake + "/" + lake + "ALL.CLM"].first, f1 - 365) << lake;
  }
  // Every graph shows history and outlook, the over-land meteorology's too;
  // without the lumped over-land files the demo's check says so.
  for (const std::string& lake : w.lakes) {
    EXPECT_EQ(demo::checkgraphs(w.top / lake, lake), std::vector<std::string>{}) << lake;
  }
  fs::rename(w.top / "ERI/ERIALL.PRV", w.tmp / "ERIALL.PRV");
  fs::rename(w.top / "ERI/ERIALL.CLM", w.tmp / "ERIALL.CLM");
  EXPECT_EQ(demo::checkgraphs(w.top / "ERI", "ERI"),
            std::vector<std::string>{"Average Over-Land Air Temperature (C): no history"});
  fs::rename(w.tmp / "ERIALL.PRV", w.top / "ERI/ERIALL.PRV");
  fs::rename(w.tmp / "ERIALL.CLM", w.top / "ERI/ERIALL.CLM");
  const DataFile replay = first["SUP/SUPALL.SUM"];  // to the forecast end: a scenario year's replay
  ASSERT_GT(replay.last, f1 + 100);

  struct Next {
    int32_t start, months;
  };
  int32_t previous = f1;
  for (const Next& next : {Next{f2, 6}, Next{f3, 6}, Next{f4, 12}}) {
    SCOPED_TRACE(next.start);
    demo::writestationfile(w.top, w.s, previous, next.start - 1);
    w.setforecast(next.start, next.months);
    for (const std::string& lake : w.lakes) w.takegraphs(lake);
    w.run(next.start);
    for (const std::string& lake : w.lakes) {
      // The graphs drawn again, every one.
      EXPECT_EQ(w.graphs(lake), graphs[lake]) << lake;
      // The forecast's length where the outlook steps read it.
      static const basin::ff::Format i5("(I5)");
      EXPECT_EQ(readlines(w.top / lake / ("LENGTH." + lake)).at(0).substr(45), i5.write(next.months)) << lake;
      // History before the first start keeps its bytes; every file reaches
      // the day before this start.
      for (const auto& [name, kind] : historyfiles(lake)) {
        DataFile now;
        ASSERT_TRUE(now.read(w.top / lake / name, kind)) << name;
        const DataFile& then = first[lake + "/" + name];
        EXPECT_EQ(now.records(then.first, f1 - 1), then.records(then.first, f1 - 1)) << name;
        if (name.find(".CLM") == std::string::npos && name.find("ZSEVAP.") == std::string::npos) {
          EXPECT_GE(now.last, next.start - 1) << name;
        }
      }
    }
    // The new days' meteorology is the station data's: the mean of the
    // runoff-model stations in every subbasin (hundredths), the
    // evaporation-model station's air temperature and cloud cover over the
    // lake; the lake-wide runoff the area-weighted combination of the
    // subbasins' provisional runs, no longer a scenario year's replay.
    const fs::path mcc = w.top / demo::stationdirname / demo::mccname;
    for (const std::string& lake : w.lakes) {
      const auto runoff = stationmeans(mcc, lake, 3);
      const auto evap = stationmeans(mcc, lake, 4);
      const int32_t n = fcstutil::numsubbasins[static_cast<std::size_t>(fcstutil::getlakenumber(lake))];
      DataFile md, all;
      ASSERT_TRUE(md.read(w.top / lake / (lake + "MD.PRV"), df::Kind::mdprv));
      ASSERT_TRUE(all.read(w.top / lake / (lake + "ALL.SUM"), df::Kind::sum));
      std::vector<DataFile> prv(static_cast<std::size_t>(n + 1)), sum(static_cast<std::size_t>(n + 1));
      static const basin::ff::Format nn("(I2.2)");
      for (int32_t k = 0; k <= n; ++k) {
        ASSERT_TRUE(prv[static_cast<std::size_t>(k)].read(w.top / lake / (lake + nn.write(k) + ".PRV"), df::Kind::nnprv));
        if (k > 0) {
          ASSERT_TRUE(sum[static_cast<std::size_t>(k)].read(w.top / lake / (lake + nn.write(k) + ".SUM"), df::Kind::sum));
        }
      }
      std::vector<double> areas;
      for (const std::string& l : readlines(w.top / lake / ("AREA." + lake))) {
        areas.push_back(static_cast<float>(std::stod(l.substr(0, 13))));
      }
      for (int32_t day = previous; day < next.start; ++day) {
        ASSERT_EQ(runoff.count(day), 1u) << day;
        const auto& r = runoff.at(day);
        for (int32_t k = 0; k <= n; ++k) {
          for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(prv[static_cast<std::size_t>(k)].value(day, c), std::lround(r[static_cast<std::size_t>(c)] * 10))
                << lake << " subbasin " << k << " day " << day;
          }
        }
        const auto& e = evap.at(day);
        EXPECT_EQ(md.value(day, 0), std::lround(e[0] * 10)) << lake << " " << day;
        EXPECT_EQ(md.value(day, 3), std::lround(e[3])) << lake << " " << day;
        double total = 0.0, weight = 0.0;
        for (int32_t k = 1; k <= n; ++k) {
          total += areas[static_cast<std::size_t>(k - 1)] * sum[static_cast<std::size_t>(k)].value(day, 0);
          weight += areas[static_cast<std::size_t>(k - 1)];
        }
        EXPECT_EQ(all.value(day, 0), std::lround(total / weight)) << lake << " " << day;
      }
      if (lake == "SUP" && previous == f1) {
        EXPECT_NE(all.records(f1, f2 - 1), replay.records(f1, f2 - 1));
      }
    }
    previous = next.start;
  }
}

}  // namespace
