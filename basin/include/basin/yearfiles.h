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
};

// ESTOTL<yyyy>.INT: one 70-byte record per forecast day, no header: the date,
// then the sixteen evaporation-model values of the matching scenario day.
struct EstotlRecord {
  static constexpr std::size_t length = 70;
  Date date;
  std::array<float, 16> values{};

  void encode(unsigned char* rec) const {
    putle<int16_t>(rec, 0, date.day);
    putle<int16_t>(rec, 2, date.month);
    putle<int16_t>(rec, 4, date.year);
    for (std::size_t i = 0; i < values.size(); ++i) putle<float>(rec, 6 + 4 * i, values[i]);
  }
  static EstotlRecord decode(const unsigned char* rec) {
    EstotlRecord r;
    r.date = {getle<int16_t>(rec, 0), getle<int16_t>(rec, 2), getle<int16_t>(rec, 4)};
    for (std::size_t i = 0; i < r.values.size(); ++i) r.values[i] = getle<float>(rec, 6 + 4 * i);
    return r;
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
    putle<int16_t>(rec, 0, date.day);
    putle<int16_t>(rec, 2, date.month);
    putle<int16_t>(rec, 4, date.year);
    putle<float>(rec, 6, soil);
    putle<float>(rec, 10, groundwater);
    putle<float>(rec, 14, surface);
    putle<float>(rec, 18, snow);
    putle<float>(rec, 22, total);
  }
  static StootlRecord decode(const unsigned char* rec) {
    StootlRecord r;
    r.date = {getle<int16_t>(rec, 0), getle<int16_t>(rec, 2), getle<int16_t>(rec, 4)};
    r.soil = getle<float>(rec, 6);
    r.groundwater = getle<float>(rec, 10);
    r.surface = getle<float>(rec, 14);
    r.snow = getle<float>(rec, 18);
    r.total = getle<float>(rec, 22);
    return r;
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

  void encode(unsigned char* rec) const {
    putle<float>(rec, 0, mintemp);
    putle<float>(rec, 4, maxtemp);
    putle<float>(rec, 8, runoff);
    putle<float>(rec, 12, precip);
    putle<float>(rec, 16, evap);
    putle<float>(rec, 20, nbs);
  }
  static DlytblRecord decode(const unsigned char* rec) {
    return {getle<float>(rec, 0),  getle<float>(rec, 4),  getle<float>(rec, 8),
            getle<float>(rec, 12), getle<float>(rec, 16), getle<float>(rec, 20)};
  }
};

// NBSOTL<yyyy>.INT: one 4-byte float per forecast day, no header: the daily
// net basin supply in cm over the lake, -999.9 when missing.
inline constexpr std::size_t nbsotllength = 4;

}  // namespace basin::yearfiles
