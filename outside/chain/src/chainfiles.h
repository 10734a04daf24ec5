// The files of a lake directory as the outside chain reads and writes them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "basin/datafiles.h"
#include "basin/fixedformat.h"
#include "outside/forecastchain.h"

namespace outside::detail {

namespace fs = std::filesystem;

// A file of the lake directory (looked up without regard to case when the
// name as spelled is absent).
fs::path lakefile(const fs::path& dir, std::string_view name);

// "<step>: " + what + path, status 1.
Result fail(std::string_view step, std::string_view what, const fs::path& p);
Result failtext(std::string_view step, std::string_view text);

// The name of a subbasin's file: the lake code and the subbasin as two
// digits ("SUP", 1 -> "SUP01").
std::string subname(std::string_view code, int32_t sub);

// A day sequence number's date (the silent calendar: 1/1/1 for a number
// it refuses). A date's number is basin::calendar::daynumber's.
basin::calendar::Dmy dmyof(int32_t seq);
// "MM/DD/YYYY"
std::string datetext(int32_t seq);
// The format (I4): years, days and months in the files of the chain.
const basin::ff::Format& i4();

// ---- Basin header files (basin/basinheader.h) --------------------------------------
// Record k's 11 characters.
bool readrecord(const fs::path& p, int64_t k, std::string& text);
// A date record as a day sequence number.
bool readdate(const fs::path& p, int64_t k, int32_t& seq);
// Date records replaced in place.
bool writedates(const fs::path& p, const std::vector<std::pair<int64_t, int32_t>>& dates);
// Record 2 of BSNNM (runoff form).
bool readprogram(const fs::path& bsnnm, basin::basinheader::Program& program);
// The first n lines of AREA.<lake>: the land subbasins' areas.
bool readareas(const fs::path& p, int32_t n, std::vector<double>& areas);

// ---- Model data files ----------------------------------------------------------------
struct IntSeries {
  int32_t first = 0;
  int32_t last = -1;
  int16_t h = 1000;
  int16_t factor = 1;
  int ncols = 0;
  std::vector<int16_t> values;  // ncols a day
  bool has(int32_t seq) const { return seq >= first && seq <= last; }
  int16_t at(int32_t seq, int c) const {
    return values[static_cast<std::size_t>(seq - first) * static_cast<std::size_t>(ncols) +
                  static_cast<std::size_t>(c)];
  }
};
// False when the file is absent or shorter than its header says.
bool readintfile(const fs::path& p, basin::datafiles::Kind kind, IntSeries& s);

struct EvapSeries {
  int32_t first = 0;
  int32_t last = -1;
  std::vector<std::array<float, 16>> days;
  bool has(int32_t seq) const { return seq >= first && seq <= last; }
  const std::array<float, 16>& at(int32_t seq) const { return days[static_cast<std::size_t>(seq - first)]; }
};
bool readevapfile(const fs::path& p, EvapSeries& s);

// The bytes of a file of the evaporation layout and of the runoff summary
// layout, day after day from first; intbytes for any integer kind, its
// values nvalues(kind) a day.
std::string evapbytes(int32_t first, const std::vector<std::array<float, 16>>& days);
std::string intbytes(basin::datafiles::Kind kind, int32_t first, const std::vector<int16_t>& values, int16_t h,
                     int16_t factor = 1);
std::string sumbytes(int32_t first, const std::vector<std::array<int16_t, 6>>& days, int16_t h = 1000,
                     int16_t factor = 1);

// The provisional combination of lumpstor (provisional.cpp).
Result lumpprovisional(const fs::path& dir, const Forecast& f, std::string_view step);

// Writes bytes in place of the file (a new file renamed over the old one).
bool replace(const fs::path& p, std::string_view bytes);
// Text lines with CRLF.
bool writetext(const fs::path& p, const std::vector<std::string>& lines);

}  // namespace outside::detail
