// The evaporation pass of one lake through the exported interface, with the
// chain harness playing the workbench and the outside forecast chain:
// DATENAME.LIS, datename_, the evaporation model's ZSEV<yyyy>.INT and
// descriptor 8, elmpout1_, for every scenario year.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "basin/datafiles.h"
#include "basin/fileio.h"
#include "basin/vorneutil.h"
#include "basin/yearfiles.h"
#include "kelvad2.h"
#include "testsupport/chain.h"
#include "windowlog.h"

namespace fs = std::filesystem;
using basin::yearfiles::EstotlRecord;
using testsupport::Chain;
using testsupport::ChainSpec;
using testsupport::readfile;

namespace {

testsupport::EntryPoints evapentries() {
  testsupport::EntryPoints e;
  e.datename = &datename_;
  e.elmpout1 = &elmpout1_;
  return e;
}

ChainSpec passspec(int32_t handle) {
  ChainSpec s;
  s.years = {1950, 1951, 1952};
  s.fcststart = {1, 6, 2020};
  s.fcstmonths = 12;
  s.handle = handle;
  return s;
}

// The years in the order the steps of one name ran.
std::vector<std::string> yearsof(const Chain& chain, const std::string& step) {
  std::vector<std::string> years;
  for (const auto& c : chain.calls()) {
    if (c.step == step) years.push_back(c.year);
  }
  return years;
}

// ESTOTL<yyyy>.INT against ZSEV<yyyy>.INT, record by record: forecast day d
// carries the forecast date and, bit for bit, the sixteen values of the
// scenario day S + d - 1.
void checkestotl(const Chain& chain, int32_t year) {
  SCOPED_TRACE(year);
  const std::string tag = Chain::tag(year);
  const std::string zsev = readfile(chain.file("ZSEV" + tag + ".INT"));
  const std::string estotl = readfile(chain.file("ESTOTL" + tag + ".INT"));
  const int32_t n = chain.fcstdays();
  ASSERT_EQ(estotl.size(), static_cast<std::size_t>(n) * EstotlRecord::length);
  const int32_t z0 = basin::getle<int32_t>(zsev.data(), 0);
  const int32_t s = chain.scenariostart(year);
  for (int32_t d = 1; d <= n; ++d) {
    const std::size_t out = static_cast<std::size_t>(d - 1) * EstotlRecord::length;
    const std::size_t in = static_cast<std::size_t>(d + (s - z0 + 1) - 1) * 64;
    int32_t day = 0, month = 0, yr = 0;
    vorneutil::sequencedate(day, month, yr, chain.fcstfirst() + d - 1);
    const auto r = EstotlRecord::decode(reinterpret_cast<const unsigned char*>(estotl.data()) + out);
    ASSERT_EQ(r.date.day * 1000000 + r.date.month * 10000 + r.date.year, day * 1000000 + month * 10000 + yr)
        << "record " << d;
    ASSERT_EQ(estotl.compare(out + 6, 64, zsev, in, 64), 0) << "record " << d;
  }
  // One record by hand: 31 May 2021 is day 365 of the forecast.
  const auto last = EstotlRecord::decode(reinterpret_cast<const unsigned char*>(estotl.data()) + 364 * 70);
  EXPECT_EQ(last.date.day * 100 + last.date.month, 3105);
  EXPECT_EQ(last.values[1], static_cast<float>((year % 100) * 1000 + 364) + 1.0f);
}

}  // namespace

TEST(Kelvad2EvaporationPass, EveryScenarioYearThroughTheExportedInterface) {
  WindowLog log;
  Chain chain(passspec(log.handle()), evapentries());

  // DATENAME.LIS as the workbench writes it: the bare names in directory order.
  ASSERT_EQ(chain.writedatenamelis('1'), 3u);
  std::vector<std::string> listed = testsupport::readlines(chain.file("DATENAME.LIS"));
  EXPECT_EQ(listed, chain.yearfiles('1'));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"DAT11950.INT", "DAT11951.INT", "DAT11952.INT"}));

  ASSERT_TRUE(chain.evaporationpass()) << chain.stopped();
  // Per year: the list, datename_, the model run, elmpout1_; each year once.
  ASSERT_EQ(chain.calls().size(), 12u);
  for (std::size_t k = 0; k < chain.calls().size(); ++k) {
    static const char* order[] = {"DATENAME.LIS", "datename_", "xevapout_", "elmpout1_"};
    EXPECT_EQ(chain.calls()[k].step, order[k % 4]);
    EXPECT_EQ(chain.calls()[k].status, 0);
  }
  const std::vector<std::string> staged = yearsof(chain, "elmpout1_");
  EXPECT_EQ(std::set<std::string>(staged.begin(), staged.end()), (std::set<std::string>{"1950", "1951", "1952"}));
  EXPECT_TRUE(log.texts().empty());
  EXPECT_TRUE(chain.yearfiles('1').empty());
  EXPECT_EQ(chain.yearfiles('2').size(), 3u);
  for (int32_t year : {1950, 1951, 1952}) checkestotl(chain, year);
  int32_t descriptor = 0;
  ASSERT_TRUE(testsupport::readdescriptor(chain.file("EBSNNM"), descriptor));
  EXPECT_EQ(descriptor, 10);
  EXPECT_FALSE(fs::exists(chain.file("ERROR.INT")));
  EXPECT_TRUE(chain.openfiles().empty());

  // The runoff pass stages the DAT2 copies; the workbench takes each year
  // from DATENAME.LIS, and "Processing year" arrives in the same order.
  ASSERT_TRUE(chain.runoffpass()) << chain.stopped();
  std::vector<std::string> expected;
  for (const auto& y : yearsof(chain, "lumpstor_")) expected.push_back("Processing year " + y);
  EXPECT_EQ(log.texts(), expected);
  EXPECT_EQ(expected.size(), 3u);
  EXPECT_TRUE(chain.yearfiles('2').empty());
  ASSERT_TRUE(testsupport::readdescriptor(chain.file("BSNNM"), descriptor));
  EXPECT_EQ(descriptor, 9);
  EXPECT_EQ(readfile(chain.file("BSNNM")).substr(96, 12), readfile(chain.file("BSNNM")).substr(48, 12));
}

// A failing year ends the pass: status 1, its messages and then the
// traceback line in the window, ERROR.INT, no open file; the years before it
// keep their outlook, the year files after it stay for a new run.
TEST(Kelvad2EvaporationPass, AFailingYearStopsThePass) {
  struct Case {
    std::string name;
    std::string step;  // the step that fails
    std::vector<std::string> texts;
  } cases[] = {
      {"year file of four lines", "datename_", {"DATENAME: Error reading file @DAT11951.INT", "[traceback] : DO_DateName..."}},
      {"model output one day short", "elmpout1_",
       {"ELMPOUT1: The historic meteorologic scenario selected", "          for the forecast begins or ends outside",
        "          the available period.", "[traceback] : DO_ELMP1..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowLog log;
    Chain chain(passspec(log.handle()), evapentries());
    const std::string dir = chain.lakedir().string() + "/";
    if (c.step == "datename_") {
      testsupport::writefile(chain.file("DAT11951.INT"), "   1\r\n   6\r\n1951\r\n   1\r\n");
    } else {
      Chain::Step* model = Chain::find(chain.evapyear, "xevapout_");
      ASSERT_NE(model, nullptr);
      model->run = [&chain] {
        const int32_t status = chain.evaporationrun();
        if (chain.outlookyear() == "1951") {
          const int32_t s = chain.scenariostart(1951);
          chain.writezsev(1951, s, s + chain.fcstdays() - 2);
        }
        return status;
      };
    }

    EXPECT_FALSE(chain.evaporationpass());
    ASSERT_FALSE(chain.calls().empty());
    EXPECT_EQ(chain.calls().back().step, c.step);
    EXPECT_EQ(chain.calls().back().status, 1);
    EXPECT_EQ(chain.stopped(), c.step + " returned status 1");
    std::vector<std::string> texts = c.texts;
    for (auto& t : texts) {
      const auto at = t.find('@');
      if (at != std::string::npos) t.replace(at, 1, dir);
    }
    EXPECT_EQ(log.texts(), texts);
    EXPECT_TRUE(fs::exists(chain.file("ERROR.INT")));
    EXPECT_TRUE(chain.openfiles().empty());
    EXPECT_FALSE(fs::exists(chain.file("ESTOTL1951.INT")));

    // The years finished before 1951 are complete; 1951 and those after it
    // keep their DAT1 files.
    const std::vector<std::string> done = yearsof(chain, "elmpout1_");
    std::set<std::string> left;
    for (const auto& f : chain.yearfiles('1')) left.insert(f.substr(4, 4));
    for (const std::string y : {"1950", "1951", "1952"}) {
      const bool finished = std::count(done.begin(), done.end(), y) == 1 && y != "1951";
      EXPECT_EQ(fs::exists(chain.file("ESTOTL" + y + ".INT")), finished) << y;
      EXPECT_EQ(left.count(y) == 1, !finished && (y == "1951" ? c.step == "datename_" : true)) << y;
    }
    int32_t descriptor = 0;
    ASSERT_TRUE(testsupport::readdescriptor(chain.file("EBSNNM"), descriptor));
    EXPECT_EQ(descriptor, c.step == "elmpout1_" ? 8 : (done.empty() ? 0 : 10));
  }
}
