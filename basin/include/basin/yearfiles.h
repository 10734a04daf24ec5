// Layouts of the per-scenario-year outlook files that Kelvad2 writes and the
// outlook programs read: ESTOTL<yyyy>.INT, STOOTL<yyyy>.INT, DLYTBL<yyyy>.INT
// and NBSOTL<yyyy>.INT. Little-endian, fixed-length records, no markers;
// fields decoded at their byte offsets.
#pragma once

#include <array>
#include <cstdint>

#include "basin/fileio.h"

namespace basin::yearfiles {

// A forecast date as the files carry it.
struct Date {
  int16_t day = 0;
  int16_t month = 0;
  int16_t year = 0;

  // The first six bytes of an ESTOTL or STOOTL record.
  void encode(unsigned char* rec) const {
    putle<int16_t>(rec, 0, day);
    putle<int16_t>(rec, 2, month);
    putle<int16_t>(rec, 4, year);
  }
  static Date decode(const unsigned char* rec) {
    return {getle<int16_t>(rec, 0), getle<int16_t>(rec, 2), getle<int16_t>(rec, 4)};
  }
};

// Little-endian floats one after another from byte offset first.
template <std::size_t N>
void putfloats(unsigned char* rec, std::size_t first, const std::array<float, N>& values) {
  for (std::size_t i = 0; i < N; ++i) putle<float>(rec, first + 4 * i, values[i]);
}
template <std::size_t N>
std::array<float, N> getfloats(const unsigned char* rec, std::size_t first) {
  std::array<float, N> values{};
  for (std::size_t i = 0; i < N; ++i) values[i] = getle<float>(rec, first + 4 * i);
  return values;
}

// ESTOTL<yyyy>.INT: one 70-byte record per forecast day, no header: the date,
// then the sixteen evaporation-model values of the matching scenario day.
struct EstotlRecord {
  static constexpr std::size_t length = 70;
  Date date;
  std::array<float, 16> values{};

  void encode(unsigned char* rec) const {
    date.encode(rec);
    putfloats(rec, 6, values);
  }
  static EstotlRecord decode(const unsigned char* rec) {
    return {Date::decode(rec), getfloats<16>(rec, 6)};
  }
};

// STOOTL<yyyy>.INT: one 26-byte record per forecast day, no header: the date,
// then soil, groundwater, surface and snow moisture and their total (cm over
// the land basin).
struct StootlRecord {
  static constexpr std::size_t length = 26;
  Date date;
  float soil = 0, groundwater = 0, surface = 0, snow = 0, total = 0;

  void encode(unsigned char* rec) const {
    date.encode(rec);
    putfloats<5>(rec, 6, {soil, groundwater, surface, snow, total});
  }
  static StootlRecord decode(const unsigned char* rec) {
    const auto v = getfloats<5>(rec, 6);
    return {Date::decode(rec), v[0], v[1], v[2], v[3], v[4]};
  }
};

// DLYTBL<yyyy>.INT: 24-byte records. Record 1: forecast start and end day
// sequence numbers, then 16 zero bytes. Record k + 1: forecast day k.
struct DlytblHeader {
  static constexpr std::size_t length = 24;
  int32_t firstday = 0;
  int32_t lastday = 0;

  void encode(unsigned char* rec) const {
    std::array<unsigned char, length> zero{};
    std::memcpy(rec, zero.data(), length);
    putle<int32_t>(rec, 0, firstday);
    putle<int32_t>(rec, 4, lastday);
  }
  static DlytblHeader decode(const unsigned char* rec) {
    return {getle<int32_t>(rec, 0), getle<int32_t>(rec, 4)};
  }
};

struct DlytblRecord {
  static constexpr std::size_t length = 24;
  float mintemp = 0;  // minimum land air temperature, deg C (-999.99 when none)
  float maxtemp = 0;  // maximum land air temperature, deg C (-999.99 when none)
  float runoff = 0;   // runoff to the lake, mm over the lake
  float precip = 0;   // over-lake precipitation, mm
  float evap = 0;     // lake evaporation, mm
  float nbs = 0;      // net basin supply, mm (-9999 when missing)

  void encode(unsigned char* rec) const { putfloats<6>(rec, 0, {mintemp, maxtemp, runoff, precip, evap, nbs}); }
  static DlytblRecord decode(const unsigned char* rec) {
    const auto v = getfloats<6>(rec, 0);
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
  }
};

// NBSOTL<yyyy>.INT: one 4-byte float per forecast day, no header: the daily
// net basin supply in cm over the lake, -999.9 when missing.
inline constexpr std::size_t nbsotllength = 4;

}  // namespace basin::yearfiles
