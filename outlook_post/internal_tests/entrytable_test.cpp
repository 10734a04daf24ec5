// The entry layer: the table of exported routines and the end of a call
// whose body throws (nothing may cross the C boundary).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/vorneutil.h"
#include "entry.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"
#include "testsupport/windowlog.h"

namespace fs = std::filesystem;

namespace {

// A lake directory SUP below a FORECAST.CFG that names it, current while the
// object lives.
struct Lake {
  testsupport::TempDir top{false};
  // Members initialise in declaration order, so the old working directory is saved before the
  // constructor body changes it; the destructor puts it back for the tests that follow.
  fs::path saved = fs::current_path();
  fs::path dir = top / "SUP";
  testsupport::WindowLog log{6161};
  Lake() {
    fs::create_directory(dir);
    // FORECAST.CFG maps entry 1 to the SUP directory, written with a trailing slash.
    testsupport::writeforecastcfg(top / "FORECAST.CFG", std::map<int32_t, std::string>{{1, top.dir() + "SUP/"}});
    fs::current_path(dir);
  }
  ~Lake() { fs::current_path(saved); }
  // The lake name "SUP" is passed with its length, 3.
  kelvad2::Call call() const { return {0, log.handle(), "SUP", 3}; }
};

TEST(Kelvad2EntryTable, EveryRoutineOnceWithTheTracebackItsBodySends) {
  std::set<std::string_view> names;
  for (const kelvad2::EntryPoint& e : kelvad2::entrypoints) {
    SCOPED_TRACE(std::string(e.name));
    // insert(...).second is false for a name already seen, so a duplicate name fails here.
    EXPECT_TRUE(names.insert(e.name).second);
    // The lookup by name must return the table's own element.
    EXPECT_EQ(&kelvad2::entrypoint(e.name), &e);
    EXPECT_TRUE(e.module.ends_with(".cpp"));
    // A lake without its files: every body fails and ends with its traceback.
    Lake lake;
    // A status of -7 shows whether guarded writes it; 1 marks the failure.
    int32_t status = -7;
    kelvad2::guarded(e, &status, lake.call());
    EXPECT_EQ(status, 1);
    ASSERT_FALSE(lake.log.texts().empty());
    EXPECT_EQ(lake.log.texts().back(), "[traceback] : " + std::string(e.traceback));
    EXPECT_TRUE(fs::exists(lake.dir / "ERROR.INT"));
  }
  EXPECT_EQ(names.size(), 9u);
}

TEST(Kelvad2EntryTable, AThrowingBodyEndsLikeEveryFailure) {
  struct Case {
    const char* what;
    void (*body)(const kelvad2::Call&, int32_t&);
    const char* message;
  } cases[] = {
      {"out of memory after the common start",
       [](const kelvad2::Call& c, int32_t&) {
         ASSERT_TRUE(kelvad2::commonstart(c.handle, c.lake, c.lakelen));
         // The open file checks that a throwing body still ends with no file left open under the
         // lake.
         ASSERT_GE(vorneutil::openfile("OPEN.DAT", basin::OpenMode::create), 0);
         throw std::bad_alloc();
       },
       "CMOFPOSR: Out of memory"},
      {"anything else",
       [](const kelvad2::Call& c, int32_t&) {
         ASSERT_TRUE(kelvad2::commonstart(c.handle, c.lake, c.lakelen));
         throw std::runtime_error("x");
       },
       "CMOFPOSR: Internal failure: x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lake lake;
    // The entry is a copy, so replacing its body leaves the table unchanged.
    kelvad2::EntryPoint e = kelvad2::entrypoint("cmofposr_");
    e.body = c.body;
    int32_t status = -7;
    kelvad2::guarded(e, &status, lake.call());
    EXPECT_EQ(status, 1);
    // Each throw gives one message line, then the traceback of cmofposr_.
    EXPECT_EQ(lake.log.texts(), (std::vector<std::string>{c.message, "[traceback] : DO_CMOFP..."}));
    EXPECT_EQ(testsupport::readfile(lake.dir / "ERROR.INT"),
              " This ERROR.INT file created by Tarv forecast package\r\n");
    EXPECT_TRUE(testsupport::openfilesunder(lake.top.path()).empty());
    // The throw still leaves error level 1.
    EXPECT_EQ(errorprocess::state.errorlevel, 1);
  }
}

}  // namespace
