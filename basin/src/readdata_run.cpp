// Module readdata: the runoff summary readers (readrun1..3) and their
// climatological filling (fillrun1..3, readrundataformissing).
//
// The filling buffer keeps the summary file last loaded together with its
// day-of-year means, and is reloaded only when another file is asked for or
// the file has changed on disk. The means are summed in day order in single
// precision, exactly as a scan of the file for one day of year would sum
// them, so a filled value does not depend on whether the buffer was reused.
#include <algorithm>
#include <cstdio>

#include "basin/vorneutil.h"
#include "readdata_internal.h"

namespace readdata {

using basin::getle;
using basin::datafiles::Kind;
using basin::datafiles::missing;
using detail::fail;
using errorprocess::failed;
using errorprocess::traceback;
namespace df = basin::datafiles;

namespace {

constexpr std::size_t pathlimit = 200;  // directory and file texts of the runoff readers
constexpr std::size_t sumrec = 12;

// First day, factor and last day of an open summary file.
bool sumheader(basin::File& f, int32_t& first, int16_t& factor, int32_t& last) {
  df::Header h{0, first, last, factor};
  const bool ok = df::readheader(f, df::Kind::sum, h);
  first = h.first;
  factor = h.factor;
  last = h.last;
  return ok;
}

void decoderow(const unsigned char* rec, int16_t factor, float* out, std::size_t ncols) {
  for (std::size_t c = 0; c < ncols; ++c) {
    out[c] = df::decodeint(Kind::sum, rec, static_cast<int>(c), factor);
  }
}

// The file the runoff filler loads for a lake code and subbasin text.
std::string fillpath(std::string_view bsn, std::string_view subcode, std::string_view dir) {
  const std::string name =
      std::string(vorneutil::trimmed(bsn)) + std::string(vorneutil::trimmed(subcode)) + ".SUM";
  std::string path;
  detail::fullpath(vorneutil::trimmed(dir), name, path);
  return path;
}

}  // namespace

void readrun1(int32_t startseq, int32_t endseq, Table dat, std::string& filename,
              std::string_view dir) {
  constexpr std::string_view tb = "ReadRun1";
  const int64_t days = detail::daycount(startseq, endseq);
  if (static_cast<int64_t>(dat.rows()) < days) {
    fail("ReadRunData: Date range too large for array dimensions", tb);
    return;
  }
  dat.fill(missing);
  std::string path;
  std::string fp;
  std::string fn;
  if (!detail::fullpath(dir, filename, path, &fp, &fn)) {
    traceback(tb);
    return;
  }
  filename = fn;
  if (days > maxdays) {
    fail("Number of days requested in ReadRunData() exceeded array limits", tb);
    return;
  }
  const int32_t unit = detail::openread(path, sumrec, path, pathlimit);
  if (unit < 0) {
    traceback(tb);
    return;
  }
  basin::File& f = *vorneutil::unitfile(unit);
  int32_t first = 0;
  int32_t last = 0;
  int16_t factor = 0;
  if (!sumheader(f, first, factor, last)) {
    fail("Error reading file " + path, tb);
    return;
  }
  const std::size_t ncols = std::min<std::size_t>(6, dat.cols());
  const int64_t a = std::max<int64_t>(first, startseq);
  const int64_t b = std::min<int64_t>(last, endseq);
  if (a <= b) {
    std::vector<unsigned char> buf;
    const int64_t n = b - a + 1;
    const int64_t got = basin::readupto(f, df::dayrecord(Kind::sum, first, a), n, buf);
    for (int64_t i = 0; i < got; ++i) {
      decoderow(buf.data() + i * sumrec, factor, dat.row(static_cast<std::size_t>(a - startseq + i)),
                ncols);
    }
    if (got < n) {
      fail("Error reading file " + path, tb);
      return;
    }
  }
  vorneutil::closefile(unit);

  if (!state.rd_fillrunmissing) return;
  // The first missing value goes through fillrun2, which loads (or confirms)
  // the buffer and its means; the rest of this request uses those means.
  bool primed = false;
  detail::DoyCounter doy(startseq);
  for (int64_t r = 0; r < days; ++r) {
    const int32_t d = doy.next();
    if (failed()) {
      traceback(tb);
      return;
    }
    float* row = dat.row(static_cast<std::size_t>(r));
    for (std::size_t c = 0; c < ncols; ++c) {
      if (!(row[c] < df::missingbelow)) continue;
      const auto col = static_cast<int32_t>(c + 1);
      if (primed) {
        row[c] = detail::climatologicalvalue(state.run, d, col);
        continue;
      }
      row[c] = fillrun2(d, col, fn, fp);
      if (failed()) {
        traceback(tb);
        return;
      }
      primed = state.run.valid && state.run.climatology.ready;
    }
  }
}

void readrun2(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn,
              std::string_view subcode, std::string_view dir) {
  constexpr std::string_view tb = "ReadRun2";
  if (static_cast<int64_t>(dat.rows()) < detail::daycount(startseq, endseq)) {
    fail("ReadRunData: Date range too large for array dimensions", tb);
    return;
  }
  dat.fill(missing);
  const std::string name = std::string(vorneutil::trimmed(bsn)) +
                           std::string(detail::stripped(subcode)) + ".SUM";
  std::string path;
  std::string fn;
  if (!detail::fullpath(dir, name, path, nullptr, &fn)) {
    traceback(tb);
    return;
  }
  readrun1(startseq, endseq, dat, fn, dir);
  if (failed()) traceback(tb);
}

void readrun3(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn, int32_t subnum,
              std::string_view dir) {
  constexpr std::string_view tb = "ReadRun3";
  if (static_cast<int64_t>(dat.rows()) < detail::daycount(startseq, endseq)) {
    fail("ReadRunData: Date range too large for array dimensions", tb);
    return;
  }
  dat.fill(missing);
  if (subnum < 0 || subnum > 99) {
    fail("ReadRun: Subbasin numbers must be 0..99", tb);
    return;
  }
  std::string name = std::string(vorneutil::trimmed(bsn)) + detail::twodigits(subnum) + ".SUM";
  vorneutil::caps(name);
  if (name.size() > 12) {
    // The name is held in 12 characters: a longer one would name another file.
    fail("Error opening file " + name, tb);
    return;
  }
  readrun1(startseq, endseq, dat, name, dir);
  if (failed()) traceback(tb);
}

float fillrun1(int32_t doy, int32_t col, std::string_view bsn, std::string_view subcode,
               std::string_view dir) {
  constexpr std::string_view tb = "FillRun1";
  FillBuffer<6>& b = state.run;
  bool reuse = false;
  if (!failed()) {
    const std::string path = fillpath(bsn, subcode, dir);
    reuse = detail::stillcurrent(b, path);
  }
  if (!reuse) {
    readrundataformissing(bsn, subcode, dir);
    if (failed()) {
      traceback(tb);
      return missing;
    }
  }
  if (!b.climatology.ready && !detail::buildclimatology(b)) {
    traceback(tb);
    return missing;
  }
  return detail::climatologicalvalue(b, doy, col);
}

float fillrun2(int32_t doy, int32_t col, std::string_view filename, std::string_view dir) {
  constexpr std::string_view tb = "FillRun2";
  std::string path;
  std::string fp;
  std::string fn;
  if (!detail::fullpath(dir, filename, path, &fp, &fn)) {
    traceback(tb);
    return missing;
  }
  const std::string lake = fn.substr(0, std::min<std::size_t>(3, fn.size()));
  const auto dot = fn.rfind('.');
  std::string sub = dot != std::string::npos && dot > 3 ? fn.substr(3, dot - 3) : std::string{};
  if (sub.size() > 20) sub.resize(20);
  // The directory part found for the name (the caller's directory when one
  // is given), so that a path inside filename is not lost.
  const float v = fillrun1(doy, col, lake, sub, fp);
  if (failed()) {
    traceback(tb);
    return missing;
  }
  return v;
}

float fillrun3(int32_t doy, int32_t col, std::string_view bsn, int32_t subnum,
               std::string_view dir) {
  constexpr std::string_view tb = "FillRun3";
  if (subnum < 0 || subnum > 99) {
    fail("FillInRunData : Subbasin numbers must be 0..99", tb);
    return missing;
  }
  const float v = fillrun1(doy, col, bsn, detail::twodigits(subnum), dir);
  if (failed()) {
    traceback(tb);
    return missing;
  }
  return v;
}

void readrundataformissing(std::string_view bsn, std::string_view subcode,
                           std::string_view dir) {
  constexpr std::string_view tb = "ReadRunDataForMissing";
  FillBuffer<6>& b = state.run;
  b.valid = false;
  b.climatology.ready = false;
  const std::string name =
      std::string(vorneutil::trimmed(bsn)) + std::string(vorneutil::trimmed(subcode)) + ".SUM";
  std::string path;
  if (!detail::fullpath(vorneutil::trimmed(dir), name, path)) {
    traceback(tb);
    return;
  }
  // A caller's unit on the same file is flushed and left open: the file is
  // read on a unit of our own.
  detail::flushifopen(path);
  const int32_t unit = detail::openread(path, sumrec, path, pathlimit);
  if (unit < 0) {
    traceback(tb);
    return;
  }
  const auto identity = detail::identityof<6>(path);
  basin::File& f = *vorneutil::unitfile(unit);
  int32_t first = 0;
  int32_t last = 0;
  int16_t factor = 0;
  if (!sumheader(f, first, factor, last)) {
    fail("Error reading file " + path, tb);
    return;
  }
  const int64_t days = detail::daycount(first, last);
  const int64_t n = std::clamp<int64_t>(days, 0, maxdays);
  std::vector<unsigned char> buf;
  if (basin::readupto(f, df::dayrecord(Kind::sum, first, first), n, buf) < n) {
    fail("Error reading file " + path, tb);
    return;
  }
  b.daily.resize(static_cast<std::size_t>(n * 6));
  for (int64_t i = 0; i < n; ++i) {
    decoderow(buf.data() + i * sumrec, factor, b.daily.data() + i * 6, 6);
  }
  if (days > maxdays) {
    char text[64];
    std::snprintf(text, sizeof text, "Invalid array index computed [Day =%9d]...", maxdays + 1);
    fail(text, tb);
    return;
  }
  b.seqs = first;
  b.seqe = last;
  detail::markloaded(b, path, identity);
  vorneutil::closefile(unit);
}

}  // namespace readdata
