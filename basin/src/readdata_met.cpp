// Module readdata: the subbasin meteorology readers (readmetfile, readmet1,
// readmetlakesub, readmet3) and the area-weighted readers (readmet2,
// readlandmet); their climatological filling is in readdata_fill.cpp.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "basin/areaweighted.h"
#include "basin/fcstutil.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"
#include "readdata_internal.h"

namespace readdata {

namespace {

constexpr std::size_t pathlimit = 200;     // file texts of the meteorology readers
constexpr std::size_t lakesublimit = 199;  // readmetlakesub's texts

// Kind of a meteorology file: the 8-byte layout for MD files.
Kind metkind(bool md) { return md ? Kind::mdclm : Kind::nnclm; }

// Lake number of a code among the lakes the build knows, or 0.
int32_t lakeofcode(std::string_view code) {
  for (int32_t k = 1; k <= fcstutil::state.numlakes && k < fcstutil::maxlakes + 1; ++k) {
    if (fcstutil::lakename3[static_cast<std::size_t>(k)] == code) return k;
  }
  return 0;
}

// Reads the first count values of an AREA file, one "(E13.6E2)" line each.
// False after a failure (reported; the unit stays open and recorded).
bool readareas(const std::string& path, int32_t count, std::vector<float>& area) {
  area.assign(static_cast<std::size_t>(count), 0.0f);
  const int32_t unit = detail::openread(path, 0, path, lakesublimit);
  if (unit < 0) return false;
  if (!df::readareas(*vorneutil::unitfile(unit), count, area)) {
    errorprocess::report("Error reading file " + path);
    return false;
  }
  vorneutil::closefile(unit);
  return true;
}

// Adds one entry's present values (its first m of entrycols columns),
// weighted, to the lumped sums.
void accumulate(const std::vector<float>& entry, std::size_t entrycols, std::size_t m, float weight) {
  state.work.lumped.add(weight, [&](std::size_t d, std::size_t c, float a) -> std::optional<float> {
    const float v = c < m ? entry[d * entrycols + c] : missing;
    if (v > df::missingbelow) return v * a;
    return std::nullopt;
  });
}

// dat = sums / weights where the weights exceed 0.1.
void weightedmean(Table dat, std::size_t m) {
  const basin::AreaWeighted<4>& w = state.work.lumped;
  const auto cols = std::min(m, dat.cols());
  for (std::size_t d = 0; d < w.days(); ++d) {
    for (std::size_t c = 0; c < cols; ++c) {
      if (w.area(d, c) > 0.1f) dat(d, c) = w.sum(d, c) / w.area(d, c);
    }
  }
}

}  // namespace

namespace {

// A unit that readmetlakesub holds open for reading on a file as it is
// spelled, with the first and last day of the header it read there, and
// whether the rows it hands over are still all missing as it cleared them.
struct Held {
  int32_t unit = -1;
  int32_t first = 0;
  int32_t last = 0;
  bool cleared = false;
};

// readmetfile, reading on the caller's unit when held names one on filename
// as it is spelled and the file's path comes out as that name (otherwise,
// and without held, on a unit opened here and closed after).
void readmetfileon(int32_t startseq, int32_t endseq, Table dat, std::string_view filename, std::string_view dir,
                   const Held* held) {
  constexpr detail::Reader reader{"ReadMetFile", "ReadMetFile: Date range too large for array dimensions",
                                  "Number of days requested in ReadMetFile() exceeded array limits"};
  constexpr std::string_view tb = reader.tb;
  detail::Located at;
  if (!detail::startread(reader, startseq, endseq, dat, dir, filename, at, !(held && held->cleared))) return;
  const std::string& path = at.path;
  const std::string& fp = at.dir;
  const std::string& fn = at.name;
  // The CLM counterpart, from which missing values are filled (SUP07.PRV
  // gives SUP07.CLM).
  const auto dot = fn.rfind('.');
  const std::string clmname =
      std::string(vorneutil::trimmed(fp)) + (dot == std::string::npos ? fn + "." : fn.substr(0, dot + 1)) + "CLM";
  const bool md = fn.size() >= 5 && fn.compare(3, 2, "MD") == 0;  // fn is upper-cased
  const Kind kind = metkind(md);
  // A caller's unit on the same file is flushed and left open: the file is
  // read on a unit of our own.
  detail::flushifopen(path);
  const bool own = !held || path != filename || vorneutil::unitfile(held->unit) == nullptr ||
                   vorneutil::unitfile(held->unit)->reclen() != df::reclen(kind);
  // The caller's unit with its header as the caller read it, or one of our own.
  int32_t unit = own ? -1 : held->unit;
  int32_t first = own ? 0 : held->first;
  int32_t last = own ? 0 : held->last;
  if (own && !detail::openwithheader(path, kind, path, pathlimit, tb, unit, first, last)) return;
  basin::File& f = *vorneutil::unitfile(unit);
  const std::size_t ncols = std::min<std::size_t>(static_cast<std::size_t>(df::nvalues(kind)), dat.cols());
  const detail::DayRange r = detail::overlap(first, last, startseq, endseq);
  const auto [a, n] = r;
  if (n > 0) {
    const std::size_t L = df::reclen(kind);
    const std::size_t nv = static_cast<std::size_t>(df::nvalues(kind));
    std::vector<unsigned char>& buf = state.work.records;
    std::vector<float>& values = state.work.values;
    const int64_t got = basin::readupto(f, df::dayrecord(kind, first, a), n, buf);
    values.resize(static_cast<std::size_t>(got) * nv);
    df::decodemetrecords(kind, buf.data(), static_cast<std::size_t>(got), values.data());
    // Each row's few values one by one (a call to copy them would cost
    // more than the copy).
    for (int64_t i = 0; i < got; ++i) {
      const float* v = values.data() + i * static_cast<int64_t>(nv);
      float* row = dat.row(static_cast<std::size_t>(a - startseq + i));
      switch (ncols) {
        case 4: row[3] = v[3]; [[fallthrough]];
        case 3: row[2] = v[2]; [[fallthrough]];
        case 2: row[1] = v[1]; [[fallthrough]];
        case 1: row[0] = v[0]; break;
        default: break;
      }
    }
    if (got != n) {
      fail("Error reading file " + path, tb);
      return;
    }
    // Only the days the file holds are filled here.
    if (state.rd_fillmetmissing) {
      Table part(std::span<float>(dat.row(static_cast<std::size_t>(a - startseq)),
                                  static_cast<std::size_t>(n) * dat.cols()),
                 dat.cols());
      // A value is filled where its stored integer is the missing code.
      const auto stored = [&](int64_t r, std::size_t c) {
        return getle<int16_t>(buf.data(), static_cast<std::size_t>(r) * L + df::valueoffset(kind, static_cast<int>(c))) < -9998;
      };
      if (!detail::fillmissing(Filled::met, part, static_cast<int32_t>(a), n, ncols, clmname, fp, stored)) {
        traceback(tb);
        return;
      }
    }
  }
  if (own) vorneutil::closefile(unit);
}

}  // namespace

void readmetfile(int32_t startseq, int32_t endseq, Table dat, std::string_view filename,
                 std::string_view dir) {
  readmetfileon(startseq, endseq, dat, filename, dir, nullptr);
}

void readmet1(int32_t startseq, int32_t endseq, Table dat, std::string_view filename,
              std::string_view dir) {
  constexpr std::string_view tb = "ReadMet1";
  if (!detail::holds(dat, detail::daycount(startseq, endseq), "ReadMetData: Date range too large for array dimensions", tb)) return;
  dat.fill(missing);
  readmetfile(startseq, endseq, dat, filename, dir);
  if (failed()) traceback(tb);
}

void readmetlakesub(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn,
                    std::string_view subcode, std::string_view dir) {
  constexpr std::string_view tb = "ReadMetLakeSub";
  const int64_t days = detail::daycount(startseq, endseq);
  if (!detail::cleared(dat, days, "ReadMetLakeSub: Date range too large for array dimensions", tb)) return;
  std::string fp;
  if (!detail::directoryof(vorneutil::trimmed(dir), fp, tb)) return;
  if (days > maxdays) {
    fail("Number of days requested in ReadMetLakeSub() exceeded array limits", tb);
    return;
  }
  const std::string sub(vorneutil::stripped(subcode));
  const bool md = vorneutil::capsof(sub) == "MD";
  const Kind kind = metkind(md);
  const std::string stem = std::string(vorneutil::trimmed(fp)).append(vorneutil::trimmed(bsn)) + sub;
  const std::string clmname = stem + ".CLM";
  const std::string prvname = stem + ".PRV";
  int32_t clmfirst = 0;
  int32_t clmlast = 0;
  int32_t prvfirst = 0;
  int32_t prvlast = 0;
  // Both files stay open for the reading of their days below.
  struct Units {
    int32_t clm = -1;
    int32_t prv = -1;
    ~Units() {
      for (const int32_t u : {clm, prv}) {
        if (u >= 0) vorneutil::closefile(u);
      }
    }
  } units;
  for (const auto& [name, first, last, kept] : {std::tie(clmname, clmfirst, clmlast, units.clm),
                                                 std::tie(prvname, prvfirst, prvlast, units.prv)}) {
    if (!detail::openwithheader(name, kind, name, lakesublimit, tb, kept, first, last)) return;
  }

  // The CLM file gives the days before the PRV file's first day, the PRV
  // file every day from then on.
  const std::size_t ncols = std::min<std::size_t>(static_cast<std::size_t>(df::nvalues(kind)), dat.cols());
  std::vector<float>& mydat = state.work.lakesub;
  // Rows of dat from this day on are still as cleared above.
  int64_t untouched = startseq;
  const auto part = [&](const std::string& name, int32_t unit, int32_t first, int32_t last, int64_t a, int64_t b) {
    const int64_t n = std::max<int64_t>(b - a + 1, 0);
    Held held{unit, first, last, false};
    if (n > 0 && dat.cols() >= 4) {
      // The rows of dat themselves: readmetfile sets every cell of them
      // (those not yet written to are all missing already) and gives each
      // column the file has what the copy would.
      held.cleared = a >= untouched;
      untouched = std::max(untouched, b + 1);
      readmetfileon(static_cast<int32_t>(a), static_cast<int32_t>(b),
                    Table(std::span<float>(dat.row(static_cast<std::size_t>(a - startseq)),
                                           static_cast<std::size_t>(n) * dat.cols()),
                          dat.cols()),
                    name, fp, &held);
      return !failed();
    }
    // readmetfile sets every cell before it reads.
    mydat.resize(static_cast<std::size_t>(std::max<int64_t>(n, 1)) * 4);
    readmetfileon(static_cast<int32_t>(a), static_cast<int32_t>(b), Table(mydat, 4), name, fp, &held);
    if (failed()) return false;
    for (int64_t i = 0; i < n; ++i) {
      std::copy_n(mydat.data() + i * 4, ncols, dat.row(static_cast<std::size_t>(a - startseq + i)));
    }
    return true;
  };
  if (startseq < prvfirst && !part(clmname, units.clm, clmfirst, clmlast, startseq, std::min(endseq, clmlast))) {
    traceback(tb);
    return;
  }
  if (endseq >= prvfirst && !part(prvname, units.prv, prvfirst, prvlast, std::max(startseq, prvfirst), endseq)) {
    traceback(tb);
    return;
  }
  const auto absent = [&](int64_t r, std::size_t c) {
    return dat(static_cast<std::size_t>(r), c) < df::missingbelow;
  };
  if (state.rd_fillmetmissing &&
      !detail::fillmissing(Filled::met, dat, startseq, days, ncols, clmname, fp, absent)) {
    traceback(tb);
    return;
  }
}

void readmet3(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn, int32_t subnum,
              std::string_view dir) {
  constexpr std::string_view tb = "ReadMet3";
  if (subnum < 0 || subnum > 99) {
    fail("ReadMetData : Subbasin numbers must be 0..99", tb);
    return;
  }
  if (!detail::holds(dat, detail::daycount(startseq, endseq), "ReadMetData: Date range too large for array dimensions", tb)) return;
  // readmetlakesub sets every cell first.
  readmetlakesub(startseq, endseq, dat, bsn, vorneutil::twodigits(subnum), dir);
  if (failed()) traceback(tb);
}

// ---- Area-weighted meteorology ----------------------------------------------------

void readmet2(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn,
              std::string_view spec, std::string_view dir) {
  constexpr std::string_view tb = "ReadMet2";
  const int64_t days = detail::daycount(startseq, endseq);
  if (static_cast<int64_t>(dat.rows()) < days) {
    errorprocess::setmessage("ReadMetData: Date range too large for array dimensions");
    errorprocess::passmsg();
    if (state.rangedetail) {
      // List-style lines: a blank, the text, a blank and the number in 11 columns.
      const auto listed = [](std::string_view text, int64_t n) {
        char num[32];
        std::snprintf(num, sizeof num, "%11lld", static_cast<long long>(n));
        return " " + std::string(text) + " " + num;
      };
      errorprocess::setmessage(listed(" Number of days required by date range = ", days));
      errorprocess::passmsg();
      errorprocess::setmessage(
          listed(" Number of days allowed by array dimensions = ", static_cast<int64_t>(dat.rows())));
      errorprocess::passmsg();
      errorprocess::setmessage("  Date Range is: " + vorneutil::seqtodatestring10(startseq) + "-" +
                               vorneutil::seqtodatestring10(endseq));
      errorprocess::passmsg();
    }
    errorprocess::state.errorlevel = 1;
    traceback(tb);
    return;
  }
  const std::string code = vorneutil::capsof(vorneutil::trimmed(bsn));
  const int32_t lake = lakeofcode(code);
  if (lake == 0) {
    fail("ReadMetData: Invalid basin specifier in ReadMet2", tb);
    return;
  }
  const int32_t nsub = fcstutil::numsubbasins[static_cast<std::size_t>(lake)];

  // The entries and their weights: LAND the land subbasins 01..N, LAKE the
  // lake surface 00, BASN or BASIN both, anything else the one series it
  // names. The lists are as long as the lake needs.
  std::string single(vorneutil::trimmed(spec));
  if (single.size() > 9) single.resize(9);
  std::string word(vorneutil::stripped(spec).substr(0, 9));
  word = vorneutil::capsof(vorneutil::trimmed(word));
  std::vector<std::string> entries{single};
  if (word == "LAND" || word == "BASN" || word == "BASIN") {
    entries.clear();
    for (int32_t i = 1; i <= nsub; ++i) entries.push_back(vorneutil::twodigits(i));
    if (word != "LAND") entries.push_back("00");
  } else if (word == "LAKE") {
    entries = {"00"};
  }
  const int m = word == "MD" ? 4 : 3;

  std::vector<float> area;
  if (!readareas(basin::paths::join(vorneutil::trimmed(dir), "AREA." + std::string(vorneutil::trimmed(bsn))), nsub + 1,
                 area)) {
    traceback(tb);
    return;
  }

  // One subbasin's series at a time; longer requests than the work array
  // holds are refused by the subbasin reader.
  const int64_t rows = std::clamp<int64_t>(days, 1, maxdays);
  std::vector<float>& mydat = state.work.subbasin;
  state.work.lumped.start(static_cast<std::size_t>(std::max<int64_t>(days, 0)));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    mydat.assign(static_cast<std::size_t>(rows) * 4, missing);
    readmetlakesub(startseq, endseq, Table(mydat, 4), code, entries[k], dir);
    if (failed()) {
      traceback(tb);
      return;
    }
    accumulate(mydat, 4, static_cast<std::size_t>(m), area[k]);
  }
  dat.fill(missing);
  weightedmean(dat, static_cast<std::size_t>(m));
}

void readlandmet(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn,
                 std::string_view dir) {
  constexpr std::string_view tb = "ReadLandMet";
  const int64_t days = detail::daycount(startseq, endseq);
  if (!detail::holds(dat, days, "ReadLandMet: Date range too large for passed array dimensions", tb)) return;
  if (days > maxdays) {
    fail("ReadLandMet: Date range too large for local array dimensions", tb);
    return;
  }
  dat.fill(missing);
  std::string p;
  if (!detail::directoryof(vorneutil::trimmed(dir), p, tb)) return;
  const std::string code = vorneutil::capsof(bsn.substr(0, std::min<std::size_t>(3, bsn.size())));
  const int32_t lake = lakeofcode(code);
  if (lake == 0) {
    fail("Invalid lake name in ReadLandMet().", tb);
    return;
  }
  const int32_t nsub = fcstutil::numsubbasins[static_cast<std::size_t>(lake)];
  std::vector<float> area;
  if (!readareas(basin::paths::join(vorneutil::trimmed(p), "AREA." + code), nsub, area)) {
    traceback(tb);
    return;
  }

  const int64_t rows = std::max<int64_t>(days, 1);
  std::vector<float>& mydat = state.work.subbasin;
  state.work.lumped.start(static_cast<std::size_t>(std::max<int64_t>(days, 0)));
  for (int32_t k = 1; k <= nsub; ++k) {
    mydat.assign(static_cast<std::size_t>(rows) * 3, missing);
    readmet3(startseq, endseq, Table(mydat, 3), code, k, p);
    if (failed()) {
      traceback(tb);
      return;
    }
    if (state.rd_fillmetmissing) {
      detail::DoyCounter doy(startseq);
      for (int64_t d = 0; d < days; ++d) {
        const int32_t y = doy.next();
        if (failed()) {
          traceback(tb);
          return;
        }
        for (int c = 0; c < 3; ++c) {
          float& v = mydat[static_cast<std::size_t>(d * 3 + c)];
          if (!(v < df::missingbelow)) continue;
          v = fillmet3(y, c + 1, code, k, p);
          if (failed()) {
            traceback(tb);
            return;
          }
        }
      }
    }
    accumulate(mydat, 3, 3, area[static_cast<std::size_t>(k - 1)]);
  }
  weightedmean(dat, 3);
}

}  // namespace readdata
