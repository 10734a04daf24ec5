/*
 * Reads and writes the binary day files of each Kind: header records, then one fixed-length record
 * per day. Evaporation kinds have one header record holding first and last, and they store floats.
 * The other kinds have two header records, with h, first and (for the sum kind) factor in record 1
 * and last in record 2, and they store int16 values. The read helpers set the File's record length
 * to that of the kind for the call and restore it afterwards.
 */
#include "basin/datafiles.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "basin/fixedformat.h"

namespace basin::datafiles {

namespace {

// Reads n records of kind k from record 1 into buf.
bool readrecords(File& f, Kind k, std::int64_t n, unsigned char* buf) {
  const std::size_t old = f.reclen();
  f.setreclen(reclen(k));
  const bool ok = f.readrecs(1, n, buf);
  f.setreclen(old);
  return ok;
}

void decoderecord1(Kind k, const unsigned char* rec, Header& h) {
  if (isevap(k)) {
    h.first = getle<std::int32_t>(rec, eoff_first);
    h.last = getle<std::int32_t>(rec, eoff_last);
    return;
  }
  h.h = getle<std::int16_t>(rec, hoff_h);
  h.first = getle<std::int32_t>(rec, hoff_first);
  if (k == Kind::sum) h.factor = getle<std::int16_t>(rec, hoff_factor);
}

}  // namespace

void decodemetrecords(Kind k, const unsigned char* recs, std::size_t n, float* out) {
  // The records hold nothing but their values: eight at a time as
  // hundredths (which the compiler works out side by side), the rest one by
  // one; then the unscaled fourth value of an MD record.
  static_assert(reclen(Kind::nnclm) == 2 * nvalues(Kind::nnclm) && reclen(Kind::mdclm) == 2 * nvalues(Kind::mdclm));
  // A stored value below -9998 gives missing; any other value is read as hundredths, so 1234
  // becomes 12.34.
  const std::size_t nv = static_cast<std::size_t>(nvalues(k));
  const std::size_t count = n * nv;
  constexpr std::size_t block = 8;
  std::size_t i = 0;
  for (; i + block <= count; i += block) {
    std::int16_t v[block];
    std::memcpy(v, recs + i * sizeof v[0], sizeof v);
    float q[block];
    for (std::size_t j = 0; j < block; ++j) q[j] = static_cast<float>(v[j]) / 100.0f;
    for (std::size_t j = 0; j < block; ++j) out[i + j] = v[j] < -9998 ? missing : q[j];
  }
  for (; i < count; ++i) out[i] = decodemet(getle<std::int16_t>(recs, i * 2));
  // Only for kinds with more than three values, the fourth value of each record is decoded again
  // over what the first pass wrote.
  if (nv > 3) {
    for (std::size_t r = 0; r < n; ++r) out[r * nv + 3] = decodemd4(getle<std::int16_t>(recs, (r * nv + 3) * 2));
  }
}

bool readrecord1(File& f, Kind k, Header& h) {
  unsigned char rec[64];
  static_assert(sizeof rec >= reclen(Kind::zsevap));
  if (!readrecords(f, k, 1, rec)) return false;
  decoderecord1(k, rec, h);
  return true;
}

bool readheader(File& f, Kind k, Header& h) {
  if (isevap(k)) return readrecord1(f, k, h);
  // Both records in one read; a file without record 2 still gives record 1.
  unsigned char recs[2 * 12];
  static_assert(sizeof recs >= 2 * reclen(Kind::sum));
  // On failure, record 1 is still decoded when it can be read, h.last is left as it was and the
  // result is false.
  if (!readrecords(f, k, 2, recs)) {
    readrecord1(f, k, h);
    return false;
  }
  decoderecord1(k, recs, h);
  h.last = getle<std::int32_t>(recs + reclen(k), hoff_last);
  return true;
}

bool readareas(File& f, std::int32_t count, std::vector<float>& area) {
  static const ff::Format line{std::string(areaformat)};
  // A negative count gives no areas; a short file or an unreadable line returns false and leaves
  // the remaining areas zero.
  area.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
  std::string text;
  for (float& a : area) {
    if (f.readline(text) != ReadStatus::ok || !line.read(text, &a)) return false;
  }
  return true;
}

namespace {

std::string headerbytes(Kind k, const Header& h, std::size_t days) {
  const std::size_t L = reclen(k);
  // The buffer is zero-filled so that header bytes no field covers stay zero.
  std::string bytes((static_cast<std::size_t>(headerrecords(k)) + days) * L, '\0');
  if (isevap(k)) {
    putle<std::int32_t>(bytes.data(), eoff_first, h.first);
    putle<std::int32_t>(bytes.data(), eoff_last, h.last);
  } else {
    putle<std::int16_t>(bytes.data(), hoff_h, h.h);
    putle<std::int32_t>(bytes.data(), hoff_first, h.first);
    if (k == Kind::sum) putle<std::int16_t>(bytes.data(), hoff_factor, h.factor);
    putle<std::int32_t>(bytes.data() + L, hoff_last, h.last);
  }
  return bytes;
}

template <class T>
bool daybytes(Kind k, const Header& h, std::span<const T> values, std::string& bytes) {
  const auto n = static_cast<std::size_t>(nvalues(k));
  // Values must fill whole day records: with four values per record, ten values are refused and
  // bytes is left unchanged.
  if (values.size() % n != 0) return false;
  const std::size_t L = reclen(k);
  const std::size_t skip = static_cast<std::size_t>(headerrecords(k)) * L;
  std::string b = headerbytes(k, h, values.size() / n);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Value i goes to day record i / n at position i % n: with n = 3, value 7 is the second value
    // of the third day.
    putle<T>(b.data() + skip + (i / n) * L, valueoffset(k, static_cast<int>(i % n)), values[i]);
  }
  bytes = std::move(b);
  return true;
}

}  // namespace

// The int16 form is only for non-evaporation kinds and the float form only for evaporation kinds;
// a mismatch returns false.
bool filebytes(Kind k, const Header& h, std::span<const std::int16_t> values, std::string& bytes) {
  return !isevap(k) && daybytes(k, h, values, bytes);
}

bool filebytes(Kind k, const Header& h, std::span<const float> values, std::string& bytes) {
  return isevap(k) && daybytes(k, h, values, bytes);
}

}  // namespace basin::datafiles
