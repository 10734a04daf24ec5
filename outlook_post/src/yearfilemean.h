// The chunked pass over the scenario years' files that the two summary steps
// share (lumpout2_'s STOOTLKS.INT, elmpout2_'s ESTOTLKS.INT): the forecast
// days 1..ndays are taken in chunks of at most chunkdays days; for each
// chunk every year's file <prefix><yyyy>.INT is read for those days (a
// missing day is the step's read error), each record handed to add, and
// then one line per day formed by emit into text and written to the output.
// The two steps differ only in add and emit (a plain mean over the years, or
// a mean over the values present).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basin/fileio.h"
#include "basin/vorneutil.h"
#include "entry.h"

namespace kelvad2 {

struct YearFiles {
  std::string_view prefix;  // "STOOTL", "ESTOTL"
  int32_t unit = 0;         // fixed unit the year files are read on
  std::size_t reclen = 0;   // their record length
};

// begin(n) clears the sums for a chunk of n days; add(k, record) adds the
// record of chunk day k (from 0) of one year; emit(k, j) appends the line of
// chunk day k, forecast day j (from 1), to text and returns false after a
// failure. The output unit is open; it is not closed here.
template <class Begin, class Add, class Emit>
bool yearfilemean(const Step& step, const YearFiles& files, const std::vector<std::string>& years,
                  int64_t ndays, int64_t chunkdays, int32_t outunit, const std::string& outpath,
                  std::vector<unsigned char>& records, std::string& text, Begin begin, Add add, Emit emit) {
  for (int64_t j0 = 1; j0 <= ndays;) {
    const int64_t j1 = std::min(j0 + chunkdays - 1, ndays);
    const int64_t want = j1 - j0 + 1;
    begin(static_cast<std::size_t>(want));
    for (const std::string& tag : years) {
      std::string path;
      if (!step.openon(files.unit, std::string(files.prefix) + tag + ".INT", basin::OpenMode::read, files.reclen,
                       path)) {
        return false;
      }
      if (basin::readupto(*vorneutil::unitfile(files.unit), j0, want, records) < want) {
        return step.fail("Error reading file ", path);
      }
      for (int64_t k = 0; k < want; ++k) {
        add(static_cast<std::size_t>(k), records.data() + static_cast<std::size_t>(k) * files.reclen);
      }
      vorneutil::closefile(files.unit);
    }
    text.clear();
    for (int64_t k = 0; k < want; ++k) {
      if (!emit(static_cast<std::size_t>(k), j0 + k)) return false;
    }
    if (!step.write(outunit, text, outpath)) return false;
    j0 = j1 + 1;
  }
  return true;
}

}  // namespace kelvad2
