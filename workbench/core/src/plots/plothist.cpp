/*
 * Fills a float span, indexed by day minus SSeq, with the daily history of one data type for the
 * days SSeq..ESeq, read from a lake directory. GetDailyHist first sets every day to HistNoValue,
 * then sends the type by enum range to one reader. ReadSUM handles the runoff and moisture types
 * from the SUM file, ReadPRV handles precipitation and land air temperature from the subbasin CLM
 * and PRV files, ReadZSEV handles the evaporation model files, and ReadLFTBS handles the
 * lake-level text file. Net basin supply is combined from the three binary readers. ReadLimits
 * separately parses one type's monthly record rows from the LIMITS file.
 */
#include "tarv/plots/plothist.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "basin/datafiles.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/vorneutil_text.h"
#include "plots/plotparse.h"
#include "tarv/common/bsnnm.h"
#include "tarv/common/mydates.h"
#include "tarv/common/myutils.h"
#include "common/strictint.h"

namespace tarv {

namespace df = basin::datafiles;
namespace pp = tarv::plotparse;

namespace {

// Stored meteorology values at or below this count as missing.
constexpr int32_t MetMiss = -9999;

int ord(TDataType t) { return static_cast<int>(t); }
// Inclusive, and relies on the TDataType enumerators of each family being declared in order.
bool between(TDataType t, TDataType a, TDataType b) { return ord(t) >= ord(a) && ord(t) <= ord(b); }

// A message about a file that cannot be read as its layout says.
void eoferror(const HistSource& src, const std::string& path) {
  pp::send(src.Status, "Error!  Unexpected EOF encountered in " + path);
}
void valueerror(const HistSource& src, const std::string& path) {
  pp::send(src.Status, "Error!  Bad data value while reading " + path);
}

// The header of an integer-kind data file (CLM, PRV, SUM): first and last
// day, and the SUM file's scale factor.
struct IntFile {
  basin::File f;
  df::Kind kind = df::Kind::nnclm;
  int32_t first = 0;
  int32_t last = -1;
  int16_t factor = 1;
};

// Failing to open returns false with no message; a bad header also reports an EOF error.
bool openintfile(const HistSource& src, const std::string& path, df::Kind kind, IntFile& out) {
  out.kind = kind;
  if (!out.f.open(path, basin::OpenMode::read, df::reclen(kind))) return false;
  df::Header h;
  if (!df::readheader(out.f, kind, h)) {
    eoferror(src, path);
    return false;
  }
  out.first = h.first;
  out.last = h.last;
  if (kind == df::Kind::sum) out.factor = h.factor;
  return true;
}

// The day records a..b (inside the file's days) in one read.
bool readdays(const HistSource& src, IntFile& file, int32_t a, int32_t b,
              std::vector<unsigned char>& buf) {
  const std::size_t L = df::reclen(file.kind);
  const int64_t n = static_cast<int64_t>(b) - a + 1;
  buf.assign(static_cast<std::size_t>(n) * L, 0);
  if (!file.f.readrecs(df::dayrecord(file.kind, file.first, a), n, buf.data())) {
    eoferror(src, file.f.path().string());
    return false;
  }
  return true;
}

// ---- Runoff summary ------------------------------------------------------------------

std::string_view sumword(TDataType t) {
  switch (t) {
    case TDataType::runoff_lake: return " Overlake Runoff";
    case TDataType::runoff_land: return " Overland Runoff";
    case TDataType::soilmoisture: return " Soil Moisture";
    case TDataType::groundwater: return " Groundwater";
    case TDataType::srfcmoist: return " Surface Moisture";
    case TDataType::snowpack: return " Snow Pack";
    default: return " Total Moisture";
  }
}

// The first count areas of AREA.<lake>.
enum class AreaRead { ok, missing, bad };

// Reads count areas, and ReadPRV and ReadSUM take the last one as the lake surface. A file that
// cannot be opened gives missing with no message.
AreaRead readareas(const HistSource& src, std::string_view Bsn, int32_t count, std::vector<float>& areas) {
  const std::string path = FileInDir(src.LakeDir, "AREA." + std::string(Bsn)).string();
  basin::File f;
  if (!f.open(path, basin::OpenMode::read)) return AreaRead::missing;
  if (!df::readareas(f, count, areas)) {
    pp::send(src.Status, "Error!  Bad or missing area while reading " + path);
    return AreaRead::bad;
  }
  return AreaRead::ok;
}

}  // namespace

bool ReadSUM(const HistSource& src, TDataType DataType, int32_t SSeq, int32_t ESeq,
             std::span<float> DataArr, std::string_view Bsn) {
  if (ESeq < SSeq) return false;
  double multiplier = 1.0;
  if (DataType == TDataType::runoff_lake) {
    int32_t n = 0;
    // n + 1 areas are read: the n land subbasins, then the lake.
    if (!GetNumSubs(src.LakeDir + "BSNNM", n) || n < 0) return false;
    std::vector<float> areas;
    if (readareas(src, Bsn, n + 1, areas) != AreaRead::ok) return false;
    double land = 0.0;
    for (int32_t i = 0; i < n; ++i) land += areas[static_cast<std::size_t>(i)];
    const double lake = areas.back();
    if (lake == 0.0) {
      valueerror(src, FileInDir(src.LakeDir, "AREA." + std::string(Bsn)).string());
      return false;
    }
    // Example: land areas 300 and 500 with lake area 200 give a multiplier of 4, applied only to
    // over-lake runoff.
    multiplier = land / lake;
  }

  IntFile file;
  const std::string path = FileInDir(src.LakeDir, std::string(Bsn) + "ALL.SUM").string();
  // A missing SUM file makes the read fail with no message.
  if (!basin::paths::isfile(path)) return false;
  if (!openintfile(src, path, df::Kind::sum, file)) return false;

  pp::statusbar(src.Status, "Reading Daily" + std::string(sumword(DataType)));
  const auto at = [&](int32_t d) -> float& { return DataArr[static_cast<std::size_t>(d - SSeq)]; };
  // Days outside the file's range are set to HistMissing; the overlap a..b is overwritten below.
  for (int32_t d = SSeq; d <= ESeq; ++d) {
    if (d < file.first || d > file.last) at(d) = HistMissing;
  }
  const int32_t a = std::max(SSeq, file.first);
  const int32_t b = std::min(ESeq, file.last);
  pp::Progress progress(src.Status, SSeq, ESeq);
  if (a <= b) {
    std::vector<unsigned char> buf;
    if (!readdays(src, file, a, b, buf)) return false;
    for (int32_t d = a; d <= b; ++d) {
      progress.tick(d - a);
      const unsigned char* rec = buf.data() + static_cast<std::size_t>(d - a) * SUMSize;
      float v[6];
      // Each of the six fields is a little-endian int16 divided by 100. Field 3 is then multiplied
      // by the header's scale factor: a stored 1234 with factor 10 gives 123.4.
      for (int c = 0; c < 6; ++c) {
        v[c] = static_cast<float>(basin::getle<int16_t>(rec, df::valueoffset(df::Kind::sum, c))) /
               100.0f;
      }
      v[3] *= static_cast<float>(file.factor);
      float out = 0.0f;
      switch (DataType) {
        case TDataType::runoff_lake: out = static_cast<float>(v[0] * multiplier); break;
        case TDataType::runoff_land: out = v[0]; break;
        case TDataType::soilmoisture: out = v[1] + v[2]; break;
        case TDataType::groundwater: out = v[3]; break;
        case TDataType::srfcmoist: out = v[4]; break;
        case TDataType::snowpack: out = v[5]; break;
        // Every type not named above, total moisture included, gets the sum of fields 1 to 5.
        default: out = v[1] + v[2] + v[3] + v[4] + v[5]; break;
      }
      at(d) = out;
    }
  }
  progress.finish();
  return true;
}

// ---- Subbasin meteorology -----------------------------------------------------------------

namespace {

// One subbasin's days (stored integers, -9999 missing) from its CLM and PRV
// files, by the base-date rule.
bool Read1SubPRV(const HistSource& src, const std::string& stem, int32_t base, TDataType DataType,
                 int32_t SSeq, int32_t ESeq, std::vector<int32_t>& days) {
  const std::string clmpath = FileInDir(src.LakeDir, stem + ".CLM").string();
  const std::string prvpath = FileInDir(src.LakeDir, stem + ".PRV").string();
  for (const std::string* p : {&clmpath, &prvpath}) {
    // Both paths are checked for length before either file is opened.
    if (p->size() > MaxMetPathLength) {
      pp::send(src.Status, "Error!  File name too long: " + *p);
      return false;
    }
  }
  // The CLM file is used only if the range starts before the base date, and the PRV file only if
  // the range reaches it. If neither is used, the subbasin fails and so does ReadPRV.
  const bool useclm = SSeq < base && basin::paths::isfile(clmpath);
  const bool useprv = ESeq >= base && basin::paths::isfile(prvpath);
  if (!useclm && !useprv) return false;

  IntFile clm, prv;
  if (useclm && !openintfile(src, clmpath, df::Kind::nnclm, clm)) return false;
  if (useprv && !openintfile(src, prvpath, df::Kind::nnprv, prv)) return false;

  // Example: base 1000, range 900..1100, CLM days 1..999 and PRV days 1000..2000 give a = 900 and
  // b = 1100. Days 900-999 come from CLM and 1000-1100 from PRV.
  const int32_t a = std::max(SSeq, useclm ? clm.first : prv.first);
  const int32_t b = std::min(ESeq, useprv ? prv.last : clm.last);
  // No overlap leaves every day at MetMiss and still succeeds.
  if (a > b) return true;

  // Each used file's part of a..b, read at once.
  std::vector<unsigned char> clmbuf, prvbuf;
  const int32_t ca = std::max(a, clm.first), cb = std::min(b, clm.last);
  const int32_t pa = std::max(a, prv.first), pb = std::min(b, prv.last);
  if (useclm && ca <= cb && !readdays(src, clm, ca, cb, clmbuf)) return false;
  if (useprv && pa <= pb && !readdays(src, prv, pa, pb, prvbuf)) return false;

  pp::Progress progress(src.Status, a, b);
  for (int32_t d = a; d <= b; ++d) {
    progress.tick(d - a);
    const unsigned char* rec = nullptr;
    // Where both files cover a day, the CLM record is taken.
    if (useclm && d >= clm.first && d <= clm.last) {
      rec = clmbuf.data() + static_cast<std::size_t>(d - ca) * PRVSize;
    } else if (useprv && d >= prv.first && d <= prv.last) {
      rec = prvbuf.data() + static_cast<std::size_t>(d - pa) * PRVSize;
    }
    // Days in neither file keep MetMiss.
    if (rec == nullptr) continue;
    const auto value = [&](int c) {
      return static_cast<int32_t>(basin::getle<int16_t>(rec, df::valueoffset(df::Kind::nnclm, c)));
    };
    int32_t& out = days[static_cast<std::size_t>(d - SSeq)];
    if (DataType == TDataType::landairtemp) {
      const int32_t t1 = value(0), t2 = value(1);
      if (t1 <= MetMiss || t2 <= MetMiss) {
        out = MetMiss;
      } else {
        // The mean of the two fields is rounded to nearest under the default rounding mode: 101
        // and 104 give 102.5, which becomes 102.
        out = static_cast<int32_t>(std::nearbyint(static_cast<double>(t1 + t2) / 2.0));
      }
    } else {
      // Every other type reads field 2.
      out = value(2);
    }
  }
  progress.finish();
  return true;
}

}  // namespace

bool ReadPRV(const HistSource& src, TDataType DataType, int32_t SSeq, int32_t ESeq,
             std::span<float> DataArr, std::string_view Bsn) {
  if (ESeq < SSeq) return false;
  int32_t n = 0;
  if (!GetNumSubs(src.LakeDir + "BSNNM", n)) return false;
  // n bounds both the subbasin loop and the area count, so a value outside 0..MaxSubbasins is
  // refused with a message.
  if (n < 0 || n > MaxSubbasins) {
    pp::send(src.Status, "Error!  Bad subbasin count in " + FileInDir(src.LakeDir, "BSNNM").string());
    return false;
  }

  // Subbasin numbers to combine; -1 stands for the lake-wide ALL files.
  std::vector<int32_t> subs;
  switch (DataType) {
    case TDataType::precip_lake: subs = {0}; break;
    case TDataType::precip_land:
    case TDataType::landairtemp: subs = {-1}; break;
    case TDataType::precip_basn:
      for (int32_t s = 0; s <= n; ++s) subs.push_back(s);
      break;
    case TDataType::precip_nbs: {
      std::string code;
      // The ALL files are used only when the over-lake code reads "BASN" (any case); otherwise
      // subbasin 0 is used.
      const bool basn = GetOverLakeCode(src.LakeDir + "BSNNM", code) && vorneutil::sametextnocase(code, "BASN");
      subs = {basn ? -1 : 0};
      break;
    }
    default: return false;
  }

  std::vector<float> areas;
  if (readareas(src, Bsn, n + 1, areas) != AreaRead::ok) return false;
  int32_t base = 0;
  if (!GetBaseDateSeq(src.LakeDir + "BSNNM", base)) return false;

  pp::statusbar(src.Status, "Allocate subbasin arrays");
  const std::size_t ndays = static_cast<std::size_t>(ESeq - SSeq + 1);
  // Every subbasin's days start at MetMiss, so days its files do not cover drop out of the
  // average.
  std::vector<std::vector<int32_t>> values(subs.size(), std::vector<int32_t>(ndays, MetMiss));
  for (std::size_t i = 0; i < subs.size(); ++i) {
    const int32_t s = subs[i];
    const std::string stem = std::string(Bsn) + (s < 0 ? "ALL" : vorneutil::twodigits(s));
    pp::statusbar(src.Status, s < 0 ? std::string("Reading Daily Precipitation")
                                    : "Reading Subbasin " + vorneutil::twodigits(s) + " Precipitation");
    if (!Read1SubPRV(src, stem, base, DataType, SSeq, ESeq, values[i])) return false;
  }

  // Stored integers are hundredths for temperature and thousandths for precipitation.
  const double scale = DataType == TDataType::landairtemp ? 100.0 : 1000.0;
  for (std::size_t d = 0; d < ndays; ++d) {
    double wsum = 0.0, vsum = 0.0;
    for (std::size_t i = 0; i < subs.size(); ++i) {
      const int32_t v = values[i][d];
      if (v <= MetMiss) continue;
      // Subbasin 0 is the lake surface: the last area of the file.
      const double w = subs[i] < 0   ? 1.0
                       : subs[i] == 0 ? double{areas.back()} / 1.0e6
                                      : double{areas[static_cast<std::size_t>(subs[i] - 1)]} / 1.0e6;
      wsum += w;
      vsum += w * v;
    }
    // A day whose total weight is 0.5 or less is HistMissing; that includes every day on which all
    // values are missing.
    DataArr[d] = wsum > 0.5 ? static_cast<float>(vsum / wsum / scale) : HistMissing;
  }
  return true;
}

// ---- Evaporation model ------------------------------------------------------------------

namespace {

std::string_view zsevword(TDataType t) {
  switch (t) {
    case TDataType::evaporation: return " Evaporation";
    case TDataType::watertemp: return " Water Surface Temp";
    case TDataType::lakeairtemp: return " Overlake Air Temp";
    case TDataType::vaporpressure: return " Vapor Pressure";
    case TDataType::windspeed: return " Wind Speed";
    case TDataType::cloudcover: return " Cloud Cover";
    case TDataType::shortwave: return " ShortWave";
    case TDataType::reflected: return " Reflected";
    case TDataType::longwave: return " Net LongWave";
    case TDataType::latent: return " Latent Heat";
    case TDataType::sensible: return " Sensible Heat";
    case TDataType::surfaceflux: return " Net Surface Flux";
    case TDataType::icetemp: return " Ice Temperature";
    case TDataType::icearea: return " Ice Area";
    default: return " Lake Heat Storage";
  }
}

// a is the first day read into buf; used is false when the file is absent, cannot be opened, or
// does not overlap the range.
struct EvapFile {
  basin::File f;
  bool used = false;
  int32_t first = 0;
  int32_t last = -1;
  int32_t a = 0;  // the part of the range read
  std::vector<unsigned char> buf;
};

// Opens one evaporation file when it exists and overlaps SSeq..ESeq, and
// reads its days of the range. False after a message when it cannot be read.
bool openevap(const HistSource& src, const std::string& path, int32_t SSeq, int32_t ESeq,
              EvapFile& e) {
  // An absent or unopenable file is not an error here, because ReadZSEV needs only one of the two
  // files.
  if (!basin::paths::isfile(path)) return true;
  if (!e.f.open(path, basin::OpenMode::read, ZSEVSize)) return true;
  df::Header h;
  if (!df::readheader(e.f, df::Kind::zsevap, h)) {
    eoferror(src, path);
    return false;
  }
  e.first = h.first;
  e.last = h.last;
  e.a = std::max(SSeq, e.first);
  const int32_t b = std::min(ESeq, e.last);
  if (e.a > b) {
    e.f.close();
    return true;
  }
  e.used = true;
  const int64_t n = static_cast<int64_t>(b) - e.a + 1;
  e.buf.assign(static_cast<std::size_t>(n) * ZSEVSize, 0);
  if (!e.f.readrecs(df::dayrecord(df::Kind::zsevap, e.first, e.a), n, e.buf.data())) {
    eoferror(src, path);
    return false;
  }
  return true;
}

}  // namespace

bool ReadZSEV(const HistSource& src, TDataType DataType, int32_t SSeq, int32_t ESeq,
              std::span<float> DataArr, std::string_view Bsn) {
  if (ESeq < SSeq) return false;
  const std::string lt = FileInDir(src.LakeDir, "ZSEVAP." + std::string(Bsn)).string();
  const std::string pr = FileInDir(src.LakeDir, "ZSEVAPPR." + std::string(Bsn)).string();
  // Fails with no message only when both files are absent.
  if (!basin::paths::isfile(lt) && !basin::paths::isfile(pr)) return false;
  EvapFile longterm, prov;
  if (!openevap(src, lt, SSeq, ESeq, longterm) || !openevap(src, pr, SSeq, ESeq, prov)) return false;

  pp::statusbar(src.Status, "Reading Daily" + std::string(zsevword(DataType)));
  pp::Progress progress(src.Status, SSeq, ESeq);
  for (int32_t d = SSeq; d <= ESeq; ++d) {
    progress.tick(d - SSeq);
    // Index 0 is left unused, so v[c] is value number c.
    float v[17];  // values 1..16
    const EvapFile* from = nullptr;
    // For a day both files cover, the provisional file wins over the long-term one.
    if (prov.used && d >= prov.first && d <= prov.last) {
      from = &prov;
    } else if (longterm.used && d >= longterm.first && d <= longterm.last) {
      from = &longterm;
    }
    for (int c = 1; c <= 16; ++c) {
      v[c] = from == nullptr
                 ? HistMissing
                 : basin::getle<float>(from->buf.data() + static_cast<std::size_t>(d - from->a) * ZSEVSize,
                                       df::valueoffset(df::Kind::zsevap, c - 1));
      // Values within 0.001 of zero are set to exactly 0.
      if (std::fabs(v[c]) < 0.001f) v[c] = 0.0f;
    }
    float out = 0.0f;
    switch (DataType) {
      case TDataType::evaporation: out = v[1]; break;
      case TDataType::watertemp: out = v[2]; break;
      case TDataType::lakeairtemp: out = v[3]; break;
      case TDataType::vaporpressure: out = v[4]; break;
      case TDataType::windspeed: out = v[5]; break;
      case TDataType::cloudcover: out = v[6] * 100.0f; break;
      case TDataType::shortwave: out = v[7]; break;
      case TDataType::reflected: out = v[8]; break;
      case TDataType::longwave: out = v[9]; break;
      case TDataType::latent: out = v[10]; break;
      case TDataType::sensible: out = v[11]; break;
      // The net surface flux as the outlook tables define it: the sum of
      // values 7 to 12.
      case TDataType::surfaceflux: out = v[7] + v[8] + v[9] + v[10] + v[11] + v[12]; break;
      // Ice temperature only on days with some ice cover (value 14 is the
      // covered fraction).
      case TDataType::icetemp: out = v[13] > -9998.0f && v[14] > 0.0f ? v[13] : HistMissing; break;
      // The covered fraction is scaled to a percentage; a value of -99 or below gives 0.
      case TDataType::icearea: out = v[14] > -99.0f ? v[14] * 100.0f : 0.0f; break;
      // Lake heat storage and any type not named above read value 16 divided by 1.0e17.
      default: out = v[16] / 1.0e17f; break;
    }
    DataArr[static_cast<std::size_t>(d - SSeq)] = out;
  }
  progress.finish();
  return true;
}

// ---- Lake levels -------------------------------------------------------------------------

std::string LFTFileName(std::string_view Bsn, std::string_view Ext) {
  // "PRV" names the history file; any other extension names a year file, from its first four
  // characters.
  return Ext == "PRV" ? ::fcstutil::lfthistoryfile(Bsn) : ::fcstutil::lftyearfile(Bsn, Ext.substr(0, 4));
}

namespace {

std::string_view lftword(TDataType t) {
  switch (t) {
    case TDataType::inflow: return " Inflow";
    case TDataType::outflow: return " Outflow";
    case TDataType::totalsupply: return " Total Basin Supply";
    default: return " Levels";
  }
}

// Line 3 or 4 of a lake-level file: year in columns 7-10, month 12-13, day
// 15-16.
std::optional<int32_t> lftdate(std::string_view line) {
  const auto y = pp::toint(detail::columns(line, 7, 4));
  const auto m = pp::toint(detail::columns(line, 12, 2));
  const auto d = pp::toint(detail::columns(line, 15, 2));
  int32_t seq = 0;
  // A field that does not parse, or a date DateSequence rejects, gives nullopt.
  if (!y || !m || !d || !DateSequence(*d, *m, *y, seq)) return std::nullopt;
  return seq;
}

}  // namespace

bool ReadLFTBS(const HistSource& src, TDataType DataType, int32_t SSeq, int32_t ESeq,
               std::span<float> DataArr, std::string_view Bsn, std::string_view Ext) {
  if (ESeq < SSeq) return false;
  const std::string path = FileInDir(src.LakeDir, LFTFileName(Bsn, Ext)).string();
  std::string all;
  if (!basin::paths::isfile(path) || !basin::readwhole(path, all)) return false;
  const std::vector<std::string_view> lines = basin::splitlines(all);
  if (lines.size() < 5) {
    eoferror(src, path);
    return false;
  }
  // The third and fourth lines hold the first and last days; the data rows begin on the sixth
  // line, with the first day.
  const auto first = lftdate(lines[2]);
  const auto last = lftdate(lines[3]);
  if (!first || !last) {
    valueerror(src, path);
    return false;
  }
  // Days before the file's first day are set to HistNoValue.
  for (int32_t d = SSeq; d <= ESeq && d < *first; ++d) {
    DataArr[static_cast<std::size_t>(d - SSeq)] = HistNoValue;
  }
  // The file must reach ESeq. If it does not, the read fails with no message, after the early days
  // were already set.
  if (*last < ESeq) return false;

  pp::statusbar(src.Status, "Reading Daily" + std::string(lftword(DataType)));
  const int32_t a = std::max(SSeq, *first);
  pp::Progress progress(src.Status, a, ESeq);
  // Column 0 is the level, used for every type not named here.
  const std::size_t col = DataType == TDataType::inflow        ? 1
                          : DataType == TDataType::outflow     ? 2
                          : DataType == TDataType::totalsupply ? 3
                                                               : 0;
  for (int32_t d = a; d <= ESeq; ++d) {
    progress.tick(d - a);
    // Example: first day 500 and d 503 read line index 8. A file with fewer lines reports EOF.
    const std::size_t li = 5 + static_cast<std::size_t>(d - *first);
    if (li >= lines.size()) {
      eoferror(src, path);
      return false;
    }
    // Every row must parse as 4 free-form numbers, or the read stops with a value error.
    const auto nums = pp::freenumbers(lines[li], 4);
    if (!nums) {
      valueerror(src, path);
      return false;
    }
    DataArr[static_cast<std::size_t>(d - SSeq)] = static_cast<float>((*nums)[col]);
  }
  progress.finish();
  return true;
}

// ---- The daily history of any data type -------------------------------------------------

bool GetDailyHist(const HistSource& src, TDataType DataType, int32_t SSeq, int32_t ESeq,
                  std::span<float> DataArr, std::string_view Bsn) {
  // An empty range (ESeq < SSeq) gives n = 0, and each reader then returns false.
  const int32_t n = ESeq >= SSeq ? ESeq - SSeq + 1 : 0;
  if (static_cast<std::size_t>(n) > DataArr.size()) return false;
  pp::statusbar(src.Status, "Initializing array");
  for (int32_t i = 0; i < n; ++i) {
    // Example: n = 1000 reports 0, 20, 40, 60 and 80 percent, at days 0, 200, 400, 600 and 800.
    if (i % 200 == 0) pp::progress(src.Status, std::to_string(int64_t{i} * 100 / n));
    DataArr[static_cast<std::size_t>(i)] = HistNoValue;
  }
  const std::span<float> range = DataArr.first(static_cast<std::size_t>(n));
  const TDataType t = DataType;
  if (t == TDataType::nbs) {
    // Read into separate arrays, so a failing reader leaves range all HistNoValue.
    std::vector<float> p(range.size(), HistNoValue), r(range.size(), HistNoValue),
        e(range.size(), HistNoValue);
    const bool ok = ReadPRV(src, TDataType::precip_nbs, SSeq, ESeq, p, Bsn) &&
                    ReadSUM(src, TDataType::runoff_lake, SSeq, ESeq, r, Bsn) &&
                    ReadZSEV(src, TDataType::evaporation, SSeq, ESeq, e, Bsn);
    if (!ok) return false;
    for (std::size_t i = 0; i < range.size(); ++i) {
      // A day is HistNoValue unless all three parts are at least -9998; otherwise precipitation
      // plus runoff minus evaporation.
      range[i] = p[i] >= -9998.0f && r[i] >= -9998.0f && e[i] >= -9998.0f ? p[i] + r[i] - e[i]
                                                                          : HistNoValue;
    }
    return true;
  }
  if (t == TDataType::runoff_lake || t == TDataType::runoff_land ||
      between(t, TDataType::soilmoisture, TDataType::totalmoisture)) {
    return ReadSUM(src, t, SSeq, ESeq, range, Bsn);
  }
  if (between(t, TDataType::precip_lake, TDataType::precip_nbs) || t == TDataType::landairtemp) {
    return ReadPRV(src, t, SSeq, ESeq, range, Bsn);
  }
  if (t == TDataType::evaporation || t == TDataType::watertemp ||
      between(t, TDataType::lakeairtemp, TDataType::lakeheat)) {
    return ReadZSEV(src, t, SSeq, ESeq, range, Bsn);
  }
  if (between(t, TDataType::meanlevel, TDataType::totalsupply)) {
    // Level types always read the history file.
    return ReadLFTBS(src, t, SSeq, ESeq, range, Bsn, "PRV");
  }
  return false;
}

// ---- Record limits ------------------------------------------------------------------------

float OtlkUnitConversionFactor(TDataType DataType) {
  switch (DataType) {
    case TDataType::runoff_lake:
    case TDataType::precip_nbs:
    case TDataType::evaporation:
    case TDataType::nbs: return 0.1f;
    default: break;
  }
  // Any type outside the listed ones and this range gets 0, so its limits are all read as 0.
  return between(DataType, TDataType::watertemp, TDataType::totalsupply) ? 1.0f : 0.0f;
}

std::string StripOffComments(std::string_view S) {
  // Example: "Max 1 2 {note}" gives "Max 1 2 ".
  const auto brace = S.find('{');
  return std::string(brace == std::string_view::npos ? S : S.substr(0, brace));
}

namespace {

// A line of the limits file that names a data type: the next block's label.
// Most labels begin with "Mean", which is also how a row of means begins.
bool islimitslabel(std::string_view line) {
  // Compared, trimmed and case-insensitively, with the outlook label of every data type except
  // "unknown".
  const std::string text = StripOffComments(line);
  const std::string_view trimmed = vorneutil::stripped(text, pp::FieldBlanks);
  for (int t = 0; t < NumDataTypes; ++t) {
    const std::string label = OtlkFileTypeString(static_cast<TDataType>(t));
    if (label != "unknown" && vorneutil::sametextnocase(trimmed, label)) return true;
  }
  return false;
}

}  // namespace

bool ReadLimits(TDataType DataType, std::string_view LkDir, std::string_view Bsn,
                TRecordLimits& Limits) {
  const std::string path = FileInDir(WithTrailingSeparator(LkDir), "LIMITS." + std::string(Bsn)).string();
  std::string all;
  // A missing or unreadable file returns false with Limits left as they were; otherwise every
  // month starts at LimitMissing.
  if (!basin::paths::isfile(path) || !basin::readwhole(path, all)) return false;
  Limits.Max.fill(LimitMissing);
  Limits.Min.fill(LimitMissing);
  Limits.Avg.fill(LimitMissing);

  const std::string label = OtlkFileTypeString(DataType);
  const std::vector<std::string_view> lines = basin::splitlines(all);
  std::size_t i = 0;
  while (i < lines.size() &&
         !vorneutil::sametextnocase(vorneutil::stripped(StripOffComments(lines[i]), pp::FieldBlanks), label))
    ++i;
  // A label that is not found, or one on the last line, returns false with all months missing.
  if (i + 1 >= lines.size()) return false;

  const float factor = OtlkUnitConversionFactor(DataType);
  for (++i; i < lines.size(); ++i) {
    // The row kind is read from the first four columns in capitals, so "Max" and "max " both match
    // "MAX ".
    const std::string word = vorneutil::capsof(detail::columns(lines[i], 1, 4));
    std::array<float, 12>* row = word == "MAX "  ? &Limits.Max
                                 : word == "MIN " ? &Limits.Min
                                 : word == "MEAN" ? &Limits.Avg
                                                  : nullptr;
    // The block ends at the next label, "Mean Over-Lake ..." after "Mean
    // Over-Land ..." included: read as a row of means, it would carry the
    // reading on into the next blocks, whose last rows would win.
    if (row == nullptr || islimitslabel(lines[i])) break;
    for (std::size_t m = 0; m < 12; ++m) {
      // Month m sits in the 8 columns from column 5 + 8m: month 0 at 5, month 11 at 93. A field
      // that does not parse keeps LimitMissing, and a repeated row overwrites only the fields it
      // parses.
      const auto v = pp::toreal(detail::columns(lines[i], 5 + 8 * m, 8));
      if (v) (*row)[m] = static_cast<float>(*v) * factor;
    }
  }
  return true;
}

}  // namespace tarv
