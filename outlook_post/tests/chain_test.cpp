// The whole forecast chain of one lake through the exported interface, in
// the workbench's order: the evaporation pass (per scenario year DATENAME.LIS,
// datename_, cpffsrom_ mode 0, the evaporation model, elmpout1_; then
// ecsqfpos_ and elmpout2_), then the runoff pass (per year DATENAME.LIS,
// datename_, cpffsrom_ mode 1, the runoff model and the lumping steps,
// lumpout1_; then csqfposr_ and lumpout2_). The chain harness plays the
// workbench and the outside models.
//
// The values are chosen so that every output can be worked out by hand, for
// scenario years 1950, 1951, 1952 (yy = 50, 51, 52) and a forecast of four
// months from 1 June or 15 June 2020, plot start 1 May 2020:
//   evaporation model: value c (0..15) is c + 0.5 + yy / 100 on every day,
//     in the provisional output (ZSEVAPPR, ZSEVAP) c + 0.5;
//   runoff model (<lake>ALL.SUM): stored value c (0..5) is (c + 1) * 100 + yy
//     on the forecast days and (c + 1) * 100 before the forecast start;
//   two land subbasins of half the lake's area each (area ratio 1), lake
//     precipitation 3 mm a day (option LAKE), temperatures -4 and 8 deg C;
//   quantile tables: daily 10 q + level, monthly 10 month + level (RUNQUANT)
//     and 100 month + level (NBSQUANT).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "basin/yearfiles.h"
#include "kelvad2.h"
#include "testsupport/chain.h"
#include "testsupport/kelvad2entries.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "windowlog.h"

namespace fs = std::filesystem;
namespace yf = basin::yearfiles;
using testsupport::Chain;
using testsupport::ChainSpec;
using testsupport::Dmy;
using testsupport::readfile;
using testsupport::readlines;
using testsupport::crlf;

namespace {

const std::vector<int32_t> scenarioyears{1950, 1951, 1952};

float evapvalue(int32_t year, int32_t /*day*/, int c) {
  return static_cast<float>(c) + 0.5f + static_cast<float>(year % 100) / 100.0f;
}

ChainSpec chainspec(int32_t startday, int32_t handle) {
  ChainSpec s;
  s.years = scenarioyears;
  s.fcststart = {startday, 6, 2020};
  s.fcstmonths = 4;
  s.plotstart = {1, 5, 2020};
  s.numsubbasins = 2;
  s.precipoption = "LAKE";
  s.evapvalue = evapvalue;
  const int32_t f0 = [&] {
    int32_t seq = 0;
    vorneutil::datesequence(startday, 6, 2020, seq);
    return seq;
  }();
  s.sumvalue = [f0](int32_t year, int32_t seq, int c) {
    return static_cast<int16_t>((c + 1) * 100 + (seq < f0 ? 0 : year % 100));
  };
  s.handle = handle;
  return s;
}

int32_t descriptorof(const fs::path& p) {
  int32_t d = -99;
  testsupport::readdescriptor(p, d);
  return d;
}

// The files of the lake directory whose names match prefix????.INT.
std::vector<std::string> yearfilesnamed(const Chain& chain, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(chain.lakedir())) {
    const std::string n = e.path().filename().string();
    if (n.size() == prefix.size() + 8 && n.rfind(prefix, 0) == 0 && n.substr(n.size() - 4) == ".INT") {
      names.push_back(n);
    }
  }
  return names;
}

// One day line of the storage summaries, "(I5, I3, I5, 5F13.4)".
std::string storageline(const Dmy& d, const std::vector<double>& v) {
  static const basin::ff::Format f("(I5, I3, I5, 5F13.4)");
  return f.write(d.day, d.month, d.year, v[0], v[1], v[2], v[3], v[4]);
}

// One day line of the evaporation summaries, "(2I3, I5, 6F8.4)".
std::string evapline(const Dmy& d, double base) {
  static const basin::ff::Format f("(2I3, I5, 6F8.4)");
  return f.write(d.day, d.month, d.year, base, base + 1, base + 2, base + 3, base + 4, base + 5);
}

Dmy dateof(int32_t seq) {
  Dmy d;
  vorneutil::sequencedate(d.day, d.month, d.year, seq);
  return d;
}

// What the forecast from the 1st and the one from the 15th differ in.
struct StartCase {
  int32_t startday;
  // FCSTBL<yyyy>.INT of 1950, 1951 and 1952, without the month labels.
  std::vector<std::vector<std::string>> fcstbl;
  std::vector<std::string> mfcsttbl;
};

const std::string placeholders = " -999.00 -999.00 -999.00 -999.00";

const StartCase fromthe1st{
    1,
    {{"  450.00   90.00  300.00  240.00", "  465.00   93.00  310.00  248.00", "  465.00   93.00  310.00  248.00",
      "  450.00   90.00  300.00  240.00"},
     {"  453.00   90.00  303.00  240.00", "  468.10   93.00  313.10  248.00", "  468.10   93.00  313.10  248.00",
      "  453.00   90.00  303.00  240.00"},
     {"  456.00   90.00  306.00  240.00", "  471.20   93.00  316.20  248.00", "  471.20   93.00  316.20  248.00",
      "  456.00   90.00  306.00  240.00"}},
    {"June       2020  453.00  650.00  240.00 6050.00" + placeholders + "   90.00  303.00",
     "July       2020  468.10  750.00  248.00 7050.00" + placeholders + "   93.00  313.10",
     "August     2020  468.10  850.00  248.00 8050.00" + placeholders + "   93.00  313.10",
     "September  2020  453.00  950.00  240.00 9050.00" + placeholders + "   90.00  303.00"}};

// June from the 15th: 14 observed days (runoff 1 cm, lake precipitation
// 0.3 cm, evaporation 0.5 cm a day) and 16 forecast days; October ends on
// the 14th. MFCSTTBL.INT shows June to September: its first row holds June
// and takes June's quantiles.
const StartCase fromthe15th{
    15,
    {{"  380.00   90.00  230.00  240.00", "  465.00   93.00  310.00  248.00", "  465.00   93.00  310.00  248.00",
      "  450.00   90.00  300.00  240.00", "  210.00   42.00  140.00  112.00"},
     {"  381.60   90.00  231.60  240.00", "  468.10   93.00  313.10  248.00", "  468.10   93.00  313.10  248.00",
      "  453.00   90.00  303.00  240.00", "  211.40   42.00  141.40  112.00"},
     {"  383.20   90.00  233.20  240.00", "  471.20   93.00  316.20  248.00", "  471.20   93.00  316.20  248.00",
      "  456.00   90.00  306.00  240.00", "  212.80   42.00  142.80  112.00"}},
    {"June       2020  381.60  650.00  240.00 6050.00" + placeholders + "   90.00  231.60",
     "July       2020  468.10  750.00  248.00 7050.00" + placeholders + "   93.00  313.10",
     "August     2020  468.10  850.00  248.00 8050.00" + placeholders + "   93.00  313.10",
     "September  2020  453.00  950.00  240.00 9050.00" + placeholders + "   90.00  303.00"}};

// The per-year outputs of one scenario year.
void checkyear(const Chain& chain, const StartCase& c, int32_t year, std::size_t index) {
  SCOPED_TRACE(year);
  const std::string tag = Chain::tag(year);
  const float yy = static_cast<float>(year % 100);
  const int32_t n = chain.fcstdays();
  const Dmy f0 = dateof(chain.fcstfirst());

  // ESTOTL: forecast dates, the scenario year's values.
  const std::string estotl = readfile(chain.file("ESTOTL" + tag + ".INT"));
  ASSERT_EQ(estotl.size(), static_cast<std::size_t>(n) * yf::EstotlRecord::length);
  const auto* eb = reinterpret_cast<const unsigned char*>(estotl.data());
  for (int32_t d : {0, n - 1}) {
    const auto r = yf::EstotlRecord::decode(eb + static_cast<std::size_t>(d) * yf::EstotlRecord::length);
    const Dmy day = dateof(chain.fcstfirst() + d);
    EXPECT_EQ(r.date.day * 10000 + r.date.month * 100 + r.date.year % 100,
              day.day * 10000 + day.month * 100 + day.year % 100);
    for (int q : {0, 5, 15}) EXPECT_EQ(r.values[static_cast<std::size_t>(q)], evapvalue(year, 0, q)) << q;
  }

  // STOOTL: the forecast days' storages of the year's runoff summary.
  const std::string stootl = readfile(chain.file("STOOTL" + tag + ".INT"));
  ASSERT_EQ(stootl.size(), static_cast<std::size_t>(n) * yf::StootlRecord::length);
  const auto s1 = yf::StootlRecord::decode(reinterpret_cast<const unsigned char*>(stootl.data()));
  EXPECT_EQ(s1.date.day * 100 + s1.date.month, f0.day * 100 + 6);
  EXPECT_FLOAT_EQ(s1.soil, (200 + yy) / 100 + (300 + yy) / 100);
  EXPECT_FLOAT_EQ(s1.groundwater, (400 + yy) / 100);
  EXPECT_FLOAT_EQ(s1.surface, (500 + yy) / 100);
  EXPECT_FLOAT_EQ(s1.snow, (600 + yy) / 100);

  // DLYTBL (mm): runoff (100 + yy) / 100 cm, lake precipitation 0.3 cm,
  // evaporation 0.5 + yy / 100 cm.
  const std::string dly = readfile(chain.file("DLYTBL" + tag + ".INT"));
  ASSERT_EQ(dly.size(), static_cast<std::size_t>(n + 1) * yf::DlytblRecord::length);
  const auto* db = reinterpret_cast<const unsigned char*>(dly.data());
  const auto h = yf::DlytblHeader::decode(db);
  EXPECT_EQ(h.firstday, chain.fcstfirst());
  EXPECT_EQ(h.lastday, chain.fcstlast());
  const auto d1 = yf::DlytblRecord::decode(db + yf::DlytblRecord::length);
  const float nbs = 0.3f + (100 + yy) / 100 - (0.5f + yy / 100);
  EXPECT_FLOAT_EQ(d1.mintemp, -4.0f);
  EXPECT_FLOAT_EQ(d1.maxtemp, 8.0f);
  EXPECT_FLOAT_EQ(d1.runoff, (100 + yy) / 10);
  EXPECT_FLOAT_EQ(d1.precip, 3.0f);
  EXPECT_FLOAT_EQ(d1.evap, (0.5f + yy / 100) * 10);
  EXPECT_NEAR(d1.nbs, nbs * 10, 1e-4);

  const std::string nbsotl = readfile(chain.file("NBSOTL" + tag + ".INT"));
  ASSERT_EQ(nbsotl.size(), static_cast<std::size_t>(n) * 4);
  EXPECT_NEAR(basin::getle<float>(nbsotl.data(), 4 * static_cast<std::size_t>(n - 1)), nbs, 1e-6);

  // FCSTBL: the month totals (mm) from the forecast start's month on.
  const std::vector<std::string> lines = readlines(chain.file("FCSTBL" + tag + ".INT"));
  const std::vector<std::string>& want = c.fcstbl[index];
  ASSERT_EQ(lines.size(), want.size());
  for (std::size_t m = 0; m < lines.size(); ++m) {
    static const basin::ff::Format label("(5X, I2, '/', I4)");
    EXPECT_EQ(lines[m], want[m] + label.write(static_cast<int32_t>(6 + m), 2020)) << m;
  }
}

void checksummaries(const Chain& chain, const StartCase& c) {
  const int32_t n = chain.fcstdays();
  const int32_t p = chain.fcstfirst() - (c.startday == 1 ? 31 : 45);  // 1 May 2020
  const int32_t lead = chain.fcstfirst() - p;
  static const basin::ff::Format i5("(I5)");

  // The quantile outlooks: one record a day from the plot start through the
  // forecast end, levels 2, 5 and 8 of each quantity.
  for (const auto& [name, nq] : {std::pair<std::string, int>{"STOQUANT.INT", 5}, {"ESTOQUAN.INT", 6}}) {
    SCOPED_TRACE(name);
    const std::string bytes = readfile(chain.file(name));
    const std::size_t reclen = 12 * static_cast<std::size_t>(nq);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(lead + n) * reclen);
    for (std::size_t at : {std::size_t{0}, bytes.size() - reclen}) {
      for (int q = 0; q < nq; ++q) {
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(basin::getle<float>(bytes.data(), at + 4 * static_cast<std::size_t>(3 * q + k)),
                    static_cast<float>(10 * (q + 1) + 2 + 3 * k));
        }
      }
    }
  }

  // ESMULSTO: the provisional output of the lead-in days, as stored.
  const std::vector<std::string> esmulsto = readlines(chain.file("ESMULSTO.INT"));
  ASSERT_EQ(esmulsto.size(), static_cast<std::size_t>(2 + lead));
  EXPECT_EQ(esmulsto[0], i5.write(n));
  EXPECT_EQ(esmulsto[1], "  1  5 2020");
  EXPECT_EQ(esmulsto[2], "  1  5 2020  0.5000  1.5000  2.5000  3.5000  4.5000  5.5000");
  EXPECT_EQ(esmulsto.back(), evapline(dateof(chain.fcstfirst() - 1), 0.5));

  // ESTOTLKS: per forecast day the mean over the years, c + 1.01.
  const std::vector<std::string> estotlks = readlines(chain.file("ESTOTLKS.INT"));
  ASSERT_EQ(estotlks.size(), static_cast<std::size_t>(n));
  for (int32_t d : {0, 61, n - 1}) {
    EXPECT_EQ(estotlks[static_cast<std::size_t>(d)], evapline(dateof(chain.fcstfirst() + d), 1.01));
  }

  // SIMULSTO: the lead-in storages of the runoff summary (soil 2 + 3,
  // groundwater 4, surface 5, snow 6).
  const std::vector<std::string> simulsto = readlines(chain.file("SIMULSTO.INT"));
  ASSERT_EQ(simulsto.size(), static_cast<std::size_t>(2 + lead));
  EXPECT_EQ(simulsto[0], i5.write(n));
  EXPECT_EQ(simulsto[1], "    1  5 2020");
  EXPECT_EQ(simulsto[2], "    1  5 2020       5.0000       4.0000       5.0000       6.0000      20.0000");
  EXPECT_EQ(simulsto.back(), storageline(dateof(chain.fcstfirst() - 1), {5, 4, 5, 6, 20}));

  // STOOTLKS: the means over the years of yy = 50, 51, 52.
  const std::vector<std::string> stootlks = readlines(chain.file("STOOTLKS.INT"));
  ASSERT_EQ(stootlks.size(), static_cast<std::size_t>(n));
  for (int32_t d : {0, n - 1}) {
    EXPECT_EQ(stootlks[static_cast<std::size_t>(d)],
              storageline(dateof(chain.fcstfirst() + d), {6.02, 4.51, 5.51, 6.51, 22.55}));
  }

  EXPECT_EQ(readfile(chain.file("MFCSTTBL.INT")), crlf(c.mfcsttbl));
}

}  // namespace

TEST(Kelvad2Chain, TheWholeChainOfOneLakeFromThe1stAndFromThe15th) {
  for (const StartCase* c : {&fromthe1st, &fromthe15th}) {
    SCOPED_TRACE(c->startday);
    WindowLog log;
    Chain chain(chainspec(c->startday, log.handle()), testsupport::kelvad2entries());
    chain.writechaininputs();

    ASSERT_TRUE(chain.run()) << chain.stopped() << ": " << testing::PrintToString(log.texts());

    // The steps in the workbench's order, each once per scenario year, all
    // with status 0.
    std::vector<std::string> order;
    for (int k = 0; k < 3; ++k) {
      for (const char* s : {"DATENAME.LIS", "datename_", "cpffsrom_", "xevapout_", "elmpout1_"}) order.push_back(s);
    }
    order.push_back("ecsqfpos_");
    order.push_back("elmpout2_");
    for (int k = 0; k < 3; ++k) {
      for (const char* s : {"DATENAME.LIS", "datename_", "cpffsrom_", "ovek", "lumpstor_", "lumpout1_"}) {
        order.push_back(s);
      }
    }
    order.push_back("csqfposr_");
    order.push_back("lumpout2_");
    std::vector<std::string> ran;
    std::vector<std::string> runoffyears;
    for (const auto& call : chain.calls()) {
      ran.push_back(call.step);
      EXPECT_EQ(call.status, 0) << call.step;
      if (call.step == "lumpout1_") runoffyears.push_back(call.year);
    }
    EXPECT_EQ(ran, order);
    std::vector<std::string> sorted = runoffyears;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"1950", "1951", "1952"}));

    // The only messages: the runoff pass's years, in the order staged.
    std::vector<std::string> texts;
    for (const auto& y : runoffyears) texts.push_back("Processing year " + y);
    EXPECT_EQ(log.texts(), texts);

    // The staging files are used up, both chains are closed.
    EXPECT_TRUE(yearfilesnamed(chain, "DAT1").empty());
    EXPECT_TRUE(yearfilesnamed(chain, "DAT2").empty());
    EXPECT_TRUE(yearfilesnamed(chain, "ZSEV").empty());
    EXPECT_EQ(descriptorof(chain.file("EBSNNM")), 0);
    EXPECT_EQ(descriptorof(chain.file("BSNNM")), 0);
    EXPECT_EQ(readfile(chain.file("EBSNNM")).substr(12, 12), "     0     \n");
    EXPECT_EQ(readfile(chain.file("BSNNM")).substr(12, 12), "  2  0LAKE \n");
    EXPECT_FALSE(fs::exists(chain.file("ERROR.INT")));
    EXPECT_FALSE(fs::exists(chain.file("NEWPARAM.SUP")));
    EXPECT_TRUE(chain.openfiles().empty());

    // What the last staged year leaves: DATENAME.LIS and DATEFILE.INT name
    // the runoff pass's last year, EVPPARAM.SUP the evaporation pass's last.
    const std::string last = runoffyears.back();
    EXPECT_EQ(readfile(chain.file("DATENAME.LIS")), "FOR OUTLOOK YEAR " + last + ":\r\n");
    const std::vector<std::string> datefile = readlines(chain.file("DATEFILE.INT"));
    ASSERT_EQ(datefile.size(), 7u);
    EXPECT_EQ(datefile[0], c->startday == 1 ? "   1" : "  15");
    EXPECT_EQ(datefile[2], last);
    const std::vector<std::string> param = readlines(chain.file("EVPPARAM.SUP"));
    ASSERT_GE(param.size(), 16u);
    std::string evaplast;
    for (const auto& call : chain.calls()) {
      if (call.step == "elmpout1_") evaplast = call.year;
    }
    ASSERT_EQ(evaplast.size(), 4u);
    static const basin::ff::Format date("(2I3, I5)");
    const Dmy end = dateof(chain.scenariostart(std::stoi(evaplast)) + chain.fcstdays() - 1);
    EXPECT_EQ(param[14], date.write(c->startday, 6, std::stoi(evaplast)));
    EXPECT_EQ(param[15], date.write(end.day, end.month, end.year));

    for (std::size_t k = 0; k < scenarioyears.size(); ++k) checkyear(chain, *c, scenarioyears[k], k);
    checksummaries(chain, *c);
  }
}

// A symbolic link under a work file's name in the lake directory, planted
// after the lake's *.INT files were swept away, to a file of the user's
// outside it.
std::function<void(Chain&)> linkedworkfile(const std::string& name) {
  return [name](Chain& c) {
    const fs::path outside = c.lakedir().parent_path() / "OUTSIDE";
    testsupport::writefile(outside, "not the run's");
    fs::create_symlink(outside, c.file(name));
  };
}

// One failure per kind of step: the run stops at that step with status 1,
// its message and traceback line are the last window texts, ERROR.INT is
// written, no file is left open, and both basin header files (so both
// descriptors) are as they were before the step. A link planted under the
// name of a work file that a step writes is such a failure: the file
// cannot be opened, and the link's target stays as it was.
TEST(Kelvad2Chain, AFailingStepStopsTheLakesRunAndLeavesTheDescriptors) {
  struct Case {
    std::string step;
    std::function<void(Chain&)> inject;
    std::vector<std::string> texts;  // "@" stands for the lake directory
    int32_t evapdescriptor, runoffdescriptor;  // as the step found them
  };
  const Case cases[] = {
      {"datename_", linkedworkfile("DATEFILE.INT"),
       {"DATENAME: Error opening file @DATEFILE.INT", "[traceback] : DO_DateName..."}, -1, 5},
      {"datename_", linkedworkfile("DAT21951.INT"),
       {"DATENAME: Error opening file @DAT21951.INT", "[traceback] : DO_DateName..."}, -1, 5},
      {"elmpout1_", linkedworkfile("ESTOTL1951.INT"),
       {"ELMPOUT1: Error opening file @ESTOTL1951.INT", "[traceback] : DO_ELMP1..."}, 8, 5},
      {"lumpout1_", linkedworkfile("FCSTBL1951.INT"),
       {"LUMPOUT1: Error opening file @FCSTBL1951.INT", "[traceback] : DO_LMP1..."}, 0, 9},
      {"lumpout1_", linkedworkfile("NBSOTL1951.INT"),
       {"LUMPOUT1: Error opening file @NBSOTL1951.INT", "[traceback] : DO_LMP1..."}, 0, 9},
      {"lumpout1_", linkedworkfile("STOOTL1951.INT"),
       {"LUMPOUT1: Error opening file @STOOTL1951.INT", "[traceback] : DO_LMP1..."}, 0, 9},
      {"lumpout1_", linkedworkfile("DLYTBL1951.INT"),
       {"LUMPOUT1: Error opening file @DLYTBL1951.INT", "[traceback] : DO_LMP1..."}, 0, 9},
      {"lumpout2_", linkedworkfile("SIMULSTO.INT"),
       {"LUMPOUT2: Error opening file @SIMULSTO.INT", "[traceback] : DO_LMP2..."}, 0, 10},
      {"datename_",
       [](Chain& c) { testsupport::writefile(c.file("DAT11951.INT"), "   1\r\n   6\r\n1951\r\n   1\r\n"); },
       {"DATENAME: Error reading file @DAT11951.INT", "[traceback] : DO_DateName..."},
       -1, 5},
      {"cpffsrom_",
       [](Chain& c) { fs::remove(c.file("SUPMD.CLM")); },
       {"CPFFSROM: Error opening file @SUPMD.CLM", "[traceback] : DO_EVAP (CPFFSROM)...",
        "[traceback] : DO_CPFFSROM..."},
       0, 5},
      {"elmpout1_",
       [](Chain& c) {
         Chain::Step* model = Chain::find(c.evapyear, "xevapout_");
         model->run = [&c] {
           const int32_t status = c.evaporationrun();
           const int32_t s = c.scenariostart(1951);
           if (c.outlookyear() == "1951") c.writezsev(1951, s, s + c.fcstdays() - 2);
           return status;
         };
       },
       {"ELMPOUT1: The historic meteorologic scenario selected", "          for the forecast begins or ends outside",
        "          the available period.", "[traceback] : DO_ELMP1..."},
       8, 5},
      {"ecsqfpos_",
       [](Chain& c) { fs::remove(c.file("EVPQUANT.SUP")); },
       {"ECSQFPOS: Error opening file @EVPQUANT.SUP", "[traceback] : DO_ECSQ..."},
       10, 5},
      {"elmpout2_",
       [](Chain& c) { testsupport::writecrlf(c.file("YEARFILE.INT"), {"1950", "1951", "1952", "1953"}); },
       {"ELMPOUT2: Error opening file @ESTOTL1953.INT", "[traceback] : DO_ELMP2..."},
       10, 5},
      {"lumpout1_",
       [](Chain& c) { fs::remove(c.file("AREA.SUP")); },
       {"LUMPOUT1: Error opening file @AREA.SUP", "[traceback] : DO_LMP1..."},
       0, 9},
      {"csqfposr_",
       [](Chain& c) { fs::remove(c.file("STOQUANT.SUP")); },
       {"CSQFPOSR: Error opening file @STOQUANT.SUP", "[traceback] : DO_CSQF..."},
       0, 10},
      {"lumpout2_",
       [](Chain& c) {
         std::vector<std::string> lines = readlines(c.file("RUNQUANT.SUP"));
         lines.pop_back();
         testsupport::writecrlf(c.file("RUNQUANT.SUP"), lines);
       },
       {"LUMPOUT2: Error reading file @RUNQUANT.SUP", "[traceback] : DO_LMP2..."},
       0, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    WindowLog log;
    Chain chain(chainspec(15, log.handle()), testsupport::kelvad2entries());
    chain.writechaininputs();
    c.inject(chain);

    // Each call of the step first takes a copy of both header files and
    // clears the window log.
    std::string ebsnnm, bsnnm;
    for (auto* list : {&chain.evapyear, &chain.evapend, &chain.runoffyear, &chain.runoffend}) {
      if (Chain::Step* s = Chain::find(*list, c.step)) {
        s->run = [&, inner = s->run] {
          ebsnnm = readfile(chain.file("EBSNNM"));
          bsnnm = readfile(chain.file("BSNNM"));
          log.texts().clear();
          return inner();
        };
      }
    }

    EXPECT_FALSE(chain.run());
    ASSERT_FALSE(chain.calls().empty());
    EXPECT_EQ(chain.calls().back().step, c.step);
    EXPECT_EQ(chain.calls().back().status, 1);
    EXPECT_EQ(chain.stopped(), c.step + " returned status 1");
    std::vector<std::string> texts = c.texts;
    for (auto& t : texts) {
      const auto at = t.find('@');
      if (at != std::string::npos) t.replace(at, 1, chain.lakedir().string() + "/");
    }
    EXPECT_EQ(log.texts(), texts);
    EXPECT_EQ(readfile(chain.file("ERROR.INT")), " This ERROR.INT file created by Tarv forecast package\r\n");
    EXPECT_TRUE(chain.openfiles().empty());
    EXPECT_EQ(readfile(chain.file("EBSNNM")), ebsnnm);
    EXPECT_EQ(readfile(chain.file("BSNNM")), bsnnm);
    if (c.evapdescriptor >= 0) {
      EXPECT_EQ(descriptorof(chain.file("EBSNNM")), c.evapdescriptor);
    }
    EXPECT_EQ(descriptorof(chain.file("BSNNM")), c.runoffdescriptor);
    const fs::path outside = chain.lakedir().parent_path() / "OUTSIDE";
    if (fs::exists(outside)) {
      EXPECT_EQ(readfile(outside), "not the run's");
    }
  }
}
