// The workers' threads as the system shows them: each named, the forecast
// and station-file threads one nice step below the main thread, the
// provisional-data thread beside it. Read back from /proc while each runs
// on a thread of its own.
#include "tarv/runtime/workerthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "tarv/common/myglobal.h"
#include "tarv/common/outsidelibraries.h"
#include "tarv/forecast/fcstprvthread.h"
#include "tarv/station/mkstnthread.h"
#include "tarv/station/provdatathread.h"
#include "testsupport/scripteddialogs.h"
#include "testsupport/tempdir.h"

namespace {

// The name and nice value of a thread as /proc shows them ("self" for the
// main thread, "thread-self" for the calling one).
struct Shown {
  std::string name;
  int nice = 99;
};

Shown shown(const std::string& which) {
  Shown s;
  std::ifstream comm("/proc/" + which + "/comm");
  std::getline(comm, s.name);
  std::ifstream statfile("/proc/" + which + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statfile)), std::istreambuf_iterator<char>());
  // The fields after the name in parentheses: state is field 3, nice 19.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int f = 3; f <= 19 && rest >> field; ++f) {
    if (f == 19) s.nice = std::stoi(field);
  }
  return s;
}

// Runs a worker's body on a thread of its own; what /proc showed of that
// thread when it sent its first message.
Shown runalone(const std::function<void(tarv::StatusSender, const std::atomic<bool>&)>& body) {
  Shown seen;
  bool first = true;
  const tarv::StatusSender send = [&](const std::string&) {
    if (first) seen = shown("thread-self");
    first = false;
  };
  std::atomic<bool> terminated{false};
  std::thread t([&] { body(send, terminated); });
  t.join();
  return seen;
}

class NoDrosk final : public tarv::DroskRoutines {
 public:
  void errchk(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) override {}
  void prvsnal(int32_t*, int32_t*, int32_t*) override {}
  void disavmet(int32_t*, int32_t*, int32_t*) override {}
  void lump_prv(int32_t*, int32_t*, const char*, int32_t) override {}
};

TEST(WorkerThreads, EachIsNamedAndTheLongRunsGoOneStepBelowTheMainThread) {
  testsupport::TempDir tmp;  // the forecast worker changes the current directory
  const Shown main = shown("self");
  const int below = std::min(main.nice + 1, 19);

  tarv::OutsideLibraries libs(tmp.path());  // none there: no routine is called
  tarv::TMyGlobal global;
  const Shown fcst = runalone([&](tarv::StatusSender send, const std::atomic<bool>& stop) {
    tarv::TFcstPrvThread w(global, std::move(send), 0, tarv::FcstLibraries{libs, libs, libs});
    w.NumLakesToRun = 1;
    w.LakeDirs[1] = tarv::CfgPath((tmp / "nolake").string());
    w.Execute(stop);
  });
  EXPECT_EQ(fcst.name, "FcstPrvThread");
  EXPECT_EQ(fcst.nice, below);

  ScriptedDialogs dialogs;
  const Shown stn = runalone([&](tarv::StatusSender send, const std::atomic<bool>& stop) {
    tarv::TMkStnThread w(tarv::TMakeStnInfo{}, std::move(send), dialogs);
    w.Execute(stop);
  });
  EXPECT_EQ(stn.name, "MkStnThread");
  EXPECT_EQ(stn.nice, below);

  NoDrosk drosk;
  const Shown prv = runalone([&](tarv::StatusSender send, const std::atomic<bool>& stop) {
    tarv::TProvDataThread w(tarv::TAddPrvDataInfo{}, std::move(send), 0, drosk);
    w.Execute(stop);
  });
  EXPECT_EQ(prv.name, "ProvDataThread");
  EXPECT_EQ(prv.nice, main.nice);

  // A body run on the main thread (as the other tests run them) leaves it
  // as it was.
  std::atomic<bool> stop{false};
  tarv::TProvDataThread here(tarv::TAddPrvDataInfo{}, {}, 0, drosk);
  here.Execute(stop);
  const Shown after = shown("self");
  EXPECT_EQ(after.name, main.name);
  EXPECT_EQ(after.nice, main.nice);
}

}  // namespace
