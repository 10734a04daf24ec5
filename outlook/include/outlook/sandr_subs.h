// Module sandr_subs: the outlook code shared by the outlook programs (Sandor,
// and Brevik over the same routines): the variable table, the set-up checks
// of a lake's control files, the daily outlook series (history before the
// forecast start, one scenario year's values after it), the output periods
// and their aggregation, the outlook weights, the sort and the weighted
// quantiles, and the outlook tables of one interval.
//
// The routines follow the library's convention (errorprocess): a failure
// sends its message(s), sets errorlevel to 1 and, where the routine has a
// traceback name, sends its traceback line; the caller tests errorlevel after
// each call. Every file opened here is recorded (vorneutil::openfile) and
// closed through the bookkeeping, so that closeallfiles ends a failed run.
//
// The driver of each program differs only where its Profile says so: the
// prefix of the driver's own messages, its traceback name, how many
// scenario years the weights file may supply and the rules of its reader,
// which weights count in the cumulative probabilities, and the aggregation
// codes of its variables. Sandor's periods are those of its interval;
// Brevik's are the October-December seasons (interval octnovdec), whose
// tables also carry the distribution table CDF_OND. The history routines
// and the weights reader keep the "SANDOR: " prefix and their traceback
// names in every program; the other messages carry the running program's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sandr_subs {

inline constexpr int32_t numvars = 29;       // variables with lake levels and flows
inline constexpr int32_t numvarsplain = 24;  // variables outside level mode
inline constexpr int32_t maxhistdays = 366;  // history days before the forecast start
inline constexpr int32_t maxotlkdays = 4392; // forecast days
inline constexpr int32_t numquantiles = 9;

// A day or period without a value.
inline constexpr float missingvalue = -9999.9f;
// A daily value counts as present in a period when it is above this.
inline constexpr float presentabove = -9998.0f;

// Interval codes. octnovdec: one period a calendar year, made of its
// October, November and December days (Brevik).
enum Interval : int32_t {
  nointerval = 0,
  daily = 1,
  weekly = 2,
  qtrmonthly = 3,
  monthly = 4,
  annual = 5,
  octnovdec = 6
};

// ---- Variable table ---------------------------------------------------------

// Titles (45 characters, stored without their padding), 1-based by variable.
inline constexpr std::array<std::string_view, numvars + 1> headerlines{
    "",
    "Basin Runoff to Lake (mm)",
    "Over-Lake Precipitation (mm)",
    "Lake Evaporation (mm)",
    "Net Basin Supply to Lake (mm)",
    "Over-Land Air Temperature (C)",
    "Lake Surface Temperature (C)",
    "Over-Lake Air Temperature (C)",
    "Over-Lake Vapor Pressure (mb)",
    "Over-Lake Wind Speed (m/s)",
    "Over-Lake Cloud Cover (%)",
    "Lake Surface Incident SW Radiation (w/m2)",
    "Lake Surface Reflection (w/m2)",
    "Lake Surface Net Long Wave Radiation (w/m2)",
    "Lake Surface Latent Heat Flux (w/m2)",
    "Lake Surface Sensible Heat Flux (w/m2)",
    "Lake Surface Net Surface Flux (w/m2)",
    "Lake-Ice Surface Temperature (C)",
    "Lake Ice Cover (%)",
    "Lake Heat Storage (cal/10e17)",
    "Basin Soil Moisture (cm)",
    "Basin Groundwater Moisture (cm)",
    "Basin Surface Moisture (cm)",
    "Basin Snow Pack (cm)",
    "Basin Total Moisture (cm)",
    "Lake Level (meters, IGLD85)",
    "Lake Level (meters, IGLD85)",
    "Inflow (cms)",
    "Outflow (cms)",
    "Total Basin Supply (cms)"};

// Titles of variables 1-4 in CMS mode.
inline constexpr std::array<std::string_view, 5> cmshdrlines{
    "", "Basin Runoff to Lake (cms)", "Over-Lake Precipitation (cms)", "Lake Evaporation (cms)",
    "Net Basin Supply to Lake (cms)"};

// Aggregation code: 1 total, 2 average, 3 value of the period's last day.
using OutputTypes = std::array<int32_t, numvars + 1>;
inline constexpr OutputTypes sandoroutputtype{0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                              2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2};
// Brevik's: totals of variables 1-4, means of all others.
inline constexpr OutputTypes brevikoutputtype{0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                              2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// 1 keeps a negative quantile, 0 clips it to 0.
inline constexpr std::array<int32_t, numvars + 1> allowneg{0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0,
                                                           1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0,
                                                           0, 0, 0, 0, 0, 0, 0, 1};

// Non-exceedance probabilities of the quantiles.
inline constexpr std::array<float, numquantiles> qntlprcnt{0.05f, 0.10f, 0.20f, 0.30f, 0.50f,
                                                           0.70f, 0.80f, 0.90f, 0.95f};

// ---- Program profile ----------------------------------------------------------

struct Profile {
  std::string_view prefix;       // the driver's messages: "SANDOR: "
  std::string_view drivertrace;  // "DO_SANDOR..."
  int32_t maxweights;            // scenario years the weights file may supply
  // The weights reader refuses a file whose first line carries "Maximum)"
  // and skips lines whose weight is not zero or more.
  bool checkweights;
  // A scenario year counts in the cumulative probabilities, and is a node
  // of the interpolation, only with a weight of at least this; 0 counts
  // every year, whatever its weight.
  float weightfloor;
  OutputTypes outputtype;
  std::string_view callname;  // " No lake specified when calling SANDOR."
};

// The profiles of Sandor and Brevik.
const Profile& sandorprofile();
const Profile& brevikprofile();

// ---- Module state ---------------------------------------------------------------

// An array of floats freed with std::free.
struct FreeFloats {
  void operator()(float* p) const;
};
using LargeArray = std::unique_ptr<float[], FreeFloats>;

// An array of cells floats (at least one), not initialised; empty when there
// is no memory. A large one is asked for in huge pages (filled once, page
// after page, it takes a fault for every 2 MiB instead of every 4 KiB), and
// its pages are touched on several threads at once (threadcount).
LargeArray largearray(std::size_t cells);

struct State {
  const Profile* profile = nullptr;  // the running program's

  // Options of the run.
  int32_t interval = nointerval;
  bool levelmode = false;
  bool docms = false;

  // The lake: code of the SIMULATE file (names every data file), its number
  // in the lake tables, the areas (square metres) and their ratio.
  std::string bsn;
  int32_t lakenumber = 0;
  float landarea = 0.0f;
  float lakearea = 0.0f;
  float landtolakeratio = 0.0f;
  int32_t numlandsubbasins = 0;
  std::string basis;  // over-lake basis word of BSNNM record 2

  // Dates (day sequence numbers).
  int32_t FcStrt = 0;
  int32_t FcEnd = 0;
  int32_t fcstmonths = 0;
  int32_t computedend = 0;  // the forecast end computed from SIMULATE
  int32_t bsnnmstart = 0;
  int32_t ebsnnmstart = 0;
  int32_t OutStart = 0;
  int32_t OutEnd = 0;
  int32_t numperiods = 0;
  int32_t dlyhiststart = 0;
  int32_t dlyhistend = 0;
  int32_t dlyotlkstart = 0;
  int32_t dlyotlkend = 0;

  // Scenario years of SIMULATE and of the weights file.
  int32_t numsimyears = 0;
  std::vector<int32_t> simyears;
  std::vector<int32_t> otlkyr;
  std::vector<float> otlkwght;
  int32_t numweights = 0;

  // Daily values, variable-major within a day: (v, d) at (d - 1) * 29 + v - 1.
  std::vector<float> dlyhist;  // 29 x 366, day 1 = dlyhiststart
  std::vector<float> dlyotlk;  // 29 x 4392, day 1 = dlyotlkstart

  // History work arrays, row 0 = OutStart (row-major: day, column).
  std::vector<float> hdlyrun;    // 366 x 6
  std::vector<float> hdlytpc;    // 366 x 3
  std::vector<float> hdlyevp;    // 366 x 16
  std::vector<float> hdlyldair;  // 366
  std::vector<float> hdlylft;    // 366 x 4

  // Aggregated values of every variable, period and scenario year, the
  // periods of one variable and year side by side: (v, p, iy) at
  // ((iy - 1) * 29 + v - 1) * periods + p - 1.
  LargeArray otlkdata;
  int32_t otlkyears = 0;

  // Calendar flags of the days first..last of an output series under the
  // rules of an interval (0: none yet), kept by the aggregation from one
  // scenario year to the next.
  struct SeriesDays {
    int32_t rules = 0;
    int32_t first = 0;
    int32_t last = -1;
    std::vector<uint8_t> flags;
  };
  SeriesDays seriesdays;

  // Without the daily arrays: reset() makes them (every cell missing), and
  // every run begins with it.
  State();
  void reset();

  // otlkdata for numperiods periods and this many years; false when there
  // is no memory for it.
  bool allocate(int32_t years);
  void release();

  float& hist(int32_t v, int32_t d) { return dlyhist[static_cast<std::size_t>((d - 1) * numvars + v - 1)]; }
  float& otlk(int32_t v, int32_t d) { return dlyotlk[static_cast<std::size_t>((d - 1) * numvars + v - 1)]; }
  float& data(int32_t v, int32_t p, int32_t iy) {
    return otlkdata[(static_cast<std::size_t>(iy - 1) * numvars + static_cast<std::size_t>(v - 1)) *
                        static_cast<std::size_t>(numperiods) +
                    static_cast<std::size_t>(p - 1)];
  }

 private:
  struct Blank {};
  explicit State(Blank) {}
};

extern State state;

// ---- Messages --------------------------------------------------------------------

// "~%~" and the percentage in three digits, unless quiet.
void progress(int32_t percent);
// The progress of scenario year iy of count, scaled into 30..90 and computed
// in real arithmetic (whole-number division would lose up to a per cent).
int32_t yearprogress(int32_t iy, int32_t count);
// A progress or status text, unless quiet.
void status(std::string_view text);

// ---- Threads --------------------------------------------------------------------------

// Name of the environment variable that sets the number of threads.
inline constexpr std::string_view threadsvariable = "OUTLOOK_THREADS";

// Threads for the work that is independent across variables and periods
// (the quantiles of the tables, Brevik's diagnostic lines; the calling
// thread writes what they make, in order): the whole number
// from 1 to 64 that OUTLOOK_THREADS holds, otherwise the machine's count
// (std::thread::hardware_concurrency, 1 when unknown, at most 8: each thread
// holds pieces of a table in memory), less the processors that other tasks
// occupy at the moment of the call (at least 1). With 1 everything runs on
// the calling thread. The files are the same whatever the count.
int32_t threadcount();
// The rule itself: text the value of OUTLOOK_THREADS (nullptr when unset),
// machine the processors (0 when unknown), runnable the tasks that run or
// wait for a processor, the caller included (0 when unknown).
int32_t threadcount(const char* text, unsigned machine, unsigned runnable);

// ---- Options of a run ----------------------------------------------------------------

// The option elements as the driver examines them: each without trailing
// blanks and upper-cased, at most 280 characters of it.
std::vector<std::string> optiontexts(std::span<const std::string> options);
// Level mode (an element holds MIXED or LEVEL) and CMS mode (one holds CMS).
void optionmodes(const std::vector<std::string>& work);
// Reads ..\FORECAST.CFG and sets thislakedir to the directory of the lake
// whose code begins an element (the last such element wins).
void optionlake(const std::vector<std::string>& work);
// quietmode: an element that reads QUIET, blanks and case aside.
void optionquiet(std::span<const std::string> options);

// ---- Set-up of a run (the driver's checks of the lake's control files) ---------------

// Lake number of an upper-cased SIMULATE lake code among lakes 1..11 of the
// lake tables, -1 when absent; a lake without a known surface area is refused
// too (its areas would give no ratio and no flows). Sends the driver's
// message and sets errorlevel on refusal.
int32_t findlake(std::string_view bsn);

// The forecast end from SIMULATE: the last day of the month that lies
// months - 1 months after the start's month (one more when the start is not
// the 1st). Calendar failures have reported.
int32_t forecastend(int32_t fcstrt, int32_t months);

// SIMULATE of the lake directory: bsn, lake number, FcStrt, forecast length,
// the scenario years and the computed end, checked against the day limit.
void readsimulate();
// BSNNM (land subbasins, basis word, FcEnd) and its dates against SIMULATE.
void readbsnnm();
// EBSNNM's forecast start.
void readebsnnm();
// Land area from AREA.<bsn>, lake area and their ratio.
void readareas();
// BSNNM's start against EBSNNM's.
void checkstarts();

// ---- Output periods ------------------------------------------------------------------

// OutStart, OutEnd and the number of periods of the interval (never below 0).
// October-December: from 1 October of the forecast start's year to the last
// 31 December the forecast reaches.
void outputdates(int32_t interval);
// The start of the period after the one that starts on seq.
int32_t nextperiodstart(int32_t interval, int32_t seq);

// ---- Daily outlook series ---------------------------------------------------------------

float mm2cms(float mm, float area, float seconds);

// The history readers over start..end (end = start - 1: none).
void histtpc(int32_t start, int32_t end, std::vector<float>& hdlytpc, std::string_view basis);
void histrun(int32_t start, int32_t end, std::vector<float>& hdlyrun);
void histevp(int32_t start, int32_t end, std::vector<float>& hdlyevp);
void histlandair(int32_t start, int32_t end, std::vector<float>& hdlyldair);

// A day line of a lake-level file, "(F8.2, 3F9.0)": level, inflow,
// outflow and the fourth value, as the fixed-format reader reads them
// (fields of plain digits read directly, every other line by the reader).
bool readlftday(std::string_view line, float (&v)[4]);

// The lake-level history (level mode; a missing file is no failure).
void histlft();
// Fills dlyhist from the history work arrays (and -9999.9 before OutStart).
void maphistory();
// The history readers and the lake-level history (progress 13 to 25).
void readhistorydata();
// Every history step in order, with the progress of each.
void readhistory();

// dlyotlk of one scenario year: every forecast day missing first, then the
// files DLYTBL, ESTOTL, STOOTL<yyyy>.INT and in level mode the lake-level
// file (none there: the levels stay missing), read by the one reader of
// the year that scenarioyears runs on other threads too; a fault is told
// as a failure (the first one, in that order of the files).
void readscenarioyear(int32_t year);
// Every scenario year of otlkyr[0..count-1] in order: before(iy), the
// year's values in dlyotlk as readscenarioyear leaves them (its messages
// when it fails), then after(iy), on the calling thread; false at the first
// failure (of the reading, or after returning false or leaving errorlevel
// set). With more than one thread (threadcount) the files of the next years
// are read and decoded ahead on other threads. With work, work(iy, days)
// does what a program wants with each year's forecast days (in dlyotlk's
// layout) before after(iy), on the thread that read the year (after
// readscenarioyear on the calling thread): it must touch nothing but what
// belongs to year iy alone and send no message (it may run on any thread).
using YearWork = std::function<void(int32_t iy, const float* days)>;
bool scenarioyears(int32_t count, const std::function<void(int32_t)>& before,
                   const std::function<bool(int32_t)>& after, const YearWork& work = {});

// ---- Aggregation ----------------------------------------------------------------------

// The value of variable v on day j of the output series: history before the
// forecast start, the current scenario year's own days from it on.
float dayvalue(int32_t v, int32_t j);

void computedly(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy);
void computewkl(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy);
void computeqmn(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy);
void computemon(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy);
void computeann(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy);
// The October, November and December days of each calendar year; days of
// January to September are passed over.
void computeoctnovdec(int32_t fcstrt, int32_t outstart, int32_t outend, int32_t iy);
// The routine of the interval.
void aggregate(int32_t interval, int32_t iy);

// ---- Weights, sort and quantiles ----------------------------------------------------------

// Reads OTLKWGTS.<ext> of the lake directory into otlkyr, otlkwght and count.
bool getotlkwghts(std::string_view ext, int32_t& count);
// The weights of the run (OTLKWGTS.<bsn>, OTLKWGTS.MXD in level mode) and
// their count against SIMULATE's; the count, or -1 after the failure.
int32_t readweights();

// Sorts a[0..n-1] ascending by the gapped insertion sort, applying the same
// exchanges to b. Ties keep the order this procedure leaves them in.
// Distinct values (the only order then being the ascending one) take a
// quicker way to the same result.
void sorttwo(std::span<float> a, std::span<int32_t> b, int32_t n);

// Cumulative probabilities c[0..n-1] of the weights w[0..n-1] in sorted
// order: the running sum of the weights divided by n. With a weight floor a
// year whose weight is below it adds nothing and gets 0.
void cumulativeprobabilities(std::span<const float> w, int32_t n, float weightfloor,
                             std::span<float> c);

// The years of one variable and period that enter its outlook: those whose
// value is present (above presentabove; a missing value is left out of the
// sort and of the cumulative probabilities, as if its year were not in the
// list). Copies their values to x[0..k-1] and their 1-based places in
// values to order[0..k-1], in file order, and returns k; n is the number of
// all years.
int32_t presentyears(std::span<const float> values, int32_t n, std::span<float> x,
                     std::span<int32_t> order);

// The nine weighted quantiles of the sorted values x[0..n-1] whose weights
// are w[0..n-1] (in the same order), n being the number of years that
// enter the outlook. The nodes of the interpolation are the years with
// their cumulative probabilities; with a weight floor only the years whose
// weight reaches it are nodes. Interpolation between the bracketing nodes;
// below the first node the line through the first two nodes continued
// down; above the last node the last node's value; with a single node its
// value, with none the largest value. Negative quantiles become 0 unless
// keepnegative. With no year at all (n = 0) every quantile is missingvalue.
std::array<float, numquantiles> weightedquantiles(std::span<const float> x,
                                                  std::span<const float> w, int32_t n,
                                                  bool keepnegative, float weightfloor = 0.0f);

// ---- Outlook tables --------------------------------------------------------------------

// Base names of the tables of an interval (OTLKYEAR ...).
std::string_view tablename(int32_t interval);
// The period label of a period start ("(I4)", "(I4, A1, I2)", ...).
std::string periodlabel(int32_t interval, int32_t seq);
// Writes OTLK<interval>.PRN (.MXD in level mode) and OTLK<interval>.INT;
// for October-December OTLK_OND.PRN (.MXD), OTLK_OND.INT and the
// distribution table CDF_OND.PRN (.MXD).
void writeoutlooks();

// ---- Ends -------------------------------------------------------------------------------

// The failure end of Sandor and Brevik, of the program or of a driver run:
// errorlevel 1, ERROR.INT written, and the traceback line name.
void failureend(std::string_view name);

// In the handler of an exception that ended a run (on the calling thread or
// on a worker, whose exception reaches the calling thread): the running
// program's prefix + "Out of memory" (std::bad_alloc) or + "Internal
// failure: " + the exception's text, and errorlevel 1. The caller has let go
// of the run's large arrays first.
void exceptionfailure() noexcept;

}  // namespace sandr_subs
