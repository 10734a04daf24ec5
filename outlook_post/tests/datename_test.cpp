// datename_ through the exported interface: which line of DATENAME.LIS is
// staged, what DATEFILE.INT, the DAT2 copy and the new DATENAME.LIS hold,
// and what each failure leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kelvad2.h"
#include "testsupport/chain.h"
#include "windowlog.h"

namespace fs = std::filesystem;
using testsupport::Chain;
using testsupport::ChainSpec;
using testsupport::readfile;
using testsupport::writefile;

namespace {

const std::string errorint = " This ERROR.INT file created by Tarv forecast package\r\n";

struct Staging {
  WindowLog log;
  Chain chain;
  std::string dir;  // the lake directory as the messages show it
  Staging() : chain(spec(log.handle()), entries()), dir(chain.lakedir().string() + "/") {}

  static ChainSpec spec(int32_t handle) {
    ChainSpec s;
    s.years = {1950, 1951};
    s.handle = handle;
    return s;
  }
  static testsupport::EntryPoints entries() {
    testsupport::EntryPoints e;
    e.datename = &datename_;
    return e;
  }
  int32_t stage(const std::string& list) {
    writefile(chain.file("DATENAME.LIS"), list);
    return chain.call(&datename_);
  }
  bool exists(const std::string& name) const { return fs::exists(chain.file(name)); }
};

}  // namespace

TEST(Kelvad2DateName, StagesTheFirstUsableNameOfTheList) {
  Staging s;
  // Year-file lines: seven blanks and a digit stay; trailing blanks go; a
  // longer line is cut to ten characters; lines after the seventh are
  // dropped. LF line ends are read like CRLF.
  writefile(s.chain.file("DAT11950.INT"),
            "       5\n6                    \n1950xxxxxxxxxxxx\n  31\r\n   5\n1951\n  12\nextra\nmore\n");
  const int32_t status = s.stage(
      "\r\n            \r\nDATA.INT\r\ndat11950.int\r\nXDAT1950.INT\r\nDAT11950.INT.BAK\r\nDAT11951.INT\r\n");

  EXPECT_EQ(status, 0);
  EXPECT_TRUE(s.log.texts().empty());
  const std::string staged = "       5\r\n6\r\n1950xxxxxx\r\n  31\r\n   5\r\n1951\r\n  12\r\n";
  EXPECT_EQ(readfile(s.chain.file("DATEFILE.INT")), staged);
  EXPECT_EQ(readfile(s.chain.file("DAT21950.INT")), staged);
  EXPECT_FALSE(s.exists("DAT11950.INT"));
  EXPECT_TRUE(s.exists("DAT11951.INT"));
  EXPECT_EQ(readfile(s.chain.file("DATENAME.LIS")), "FOR OUTLOOK YEAR 1950:\r\n");
  EXPECT_EQ(s.chain.outlookyear(), "1950");
  EXPECT_FALSE(s.exists("ERROR.INT"));
  EXPECT_TRUE(s.chain.openfiles().empty());
}

TEST(Kelvad2DateName, OnlyADat1NameIsCopiedForTheRunoffPass) {
  struct Case {
    std::string listed;  // the year file named in DATENAME.LIS
    std::string copy;    // the DAT2 copy it leaves, "" for none
    std::vector<std::string> texts;
  } cases[] = {
      {"DAT11950.INT", "DAT21950.INT", {}},
      {"DAT21950.INT", "", {"Processing year 1950"}},
      {"DATX1950.INT", "", {"Processing year 1950"}},  // anything but "1" is the runoff pass
      {"DAT2195 .INT", "", {"Processing year 195"}},
  };
  for (const auto& c : cases) {
    Staging s;
    fs::remove(s.chain.file("DAT11950.INT"));
    const std::string lines = "1\r\n6\r\n1950\r\n4\r\n5\r\n6\r\n7\r\n";
    writefile(s.chain.file(c.listed), lines);
    EXPECT_EQ(s.stage(c.listed + "\r\n"), 0) << c.listed;
    EXPECT_EQ(s.log.texts(), c.texts) << c.listed;
    EXPECT_FALSE(s.exists(c.listed)) << c.listed;
    EXPECT_EQ(readfile(s.chain.file("DATEFILE.INT")), lines) << c.listed;
    EXPECT_EQ(s.exists("DAT21950.INT"), !c.copy.empty()) << c.listed;
    if (!c.copy.empty()) {
      EXPECT_EQ(readfile(s.chain.file(c.copy)), lines);
    }
    EXPECT_EQ(readfile(s.chain.file("DATENAME.LIS")),
              "FOR OUTLOOK YEAR " + c.listed.substr(4, 4) + ":\r\n");
  }
}

// A name with a path separator would open and then delete a file outside the
// lake directory: it is skipped like any other unusable name.
TEST(Kelvad2DateName, NamesWithAPathSeparatorAreNotUsable) {
  for (const std::string bad : {"DAT/1950.INT", "DAT\\1950.INT"}) {
    Staging s;
    fs::create_directory(s.chain.file("DAT"));
    writefile(s.chain.file("DAT") / "1950.INT", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
    EXPECT_EQ(s.stage(bad + "\r\nDAT11951.INT\r\n"), 0) << bad;
    EXPECT_TRUE(fs::exists(s.chain.file("DAT") / "1950.INT")) << bad;
    EXPECT_EQ(readfile(s.chain.file("DATENAME.LIS")), "FOR OUTLOOK YEAR 1951:\r\n") << bad;
    EXPECT_TRUE(s.log.texts().empty()) << bad;

    // Alone in the list it leaves no usable line at all.
    s.log.texts().clear();
    EXPECT_EQ(s.stage(bad + "\r\n"), 1) << bad;
    EXPECT_EQ(s.log.texts(), (std::vector<std::string>{"DATENAME: Error reading file " + s.dir + "DATENAME.LIS",
                                                       "[traceback] : DO_DateName..."}));
    EXPECT_TRUE(fs::exists(s.chain.file("DAT") / "1950.INT")) << bad;
  }
}

TEST(Kelvad2DateName, FailuresReportThePathAndLeaveWhatWasDone) {
  struct Case {
    std::string name;
    std::function<void(Staging&)> setup;  // the list is "DAT11950.INT" unless setup removes it
    std::string message;                  // after the lake directory
    std::vector<std::string> present;     // files left in the lake directory
    std::vector<std::string> absent;
  } cases[] = {
      {"no list", [](Staging& s) { fs::remove(s.chain.file("DATENAME.LIS")); },
       "DATENAME: Error opening file DATENAME.LIS", {"DAT11950.INT"}, {"DATEFILE.INT", "DAT21950.INT"}},
      {"no usable line", [](Staging& s) { writefile(s.chain.file("DATENAME.LIS"), "DAT21950.TXT\r\n\r\n"); },
       "DATENAME: Error reading file DATENAME.LIS", {"DATENAME.LIS", "DAT11950.INT"}, {"DATEFILE.INT"}},
      {"year file missing", [](Staging& s) { fs::remove(s.chain.file("DAT11950.INT")); },
       "DATENAME: Error opening file DAT11950.INT", {"DATEFILE.INT"}, {"DATENAME.LIS", "DAT21950.INT"}},
      {"year file of five lines",
       [](Staging& s) { writefile(s.chain.file("DAT11950.INT"), "1\r\n6\r\n1950\r\n4\r\n5\r\n"); },
       "DATENAME: Error reading file DAT11950.INT", {"DATEFILE.INT", "DAT11950.INT"},
       {"DATENAME.LIS", "DAT21950.INT"}},
      {"copy cannot be created", [](Staging& s) { fs::create_directory(s.chain.file("DAT21950.INT")); },
       "DATENAME: Error opening file DAT21950.INT", {"DATEFILE.INT", "DAT11950.INT"}, {"DATENAME.LIS"}},
  };
  for (const auto& c : cases) {
    Staging s;
    writefile(s.chain.file("DATENAME.LIS"), "DAT11950.INT\r\n");
    c.setup(s);
    EXPECT_EQ(s.chain.call(&datename_), 1) << c.name;
    const std::size_t at = c.message.find("file ") + 5;
    const std::string message = c.message.substr(0, at) + s.dir + c.message.substr(at);
    EXPECT_EQ(s.log.texts(), (std::vector<std::string>{message, "[traceback] : DO_DateName..."})) << c.name;
    EXPECT_EQ(readfile(s.chain.file("ERROR.INT")), errorint) << c.name;
    EXPECT_TRUE(s.chain.openfiles().empty()) << c.name;
    for (const auto& f : c.present) EXPECT_TRUE(s.exists(f)) << c.name << ": " << f;
    for (const auto& f : c.absent) EXPECT_FALSE(s.exists(f)) << c.name << ": " << f;
  }
  // The five lines read before the failure were written.
  Staging s;
  writefile(s.chain.file("DAT11950.INT"), "1\r\n6\r\n1950\r\n4\r\n5\r\n");
  EXPECT_EQ(s.stage("DAT11950.INT\r\n"), 1);
  EXPECT_EQ(readfile(s.chain.file("DATEFILE.INT")), "1\r\n6\r\n1950\r\n4\r\n5\r\n");
}
