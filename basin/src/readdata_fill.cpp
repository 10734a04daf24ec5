// Module readdata: the climatological filling of the daily files, one body
// over its two kinds: fillrun1..3 and readrundataformissing for the runoff
// summaries <lake><sub>.SUM, fillmet1..3 and readmetdataformissing for the
// subbasin meteorology <lake><sub>.CLM.
//
// A filler loads one file whole into its kind's buffer and answers from the
// day-of-year means of it, kept for the next call. The kinds differ in what
// a loaded buffer is kept for: a summary file while it stays unchanged on
// disk; a meteorology file for the key the system records (the upper-cased
// lake code and subbasin text, cut to 10 characters and compared with a
// key of up to 20) and its directory. The means are summed in day order in
// single precision, exactly as a scan of the file for one day of year would
// sum them, so a filled value does not depend on whether the buffer was
// reused.
#include <algorithm>
#include <cstdio>

#include "basin/vorneutil.h"
#include "readdata_internal.h"

namespace readdata {

namespace {

// One kind of file that the fillers load.
template <int Cols>
struct FillKind {
  FillBuffer<Cols> State::*buffer;
  std::string_view extension;  // of the file: <lake><sub> + extension
  bool keyed;                  // kept for its key and directory (else while unchanged on disk)
  Kind (*kindof)(std::string_view subcode);
  // Traceback names of the three fillers and of the loader.
  std::string_view fill1;
  std::string_view fill2;
  std::string_view fill3;
  std::string_view load;
  std::string_view badsubbasin;  // the third filler's message for a number outside 0..99
  // The loader's message for a file of more days than a buffer holds,
  // before anything is read; when empty, the days up to the limit are
  // read and then "Invalid array index computed ..." is reported.
  std::string_view toolong;
};

constexpr std::size_t pathlimit = 200;  // directory and file texts of the loaders
constexpr std::size_t keylength = 10;   // rd_lastmissingbsnsub

Kind sumkind(std::string_view) { return Kind::sum; }

// The 8-byte layout when the upper-cased subbasin text begins with MD.
Kind clmkind(std::string_view subcode) {
  return vorneutil::capsof(subcode).starts_with("MD") ? Kind::mdclm : Kind::nnclm;
}

constexpr FillKind<6> runfill{.buffer = &State::run,
                              .extension = ".SUM",
                              .keyed = false,
                              .kindof = sumkind,
                              .fill1 = "FillRun1",
                              .fill2 = "FillRun2",
                              .fill3 = "FillRun3",
                              .load = "ReadRunDataForMissing",
                              .badsubbasin = "FillInRunData : Subbasin numbers must be 0..99",
                              .toolong = ""};
constexpr FillKind<4> metfill{.buffer = &State::met,
                              .extension = ".CLM",
                              .keyed = true,
                              .kindof = clmkind,
                              .fill1 = "FillMet1",
                              .fill2 = "FillMet2",
                              .fill3 = "FillMet3",
                              .load = "ReadMetDataForMissing",
                              .badsubbasin = "FillInMetData : Subbasin numbers must be 0..99",
                              .toolong = "ReadMetDataForMissing: Date range too large for array dimensions (CLM)"};

// The key of the meteorology buffer: upper-cased lake code and subbasin
// text, at most 20 characters.
std::string fillkey(std::string_view bsn, std::string_view subcode) {
  std::string key = vorneutil::capsof(std::string(vorneutil::trimmed(bsn)).append(vorneutil::trimmed(subcode)));
  if (key.size() > 20) key.resize(20);
  return key;
}

template <int Cols>
void loadfile(const FillKind<Cols>& k, std::string_view bsn, std::string_view subcode, std::string_view dir) {
  const std::string_view tb = k.load;
  FillBuffer<Cols>& b = state.*k.buffer;
  // Until this load succeeds nothing names the buffer: a failed load is
  // tried again by the next request rather than taken for a loaded file.
  b.valid = false;
  b.climatology.ready = false;
  if (k.keyed) {
    state.rd_lastmissingbsnsub.clear();
    state.lastmissingdir.clear();
  }
  const std::string name =
      std::string(vorneutil::trimmed(bsn)).append(vorneutil::trimmed(subcode)).append(k.extension);
  std::string path;
  std::string fp;
  if (!detail::fullpath(vorneutil::trimmed(dir), name, path, tb, &fp)) return;
  const Kind kind = k.kindof(subcode);
  // A caller's unit on the same file is flushed and left open: the file is
  // read on a unit of our own.
  detail::flushifopen(path);
  const int32_t unit = detail::openread(path, df::reclen(kind), path, pathlimit);
  if (unit < 0) {
    traceback(tb);
    return;
  }
  const auto identity = detail::identityof<Cols>(path);
  basin::File& f = *vorneutil::unitfile(unit);
  int32_t first = 0;
  int32_t last = 0;
  int16_t factor = 0;
  if (!detail::headerdays(f, kind, first, last, &factor)) {
    fail("Error reading file " + path, tb);
    return;
  }
  const int64_t days = detail::daycount(first, last);
  if (!k.toolong.empty() && days > maxdays) {
    fail(k.toolong, tb);
    return;
  }
  const int64_t n = std::clamp<int64_t>(days, 0, maxdays);
  const int values = std::min(df::nvalues(kind), Cols);
  b.daily.assign(static_cast<std::size_t>(n * Cols), missing);
  std::vector<unsigned char> buf;
  const auto decode = [&](const unsigned char* rec, int64_t i) {
    for (int c = 0; c < values; ++c) {
      b.daily[static_cast<std::size_t>(i * Cols + c)] = df::decodeint(kind, rec, c, factor);
    }
  };
  if (detail::readdays(f, kind, first, first, n, buf, decode) < n) {
    fail("Error reading file " + path, tb);
    return;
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
  if (k.keyed) {
    std::string key = fillkey(bsn, subcode);
    if (key.size() > keylength) key.resize(keylength);
    state.rd_lastmissingbsnsub = key;
    state.lastmissingdir = fp;
  }
  vorneutil::closefile(unit);
}

// Whether the loaded buffer serves bsn, subcode and dir (the error state
// clear on entry).
template <int Cols>
bool serves(const FillKind<Cols>& k, std::string_view bsn, std::string_view subcode, std::string_view dir) {
  const FillBuffer<Cols>& b = state.*k.buffer;
  if (!k.keyed) {
    std::string path;
    detail::fullpath(vorneutil::trimmed(dir),
                     std::string(vorneutil::trimmed(bsn)).append(vorneutil::trimmed(subcode)).append(k.extension),
                     path, {});
    return detail::stillcurrent(b, path);
  }
  // The buffer of another lake directory is not this subbasin's.
  const std::string key = fillkey(bsn, subcode);
  std::string fp;
  std::string fn;
  vorneutil::processpathandfilename(vorneutil::trimmed(dir), "", fp, fn);
  return !failed() && b.valid && key == state.rd_lastmissingbsnsub && fp == state.lastmissingdir;
}

template <int Cols>
float value1(const FillKind<Cols>& k, int32_t doy, int32_t col, std::string_view bsn, std::string_view subcode,
            std::string_view dir) {
  FillBuffer<Cols>& b = state.*k.buffer;
  if (failed() || !serves(k, bsn, subcode, dir)) {
    loadfile(k, bsn, subcode, dir);
    if (failed()) {
      traceback(k.fill1);
      return missing;
    }
  }
  if (!b.climatology.ready && !detail::buildclimatology(b)) {
    traceback(k.fill1);
    return missing;
  }
  return detail::climatologicalvalue(b, doy, col);
}

// The lake code from characters 1..3 of the name part, the subbasin text
// from the rest up to its last "." (SUP07.SUM gives SUP and 07).
template <int Cols>
float value2(const FillKind<Cols>& k, int32_t doy, int32_t col, std::string_view filename, std::string_view dir) {
  std::string path;
  std::string fp;
  std::string fn;
  if (!detail::fullpath(dir, filename, path, k.fill2, &fp, &fn)) return missing;
  const std::string lake = fn.substr(0, std::min<std::size_t>(3, fn.size()));
  const auto dot = fn.rfind('.');
  std::string sub = dot != std::string::npos && dot > 3 ? fn.substr(3, dot - 3) : std::string{};
  if (sub.size() > 20) sub.resize(20);
  // The directory part found for the name (the caller's directory when one
  // is given), so that a path inside filename is not lost.
  const float v = value1(k, doy, col, lake, sub, fp);
  if (failed()) {
    traceback(k.fill2);
    return missing;
  }
  return v;
}

template <int Cols>
float value3(const FillKind<Cols>& k, int32_t doy, int32_t col, std::string_view bsn, int32_t subnum,
            std::string_view dir) {
  if (subnum < 0 || subnum > 99) {
    fail(k.badsubbasin, k.fill3);
    return missing;
  }
  const float v = value1(k, doy, col, bsn, vorneutil::twodigits(subnum), dir);
  if (failed()) {
    traceback(k.fill3);
    return missing;
  }
  return v;
}

}  // namespace

namespace detail {

float fill2(Filled k, int32_t doy, int32_t col, std::string_view filename, std::string_view dir) {
  return k == Filled::run ? value2(runfill, doy, col, filename, dir) : value2(metfill, doy, col, filename, dir);
}

bool loaded(Filled k) {
  return k == Filled::run ? state.run.valid && state.run.climatology.ready
                          : state.met.valid && state.met.climatology.ready;
}

float loadedvalue(Filled k, int32_t doy, int32_t col) {
  return k == Filled::run ? climatologicalvalue(state.run, doy, col) : climatologicalvalue(state.met, doy, col);
}

}  // namespace detail

template <Filled K>
constexpr const auto& fillkind() {
  if constexpr (K == Filled::run) {
    return runfill;
  } else {
    return metfill;
  }
}

template <Filled K>
float Fillers<K>::fill1(int32_t doy, int32_t col, std::string_view bsn, std::string_view subcode,
                        std::string_view dir) {
  return value1(fillkind<K>(), doy, col, bsn, subcode, dir);
}

template <Filled K>
float Fillers<K>::fill2(int32_t doy, int32_t col, std::string_view filename, std::string_view dir) {
  return value2(fillkind<K>(), doy, col, filename, dir);
}

template <Filled K>
float Fillers<K>::fill3(int32_t doy, int32_t col, std::string_view bsn, int32_t subnum, std::string_view dir) {
  return value3(fillkind<K>(), doy, col, bsn, subnum, dir);
}

template <Filled K>
void Fillers<K>::load(std::string_view bsn, std::string_view subcode, std::string_view dir) {
  loadfile(fillkind<K>(), bsn, subcode, dir);
}

template struct Fillers<Filled::run>;
template struct Fillers<Filled::met>;

}  // namespace readdata
