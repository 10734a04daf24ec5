// The stand-in libraries at their C boundary: what they export, the
// fault injection of STANDIN.CFG, the lake lookup and the option text of
// sandor_.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kelvad1.h"
#include "kelvad3.h"
#include "testsupport/inchild.h"
#include "testsupport/tempdir.h"
#include "testsupport/windowlog.h"

namespace fs = std::filesystem;
using testsupport::readfile;
using testsupport::TempDir;
using testsupport::WindowLog;
using testsupport::writefile;

namespace {

// The defined, globally visible symbols of a shared library's dynamic
// symbol table.
std::set<std::string> exportednames(const fs::path& so) {
  // The whole file is read into memory, and every ELF structure below is copied out of this string
  // by byte offset.
  const std::string b = readfile(so);
  std::set<std::string> names;
  // Only the ELF magic is checked. A file that is too short or not ELF gives an empty set, so the
  // comparison in the test fails and lists the expected names.
  if (b.size() < sizeof(Elf64_Ehdr) || std::memcmp(b.data(), ELFMAG, SELFMAG) != 0) return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, b.data(), sizeof eh);
  // Section headers are copied one at a time, e_shentsize bytes apart from e_shoff. memcpy avoids
  // relying on the string buffer's alignment.
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  for (std::size_t i = 0; i < sh.size(); ++i) {
    std::memcpy(&sh[i], b.data() + eh.e_shoff + i * eh.e_shentsize, sizeof(Elf64_Shdr));
  }
  for (const Elf64_Shdr& s : sh) {
    // Only the dynamic symbol table counts here, since it is what dlsym and the loader search. A
    // static symbol table, if present, is ignored.
    if (s.sh_type != SHT_DYNSYM) continue;
    // For a SHT_DYNSYM section, sh_link is the index of the string table that holds its symbol
    // names.
    const Elf64_Shdr& strtab = sh[s.sh_link];
    for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, b.data() + s.sh_offset + off, sizeof sym);
      const int bind = ELF64_ST_BIND(sym.st_info);
      // This skips imports (undefined symbols, including the null symbol at index 0) and local
      // bindings. Global and weak definitions are both counted as exports.
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      // Symbols of any visibility other than default are not counted.
      if (ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) continue;
      // st_name is an offset into the string table. The name runs to its NUL terminator.
      names.insert(b.data() + strtab.sh_offset + sym.st_name);
    }
  }
  return names;
}

// A lake tree: FORECAST.CFG naming SUP in the top directory, SUP/ current.
struct Tree {
  TempDir top{false};
  // The working directory is saved before the constructor body changes it. The destructor restores
  // it, so later tests do not start inside this tree.
  fs::path saved = fs::current_path();
  Tree() {
    fs::create_directory(top / "SUP");
    // The routines look SUP up through FORECAST.CFG in the directory above the current one. This
    // gives them a lake whose directory exists but holds no data files.
    writefile(top / "FORECAST.CFG", "SUPDIR=" + top.dir() + "SUP/\r\n");
    // With SUP current, the relative writes of STANDIN.CFG and any files the routines leave land
    // in the lake directory.
    fs::current_path(top / "SUP");
  }
  ~Tree() { fs::current_path(saved); }
};

}  // namespace

TEST(StandinLibraries, ExportEveryRoutineAndNothingElse) {
  const std::vector<std::pair<std::string, std::set<std::string>>> libraries{
      {"libkelvad1.so",
       {"newfrcst_", "frcst_", "cpffuopm_", "xevapout_", "tarv_to_ovek_", "extractsubflw_", "lumpstor_",
        "tarv_arrsizes_", "tarv_readdata_", "ovek_guts_", "writeovekarraystotarv_"}},
      {"libkelvad3.so", {"phistdat_", "sandor_"}},
      {"libdrosk.so", {"errchk_", "prvsnal_", "disavmet_", "lump_prv_"}},
  };
  for (const auto& [file, names] : libraries) {
    const fs::path so = fs::path(testsupport::libdir()) / file;
    // The sets are compared exactly, so an extra export fails the test as surely as a missing one.
    EXPECT_EQ(exportednames(so), names) << file;
    // RTLD_NOW resolves every undefined symbol at load, so a library with an unresolvable import
    // fails here. RTLD_LOCAL keeps each library's symbols out of the global scope for the later
    // loads in this loop.
    void* h = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const auto& name : names) EXPECT_NE(dlsym(h, name.c_str()), nullptr) << name;
    // These are the mangled names of errorprocess::state and fcstutil::state, plus datename_. None
    // of them may be reachable through dlsym in any of the three libraries.
    for (const char* hidden : {"_ZN12errorprocess5stateE", "_ZN8fcstutil5stateE", "datename_"}) {
      EXPECT_EQ(dlsym(h, hidden), nullptr) << file << " " << hidden;
    }
    dlclose(h);
  }
}

TEST(StandinLibraries, StandinCfgMakesTheNamedRoutineFailWithItsStatus) {
  const std::string requested = "NEWFRCST: failure requested by STANDIN.CFG";
  const std::string refused = "STANDIN.CFG: FAIL=newfrcst_:0 refused: a failure's status is never 0";
  struct Case {
    std::string cfg;
    int32_t status;       // of newfrcst_
    std::string message;  // its one message, if any
  } cases[] = {
      {"", 0, ""},
      {"FAIL=newfrcst_:2\r\n", 2, requested},
      {" fail = NEWFRCST_ \r\n", 1, requested},
      {"FAIL=frcst_\r\nFAIL=newfrcst_:-3", -3, requested},
      {"FAIL=newfrcst_:two\n", 1, requested},
      {"# FAIL=newfrcst_\nFAILS=newfrcst_\nFAIL=newfrcst\n", 0, ""},
      // Status 0 would skip the work and report success: the line is refused.
      {"FAIL=newfrcst_:0\r\n", 1, refused},
      {"FAIL=newfrcst_: 00 \r\n", 1, refused},
  };
  // The cases cover several inputs. A missing or non-numeric status gives 1. Name and key are
  // matched ignoring case and surrounding blanks, and a FAIL line for another routine is ignored.
  // Comment lines, a wrong key ("FAILS") and a name without its trailing underscore match nothing.
  // A status that reads as zero is refused, with status 1.
  Tree tree;
  for (const auto& c : cases) {
    // The file is rewritten before each case, so no case inherits the previous one's settings.
    writefile("STANDIN.CFG", c.cfg);
    WindowLog log;
    // The status starts at -7 so that each case proves the routine writes it, including 0 on
    // success.
    int32_t status = -7, handle = log.handle();
    // The lake name is passed as a pointer and an explicit length, 3, the way a Fortran character
    // argument is.
    newfrcst_(&status, &handle, "SUP", 3);
    EXPECT_EQ(status, c.status) << c.cfg;
    EXPECT_EQ(log.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.cfg;
  }
}

// Whatever a routine's frame catches is told by what it was: a STANDIN.CFG
// whose one line does not fit in memory is an allocation failure, told as
// "Out of memory" with the routine's name, and the routine fails. In a
// child whose memory is bounded well below the line.
TEST(StandinLibraries, AnAllocationFailureIsToldAsOutOfMemory) {
  if (!testsupport::allocationfailurethrows()) GTEST_SKIP() << "this build's allocator ends the process instead";
  Tree tree;
  // Growing the file to 256 MiB appends zero bytes after "FAIL=". Reading that one line needs more
  // memory than the child's 64 MiB bound at 141.
  writefile("STANDIN.CFG", "FAIL=");
  fs::resize_file("STANDIN.CFG", std::uintmax_t{256} << 20);  // zero bytes: no line end
  const testsupport::ChildOutcome o = testsupport::inchild(
      [] {
        WindowLog log;
        int32_t status = -7, handle = log.handle();
        newfrcst_(&status, &handle, "SUP", 3);
        // Status and messages are folded into one string, so the single comparison after the child
        // returns checks both.
        std::string seen = "status " + std::to_string(status);
        for (const std::string& t : log.texts()) seen += "|" + t;
        return seen;
      },
      std::size_t{64} << 20, 60);
  EXPECT_EQ(o.text, "status 1|NEWFRCST: Out of memory");
}

TEST(StandinLibraries, EveryRoutineHonoursStandinCfgBeforeItTouchesAFile) {
  Tree tree;
  // The sizes match the arrays below: bc=6 for ibcd and each of the five stores rows, and ds=1 for
  // the three met rows and the six outputs.
  int32_t pf = 2, sub = 1, bc = 6, ds = 1, zero = 0, tstep = 5, nvals = 5;
  int32_t ibcd[6] = {};
  float stores[5][6] = {}, outputs[6][1] = {}, lt[6] = {}, kcons = 0;
  int16_t met[3][1] = {};
  const std::vector<std::pair<std::string, std::function<void(int32_t*, int32_t*)>>> routines{
      {"newfrcst_", [](int32_t* s, int32_t* h) { newfrcst_(s, h, "SUP", 3); }},
      {"frcst_", [](int32_t* s, int32_t* h) { frcst_(s, h, "SUP", 3); }},
      {"cpffuopm_", [&](int32_t* s, int32_t* h) { cpffuopm_(&zero, s, h, "SUP", 3); }},
      {"xevapout_", [](int32_t* s, int32_t* h) { xevapout_(s, h, "SUP", 3); }},
      {"tarv_to_ovek_", [&](int32_t* s, int32_t* h) { tarv_to_ovek_(s, h, &pf, &sub, "SUP", 3); }},
      {"extractsubflw_", [](int32_t* s, int32_t* h) { extractsubflw_(s, h, "SUP", 3); }},
      {"lumpstor_", [](int32_t* s, int32_t* h) { lumpstor_(s, h, "SUP", 3); }},
      {"tarv_arrsizes_", [&](int32_t* s, int32_t* h) { tarv_arrsizes_(s, h, &pf, &sub, &bc, &ds, "SUP", 3); }},
      {"tarv_readdata_",
       [&](int32_t* s, int32_t* h) {
         tarv_readdata_(s, h, &pf, &sub, &bc, &ds, ibcd, stores[0], stores[1], stores[2], stores[3], stores[4],
                        met[0], met[1], met[2], "SUP", 3);
       }},
      {"ovek_guts_",
       [&](int32_t* s, int32_t* h) {
         ovek_guts_(s, h, &kcons, &bc, &ds, ibcd, stores[0], stores[1], stores[2], stores[3], stores[4], met[0],
                    met[1], met[2], outputs[0], outputs[1], outputs[2], outputs[3], outputs[4], outputs[5], &lt[0],
                    &lt[1], &lt[2], &lt[3], &lt[4], &lt[5]);
       }},
      {"writeovekarraystotarv_",
       [&](int32_t* s, int32_t* h) {
         writeovekarraystotarv_(s, h, &pf, &sub, &ds, outputs[0], outputs[1], outputs[2], outputs[3], outputs[4],
                                outputs[5], "SUP", 3);
       }},
      {"phistdat_", [&](int32_t* s, int32_t* h) { phistdat_(s, h, &tstep, &nvals, "SUP", 3); }},
      {"sandor_", [](int32_t* s, int32_t* h) { sandor_(s, h, "YEAR|  |  |SUP", 14); }},
  };
  for (const auto& [name, call] : routines) {
    // Each routine is named with status 7 in turn. The status must come back unchanged, with the
    // failure message.
    writefile("STANDIN.CFG", "FAIL=" + name + ":7\r\n");
    WindowLog log;
    int32_t status = 0, handle = log.handle();
    call(&status, &handle);
    EXPECT_EQ(status, 7) << name;
    // The name shown in the message drops the trailing underscore and is upper-cased, so
    // "tarv_to_ovek_" becomes "TARV_TO_OVEK".
    std::string shown = name.substr(0, name.size() - 1);
    std::transform(shown.begin(), shown.end(), shown.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_EQ(log.texts(), std::vector<std::string>{shown + ": failure requested by STANDIN.CFG"}) << name;
  }
  fs::remove("STANDIN.CFG");
  // Nothing but the marker file: no run took place.
  std::vector<std::string> left;
  // Any file a routine created in SUP would show up here.
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
}

TEST(StandinLibraries, LakeWithoutADirectoryAndMissingFilesAreReportedNotCrashed) {
  Tree tree;
  WindowLog log;
  int32_t status = 0, handle = log.handle();
  // The unknown lake "eri" is reported upper-cased, in a fixed-width message ending in "!".
  frcst_(&status, &handle, "eri", 3);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(log.texts(), std::vector<std::string>{" No entry in FORECAST.CFG for ERI                 !"});

  // No BSNNM: the step's own message naming the file.
  log.texts().clear();
  // SUP has an entry in FORECAST.CFG, but its directory holds no BSNNM, so the first read fails.
  frcst_(&status, &handle, "SUP", 3);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(log.texts(), std::vector<std::string>{"FRCST: Error reading file " + tree.top.dir() + "SUP/BSNNM"});

  // Sandor's driver reports through the window: the lake has no SIMULATE.
  log.texts().clear();
  // This option text is 5+1+2+1+2+1+3 = 15 characters.
  sandor_(&status, &handle, "MONTH|  |  |SUP", 15);
  EXPECT_EQ(status, 1);
  ASSERT_FALSE(log.texts().empty());
  EXPECT_EQ(log.texts().back(), "[traceback] : DO_SANDOR...");
  // ERROR.INT is checked for in the current directory, SUP.
  EXPECT_TRUE(fs::exists("ERROR.INT"));
}
