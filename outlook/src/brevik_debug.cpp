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
#include "basin/vorneutil.h"
#include "outlook/brevik_main.h"
#include "outlook/sandr_subs.h"
#include "orderedwork.h"
#include "sandr_subs_internal.h"

namespace brevik_main {

using errorprocess::failed;
namespace ss = sandr_subs;
using ss::detail::line;

namespace {

constexpr float notset = -999.999f;   // a cell that no day has filled
constexpr float written = -9999.99f;  // a calendar year already written out

// Only plausible values are shown; markers, missing days and impossible
// dates are not.
bool shown(float x) { return x > -999.998f && x < 9999.999f; }

void say(std::string_view text) {
  errorprocess::setmessage(text);
  errorprocess::passmsg();
}

using Dmy = basin::calendar::Dmy;

// The dates of the output series OutStart..OutEnd.
std::vector<Dmy> seriesdates() {
  const auto& s = ss::state;
  std::vector<Dmy> days;
  days.reserve(static_cast<std::size_t>(std::max(0, s.OutEnd - s.OutStart + 1)));
  for (int32_t j = s.OutStart; j <= s.OutEnd; ++j) {
    Dmy t;
    vorneutil::sequencedate(t.day, t.month, t.year, j);
    days.push_back(t);
  }
  return days;
}

int32_t startyear() {
  int32_t d = 0;
  int32_t m = 0;
  int32_t y = 0;
  vorneutil::sequencedate(d, m, y, ss::state.FcStrt);
  return y;
}

int32_t variablecount() { return ss::state.levelmode ? ss::numvars : ss::numvarsplain; }

std::string datesline() {
  static const basin::ff::Format fmt("('FcStrt, OutStart, FcEnd = ', 3I10)");
  const auto& s = ss::state;
  return fmt.write(s.FcStrt, s.OutStart, s.FcEnd);
}

// One month's cells of O_OND.INT (days 1..31): levels and flows without
// decimals, the total basin supply a hundred times its value.
void gridcells(std::string& out, int32_t v, const std::array<float, 32>& month) {
  static const basin::ff::Format f83("(F8.3)");
  static const basin::ff::Format f80("(F8.0)");
  const float scale = v == 29 ? 100.0f : 1.0f;
  std::array<float, 31> cells;
  for (std::size_t d = 1; d <= 31; ++d) {
    // A cell not shown stays NaN, which no shown value is.
    cells[d - 1] = shown(month[d]) ? month[d] * scale : std::numeric_limits<float>::quiet_NaN();
  }
  const basin::ff::Format& f = v >= 27 ? f80 : f83;
  f.append_each(out, cells, [](float x) { return !std::isnan(x); }, "      --");
}

}  // namespace

std::string outputheaderline(int32_t v) {
  const auto& s = ss::state;
  std::string t(s.docms && v <= 4 ? ss::cmshdrlines[static_cast<std::size_t>(v)]
                                  : ss::headerlines[static_cast<std::size_t>(v)]);
  t.resize(60, ' ');
  return t;
}

void writeyeardump(int32_t iy, std::string_view tag) {
  static const basin::ff::Format daynumber("(I8)");
  static const basin::ff::Format monthhead("(I5, '-', I2)");
  const auto& s = ss::state;
  if (iy == 1 || !state.yeardump) {
    const std::string path = ss::detail::lakefile("O_OND.INT");
    if (iy == 1) say("Creating file " + path);
    state.yeardump = std::make_unique<ss::detail::OutputFile>();
    if (!state.yeardump->create(path)) return;
  }
  ss::detail::OutputFile& out = *state.yeardump;
  std::string& text = out.buffer();
  line(text, datesline());
  line(text, " Daily data used in Brevik for scenario year " + std::string(tag));
  text += " Year-Mn";
  for (int32_t k = 1; k <= 31; ++k) daynumber.append(text, k);
  text += "\r\n";

  const std::vector<Dmy> days = seriesdates();
  if (failed()) return;
  const int32_t first = startyear();
  // Each variable's grids made apart (on several threads) and written in
  // order; a variable's days go into its own cells of specialdbgval.
  struct Grid {
    std::string text;
    std::array<std::array<float, 32>, 13> dbgval{};  // [month][day]
  };
  const auto make = [&](int32_t item, Grid& g) {
    const int32_t v = item + 1;
    g.text.clear();
    line(g.text, outputheaderline(v));
    auto fill = [&](float x) {
      for (auto& m : g.dbgval) m.fill(x);
    };
    fill(notset);
    for (std::size_t k = 0; k < days.size(); ++k) {
      const Dmy& t = days[k];
      const int32_t j = s.OutStart + static_cast<int32_t>(k);
      const float x = ss::dayvalue(v, j);
      g.dbgval[static_cast<std::size_t>(t.month)][static_cast<std::size_t>(t.day)] = x;
      state.dbg(t.day, t.month, t.year - first + 1, v, iy) = x;
      if ((t.day == 31 && t.month == 12) || j == s.OutEnd) {
        for (int32_t m = 1; m <= 12; ++m) {
          monthhead.append(g.text, t.year, m);
          gridcells(g.text, v, g.dbgval[static_cast<std::size_t>(m)]);
          g.text += "\r\n";
        }
        fill(written);
      }
    }
  };
  const auto take = [&](int32_t, Grid& g) { return out.append(g.text) && out.flush(); };
  // The same threads serve every scenario year.
  if (!state.yeardumpworkers) state.yeardumpworkers = std::make_unique<ss::detail::Workers>(ss::threadcount() - 1);
  ss::detail::inorder<Grid>(*state.yeardumpworkers, variablecount(), make, take);
}

void closeyeardump() {
  state.yeardumpworkers.reset();
  if (!state.yeardump) return;
  state.yeardump->commit();
  state.yeardump.reset();
}

void writevariabledumps() {
  static const basin::ff::Format year("(I4)");
  static const basin::ff::Format date("(I4.4, '-', I2.2, '-', I2.2)");
  static const basin::ff::Format f83("(F8.3)");
  const auto& s = ss::state;
  const std::vector<Dmy> days = seriesdates();
  if (failed()) return;
  const int32_t first = startyear();
  const int32_t n = state.dbgyears;
  const auto un = static_cast<std::size_t>(n);
  // Each file in runs of days, made apart (on several threads) and written
  // in order: the first run of a variable opens its file, the last commits it.
  const auto total = static_cast<int32_t>(days.size());
  constexpr int32_t run = 32;
  const int32_t runs = std::max<int32_t>(1, (total + run - 1) / run);  // per variable
  struct Lines {
    std::string text;
    std::vector<float> values;  // [day of the run][scenario year]
  };
  const auto make = [&](int32_t item, Lines& piece) {
    const int32_t v = item / runs + 1;
    const int32_t k0 = (item % runs) * run;
    const int32_t k1 = std::min(total, k0 + run);
    piece.text.clear();
    piece.values.resize(static_cast<std::size_t>(run) * un);
    // Each scenario year's days lie together in specialdbgval.
    for (int32_t iy = 1; iy <= n; ++iy) {
      for (int32_t k = k0; k < k1; ++k) {
        const Dmy& t = days[static_cast<std::size_t>(k)];
        piece.values[static_cast<std::size_t>(k - k0) * un + static_cast<std::size_t>(iy - 1)] =
            state.dbg(t.day, t.month, t.year - first + 1, v, iy);
      }
    }
    for (int32_t k = k0; k < k1; ++k) {
      const Dmy& t = days[static_cast<std::size_t>(k)];
      date.append(piece.text, t.year, t.month, t.day);
      const float* row = piece.values.data() + static_cast<std::size_t>(k - k0) * un;
      f83.append_each(piece.text, std::span<const float>(row, un), shown, "    ----");
      piece.text += "\r\n";
    }
  };
  std::unique_ptr<ss::detail::OutputFile> file;
  const auto take = [&](int32_t item, Lines& piece) {
    const int32_t v = item / runs + 1;
    if (item % runs == 0) {
      const std::string path =
          ss::detail::lakefile("Debug_" + std::string(debugfilename[static_cast<std::size_t>(v)]) + ".txt");
      say("Creating file " + path);
      file = std::make_unique<ss::detail::OutputFile>();
      if (!file->create(path)) return false;
      std::string& text = file->buffer();
      // The title in millimetres also in CMS mode.
      std::string title(ss::headerlines[static_cast<std::size_t>(v)]);
      title.resize(45, ' ');
      line(text, " " + title + ": Data used to compute the average values in the real output file");
      line(text, datesline());
      text += "YYYY-MM-DD";
      for (int32_t iy = 1; iy <= n; ++iy) {
        text += "    ";
        year.append(text, s.otlkyr[static_cast<std::size_t>(iy - 1)]);
      }
      text += "\r\n";
    }
    if (!file->append(piece.text) || !file->flush()) return false;
    return item % runs != runs - 1 || file->commit();
  };
  ss::detail::inorder<Lines>(variablecount() * runs, ss::threadcount(), make, take);
}

}  // namespace brevik_main
