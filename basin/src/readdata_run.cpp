// Module readdata: the runoff summary readers (readrun1..3); their
// climatological filling is in readdata_fill.cpp.
#include <algorithm>
#include <cstdio>

#include "basin/vorneutil.h"
#include "readdata_internal.h"

namespace readdata {

namespace {

constexpr std::size_t pathlimit = 200;  // directory and file texts of the runoff readers

}  // namespace

// Resolves and checks the request through startread, reads the file's header, decodes the days
// shared by file and request into dat, then optionally fills missing values; filename is
// overwritten with the name startread located.
void readrun1(int32_t startseq, int32_t endseq, Table dat, std::string& filename,
              std::string_view dir) {
  constexpr detail::Reader reader{"ReadRun1", "ReadRunData: Date range too large for array dimensions",
                                  "Number of days requested in ReadRunData() exceeded array limits"};
  constexpr std::string_view tb = reader.tb;
  detail::Located at;
  const std::optional<int64_t> read = detail::startread(reader, startseq, endseq, dat, dir, filename, at);
  if (!read) return;
  const int64_t days = *read;
  const std::string& path = at.path;
  filename = at.name;
  int32_t unit = -1;
  int32_t first = 0;
  int32_t last = 0;
  int16_t factor = 0;
  // Gives the file's first and last day and the scale factor the SUM values are decoded with.
  if (!detail::openwithheader(path, Kind::sum, path, pathlimit, tb, unit, first, last, &factor)) return;
  basin::File& f = *vorneutil::unitfile(unit);
  // Only the first six columns receive values; extra columns in dat are not written by decode.
  const std::size_t ncols = std::min<std::size_t>(6, dat.cols());
  std::vector<unsigned char> buf;
  const auto decode = [&](const unsigned char* rec, float* row) {
    for (std::size_t c = 0; c < ncols; ++c) row[c] = df::decodeint(Kind::sum, rec, static_cast<int>(c), factor);
  };
  // Only the overlap of the file's days and the requested range is read, with rows placed from
  // startseq onward.
  if (!detail::readrows(f, Kind::sum, first, detail::overlap(first, last, startseq, endseq), startseq, dat, buf,
                        decode)) {
    fail("Error reading file " + path, tb);
    return;
  }
  vorneutil::closefile(unit);

  // Every missing value of the request, from the file's own means.
  const auto absent = [&](int64_t r, std::size_t c) { return dat(static_cast<std::size_t>(r), c) < df::missingbelow; };
  // Filling runs only when the rd_fillrunmissing switch is set; absent counts a cell as missing
  // when it lies below missingbelow.
  if (state.rd_fillrunmissing &&
      !detail::fillmissing(Filled::run, dat, startseq, days, ncols, at.name, at.dir, absent)) {
    traceback(tb);
  }
}

void readrun2(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn,
              std::string_view subcode, std::string_view dir) {
  constexpr std::string_view tb = "ReadRun2";
  // The table is checked and set to missing first, so a later refusal of the name still leaves
  // every requested row missing.
  if (!detail::holds(dat, detail::daycount(startseq, endseq), "ReadRunData: Date range too large for array dimensions", tb)) return;
  dat.fill(missing);
  const std::string name = std::string(vorneutil::trimmed(bsn)) +
                           std::string(vorneutil::stripped(subcode)) + ".SUM";
  std::string path;
  std::string fn;
  // fn receives the file name that readrun1 then locates again under dir.
  if (!detail::fullpath(dir, name, path, tb, nullptr, &fn)) return;
  readrun1(startseq, endseq, dat, fn, dir);
  if (failed()) traceback(tb);
}

void readrun3(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn, int32_t subnum,
              std::string_view dir) {
  constexpr std::string_view tb = "ReadRun3";
  if (!detail::holds(dat, detail::daycount(startseq, endseq), "ReadRunData: Date range too large for array dimensions", tb)) return;
  dat.fill(missing);
  // The range check follows the fill, so a refused subbasin number still leaves dat all missing.
  if (subnum < 0 || subnum > 99) {
    fail("ReadRun: Subbasin numbers must be 0..99", tb);
    return;
  }
  std::string name = std::string(vorneutil::trimmed(bsn)) + vorneutil::twodigits(subnum) + ".SUM";
  vorneutil::caps(name);
  // For example, "SUPERIOR" with subbasin 7 gives "SUPERIOR07.SUM", 14 characters, which is
  // refused.
  if (name.size() > 12) {
    // The name is held in 12 characters: a longer one would name another file.
    fail("Error opening file " + name, tb);
    return;
  }
  readrun1(startseq, endseq, dat, name, dir);
  if (failed()) traceback(tb);
}

}  // namespace readdata
