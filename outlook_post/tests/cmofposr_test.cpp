// cmofposr_ through the exported entry point: a lake of two land subbasins
// with the areas 1 and 3, so that every weighted mean is exact:
//   forecast 1/6/2020..3/6/2020 over scenario year 1950, plot start and
//   lumping date 29/5/2020, <lake>ALL.MET from 1/5/2020 up to the day before
//   the lumping date.
// The provisional meteorology of the three lumped days and the
// climatological meteorology of the three scenario days are chosen to show
// the rounding, the thresholds of a counted value and the carrying forward
// of values that no subbasin has.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "basin/fileio.h"
#include "basin/vorneutil.h"
#include "kelvad2.h"
#include "testsupport/datafiles.h"
#include "testsupport/diskfull.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "windowlog.h"
#include "testsupport/dates.h"

namespace fs = std::filesystem;
namespace df = basin::datafiles;
using testsupport::Dmy;
using testsupport::readfile;
using testsupport::writefile;

namespace {

const std::string traceback = "[traceback] : DO_CMOFP...";

using Values = std::array<int16_t, 3>;
// Stored values of subbasin sub (1..) on day seq.
using MetValue = std::function<Values(int32_t sub, int32_t seq)>;

const int32_t fs0 = testsupport::seq({1, 6, 2020});  // the default forecast start
const int32_t s0 = testsupport::seq({1, 6, 1950});   // the default scenario start

// Provisional days before the default forecast start: 29/5 shows rounding
// halves away from zero (-0.5, 0.5, 1.5), 30/5 no counted value 1 (-9000 and
// -9999) and value 3 only in subbasin 2, 31/5 the smallest counted values 1
// and 2 (-8999) and value 3 of 0.
Values defaultprv(int32_t sub, int32_t seq) {
  if (seq == fs0 - 3) return sub == 1 ? Values{-2, 2, 6} : Values{0, 0, 0};
  if (seq == fs0 - 2) return sub == 1 ? Values{-9000, 10, -1} : Values{-9999, 20, 4};
  if (seq == fs0 - 1) return sub == 1 ? Values{-8999, -8999, 0} : Values{-9000, -9000, -1};
  return {1, 2, 3};
}

// Scenario days: S weighted means 1.75, 4.5, 1.75; S + 1 value 1 from
// subbasin 1 only, values 2 and 3 from subbasin 2 only; S + 2 nothing counted.
Values defaultclm(int32_t sub, int32_t seq) {
  if (seq == s0) return sub == 1 ? Values{100, 300, 1000} : Values{200, 500, 2000};
  if (seq == s0 + 1) return sub == 1 ? Values{-8999, -9999, -1} : Values{-9000, 100, 0};
  if (seq == s0 + 2) return {-9999, -9999, -9999};
  return {5, 5, 5};
}

// <lake>ALL.MET before the call: -100, 200 + days from its first day, 50;
// on 30/5 value 1 -9001 (not counted by the plot file), on 31/5 value 1
// -9000 (counted) and value 3 -1 (not counted).
Values defaultallmet(int32_t seq) {
  const int16_t v2 = static_cast<int16_t>(200 + seq - testsupport::seq({1, 5, 2020}));
  if (seq == fs0 - 2) return {-9001, v2, 50};
  if (seq == fs0 - 1) return {-9000, v2, -1};
  return {-100, v2, 50};
}

std::vector<int16_t> series(int32_t first, int32_t last, const std::function<Values(int32_t)>& value) {
  std::vector<int16_t> raw;
  for (int32_t s = first; s <= last; ++s) {
    for (int16_t v : value(s)) raw.push_back(v);
  }
  return raw;
}

// SMETOLTK.INT records (value 3, value 1, value 2).
std::string smetoltk(const std::vector<std::array<float, 3>>& days) {
  std::string bytes(days.size() * 12, '\0');
  for (std::size_t k = 0; k < days.size(); ++k) {
    for (std::size_t c = 0; c < 3; ++c) basin::putle<float>(bytes.data(), 12 * k + 4 * c, days[k][c]);
  }
  return bytes;
}

// A lake directory SUP below FORECAST.CFG, current while the object lives.
struct MetLake {
  testsupport::TempDir top{false};
  fs::path saved = fs::current_path();
  fs::path dir = top / "SUP";
  std::string lakedir = top.dir() + "SUP/";
  WindowLog log;
  testsupport::BasinHeader header;
  std::vector<float> areas{1.0f, 3.0f};
  int32_t scenyear = 1950;
  int32_t allmetfirst = testsupport::seq({1, 5, 2020});
  MetValue prv = defaultprv;
  MetValue clm = defaultclm;
  std::function<Values(int32_t)> allmet = defaultallmet;

  MetLake() {
    fs::create_directory(dir);
    testsupport::writeforecastcfg(top / "FORECAST.CFG", std::map<int32_t, std::string>{{1, lakedir}});
    fs::current_path(dir);
    header.numsubbasins = 2;
    header.fcststart = {1, 6, 2020};
    header.fcstend = {3, 6, 2020};
    header.plotstart = {29, 5, 2020};
    header.lumpdate = {29, 5, 2020};
  }
  ~MetLake() { fs::current_path(saved); }

  int32_t n() const { return header.numsubbasins; }
  int32_t fcststart() const { return testsupport::seq(header.fcststart); }
  int32_t scenstart() const { return testsupport::seq({header.fcststart.day, header.fcststart.month, scenyear}); }
  int32_t scenend() const { return scenstart() + testsupport::seq(header.fcstend) - fcststart(); }
  std::string sub(int32_t j, const std::string& ext) const {
    return "SUP" + std::string(j < 10 ? "0" : "") + std::to_string(j) + ext;
  }

  // Every input: ALL.MET up to the day before the lumping date, PRV files
  // from ALL.MET's first day to the day before the forecast start, CLM
  // files over the scenario days with ten days to spare.
  void writeall() {
    testsupport::writebsnnm(dir / "BSNNM", header);
    testsupport::writecrlf(
        dir / "DATEFILE.INT",
        {"   " + std::to_string(header.fcststart.day), "   " + std::to_string(header.fcststart.month),
         std::to_string(scenyear), "   3", "   6", std::to_string(scenyear), "   3"});
    std::vector<float> a = areas;
    a.push_back(8.21e10f);
    testsupport::writeareafile(dir / "AREA.SUP", a);
    writeallmet(allmetfirst, std::max(testsupport::seq(header.lumpdate), fcststart()) - 1);
    for (int32_t j = 1; j <= n(); ++j) {
      writeprv(j, allmetfirst, fcststart() - 1);
      writeclm(j, scenstart() - 10, scenend() + 10);
    }
  }
  void writeallmet(int32_t first, int32_t last) {
    testsupport::writeintfile(dir / "SUPALL.MET", df::Kind::nnclm, first, series(first, last, allmet));
  }
  void writeprv(int32_t j, int32_t first, int32_t last) {
    testsupport::writeintfile(dir / sub(j, ".PRV"), df::Kind::nnprv, first,
                              series(first, last, [&](int32_t s) { return prv(j, s); }));
  }
  void writeclm(int32_t j, int32_t first, int32_t last) {
    testsupport::writeintfile(dir / sub(j, ".CLM"), df::Kind::nnclm, first,
                              series(first, last, [&](int32_t s) { return clm(j, s); }));
  }

  int32_t run(const std::string& code = "SUP") {
    log.texts().clear();
    fs::remove(dir / "ERROR.INT");
    int32_t status = -7, handle = log.handle();
    cmofposr_(&status, &handle, code.data(), static_cast<int32_t>(code.size()));
    return status;
  }
  std::vector<std::string>& texts() { return log.texts(); }
  std::string file(const std::string& name) const { return readfile(dir / name); }
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name != "ERROR.INT") files[name] = readfile(e.path());
    }
    return files;
  }

  std::string progress(int32_t piece, int32_t pieces, const std::string& what) const {
    auto i4 = [](int32_t v) {
      std::string s = std::to_string(v);
      return std::string(4 - s.size(), ' ') + s;
    };
    return "~^~Processing piece " + i4(piece) + " of " + i4(pieces) + " (" + what + ")";
  }
  // The lines of the lumping passes, of the plot file's first part and of
  // the forecast passes.
  std::vector<std::string> lumplines(int32_t pieces) const {
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= pieces; ++i) {
      for (int32_t j = 1; j <= n(); ++j) lines.push_back(progress(i, pieces, lakedir + sub(j, ".PRV")));
      lines.push_back(progress(i, pieces, lakedir + "SUPALL.MET"));
    }
    return lines;
  }
  std::vector<std::string> plotlines(int32_t pieces) const {
    std::vector<std::string> lines{"~^~Finished with " + lakedir + "SUPALL.MET"};
    for (int32_t i = 1; i <= pieces; ++i) {
      for (int32_t j = 1; j <= n(); ++j) lines.push_back(progress(i, pieces, lakedir + sub(j, ".CLM")));
      lines.push_back(progress(i, pieces, "SMETOTLK.INT"));
    }
    lines.push_back("~^~Finished ...");
    return lines;
  }
};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ALL.MET bytes with the values of day seq (file's first day first) set.
void setday(std::string& bytes, int32_t first, int32_t seq, const Values& v) {
  const std::size_t at = static_cast<std::size_t>(seq - first + 2) * 6;
  if (bytes.size() < at + 6) bytes.resize(at + 6, '\0');
  for (std::size_t c = 0; c < 3; ++c) basin::putle<int16_t>(bytes.data(), at + 2 * c, v[c]);
}
// The last day in record 2, its other two bytes zero.
void setlast(std::string& bytes, int32_t last) {
  basin::putle<int32_t>(bytes.data(), 6, last);
  bytes[10] = bytes[11] = '\0';
}

// The forecast days of the default climatology.
const std::vector<std::array<float, 3>> forecastdays = {
    {1.75f, 1.75f, 4.5f},
    {0.0f, -8999.0f / 100.0f, 1.0f},
    {0.0f, -8999.0f / 100.0f, 1.0f},
};

}  // namespace

TEST(Kelvad2Cmofposr, NothingToLumpWhenRecordTenIsTheForecastStart) {
  MetLake lake;
  lake.header.lumpdate = lake.header.fcststart;
  lake.writeall();
  std::string allmet = lake.file("SUPALL.MET");
  // Bytes of record 2 that no step reads: written back as zeros.
  allmet[10] = 'x';
  allmet[11] = 'y';
  writefile(lake.dir / "SUPALL.MET", allmet);
  const std::string bsnnm = lake.file("BSNNM");

  ASSERT_EQ(lake.run(), 0);
  EXPECT_EQ(lake.texts(), lake.plotlines(1));

  setlast(allmet, lake.fcststart() - 1);
  EXPECT_EQ(lake.file("SUPALL.MET"), allmet);
  EXPECT_EQ(lake.file("BSNNM"), bsnnm);
  EXPECT_EQ(lake.file("SMETOLTK.INT"), smetoltk({
                                           {50.0f / 1000.0f, -1.0f, 2.28f},  // 29/5
                                           {50.0f / 1000.0f, -1.0f, 2.29f},  // 30/5: value 1 of -9001 repeats
                                           {50.0f / 1000.0f, -90.0f, 2.30f},  // 31/5: value 3 of -1 repeats
                                           forecastdays[0],
                                           forecastdays[1],
                                           forecastdays[2],
                                       }));
  EXPECT_FALSE(fs::exists(lake.dir / "ERROR.INT"));
}

TEST(Kelvad2Cmofposr, LumpsTheProvisionalDaysWithAreaWeights) {
  MetLake lake;
  lake.header.lumpdate = {29, 5, 2020};
  lake.writeall();
  std::string allmet = lake.file("SUPALL.MET");
  std::string bsnnm = lake.file("BSNNM");

  ASSERT_EQ(lake.run(), 0);
  EXPECT_EQ(lake.texts(), lake.lumplines(1) + lake.plotlines(1));

  const int32_t A = lake.allmetfirst, fs = lake.fcststart();
  setday(allmet, A, fs - 3, {-1, 1, 2});
  setday(allmet, A, fs - 2, {-1, 18, 4});
  setday(allmet, A, fs - 1, {-8999, -8999, 0});
  setlast(allmet, fs - 1);
  EXPECT_EQ(lake.file("SUPALL.MET"), allmet);
  bsnnm.replace(9 * 12, 12, "  1  6 2020\n");
  EXPECT_EQ(lake.file("BSNNM"), bsnnm);
  EXPECT_EQ(lake.file("SMETOLTK.INT"), smetoltk({
                                           {2.0f / 1000.0f, -1.0f / 100.0f, 1.0f / 100.0f},
                                           {4.0f / 1000.0f, -1.0f / 100.0f, 18.0f / 100.0f},
                                           {0.0f, -8999.0f / 100.0f, -8999.0f / 100.0f},
                                           forecastdays[0],
                                           forecastdays[1],
                                           forecastdays[2],
                                       }));
}

TEST(Kelvad2Cmofposr, RecordTenMovesToTheForecastStart) {
  MetLake lake;
  lake.header.lumpdate = {30, 5, 2020};
  lake.writeall();
  ASSERT_EQ(lake.run(), 0);
  EXPECT_EQ(lake.file("BSNNM").substr(9 * 12, 12), "  1  6 2020\n");
  // A second run lumps nothing.
  ASSERT_EQ(lake.run(), 0);
  EXPECT_EQ(lake.texts(), lake.plotlines(1));
}

TEST(Kelvad2Cmofposr, LongPeriodsGoInPiecesOf731Days) {
  struct Case {
    int32_t lumpdays;
    int32_t forecastdays;
    int32_t lumppieces, forecastpieces;
  } cases[] = {{731, 1, 1, 1}, {732, 1, 2, 1}, {0, 800, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lumpdays) + " days lumped, " + std::to_string(c.forecastdays) +
                 " forecast");
    MetLake lake;
    const int32_t fs = lake.fcststart();
    int32_t d = 0, m = 0, y = 0;
    vorneutil::sequencedate(d, m, y, fs - c.lumpdays);
    lake.header.lumpdate = {d, m, y};
    vorneutil::sequencedate(d, m, y, fs + c.forecastdays - 1);
    lake.header.fcstend = {d, m, y};
    lake.header.plotstart = lake.header.fcststart;  // the plot file starts with the forecast
    lake.allmetfirst = fs - 800;
    // Subbasin 1 has 10, 20 and 30 every day but value 1 of the last
    // lumped day; subbasin 2 has nothing. Scenario days carry their number.
    lake.prv = [fs](int32_t sub, int32_t seq) {
      if (sub == 2) return Values{-9999, -9999, -9999};
      return Values{static_cast<int16_t>(seq == fs - 1 ? -9999 : 10), 20, 30};
    };
    const int32_t S = lake.scenstart();
    lake.clm = [S](int32_t sub, int32_t seq) {
      return sub == 1 ? Values{static_cast<int16_t>(seq - S), 0, 0} : Values{-9999, -9999, -9999};
    };
    lake.writeall();
    std::string allmet = lake.file("SUPALL.MET");

    ASSERT_EQ(lake.run(), 0);
    EXPECT_EQ(lake.texts(), lake.lumplines(c.lumppieces) + lake.plotlines(c.forecastpieces));

    // The last lumped day begins the second piece when there is one: its
    // value 1 is then not formed instead of the day before's.
    for (int32_t x = fs - c.lumpdays; x < fs; ++x) setday(allmet, lake.allmetfirst, x, {10, 20, 30});
    if (c.lumpdays > 0) {
      setday(allmet, lake.allmetfirst, fs - 1,
             {static_cast<int16_t>(c.lumppieces == 2 ? -9999 : 10), 20, 30});
    }
    setlast(allmet, fs - 1);
    EXPECT_EQ(lake.file("SUPALL.MET"), allmet);

    std::vector<std::array<float, 3>> days;
    for (int32_t k = 0; k < c.forecastdays; ++k) days.push_back({0.0f, static_cast<float>(k) / 100.0f, 0.0f});
    EXPECT_EQ(lake.file("SMETOLTK.INT"), smetoltk(days));
  }
}

TEST(Kelvad2Cmofposr, ValueMissingFromTheStartRepeatsZero) {
  MetLake lake;
  lake.header.plotstart = lake.header.fcststart;
  lake.clm = [S = lake.scenstart()](int32_t sub, int32_t seq) {
    if (seq == S) return Values{-9999, static_cast<int16_t>(sub == 1 ? 100 : -9999), -1};
    return Values{200, 300, 400};
  };
  lake.writeall();
  ASSERT_EQ(lake.run(), 0);
  EXPECT_EQ(lake.file("SMETOLTK.INT"), smetoltk({
                                           {0.0f, 0.0f, 1.0f},
                                           {0.4f, 2.0f, 3.0f},
                                           {0.4f, 2.0f, 3.0f},
                                       }));
}

TEST(Kelvad2Cmofposr, EachSubbasinIsReadFromItsOwnFirstDay) {
  MetLake base;
  base.writeall();
  ASSERT_EQ(base.run(), 0);

  MetLake lake;
  lake.writeall();
  // Subbasin 2's files start on other days than subbasin 1's.
  lake.writeprv(2, lake.allmetfirst - 40, lake.fcststart() - 1);
  lake.writeclm(2, lake.scenstart() - 3, lake.scenend() + 100);
  ASSERT_EQ(lake.run(), 0);
  EXPECT_EQ(lake.file("SUPALL.MET"), base.file("SUPALL.MET"));
  EXPECT_EQ(lake.file("SMETOLTK.INT"), base.file("SMETOLTK.INT"));
}

TEST(Kelvad2Cmofposr, TablesHoldEverySubbasinOfTheLake) {
  MetLake lake;
  lake.header.numsubbasins = 40;
  lake.areas.assign(40, 2.0f);
  // Only the last subbasin has values.
  lake.prv = [](int32_t sub, int32_t) { return sub == 40 ? Values{7, 8, 9} : Values{-9999, -9999, -9999}; };
  lake.clm = [](int32_t sub, int32_t) {
    return sub == 40 ? Values{700, 800, 9000} : Values{-9999, -9999, -9999};
  };
  lake.writeall();
  std::string allmet = lake.file("SUPALL.MET");
  ASSERT_EQ(lake.run(), 0);
  for (int32_t x = lake.fcststart() - 3; x < lake.fcststart(); ++x)
    setday(allmet, lake.allmetfirst, x, {7, 8, 9});
  setlast(allmet, lake.fcststart() - 1);
  EXPECT_EQ(lake.file("SUPALL.MET"), allmet);
  const std::array<float, 3> met{9.0f / 1000.0f, 7.0f / 100.0f, 8.0f / 100.0f}, clm{9.0f, 7.0f, 8.0f};
  EXPECT_EQ(lake.file("SMETOLTK.INT"), smetoltk({met, met, met, clm, clm, clm}));
}

TEST(Kelvad2Cmofposr, ScenarioOutsideTheClimateDeletesThePlotFileOnly) {
  struct Case {
    std::string what;
    std::function<void(MetLake&)> spoil;
  } cases[] = {
      {"ends a day after SUP01.CLM", [](MetLake& l) { l.writeclm(1, l.scenstart() - 10, l.scenend() - 1); }},
      {"starts a day before SUP01.CLM",
       [](MetLake& l) { l.writeclm(1, l.scenstart() + 1, l.scenend() + 10); }},
      {"starts a day before SUP02.CLM",
       [](MetLake& l) { l.writeclm(2, l.scenstart() + 1, l.scenend() + 10); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MetLake lake;
    lake.writeall();
    c.spoil(lake);
    writefile(lake.dir / "SMETOLTK.INT", "an old plot file");
    ASSERT_EQ(lake.run(), 1);
    auto expected =
        lake.lumplines(1) + std::vector<std::string>{"~^~Finished with " + lake.lakedir + "SUPALL.MET"};
    if (c.what.find("SUP02") != std::string::npos) {
      expected.push_back(lake.progress(1, 1, lake.lakedir + "SUP01.CLM"));
      expected.push_back(lake.progress(1, 1, lake.lakedir + "SUP02.CLM"));
    }
    expected = expected + std::vector<std::string>{
                              "CMOFPOSR: Requested forecast dates are outside of climatic",
                              "          data period.   " + lake.lakedir + "SUPALL.MET",
                              "          has been updated but the plot file has not.",
                              traceback,
                          };
    EXPECT_EQ(lake.texts(), expected);
    EXPECT_FALSE(fs::exists(lake.dir / "SMETOLTK.INT"));
    EXPECT_EQ(basin::getle<int32_t>(lake.file("SUPALL.MET").data(), 6), lake.fcststart() - 1);
    EXPECT_EQ(lake.file("BSNNM").substr(9 * 12, 12), "  1  6 2020\n");
    EXPECT_TRUE(fs::exists(lake.dir / "ERROR.INT"));
  }
}

TEST(Kelvad2Cmofposr, RefusalsLeaveEveryFileAsItWas) {
  const std::vector<std::string> plotstart = {"CMOFPOSR: Requested plot start date is outside of",
                                              "          provisional lumped meteorological data period."};
  const std::vector<std::string> lumpstart = {"CMOFPOSR: Requested lumping start date is outside of",
                                              "          provisional lumped meteorological data period."};
  struct Case {
    std::string what;
    std::function<void(MetLake&)> inputs;  // before the files are written
    std::function<void(MetLake&)> spoil;   // after
    std::function<std::vector<std::string>(const MetLake&)> lines;
  } cases[] = {
      {"plot start a day before ALL.MET",
       [](MetLake& l) {
         l.header.plotstart = {30, 4, 2020};
       },
       nullptr, [&](const MetLake&) { return plotstart; }},
      // The first lumped day would be written into the header records.
      {"lumping date a day before ALL.MET",
       [](MetLake& l) {
         l.header.plotstart = {1, 5, 2020};
         l.header.lumpdate = {30, 4, 2020};
       },
       nullptr, [&](const MetLake&) { return lumpstart; }},
      // Nothing to lump, but the new last day would lie before the first.
      {"forecast start before ALL.MET",
       [](MetLake& l) {
         l.allmetfirst = l.fcststart() + 1;
         l.header.plotstart = {2, 6, 2020};
         l.header.lumpdate = {1, 6, 2020};
       },
       nullptr, [&](const MetLake&) { return lumpstart; }},
      // Subbasin 2's provisional file starts after the lumping date.
      {"SUP02.PRV starting on the second lumped day", nullptr,
       [](MetLake& l) { l.writeprv(2, l.fcststart() - 2, l.fcststart() - 1); },
       [](const MetLake& l) {
         return std::vector<std::string>{
             l.progress(1, 1, l.lakedir + "SUP01.PRV"), l.progress(1, 1, l.lakedir + "SUP02.PRV"),
             "CMOFPOSR: Requested lumping start date is outside of",
             "          provisional meteorological data period in " + l.lakedir + "SUP02.PRV."};
       }},
      // Weights of both signs: the mean does not fit in 16 bits.
      {"lumped value out of range",
       [](MetLake& l) {
         l.areas = {1.0f, -0.999f};
         l.prv = [](int32_t sub, int32_t) { return sub == 1 ? Values{30000, 1, 1} : Values{0, 1, 1}; };
       },
       nullptr,
       [](const MetLake& l) {
         return l.lumplines(1) + std::vector<std::string>{"CMOFPOSR: Lumped value out of range for file " +
                                                          l.lakedir + "SUPALL.MET"};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MetLake lake;
    if (c.inputs) c.inputs(lake);
    lake.writeall();
    if (c.spoil) c.spoil(lake);
    const auto before = lake.snapshot();
    EXPECT_EQ(lake.run(), 1);
    EXPECT_EQ(lake.texts(), c.lines(lake) + std::vector<std::string>{traceback});
    EXPECT_EQ(lake.snapshot(), before);
    EXPECT_TRUE(fs::exists(lake.dir / "ERROR.INT"));
  }
}

TEST(Kelvad2Cmofposr, FileFailuresNameTheFile) {
  struct Case {
    std::string what;
    std::function<void(MetLake&)> spoil;
    std::string message;  // followed by the lake directory and the file
    std::string file;
    bool lumped;  // ALL.MET and BSNNM were updated before the failure
    rlim_t full = 0;  // no file of the run grows beyond these bytes (0: no limit)
  } cases[] = {
      {"no BSNNM", [](MetLake& l) { fs::remove(l.dir / "BSNNM"); }, "Error opening file ", "BSNNM", false},
      {"BSNNM without record 10",
       [](MetLake& l) { writefile(l.dir / "BSNNM", testsupport::bsnnmbytes(l.header).substr(0, 108)); },
       "Error reading file ", "BSNNM", false},
      {"no DATEFILE.INT", [](MetLake& l) { fs::remove(l.dir / "DATEFILE.INT"); }, "Error opening file ",
       "DATEFILE.INT", false},
      {"AREA.SUP of one line",
       [](MetLake& l) { testsupport::writeareafile(l.dir / "AREA.SUP", std::vector<float>{1.0f}); },
       "Error reading file ", "AREA.SUP", false},
      {"no SUPALL.MET", [](MetLake& l) { fs::remove(l.dir / "SUPALL.MET"); }, "Error opening file ",
       "SUPALL.MET", false},
      {"SUPALL.MET of four bytes", [](MetLake& l) { writefile(l.dir / "SUPALL.MET", "abcd"); },
       "Error reading file ", "SUPALL.MET", false},
      {"no SUP01.PRV", [](MetLake& l) { fs::remove(l.dir / "SUP01.PRV"); }, "Error opening file ",
       "SUP01.PRV", false},
      {"SUP02.PRV ending two days before the forecast start",
       [](MetLake& l) { l.writeprv(2, l.allmetfirst, l.fcststart() - 3); }, "Error reading file ",
       "SUP02.PRV", false},
      {"no SUP02.CLM", [](MetLake& l) { fs::remove(l.dir / "SUP02.CLM"); }, "Error opening file ",
       "SUP02.CLM", true},
      // A forecast of seven months: SMETOLTK.INT grows beyond the disk's
      // room, the files written before it (ALL.MET, BSNNM) do not.
      {"SMETOLTK.INT on a full disk",
       [](MetLake& l) {
         l.header.fcstend = {31, 12, 2020};
         l.writeall();
       },
       "Error writing file ", "SMETOLTK.INT", true, 2000},
      // A symbolic link planted under the name is never written through.
      {"SMETOLTK.INT a link to a file outside",
       [](MetLake& l) {
         writefile(l.top / "OUTSIDE", "not the run's");
         fs::create_symlink(l.top / "OUTSIDE", l.dir / "SMETOLTK.INT");
       },
       "Error opening file ", "SMETOLTK.INT", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MetLake lake;
    lake.writeall();
    const std::string allmet = lake.file("SUPALL.MET");
    const std::string bsnnm = lake.file("BSNNM");
    c.spoil(lake);
    {
      std::optional<testsupport::DiskFull> full;
      if (c.full > 0) full.emplace(c.full);
      EXPECT_EQ(lake.run(), 1);
    }
    ASSERT_GE(lake.texts().size(), 2u);
    const std::vector<std::string> last(lake.texts().end() - 2, lake.texts().end());
    EXPECT_EQ(last, (std::vector<std::string>{"CMOFPOSR: " + c.message + lake.lakedir + c.file, traceback}));
    if (c.lumped) {
      EXPECT_NE(lake.file("SUPALL.MET"), allmet);
      EXPECT_EQ(lake.file("BSNNM").substr(9 * 12, 12), "  1  6 2020\n");
    } else if (c.file != "SUPALL.MET" && c.file != "BSNNM") {
      EXPECT_EQ(lake.file("SUPALL.MET"), allmet);
      EXPECT_EQ(lake.file("BSNNM"), bsnnm);
    }
    if (fs::exists(lake.top / "OUTSIDE")) {
      EXPECT_EQ(readfile(lake.top / "OUTSIDE"), "not the run's");
      EXPECT_TRUE(fs::is_symlink(lake.dir / "SMETOLTK.INT"));
    }
  }
}

TEST(Kelvad2Cmofposr, RefusesAnAllMetWhoseHeaderDaysDoNotFitItsSize) {
  // The header's first day A and last day T must have their records in the
  // file; a corrupt first day must not size the rewritten file (about 16 GB
  // for the first case).
  struct Case {
    std::string what;
    std::function<void(std::string&, int32_t first)> spoil;
  } cases[] = {
      {"first day far before the records",
       [](std::string& b, int32_t) { basin::putle<int32_t>(b.data(), 2, -2000000000); }},
      {"last day after the records",
       [](std::string& b, int32_t first) { basin::putle<int32_t>(b.data() + 6, 0, first + 100000); }},
      {"last day two days before the first",
       [](std::string& b, int32_t first) { basin::putle<int32_t>(b.data() + 6, 0, first - 2); }},
      {"no record 2", [](std::string& b, int32_t) { b.resize(6); }},
      // A file that holds no day (last day = first day - 1) fits any first
      // day: a first day outside the calendar is refused all the same.
      {"no day held, first day far before the calendar",
       [](std::string& b, int32_t) {
         b.resize(12);
         basin::putle<int32_t>(b.data(), 2, -2000000000);
         basin::putle<int32_t>(b.data() + 6, 0, -2000000001);
       }},
      {"no day held, first day 1 March of year 0",
       [](std::string& b, int32_t) {
         b.resize(12);
         basin::putle<int32_t>(b.data(), 2, 0);
         basin::putle<int32_t>(b.data() + 6, 0, -1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MetLake lake;
    lake.writeall();
    std::string allmet = lake.file("SUPALL.MET");
    c.spoil(allmet, lake.allmetfirst);
    writefile(lake.dir / "SUPALL.MET", allmet);
    const auto before = lake.snapshot();
    EXPECT_EQ(lake.run(), 1);
    EXPECT_EQ(lake.texts(),
              (std::vector<std::string>{"CMOFPOSR: Error reading file " + lake.lakedir + "SUPALL.MET", traceback}));
    EXPECT_EQ(lake.snapshot(), before);
    EXPECT_TRUE(fs::exists(lake.dir / "ERROR.INT"));
  }
}

TEST(Kelvad2Cmofposr, RefusesBsnnmDatesOutsideTheCalendar) {
  // <lake>ALL.MET grows to hold every day up to the day before the forecast
  // start: a date of year 99999 would make it hundreds of megabytes.
  struct Case {
    std::string what;
    std::function<void(testsupport::BasinHeader&)> spoil;
  } cases[] = {
      {"forecast start and lumping date in year 99999",
       [](testsupport::BasinHeader& h) { h.fcststart = h.lumpdate = {1, 6, 99999}; }},
      {"forecast end on day 0 of January of year 1 (the last day of year 0)",
       [](testsupport::BasinHeader& h) { h.fcstend = {0, 1, 1}; }},
      {"plot start in year 10000", [](testsupport::BasinHeader& h) { h.plotstart = {1, 1, 10000}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MetLake lake;
    lake.writeall();
    c.spoil(lake.header);
    testsupport::writebsnnm(lake.dir / "BSNNM", lake.header);
    const auto before = lake.snapshot();
    EXPECT_EQ(lake.run(), 1);
    EXPECT_EQ(lake.texts(),
              (std::vector<std::string>{"CMOFPOSR: Error reading file " + lake.lakedir + "BSNNM", traceback}));
    EXPECT_EQ(lake.snapshot(), before);
  }
}

TEST(Kelvad2Cmofposr, LakeCodeOfTheFilesIsRecordOneOfBsnnmAsStored) {
  MetLake lake;
  lake.header.lakename = "Superior";
  lake.writeall();
  ASSERT_EQ(lake.run(), 0);
  ASSERT_FALSE(lake.texts().empty());
  EXPECT_EQ(lake.texts()[0], lake.progress(1, 1, lake.lakedir + "Sup01.PRV"));
  EXPECT_EQ(lake.texts()[3], "~^~Finished with " + lake.lakedir + "SupALL.MET");
  // The files keep their names.
  EXPECT_TRUE(fs::exists(lake.dir / "SUPALL.MET"));
  EXPECT_FALSE(fs::exists(lake.dir / "SupALL.MET"));
}
