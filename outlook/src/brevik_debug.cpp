// Module brevik_main: the diagnostic files, the daily values from which the
// October-December totals and means were formed, for a person to inspect:
// O_OND.INT, a day-by-month grid of each calendar year for each scenario
// year and variable, and Debug_<name>.txt, every day of the output series
// with one column per scenario year.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "basin/calendar.h"
#include "basin/errorprocess.h"
#include "basin/fixedformat.h"
#include "outlook/brevik_main.h"
#include "outlook/sandr_subs.h"
#include "orderedwork.h"
#include "sandr_subs_internal.h"

namespace brevik_main {

using errorprocess::failed;
namespace ss = sandr_subs;
using ss::detail::line;

namespace {

// Only plausible values are shown; markers, missing days and impossible
// dates are not.
bool shown(float x) { return x > -999.998f && x < 9999.999f; }

void say(std::string_view text) {
  errorprocess::setmessage(text);
  errorprocess::passmsg();
}

using Dmy = basin::calendar::Dmy;

std::string datesline() {
  static const basin::ff::Format fmt("('FcStrt, OutStart, FcEnd = ', 3I10)");
  const auto& s = ss::state;
  return fmt.write(s.FcStrt, s.OutStart, s.FcEnd);
}

// The twelve lines of one calendar year of one variable in O_OND.INT from
// the month heads of the year (twelve of eight columns) and its cells (month
// by month, days 1..31; a cell not shown is NaN, which no shown value is):
// levels and flows without decimals.
void gridlines(std::string& out, int32_t v, std::string_view heads, std::span<const float, 12 * 31> cells) {
  static const basin::ff::Format f83("(F8.3)");
  static const basin::ff::Format f80("(F8.0)");
  const basin::ff::Format& f = v >= 27 ? f80 : f83;
  for (std::size_t m = 0; m < 12; ++m) {
    out += heads.substr(m * 8, 8);
    f.append_each(out, cells.subspan(m * 31, 31), [](float x) { return !std::isnan(x); }, "      --");
    out += "\r\n";
  }
}

}  // namespace

std::string outputheaderline(int32_t v) {
  const auto& s = ss::state;
  std::string t(s.docms && v <= 4 ? ss::cmshdrlines[static_cast<std::size_t>(v)]
                                  : ss::headerlines[static_cast<std::size_t>(v)]);
  t.resize(60, ' ');
  return t;
}

namespace {

// The calendar years of the output series and the first of them.
int32_t seriesyears(int32_t& first) {
  const std::vector<Dmy>& dates = state.seriesdates;
  first = dates.empty() ? 0 : dates.front().year;
  return dates.empty() ? 0 : dates.back().year - first + 1;
}

constexpr std::size_t gridline = 8 + 31 * 8 + 2;  // a month: head, 31 cells, line end
constexpr std::size_t yearhead = 45 + 4 + 2;      // " Daily data used ..." and the year tag

}  // namespace

void openyeardump(int32_t count, basin::paths::KeptListings* lake) {
  int32_t first = 0;
  const auto years = static_cast<std::size_t>(seriesyears(first));
  // The dates line, the year's title, the day numbers; per variable its
  // title and twelve months of each calendar year.
  state.yearbytes = datesline().size() + 2 + yearhead + gridline +
                    static_cast<std::size_t>(state.dbgvariables) * (60 + 2 + 12 * years * gridline);
  state.yearwritten.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
  state.yeardump = std::make_unique<ss::detail::OutputFile>();
  state.yeardumpopen = state.yeardump->create(ss::detail::lakefile("O_OND.INT"), false, lake);
}

void yeargrids(int32_t iy, const float* days) {
  static const basin::ff::Format daynumber("(I8)");
  static const basin::ff::Format monthhead("(I5, '-', I2)");
  const auto& s = ss::state;
  const std::vector<Dmy>& dates = state.seriesdates;
  const auto nk = static_cast<int32_t>(dates.size());
  // The heads of the months of each calendar year of the series.
  int32_t firstyear = 0;
  const int32_t years = seriesyears(firstyear);
  std::string heads;
  for (int32_t y = firstyear; y < firstyear + years; ++y) {
    for (int32_t m = 1; m <= 12; ++m) monthhead.append(heads, y, m);
  }
  // Into the file a piece at a time (nothing without the file).
  const bool writing = state.yeardumpopen;
  const int64_t place = static_cast<int64_t>(iy - 1) * static_cast<int64_t>(state.yearbytes);
  std::size_t done = 0;
  bool ok = true;
  constexpr std::size_t piece = std::size_t{64} << 10;
  std::string out;
  out.reserve(piece + 2 * 12 * gridline);
  const auto put = [&](bool last) {
    if (!last && out.size() < piece) return;
    ok = ok && writing && state.yeardump->writeat(place + static_cast<int64_t>(done), out);
    done += out.size();
    out.clear();
  };
  line(out, datesline());
  line(out, " Daily data used in Brevik for scenario year " +
                ss::detail::yeartag(s.otlkyr[static_cast<std::size_t>(iy - 1)]));
  out += " Year-Mn";
  for (int32_t k = 1; k <= 31; ++k) daynumber.append(out, k);
  out += "\r\n";
  // Days of the series before the forecast start come from the history.
  const int32_t fromhistory = std::clamp(s.FcStrt - s.OutStart, 0, nk);
  const float* history =
      fromhistory > 0 ? s.dlyhist.data() + static_cast<std::size_t>(s.OutStart - s.dlyhiststart) * ss::numvars : nullptr;
  const float* forecast = days + static_cast<std::size_t>(s.OutStart + fromhistory - s.FcStrt) * ss::numvars;
  std::array<float, 12 * 31> cells;
  for (int32_t v = 1; v <= state.dbgvariables; ++v) {
    line(out, outputheaderline(v));
    // The variable's days, kept for the Debug files.
    float* kept = &state.dbg(1, v, iy);
    const auto at = static_cast<std::size_t>(v - 1);
    for (int32_t k = 0; k < fromhistory; ++k) kept[k] = history[static_cast<std::size_t>(k) * ss::numvars + at];
    for (int32_t k = fromhistory; k < nk; ++k) {
      kept[k] = forecast[static_cast<std::size_t>(k - fromhistory) * ss::numvars + at];
    }
    // Each calendar year of the series as a grid: only its own days show.
    const float scale = v == 29 ? 100.0f : 1.0f;
    for (int32_t k = 0; k < nk;) {
      const int32_t year = dates[static_cast<std::size_t>(k)].year;
      cells.fill(std::numeric_limits<float>::quiet_NaN());
      for (; k < nk && dates[static_cast<std::size_t>(k)].year == year; ++k) {
        const Dmy& t = dates[static_cast<std::size_t>(k)];
        const float x = kept[k];
        if (shown(x)) cells[static_cast<std::size_t>((t.month - 1) * 31 + t.day - 1)] = x * scale;
      }
      gridlines(out, v, std::string_view(heads).substr(static_cast<std::size_t>(year - firstyear) * 96, 96), cells);
      put(false);
    }
  }
  put(true);
  state.yearwritten[static_cast<std::size_t>(iy - 1)] = ok && done == state.yearbytes ? 1 : 0;
}

void writeyeardump(int32_t iy) {
  if (iy == 1) {
    const std::string path = ss::detail::lakefile("O_OND.INT");
    say("Creating file " + path);
    if (!state.yeardumpopen) {
      state.yeardump->failopen();
      return;
    }
  }
  if (state.yearwritten[static_cast<std::size_t>(iy - 1)] == 0) state.yeardump->failwrite();
}

void closeyeardump() {
  if (!state.yeardump) return;
  state.yeardump->commit();
  state.yeardump.reset();
}

void writevariabledumps(basin::paths::KeptListings* lake) {
  static const basin::ff::Format year("(I4)");
  static const basin::ff::Format date("(I4.4, '-', I2.2, '-', I2.2)");
  static const basin::ff::Format f83("(F8.3)");
  const auto& s = ss::state;
  const std::vector<Dmy>& days = state.seriesdates;
  const int32_t n = state.dbgyears;
  const auto un = static_cast<std::size_t>(n);
  const int32_t variables = state.dbgvariables;
  // The dates of the series, ten columns each, the same in every file.
  std::string dates;
  for (const Dmy& t : days) date.append(dates, t.year, t.month, t.day);
  // Every file made and its three header lines written before the first is
  // announced; each is announced (and tells why it cannot be made) in its
  // turn, and committed in its turn.
  struct Dump {
    std::string path;
    std::unique_ptr<ss::detail::OutputFile> file;
    bool made = false;
    bool head = false;  // the header lines written
    int64_t rows = 0;   // where the rows begin
  };
  std::vector<Dump> dumps(static_cast<std::size_t>(variables));
  for (int32_t v = 1; v <= variables; ++v) {
    Dump& d = dumps[static_cast<std::size_t>(v - 1)];
    d.path = ss::detail::lakefile("Debug_" + std::string(debugfilename[static_cast<std::size_t>(v)]) + ".txt");
    d.file = std::make_unique<ss::detail::OutputFile>();
    d.made = d.file->create(d.path, false, lake);
    if (!d.made) continue;
    // The title in millimetres also in CMS mode.
    std::string title(ss::headerlines[static_cast<std::size_t>(v)]);
    title.resize(45, ' ');
    std::string text;
    line(text, " " + title + ": Data used to compute the average values in the real output file");
    line(text, datesline());
    text += "YYYY-MM-DD";
    for (int32_t iy = 1; iy <= n; ++iy) {
      text += "    ";
      year.append(text, s.otlkyr[static_cast<std::size_t>(iy - 1)]);
    }
    text += "\r\n";
    d.head = d.file->writeat(0, text);
    d.rows = static_cast<int64_t>(text.size());
  }
  // Each file in runs of days of the same length, made apart (on several
  // threads) and written into their places there; taken in order.
  const auto total = static_cast<int32_t>(days.size());
  constexpr int32_t run = 64;
  const int32_t runs = std::max<int32_t>(1, (total + run - 1) / run);  // per variable
  const auto rowlength = static_cast<int64_t>(10 + 8 * un + 2);
  struct Lines {
    std::string text;
    std::vector<float> values;  // [day of the run][scenario year]
    bool written = false;
  };
  const auto make = [&](int32_t item, Lines& piece) {
    const int32_t v = item / runs + 1;
    const int32_t k0 = (item % runs) * run;
    const int32_t k1 = std::min(total, k0 + run);
    piece.text.clear();
    piece.text.reserve(static_cast<std::size_t>(run) * static_cast<std::size_t>(rowlength));
    piece.values.resize(static_cast<std::size_t>(run) * un);
    // Each scenario year's days lie together in specialdbgval.
    for (int32_t iy = 1; iy <= n; ++iy) {
      const float* kept = &state.dbg(1, v, iy);
      for (int32_t k = k0; k < k1; ++k) {
        piece.values[static_cast<std::size_t>(k - k0) * un + static_cast<std::size_t>(iy - 1)] = kept[k];
      }
    }
    for (int32_t k = k0; k < k1; ++k) {
      piece.text.append(dates, static_cast<std::size_t>(k) * 10, 10);
      const float* row = piece.values.data() + static_cast<std::size_t>(k - k0) * un;
      f83.append_each(piece.text, std::span<const float>(row, un), shown, "    ----");
      piece.text += "\r\n";
    }
    const Dump& d = dumps[static_cast<std::size_t>(v - 1)];
    piece.written = d.made && d.file->writeat(d.rows + k0 * rowlength, piece.text);
  };
  const auto take = [&](int32_t item, Lines& piece) {
    Dump& d = dumps[static_cast<std::size_t>(item / runs)];
    if (item % runs == 0) {
      say("Creating file " + d.path);
      if (!d.made) return d.file->failopen();
      if (!d.head) return d.file->failwrite();
    }
    if (!piece.written) return d.file->failwrite();
    if (item % runs != runs - 1) return true;
    const bool ok = d.file->commit();
    d.file.reset();
    return ok;
  };
  ss::detail::inorder<Lines>(variables * runs, ss::threadcount(), make, take);
}

}  // namespace brevik_main
