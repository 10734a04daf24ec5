/*
 * Builds MCC station input text for tests: each station is a "$" line, a header with its id, its
 * latitude and longitude in F7.3 and its name, then one data line per day. mccboxstations turns
 * seven latitude/longitude boxes into stations inside each box, on its corners and just outside
 * it. It adds five ids placed in the first box and one station far away.
 */
#include "testsupport/mccfiles.h"

#include "basin/fixedformat.h"
#include "testsupport/tempdir.h"

namespace testsupport {

namespace {

std::string f73(double v) {
  static const basin::ff::Format f("(F7.3)");
  return f.write(v);
}

// Ids are cut or space-padded to 10 columns so the coordinates that follow stay in fixed columns.
std::string padid(std::string_view id) {
  std::string s(id.substr(0, 10));
  s.resize(10, ' ');
  return s;
}

}  // namespace

std::string mccheader(std::string_view id, double lat, double lon, std::string_view name) {
  return " " + padid(id) + f73(lat) + "   " + f73(lon) + "   " + std::string(name);
}

std::string mccdataline(int32_t day, int32_t month, int32_t year,
                        const std::vector<int32_t>& values) {
  static const basin::ff::Format date("(2I3, I5)");
  static const basin::ff::Format value("(I4)");
  std::string s = date.write(day, month, year);
  for (int32_t v : values) s += value.write(v);
  return s;
}

std::string mccdatalinewithlon(int32_t day, int32_t month, int32_t year,
                               const std::vector<int32_t>& values, double lon) {
  std::string s = mccdataline(day, month, year, values);
  // The data line is padded or cut to 40 characters, so the longitude always starts at column 41.
  s.resize(40, ' ');
  return s + f73(lon);
}

std::vector<std::string> mcclines(const MccStation& s) {
  std::vector<std::string> lines{"$", mccheader(s.id, s.lat, s.lon, s.name)};
  // Ids starting with S get each data line's linelon appended; all others write the plain line.
  const bool moving = !s.id.empty() && s.id.front() == 'S';
  int32_t v = 1;
  for (int32_t d = 0; d < s.days; ++d) {
    std::vector<int32_t> values;
    // Values count up from 1 across the whole station, four per day with evap set and three
    // without, so the second day without evap holds 4, 5, 6.
    for (int k = 0; k < (s.evap ? 4 : 3); ++k) values.push_back(v++);
    // Consecutive days of January onwards; the tests keep within a month.
    const int32_t day = s.day + d;
    lines.push_back(moving ? mccdatalinewithlon(day, s.month, s.year, values, s.linelon)
                           : mccdataline(day, s.month, s.year, values));
  }
  return lines;
}

std::string mccinput(const std::vector<MccStation>& stations) {
  std::vector<std::string> all;
  for (const MccStation& s : stations) {
    const auto lines = mcclines(s);
    all.insert(all.end(), lines.begin(), lines.end());
  }
  return crlf(all);
}

void writemcc(const std::filesystem::path& p, const std::vector<MccStation>& stations) {
  writefile(p, mccinput(stations));
}

std::vector<MccStation> mccboxstations(const std::array<StationBox, 7>& boxes) {
  std::vector<MccStation> out;
  for (std::size_t l = 0; l < boxes.size(); ++l) {
    const StationBox& b = boxes[l];
    const std::string n = std::to_string(l + 1);
    // Longitudes of the input are west positive: the negated box bounds.
    out.push_back({"IN" + n, (b[0] + b[1]) / 2.0, -(b[2] + b[3]) / 2.0, "INSIDE " + n});
    out.push_back({"LO" + n, b[0], -b[2], "LOWER CORNER " + n});
    out.push_back({"HI" + n, b[1], -b[3], "UPPER CORNER " + n});
    // The OUT station sits 0.01 below the lower latitude bound, at the box's middle longitude.
    out.push_back({"OUT" + n, b[0] - 0.01, -(b[2] + b[3]) / 2.0, "OUTSIDE " + n});
  }
  const StationBox& sup = boxes[0];
  const double lat = (sup[0] + sup[1]) / 2.0, lon = -(sup[2] + sup[3]) / 2.0;
  // These five ids all sit at the centre of box 1 and carry evaporation values.
  for (const char* id : {"0123", "6123", "1712", "N123", "S123"}) {
    MccStation s{id, lat, lon, std::string("TYPE ") + id};
    s.evap = true;
    out.push_back(s);
  }
  MccStation far{"9123", 30.0, 100.0, "FAR AWAY"};
  far.evap = true;
  out.push_back(far);
  return out;
}

}  // namespace testsupport
