// lumpout1_ through the exported interface: a small lake whose inputs are
// constant (or nearly so), so that every value of STOOTL, DLYTBL, NBSOTL and
// FCSTBL can be worked out by hand:
//   two land subbasins of half the lake's area each (area ratio 1), runoff
//   1.00 cm a day, land precipitation 2.00 mm (0.2 cm), lake-subbasin
//   precipitation 3.00 mm (0.3 cm), evaporation 0.5 cm, temperatures -4 and
//   8 deg C; the observed days of the start month have runoff 3.00 cm, land
//   precipitation 4.00 mm, lake precipitation 6.00 mm and evaporation 0.25 cm.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "basin/yearfiles.h"
#include "kelvad2.h"
#include "testsupport/chain.h"
#include "testsupport/datafiles.h"
#include "testsupport/kelvad2files.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "windowlog.h"
#include "testsupport/dates.h"

namespace fs = std::filesystem;
namespace df = basin::datafiles;
namespace yf = basin::yearfiles;
using testsupport::Dmy;
using testsupport::readfile;
using testsupport::writefile;

namespace {

const std::string traceback = "[traceback] : DO_LMP1...";
constexpr float lakearea = 8.21e10f;  // Lake Superior
constexpr float missing = -999.9f;

// The inputs of one call; the defaults are the constant lake above with a
// forecast from 1 June to 31 August 2014 over scenario year 1950.
struct Inputs {
  std::string lakename = "SUPERIOR";
  std::string option = "BASN";
  int32_t n = 2;
  std::vector<float> areas;  // n land areas, then the lake; empty: halves of the lake area
  int32_t descriptor = 9;
  Dmy fcststart{1, 6, 2014};
  Dmy fcstend{31, 8, 2014};
  int32_t length = 3;
  int32_t year = 1950;  // the scenario starts on the forecast start's day and month
  // Stored meteorology of subbasin sub (0 the lake) on day seq, value c (0..2).
  std::function<int16_t(int32_t sub, int32_t seq, int c)> met;
  // Stored value c (0..5) of SUPALL.SUM on day seq.
  std::function<int16_t(int32_t seq, int c)> sum;
  int16_t sumfactor = 2;
  // Lake evaporation (cm) of ZSEV<yyyy>.INT on scenario day seq.
  std::function<float(int32_t seq)> evap;
};

// The stored values above: observed days are those of the forecast's year.
int16_t constantmet(int32_t sub, int32_t seq, int c, int32_t observedfrom) {
  if (c == 0) return -400;
  if (c == 1) return 800;
  if (seq >= observedfrom) return sub == 0 ? 600 : 400;
  return sub == 0 ? 300 : 200;
}

struct Lake {
  Inputs in;
  testsupport::TempDir top{false};
  fs::path saved = fs::current_path();
  fs::path lakedir;
  std::string dir;  // as messages show it
  WindowLog log;

  explicit Lake(Inputs inputs = {}) : in(std::move(inputs)) {
    lakedir = top / "SUP";
    dir = lakedir.string() + "/";
    fs::create_directory(lakedir);
    testsupport::writeforecastcfg(top / "FORECAST.CFG", std::map<int32_t, std::string>{{1, dir}});
    fs::current_path(lakedir);
    const int32_t observedfrom = testsupport::seq({1, 1, in.fcststart.year});
    if (!in.met)
      in.met = [observedfrom](int32_t sub, int32_t seq, int c) {
        return constantmet(sub, seq, c, observedfrom);
      };
    const int32_t f0 = fcstfirst();
    if (!in.sum) {
      in.sum = [f0](int32_t seq, int c) {
        static const int16_t v[6] = {100, 200, 300, 400, 50, 25};
        return c == 0 && seq < f0 ? int16_t{300} : v[c];
      };
    }
    if (!in.evap) in.evap = [](int32_t) { return 0.5f; };
    writeall();
  }
  ~Lake() { fs::current_path(saved); }

  int32_t fcstfirst() const { return testsupport::seq(in.fcststart); }
  int32_t fcstlast() const { return testsupport::seq(in.fcstend); }
  int32_t days() const { return fcstlast() - fcstfirst() + 1; }
  int32_t scenstart() const { return testsupport::seq({in.fcststart.day, in.fcststart.month, in.year}); }
  int32_t scenlast() const { return scenstart() + days() - 1; }
  std::string tag() const { return std::to_string(in.year); }
  fs::path file(const std::string& name) const { return lakedir / name; }

  void writebsnnm() const {
    testsupport::BasinHeader h;
    h.lakename = in.lakename;
    h.numsubbasins = in.n;
    h.descriptor = in.descriptor;
    h.precipoption = in.option;
    h.fcststart = in.fcststart;
    h.fcstend = in.fcstend;
    testsupport::writebsnnm(file("BSNNM"), h);
  }
  // As datename_ leaves it: the scenario start, then lines no step reads.
  void writedatefile() const {
    static const basin::ff::Format i4("(I4)");
    testsupport::writecrlf(file("DATEFILE.INT"), {i4.write(in.fcststart.day), i4.write(in.fcststart.month),
                                                  tag(), "  31", "   8", tag(), "   3"});
  }
  void writeareas(const std::string& code) const {
    std::vector<float> a = in.areas;
    if (a.empty()) {
      a.assign(static_cast<std::size_t>(in.n), lakearea / static_cast<float>(std::max(in.n, 1)));
      a.push_back(lakearea);
    }
    testsupport::writeareafile(file("AREA." + code), a);
  }
  // Meteorology of subbasins 0..n: CLM over the scenario days (with a
  // margin), PRV over the forecast's year up to the forecast start.
  void writemet(int32_t sub) const {
    const std::string nn = (sub < 10 ? "0" : "") + std::to_string(sub);
    const int32_t c0 = scenstart() - 40, c1 = scenlast() + 40;
    testsupport::writeintfile(
        file("SUP" + nn + ".CLM"), df::Kind::nnclm, c0,
        testsupport::rawseries(c1 - c0 + 1, 3, [&](int32_t d, int c) { return in.met(sub, c0 + d, c); }));
    const int32_t p0 = testsupport::seq({1, 1, in.fcststart.year}), p1 = fcstfirst() - 1;
    testsupport::writeintfile(
        file("SUP" + nn + ".PRV"), df::Kind::nnprv, p0,
        testsupport::rawseries(p1 - p0 + 1, 3, [&](int32_t d, int c) { return in.met(sub, p0 + d, c); }));
  }
  void writesum(int32_t first, int32_t last) const {
    testsupport::IntHeader h;
    h.factor = in.sumfactor;
    testsupport::writeintfile(
        file("SUPALL.SUM"), df::Kind::sum, first,
        testsupport::rawseries(last - first + 1, 6, [&](int32_t d, int c) { return in.sum(first + d, c); }),
        h);
  }
  void writezsev(int32_t first, int32_t last) const {
    testsupport::writeevapfile(file("ZSEV" + tag() + ".INT"), first,
                               testsupport::realseries(last - first + 1, 16, [&](int32_t d, int c) {
                                 return c == 0 ? in.evap(first + d) : 7.0f;
                               }));
  }
  void writeall() const {
    writebsnnm();
    writedatefile();
    testsupport::writelengthfile(file("LENGTH.SUP"), in.length);
    writeareas("SUP");
    for (int32_t sub = 0; sub <= in.n; ++sub) writemet(sub);
    Dmy first = in.fcststart;
    first.day = 1;
    writesum(testsupport::seq(first), fcstlast());
    writezsev(scenstart() - 5, scenlast() + 5);
    // The evaporation model's history (2013, 0.125 cm) and provisional run
    // (2014 up to the forecast start, 0.25 cm).
    const int32_t h0 = testsupport::seq({1, 1, in.fcststart.year - 1}), p0 = testsupport::seq({1, 1, in.fcststart.year});
    testsupport::writeevapfile(
        file("ZSEVAP.SUP"), h0,
        testsupport::realseries(p0 - h0, 16, [](int32_t, int c) { return c == 0 ? 0.125f : 1.0f; }));
    testsupport::writeevapfile(
        file("ZSEVAPPR.SUP"), p0,
        testsupport::realseries(fcstfirst() - p0, 16, [](int32_t, int c) { return c == 0 ? 0.25f : 1.0f; }));
  }

  int32_t run() {
    log.texts().clear();
    int32_t status = -1, handle = log.handle();
    lumpout1_(&status, &handle, "SUP", 3);
    return status;
  }
  int32_t descriptor() const {
    int32_t d = -1;
    testsupport::readdescriptor(file("BSNNM"), d);
    return d;
  }
  // "@" in an expected message stands for the lake directory.
  std::vector<std::string> expand(std::vector<std::string> lines) const {
    for (auto& m : lines) {
      const auto at = m.find('@');
      if (at != std::string::npos) m.replace(at, 1, dir);
    }
    return lines;
  }
  // Files below the tree that this process holds open.
  std::vector<std::string> openfiles() const { return testsupport::openfilesunder(top.path()); }

  std::vector<yf::StootlRecord> stootl() const {
    const std::string b = readfile(file("STOOTL" + tag() + ".INT"));
    std::vector<yf::StootlRecord> r;
    for (std::size_t at = 0; at + yf::StootlRecord::length <= b.size(); at += yf::StootlRecord::length) {
      r.push_back(yf::StootlRecord::decode(reinterpret_cast<const unsigned char*>(b.data()) + at));
    }
    return r;
  }
  std::vector<yf::DlytblRecord> dlytbl(yf::DlytblHeader& header) const {
    const std::string b = readfile(file("DLYTBL" + tag() + ".INT"));
    std::vector<yf::DlytblRecord> r;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    if (b.size() >= yf::DlytblHeader::length) header = yf::DlytblHeader::decode(p);
    for (std::size_t at = yf::DlytblHeader::length; at + yf::DlytblRecord::length <= b.size();
         at += yf::DlytblRecord::length) {
      r.push_back(yf::DlytblRecord::decode(p + at));
    }
    return r;
  }
  std::vector<float> nbsotl() const {
    const std::string b = readfile(file("NBSOTL" + tag() + ".INT"));
    std::vector<float> r;
    for (std::size_t at = 0; at + 4 <= b.size(); at += 4) r.push_back(basin::getle<float>(b.data(), at));
    return r;
  }
  std::vector<std::string> fcstbl() const { return testsupport::readlines(file("FCSTBL" + tag() + ".INT")); }
};

void expectday(const yf::DlytblRecord& r, float tmin, float tmax, float runoff, float precip, float evap,
               float nbs, const std::string& what) {
  EXPECT_FLOAT_EQ(r.mintemp, tmin) << what;
  EXPECT_FLOAT_EQ(r.maxtemp, tmax) << what;
  EXPECT_FLOAT_EQ(r.runoff, runoff) << what;
  EXPECT_FLOAT_EQ(r.precip, precip) << what;
  EXPECT_FLOAT_EQ(r.evap, evap) << what;
  EXPECT_FLOAT_EQ(r.nbs, nbs) << what;
}

}  // namespace

TEST(Kelvad2Lumpout1, ConstantInputsGiveHandComputedTablesForBothPrecipitationOptions) {
  struct Case {
    std::string option;
    float precip;  // cm a day over the lake
    std::vector<std::string> fcstbl;
  } cases[] = {
      {"BASN",
       0.2f,
       {"  300.00   60.00  150.00  210.00      6/2014", "  310.00   62.00  155.00  217.00      7/2014",
        "  310.00   62.00  155.00  217.00      8/2014"}},
      {"LAKE",
       0.3f,
       {"  300.00   90.00  150.00  240.00      6/2014", "  310.00   93.00  155.00  248.00      7/2014",
        "  310.00   93.00  155.00  248.00      8/2014"}},
  };
  for (const auto& c : cases) {
    Inputs in;
    in.option = c.option;
    Lake lake(in);
    const std::string bsnnm = readfile(lake.file("BSNNM"));
    writefile(lake.file("STOOTL1950.INT"), std::string(5000, 'x'));  // an old one is replaced
    if (c.option == "LAKE") {
      // The lake's precipitation from the climate file's first day on: the
      // scenario year may start there (a day earlier is refused).
      const int32_t c0 = lake.scenstart(), c1 = lake.scenlast() + 40;
      testsupport::writeintfile(
          lake.file("SUP00.CLM"), df::Kind::nnclm, c0,
          testsupport::rawseries(c1 - c0 + 1, 3, [&](int32_t d, int k) { return lake.in.met(0, c0 + d, k); }));
    }

    ASSERT_EQ(lake.run(), 0) << c.option;
    EXPECT_TRUE(lake.log.texts().empty()) << c.option;

    // STOOTL: 92 days; soil 2 + 3, groundwater 4 x 2, surface 0.5, snow 0.25.
    const std::string stootl = readfile(lake.file("STOOTL1950.INT"));
    ASSERT_EQ(stootl.size(), 92u * 26u) << c.option;
    EXPECT_EQ(stootl.substr(0, 26), std::string("\x01\x00\x06\x00\xde\x07"
                                                "\x00\x00\xa0\x40\x00\x00\x00\x41\x00\x00\x00\x3f"
                                                "\x00\x00\x80\x3e\x00\x00\x5c\x41",
                                                26));
    const auto sto = lake.stootl();
    EXPECT_EQ(sto[91].date.day, 31);
    EXPECT_EQ(sto[91].date.month, 8);
    EXPECT_EQ(sto[91].total, 13.75f);

    // DLYTBL: the forecast's first and last day, then one record a day (mm).
    yf::DlytblHeader h;
    const auto dly = lake.dlytbl(h);
    EXPECT_EQ(readfile(lake.file("DLYTBL1950.INT")).substr(8, 16), std::string(16, '\0'));
    EXPECT_EQ(h.firstday, 735691);  // 1 June 2014
    EXPECT_EQ(h.lastday, 735782);   // 31 August 2014
    ASSERT_EQ(dly.size(), 92u);
    const float nbs = c.precip + 1.0f - 0.5f;
    for (std::size_t k : {0u, 45u, 91u}) {
      expectday(dly[k], -4.0f, 8.0f, 10.0f, c.precip * 10.0f, 5.0f, nbs * 10.0f,
                c.option + " day " + std::to_string(k));
    }

    // NBSOTL: the same net basin supply in cm.
    const auto nbsotl = lake.nbsotl();
    ASSERT_EQ(nbsotl.size(), 92u);
    EXPECT_FLOAT_EQ(nbsotl.front(), nbs);
    EXPECT_FLOAT_EQ(nbsotl.back(), nbs);

    EXPECT_EQ(readfile(lake.file("FCSTBL1950.INT")),
              c.fcstbl[0] + "\r\n" + c.fcstbl[1] + "\r\n" + c.fcstbl[2] + "\r\n");

    // Record 2 of BSNNM alone changed; the year's evaporation output is used up.
    std::string expected = bsnnm;
    expected.replace(12, 12, "  2 10" + c.option + " \n");
    EXPECT_EQ(readfile(lake.file("BSNNM")), expected);
    EXPECT_FALSE(fs::exists(lake.file("ZSEV1950.INT")));
    EXPECT_FALSE(fs::exists(lake.file("ERROR.INT")));
    EXPECT_TRUE(lake.openfiles().empty());

    // The same year again: refused, nothing changes.
    const std::string fcstbl = readfile(lake.file("FCSTBL1950.INT"));
    EXPECT_EQ(lake.run(), 1);
    EXPECT_EQ(lake.log.texts(),
              (std::vector<std::string>{"LUMPOUT1: Invalid sequencing of forecast programs.", traceback}));
    EXPECT_EQ(readfile(lake.file("FCSTBL1950.INT")), fcstbl);
    EXPECT_EQ(readfile(lake.file("BSNNM")), expected);
  }
}

TEST(Kelvad2Lumpout1, AForecastFromThe15thCompletesItsFirstMonthWithTheObservedDays) {
  // Forecast 15 June to 31 August 2014; LENGTH 2 counts July and August, and
  // June is added. June: 14 observed days (runoff 3, land precipitation 0.4
  // or lake precipitation 0.6, evaporation 0.25 cm) and 16 forecast days
  // (runoff 1, precipitation 0.2 or 0.3, evaporation 0.5 cm).
  struct Case {
    std::string option;
    std::vector<std::string> fcstbl;
    std::vector<float> areas = {};
  } cases[] = {
      {"BASN",
       {"  580.00   88.00  115.00  553.00      6/2014", "  310.00   62.00  155.00  217.00      7/2014",
        "  310.00   62.00  155.00  217.00      8/2014"}},
      {"LAKE",
       {"  580.00  132.00  115.00  597.00      6/2014", "  310.00   93.00  155.00  248.00      7/2014",
        "  310.00   93.00  155.00  248.00      8/2014"}},
      // A lake of 1 m2 weighs too little: no observed lake precipitation.
      {"LAKE",
       {"  580.00   48.00  115.00  513.00      6/2014", "  310.00   93.00  155.00  248.00      7/2014",
        "  310.00   93.00  155.00  248.00      8/2014"},
       {4.105e10f, 4.105e10f, 1.0f}},
  };
  for (const auto& c : cases) {
    Inputs in;
    in.option = c.option;
    in.fcststart = {15, 6, 2014};
    in.length = 2;
    in.areas = c.areas;
    Lake lake(in);
    ASSERT_EQ(lake.run(), 0) << c.option << ": " << testing::PrintToString(lake.log.texts());
    EXPECT_EQ(lake.fcstbl(), c.fcstbl) << c.option;

    // The daily files hold the forecast days only.
    yf::DlytblHeader h;
    const auto dly = lake.dlytbl(h);
    EXPECT_EQ(h.firstday, 735705);  // 15 June 2014
    ASSERT_EQ(dly.size(), 78u);
    EXPECT_FLOAT_EQ(dly[0].runoff, 10.0f);
    EXPECT_EQ(lake.stootl().front().date.day, 15);
    EXPECT_EQ(lake.nbsotl().size(), 78u);
    EXPECT_EQ(lake.descriptor(), 10);
  }

  // The table check: LENGTH 3 would start the table in June, before the
  // forecast start.
  Inputs in;
  in.fcststart = {15, 6, 2014};
  in.length = 3;
  Lake lake(in);
  EXPECT_EQ(lake.run(), 1);
  EXPECT_EQ(lake.log.texts(),
            (std::vector<std::string>{"LUMPOUT1: Internal error which should never happen!", traceback}));
}

TEST(Kelvad2Lumpout1, AMissingValueMakesTheDaysNetBasinSupplyMissingAndLeavesTheMonthsTotals) {
  // Day 10 of the forecast (10 June 2014, scenario day 10 June 1950) loses
  // one value; June's totals keep the others.
  const int32_t day10 = 735700, scen10 = testsupport::seq({10, 6, 1950}), observedfrom = testsupport::seq({1, 1, 2014});
  struct Case {
    std::string name;
    std::string option;
    std::function<void(Inputs&)> change;
    float tmin, tmax, runoff, precip, evap, nbs;  // DLYTBL values of day 10
    std::string june;                             // FCSTBL's June line
  } cases[] = {
      {"evaporation -999.9", "BASN",
       [&](Inputs& in) { in.evap = [&](int32_t s) { return s == scen10 ? missing : 0.5f; }; }, -4.0f, 8.0f,
       10.0f, 2.0f, -9999.0f, -9999.0f, "  300.00   60.00  145.00  215.00      6/2014"},
      {"runoff with the SUM file's missing code", "BASN",
       [&](Inputs& in) {
         in.sum = [&](int32_t s, int c) {
           static const int16_t v[6] = {100, 200, 300, 400, 50, 25};
           return c == 0 && s == day10 ? int16_t{-999} : v[c];
         };
       },
       -4.0f, 8.0f, -9999.0f, 2.0f, 5.0f, -9999.0f, "  290.00   60.00  150.00  200.00      6/2014"},
      {"lake precipitation -9999", "LAKE",
       [&](Inputs& in) {
         in.met = [&](int32_t sub, int32_t s, int c) {
           return sub == 0 && c == 2 && s == scen10 ? int16_t{-9999} : constantmet(sub, s, c, observedfrom);
         };
       },
       -4.0f, 8.0f, 10.0f, -9999.0f, 5.0f, -9999.0f, "  300.00   87.00  150.00  237.00      6/2014"},
      {"no land subbasin with precipitation", "BASN",
       [&](Inputs& in) {
         in.met = [&](int32_t sub, int32_t s, int c) {
           return sub > 0 && c == 2 && s == scen10 ? int16_t{-9999} : constantmet(sub, s, c, observedfrom);
         };
       },
       -4.0f, 8.0f, 10.0f, -999.99f, 5.0f, -9999.0f, "  300.00   58.00  150.00  208.00      6/2014"},
      // Subbasin 2 is dry (0 mm) while subbasin 1 has its 2 mm: the dry half
      // of the land counts, 1 mm.
      {"a dry land subbasin", "BASN",
       [&](Inputs& in) {
         in.met = [&](int32_t sub, int32_t s, int c) {
           return sub == 2 && c == 2 && s == scen10 ? int16_t{0} : constantmet(sub, s, c, observedfrom);
         };
       },
       -4.0f, 8.0f, 10.0f, 1.0f, 5.0f, 6.0f, "  300.00   59.00  150.00  209.00      6/2014"},
      // Subbasin 2 is warmer (-2 and 10 deg C); without its maximum on day 10
      // subbasin 1 leaves both averages of that day.
      {"a land subbasin without its maximum temperature", "BASN",
       [&](Inputs& in) {
         in.met = [&](int32_t sub, int32_t s, int c) {
           if (sub == 1 && c == 1 && s == scen10) return int16_t{-9999};
           if (sub == 2 && c < 2) return c == 0 ? int16_t{-200} : int16_t{1000};
           return constantmet(sub, s, c, observedfrom);
         };
       },
       -2.0f, 10.0f, 10.0f, 2.0f, 5.0f, 7.0f, "  300.00   60.00  150.00  210.00      6/2014"},
  };
  for (const auto& c : cases) {
    Inputs in;
    in.option = c.option;
    c.change(in);
    Lake lake(in);
    ASSERT_EQ(lake.run(), 0) << c.name << ": " << testing::PrintToString(lake.log.texts());
    yf::DlytblHeader h;
    const auto dly = lake.dlytbl(h);
    ASSERT_EQ(dly.size(), 92u);
    expectday(dly[9], c.tmin, c.tmax, c.runoff, c.precip, c.evap, c.nbs, c.name);
    EXPECT_FLOAT_EQ(lake.nbsotl()[9], c.nbs == -9999.0f ? missing : c.nbs / 10.0f) << c.name;
    EXPECT_FLOAT_EQ(lake.nbsotl()[8], c.option == "LAKE" ? 0.8f : 0.7f) << c.name;
    EXPECT_EQ(lake.fcstbl().at(0), c.june) << c.name;
  }
}

TEST(Kelvad2Lumpout1, ALakeWithMoreThanThirtySubbasinsWeighsEveryOne) {
  // 35 land subbasins of 1.0E9 m2 each (area ratio 3.5E10 / 8.21E10); in
  // subbasin i the scenario precipitation is 0.1 i mm, the observed one
  // 0.2 i mm, the temperatures -0.1 i and 0.2 i deg C: the means over the
  // subbasins are 1.8 mm, 3.6 mm, -1.8 and 3.6 deg C.
  Inputs in;
  in.n = 35;
  in.areas.assign(35, 1.0e9f);
  in.areas.push_back(lakearea);
  in.fcststart = {15, 6, 2014};
  in.length = 2;
  const int32_t observedfrom = testsupport::seq({1, 1, 2014});
  in.met = [observedfrom](int32_t sub, int32_t s, int c) {
    if (c == 0) return static_cast<int16_t>(-10 * sub);
    if (c == 1) return static_cast<int16_t>(20 * sub);
    return static_cast<int16_t>((s >= observedfrom ? 20 : 10) * sub);
  };
  Lake lake(in);
  ASSERT_EQ(lake.run(), 0) << testing::PrintToString(lake.log.texts());
  yf::DlytblHeader h;
  const auto dly = lake.dlytbl(h);
  ASSERT_EQ(dly.size(), 78u);
  const double ratio = 3.5e10 / 8.21e10;
  EXPECT_NEAR(dly[0].mintemp, -1.8, 1e-5);
  EXPECT_NEAR(dly[0].maxtemp, 3.6, 1e-5);
  EXPECT_NEAR(dly[0].precip, 1.8, 1e-5);
  EXPECT_NEAR(dly[0].runoff, 10.0 * ratio, 1e-5);
  // June: runoff (14 x 3 + 16 x 1) x ratio = 24.726 cm; precipitation
  // 14 x 0.36 + 16 x 0.18 = 7.92 cm; evaporation 11.5 cm.
  EXPECT_EQ(lake.fcstbl().at(0), "  247.26   79.20  115.00  211.46      6/2014");
}

TEST(Kelvad2Lumpout1, AForecastLongerThan1200DaysFillsEveryTable) {
  // Four years of forecast (1461 days, 48 months) over scenario years 1950-1953.
  Inputs in;
  in.n = 1;
  in.fcststart = {1, 1, 2014};
  in.fcstend = {31, 12, 2017};
  in.length = 48;
  Lake lake(in);
  ASSERT_EQ(lake.run(), 0) << testing::PrintToString(lake.log.texts());
  yf::DlytblHeader h;
  const auto dly = lake.dlytbl(h);
  EXPECT_EQ(h.firstday, 735540);  // 1 January 2014
  EXPECT_EQ(h.lastday, 737000);   // 31 December 2017
  ASSERT_EQ(dly.size(), 1461u);
  EXPECT_FLOAT_EQ(dly.back().nbs, 7.0f);
  const auto nbs = lake.nbsotl();
  ASSERT_EQ(nbs.size(), 1461u);
  EXPECT_FLOAT_EQ(nbs[1300], 0.7f);
  const auto lines = lake.fcstbl();
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(lines[11], "  310.00   62.00  155.00  217.00     12/2014");
  EXPECT_EQ(lines[12], "  310.00   62.00  155.00  217.00      1/2015");
  EXPECT_EQ(lines[25], "  290.00   58.00  145.00  203.00      2/2016");
  EXPECT_EQ(lines[47], "  310.00   62.00  155.00  217.00     12/2017");
}

TEST(Kelvad2Lumpout1, RefusalsComeInTheirOrderWithTheStepsMessages) {
  struct Case {
    std::string name;
    std::function<void(Inputs&)> inputs;  // before the files are written
    std::function<void(Lake&)> files;     // after
    std::vector<std::string> messages;    // before the traceback line; "@" is the lake directory
    bool outputs = false;                 // STOOTL and DLYTBL were begun
  };
  auto none = [](Inputs&) {};
  auto nofiles = [](Lake&) {};
  auto fromthe15th = [](Inputs& in) {
    in.fcststart = {15, 6, 2014};
    in.length = 2;
  };
  const Case cases[] = {
      {"DATEFILE.INT missing comes first",
       [](Inputs& in) { in.descriptor = 10; },
       [](Lake& l) { fs::remove(l.file("DATEFILE.INT")); },
       {"LUMPOUT1: Error opening file @DATEFILE.INT"}},
      {"DATEFILE.INT of two lines",
       none,
       [](Lake& l) { writefile(l.file("DATEFILE.INT"), "   1\r\n   6\r\n"); },
       {"LUMPOUT1: Error reading file @DATEFILE.INT"}},
      {"descriptor 10 before the option",
       [](Inputs& in) {
         in.descriptor = 10;
         in.option = "Lake";
       },
       nofiles,
       {"LUMPOUT1: Invalid sequencing of forecast programs."}},
      {"descriptor 8",
       [](Inputs& in) { in.descriptor = 8; },
       nofiles,
       {"LUMPOUT1: Invalid sequencing of forecast programs."}},
      {"option in lower case",
       [](Inputs& in) { in.option = "Lake"; },
       nofiles,
       {"LUMPOUT1: Unknown specification for computation of lake precipitation.",
        "          Place \"BASN\" or \"LAKE\" in file BSNNM and rerun."}},
      {"LENGTH missing",
       none,
       [](Lake& l) { fs::remove(l.file("LENGTH.SUP")); },
       {"LUMPOUT1: Error opening file @LENGTH.SUP"}},
      {"LENGTH 1201",
       [](Inputs& in) { in.length = 1201; },
       nofiles,
       {"LUMPOUT1: Forecast period length exceeds program limits."}},
      {"36527 forecast days",
       [](Inputs& in) {
         in.fcstend = {3, 6, 2114};
       },
       nofiles,
       {"LUMPOUT1: Forecast period length exceeds program limits."}},
      {"LENGTH 1200 passes the limit but not the table check",
       [](Inputs& in) { in.length = 1200; },
       nofiles,
       {"LUMPOUT1: Internal error which should never happen!"}},
      {"AREA missing",
       none,
       [](Lake& l) { fs::remove(l.file("AREA.SUP")); },
       {"LUMPOUT1: Error opening file @AREA.SUP"}},
      {"AREA shorter than the subbasins",
       [](Inputs& in) { in.areas = {1.0e10f}; },
       nofiles,
       {"LUMPOUT1: Error reading file @AREA.SUP"}},
      {"Champlain",
       [](Inputs& in) { in.lakename = "CHAMPLAIN"; },
       [](Lake& l) {
         testsupport::writelengthfile(l.file("LENGTH.CHA"), 3);
         l.writeareas("CHA");
       },
       {"LUMPOUT1: Incorrect basin name in BSNNM."}},
      {"Huron with Georgian Bay",
       [](Inputs& in) { in.lakename = "HGB"; },
       [](Lake& l) {
         testsupport::writelengthfile(l.file("LENGTH.HGB"), 3);
         l.writeareas("HGB");
       },
       {"LUMPOUT1: Incorrect basin name in BSNNM."}},
      {"lake name in mixed case",
       [](Inputs& in) { in.lakename = "Superior"; },
       nofiles,
       {"LUMPOUT1: Incorrect basin name in BSNNM."}},
      {"a land subbasin without its provisional file",
       none,
       [](Lake& l) { fs::remove(l.file("SUP01.PRV")); },
       {"Error opening file @SUP01.PRV", "[traceback] : ReadMetLakeSub", "[traceback] : ReadMet3",
        "[traceback] : ReadLandPrecip..."}},
      {"AREA without the lake line",
       [](Inputs& in) {
         in.fcststart = {15, 6, 2014};
         in.length = 2;
         in.areas = {4.105e10f, 4.105e10f};
       },
       nofiles,
       {"LUMPOUT1: Error reading file @AREA.SUP", "[traceback] : GetHPrecip...",
        "[traceback] : HLandPrc..."}},
      {"lake precipitation before SUP00.CLM begins",
       [](Inputs& in) { in.option = "LAKE"; },
       [](Lake& l) {
         testsupport::writeintfile(l.file("SUP00.CLM"), df::Kind::nnclm, l.scenstart() + 1,
                                   std::vector<int16_t>(3 * 200, 100));
       },
       {"LUMPOUT1: Error reading file @SUP00.CLM"}},
      {"lake precipitation beyond SUP00.CLM",
       [](Inputs& in) { in.option = "LAKE"; },
       [](Lake& l) {
         testsupport::writeintfile(l.file("SUP00.CLM"), df::Kind::nnclm, l.scenstart() - 3,
                                   std::vector<int16_t>(3 * 50, 100));
       },
       {"LUMPOUT1: Error reading file @SUP00.CLM"}},
      {"SUPALL.SUM missing",
       none,
       [](Lake& l) { fs::remove(l.file("SUPALL.SUM")); },
       {"LUMPOUT1: Error opening file @SUPALL.SUM"}},
      {"no observed evaporation",
       fromthe15th,
       [](Lake& l) { fs::remove(l.file("ZSEVAP.SUP")); },
       {"ReadEvpChoose : Unable to find ZSEVAP-format file.", "Option 1 = @SUP", "Option 2 = @ZSEVAP.SUP",
        "[traceback] : ReadEvpChoose", "[traceback] : HistEvp..."}},
      {"an observed day before SUPALL.SUM begins",
       fromthe15th,
       [](Lake& l) { l.writesum(l.fcstfirst() - 10, l.fcstlast()); },
       {"LUMPOUT1: Error reading file @SUPALL.SUM"}},
      {"ZSEV missing",
       none,
       [](Lake& l) { fs::remove(l.file("ZSEV1950.INT")); },
       {"LUMPOUT1: Error opening file @ZSEV1950.INT"}},
      {"scenario before the evaporation output",
       none,
       [](Lake& l) { l.writezsev(l.scenstart() + 1, l.scenlast() + 5); },
       {"LUMPOUT1: The historic meteorologic scenario selected begins or",
        "          ends on a date outside the period available for",
        "          historic evaporation and groundwater flux."}},
      {"scenario beyond the evaporation output",
       none,
       [](Lake& l) { l.writezsev(l.scenstart(), l.scenlast() - 1); },
       {"LUMPOUT1: The historic meteorologic scenario selected begins or",
        "          ends on a date outside the period available for",
        "          historic evaporation and groundwater flux."}},
      {"a forecast day before SUPALL.SUM begins",
       none,
       [](Lake& l) { l.writesum(l.fcstfirst() + 1, l.fcstlast()); },
       {"LUMPOUT1: Error reading file @SUPALL.SUM"},
       true},
      {"a forecast day beyond SUPALL.SUM",
       none,
       [](Lake& l) { l.writesum(l.fcstfirst(), l.fcstlast() - 2); },
       {"LUMPOUT1: Error reading file @SUPALL.SUM"},
       true},
      {"NBSOTL cannot be created",
       none,
       [](Lake& l) { fs::create_directory(l.file("NBSOTL1950.INT")); },
       {"LUMPOUT1: Error opening file @NBSOTL1950.INT"},
       true},
      {"FCSTBL cannot be created",
       none,
       [](Lake& l) { fs::create_directory(l.file("FCSTBL1950.INT")); },
       {"LUMPOUT1: Error opening file @FCSTBL1950.INT"},
       true},
  };
  for (const auto& c : cases) {
    Inputs in;
    c.inputs(in);
    Lake lake(in);
    c.files(lake);
    const std::string bsnnm = readfile(lake.file("BSNNM"));
    EXPECT_EQ(lake.run(), 1) << c.name;
    std::vector<std::string> expected = lake.expand(c.messages);
    expected.push_back(traceback);
    EXPECT_EQ(lake.log.texts(), expected) << c.name;
    EXPECT_EQ(readfile(lake.file("ERROR.INT")), " This ERROR.INT file created by Tarv forecast package\r\n")
        << c.name;
    EXPECT_EQ(readfile(lake.file("BSNNM")), bsnnm) << c.name;
    EXPECT_TRUE(fs::exists(lake.file("ZSEV1950.INT")) || c.name == "ZSEV missing") << c.name;
    EXPECT_EQ(fs::exists(lake.file("STOOTL1950.INT")), c.outputs) << c.name;
    EXPECT_EQ(fs::exists(lake.file("DLYTBL1950.INT")), c.outputs) << c.name;
    EXPECT_TRUE(lake.openfiles().empty()) << c.name;
  }
}

TEST(Kelvad2Lumpout1, DaysAreWrittenUpToTheFirstRecordThatCannotBeRead) {
  Lake lake;
  // SUPALL.SUM ends two days early: 90 of the 92 days are written.
  lake.writesum(lake.fcstfirst(), lake.fcstlast() - 2);
  EXPECT_EQ(lake.run(), 1);
  EXPECT_EQ(lake.stootl().size(), 90u);
  yf::DlytblHeader h;
  EXPECT_EQ(lake.dlytbl(h).size(), 90u);
  EXPECT_EQ(h.lastday, 735782);

  // ZSEV shorter than its header says: the day's storages are written, its
  // daily table record is not.
  Lake other;
  testsupport::writeevapfile(other.file("ZSEV1950.INT"), other.scenstart(), std::vector<float>(50 * 16, 0.5f),
                             other.scenlast());
  EXPECT_EQ(other.run(), 1);
  EXPECT_EQ(other.log.texts(), other.expand({"LUMPOUT1: Error reading file @ZSEV1950.INT", traceback}));
  EXPECT_EQ(other.stootl().size(), 51u);
  EXPECT_EQ(other.dlytbl(h).size(), 50u);
}

TEST(Kelvad2Lumpout1, AFailedYearKeepsItsEvaporationOutputAndRunsAgain) {
  Lake lake;
  fs::create_directory(lake.file("FCSTBL1950.INT"));
  ASSERT_EQ(lake.run(), 1);
  EXPECT_EQ(lake.nbsotl().size(), 92u);  // written before the failure
  EXPECT_TRUE(fs::exists(lake.file("ZSEV1950.INT")));
  EXPECT_EQ(lake.descriptor(), 9);

  fs::remove(lake.file("FCSTBL1950.INT"));
  ASSERT_EQ(lake.run(), 0) << testing::PrintToString(lake.log.texts());
  EXPECT_EQ(lake.fcstbl().size(), 3u);
  EXPECT_EQ(lake.descriptor(), 10);
  EXPECT_FALSE(fs::exists(lake.file("ZSEV1950.INT")));
}

TEST(Kelvad2RunoffPass, EveryScenarioYearThroughTheExportedInterface) {
  // Both passes over two scenario years, the forecast from 15 March to
  // 14 June 2015: the chain harness plays the workbench and the outside
  // models (runoff (100 + yy) / 100 cm a day, evaporation yy * 1000 + day
  // + 0.5 cm, land precipitation 2 mm, three equal land subbasins).
  WindowLog log;
  testsupport::EntryPoints entries;
  entries.datename = &datename_;
  entries.elmpout1 = &elmpout1_;
  entries.lumpout1 = &lumpout1_;
  testsupport::ChainSpec spec;
  spec.years = {1950, 1951};
  spec.fcststart = {15, 3, 2015};
  spec.plotstart = {1, 1, 2015};
  spec.fcstmonths = 3;
  spec.numsubbasins = 3;
  spec.precipoption = "BASN";
  spec.handle = log.handle();
  testsupport::Chain chain(spec, entries);
  chain.writerunoffinputs();

  ASSERT_TRUE(chain.run()) << chain.stopped() << ": " << testing::PrintToString(log.texts());
  std::vector<std::string> years;
  for (const auto& c : chain.calls()) {
    if (c.step == "lumpout1_") years.push_back(c.year);
  }
  ASSERT_EQ(years.size(), 2u);
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{"Processing year " + years[0], "Processing year " + years[1]}));

  for (int32_t year : {1950, 1951}) {
    SCOPED_TRACE(year);
    const std::string tag = std::to_string(year);
    const float yy = static_cast<float>(year % 100);
    EXPECT_FALSE(fs::exists(chain.file("ZSEV" + tag + ".INT")));
    EXPECT_TRUE(fs::exists(chain.file("ESTOTL" + tag + ".INT")));

    const std::string sto = readfile(chain.file("STOOTL" + tag + ".INT"));
    ASSERT_EQ(sto.size(), 92u * 26u);
    const auto s1 = yf::StootlRecord::decode(reinterpret_cast<const unsigned char*>(sto.data()));
    EXPECT_EQ(s1.date.day * 100 + s1.date.month, 1503);
    EXPECT_FLOAT_EQ(s1.soil, (200 + yy) / 100 + (300 + yy) / 100);
    EXPECT_FLOAT_EQ(s1.groundwater, (400 + yy) / 100);

    const std::string dly = readfile(chain.file("DLYTBL" + tag + ".INT"));
    ASSERT_EQ(dly.size(), 93u * 24u);
    const auto d1 = yf::DlytblRecord::decode(reinterpret_cast<const unsigned char*>(dly.data()) + 24);
    EXPECT_FLOAT_EQ(d1.mintemp, -4.0f);
    EXPECT_FLOAT_EQ(d1.maxtemp, 8.0f);
    EXPECT_NEAR(d1.runoff, (100 + yy) / 10, 1e-4);
    EXPECT_FLOAT_EQ(d1.precip, 2.0f);
    EXPECT_FLOAT_EQ(d1.evap, (yy * 1000 + 0.5f) * 10);
    EXPECT_NEAR(d1.nbs, (0.2 + (100 + yy) / 100 - (yy * 1000 + 0.5)) * 10, 0.1);
    EXPECT_EQ(fs::file_size(chain.file("NBSOTL" + tag + ".INT")), 92u * 4u);

    // March (from the observed days on), April, May and June.
    const auto lines = testsupport::readlines(chain.file("FCSTBL" + tag + ".INT"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(37), " 3/2015");
    EXPECT_EQ(lines[3].substr(37), " 6/2015");
  }
  int32_t descriptor = 0;
  ASSERT_TRUE(testsupport::readdescriptor(chain.file("BSNNM"), descriptor));
  EXPECT_EQ(descriptor, 10);
  EXPECT_FALSE(fs::exists(chain.file("ERROR.INT")));
  EXPECT_TRUE(chain.openfiles().empty());
}
