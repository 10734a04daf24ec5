// datename_: stages the next scenario year of a pass. The first usable name
// of DATENAME.LIS (written by the workbench) names a year file DAT1<yyyy>.INT
// (evaporation pass) or DAT2<yyyy>.INT (runoff pass); its first seven lines
// become DATEFILE.INT, a DAT1 file is saved as DAT2<yyyy>.INT for the runoff
// pass, the year file is deleted and DATENAME.LIS is replaced by the line
// "FOR OUTLOOK YEAR <yyyy>:".
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "entry.h"

namespace kelvad2 {

namespace {

constexpr Step step{"DATENAME"};

// Fixed units of the step.
constexpr int32_t listunit = 11;      // DATENAME.LIS
constexpr int32_t datefileunit = 21;  // DATEFILE.INT
constexpr int32_t yearunit = 31;      // the staged year file
constexpr int32_t copyunit = 41;      // the DAT2 copy

constexpr std::size_t namelength = 12;  // characters of a DATENAME.LIS line that count
constexpr std::size_t linelength = 10;  // characters of a year-file line that count
constexpr int yearlines = 7;

// The first 12 characters of a line, blank-padded.
std::string first12(std::string_view line) {
  std::string name(line.substr(0, std::min(line.size(), namelength)));
  name.resize(namelength, ' ');
  return name;
}

// A usable name: not blank, "DAT" in 1-3 and "INT" in 10-12, compared with
// case. A name with a path separator would reach a file outside the lake
// directory (and delete it), so it is not usable either.
bool usable(const std::string& name) {
  if (vorneutil::trimlen(name) == 0) return false;
  if (name.compare(0, 3, "DAT") != 0 || name.compare(9, 3, "INT") != 0) return false;
  return name.find_first_of("/\\") == std::string::npos;
}

// Steps 1 to 3: the staged name from DATENAME.LIS, which is then deleted.
bool stagedname(std::string& staged) {
  std::string path;
  if (!step.openon(listunit, "DATENAME.LIS", basin::OpenMode::read, 0, path)) return false;
  basin::File* list = vorneutil::unitfile(listunit);
  std::string line;
  for (;;) {
    if (list->readline(line) != basin::ReadStatus::ok) return step.fail("Error reading file ", path);
    staged = first12(line);
    if (usable(staged)) break;
  }
  vorneutil::closeunitdelete(listunit);
  vorneutil::filewasclosed(listunit);
  return true;
}

}  // namespace

void do_datename(int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  auto body = [&]() -> bool {
    std::string staged;
    if (!stagedname(staged)) return false;
    const std::string year = staged.substr(4, 4);

    std::string datefile;
    if (!step.openon(datefileunit, "DATEFILE.INT", basin::OpenMode::create, 0, datefile)) return false;
    std::string yearfile;
    if (!step.openon(yearunit, staged, basin::OpenMode::read, 0, yearfile)) return false;

    // The first ten characters of the first seven lines, trailing blanks removed.
    std::array<std::string, yearlines> lines;
    basin::File* in = vorneutil::unitfile(yearunit);
    basin::File* out = vorneutil::unitfile(datefileunit);
    std::string line;
    for (auto& l : lines) {
      if (in->readline(line) != basin::ReadStatus::ok) return step.fail("Error reading file ", yearfile);
      l = vorneutil::trimmed(std::string_view(line).substr(0, std::min(line.size(), linelength)));
      if (!out->writeline(l)) return step.fail("Error writing file ", datefile);
    }
    if (!closewritten(datefileunit)) return step.fail("Error writing file ", datefile);

    if (staged.compare(0, 4, "DAT1") == 0) {
      std::string copy;
      if (!step.openon(copyunit, "DAT2" + staged.substr(4), basin::OpenMode::create, 0, copy)) return false;
      basin::File* c = vorneutil::unitfile(copyunit);
      for (const auto& l : lines) {
        if (!c->writeline(l)) return step.fail("Error writing file ", copy);
      }
      if (!closewritten(copyunit)) return step.fail("Error writing file ", copy);
    } else {
      errorprocess::setmessage("Processing year " + year);
      errorprocess::passmsg();
    }

    vorneutil::closeunitdelete(yearunit);
    vorneutil::filewasclosed(yearunit);

    // The new list must be a new file.
    std::string list;
    if (!lakepath(step, "DATENAME.LIS", list)) return false;
    if (basin::paths::isfile(list, lakelistings())) return step.fail("Error opening file ", list);
    if (!step.openon(listunit, "DATENAME.LIS", basin::OpenMode::create, 0, list)) return false;
    static const basin::ff::Format outlook("('FOR OUTLOOK YEAR ', A4, ':')");
    if (!vorneutil::unitfile(listunit)->writeline(outlook.write(year))) {
      return step.fail("Error writing file ", list);
    }
    if (!closewritten(listunit)) return step.fail("Error writing file ", list);
    return true;
  };

  if (commonstart(handle, lake, lakelen)) body();
  commonend(status, entrypoint("datename_").traceback);
}

}  // namespace kelvad2
