// Writers of the small control files of a lake tree: FORECAST.CFG, SIMULATE
// (the single-lake form the workbench writes) and the basin header files
// BSNNM and EBSNNM, with the descriptor patch the workbench makes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testsupport/dates.h"

namespace testsupport {


// Text lines, each ended by CRLF.
void writecrlf(const std::filesystem::path& p, const std::vector<std::string>& lines);

// FORECAST.CFG: one line key + "=" + value per pair, in order, as given
// (blanks and case kept, so odd spellings can be written).
void writeforecastcfg(const std::filesystem::path& p,
                      const std::vector<std::pair<std::string, std::string>>& entries);
// FORECAST.CFG naming the directories of lakes 1..8 (SUPDIR .. MHUDIR) and,
// when not empty, LEVDIR.
void writeforecastcfg(const std::filesystem::path& p, const std::map<int32_t, std::string>& lakedirs,
                      std::string_view levdir = {});

// The content of a single-lake SIMULATE file.
struct Simulate {
  std::string lakename = "SUPERIOR";  // record 1 of BSNNM; written upper-cased in 10 columns
  Dmy fcststart{1, 6, 2020};
  int32_t phsday = 1;
  int32_t phsmonth = 6;
  Dmy fcstdate{31, 5, 2020};  // date of forecast
  int32_t fcstlength = 12;    // months
  std::vector<int32_t> years{1950, 1951, 1952};
};

// The lines of SIMULATE as the workbench writes them: the name, the dates
// " dd mm yyyy" and " dd mm" each with its label, the length "(I5)", the
// count "(I4)" of the years greater than 0, then those years "(I4)".
std::vector<std::string> simulatelines(const Simulate& sim);
void writesimulate(const std::filesystem::path& p, const Simulate& sim);

// The content of a basin header file: eleven records of 11 characters and a
// line feed.
struct BasinHeader {
  std::string lakename = "SUPERIOR";  // record 1, left-adjusted, 11 columns
  int32_t numsubbasins = 22;          // record 2 "(2I3, A4, 1X, A1)" of BSNNM
  int32_t descriptor = 0;             // record 2, columns 4-6
  std::string precipoption = "LAKE";  // record 2 of BSNNM: "BASN" or "LAKE"
  // Date records 3..10 "(2I3, I5)".
  Dmy basedate{1, 1, 1950};
  Dmy provend{31, 5, 2020};
  Dmy fcststart{1, 6, 2020};
  Dmy fcstend{31, 5, 2021};
  Dmy plotstart{1, 1, 2020};
  Dmy newmet{31, 5, 2020};
  Dmy newlump{31, 5, 2020};
  Dmy lumpdate{1, 6, 2020};
  const Dmy& daterecord(int32_t record) const;  // record 3..10
};

// The 132 bytes of BSNNM (record 2 "(2I3, A4, 1X, A1)") and EBSNNM (record 2
// "(3X, I3, 5X, A1)"); record 11 is blank.
std::string bsnnmbytes(const BasinHeader& h);
std::string ebsnnmbytes(const BasinHeader& h);
void writebsnnm(const std::filesystem::path& p, const BasinHeader& h);
void writeebsnnm(const std::filesystem::path& p, const BasinHeader& h);

// The program descriptor of a basin header file (record 2, columns 4-6), as
// the workbench reads and patches it: only those three bytes change. The
// reader gives false for a file too short or a field that is not a number.
bool readdescriptor(const std::filesystem::path& p, int32_t& descriptor);
bool writedescriptor(const std::filesystem::path& p, int32_t descriptor);

// A lake directory as the SIMULATE page reads it, made where missing: BSNNM
// and EBSNNM ending the provisional data at provend (neither when
// provend.year is 0) and <code>01.CLM, a climate record from first to last.
void writesimlake(const std::filesystem::path& dir, std::string_view code, const Dmy& provend, const Dmy& first,
                  const Dmy& last);

}  // namespace testsupport
