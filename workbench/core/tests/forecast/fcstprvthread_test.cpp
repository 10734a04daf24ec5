// The forecast worker over recording fakes of Kelvad1, Kelvad2 and Kelvad3:
// the lake loop, the model updates, the run snapshots, the scenario-year
// passes and the runoff model's runs.
#include "tarv/forecast/fcstprvthread.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarv/config/cfgfile.h"
#include "tarv/forecast/simfile.h"
#include "testsupport/fcstlake.h"
#include "testsupport/lakefiles.h"
#include "testsupport/outlookfiles.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using testsupport::FcstLake;
using testsupport::readfile;
using testsupport::readlines;
using testsupport::writefile;
using Calls = std::vector<std::string>;

namespace {

// Returns what testsupport::readdescriptor stores for the file; if it stores nothing, the -999 it
// started with comes back, a value no case below expects. A relative path is read from the current
// directory, so the fakes see the lake directory the worker has moved into.
int32_t descriptor(const fs::path& p) {
  int32_t d = -999;
  testsupport::readdescriptor(p, d);
  return d;
}

// The three libraries, recording each call. The year files behave as the
// real chain leaves them: frcst makes DAT1 files, datename stages the first
// name of DATENAME.LIS (a DAT1 file becomes a DAT2 file, a DAT2 file goes)
// and writes "FOR OUTLOOK YEAR yyyy:". The runoff model's calls per
// subbasin go to subcalls.
class FakeLibs final : public tarv::Kelvad1Routines, public tarv::Kelvad2Routines, public tarv::Kelvad3Routines {
 public:
  // calls holds the worker's own sequence; subcalls holds the runoff model's per-subbasin calls:
  // tarv_readdata, ovek_guts and writeovekarraystotarv always go there, and tarv_to_ovek only when
  // it directly follows tarv_readdata.
  Calls calls, subcalls;
  // Keyed by the routine name, the first word of the recorded text, so "cpffuopm 0" is looked up
  // as "cpffuopm"; a routine not in the map returns 0.
  std::map<std::string, int32_t> status;  // routine -> status it returns
  // The call is recorded before it throws std::runtime_error, so a throwing routine is still the
  // last entry of calls or subcalls.
  std::set<std::string> throws;           // routines that throw
  // Runs before the throw and the status lookup, so a hook that sets status for the routine being
  // called changes that same call's result, and one that sets stop takes effect from the next
  // check the worker makes.
  std::function<void(const std::string& call)> hook;  // after each call is recorded
  // Replaces only a 0 status: a status set in the map or a throw still wins. With the default 2
  // the worker ends after newfrcst with "No new simulations are required!"; simulate() sets 0 to
  // reach the scenario-year passes.
  int32_t newfrcststatus = 2;
  std::vector<int32_t> years;  // DAT1<yyyy>.INT files frcst makes
  bool consume = true;         // datename removes the staged year file
  std::string datenameline;    // when set, datename leaves this line instead
  bool dropdatename = false;   // datename leaves no DATENAME.LIS
  bool debugfile = false;      // ovek_guts leaves Ovek_DBG.TXT
  std::string debugname = "Ovek_DBG.TXT";  // spelled so
  // Sizes handed back by tarv_arrsizes and also the element counts the fake writes into the
  // arrays, so arrays the worker sizes from other numbers are written past their ends.
  int32_t bc = 6, ds = 10;
  std::vector<Calls> datenamelists;   // DATENAME.LIS at each datename call
  std::set<const void*> arrays;       // every array address the runoff model saw
  // Each entry is the handle, then a space and the lake string when one is passed; ovek_guts and
  // sandor pass none, so theirs hold the handle alone.
  std::vector<std::string> handles;   // handle and lake of the calls

  // Kelvad1
  void newfrcst(int32_t* s, int32_t* h, const char* l, int32_t n) override {
    *s = call("newfrcst", h, l, n);
    // Only a successful call takes newfrcststatus; a status from the map stays as it is.
    if (*s == 0) *s = newfrcststatus;
  }
  void frcst(int32_t* s, int32_t* h, const char* l, int32_t n) override {
    *s = call("frcst", h, l, n);
    // Year files appear only on success and in the current directory, where datename later lists
    // them.
    if (*s == 0) {
      for (int32_t y : years) writefile("DAT1" + std::to_string(y) + ".INT", "   1\r\n");
    }
  }
  // Records the value the first pointer holds; the lake runs below expect 0 there.
  void cpffuopm(int32_t* e, int32_t* s, int32_t* h, const char* l, int32_t n) override {
    *s = call("cpffuopm " + std::to_string(*e), h, l, n);
  }
  // The EBSNNM descriptor is read at the moment of the call, so the recorded text shows what the
  // worker wrote before calling: -9 on the first call of a history rebuild, 0 for a plain update.
  void xevapout(int32_t* s, int32_t* h, const char* l, int32_t n) override {
    *s = call("xevapout EBSNNM=" + std::to_string(descriptor("EBSNNM")), h, l, n);
  }
  void tarv_to_ovek(int32_t* s, int32_t* h, int32_t* pf, int32_t* sub, const char* l, int32_t n) override {
    // The check reads last_ before call() overwrites it, so it sees the previous routine; a
    // tarv_to_ovek of a model update or of a runoff year therefore lands in calls, one inside the
    // subbasin loop in subcalls.
    const std::string text = "tarv_to_ovek " + std::to_string(*pf) + " " + std::to_string(*sub);
    *s = call(text, h, l, n, !calls.empty() && last_ == "tarv_readdata");
  }
  void extractsubflw(int32_t* s, int32_t* h, const char* l, int32_t n) override { *s = call("extractsubflw", h, l, n); }
  void lumpstor(int32_t* s, int32_t* h, const char* l, int32_t n) override { *s = call("lumpstor", h, l, n); }
  // The sizes are written even when the status is nonzero, so a failing size query still hands
  // back bc and ds.
  void tarv_arrsizes(int32_t* s, int32_t* h, int32_t* pf, int32_t* sub, int32_t* b, int32_t* d, const char* l,
                     int32_t n) override {
    *s = call("tarv_arrsizes " + std::to_string(*pf) + " " + std::to_string(*sub), h, l, n);
    *b = bc;
    *d = ds;
  }
  // The pointers are collected into a set, so repeated buffers count once and arrays.size() gives
  // the number of distinct addresses the model was handed over the whole run.
  void tarv_readdata(int32_t* s, int32_t* h, int32_t* pf, int32_t* sub, int32_t*, int32_t*, int32_t* ibcd, float* a1,
                     float* a2, float* a3, float* a4, float* a5, int16_t* t1, int16_t* t2, int16_t* p,
                     const char* l, int32_t n) override {
    for (const void* a : {static_cast<const void*>(ibcd), static_cast<const void*>(a1), static_cast<const void*>(a2),
                          static_cast<const void*>(a3), static_cast<const void*>(a4), static_cast<const void*>(a5),
                          static_cast<const void*>(t1), static_cast<const void*>(t2), static_cast<const void*>(p)}) {
      arrays.insert(a);
    }
    // Write every element: a short allocation shows under the sanitizers.
    std::fill(ibcd, ibcd + bc, 1);
    std::fill(t1, t1 + ds, int16_t{1});
    std::fill(p, p + ds, int16_t{1});
    *s = call("tarv_readdata " + std::to_string(*pf) + " " + std::to_string(*sub), h, l, n, true);
  }
  // The coefficient is formatted with std::to_string, so a float 0 is recorded as "ovek_guts
  // 0.000000"; the debug file goes to the current directory under debugname.
  void ovek_guts(int32_t* s, int32_t* h, float* k, int32_t*, int32_t*, int32_t*, float*, float*, float*, float*,
                 float*, int16_t*, int16_t*, int16_t*, float* o1, float*, float*, float*, float*, float* o6, float*,
                 float*, float*, float*, float*, float*) override {
    std::fill(o1, o1 + ds, 1.0f);
    std::fill(o6, o6 + ds, 1.0f);
    if (debugfile) writefile(debugname, "debug\r\n");
    *s = call("ovek_guts " + std::to_string(*k), h, nullptr, 0, true);
  }
  void writeovekarraystotarv(int32_t* s, int32_t* h, int32_t* pf, int32_t* sub, int32_t*, float*, float*, float*,
                             float*, float*, float*, const char* l, int32_t n) override {
    *s = call("writeovekarraystotarv " + std::to_string(*pf) + " " + std::to_string(*sub), h, l, n, true);
  }
  // Kelvad2
  void datename(int32_t* s, int32_t* h, const char* l, int32_t n) override {
    // The list is read before the call is recorded, so datenamelists holds what the worker had
    // staged, and an absent file gives an empty entry that still counts as one call.
    const Calls list = fs::exists("DATENAME.LIS") ? readlines("DATENAME.LIS") : Calls{};
    datenamelists.push_back(list);
    *s = call("datename", h, l, n);
    // A failing status or an empty list stages nothing and leaves DATENAME.LIS in place.
    if (*s != 0 || list.empty()) return;
    const std::string name = list.front();
    if (consume) {
      // The prefix test is case-sensitive: "DAT11950.INT" becomes "DAT21950.INT", but a lower-case
      // "dat11949.int" is removed like a DAT2 file.
      if (name.starts_with("DAT1")) {
        fs::rename(name, "DAT2" + name.substr(4));
      } else {
        fs::remove(name);
      }
    }
    fs::remove("DATENAME.LIS");
    if (dropdatename) return;
    // The four characters after the prefix give the year: "DAT11950.INT" yields "FOR OUTLOOK YEAR
    // 1950:".
    writefile("DATENAME.LIS",
              (datenameline.empty() ? "FOR OUTLOOK YEAR " + name.substr(4, 4) + ":" : datenameline) + "\r\n");
  }
  // Records the pass selector: evapyear() expects 0 and runoffyear() expects 1.
  void cpffsrom(int32_t* e, int32_t* s, int32_t* h, const char* l, int32_t n) override {
    *s = call("cpffsrom " + std::to_string(*e), h, l, n);
  }
  void elmpout1(int32_t* s, int32_t* h, const char* l, int32_t n) override { *s = call("elmpout1", h, l, n); }
  void ecsqfpos(int32_t* s, int32_t* h, const char* l, int32_t n) override { *s = call("ecsqfpos", h, l, n); }
  void elmpout2(int32_t* s, int32_t* h, const char* l, int32_t n) override { *s = call("elmpout2", h, l, n); }
  // Records the BSNNM descriptor at the call; runoffyear() expects 8 there, the value the worker
  // writes after the runoff model.
  void lumpout1(int32_t* s, int32_t* h, const char* l, int32_t n) override {
    *s = call("lumpout1 BSNNM=" + std::to_string(descriptor("BSNNM")), h, l, n);
  }
  void csqfposr(int32_t* s, int32_t* h, const char* l, int32_t n) override { *s = call("csqfposr", h, l, n); }
  void lumpout2(int32_t* s, int32_t* h, const char* l, int32_t n) override { *s = call("lumpout2", h, l, n); }
  // Kelvad3
  void phistdat(int32_t* s, int32_t* h, int32_t* c, int32_t* v, const char* l, int32_t n) override {
    *s = call("phistdat " + std::to_string(*c) + " " + std::to_string(*v), h, l, n);
  }
  // The option text is taken with its explicit length n rather than up to a terminator, and no
  // lake string is passed for the handle entry.
  void sandor(int32_t* s, int32_t* h, const char* o, int32_t n) override {
    *s = call("sandor " + std::string(o, static_cast<std::size_t>(n)), h, nullptr, 0);
  }

 private:
  // The order is fixed: record the text, record the handle, run the hook, throw, then look up the
  // status. That order is what lets a hook change the outcome of the call it sees.
  int32_t call(const std::string& text, const int32_t* h, const char* l, int32_t n, bool sub = false) {
    // text.find(' ') is npos for a bare name, and substr then takes the whole text.
    const std::string name = text.substr(0, text.find(' '));
    last_ = name;
    (sub ? subcalls : calls).push_back(text);
    // A null lake pointer gives the handle alone.
    handles.push_back(std::to_string(*h) + (l ? " " + std::string(l, static_cast<std::size_t>(n)) : ""));
    if (hook) hook(text);
    if (throws.count(name)) throw std::runtime_error(name);
    const auto it = status.find(name);
    return it == status.end() ? 0 : it->second;
  }
  std::string last_;
};

// Passed to the worker as its handle; the first lake run checks every recorded call carries it.
constexpr int32_t Handle = 4321;

// A run of the worker over lake directories of a short temporary directory.
struct LakeRun {
  testsupport::TempDir tmp;
  tarv::TMyGlobal global;
  FakeLibs libs;
  Calls log;
  std::atomic<bool> stop{false};
  std::vector<std::string> lakes;  // lake directories in run order
  // Indexed by run position from 1, the same numbering as the worker's LakeDirs, not by lake code.
  tarv::IdxArray<bool, 1, 10> makesim{};
  bool result = false;
  // Copied from the worker's counters after Execute; the failure cases require them equal, the
  // passes one allocation per runoff-model run.
  int allocations = 0, releases = 0;
  // Called with the constructed worker just before Execute, so a case can replace members such as
  // WritePD without building the worker itself.
  std::function<void(tarv::TFcstPrvThread&)> prepare;

  fs::path dir(const std::string& code) const { return tmp / code; }

  // Writes the lake and adds it to the run and to the configuration.
  // The weights file of a lake holds the scenario years of its run: those
  // of its SIMULATE file, or of the configuration when the run writes a
  // new one.
  std::map<std::string, std::pair<fs::path, std::vector<int32_t>>> weights;  // lake directory -> file, years

  // Two indexes are set: the configuration's LakeDirs at the position where LakeCode matches the
  // code (1 to 8), and the run order by appending; a code outside LakeCode reaches only the run
  // order.
  fs::path addlake(const FcstLake& lake, bool withweights = true) {
    testsupport::writefcstlake(dir(lake.code), lake);
    // Without an entry run() writes no OTLKWGTS file for the lake.
    if (withweights) weights[dir(lake.code).string()] = {dir(lake.code) / ("OTLKWGTS." + lake.code), lake.years};
    for (int k = 1; k <= 8; ++k) {
      if (tarv::LakeCode[static_cast<std::size_t>(k)] == lake.code) {
        global.GlobalCfgInfo.Dirs.LakeDirs[k] = tarv::CfgPath(dir(lake.code).string());
      }
    }
    lakes.push_back(dir(lake.code).string());
    return dir(lake.code);
  }

  bool run() {
    // The fake serves as all three libraries; the last argument gives the fixed day seq(31, 5,
    // 2020).
    tarv::TFcstPrvThread t(
        global, [this](const std::string& s) { log.push_back(s); }, Handle, {libs, libs, libs},
        [] { return testsupport::seq(31, 5, 2020); });
    t.NumLakesToRun = static_cast<int32_t>(lakes.size());
    // Run order fills the worker's LakeDirs from 1, matching NumLakesToRun.
    for (std::size_t i = 0; i < lakes.size(); ++i) t.LakeDirs[static_cast<int>(i) + 1] = tarv::CfgPath(lakes[i]);
    t.MakeSimFiles = makesim;
    // The weights files are written here rather than in addlake because a case may change makesim
    // or SimFileYearsToUse after adding the lake.
    for (std::size_t i = 0; i < lakes.size(); ++i) {
      const auto w = weights.find(lakes[i]);
      // (A case may have taken the lake directory away.)
      if (w == weights.end() || !fs::is_directory(lakes[i])) continue;
      std::vector<testsupport::OutlookWeight> years;
      const std::string& use = global.GlobalCfgInfo.Simulate.SimFileYearsToUse;
      if (makesim[static_cast<int>(i) + 1]) {
        // Each 'Y' at position p is year 1948 + p, capped at 90 years: "YNY" gives 1948 and 1950.
        for (std::size_t p = 0; p < use.size() && years.size() < 90; ++p) {
          if (use[p] == 'Y') years.push_back({static_cast<int32_t>(1948 + p), 1.0f});
        }
      } else {
        for (const int32_t y : w->second.second) years.push_back({y, 1.0f});
      }
      testsupport::writeotlkwgts(w->second.first, years);
    }
    if (prepare) prepare(t);
    t.Execute(stop);
    // Execute leaves the process in a lake directory; returning to tmp keeps the cases' relative
    // paths and the next run's start from resolving there.
    fs::current_path(tmp.path());
    allocations = t.OvekAllocations();
    releases = t.OvekReleases();
    return result = t.ReturnFlag();
  }

  // Matches whole log lines only; a prefix needs a search of its own.
  bool logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }
  // The log lines that carry a lake mark.
  Calls marks() const {
    Calls m;
    for (const auto& s : log) {
      if (s.starts_with("~P~") || s.starts_with("~D~") || s.starts_with("~E~")) m.push_back(s);
    }
    return m;
  }
};

// The statistics calls in the order the worker makes them, compared as a whole sequence.
const Calls Statistics{"phistdat 5 5", "phistdat 4 60", "phistdat 3 240", "phistdat 2 260", "phistdat 1 1825"};
const Calls Outlooks{"sandor YEAR|  |  |SUP", "sandor MONTH|  |  |SUP", "sandor QTRMONTH|  |  |SUP",
                     "sandor WEEK|  |  |SUP", "sandor DAY|  |  |SUP"};
// The two calls every lake starts with when its evaporation history needs no rebuild.
const Calls EvapUpdate{"cpffuopm 0", "xevapout EBSNNM=0"};

// Joins the parts in the order given, so an expected call list reads in the order of the run.
Calls concat(std::initializer_list<Calls> parts) {
  Calls all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace

// ---- One lake --------------------------------------------------------------------------

TEST(FcstPrvThread, LakeWithoutNewSimulationsRunsTheStatisticsAndOutlooks) {
  LakeRun r;
  const fs::path lake = r.addlake(FcstLake{});
  // A CANCEL.INT already in the lake directory must not stop the run; the worker removes it.
  writefile(lake / "CANCEL.INT", "The user has requested that you STOP!\r\n");
  // New files that a killed run's writers left beside what the lake's run
  // replaces; one of a writer that still runs stays.
  const long gone = testsupport::endedprocess();
  const std::string pid = std::to_string(gone);
  const std::vector<fs::path> left{lake / ("SUBSUM04.INT.new-" + pid + "-Ab3dE6g8"),
                                   lake / ("SUPALL.SUM.new-" + pid + "-00000000"),
                                   r.tmp / ("FORECAST.CFG.new-" + pid + "-Xy7zW5v4")};
  const fs::path running = lake / ("SUPALL.SUM.new-" + std::to_string(::getpid()) + "-Ab3dE6g8");
  for (const fs::path& p : left) writefile(p, "left");
  writefile(running, "kept");
  ASSERT_TRUE(r.run()) << testing::PrintToString(r.log);
  for (const fs::path& p : left) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(running));
  // With newfrcst returning 2 the run stops after it: no frcst and no passes, only statistics and
  // outlooks.
  EXPECT_EQ(r.libs.calls, concat({EvapUpdate, {"newfrcst"}, Statistics, Outlooks}));
  EXPECT_EQ(r.marks(), (Calls{"~P~SUPERIOR", "~D~SUPERIOR"}));
  EXPECT_TRUE(r.logged("~T~Processing SUPERIOR  "));
  EXPECT_TRUE(r.logged("Processing basin : SUPERIOR  "));
  EXPECT_TRUE(r.logged("No new simulations are required!"));
  EXPECT_TRUE(r.global.SkipRuns.load());
  EXPECT_FALSE(r.global.ErrorCondition.load());
  // Every call with the status window's handle and the lake code.
  for (const auto& h : r.libs.handles) EXPECT_TRUE(h == "4321 SUP" || h == "4321") << h;
  // The stale CANCEL.INT of the lake directory is gone; both snapshots are there.
  EXPECT_FALSE(fs::exists(lake / "CANCEL.INT"));
  EXPECT_TRUE(fs::exists(lake / "SIMULTMP.NEW"));
  EXPECT_TRUE(fs::exists(lake / "SIMULTMP.OLD"));
  // FORECAST.CFG in the parent names the lake directory.
  EXPECT_EQ(readlines(r.tmp / "FORECAST.CFG"), (Calls{"SUPDIR=" + lake.string()}));
  EXPECT_EQ(r.global.DirToRunIn.get(), lake.string() + "/");
  // One after each statistics call, one with the cleared status bar.
  EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "~%~0"), 6);
  // The status bar is cleared just before the outlook calls end the lake, so "~B~ " sits two lines
  // before ~D~.
  EXPECT_EQ(r.log.at(r.log.size() - 3), "~B~ ");
  EXPECT_EQ(r.log.back(), "~D~SUPERIOR");
}

// A lake directory that is not absolute, or is the root, would put
// FORECAST.CFG (written above it), the SIMULATE file and the libraries'
// files outside any tree: nothing is written for that lake, it fails when
// its turn comes, and the lakes before it have run.
TEST(FcstPrvThread, ALakeDirectoryThatIsRelativeOrTheRootFailsItsLakeBeforeAnythingIsWritten) {
  // "/tmp/.." begins with '/', so the expected message calls it the root; "." and "lakes/ERI/" are
  // relative and are called not absolute.
  for (const std::string bad : {"/", "\\", "/tmp/..", ".", "ERI", "lakes/ERI/"}) {
    SCOPED_TRACE(bad);
    LakeRun r;
    const fs::path sup = r.addlake(FcstLake{});
    // The program runs two levels down: "." would write FORECAST.CFG into a/.
    fs::create_directories(r.tmp / "a" / "b" / "lakes" / "ERI");
    fs::current_path(r.tmp / "a" / "b");
    // The bad directory is configured and run second, with a SIMULATE file requested for it, so it
    // would be written if the check did not come first.
    r.global.GlobalCfgInfo.Dirs.LakeDirs[6] = tarv::CfgPath(bad);
    r.lakes.push_back(bad);
    r.makesim[2] = true;
    EXPECT_FALSE(r.run());
    const std::string fault = bad.front() == '/' || bad.front() == '\\' ? " is the root of the file system"
                                                                        : " is not an absolute path";
    EXPECT_TRUE(r.logged("The lake directory [" + bad + "]" + fault + ": nothing was written or run there."))
        << testing::PrintToString(r.log);
    // Erie gets only ~E~: it fails before it opens, while Superior has run completely.
    EXPECT_EQ(r.marks(), (Calls{"~P~SUPERIOR", "~D~SUPERIOR", "~E~Erie"}));
    EXPECT_EQ(r.libs.calls, concat({EvapUpdate, {"newfrcst"}, Statistics, Outlooks}));
    EXPECT_TRUE(fs::exists(sup / "SIMULATE"));
    // The directories a relative path would resolve into from a/b stay empty, showing the check
    // precedes every write.
    EXPECT_EQ(testsupport::entrynames(r.tmp / "a"), Calls{"b"});
    EXPECT_EQ(testsupport::entrynames(r.tmp / "a" / "b"), Calls{"lakes"});
    EXPECT_EQ(testsupport::entrynames(r.tmp / "a" / "b" / "lakes" / "ERI"), Calls{});
    EXPECT_FALSE(fs::exists("/FORECAST.CFG"));
    EXPECT_FALSE(fs::exists("/SIMULATE"));
    // Only the good lake's FORECAST.CFG, naming every configured directory.
    EXPECT_TRUE(fs::exists(r.tmp / "FORECAST.CFG"));
  }
}

TEST(FcstPrvThread, WithoutTheWeightsFileTheOutlookTablesGo) {
  LakeRun r;
  const fs::path lake = r.addlake(FcstLake{}, false);
  for (const char* t : {"OTLKYEAR.PRN", "OTLKMNTH.PRN", "OTLKQMON.PRN", "OTLKWKLY.PRN", "OTLKDALY.PRN"}) {
    writefile(lake / t, "old\r\n");
  }
  writefile(lake / "OTLK_OND.PRN", "kept\r\n");
  ASSERT_TRUE(r.run());
  // No sandor call is made without a weights file.
  EXPECT_EQ(r.libs.calls, concat({EvapUpdate, {"newfrcst"}, Statistics}));
  EXPECT_TRUE(r.logged("Unable to generate outlook files due to absence of " + (lake / "OTLKWGTS.SUP").string()));
  // The outlook tables the run would make are removed, while OTLK_OND.PRN, not among them, stays.
  EXPECT_FALSE(fs::exists(lake / "OTLKMNTH.PRN"));
  EXPECT_FALSE(fs::exists(lake / "OTLKDALY.PRN"));
  EXPECT_TRUE(fs::exists(lake / "OTLK_OND.PRN"));
  EXPECT_EQ(r.marks(), (Calls{"~P~SUPERIOR", "~D~SUPERIOR"}));
}

TEST(FcstPrvThread, StClairIsShownAsStClair) {
  LakeRun r;
  FcstLake stc;
  stc.code = "STC";
  stc.lakename = "STCLAIR";
  stc.numsubbasins = 7;
  r.addlake(stc);
  ASSERT_TRUE(r.run());
  // The display name comes from the lake, not from the STCLAIR header name.
  EXPECT_EQ(r.marks(), (Calls{"~P~St. Clair", "~D~St. Clair"}));
}

// ---- The evaporation-model history ----------------------------------------------------------

TEST(FcstPrvThread, EvaporationHistoryIsRebuiltWhenItNoLongerMatchesTheBaseDate) {
  struct Case {
    const char* name;
    std::function<void(FcstLake&)> change;
    bool rebuild;
  };
  const std::vector<Case> cases{
      {"both agree", [](FcstLake&) {}, false},
      {"ZSEVAP two days short", [](FcstLake& l) { l.zsevaplast = -1; }, true},
      {"ZSEVAP a day too long", [](FcstLake& l) { l.zsevaplast = 1; }, true},
      {"ZSEVAP missing", [](FcstLake& l) { l.zsevap = false; }, true},
      {"ZSEVAPPR ends before the day before the base date",
       [](FcstLake& l) {
         l.zsevapprfirst = -10;
         // The end offset is the gap between forecast start and base date plus one, negated, so
         // the file stops short of the day the worker requires.
         l.zsevapprlast = -(testsupport::seq(l.fcststart) - testsupport::seq(l.basedate)) - 1;
       },
       true},
      {"ZSEVAPPR starts after it", [](FcstLake& l) { l.zsevapprfirst = 1; }, true},
      {"ZSEVAPPR missing", [](FcstLake& l) { l.zsevappr = false; }, true},
  };
  for (const auto& c : cases) {
    LakeRun r;
    FcstLake lake;
    c.change(lake);
    const fs::path dir = r.addlake(lake);
    // What the evaporation model finds when it rebuilds: the files moved
    // aside (their days are kept), none under their own names.
    std::map<std::string, bool> seen;
    // At the first rebuild call the current directory is the lake directory; the hook records
    // which history files are visible under their own and backup names then.
    r.libs.hook = [&](const std::string& call) {
      if (call != "xevapout EBSNNM=-9") return;
      for (const char* f : {"ZSEVAP.SUP", "ZSEVAPPR.SUP", "ZSEVAP_BKP.SUP", "ZSEVAPPR_BKP.SUP"}) seen[f] = fs::exists(f);
    };
    ASSERT_TRUE(r.run()) << c.name;
    const Calls rebuild{"xevapout EBSNNM=-9", "xevapout EBSNNM=4"};
    // (The fake leaves descriptor 4 where the model would move on.)
    const Calls update{"cpffuopm 0", c.rebuild ? "xevapout EBSNNM=4" : "xevapout EBSNNM=0"};
    EXPECT_EQ(r.libs.calls, concat({c.rebuild ? rebuild : Calls{}, update, {"newfrcst"}, Statistics, Outlooks}))
        << c.name;
    EXPECT_EQ(r.logged("Creating new ZSEVAP files..."), c.rebuild) << c.name;
    if (c.rebuild) {
      EXPECT_FALSE(seen["ZSEVAP.SUP"]) << c.name;
      EXPECT_FALSE(seen["ZSEVAPPR.SUP"]) << c.name;
      // A backup exists only for a file that existed: a case with ZSEVAP missing has no
      // ZSEVAP_BKP.SUP.
      EXPECT_EQ(seen["ZSEVAP_BKP.SUP"], lake.zsevap) << c.name;
      EXPECT_EQ(seen["ZSEVAPPR_BKP.SUP"], lake.zsevappr) << c.name;
      // A rebuild that succeeded leaves no copy behind (the fake model
      // writes no file).
      for (const char* f : {"ZSEVAP.SUP", "ZSEVAPPR.SUP", "ZSEVAP_BKP.SUP", "ZSEVAPPR_BKP.SUP"}) {
        EXPECT_FALSE(fs::exists(dir / f)) << c.name << " " << f;
      }
    }
  }
}

TEST(FcstPrvThread, AFailedEvaporationHistoryRebuildPutsTheFilesBack) {
  for (const char* failing : {"first", "second"}) {
    LakeRun r;
    FcstLake lake;
    lake.zsevaplast = -1;
    const fs::path dir = r.addlake(lake);
    // The original contents, compared after the run to show the backups were moved back over the
    // new files.
    const std::string zsevap = readfile(dir / "ZSEVAP.SUP"), zsevappr = readfile(dir / "ZSEVAPPR.SUP");
    // The model fails in its first or its second call, after the first has
    // written a new history file.
    r.libs.hook = [&](const std::string& call) {
      if (call == "xevapout EBSNNM=-9") {
        writefile("ZSEVAP.SUP", "new");
        if (std::string(failing) == "first") r.libs.status["xevapout"] = 1;
      }
      // In the "second" case the first call succeeds and the second fails, after the new file is
      // already written.
      if (call == "xevapout EBSNNM=4") r.libs.status["xevapout"] = 1;
    };
    EXPECT_FALSE(r.run()) << failing;
    EXPECT_EQ(readfile(dir / "ZSEVAP.SUP"), zsevap) << failing;
    EXPECT_EQ(readfile(dir / "ZSEVAPPR.SUP"), zsevappr) << failing;
    EXPECT_FALSE(fs::exists(dir / "ZSEVAP_BKP.SUP")) << failing;
    EXPECT_FALSE(fs::exists(dir / "ZSEVAPPR_BKP.SUP")) << failing;
    EXPECT_TRUE(r.logged("Error while checking ZSEVAP-format files.... ")) << failing;
  }
}

TEST(FcstPrvThread, EvaporationFileDatesComeFromTheFirstRecord) {
  testsupport::TempDir tmp;
  FcstLake lake;
  testsupport::writefcstlake(tmp / "L", lake);
  int32_t s = 0, e = 0;
  ASSERT_TRUE(tarv::TFcstPrvThread::GetEvapFileDates((tmp / "L" / "zsevap.sup").string(), s, e));
  // For the default lake the first record spans the 366 days ending the day before the base date.
  EXPECT_EQ(s, testsupport::basedateseq(lake) - 366);
  EXPECT_EQ(e, testsupport::basedateseq(lake) - 1);
  // Seven zero bytes are too short for a first record, and a missing file also gives false.
  writefile(tmp / "SHORT", std::string(7, '\0'));
  EXPECT_FALSE(tarv::TFcstPrvThread::GetEvapFileDates((tmp / "SHORT").string(), s, e));
  EXPECT_FALSE(tarv::TFcstPrvThread::GetEvapFileDates((tmp / "NONE").string(), s, e));
}

// ---- The model updates -----------------------------------------------------------------------

TEST(FcstPrvThread, ModelUpdatesFollowTheHeaderDates) {
  struct Case {
    const char* name;
    std::function<void(FcstLake&)> change;
    Calls calls;  // before newfrcst
  };
  // clm is the header-forced runoff-model run, prv the provisional-data run with its subflow
  // extraction, lump the lumped-storage update.
  const Calls clm{"tarv_arrsizes -9 1"}, prv{"tarv_arrsizes 1 1", "tarv_to_ovek 1 1", "extractsubflw"},
      lump{"tarv_to_ovek 1 1", "lumpstor"};
  const std::vector<Case> cases{
      {"up to date", [](FcstLake&) {}, EvapUpdate},
      {"meteorology before the summary", [](FcstLake& l) { l.clmfirst = -5; }, concat({clm, EvapUpdate})},
      {"Force_Ovek.TXT", [](FcstLake& l) { l.forceovek = true; }, concat({clm, EvapUpdate})},
      {"new meteorological data", [](FcstLake& l) { l.newmet = -30; }, concat({prv, EvapUpdate})},
      {"new lumped data", [](FcstLake& l) { l.newlump = -1; }, concat({lump, EvapUpdate})},
      {"both", [](FcstLake& l) { l.newmet = l.newlump = -30; }, concat({prv, lump, EvapUpdate})},
      {"all three",
       [](FcstLake& l) {
         l.forceovek = true;
         l.newmet = l.newlump = -30;
       },
       concat({clm, prv, lump, EvapUpdate})},
  };
  for (const auto& c : cases) {
    LakeRun r;
    FcstLake lake;
    c.change(lake);
    const fs::path dir = r.addlake(lake);
    // A stale subflow file, removed only when the provisional run happens.
    writefile(dir / "SUBFLOW_PRV.TXT", "old\r\n");
    ASSERT_TRUE(r.run()) << c.name << testing::PrintToString(r.log);
    EXPECT_EQ(r.libs.calls, concat({c.calls, {"newfrcst"}, Statistics, Outlooks})) << c.name;
    // Records 8 and 9 end at the forecast start; descriptor 5 after the
    // provisional run, whose old subbasin flows were removed first.
    int32_t d8 = 0, d9 = 0;
    ASSERT_TRUE(tarv::GetNewMetDataDateSeq((dir / "BSNNM").string(), d8));
    ASSERT_TRUE(tarv::GetNewLumpDateSeq((dir / "BSNNM").string(), d9));
    EXPECT_EQ(d8, testsupport::fcststartseq(lake)) << c.name;
    EXPECT_EQ(d9, testsupport::fcststartseq(lake)) << c.name;
    EXPECT_EQ(descriptor(dir / "BSNNM"), lake.newmet < 0 ? 5 : 0) << c.name;
    // The file survives only when newmet is 0, that is, when no provisional run took place.
    EXPECT_EQ(fs::exists(dir / "SUBFLOW_PRV.TXT"), lake.newmet == 0) << c.name;
  }
}

// ---- Failures -------------------------------------------------------------------------------

TEST(FcstPrvThread, AFailureAtAnyStepEndsTheLakeAndTheRun) {
  struct Case {
    std::string routine;
    bool raise;
    std::string dialog;  // "" when none is expected
    std::function<void(FcstLake&)> change = [](FcstLake&) {};
  };
  // Making every model update necessary lets each routine of the list be reached before newfrcst.
  const auto needsall = [](FcstLake& l) {
    l.zsevaplast = -1;
    l.newmet = l.newlump = -30;
  };
  const std::vector<Case> cases{
      {"xevapout", false, "", needsall},
      {"xevapout", true, "Error trying to use XEVAPOUT from DLL.  Dunno why!", needsall},
      {"tarv_arrsizes", true, "Error trying to get array sizes for Ovek with DLL procedure.", needsall},
      {"tarv_readdata", true, "Tarv_ReadData failed.", needsall},
      {"ovek_guts", true, "Error trying to use Ovek from DLL.  Dunno why!", needsall},
      {"writeovekarraystotarv", true, "Error writing Ovek results to Tarv files from DLL procedure.", needsall},
      {"tarv_to_ovek", false, "", needsall},
      {"extractsubflw", true, "Error trying to use EXTRACTSUBFLW from DLL.  Dunno why!", needsall},
      {"lumpstor", false, "", needsall},
      {"lumpstor", true, "Error trying to use LUMPSTOR from DLL.  Dunno why!", needsall},
      {"cpffuopm", false, ""},
      {"cpffuopm", true, "Error trying to use CPFFUOPM from DLL.  Dunno why!"},
      {"newfrcst", false, ""},
      {"newfrcst", true, "Error trying to use NEWFRCST from DLL.  Dunno why!"},
      {"phistdat", false, ""},
      {"phistdat", true, "Error trying to use PHISTDAT from DLL.  Dunno why!"},
      {"sandor", false, ""},
      {"sandor", true, "Error trying to use SANDOR from DLL.  Dunno why!"},
  };
  for (const auto& c : cases) {
    LakeRun r;
    FcstLake lake;
    c.change(lake);
    r.addlake(lake);
    // A second lake that must never open: a failure ends the whole run, not just Superior.
    FcstLake second;
    second.code = "MIC";
    second.lakename = "MICHIGAN";
    r.addlake(second);
    if (c.raise) {
      r.libs.throws.insert(c.routine);
    } else {
      // Status 3 is nonzero; the status cases expect the same ending as the raised ones, some
      // without a dialog line.
      r.libs.status[c.routine] = 3;
    }
    const std::string label = c.routine + (c.raise ? " raised" : " status");
    EXPECT_FALSE(r.run()) << label;
    EXPECT_EQ(r.marks(), (Calls{"~P~SUPERIOR", "~E~SUPERIOR"})) << label;
    ASSERT_FALSE(r.libs.calls.empty() && r.libs.subcalls.empty()) << label;
    // The failing routine may sit in either record; whichever ends with it must end with that
    // call, with nothing recorded after it.
    const std::string lastcall =
        r.libs.calls.back().starts_with(c.routine) ? r.libs.calls.back() : r.libs.subcalls.back();
    EXPECT_TRUE(lastcall.starts_with(c.routine)) << label << " " << testing::PrintToString(r.libs.calls);
    if (!c.dialog.empty()) {
      EXPECT_TRUE(r.logged("~!~" + c.dialog)) << label << testing::PrintToString(r.log);
    }
    // Holds for failures inside the subbasin loop too: arrays allocated for the runoff model are
    // released on every way out.
    EXPECT_EQ(r.allocations, r.releases) << label;
  }
}

TEST(FcstPrvThread, StepFailuresOfTheWorkbenchItselfEndTheLake) {
  struct Case {
    const char* name;
    std::function<void(LakeRun&, const fs::path&)> setup;
    std::string message;
  };
  const std::vector<Case> cases{
      {"SIMULTMP.NEW cannot be written",
       [](LakeRun&, const fs::path& d) { fs::create_directories(d / "SIMULTMP.NEW" / "x"); }, "~!~Error building SIMULTMP.NEW!"},
      {"SIMULTMP.OLD cannot be written",
       [](LakeRun&, const fs::path& d) { fs::create_directories(d / "SIMULTMP.OLD" / "x"); }, "~!~Error building SIMULTMP.OLD!"},
      {"SIMULATE unreadable", [](LakeRun&, const fs::path& d) { fs::remove(d / "SIMULATE"); }, "Error reading SIMULATE file.... "},
      {"EBSNNM unreadable", [](LakeRun&, const fs::path& d) { writefile(d / "EBSNNM", "SUPERIOR\n"); },
       "Error while checking ZSEVAP-format files.... "},
      {"no runoff summary", [](LakeRun&, const fs::path& d) { fs::remove(d / "SUP01.SUM"); },
       "Error while updating model runs for provisional data.... "},
      {"descriptor -9 not written",
       [](LakeRun& r, const fs::path& d) {
         fs::remove(d / "ZSEVAP.SUP");
         // Every descriptor write fails, so the -9 that starts a history rebuild cannot be stored
         // once ZSEVAP.SUP is missing.
         r.prepare = [](tarv::TFcstPrvThread& t) {
           t.WritePD = [](std::string_view, int32_t) { return tarv::TWriteNewPDResult::Failed; };
         };
       },
       "Error updating EBSNNM for creating new ZSEVAP files."},
      {"unknown lake code",
       [](LakeRun&, const fs::path& d) {
         // The message names "XYZ", the first three letters of the header's name, and the final
         // mark uses the whole name.
         testsupport::BasinHeader h;
         h.lakename = "XYZLAKE";
         testsupport::writebsnnm(d / "BSNNM", h);
       },
       "Unknown lake code \"XYZ\" in "},
      {"lake directory missing", [](LakeRun&, const fs::path& d) { fs::remove_all(d); }, "~!~Could not get lake name from BSNNM-format file ["},
  };
  for (const auto& c : cases) {
    LakeRun r;
    const fs::path d = r.addlake(FcstLake{});
    c.setup(r, d);
    EXPECT_FALSE(r.run()) << c.name;
    const bool found = std::any_of(r.log.begin(), r.log.end(), [&](const std::string& s) { return s.starts_with(c.message); });
    EXPECT_TRUE(found) << c.name << testing::PrintToString(r.log);
    // These two cases fail while reading the lake's name, so their last line is not ~E~SUPERIOR.
    if (std::string(c.name) != "lake directory missing" && std::string(c.name) != "unknown lake code") {
      EXPECT_EQ(r.log.back(), "~E~SUPERIOR") << c.name;
    }
    if (std::string(c.name) == "unknown lake code") {
      EXPECT_EQ(r.log.back(), "~E~XYZLAKE") << c.name;
    }
  }
}

// A lake without a directory would run in the file system's root: the run
// does not start, not even for the lakes before it.
TEST(FcstPrvThread, ALakeWithoutADirectoryRunsNothing) {
  // Remembered so the test removes only a root FORECAST.CFG that a run here would have made, never
  // one already present.
  const bool rootcfg = fs::exists("/FORECAST.CFG");
  LakeRun r;
  r.addlake(FcstLake{});
  // A blank directory is checked for every lake before any runs: Superior, first in order, is not
  // run either.
  r.lakes.push_back("  ");
  EXPECT_FALSE(r.run());
  EXPECT_TRUE(r.libs.calls.empty());
  // The log holds this single line and nothing else.
  EXPECT_EQ(r.log, Calls{std::string(tarv::NoLakeDirToRun)});
  EXPECT_FALSE(fs::exists(r.tmp / "FORECAST.CFG"));
  EXPECT_EQ(fs::exists("/FORECAST.CFG"), rootcfg);
  if (!rootcfg) fs::remove("/FORECAST.CFG");  // what a run at the root would have left
}

TEST(FcstPrvThread, AForecastCfgThatCannotBeWrittenFailsTheLake) {
  LakeRun r;
  r.addlake(FcstLake{});
  // A directory too long for the lines the libraries read.
  r.global.GlobalCfgInfo.Dirs.LakeDirs[2] = tarv::CfgPath("/" + std::string(90, 'm'));
  EXPECT_FALSE(r.run());
  EXPECT_TRUE(r.libs.calls.empty());
  EXPECT_EQ(r.marks(), (Calls{"~P~SUPERIOR", "~E~SUPERIOR"}));
  EXPECT_FALSE(fs::exists(r.tmp / "FORECAST.CFG"));
  // The line before the ~E~ mark names the overlong directory.
  EXPECT_NE(r.log.at(r.log.size() - 2).find("mmmm"), std::string::npos) << r.log.at(r.log.size() - 2);
}

TEST(FcstPrvThread, SimulateFilesAreWrittenFromTheConfigurationOrTheLakeFails) {
  struct Case {
    const char* name;
    std::string start;
    std::string years;
    std::string message;  // "" when the run goes on
    // "YNY" selects 1948 and 1950, written as "   2"; 100 'Y's run 1948 to 2047, written as "
    // 100".
    std::string count = {}, last = {};  // when it goes on: the year count as written, the last year
  };
  const std::vector<Case> cases{
      {"Y at 1 and 3", "06/01/2020", "YNY", "", "   2", "1950"},
      {"as many years as the list holds", "06/01/2020", std::string(100, 'Y'), "", " 100", "2047"},
      // A stored start that is no day: never a day rolled over.
      {"start not a date", "06/xx/2020", "YNY",
       "The forecast start SimFileFcstStart=06/xx/2020 is no day of the calendar: no SIMULATE file was written for "
       "SUPERIOR."},
      {"day beyond its month", "02/30/2021", "YNY",
       "The forecast start SimFileFcstStart=02/30/2021 is no day of the calendar: no SIMULATE file was written for "
       "SUPERIOR."},
      {"month 13", "13/01/2021", "YNY",
       "The forecast start SimFileFcstStart=13/01/2021 is no day of the calendar: no SIMULATE file was written for "
       "SUPERIOR."},
      {"no provisional-data end", "EndOfProvisionalData", "YNY",
       "The forecast start could not be obtained: no SIMULATE file was written for SUPERIOR."},
      {"more years than the list holds", "06/01/2020", std::string(101, 'Y'),
       "More scenario years are selected (101) than a SIMULATE file holds (100)."},
  };
  for (const auto& c : cases) {
    LakeRun r;
    // No weights file: 100 years are more than one holds.
    const fs::path d = r.addlake(FcstLake{}, false);
    r.makesim[1] = true;
    // The start is stored as text, so invalid days reach the worker unchanged and must be caught
    // there.
    tarv::StoreFcstStart(r.global.GlobalCfgInfo.Simulate, c.start);
    r.global.GlobalCfgInfo.Simulate.SimFileOtlkStart = "MatchFcstStart";
    r.global.GlobalCfgInfo.Simulate.SimFileFcstLen = 12;
    r.global.GlobalCfgInfo.Simulate.SimFileYearsToUse = c.years;
    // No lake is on for the provisional-data end.
    const bool ok = r.run();
    EXPECT_EQ(ok, c.message.empty()) << c.name;
    if (c.message.empty()) {
      const Calls lines = readlines(d / "SIMULATE");
      ASSERT_GE(lines.size(), 8u) << c.name;
      EXPECT_EQ(lines[5].substr(0, 4), c.count) << c.name;
      // Six header lines, then one line per year.
      EXPECT_EQ(lines.size(), 6 + std::stoul(c.count)) << c.name;
      EXPECT_EQ(lines[6], "1948") << c.name;
      EXPECT_EQ(lines.back(), c.last) << c.name;
    } else {
      EXPECT_TRUE(r.logged(c.message)) << c.name << testing::PrintToString(r.log);
      EXPECT_EQ(r.log.back(), "~E~SUPERIOR") << c.name;
      EXPECT_TRUE(r.libs.calls.empty()) << c.name;
    }
  }
}

// At the end of the provisional data, the forecast start of a new SIMULATE
// file is the day after the earliest provisional-data end of the lakes on
// for SIMULATE files.
TEST(FcstPrvThread, TheForecastStartAtTheEndOfTheProvisionalDataIsTheDayAfterIt) {
  LakeRun r;
  FcstLake sup;
  // Superior's provisional data ends on 14 July, Erie's on 19 July; the earlier end gives the
  // start 15 July.
  sup.fcststart = {15, 7, 2020};  // its provisional data end on 14 July
  const fs::path d = r.addlake(sup);
  FcstLake eri;
  eri.code = "ERI";
  eri.lakename = "ERIE";
  eri.fcststart = {20, 7, 2020};
  r.addlake(eri);
  r.lakes.pop_back();  // Erie is on for SIMULATE files but not run
  r.makesim[1] = true;
  tarv::StoreFcstStart(r.global.GlobalCfgInfo.Simulate, "endofprovisionaldata");
  // Both lakes count for the earliest end even though only Superior is run.
  r.global.GlobalCfgInfo.Simulate.SimFileLakesOn[1] = r.global.GlobalCfgInfo.Simulate.SimFileLakesOn[6] = true;
  r.global.GlobalCfgInfo.Simulate.SimFileOtlkStart = "MatchFcstStart";
  r.global.GlobalCfgInfo.Simulate.SimFileFcstLen = 12;
  r.global.GlobalCfgInfo.Simulate.SimFileYearsToUse = "YNY";
  ASSERT_TRUE(r.run()) << testing::PrintToString(r.log);
  int32_t start = 0;
  ASSERT_EQ(tarv::GetSimFileFcstStartDate((d / "SIMULATE").string(), start, nullptr), 0);
  EXPECT_EQ(start, testsupport::seq(15, 7, 2020));
}

// Scenario years that the weights file does not hold would fail the lake
// only at the outlook tables, after every pass: the lake stops before its
// model runs, naming the weights file and the years each side lacks.
TEST(FcstPrvThread, ScenarioYearsTheWeightsFileDoesNotHoldStopTheLakeBeforeItsPasses) {
  const struct Case {
    const char* name;
    std::vector<int32_t> weights;
    // After the first line, for the weights file ("W") and SIMULATE ("S"):
    // the years it lacks. Nothing when the years agree.
    std::vector<std::pair<char, std::string>> said;
  } cases[] = {
      {"the same years in another order", {1952, 1950, 1951}, {}},
      {"a year more in the weights", {1950, 1951, 1952, 1958}, {{'S', "1958"}}},
      {"years the weights lack", {1950}, {{'W', "1951 1952"}}},
      {"both", {1950, 1951, 1949}, {{'W', "1952"}, {'S', "1949"}}},
      {"no year at all", {}, {{'W', "1950 1951 1952"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LakeRun r;
    FcstLake lake;
    lake.newmet = -1;  // the provisional-data update would run the runoff model
    const fs::path d = r.addlake(lake, false);
    std::vector<testsupport::OutlookWeight> w;
    for (const int32_t y : c.weights) w.push_back({y, 1.0f});
    // Lines the outlook programs pass over: a year out of range, and the
    // first line that does not read ends the years.
    Calls text = testsupport::otlkwgtslines(w);
    // 999 is out of the year range and is passed over; after "  x" the 1960 line is never read, so
    // "the same years" still agree.
    text.insert(text.begin() + 2, "   999  1.000000");
    text.push_back("  x");
    text.push_back("  1960  1.000000");
    testsupport::writecrlf(d / "OTLKWGTS.SUP", text);
    const bool ok = r.run();
    const std::string sim = (d / "SIMULATE").string(), wgts = (d / "OTLKWGTS.SUP").string();
    if (c.said.empty()) {
      EXPECT_TRUE(ok) << testing::PrintToString(r.log);
      continue;
    }
    EXPECT_FALSE(ok);
    Calls want{"The scenario years of " + sim + " and " + wgts + " do not agree!"};
    // The lacking years follow in the order of said: the weights file's line before SIMULATE's.
    for (const auto& [file, years] : c.said) want.push_back("Years not in " + (file == 'S' ? sim : wgts) + ": " + years);
    want.push_back("~E~SUPERIOR");
    const auto first = std::find(r.log.begin(), r.log.end(), want.front());
    ASSERT_NE(first, r.log.end()) << testing::PrintToString(r.log);
    // The message block and the closing mark must be the last lines of the log, with nothing
    // between them.
    EXPECT_EQ(Calls(first, r.log.end()), want);
    EXPECT_EQ(r.marks(), (Calls{"~P~SUPERIOR", "~E~SUPERIOR"}));
    // Nothing of the lake's model runs.
    EXPECT_EQ(r.libs.calls, Calls{});
    EXPECT_EQ(r.libs.subcalls, Calls{});
  }
}

// ---- Cancel -----------------------------------------------------------------------------------

TEST(FcstPrvThread, CancelInTheSecondLake) {
  LakeRun r;
  r.addlake(FcstLake{});
  FcstLake mic;
  mic.code = "MIC";
  mic.lakename = "MICHIGAN";
  const fs::path second = r.addlake(mic);
  int phist = 0;
  r.libs.hook = [&](const std::string& call) {
    // Superior makes five phistdat calls; the seventh is Michigan's second, "phistdat 4 60", and
    // the stop is seen after it.
    if (call.starts_with("phistdat") && ++phist == 7) r.stop = true;
  };
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.marks(), (Calls{"~P~SUPERIOR", "~D~SUPERIOR", "~P~MICHIGAN"}));
  EXPECT_EQ(r.libs.calls.back(), "phistdat 4 60");
  // DirToRunIn still names the lake that was stopped.
  EXPECT_EQ(r.global.DirToRunIn.get(), second.string() + "/");
  EXPECT_EQ(fs::current_path(), r.tmp.path());
}

TEST(FcstPrvThread, CancelBeforeTheFirstLakeRunsNothing) {
  LakeRun r;
  r.addlake(FcstLake{});
  r.stop = true;
  EXPECT_FALSE(r.run());
  EXPECT_TRUE(r.libs.calls.empty());
  EXPECT_TRUE(r.marks().empty());
}

// ---- Run snapshots ------------------------------------------------------------------------------

TEST(FcstPrvThread, PackedFileDateTimeIsTheLocalDosDateAndTime) {
  std::tm tm{};
  tm.tm_year = 2020 - 1900;
  // tm_mon counts from 0, so 5 is June; tm_isdst -1 lets mktime decide daylight saving.
  tm.tm_mon = 5;
  tm.tm_mday = 1;
  tm.tm_hour = 12;
  tm.tm_min = 34;
  tm.tm_sec = 57;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // Date word: 2020 - 1980 = 40 in bits 9 and up, month 6 at bit 5, day 1; time word: hour 12 at
  // bit 11, minute 34 at bit 5, and 57 seconds in two-second units, 28.
  const int32_t expected = static_cast<int32_t>((((40u << 9) | (6u << 5) | 1u) << 16) | (12u << 11) | (34u << 5) | 28u);
  EXPECT_EQ(tarv::TFcstPrvThread::PackedFileDateTime(t), expected);
  // Before 1980 the earliest packed date.
  EXPECT_EQ(tarv::TFcstPrvThread::PackedFileDateTime(0), static_cast<int32_t>(((0u << 9) | (1u << 5) | 1u) << 16));
}

TEST(FcstPrvThread, RunSnapshotListsTheChainsFilesSortedThenSimulate) {
  testsupport::TempDir tmp;
  const fs::path d = tmp / "L";
  fs::create_directory(d);
  // Listed in case-insensitive order ("area.sup" before "BSNNM.X", "SUP01.CLM" before
  // "sup02.SUM"), the order expected in the snapshot.
  const std::vector<std::string> listed{"area.sup", "BSNNM.X", "ESTOTL1950.INT", "FCSTBL1951.int", "SUP01.CLM",
                                        "sup02.SUM", "SUPMD.PRV", "SUPX.MAP", "ZSEVAP.SUP"};
  const std::vector<std::string> skipped{"BSNNM", "EBSNNM", "FCSTBL.TXT", "DAT11950.INT", "MIC01.CLM", "SUP01.TXT",
                                         "OTLKMNTH.PRN", "ZSEVAPX.SUP"};
  for (const auto& n : listed) writefile(d / n, "12345");
  for (const auto& n : skipped) writefile(d / n, "1");
  testsupport::Simulate sim;
  testsupport::writesimulate(d / "SIMULATE", sim);
  std::tm tm{};
  // 2 January 2021, 03:00 local time, set on every listed file so their packed times are the same
  // known value.
  tm.tm_year = 121;
  tm.tm_mon = 0;
  tm.tm_mday = 2;
  tm.tm_hour = 3;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  for (const auto& n : listed) {
    const utimbuf times{t, t};
    ASSERT_EQ(utime((d / n).c_str(), &times), 0);
  }
  const std::string text = tarv::TFcstPrvThread::SimulTmpText(d.string(), "SUP");
  Calls expected;
  // Each line is name, packed time, size in bytes (5 for "12345") and an empty last field.
  for (const auto& n : listed) expected.push_back(n + " | " + std::to_string(tarv::TFcstPrvThread::PackedFileDateTime(t)) + " | 5 | ");
  expected.push_back("---------- SIMULATE FILE CONTENTS ----------");
  for (const auto& l : testsupport::simulatelines(sim)) expected.push_back(l);
  EXPECT_EQ(text, testsupport::crlf(expected));
}

TEST(FcstPrvThread, RunSnapshotCutsNamesTo25Characters) {
  testsupport::TempDir tmp;
  writefile(tmp / "FCSTBL_A_VERY_LONG_NAME_OF_A_FILE.INT", "");
  const std::string text = tarv::TFcstPrvThread::SimulTmpText(tmp.path().string(), "SUP");
  // "FCSTBL_A_VERY_LONG_NAME_O" is the first 25 characters of the name.
  EXPECT_TRUE(text.starts_with("FCSTBL_A_VERY_LONG_NAME_O | ")) << text;
}

// ---- The scenario-year passes ---------------------------------------------------------------

namespace {

// A lake that needs new simulations over the years given.
LakeRun& simulate(LakeRun& r, std::vector<int32_t> years, const FcstLake& lake = FcstLake{}) {
  r.addlake(lake);
  // A 0 from newfrcst makes the worker go on to frcst and the scenario-year passes.
  r.libs.newfrcststatus = 0;
  r.libs.years = std::move(years);
  return r;
}

// The set-up calls of a run that makes new simulations, before the first year.
const Calls Set{"newfrcst", "frcst", "cpffuopm 0", "xevapout EBSNNM=0"};

Calls evapyear() { return {"datename", "cpffsrom 0", "xevapout EBSNNM=0", "elmpout1"}; }
// The top-level calls of one runoff-pass year; its subbasin calls are in subcalls.
Calls runoffyear() {
  return {"datename", "cpffsrom 1", "tarv_arrsizes 2 1", "tarv_to_ovek 2 1", "extractsubflw", "lumpstor",
          "lumpout1 BSNNM=8"};
}

}  // namespace

// The year files and tables of the last run go before new simulations,
// except a file the user made read-only: it stays, and the log says so.
TEST(FcstPrvThread, ReadOnlyIntFilesAreLeftAndTold) {
  LakeRun r;
  simulate(r, {1950});
  const fs::path dir = r.lakes.front();
  writefile(dir / "OTLKMNTH.INT", "kept");
  writefile(dir / "OLD.INT", "x");
  // Owner read only: the worker's clearing of *.INT files must leave it and say so.
  fs::permissions(dir / "OTLKMNTH.INT", fs::perms::owner_read);
  ASSERT_TRUE(r.run()) << testing::PrintToString(r.log);
  EXPECT_EQ(readfile(dir / "OTLKMNTH.INT"), "kept");
  EXPECT_FALSE(fs::exists(dir / "OLD.INT"));
  EXPECT_TRUE(r.logged(dir.string() + "/OTLKMNTH.INT is read-only and was not deleted."))
      << testing::PrintToString(r.log);
}

TEST(FcstPrvThread, WithoutYearFilesOnlyTheSummaryStepsRun) {
  LakeRun r;
  simulate(r, {});
  ASSERT_TRUE(r.run()) << testing::PrintToString(r.log);
  EXPECT_EQ(r.libs.calls, concat({EvapUpdate, Set, {"ecsqfpos", "elmpout2", "csqfposr", "lumpout2"}, Statistics,
                                  Outlooks}));
  // With no year files datename is never called.
  EXPECT_TRUE(r.libs.datenamelists.empty());
  EXPECT_TRUE(r.logged("Setting up forecast run.... "));
  EXPECT_TRUE(r.logged("Creating quantiles of outputs from evap model.... "));
  EXPECT_FALSE(r.global.SkipRuns.load());
}

TEST(FcstPrvThread, EachPassStagesEveryYearFileOnce) {
  LakeRun r;
  // frcst writes the years out of order; DATENAME.LIS lists them sorted.
  const fs::path d = simulate(r, {1952, 1950, 1951}).dir("SUP");
  writefile(d / "OLD.INT", "x");
  // DLYFLOW_X950.TXT does not carry a four-digit year and must stay.
  for (const char* f : {"DLYFLOW_1950.TXT", "MONFLOW_2001.TXT", "DLYFLOW_X950.TXT"}) writefile(d / f, "x");
  r.libs.hook = [&](const std::string& call) {
    // *.INT files were cleared before the forecast set-up.
    if (call == "frcst") {
      EXPECT_FALSE(fs::exists(d / "OLD.INT"));
    }
    if (call == "csqfposr") {
      EXPECT_FALSE(fs::exists(d / "DLYFLOW_1950.TXT"));
      EXPECT_FALSE(fs::exists(d / "MONFLOW_2001.TXT"));
    }
  };
  ASSERT_TRUE(r.run()) << testing::PrintToString(r.log);
  EXPECT_EQ(r.libs.calls,
            concat({EvapUpdate, Set, evapyear(), evapyear(), evapyear(), {"ecsqfpos", "elmpout2"}, runoffyear(),
                    runoffyear(), runoffyear(), {"csqfposr", "lumpout2"}, Statistics, Outlooks}));
  // Three evaporation rounds over DAT1 files, each a name shorter as datename consumes the first,
  // then three runoff rounds over the DAT2 files they became.
  EXPECT_EQ(r.libs.datenamelists,
            (std::vector<Calls>{{"DAT11950.INT", "DAT11951.INT", "DAT11952.INT"},
                                {"DAT11951.INT", "DAT11952.INT"},
                                {"DAT11952.INT"},
                                {"DAT21950.INT", "DAT21951.INT", "DAT21952.INT"},
                                {"DAT21951.INT", "DAT21952.INT"},
                                {"DAT21952.INT"}}));
  // Each subbasin of each year: read, input files, model, results.
  ASSERT_EQ(r.libs.subcalls.size(), 3u * 22u * 4u);
  EXPECT_EQ(Calls(r.libs.subcalls.begin(), r.libs.subcalls.begin() + 4),
            (Calls{"tarv_readdata 2 1", "tarv_to_ovek 2 1", "ovek_guts 0.000000", "writeovekarraystotarv 2 1"}));
  EXPECT_EQ(r.libs.subcalls.back(), "writeovekarraystotarv 2 22");
  // One allocation and one release per runoff-model run, that is, per year.
  EXPECT_EQ(r.allocations, 3);
  EXPECT_EQ(r.releases, 3);
  // The same arrays serve every subbasin of a run (nine of them).
  EXPECT_GE(r.libs.arrays.size(), 9u);
  int32_t s5 = 0, s9 = 0;
  ASSERT_TRUE(tarv::GetFcstStartDateSeq((d / "BSNNM").string(), s5));
  ASSERT_TRUE(tarv::GetNewLumpDateSeq((d / "BSNNM").string(), s9));
  // After the passes record 9 of BSNNM matches the forecast start.
  EXPECT_EQ(s9, s5);
  EXPECT_TRUE(fs::exists(d / "DLYFLOW_X950.TXT"));
  EXPECT_TRUE(r.logged("~^~Running Ovek for outlook data, subbasin 22"));
  EXPECT_EQ(r.marks(), (Calls{"~P~SUPERIOR", "~D~SUPERIOR"}));
}

TEST(FcstPrvThread, YearTagIsFourLettersOrDigits) {
  // The tag is the four letters or digits after "FOR OUTLOOK YEAR ", colon optional; fewer, a
  // space or a path character give "xxxx".
  const std::vector<std::pair<std::string, std::string>> cases{
      {"FOR OUTLOOK YEAR 1950:", "1950"}, {"FOR OUTLOOK YEAR 1950", "1950"}, {"FOR OUTLOOK YEAR 19", "xxxx"},
      {"", "xxxx"},                       {"FOR OUTLOOK YEAR ../x:", "xxxx"}, {"FOR OUTLOOK YEAR 19 0:", "xxxx"},
      {"FOR OUTLOOK YEAR ab12:", "ab12"}, {"FOR OUTLOOK YEAR 195", "xxxx"}};
  for (const auto& [line, tag] : cases) EXPECT_EQ(tarv::TFcstPrvThread::YearTag(line), tag) << line;
}

TEST(FcstPrvThread, RunoffModelDebugFilesAreNamedByYearTagAndSubbasin) {
  struct Case {
    const char* name;
    std::function<void(FakeLibs&)> change;
    std::string tag;
  };
  const std::vector<Case> cases{
      {"year", [](FakeLibs&) {}, "1950"},
      {"no DATENAME.LIS", [](FakeLibs& l) { l.dropdatename = true; }, "xxxx"},
      {"a path in the year", [](FakeLibs& l) { l.datenameline = "FOR OUTLOOK YEAR ../a:"; }, "xxxx"},
      // Found without regard to case, anew after every subbasin.
      {"spelled in capitals", [](FakeLibs& l) { l.debugname = "OVEK_DBG.TXT"; }, "1950"},
  };
  for (const auto& c : cases) {
    LakeRun r;
    FcstLake stc;
    stc.code = "STC";
    stc.lakename = "STCLAIR";
    // The debug file is moved to Ovek_DBG_<tag>_<subbasin>.TXT in the lake directory after each
    // subbasin.
    const fs::path d = simulate(r, {1950}, stc).dir("STC");
    r.libs.debugfile = true;
    c.change(r.libs);
    // A file left under the expected name for subbasin 3 is replaced with the new contents.
    writefile(d / ("Ovek_DBG_" + c.tag + "_3.TXT"), "older");
    ASSERT_TRUE(r.run()) << c.name << testing::PrintToString(r.log);
    for (int sub = 1; sub <= 7; ++sub) {
      EXPECT_EQ(readfile(d / ("Ovek_DBG_" + c.tag + "_" + std::to_string(sub) + ".TXT")), "debug\r\n") << c.name;
    }
    // The debug name the model used is gone after each move, in whatever case it was spelled.
    EXPECT_FALSE(fs::exists(d / r.libs.debugname)) << c.name;
    EXPECT_FALSE(fs::exists(d / "Ovek_DBG_8.TXT")) << c.name;
  }
}

TEST(FcstPrvThread, APassWhoseYearFilesAreNotUsedUpEnds) {
  for (const bool evaporation : {true, false}) {
    LakeRun r;
    simulate(r, {1950, 1951});
    if (evaporation) {
      // Year files are never removed, so the first name stays staged round after round until the
      // worker stops after as many rounds as there are years.
      r.libs.consume = false;
    } else {
      // The runoff pass stages without consuming.
      r.libs.hook = [&](const std::string& call) {
        // elmpout2 closes the evaporation pass, so from the runoff pass on nothing is consumed.
        if (call == "elmpout2") r.libs.consume = false;
      };
    }
    EXPECT_FALSE(r.run());
    const std::string pass = evaporation ? "1" : "2";
    EXPECT_TRUE(r.logged("The scenario-year files DAT" + pass + "????.INT were not used up after 2 years; DAT" + pass +
                         "1950.INT is left."))
        << testing::PrintToString(r.log);
    // The evaporation pass stops after 2 rounds; the runoff case runs 2 evaporation and 2 runoff
    // rounds.
    EXPECT_EQ(std::count(r.libs.calls.begin(), r.libs.calls.end(), "datename"), evaporation ? 2 : 4);
    EXPECT_EQ(r.marks(), (Calls{"~P~SUPERIOR", "~E~SUPERIOR"}));
    EXPECT_TRUE(r.global.ErrorCondition.load());
  }
}

// Each round lists the year files as the directory holds them then: one
// made or removed by someone else during a round is in, or out of, the
// next round's DATENAME.LIS.
TEST(FcstPrvThread, EachRoundListsTheYearFilesAsTheyAreThen) {
  LakeRun r;
  simulate(r, {1950, 1951, 1952});
  bool changed = false;
  // Changes made once, during the first round: a new lower-case year file and the removal of a
  // staged one.
  r.libs.hook = [&](const std::string& call) {
    if (call != "datename" || changed) return;
    changed = true;
    writefile("dat11949.int", "made elsewhere");
    fs::remove("DAT11952.INT");
  };
  ASSERT_TRUE(r.run()) << testing::PrintToString(r.log);
  ASSERT_GE(r.libs.datenamelists.size(), 3u);
  EXPECT_EQ(r.libs.datenamelists[0], (Calls{"DAT11950.INT", "DAT11951.INT", "DAT11952.INT"}));
  // The new file sorts first without regard to case; DAT11952.INT is gone.
  EXPECT_EQ(r.libs.datenamelists[1], (Calls{"dat11949.int", "DAT11951.INT"}));
  // The fake removed dat11949.int instead of renaming it (its prefix is lower case), so only
  // DAT11951.INT remains.
  EXPECT_EQ(r.libs.datenamelists[2], (Calls{"DAT11951.INT"}));
}

TEST(FcstPrvThread, MichiganHuronRunsTheRunoffModelWithoutSubbasins) {
  LakeRun r;
  FcstLake mhu;
  mhu.code = "MHU";
  mhu.lakename = "MHURON";
  mhu.forceovek = true;
  simulate(r, {1950}, mhu);
  ASSERT_TRUE(r.run()) << testing::PrintToString(r.log);
  EXPECT_TRUE(r.libs.subcalls.empty());
  // The forced update runs the runoff model without subbasins; together with the year's run that
  // is two runs of this kind and one of the pass kind, three allocations.
  EXPECT_EQ(std::count(r.libs.calls.begin(), r.libs.calls.end(), "tarv_arrsizes -9 1"), 2);
  EXPECT_EQ(std::count(r.libs.calls.begin(), r.libs.calls.end(), "tarv_arrsizes 2 1"), 1);
  EXPECT_EQ(r.allocations, 3);
  EXPECT_EQ(r.releases, 3);
  EXPECT_EQ(readlines(r.tmp / "FORECAST.CFG"), (Calls{"MHUDIR=" + r.dir("MHU").string()}));
}

TEST(FcstPrvThread, CancelBetweenSubbasinsFreesTheArraysOnce) {
  LakeRun r;
  simulate(r, {1950, 1951});
  r.libs.hook = [&](const std::string& call) {
    // Stop set during subbasin 2 of the first year; the second year is never started.
    if (call == "writeovekarraystotarv 2 2") r.stop = true;
  };
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.libs.subcalls.back(), "writeovekarraystotarv 2 2");
  EXPECT_EQ(r.allocations, 1);
  EXPECT_EQ(r.releases, 1);
  EXPECT_TRUE(r.global.ErrorCondition.load());
  // A stopped lake keeps its "Processing" mark.
  EXPECT_EQ(r.marks(), (Calls{"~P~SUPERIOR"}));
  // Subbasin calls go to subcalls, so the last top-level call is the size query of that year.
  EXPECT_EQ(r.libs.calls.back(), "tarv_arrsizes 2 1");
}

TEST(FcstPrvThread, LibraryFailuresInThePassesEndTheLake) {
  struct Case {
    std::string routine;
    bool raise;
    std::string message;  // "" when none
  };
  const std::vector<Case> cases{
      {"frcst", false, "~!~ErrStat = 3"},
      {"frcst", true, "~!~Error trying to use FRCST from DLL.  Dunno why!"},
      {"datename", true, "~!~Error trying to use DATENAME from DLL.  Dunno why!"},
      {"datename", false, ""},
      {"cpffsrom", true, "~!~Error trying to use CPFFSROM from DLL.  Dunno why!"},
      {"elmpout1", true, "~!~Error trying to use ELMPOUT1 from DLL.  Dunno why!"},
      {"ecsqfpos", true, "~!~Error trying to use ECSQFPOS from DLL.  Dunno why!"},
      {"elmpout2", false, ""},
      {"lumpout1", true, "~!~Error trying to use LUMPOUT1 from DLL.  Dunno why!"},
      {"csqfposr", true, "~!~Error trying to use CSQFPOSR from DLL.  Dunno why!"},
      {"lumpout2", true, "~!~Error trying to use LUMPOUT2 from DLL.  Dunno why!"},
      {"lumpout2", false, ""},
      {"tarv_arrsizes", false, "Tarv_ArrSizes failed."},
      {"ovek_guts", false, "[traceback]: Ovek_Guts..."},
      {"tarv_readdata", false, ""},
  };
  for (const auto& c : cases) {
    LakeRun r;
    simulate(r, {1950});
    if (c.raise) {
      r.libs.throws.insert(c.routine);
    } else {
      r.libs.status[c.routine] = 3;
    }
    const std::string label = c.routine + (c.raise ? " raised" : " status");
    EXPECT_FALSE(r.run()) << label;
    const std::string last = r.libs.calls.back().starts_with(c.routine) ? r.libs.calls.back() : r.libs.subcalls.back();
    EXPECT_TRUE(last.starts_with(c.routine)) << label;
    if (!c.message.empty()) {
      EXPECT_TRUE(r.logged(c.message)) << label << testing::PrintToString(r.log);
    }
    EXPECT_EQ(r.marks(), (Calls{"~P~SUPERIOR", "~E~SUPERIOR"})) << label;
    EXPECT_TRUE(r.global.ErrorCondition.load()) << label;
    EXPECT_EQ(r.allocations, r.releases) << label;
  }
}

TEST(FcstPrvThread, UnusableArraySizesFailBeforeAnythingIsAllocated) {
  // Zero, negative and 2'000'000'000 counts are each rejected before any array is made.
  const std::vector<std::pair<int32_t, int32_t>> cases{{0, 10}, {6, 0}, {-1, 10}, {6, -365}, {6, 2'000'000'000},
                                                       {2'000'000'000, 10}};
  for (const auto& [bc, ds] : cases) {
    LakeRun r;
    simulate(r, {1950});
    r.libs.bc = bc;
    r.libs.ds = ds;
    EXPECT_FALSE(r.run()) << bc << " " << ds;
    EXPECT_TRUE(r.logged("Tarv_ArrSizes gave array sizes that cannot be used: BC = " + std::to_string(bc) +
                         ", DS = " + std::to_string(ds) + "."))
        << testing::PrintToString(r.log);
    EXPECT_EQ(r.allocations, 0);
    EXPECT_TRUE(r.libs.subcalls.empty());
    EXPECT_EQ(r.log.back(), "~E~SUPERIOR");
  }
}

TEST(FcstPrvThread, ADescriptorThatCannotBeWrittenAfterTheRunoffModelFailsTheLake) {
  LakeRun r;
  simulate(r, {1950});
  r.prepare = [](tarv::TFcstPrvThread& t) {
    // Only descriptor 8, the one written after the forecast runoff model, fails; every other write
    // goes through.
    t.WritePD = [](std::string_view f, int32_t pd) {
      return pd == 8 ? tarv::TWriteNewPDResult::Failed : tarv::WriteNewPD(f, pd);
    };
  };
  EXPECT_FALSE(r.run());
  EXPECT_TRUE(r.logged("Error updating PD in BSNNM after running Ovek for forecast period!"));
  EXPECT_EQ(r.libs.calls.back(), "tarv_arrsizes 2 1");
  EXPECT_EQ(r.log.back(), "~E~SUPERIOR");
}

// The basin header records the workbench writes after a model step: one
// that cannot be written ends the lake there, with its message.
TEST(FcstPrvThread, AHeaderRecordThatCannotBeWrittenAfterAModelStepFailsTheLake) {
  // BSNNM cut after record 8: record 9 can be neither read nor written.
  const auto cutrecord9 = [](const fs::path& dir, const std::string& after) {
    // Returns a hook that truncates BSNNM after the named call; dir and after are captured by
    // value so the hook outlives the factory.
    return [dir, after](const std::string& call) {
      // 8 * 12 bytes keeps the first eight 12-byte records.
      if (call.starts_with(after)) fs::resize_file(dir / "BSNNM", 8 * 12);
    };
  };
  struct Case {
    const char* name;
    std::function<void(FcstLake&)> change;
    std::function<void(LakeRun&, const fs::path&)> fault;
    std::string message;
    std::string lastcall;  // nothing after it
  };
  const std::vector<Case> cases{
      {"descriptor 5 after the provisional run", [](FcstLake& l) { l.newmet = -30; },
       [](LakeRun& r, const fs::path&) {
         r.prepare = [](tarv::TFcstPrvThread& t) {
           // Only descriptor 5 fails, so the provisional run completes and the write after it
           // fails.
           t.WritePD = [](std::string_view f, int32_t pd) {
             return pd == 5 ? tarv::TWriteNewPDResult::Failed : tarv::WriteNewPD(f, pd);
           };
         };
       },
       "~!~Error updating PD after running Ovek for provisional data period!", "tarv_arrsizes 1 1"},
      {"record 9 after LUMPSTOR", [](FcstLake& l) { l.newlump = -1; },
       [&](LakeRun& r, const fs::path& d) { r.libs.hook = cutrecord9(d, "lumpstor"); },
       "Error updating BSNNM file after LUMPSTOR.", "lumpstor"},
      {"record 9 after the forecast", [](FcstLake&) {},
       [&](LakeRun& r, const fs::path& d) { r.libs.hook = cutrecord9(d, "writeovekarraystotarv 2"); },
       "Error updating BSNNM file after forecast with Ovek.", "tarv_arrsizes 2 1"},
  };
  for (const auto& c : cases) {
    LakeRun r;
    FcstLake lake;
    c.change(lake);
    simulate(r, {1950}, lake);
    c.fault(r, r.dir(lake.code));
    EXPECT_FALSE(r.run()) << c.name;
    EXPECT_TRUE(r.logged(c.message)) << c.name << testing::PrintToString(r.log);
    EXPECT_EQ(r.libs.calls.back(), c.lastcall) << c.name;
    EXPECT_EQ(r.log.back(), "~E~SUPERIOR") << c.name;
  }
}

// ---- The binding ------------------------------------------------------------------------------

TEST(OutsideLibraries, LibrariesComeFromTheProgramsOwnFolderOnly) {
  testsupport::TempDir tmp;
  // Libraries in the current directory are never taken.
  for (const char* lib : {"libkelvad1.so", "libkelvad2.so", "libkelvad3.so"}) {
    fs::copy_file(fs::path(testsupport::libdir()) / lib, tmp / lib);
  }
  // Empty, relative and missing directories all leave the libraries unloaded.
  for (const fs::path& dir : std::vector<fs::path>{"", ".", "lib", tmp / "none"}) {
    tarv::OutsideLibraries procs(dir);
    EXPECT_FALSE(procs.kelvad1().loaded()) << dir;
    EXPECT_FALSE(procs.kelvad2().loaded()) << dir;
    int32_t status = -5, handle = 0;
    EXPECT_THROW(procs.newfrcst(&status, &handle, "SUP", 3), tarv::RoutineUnavailable) << dir;
    EXPECT_THROW(procs.datename(&status, &handle, "SUP", 3), tarv::RoutineUnavailable) << dir;
    // A routine that is unavailable throws without writing its status.
    EXPECT_EQ(status, -5);
  }
  // The program's folder holds every routine of the forecast run, each
  // in its own library.
  tarv::OutsideLibraries procs;
  for (const auto* lib : {&procs.kelvad1(), &procs.kelvad2(), &procs.kelvad3(), &procs.drosk()}) {
    EXPECT_TRUE(lib->loaded()) << lib->error();
  }
  for (const char* name : {"newfrcst_", "frcst_", "cpffuopm_", "xevapout_", "tarv_to_ovek_", "extractsubflw_",
                           "lumpstor_", "tarv_arrsizes_", "tarv_readdata_", "ovek_guts_", "writeovekarraystotarv_"}) {
    EXPECT_NE(procs.kelvad1().routine(name), nullptr) << name;
  }
  for (const char* name :
       {"datename_", "cpffsrom_", "elmpout1_", "ecsqfpos_", "elmpout2_", "lumpout1_", "csqfposr_", "lumpout2_"}) {
    EXPECT_NE(procs.kelvad2().routine(name), nullptr) << name;
  }
  for (const char* name : {"phistdat_", "sandor_"}) EXPECT_NE(procs.kelvad3().routine(name), nullptr) << name;
  // A routine asked of the wrong library throws rather than returning null.
  EXPECT_THROW(procs.kelvad1().routine("datename_"), tarv::RoutineUnavailable);
}

TEST(OutsideLibraries, AnUnavailableRoutineIsNamedAndEndsTheLake) {
  LakeRun r;
  r.addlake(FcstLake{});
  // The first library comes from a missing directory; the other two are the fake.
  tarv::OutsideLibraries none(fs::path("/nonexistent/lib"));
  tarv::TFcstPrvThread t(r.global, [&](const std::string& s) { r.log.push_back(s); }, Handle,
                         {none, r.libs, r.libs});
  t.NumLakesToRun = 1;
  t.LakeDirs[1] = tarv::CfgPath(r.lakes[0]);
  t.Execute(r.stop);
  fs::current_path(r.tmp.path());
  EXPECT_FALSE(t.ReturnFlag());
  // cpffuopm is the first first-library routine a matching lake calls, so its unavailability is
  // reported like a thrown call.
  EXPECT_TRUE(r.logged("~!~Error trying to use CPFFUOPM from DLL.  Dunno why!")) << testing::PrintToString(r.log);
  EXPECT_EQ(r.log.back(), "~E~SUPERIOR");
}
