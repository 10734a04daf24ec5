// Module readdata: the evaporation-model output readers (readevpchoose,
// readevap1, readevap2).
#include <algorithm>

#include "basin/fcstutil.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"
#include "readdata_internal.h"

namespace readdata {

namespace {

// Path length limit for readevap1; openwithheader refuses a longer path.
constexpr std::size_t evap1path = 200;  // readevap1 holds directory and path in 200 characters
// Limit for the header reads of readevap2's two files, through evapheader.
constexpr std::size_t evap2path = 99;   // readevap2 in 99
// Shared by readevap1 (through its Reader) and readevap2 for a range longer than maxdays.
constexpr std::string_view toomany = "Number of days requested in ReadEvapData() exceeded array limits";

// One day record, converted: cloud and ice cover to percent, heat storage
// to units of 1.0E17 calories, column 12 replaced by the net surface flux
// (columns 7..12), and no ice temperature without ice.
void convertday(const unsigned char* rec, float* out, std::size_t ncols) {
  float v[16];
  // All 16 values are decoded whatever ncols is, so the net flux and ice test below always have
  // their inputs.
  for (int c = 0; c < 16; ++c) v[c] = getle<float>(rec, df::valueoffset(Kind::zsevap, c));
  v[5] = v[5] * 100.0f;
  // Index 13 is scaled before the test below, so the 0.001 threshold is in percent: a fraction of
  // 0.000005 becomes 0.0005 and zeroes the ice temperature.
  v[13] = v[13] * 100.0f;
  v[15] = v[15] / 1.0E17f;
  // Summed after the scalings, which touch none of indices 6..11.
  v[11] = v[6] + v[7] + v[8] + v[9] + v[10] + v[11];
  if (v[13] < 0.001f) v[12] = 0.0f;
  // A table narrower than 16 columns receives only the leading values.
  std::copy_n(v, std::min<std::size_t>(16, ncols), out);
}

// First and last day of a file of the evaporation layout, opened, read and
// closed on a recorded unit.
bool evapheader(const std::string& path, int32_t& first, int32_t& last, std::string_view tb) {
  int32_t unit = -1;
  // The path itself is the shown name, and paths longer than 99 characters are refused.
  if (!detail::openwithheader(path, Kind::zsevap, path, evap2path, tb, unit, first, last)) return false;
  // Only the header's day range is needed; readevap1 reopens the file to read records.
  vorneutil::closefile(unit);
  return true;
}

}  // namespace

void readevpchoose(int32_t startseq, int32_t endseq, Table dat, std::string_view name,
                   std::string_view dir) {
  constexpr std::string_view tb = "ReadEvpChoose";
  // Only checks the rows; clearing is left to whichever reader runs.
  if (!detail::holds(dat, detail::daycount(startseq, endseq), "ReadEvpChoose: Date range too large for array dimensions", tb)) return;
  std::string path;
  std::string fp;
  if (!detail::fullpath(dir, name, path, tb, &fp)) return;
  const std::string candidate1 = path;
  const std::string candidate2 =
      *fcstutil::lakefilepath(fp, "ZSEVAP." + std::string(vorneutil::trimmed(name)));
  // A file named directly is preferred; otherwise the name is taken as a lake code and readevap2
  // merges that lake's ZSEVAP and ZSEVAPPR files.
  if (basin::paths::isfile(candidate1)) {
    readevap1(startseq, endseq, dat, candidate1, dir);
  } else if (basin::paths::isfile(candidate2)) {
    readevap2(startseq, endseq, dat, name, dir);
  } else {
    errorprocess::report("ReadEvpChoose : Unable to find ZSEVAP-format file.");
    errorprocess::setmessage("Option 1 = " + candidate1);
    errorprocess::passmsg();
    errorprocess::setmessage("Option 2 = " + candidate2);
    errorprocess::passmsg();
  }
  // Adds this routine's traceback line after a reader's failure or the not-found report.
  if (failed()) traceback(tb);
}

void readevap1(int32_t startseq, int32_t endseq, Table dat, std::string_view filename,
               std::string_view dir) {
  constexpr detail::Reader reader{"ReadEvap1", "ReadEvap1: Date range too large for array dimensions", toomany};
  constexpr std::string_view tb = reader.tb;
  detail::Located at;
  // Checks and clears the rows for the range and refuses more than maxdays days.
  if (!detail::startread(reader, startseq, endseq, dat, dir, filename, at)) return;
  const std::string shown(vorneutil::trimmed(filename));
  int32_t unit = -1;
  int32_t first = 0;
  int32_t last = 0;
  if (!detail::openwithheader(at.path, Kind::zsevap, shown, evap1path, tb, unit, first, last)) return;
  basin::File& f = *vorneutil::unitfile(unit);
  std::vector<unsigned char> buf;
  const auto decode = [&](const unsigned char* rec, float* row) { convertday(rec, row, dat.cols()); };
  // Only days the file holds are read; the other rows keep the missing values startread wrote.
  if (!detail::readrows(f, Kind::zsevap, first, detail::overlap(first, last, startseq, endseq), startseq, dat, buf,
                        decode)) {
    fail("Error reading file " + shown, tb);
    return;
  }
  vorneutil::closefile(unit);
}

void readevap2(int32_t startseq, int32_t endseq, Table dat, std::string_view lake,
               std::string_view dir) {
  constexpr std::string_view tb = "ReadEvap2";
  const int64_t days = detail::daycount(startseq, endseq);
  if (!detail::cleared(dat, days, "ReadEvap2: Date range too large for array dimensions", tb)) return;
  std::string fp;
  if (!detail::directoryof(dir, fp, tb)) return;
  // Checked after the directory so a bad directory is reported first.
  if (days > maxdays) {
    fail(toomany, tb);
    return;
  }
  const std::string code(vorneutil::trimmed(lake));
  const std::string hist = *fcstutil::lakefilepath(fp, "ZSEVAP." + code);
  const std::string prov = *fcstutil::lakefilepath(fp, "ZSEVAPPR." + code);
  int32_t f1 = 0;
  int32_t t1 = 0;
  int32_t f2 = 0;
  int32_t t2 = 0;
  // Both headers are required; the second is not read when the first fails.
  if (!evapheader(hist, f1, t1, tb) || !evapheader(prov, f2, t2, tb)) return;

  // Each file's part goes through a work table; the provisional file's part
  // is copied last, so it wins where both files hold a day.
  std::vector<float> work;
  const auto take = [&](const std::string& file, int64_t a, int64_t b) {
    const int64_t n = std::max<int64_t>(b - a + 1, 0);
    // At least one row so the work table exists for an empty part; 16 columns so convertday keeps
    // every value.
    work.assign(static_cast<std::size_t>(std::max<int64_t>(n, 1) * 16), missing);
    readevap1(static_cast<int32_t>(a), static_cast<int32_t>(b),
              Table(work, 16), file, dir);
    if (failed()) return false;
    for (int64_t i = 0; i < n; ++i) {
      // Row a - startseq: with startseq 100 and a 110, work row 0 lands in dat row 10.
      std::copy_n(work.data() + i * 16, std::min<std::size_t>(16, dat.cols()),
                  dat.row(static_cast<std::size_t>(a - startseq + i)));
    }
    return true;
  };
  // Skipped when the historical file ends before the range starts.
  if (t1 >= startseq &&
      !take(hist, std::max<int64_t>(f1, startseq), std::min<int64_t>(endseq, t1))) {
    traceback(tb);
    return;
  }
  // Run after the historical part so overlapping days end up with provisional values.
  if (endseq >= f2 &&
      !take(prov, std::max<int64_t>(startseq, f2), std::min<int64_t>(endseq, t2))) {
    traceback(tb);
    return;
  }
}

}  // namespace readdata
