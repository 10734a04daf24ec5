// The binary model data files of a lake directory: their kinds, record
// lengths, header fields, day-record positions and the decoding of stored
// values. The readers of module readdata, the fixture writers and the
// post-processing steps that read these files directly all use this one
// definition.
//
// Every file is a sequence of fixed-length records, record k at byte
// (k - 1) * L, little-endian fields at the byte offsets below (many are
// misaligned: decode them with basin::getle). The header gives the first day
// F and the last day T (day sequence numbers); the file holds one record per
// day from F to T.
//
//   kind      file name                      L   header records  values per day
//   NNCLM     <lake><nn>.CLM                 6   2               3 x int16
//   NNPRV     <lake><nn>.PRV                 6   2               3 x int16
//   MDCLM     <lake>MD.CLM                   8   2               4 x int16
//   MDPRV     <lake>MD.PRV                   8   2               4 x int16
//   SUM       <lake><nn>.SUM, <lake>ALL.SUM 12   2               6 x int16
//   ZSEVAP    ZSEVAP.<lake>                 64   1              16 x float32
//   ZSEVAPPR  ZSEVAPPR.<lake>               64   1              16 x float32
//
// Integer header: record 1 holds H (int16, bytes 0-1), F (int32, bytes 2-5)
// and, in SUM files only, the scale factor K of the fourth value (int16,
// bytes 6-7); record 2 holds T (int32, bytes 0-3). Evaporation header:
// record 1 holds F (bytes 0-3) and T (bytes 4-7). Other bytes are not read.
//
// AREA.<lake> is a text file: line k (k = 1..N) the area of land subbasin k,
// line N + 1 the lake surface, each in the first 13 columns as "(E13.6E2)".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basin/fileio.h"

namespace basin::datafiles {

enum class Kind : std::uint8_t { nnclm, nnprv, mdclm, mdprv, sum, zsevap, zsevappr };

inline constexpr std::array<Kind, 7> allkinds{Kind::nnclm, Kind::nnprv,  Kind::mdclm,
                                              Kind::mdprv, Kind::sum,    Kind::zsevap,
                                              Kind::zsevappr};

// The type word that names a kind ("NNCLM", ..., "ZSEVAPPR").
constexpr std::string_view typeword(Kind k) {
  constexpr std::array<std::string_view, 7> words{"NNCLM", "NNPRV",  "MDCLM",   "MDPRV",
                                                  "SUM",   "ZSEVAP", "ZSEVAPPR"};
  return words[static_cast<std::size_t>(k)];
}

// The kind of a type word, compared as a whole word without regard to case
// (trailing blanks ignored); nothing for any other word.
std::optional<Kind> kindfromword(std::string_view word);

constexpr bool isevap(Kind k) { return k == Kind::zsevap || k == Kind::zsevappr; }
constexpr bool ismd(Kind k) { return k == Kind::mdclm || k == Kind::mdprv; }

// Record length L in bytes.
constexpr std::size_t reclen(Kind k) {
  switch (k) {
    case Kind::nnclm:
    case Kind::nnprv: return 6;
    case Kind::mdclm:
    case Kind::mdprv: return 8;
    case Kind::sum: return 12;
    default: return 64;
  }
}

// Values in one day record.
constexpr int nvalues(Kind k) {
  switch (k) {
    case Kind::nnclm:
    case Kind::nnprv: return 3;
    case Kind::mdclm:
    case Kind::mdprv: return 4;
    case Kind::sum: return 6;
    default: return 16;
  }
}

// Header records before the first day record.
constexpr std::int64_t headerrecords(Kind k) { return isevap(k) ? 1 : 2; }

// Record number (from 1) of day s in a file whose first day is first.
constexpr std::int64_t dayrecord(Kind k, std::int32_t first, std::int64_t s) {
  return s - first + 1 + headerrecords(k);
}

// Byte offsets of the header fields.
inline constexpr std::size_t hoff_h = 0;       // record 1, int16
inline constexpr std::size_t hoff_first = 2;   // record 1, int32
inline constexpr std::size_t hoff_factor = 6;  // record 1, int16 (SUM only)
inline constexpr std::size_t hoff_last = 0;    // record 2, int32
inline constexpr std::size_t eoff_first = 0;   // evaporation record 1, int32
inline constexpr std::size_t eoff_last = 4;    // evaporation record 1, int32

// Byte offset of value c (0-based) within a day record.
constexpr std::size_t valueoffset(Kind k, int c) {
  return static_cast<std::size_t>(c) * (isevap(k) ? 4u : 2u);
}

// ---- Values ------------------------------------------------------------------

// The missing value of every reader's result.
inline constexpr float missing = -999.9f;
// A result value counts as missing below this.
inline constexpr float missingbelow = -999.8f;
// The missing code stored in the meteorology files.
inline constexpr std::int16_t metmissingcode = -9999;

// Meteorology (CLM, PRV, MD): a stored value below -9998 is missing; values
// 1..3 are hundredths, the fourth value of an MD file is not scaled.
inline float decodemet(std::int16_t v) {
  return v < -9998 ? missing : static_cast<float>(v) / 100.0f;
}
inline float decodemd4(std::int16_t v) { return v < -9998 ? missing : static_cast<float>(v); }

// Runoff summary: a stored value below -998 is missing; values are
// hundredths, the fourth also times the header's factor K (worked out in
// extended precision and rounded once).
inline float decodesum(std::int16_t v) {
  return v < -998 ? missing : static_cast<float>(v) / 100.0f;
}
inline float decodesum4(std::int16_t v, std::int16_t k) {
  return v < -998 ? missing
                  : static_cast<float>(static_cast<long double>(v) / 100.0L *
                                       static_cast<long double>(k));
}

// Decodes value c (0-based) of a day record of an integer kind.
inline float decodeint(Kind k, const unsigned char* rec, int c, std::int16_t factor) {
  const auto v = basin::getle<std::int16_t>(rec, valueoffset(k, c));
  if (k == Kind::sum) return c == 3 ? decodesum4(v, factor) : decodesum(v);
  if (c == 3) return decodemd4(v);
  return decodemet(v);
}

// Decodes the values of n day records of a meteorology kind (CLM, PRV, MD),
// laid end to end in recs, into out (nvalues(k) a record), each as decodeint
// decodes it.
void decodemetrecords(Kind k, const unsigned char* recs, std::size_t n, float* out);

// The edit descriptor of one AREA line.
inline constexpr std::string_view areaformat = "(E13.6E2)";

// ---- Headers ------------------------------------------------------------------------

struct Header {
  std::int16_t h = 0;       // integer kinds, record 1
  std::int32_t first = 0;   // F
  std::int32_t last = 0;    // T
  std::int16_t factor = 0;  // K, SUM only
};

// Reads record 1 of an open file of kind k: H, F and (SUM) K of an integer
// kind, F and T of an evaporation kind. False, silently, when the record is
// missing. The file's record length is left as it was.
bool readrecord1(File& f, Kind k, Header& h);

// Reads every header record: record 1 as above and, for an integer kind, T
// from record 2. False, silently, when a record is missing; the fields of
// record 1 are written as soon as it has been read.
bool readheader(File& f, Kind k, Header& h);

// Reads the first count lines of an open AREA file into area (count values,
// zero where not read). False, silently, at the first line that is missing
// or does not read; the values before it are kept.
bool readareas(File& f, std::int32_t count, std::vector<float>& area);

// ---- Whole files ---------------------------------------------------------------------

// The bytes of a file of kind k: its header records from h (H, F and, SUM
// only, K in record 1 and T in record 2 of an integer kind; F and T in
// record 1 of an evaporation kind; other bytes zero), then one record per
// day of nvalues(k) values from values, day after day. T is written as
// given, so a header can disagree with the records. False (nothing written)
// when values do not make whole days or the kind's values are of the other
// type.
bool filebytes(Kind k, const Header& h, std::span<const std::int16_t> values, std::string& bytes);
bool filebytes(Kind k, const Header& h, std::span<const float> values, std::string& bytes);

}  // namespace basin::datafiles
