// One lake of a demo tree through the two stand-ins and Kelvad2 in the
// order of the workbench's forecast thread, from the model updates to the
// outlook tables; then the tables of sandor_ against those of the program
// sandor on the same tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "basin/datafiles.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "demo/demotree.h"
#include "kelvad1.h"
#include "kelvad2.h"
#include "kelvad3.h"
#include "testsupport/lakefiles.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"
#include "testsupport/windowlog.h"

namespace fs = std::filesystem;
using testsupport::readfile;
using testsupport::readlines;

namespace {

// The forecast thread's calls for one lake, the lake directory current.
class Thread {
 public:
  Thread(fs::path dir, std::string bsn) : dir_(std::move(dir)), bsn_(std::move(bsn)) {}

  // Every call and its status, in order.
  std::vector<std::pair<std::string, int32_t>> calls;
  testsupport::WindowLog log{5151};

  // Each call gets a fresh status of -1 and the log's handle. The call is recorded with the status
  // it left, and the result is true only for 0.
  bool step(const std::string& name, const std::function<void(int32_t*, int32_t*, const char*, int32_t)>& f) {
    int32_t status = -1, handle = log.handle();
    // The lake name goes with its length, so no terminating NUL is relied on.
    f(&status, &handle, bsn_.data(), static_cast<int32_t>(bsn_.size()));
    calls.emplace_back(name, status);
    return status == 0;
  }

  std::vector<std::string> yearfiles(char pass) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      // A year file has exactly 12 characters, for example "DAT1" followed by four more characters
      // and ".INT". The order follows the directory iteration, which is unspecified.
      if (n.size() == 12 && n.starts_with(std::string("DAT") + pass) && n.ends_with(".INT")) names.push_back(n);
    }
    return names;
  }

  // This is one scenario year of a pass. The while loops in newsimulationruns repeat it until no
  // year file of the pass is left, so each round must remove or rename at least one.
  bool floop(char pass) {
    testsupport::writecrlf(dir_ / "DATENAME.LIS", yearfiles(pass));
    if (!step("datename_", datename_)) return false;
    // cpffsrom_ gets mode 0 in the first pass and 1 in the second.
    int32_t mode = pass == '1' ? 0 : 1;
    if (!step("cpffsrom_", [&](int32_t* s, int32_t* h, const char* l, int32_t n) { cpffsrom_(&mode, s, h, l, n); })) {
      return false;
    }
    if (pass == '1') return step("xevapout_", xevapout_) && step("elmpout1_", elmpout1_);
    // The year tag is read from characters 17 to 20 of the first DATENAME.LIS line and chooses
    // runovek's pf. Any tag other than CLM or PRV gives 2.
    const std::string year = readlines(dir_ / "DATENAME.LIS").at(0).substr(17, 4);
    if (!runovek(year)) return false;
    // Record 9 of BSNNM := record 5, descriptor 8.
    std::string b = readfile(dir_ / "BSNNM");
    // At 12 bytes a record, record 5 starts at 4*12 = 48 and record 9 at 8*12 = 96.
    b.replace(96, 12, b.substr(48, 12));
    testsupport::writefile(dir_ / "BSNNM", b);
    if (!testsupport::writedescriptor(dir_ / "BSNNM", 8)) return false;
    int32_t pf = 2, sub = 1;
    return step("tarv_to_ovek_",
                [&](int32_t* s, int32_t* h, const char* l, int32_t n) { tarv_to_ovek_(s, h, &pf, &sub, l, n); }) &&
           step("extractsubflw_", extractsubflw_) && step("lumpstor_", lumpstor_) && step("lumpout1_", lumpout1_);
  }

  bool runovek(const std::string& yrstr) {
    // The tag chooses pf: "CLM" gives -9, "PRV" gives 1, and anything else gives 2. bc and ds
    // start at 0 and are filled in by tarv_arrsizes_.
    int32_t pf = yrstr == "CLM" ? -9 : yrstr == "PRV" ? 1 : 2, one = 1, bc = 0, ds = 0;
    if (!step("tarv_arrsizes_", [&](int32_t* s, int32_t* h, const char* l, int32_t n) {
          tarv_arrsizes_(s, h, &pf, &one, &bc, &ds, l, n);
        })) {
      return false;
    }
    // The arrays are sized from what tarv_arrsizes_ reported: bc entries for ibcd and the five
    // store arrays, and ds for the three met and six output arrays.
    std::vector<int32_t> ibcd(static_cast<std::size_t>(bc));
    std::vector<std::vector<float>> a(5, std::vector<float>(static_cast<std::size_t>(bc)));
    std::vector<std::vector<int16_t>> met(3, std::vector<int16_t>(static_cast<std::size_t>(ds)));
    std::vector<std::vector<float>> o(6, std::vector<float>(static_cast<std::size_t>(ds)));
    float kcons = 0, lt[6] = {};
    // Every subbasin of the lake is run in turn, from 1 to its count in fcstutil::numsubbasins.
    const int32_t subs = fcstutil::numsubbasins[static_cast<std::size_t>(fcstutil::getlakenumber(bsn_))];
    for (int32_t sub = 1; sub <= subs; ++sub) {
      int32_t handle = log.handle(), status = -1;
      tarv_readdata_(&status, &handle, &pf, &sub, &bc, &ds, ibcd.data(), a[0].data(), a[1].data(), a[2].data(),
                     a[3].data(), a[4].data(), met[0].data(), met[1].data(), met[2].data(), bsn_.data(), 3);
      // The per-subbasin calls are not recorded in calls. A failure returns with the last entry
      // still naming the step before runovek.
      if (status != 0) return false;
      tarv_to_ovek_(&status, &handle, &pf, &sub, bsn_.data(), 3);
      if (status != 0) return false;
      ovek_guts_(&status, &handle, &kcons, &bc, &ds, ibcd.data(), a[0].data(), a[1].data(), a[2].data(), a[3].data(),
                 a[4].data(), met[0].data(), met[1].data(), met[2].data(), o[0].data(), o[1].data(), o[2].data(),
                 o[3].data(), o[4].data(), o[5].data(), &lt[0], &lt[1], &lt[2], &lt[3], &lt[4], &lt[5]);
      if (status != 0) return false;
      writeovekarraystotarv_(&status, &handle, &pf, &sub, &ds, o[0].data(), o[1].data(), o[2].data(), o[3].data(),
                             o[4].data(), o[5].data(), bsn_.data(), 3);
      if (status != 0) return false;
    }
    // A single entry, tagged with the year, stands for the whole run once every subbasin
    // succeeded.
    calls.emplace_back("ovek " + yrstr, 0);
    return true;
  }

  // Whether the evaporation history was rebuilt, and the runoff model's
  // runs (their year tags).
  bool rebuilt = false;

  // This gives the day number of the date in header record k. It returns -1 when the file cannot
  // be opened, the record cannot be read or the date is not valid, so "< f" comparisons then treat
  // the date as earlier.
  int32_t headerdate(const char* file, int64_t k) const {
    basin::File f;
    basin::calendar::Dmy d;
    if (!f.open(dir_ / file, basin::OpenMode::read, basin::basinheader::reclen) ||
        !basin::basinheader::readdate(f, k, d)) {
      return -1;
    }
    return basin::calendar::daynumber(d).value_or(-1);
  }
  void setheaderdate(int64_t k, int32_t seq) const {
    // An ASSERT in a helper only returns from the helper. The calling test carries on after a
    // failed patch.
    ASSERT_TRUE(basin::basinheader::patchrecord(dir_ / "BSNNM", k,
                                                basin::basinheader::composedate(*basin::calendar::dateof(seq))));
  }
  // first and last are left unchanged when the file or its header cannot be read.
  bool filedays(const std::string& name, basin::datafiles::Kind kind, int32_t& first, int32_t& last) const {
    basin::File f;
    basin::datafiles::Header h;
    if (!f.open(dir_ / name, basin::OpenMode::read, basin::datafiles::reclen(kind)) ||
        !basin::datafiles::readheader(f, kind, h)) {
      return false;
    }
    first = h.first;
    last = h.last;
    return true;
  }

  // The evaporation model's history files against the base date.
  bool checkevapfiles() {
    namespace df = basin::datafiles;
    const int32_t base = headerdate("EBSNNM", basin::basinheader::basedate);
    int32_t f = 0, l = 0;
    // ZSEVAP must start no later than the day before the base date and end exactly on it. With
    // base 1000, first <= 999 and last == 999 are needed.
    bool rebuild = !filedays("ZSEVAP." + bsn_, df::Kind::zsevap, f, l) || base - 1 < f || base - 1 != l;
    // ZSEVAPPR only has to cover the day before the base date: first <= 999 <= last.
    rebuild = !filedays("ZSEVAPPR." + bsn_, df::Kind::zsevappr, f, l) || base - 1 < f || base - 1 > l || rebuild;
    if (!rebuild) return true;
    rebuilt = true;
    // The history is rebuilt in two xevapout_ calls. The first runs with descriptor -9 and both
    // history files removed, the second with descriptor 4.
    basin::basinheader::patchdescriptor(dir_ / "EBSNNM", -9);
    fs::remove(dir_ / ("ZSEVAP." + bsn_));
    fs::remove(dir_ / ("ZSEVAPPR." + bsn_));
    if (!step("xevapout_", xevapout_)) return false;
    basin::basinheader::patchdescriptor(dir_ / "EBSNNM", 4);
    return step("xevapout_", xevapout_);
  }

  // The model runs brought up to the forecast start.
  bool updatemodelruns() {
    namespace df = basin::datafiles;
    namespace bh = basin::basinheader;
    int32_t clm = 0, sum = 0, l = 0;
    if (!filedays(bsn_ + "01.CLM", df::Kind::nnclm, clm, l) || !filedays(bsn_ + "01.SUM", df::Kind::sum, sum, l)) {
      return false;
    }
    // The climate run is redone when the CLM file starts before the SUM file, or when
    // Force_Ovek.TXT is present.
    if (clm < sum || fs::exists(dir_ / "Force_Ovek.TXT")) {
      if (!runovek("CLM")) return false;
    }
    const int32_t f = headerdate("BSNNM", bh::fcststart);
    int32_t pf = 1, one = 1;
    const auto tarvtoovek = [&](int32_t* s, int32_t* h, const char* lk, int32_t n) {
      tarv_to_ovek_(s, h, &pf, &one, lk, n);
    };
    // When the date in record newmet is before the forecast start, the provisional run is made.
    // newmet is then set to the start and the descriptor to 5 before tarv_to_ovek_ and
    // extractsubflw_ run.
    if (headerdate("BSNNM", bh::newmet) < f) {
      if (!runovek("PRV")) return false;
      setheaderdate(bh::newmet, f);
      bh::patchdescriptor(dir_ / "BSNNM", 5);
      fs::remove(dir_ / "SUBFLOW_PRV.TXT");
      if (!step("tarv_to_ovek_", tarvtoovek) || !step("extractsubflw_", extractsubflw_)) return false;
    }
    // The same check is made for record newlump, which is set only after lumpstor_ succeeded.
    if (headerdate("BSNNM", bh::newlump) < f) {
      if (!step("tarv_to_ovek_", tarvtoovek) || !step("lumpstor_", lumpstor_)) return false;
      setheaderdate(bh::newlump, f);
    }
    int32_t zero = 0;
    // Every update ends with cpffuopm_ (first argument 0) and xevapout_, whether or not a run
    // above was due.
    return step("cpffuopm_", [&](int32_t* s, int32_t* h, const char* lk, int32_t n) { cpffuopm_(&zero, s, h, lk, n); }) &&
           step("xevapout_", xevapout_);
  }

  // The lake's run after its SIMULATE file (the forecast start in BSNNM
  // record 5 as the tree has it): the model updates, the scenario passes,
  // the statistics and the outlook tables.
  bool run() {
    if (!checkevapfiles() || !updatemodelruns()) return false;
    // Status 2 from newfrcst_ is not a failure. The simulation passes are skipped and the outlook
    // tables are still made.
    if (!step("newfrcst_", newfrcst_)) {
      if (calls.back().second != 2) return false;
    } else if (!newsimulationruns()) {
      return false;
    }
    return outlooks();
  }

  bool newsimulationruns() {
    for (const auto& e : fs::directory_iterator(dir_)) {
      // Every .INT file in the lake directory is removed before frcst_ starts the passes.
      if (e.path().extension() == ".INT") fs::remove(e.path());
    }
    // The model runs are brought up to the forecast start again after frcst_.
    if (!step("frcst_", frcst_) || !updatemodelruns()) return false;
    while (!yearfiles('1').empty()) {
      if (!floop('1')) return false;
    }
    if (!step("ecsqfpos_", ecsqfpos_) || !step("elmpout2_", elmpout2_)) return false;
    while (!yearfiles('2').empty()) {
      if (!floop('2')) return false;
    }
    return step("csqfposr_", csqfposr_) && step("lumpout2_", lumpout2_);
  }

  bool outlooks() {
    // Each pair gives phistdat_ a code and a value count.
    const int32_t intervals[5][2] = {{5, 5}, {4, 60}, {3, 240}, {2, 260}, {1, 1825}};
    for (const auto& iv : intervals) {
      int32_t code = iv[0], nvals = iv[1];
      if (!step("phistdat_", [&](int32_t* s, int32_t* h, const char* l, int32_t n) {
            phistdat_(s, h, &code, &nvals, l, n);
          })) {
        return false;
      }
    }
    for (const char* word : {"YEAR", "MONTH", "QTRMONTH", "WEEK", "DAY"}) {
      const std::string options = std::string(word) + "|  |  |" + bsn_;
      // The lake arguments step passes are ignored. sandor_ gets the option text, which lives
      // until the end of this loop iteration, after the call.
      if (!step("sandor_", [&](int32_t* s, int32_t* h, const char*, int32_t) {
            sandor_(s, h, options.data(), static_cast<int32_t>(options.size()));
          })) {
        return false;
      }
    }
    return true;
  }

 private:
  fs::path dir_;
  std::string bsn_;
};

demo::Settings smalltree() {
  demo::Settings s;
  s.lakes = {"SUP"};
  // Four scenario years give four rounds of each pass, which the first test counts.
  s.numyears = 4;
  s.fcstmonths = 12;
  s.historystart = 2010;
  return s;
}

// Sandor started from dir by its short name, as a user does; its exit code.
int runsandor(const fs::path& dir, const char* interval) {
  return testsupport::runprogram("sandor", {interval, "QUIET"}, dir, "/dev/null", {.argzero = "sandor"});
}

const std::vector<std::string> tables{"OTLKYEAR", "OTLKMNTH", "OTLKQMON", "OTLKWKLY", "OTLKDALY"};

}  // namespace

TEST(StandinChain, OneLakeInTheWorkbenchsOrderLeavesTheOutlookTables) {
  testsupport::TempDir tmp;
  const fs::path top = tmp / "t";
  demo::generate(top, smalltree());
  const fs::path lake = top / "SUP";
  fs::current_path(lake);

  Thread thread(lake, "SUP");
  // New provisional data since the last runs: the runoff model's provisional
  // run and the storages' combination are due.
  namespace bh = basin::basinheader;
  // Moving newmet and newlump 30 days before the forecast start makes both the provisional run and
  // the storage combination due in updatemodelruns.
  const int32_t f0 = thread.headerdate("BSNNM", bh::fcststart);
  thread.setheaderdate(bh::newmet, f0 - 30);
  thread.setheaderdate(bh::newlump, f0 - 30);
  ASSERT_TRUE(thread.run()) << testing::PrintToString(thread.calls) << testing::PrintToString(thread.log.texts());
  // The test leaves the lake directory before checking it.
  fs::current_path(tmp.path());
  EXPECT_FALSE(thread.rebuilt);  // the demo's evaporation history ends the day before its base date
  EXPECT_EQ(thread.headerdate("BSNNM", bh::newmet), f0);
  int32_t first = 0, last = 0;
  ASSERT_TRUE(thread.filedays("SUP01.SUM", basin::datafiles::Kind::sum, first, last));
  EXPECT_EQ(last, f0 - 1);
  // SUBFLOW_PRV.TXT has one line per day from the base date up to the day before the forecast
  // start.
  EXPECT_EQ(readlines(lake / "SUBFLOW_PRV.TXT").size(),
            static_cast<std::size_t>(f0 - thread.headerdate("BSNNM", bh::basedate)));

  // The calls of the passes: four scenario years each.
  const auto count = [&](const std::string& name) {
    return std::count_if(thread.calls.begin(), thread.calls.end(), [&](const auto& c) { return c.first == name; });
  };
  EXPECT_EQ(count("elmpout1_"), 4);
  EXPECT_EQ(count("lumpout1_"), 4);
  EXPECT_EQ(count("sandor_"), 5);
  // Both chains ended: descriptor 0, the scenario files consumed.
  int32_t d = -1;
  ASSERT_TRUE(testsupport::readdescriptor(lake / "BSNNM", d));
  EXPECT_EQ(d, 0);
  ASSERT_TRUE(testsupport::readdescriptor(lake / "EBSNNM", d));
  EXPECT_EQ(d, 0);
  for (const auto& e : fs::directory_iterator(lake)) {
    const std::string n = e.path().filename().string();
    EXPECT_FALSE(n.starts_with("DAT1") || n.starts_with("DAT2") || n.starts_with("ZSEV2")) << n;
  }
  for (const auto& name : tables) {
    ASSERT_TRUE(fs::exists(lake / (name + ".PRN"))) << name;
    EXPECT_EQ(demo::checktable(lake / (name + ".PRN")), std::vector<std::string>{}) << name;
  }
  for (const char* name : {"HISTYEAR.PRN", "HISTMNTH.PRN", "HISTQMON.PRN", "HISTWKLY.PRN", "HISTDALY.PRN"}) {
    EXPECT_TRUE(fs::exists(lake / name)) << name;
  }
  EXPECT_EQ(readlines(lake / "HISTYEAR.PRN").size(), 6u);
  EXPECT_EQ(readlines(lake / "HISTDALY.PRN").size(), 1826u);
  EXPECT_FALSE(fs::exists(lake / "ERROR.INT"));

  // The program sandor on the same tree writes the same bytes.
  fs::create_directory(tmp / "lib");
  // The tables sandor_ wrote, .PRN and .INT alike, are moved aside so the program writes its own
  // in the lake directory.
  for (const auto& name : tables) {
    for (const char* ext : {".PRN", ".INT"}) fs::rename(lake / (name + ext), tmp / "lib" / (name + ext));
  }
  for (const char* interval : {"YEAR", "MONTH", "QTRMONTH", "WEEK", "DAY"}) {
    ASSERT_EQ(runsandor(lake, interval), 0) << interval;
  }
  for (const auto& name : tables) {
    for (const char* ext : {".PRN", ".INT"}) {
      // The tables must match byte for byte.
      EXPECT_EQ(readfile(tmp / "lib" / (name + ext)), readfile(lake / (name + ext))) << name << ext;
    }
  }
}

TEST(StandinChain, AStandinFailureStopsTheLakeWhereTheCallerSeesIt) {
  testsupport::TempDir tmp;
  const fs::path top = tmp / "t";
  demo::generate(top, smalltree());
  const fs::path lake = top / "SUP";
  // lumpstor_ is told to fail with status 3, and the whole run must stop there.
  testsupport::writefile(lake / "STANDIN.CFG", "FAIL=lumpstor_:3\r\n");
  fs::current_path(lake);
  Thread thread(lake, "SUP");
  EXPECT_FALSE(thread.run());
  fs::current_path(tmp.path());
  ASSERT_FALSE(thread.calls.empty());
  // step recorded the configured status, and run returned false at once.
  EXPECT_EQ(thread.calls.back(), (std::pair<std::string, int32_t>{"lumpstor_", 3}));
  EXPECT_EQ(thread.log.texts().back(), "LUMPSTOR: failure requested by STANDIN.CFG");
  // The evaporation chain ran through; the runoff chain stopped before lumpout1_.
  EXPECT_TRUE(fs::exists(lake / "ESTOTLKS.INT"));
  EXPECT_FALSE(fs::exists(lake / "STOOTLKS.INT"));
}

TEST(StandinChain, ARebuiltEvaporationHistoryStillCarriesTheScenarioYears) {
  testsupport::TempDir tmp;
  const fs::path top = tmp / "t";
  demo::generate(top, smalltree());
  const fs::path lake = top / "SUP";
  // A base date two days later: the history no longer ends the day before it.
  namespace bh = basin::basinheader;
  Thread thread(lake, "SUP");
  // Moving the base date two days later breaks the check: with the old base B, ZSEVAP ends on B-1,
  // but the new base needs it to end on B+1.
  const int32_t base = thread.headerdate("EBSNNM", bh::basedate) + 2;
  ASSERT_TRUE(bh::patchrecord(lake / "EBSNNM", bh::basedate, bh::composedate(*basin::calendar::dateof(base))));
  int32_t histfirst = 0, last = 0;
  // The history's first day is read before the run, for comparison with the rebuilt ZSEVAP.
  ASSERT_TRUE(thread.filedays("SUPMD.CLM", basin::datafiles::Kind::mdclm, histfirst, last));
  fs::current_path(lake);
  ASSERT_TRUE(thread.run()) << testing::PrintToString(thread.calls) << testing::PrintToString(thread.log.texts());
  fs::current_path(tmp.path());
  EXPECT_TRUE(thread.rebuilt);
  int32_t first = 0;
  ASSERT_TRUE(thread.filedays("ZSEVAP.SUP", basin::datafiles::Kind::zsevap, first, last));
  EXPECT_EQ(first, histfirst);
  // The rebuilt history runs from the history's first day to the day before the new base date.
  EXPECT_EQ(last, base - 1);
  ASSERT_TRUE(thread.filedays("ZSEVAPPR.SUP", basin::datafiles::Kind::zsevappr, first, last));
  // From the day before the base date, or the plot start when earlier.
  EXPECT_EQ(first, std::min(base - 1, thread.headerdate("EBSNNM", bh::plotstart)));
  // ZSEVAPPR ends on the day before the forecast start in BSNNM.
  EXPECT_EQ(last, thread.headerdate("BSNNM", bh::fcststart) - 1);
  for (const auto& name : tables) {
    EXPECT_EQ(demo::checktable(lake / (name + ".PRN")), std::vector<std::string>{}) << name;
  }
}
