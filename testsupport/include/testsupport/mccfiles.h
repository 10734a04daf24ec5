// Writers of MCC-format station-data input, the text from which the
// workbench makes its station files: per station a "$" line, a header line
// (id, latitude, longitude in degrees west counted positive, name) and daily
// data lines of three values (runoff-model stations) or four (evaporation-
// model stations); stations whose id begins with "S" carry a longitude in
// columns 41-47 of every data line.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct MccStation {
  std::string id;     // up to 10 characters, written left-justified
  double lat = 45.0;  // degrees north
  double lon = 84.0;  // degrees west, positive
  std::string name = "STATION";
  bool evap = false;  // four values a day (evaporation model) or three
  int32_t days = 2;   // data lines, one a day from the start date
  int32_t day = 1, month = 1, year = 2000;
  double linelon = 84.25;  // for "S" stations: the longitude in each data line
};

// The header line: blank, id (10), latitude F7.3, three blanks, longitude
// F7.3, three blanks, name.
std::string mccheader(std::string_view id, double lat, double lon, std::string_view name);
// A data line "(2I3, I5, nI4)" of the values given.
std::string mccdataline(int32_t day, int32_t month, int32_t year,
                        const std::vector<int32_t>& values);
// A data line padded to 40 columns and followed by the longitude in F7.3.
std::string mccdatalinewithlon(int32_t day, int32_t month, int32_t year,
                               const std::vector<int32_t>& values, double lon);

// The lines of one station block ("$" line first); values count up from 1.
std::vector<std::string> mcclines(const MccStation& s);
// The whole input, CRLF line ends.
std::string mccinput(const std::vector<MccStation>& stations);
void writemcc(const std::filesystem::path& p, const std::vector<MccStation>& stations);

// A station box per lake 1..7: {lower latitude, upper latitude, lower
// longitude, upper longitude}, longitudes negative west.
using StationBox = std::array<float, 4>;
// Per lake of the boxes: a runoff-model station in the middle of the box
// ("IN<lake>"), one on its lower corner ("LO<lake>", both edges exactly),
// one on its upper corner ("HI<lake>") and one just outside below its lower
// latitude ("OUT<lake>"); then one evaporation-model station of every type
// letter (ids 0123, 6123, 1712, N123, S123, 9123), the first five inside the
// box of lake 1.
std::vector<MccStation> mccboxstations(const std::array<StationBox, 7>& boxes);

}  // namespace testsupport
