/*
 * Checks the shared library's exports and what its entry points have in common: lake-code lookup
 * in FORECAST.CFG through cpffsrom_, the message when the configuration is missing, the console
 * fallback when ERROR.INT cannot be written, and how mymsg_api_ trims window text. Tree builds a
 * temporary top directory with FORECAST.CFG and makes SUP/ the current directory, so the ERROR.INT
 * checks resolve inside SUP/. It restores the previous directory on destruction.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kelvad2.h"
#include "testsupport/tempdir.h"
#include "windowlog.h"

namespace fs = std::filesystem;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::writefile;

namespace {
// A lake tree: FORECAST.CFG in the top directory, SUP/ as the current directory.
struct Tree {
  TempDir top{false};
  // Captured before the constructor changes directory.
  fs::path saved = fs::current_path();
  explicit Tree(const std::string& cfg) {
    fs::create_directory(top / "SUP");
    writefile(top / "FORECAST.CFG", cfg);
    fs::current_path(top / "SUP");
  }
  ~Tree() { fs::current_path(saved); }
  // Trailing slash, as paths appear in messages.
  std::string supdir() const { return top.dir() + "SUP/"; }
};
}  // namespace

TEST(Kelvad2Library, ExportsTheTenEntryPointsAndNothingOfTheCore) {
  // RTLD_NOW resolves every reference at load, so an unresolved symbol fails dlopen here rather
  // than at a later call.
  void* h = dlopen((testsupport::libdir() + "/libkelvad2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  for (const char* name : {"datename_", "cpffsrom_", "elmpout1_", "ecsqfpos_", "elmpout2_", "lumpout1_",
                           "csqfposr_", "lumpout2_", "cmofposr_", "mymsg_api_"}) {
    EXPECT_NE(dlsym(h, name), nullptr) << name;
  }
  // A symbol of the internal core must not be visible.
  EXPECT_EQ(dlsym(h, "_ZN12errorprocess5stateE"), nullptr);  // the core stays private
  dlclose(h);
}

TEST(Kelvad2Entry, LakeCodeLookupAndTheNoEntryMessage) {
  struct Case {
    std::string code;
    bool found;
    std::string shown;  // the 20-character buffer in the message
  } cases[] = {
      {" sup", true, ""},
      {"Superior", true, ""},
      {"MHU", true, ""},
      {"CHA", false, "CHA                 "},
      {"xyz", false, "XYZ                 "},
      {"ERI", false, "ERI                 "},  // lake without a directory line
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", false, "ABCDEFGHIJKLMNOPQRST"},
      {"", false, "                    "},
  };
  // Placeholder content, replaced once supdir() is known.
  Tree tree("SUPDIR=" + std::string() + "PLACEHOLDER\r\n");
  // The found cases show that a mixed-case "SupDir = " line with blanks around '=' still matches;
  // ERI has no line here.
  writefile(tree.top / "FORECAST.CFG", "SupDir = " + tree.supdir() + "\r\nMHUDIR=" + tree.supdir() +
                                           "\r\nPRGDIR=/secret\r\n");
  for (const auto& c : cases) {
    WindowLog log;
    int32_t status = -7, mode = 1, handle = log.handle();
    // The code goes by pointer and length with no terminator; the empty case passes a length of 0.
    cpffsrom_(&mode, &status, &handle, c.code.data(), static_cast<int32_t>(c.code.size()));
    if (c.found) {
      EXPECT_EQ(status, 0) << c.code;
      EXPECT_TRUE(log.texts().empty()) << c.code;
      EXPECT_FALSE(fs::exists("ERROR.INT"));
    } else {
      EXPECT_EQ(status, 1) << c.code;
      ASSERT_EQ(log.texts().size(), 2u) << c.code;
      // The code appears uppercased and blank-padded or cut to 20 characters: "xyz" gives "XYZ"
      // plus 17 blanks, and the 25-letter code stops at T.
      EXPECT_EQ(log.texts()[0], " No entry in FORECAST.CFG for " + c.shown + "!  Forecast aborted!");
      EXPECT_EQ(log.texts()[1], "[traceback] : DO_CPFFSROM...");
      EXPECT_EQ(readfile("ERROR.INT"), " This ERROR.INT file created by Tarv forecast package\r\n");
      // Removed so the next found case can check that it is absent.
      fs::remove("ERROR.INT");
    }
  }
}

TEST(Kelvad2Entry, MissingConfigurationGivesTheReadersMessageOnly) {
  TempDir top(false);
  fs::create_directory(top / "SUP");
  const fs::path saved = fs::current_path();
  fs::current_path(top / "SUP");
  WindowLog log;
  int32_t status = 0, handle = log.handle();
  // No FORECAST.CFG exists above SUP, so only the reader's message comes before the traceback.
  lumpout2_(&status, &handle, "SUP", 3);
  // Restored before the checks, and before top's destructor runs at the end of the test.
  fs::current_path(saved);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Error opening forecast configuration file",
                                                   "[traceback] : DO_LMP2..."}));
  EXPECT_TRUE(fs::exists(top / "SUP" / "ERROR.INT"));
}

// A failed call whose ERROR.INT cannot be written says so on the console
// and still returns status 1.
TEST(Kelvad2Entry, AnErrorIntThatCannotBeWrittenIsToldOnTheConsole) {
  Tree tree("SUPDIR=/nowhere/\r\n");
  // A directory named ERROR.INT keeps the file from being written.
  fs::create_directory("ERROR.INT");
  WindowLog log;
  int32_t status = 0, handle = log.handle();
  testing::internal::CaptureStderr();
  lumpout2_(&status, &handle, "CHA", 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error writing file " + tree.supdir() + "ERROR.INT\n");
  EXPECT_EQ(status, 1);
  // lumpout2_'s message ends at "!" without the abort text that cpffsrom_ adds.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{" No entry in FORECAST.CFG for CHA                 !",
                                                   "[traceback] : DO_LMP2..."}));
}

TEST(Kelvad2Entry, WindowTextIsTrimmedAndCutTo254) {
  WindowLog log;
  int32_t handle = log.handle();
  const std::string longtext(300, 'x');
  // The length 255 is cut to 254 characters.
  mymsg_api_(&handle, longtext.data(), 255);
  mymsg_api_(&handle, "abc    ", 7);
  // All blanks trim to an empty line, which is still logged.
  mymsg_api_(&handle, "      ", 6);
  int32_t nobody = 999;
  // An unknown handle returns 0 and logs nothing, so the log holds only the three messages above.
  EXPECT_EQ(mymsg_api_(&nobody, "lost", 4), 0);
  ASSERT_EQ(log.texts().size(), 3u);
  EXPECT_EQ(log.texts()[0], std::string(254, 'x'));
  EXPECT_EQ(log.texts()[1], "abc");
  EXPECT_EQ(log.texts()[2], "");
}
