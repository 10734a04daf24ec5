// cmofposr_: the lake-wide daily meteorology of one scenario year over the
// plotted period of a forecast.
//
//   1. <lake>ALL.MET is brought up to the day before the forecast start: the
//      days from the lumping date (record 10 of BSNNM) are lumped from the
//      subbasins' provisional meteorology <lake><jj>.PRV with the areas of
//      AREA.<lake> as weights; record 10 then names the forecast start, from
//      which the next run lumps.
//   2. SMETOLTK.INT starts with the lumped days of <lake>ALL.MET from the
//      plot start through the day before the forecast start,
//   3. and goes on over the forecast period with the area-weighted
//      climatological meteorology <lake><jj>.CLM of the matching days of the
//      scenario year that DATEFILE.INT names.
//
// <lake> is the first three characters of record 1 of BSNNM as stored. The
// long loops work in pieces of at most 731 days, each reported with the
// status marker "~^~" (the status window replaces its last line).
//
// Every file is read at the records of its own first day, and a day before
// that first day is refused: in <lake>ALL.MET such a day would fall on the
// header records. <lake>ALL.MET is the user's data: it is updated in memory
// and replaces the file in one step, only after every subbasin file of the
// lumping has been read, so a failure leaves it as it was. A lumped mean
// that does not fit in the file's 16-bit values (weights of both signs) is
// refused, and days up to the new last day that the file did not hold are
// stored as not formed (-9999).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basin/areaweighted.h"
#include "basin/calendar.h"
#include "basin/status.h"
#include "basin/datafiles.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "descriptor.h"
#include "entry.h"
#include "lump1_subs.h"

namespace kelvad2 {

namespace cmofposr_main {

// Days of one piece of the long loops.
inline constexpr int64_t piecedays = 731;

struct State {
  std::vector<float> area;  // a(j) of land subbasin j at [j - 1]
  // Per day of the piece and per value (1..3 at 0..2): the weighted sum and
  // the sum of the weights that counted.
  basin::AreaWeighted<3> sums;
  std::string allmet;               // <lake>ALL.MET as it will be written
  std::vector<unsigned char> recs;  // one subbasin's day records of a piece
  std::string out;                  // SMETOLTK.INT records not yet written
  void reset() { *this = State{}; }
};

State state;

}  // namespace cmofposr_main

namespace {

namespace df = basin::datafiles;
using cmofposr_main::piecedays;
using cmofposr_main::state;
using errorprocess::failed;

constexpr Step step{"CMOFPOSR"};

// <lake><jj>.PRV, <lake><jj>.CLM and <lake>ALL.MET share one layout.
constexpr df::Kind metkind = df::Kind::nnclm;
constexpr std::size_t metlen = df::reclen(metkind);
constexpr std::size_t smetlen = 12;  // SMETOLTK.INT: three floats a day

// The file code of a day value that was not formed.
constexpr int16_t notformed = -9999;

// A status line that replaces the window's last line.
void sendstatus(const std::string& text) {
  errorprocess::setmessage(text);
  errorprocess::passmsg();
}

void progress(int64_t piece, int64_t pieces, std::string_view what) {
  static const basin::ff::Format line("('Processing piece ', I4, ' of ', I4, ' (', A, ')   ')");
  sendstatus(basin::status::compose(basin::status::Kind::replaceline, line.write(piece, pieces, what)));
}

// Pieces of at most piecedays days in a period of days days.
int64_t piecesof(int64_t days) { return days > 0 ? (days + piecedays - 1) / piecedays : 0; }

std::string subbasinname(const std::string& lake, int32_t j, std::string_view extension) {
  static const basin::ff::Format jj("(I2.2)");
  return lake + jj.write(j) + std::string(extension);
}

// A day number read from a file outside the calendar's days (years 1 to
// 9999) is no day: a day far outside would size <lake>ALL.MET, which grows to
// hold every day up to the new last day, to gigabytes.
using basin::calendar::isday;

// What the call takes from BSNNM, dates as day sequence numbers.
struct Header {
  std::string lake;      // <lake>
  int32_t n = 0;         // land subbasins
  int32_t lumpdate = 0;  // L, record 10
  int32_t fcststart = 0, fcstend = 0, plotstart = 0;
};

bool readbsnnm(Header& h) {
  static const basin::ff::Format i3("(I3)");
  int32_t unit = -1;
  std::string path;
  if (!step.openheader("BSNNM", unit, path, h.lake)) return false;
  std::string rec;
  if (!readheader(unit, bh::program, rec) || !i3.read(rec, &h.n)) {
    return step.fail("Error reading file ", path);
  }
  const std::pair<int64_t, int32_t*> dates[] = {
      {bh::lumpdate, &h.lumpdate}, {bh::fcststart, &h.fcststart}, {bh::fcstend, &h.fcstend},
      {bh::plotstart, &h.plotstart}};
  for (const auto& [k, target] : dates) {
    basin::calendar::Dmy d;
    if (!step.headerday(unit, path, k, d, *target)) return false;
    if (!isday(*target)) return step.fail("Error reading file ", path);
  }
  vorneutil::closefile(unit);
  return true;
}

// The scenario start, lines 1-3 of DATEFILE.INT "(I8)".
bool readscenariostart(int32_t& start) {
  static const basin::ff::Format i8("(I8)");
  return step.scenariostart(i8, start);
}

// Opens a subbasin meteorology file and reads its first and last day.
bool openmet(const std::string& name, int32_t& unit, std::string& path, int32_t& first, int32_t& last) {
  if (!step.open(name, basin::OpenMode::read, metlen, unit, path)) return false;
  df::Header header;
  if (!df::readheader(*vorneutil::unitfile(unit), metkind, header)) return step.fail("Error reading file ", path);
  first = header.first;
  last = header.last;
  return true;
}

// Reads the day records of days from..from + days - 1 of a file whose first
// day is first into state.recs.
bool readdays(int32_t unit, const std::string& path, int32_t first, int64_t from, int64_t days) {
  state.recs.resize(static_cast<std::size_t>(days) * metlen);
  if (!vorneutil::unitfile(unit)->readrecs(df::dayrecord(metkind, first, from), days, state.recs.data())) {
    return step.fail("Error reading file ", path);
  }
  return true;
}

int16_t dayvalue(int64_t d, int c) {
  return basin::getle<int16_t>(state.recs.data() + static_cast<std::size_t>(d) * metlen,
                               df::valueoffset(metkind, c));
}

// The area-weighted sums of one piece of days, from .. from + days - 1, of
// every land subbasin's file <lake><jj> + extension into state.sums: each
// value v that counts (temperatures from -8999 on, precipitation from 0 on)
// as v * a / divisor[c]. refused(path, first, last) reports a file whose
// days do not hold the piece.
template <class Refused>
bool sumpiece(const Header& h, std::string_view extension, int64_t piece, int64_t pieces, int64_t from,
              int64_t days, const std::array<float, 3>& divisor, Refused&& refused) {
  state.sums.start(static_cast<std::size_t>(days));
  for (int32_t j = 1; j <= h.n; ++j) {
    int32_t unit = -1, first = 0, last = 0;
    std::string path;
    const std::string name = subbasinname(h.lake, j, extension);
    if (!lakepath(step, name, path)) return false;
    progress(piece, pieces, path);
    if (!openmet(name, unit, path, first, last)) return false;
    if (refused(path, first, last) || !readdays(unit, path, first, from, days)) return false;
    state.sums.add(state.area[static_cast<std::size_t>(j - 1)],
                   [&](std::size_t d, std::size_t c, float a) -> std::optional<float> {
                     const int16_t v = dayvalue(static_cast<int64_t>(d), static_cast<int>(c));
                     if (c < 2 ? v >= -8999 : v >= 0) return static_cast<float>(v) * a / divisor[c];
                     return std::nullopt;
                   });
    vorneutil::closefile(unit);
  }
  return true;
}

// <lake>ALL.MET in memory: makes record k exist. Day records that the file
// did not hold yet are marked as not formed (the header records, zeros).
void ensurerecord(int64_t k) {
  const std::size_t old = state.allmet.size();
  const std::size_t need = static_cast<std::size_t>(k) * metlen;
  if (old >= need) return;
  state.allmet.resize(need, '\0');
  for (int64_t r = static_cast<int64_t>((old + metlen - 1) / metlen) + 1; r <= k; ++r) {
    if (r <= df::headerrecords(metkind)) continue;
    for (int c = 0; c < 3; ++c) {
      basin::putle<int16_t>(state.allmet.data() + static_cast<std::size_t>(r - 1) * metlen,
                            df::valueoffset(metkind, c), notformed);
    }
  }
}

// The refusal of a lumping period that a file does not hold from its start.
bool lumpingrefused(std::string_view period) {
  errorprocess::report("CMOFPOSR: Requested lumping start date is outside of");
  errorprocess::report("          " + std::string(period));
  return false;
}

// Lumps the days lumpdate..fcststart - 1 into state.allmet (first day A).
bool lump(const Header& h, int32_t A, const std::string& metpath) {
  const int64_t pieces = piecesof(int64_t{h.fcststart} - h.lumpdate);
  for (int64_t i = 1; i <= pieces; ++i) {
    const int64_t x0 = h.lumpdate + piecedays * (i - 1);
    const int64_t days = std::min<int64_t>(x0 + piecedays - 1, int64_t{h.fcststart} - 1) - x0 + 1;
    // The stored values themselves (a division by 1 changes no value).
    const auto refused = [&](const std::string& path, int32_t first, int32_t) {
      return x0 < first && !lumpingrefused("provisional meteorological data period in " + path + ".");
    };
    if (!sumpiece(h, ".PRV", i, pieces, x0, days, {1.0f, 1.0f, 1.0f}, refused)) return false;
    progress(i, pieces, metpath);

    // A value without any weight keeps the previous day's value of the piece.
    std::array<int16_t, 3> lumped{notformed, notformed, notformed};
    for (int64_t d = 0; d < days; ++d) {
      const auto dd = static_cast<std::size_t>(d);
      for (std::size_t c = 0; c < 3; ++c) {
        if (state.sums.area(dd, c) > 0.0f) {
          const float r = std::round(state.sums.sum(dd, c) / state.sums.area(dd, c));
          if (!(r >= -32768.0f && r <= 32767.0f)) {
            errorprocess::report("CMOFPOSR: Lumped value out of range for file " + metpath);
            return false;
          }
          lumped[c] = static_cast<int16_t>(r);
        }
      }
      const int64_t k = df::dayrecord(metkind, A, x0 + d);
      ensurerecord(k);
      for (int c = 0; c < 3; ++c) {
        basin::putle<int16_t>(state.allmet.data() + static_cast<std::size_t>(k - 1) * metlen,
                              df::valueoffset(metkind, c), lumped[static_cast<std::size_t>(c)]);
      }
    }
  }
  return true;
}

// SMETOLTK.INT record of one day.
void appendday(float t1, float t2, float t3) {
  unsigned char rec[smetlen];
  basin::putle<float>(rec, 0, t3);
  basin::putle<float>(rec, 4, t1);
  basin::putle<float>(rec, 8, t2);
  state.out.append(reinterpret_cast<const char*>(rec), smetlen);
}

bool flushout(int32_t unit, const std::string& path) {
  if (!state.out.empty() && !vorneutil::unitfile(unit)->write(state.out)) {
    return step.fail("Error writing file ", path);
  }
  state.out.clear();
  return true;
}

// The forecast dates lie outside a climatological file: the plot file goes.
bool outsideclimate(const std::string& metpath, int32_t smetunit) {
  errorprocess::report("CMOFPOSR: Requested forecast dates are outside of climatic");
  errorprocess::report("          data period.   " + metpath);
  errorprocess::report("          has been updated but the plot file has not.");
  vorneutil::closeunitdelete(smetunit);
  vorneutil::filewasclosed(smetunit);
  return false;
}

bool cmofp() {
  state.reset();
  Header h;
  if (!readbsnnm(h)) return false;

  int32_t scenstart = 0;
  if (!readscenariostart(scenstart)) return false;
  const int64_t scenend = int64_t{scenstart} + h.fcstend - h.fcststart;

  if (!lump1_subs::readareafile(step, h.lake, h.n, state.area)) return false;

  int32_t unit = -1;
  std::string metpath;
  if (!step.open(h.lake + "ALL.MET", basin::OpenMode::update, metlen, unit, metpath)) return false;
  if (!vorneutil::unitfile(unit)->readall(state.allmet) || state.allmet.size() < metlen) {
    return step.fail("Error reading file ", metpath);
  }
  vorneutil::closefile(unit);
  const int32_t A = basin::getle<int32_t>(state.allmet.data(), df::hoff_first);
  // The header's days must fit the file: both header records and a record
  // for every day A..T. A header that does not (a corrupt first day) would
  // otherwise size the new file from it.
  {
    const auto records = static_cast<int64_t>(state.allmet.size() / metlen);
    const int32_t T = records >= 2 ? basin::getle<int32_t>(state.allmet.data() + metlen, df::hoff_last) : 0;
    if (records < 2 || !isday(A) || T > basin::calendar::lastday || int64_t{T} < int64_t{A} - 1 ||
        df::dayrecord(metkind, A, T) > records) {
      return step.fail("Error reading file ", metpath);
    }
  }
  if (h.plotstart < A) {
    errorprocess::report("CMOFPOSR: Requested plot start date is outside of");
    errorprocess::report("          provisional lumped meteorological data period.");
    return false;
  }
  // The lumped days, and the new last day before the forecast start, must
  // lie in the file's own period: a day before A would fall on its header.
  if (std::min(h.lumpdate, h.fcststart) < A) {
    return lumpingrefused("provisional lumped meteorological data period.");
  }

  // Subbasin 01's provisional file must be there even when nothing is lumped.
  {
    std::string path;
    if (!step.open(subbasinname(h.lake, 1, ".PRV"), basin::OpenMode::read, metlen, unit, path)) return false;
    unsigned char header[metlen];
    if (!vorneutil::unitfile(unit)->readrec(1, header)) return step.fail("Error reading file ", path);
    vorneutil::closefile(unit);
  }

  if (!lump(h, A, metpath)) return false;

  // The new last day (days up to it that the file did not hold are marked
  // as not formed), then the whole file in place of the old one.
  ensurerecord(std::max<int64_t>(2, df::dayrecord(metkind, A, int64_t{h.fcststart} - 1)));
  std::fill_n(state.allmet.begin() + metlen, metlen, '\0');
  basin::putle<int32_t>(state.allmet.data() + metlen, df::hoff_last, h.fcststart - 1);
  if (!basin::paths::replacefile(basin::paths::resolve(metpath, lakelistings()), state.allmet)) {
    return step.fail("Error writing file ", metpath);
  }

  // The next run lumps from the forecast start.
  {
    basin::calendar::Dmy d;
    vorneutil::sequencedate(d.day, d.month, d.year, h.fcststart);
    if (failed()) return false;
    std::string path;
    if (!step.open("BSNNM", basin::OpenMode::update, headerreclen, unit, path)) return false;
    basin::File* f = vorneutil::unitfile(unit);
    if (!f || !bh::writedate(*f, bh::lumpdate, d)) {
      return step.fail("Error writing file ", path);
    }
    if (!closewritten(unit)) return step.fail("Error writing file ", path);
  }

  // The lumped days before the forecast start; a value that was not formed
  // repeats the one before it (0 at the start).
  int32_t smet = -1;
  std::string smetpath;
  if (!step.open("SMETOLTK.INT", basin::OpenMode::create, smetlen, smet, smetpath)) return false;
  float t1 = 0.0f, t2 = 0.0f, t3 = 0.0f;
  for (int64_t x = h.plotstart; x < h.fcststart; ++x) {
    const int64_t k = df::dayrecord(metkind, A, x);
    if (static_cast<std::size_t>(k) * metlen > state.allmet.size()) {
      return step.fail("Error reading file ", metpath);
    }
    const char* rec = state.allmet.data() + static_cast<std::size_t>(k - 1) * metlen;
    const auto v1 = basin::getle<int16_t>(rec, df::valueoffset(metkind, 0));
    const auto v2 = basin::getle<int16_t>(rec, df::valueoffset(metkind, 1));
    const auto v3 = basin::getle<int16_t>(rec, df::valueoffset(metkind, 2));
    if (v1 >= -9000) t1 = static_cast<float>(v1) / 100.0f;
    if (v2 >= -9000) t2 = static_cast<float>(v2) / 100.0f;
    if (v3 >= 0) t3 = static_cast<float>(v3) / 1000.0f;
    appendday(t1, t2, t3);
    if (state.out.size() >= static_cast<std::size_t>(piecedays) * smetlen && !flushout(smet, smetpath)) {
      return false;
    }
  }
  if (!flushout(smet, smetpath)) return false;
  sendstatus(basin::status::compose(basin::status::Kind::replaceline, "Finished with " + metpath));

  // The scenario days must lie in the climatological files.
  {
    int32_t first = 0, last = 0;
    std::string path;
    if (!openmet(subbasinname(h.lake, 1, ".CLM"), unit, path, first, last)) return false;
    vorneutil::closefile(unit);
    if (scenstart < first || scenend > last) return outsideclimate(metpath, smet);
  }

  // The forecast days: forecast day fcststart + k takes scenario day
  // scenstart + k.
  const int64_t pieces = piecesof(int64_t{h.fcstend} - h.fcststart + 1);
  for (int64_t i = 1; i <= pieces; ++i) {
    const int64_t y0 = scenstart + piecedays * (i - 1);
    const int64_t days = std::min<int64_t>(y0 + piecedays - 1, scenend) - y0 + 1;
    // Temperatures in hundredths, precipitation in thousandths.
    const auto refused = [&](const std::string&, int32_t first, int32_t last) {
      return (y0 < first || y0 + days - 1 > last) && !outsideclimate(metpath, smet);
    };
    if (!sumpiece(h, ".CLM", i, pieces, y0, days, {100.0f, 100.0f, 1000.0f}, refused)) return false;
    progress(i, pieces, "SMETOTLK.INT");
    for (int64_t d = 0; d < days; ++d) {
      const auto dd = static_cast<std::size_t>(d);
      t1 = state.sums.mean(dd, 0, 0.0f, t1);
      t2 = state.sums.mean(dd, 1, 0.0f, t2);
      t3 = state.sums.mean(dd, 2, 0.0f, t3);
      appendday(t1, t2, t3);
    }
    if (!flushout(smet, smetpath)) return false;
  }
  if (!closewritten(smet)) return step.fail("Error writing file ", smetpath);
  sendstatus(basin::status::compose(basin::status::Kind::replaceline, "Finished ..."));
  return true;
}

}  // namespace

void do_cmofp(int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  if (commonstart(handle, lake, lakelen)) cmofp();
  commonend(status, entrypoint("cmofposr_").traceback);
}

}  // namespace kelvad2
