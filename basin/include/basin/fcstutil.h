// Module fcstutil: the lake tables, the directory configuration read from
// FORECAST.CFG, the SIMULATE reader, the ERROR.INT marker and four readers of
// small value files.
//
// The library serves several programs whose builds differ in two points: the
// number of lakes they know (13 or 12; with 12, lake 3 is called "Lake
// Huron") and the length to which FORECAST.CFG lines are read. Each program
// passes its own Build once at start to setbuild().
//
// Constant tables are indexed by lake number 1..13 (entry 0 is unused). Texts
// are stored without their blank padding; the widths the files use are
// given beside each table.
//
// Failures follow the library's convention (errorprocess): message, passmsg,
// errorlevel 1, and the files opened so far stay open and recorded for the
// caller's closeallfiles.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fcstutil {

inline constexpr int32_t maxlakes = 13;
inline constexpr std::size_t dirlength = 80;    // a directory of FORECAST.CFG, final separator included
inline constexpr std::size_t pathlength = 99;   // a path built from thislakedir
inline constexpr int32_t maxscenyears = 160;    // scenario years a SIMULATE file may list
inline constexpr int32_t errorintunit = 2222;   // the marker's unit, left free (makeerrorint needs none)

// ---- Lake tables --------------------------------------------------------------

// Three-letter lake codes (width 3).
inline constexpr std::array<std::string_view, 14> lakename3{
    "", "SUP", "MIC", "HUR", "GEO", "STC", "ERI", "ONT", "MHU", "CHA", "URA", "EMB", "VOL", "HGB"};
// Two-letter lake codes (width 2).
inline constexpr std::array<std::string_view, 14> lakename2{
    "", "SP", "MI", "HU", "GB", "SC", "ER", "ON", "MH", "CH", "UR", "EM", "VO", "HG"};
// Short names (width 10).
inline constexpr std::array<std::string_view, 14> lakename10{
    "",      "Superior", "Michigan", "Huron", "Georgian", "St. Clair",  "Erie",
    "Ontario", "Mich-Huron", "Champlain", "Ural", "Emba", "Volga", "HurAndGeoB"};
// Full names of the 13-lake builds (width 19); see fulllakename().
inline constexpr std::array<std::string_view, 14> fulllakename13{
    "",           "Lake Superior",  "Lake Michigan", "Lake Huron (no GB)", "Georgian Bay",
    "Lake St. Clair", "Lake Erie",  "Lake Ontario",  "Lake Michigan-Huron", "Lake Champlain",
    "Ural River", "Emba River",     "Volga River",   "Lake Huron (and GB)"};
// Land subbasins of the lake's runoff model (subbasin 00, the lake surface, not counted).
inline constexpr std::array<int32_t, 14> numsubbasins{0, 22, 27, 16, 13, 7, 21, 15, 56, 1, 1, 1, 1, 29};
// Lakes a SIMULATE file may name.
inline constexpr std::array<bool, 14> validlake{false, true,  true,  true,  true,  true,  true,
                                                true,  false, false, false, false, false, false};

// Areas (square metres), volume (cubic metres) and depth (metres);
// -9.9999e9 and -999.9 stand for "not known".
inline constexpr float unknownsize = -9.9999e9f;
inline constexpr float unknowndepth = -999.9f;
inline constexpr std::array<float, 14> coordlakearea{
    unknownsize, 8.21e10f,    5.78e10f,    4.064e10f,   1.896e10f,   1.114e9f, 2.57e10f,
    1.896e10f,   1.174e11f,   unknownsize, unknownsize, unknownsize, unknownsize, 5.96e10f};
inline constexpr std::array<float, 14> coordlandarea{
    unknownsize, 1.28e11f,    1.18e11f,    5.12e10f,    8.28e10f,    1.57e10f, 6.1e10f,
    6.4e10f,     2.52e11f,    unknownsize, unknownsize, unknownsize, unknownsize, 1.34e11f};
inline constexpr std::array<float, 14> digitlakearea{
    unknownsize, 8.1925e10f,  5.7291e10f,  4.0611e10f,  1.8949e10f,  1.109e9f, 2.5404e10f,
    1.9121e10f,  1.16851e11f, unknownsize, unknownsize, unknownsize, unknownsize, 5.958e10f};
inline constexpr std::array<float, 14> digitlandarea{
    unknownsize, 1.28084e11f, 1.15804e11f, 5.0488e10f,  8.172e10f,   1.5737e10f, 6.0602e10f,
    6.5118e10f,  2.48012e11f, unknownsize, unknownsize, unknownsize, unknownsize, 1.32208e11f};
inline constexpr std::array<float, 14> coordlakevolume{
    unknownsize, 1.21e13f,    4.92e12f,    2.761e12f,   7.79e11f,    3.4e9f, 4.84e11f,
    1.64e12f,    8.46e12f,    unknownsize, unknownsize, unknownsize, unknownsize, 3.54e12f};
inline constexpr std::array<float, 14> lakedepthmaxmeters{
    unknowndepth, 405.0f,       281.0f,       229.0f,       165.0f,       6.0f, 64.0f,
    244.0f,       281.0f,       unknowndepth, unknowndepth, unknowndepth, unknowndepth, 229.0f};

// The lake-level chain's own five lakes, numbered 1..5.
inline constexpr std::array<std::string_view, 6> levlkcode3{"", "SUP", "MHU", "STC", "ERI", "ONT"};
inline constexpr std::array<std::string_view, 6> levlkcode2{"", "SP", "MH", "SC", "ER", "ON"};
inline constexpr std::array<std::string_view, 6> levlkname10{"",     "Superior", "Mich-Huron",
                                                             "St. Clair", "Erie", "Ontario"};

// Months 1..12 (widths 3 and 10).
inline constexpr std::array<std::string_view, 13> monthname3{
    "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr std::array<std::string_view, 13> monthname10{
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

// Keys of FORECAST.CFG in the order of cfgdirs.
inline constexpr std::array<std::string_view, 9> cfgkeys{
    "SUPDIR", "MICDIR", "HURDIR", "GEODIR", "STCDIR", "ERIDIR", "ONTDIR", "MHUDIR", "LEVDIR"};

// ---- Module state ---------------------------------------------------------------

// What a program's build of the library knows.
struct Build {
  int32_t numlakes = 13;            // 12 or 13
  std::size_t cfglinelength = 100;  // characters of a FORECAST.CFG line that count
};

struct State {
  // Directories of FORECAST.CFG: cfgdirs[k - 1] for lake k = 1..8, cfgdirs[8]
  // the lake-level directory. Empty when the file has no usable line for the
  // key, otherwise ending in a separator ("/" or "\").
  std::array<std::string, 9> cfgdirs;
  std::string levdir;       // cfgdirs[8] after a successful readcfgfile
  std::string thislakedir;  // set by the calling program, never here
  bool quietmode = false;   // set and read by the programs only
  int32_t numlakes = 13;            // lakes the build knows (12 or 13)
  std::size_t cfglinelength = 100;  // characters of a FORECAST.CFG line that count
  void reset();  // everything as at program start, in the Kelvad2 variant
};

extern State state;

// The path of a file in a directory as the system builds it: the directory
// text (trailing blanks removed) followed by name, with nothing between
// them. Nothing, silently, when it is longer than limit characters (the
// caller gives its own message).
std::optional<std::string> lakefilepath(std::string_view dir, std::string_view name,
                                        std::size_t limit = std::string::npos);
// The same for a file of the current lake directory, thislakedir.
std::optional<std::string> lakefilepath(std::string_view name, std::size_t limit = std::string::npos);

// Sets the program's variant (numlakes and cfglinelength of state).
void setbuild(const Build& build);

// Full name of a lake (width 19): "Lake Huron" for lake 3 in the 12-lake
// builds. Empty for a number outside the build's lakes.
std::string_view fulllakename(int32_t lake);

// Whether code names a part of Michigan-Huron: MIC, HUR or GEO, compared
// without regard to case (MHU itself is the whole lake, no part of it).
bool michiganhuronpart(std::string_view code);

// The lake-level files of a lake: LFT<lake>PR.INT, its history, and
// LFT<lake><tag>.INT, a scenario year's (tag: the year as the files name
// it, four digits). The parts of Michigan-Huron read its files
// (LFTMHU...); any other code is used as given.
std::string lfthistoryfile(std::string_view lake);
std::string lftyearfile(std::string_view lake, std::string_view tag);

// ---- Routines -------------------------------------------------------------------

// Reads the directories of FORECAST.CFG (relative names are taken from the
// current directory, "\" accepted). Only lines key=value whose upper-cased
// key begins with one of cfgkeys and whose value is not blank are used; the
// last such line of a key wins; every other line is ignored and never shown.
// A used value gets a final "/" unless it ends in "/" or "\". Failures
// (errorlevel 1): "Error opening forecast configuration file"; "Directory too
// long in forecast configuration file for " + key when a used directory does
// not fit in dirlength characters or its line is longer than cfglinelength.
void readcfgfile(std::string_view filename);

// Reads thislakedir + "SIMULATE" in the single-lake or the counted multi-lake
// form (which takes the lake from record 1 of thislakedir + "BSNNM"). years
// receives exactly the scenario years read; numyears is the count as read
// (nothing is read for a count of 0 or less). A count above maxscenyears is
// refused. Every failure ends with "[traceback] : ReadSimulateFile...".
void readsimulatefile(std::string& bns, int32_t& fcststart, int32_t& phsday, int32_t& phsmonth,
                      int32_t& fcstdate, int32_t& fcstlength, int32_t& numyears,
                      std::vector<int32_t>& years);

// Lake number 1..numlakes of the first three characters (left-adjusted and
// upper-cased) of code; -1 for "xxx" and for an unknown code.
int32_t getlakenumber(std::string_view code);

// Level-lake number 1..5 (levlkcode3) of the first three characters of code,
// left-adjusted and upper-cased; -1 for "xxx" and for any other code.
int32_t getlevlakenumber(std::string_view code);

// One value of a day, quarter-month or month table (lines "(I4, 2I2, 12F8.0)"
// for the day and quarter-month tables, "(I4, 12F8.0)" for the month table;
// the quarter-month table's values start at column 9 like the day table's).
// value is unchanged when no line matches.
void readcglday(std::string_view filename, int32_t day, int32_t month, int32_t year, float& value);
void readcglqtr(std::string_view filename, int32_t month, int32_t qtr, int32_t year, float& value);
void readcglmon(std::string_view filename, int32_t month, int32_t year, float& value);

// Lake level of day seq from a daily lake-level file (4-byte records: first
// day, last day, then one float per day).
void readlevel(std::string_view filename, int32_t seq, float& level);

// Replaces ERROR.INT in the current directory by the one-line marker, whole
// or not at all (a new file renamed over the old one). Never touches the
// error state or the message sink: a marker that cannot be written is told
// on standard error ("Error writing file " and its path) and gives false.
bool makeerrorint();

}  // namespace fcstutil
