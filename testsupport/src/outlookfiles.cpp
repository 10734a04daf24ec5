/*
 * Writes the files of an outlook run for tests. These are the binary scenario-year files (DLYTBL
 * with a header, ESTOTL, STOOTL, NBSOTL), lake-level forecast text, outlook weights, and a whole
 * lake tree. The tree holds FORECAST.CFG, basin headers, SIMULATE, areas, history data files and
 * one set of year files per scenario year. An OutlookLakeSpec supplies the dates and value
 * functions, and complete fills any unset function from defaultoutlooklake before anything is
 * written. Dates are worked as day numbers, with the forecast spanning outlookfirst to
 * outlooklast.
 */
#include "testsupport/outlookfiles.h"

#include <stdexcept>

#include "basin/datafiles.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "testsupport/datafiles.h"
#include "testsupport/tempdir.h"
#include "testsupport/dates.h"

namespace testsupport {

namespace yf = basin::yearfiles;
namespace fs = std::filesystem;

namespace {


// Encodes each record into its own Rec::length-byte slot, back to back, with no header.
template <class Rec>
std::string recordbytes(std::span<const Rec> days) {
  std::string bytes(days.size() * Rec::length, '\0');
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < days.size(); ++i) days[i].encode(p + i * Rec::length);
  return bytes;
}

}  // namespace

// ---- Scenario-year files -----------------------------------------------------

std::string dlytblbytes(int32_t first, int32_t last, std::span<const yf::DlytblRecord> days) {
  // The header holds the first and last day numbers and comes before the records.
  std::string bytes(yf::DlytblHeader::length, '\0');
  yf::DlytblHeader{first, last}.encode(reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes + recordbytes(days);
}

void writedlytbl(const fs::path& p, int32_t first, int32_t last,
                 std::span<const yf::DlytblRecord> days) {
  writefile(p, dlytblbytes(first, last, days));
}

std::string estotlbytes(std::span<const yf::EstotlRecord> days) { return recordbytes(days); }
void writeestotl(const fs::path& p, std::span<const yf::EstotlRecord> days) {
  writefile(p, estotlbytes(days));
}

std::string stootlbytes(std::span<const yf::StootlRecord> days) { return recordbytes(days); }
void writestootl(const fs::path& p, std::span<const yf::StootlRecord> days) {
  writefile(p, stootlbytes(days));
}

void writenbsotl(const fs::path& p, std::span<const float> days) {
  std::string bytes(days.size() * yf::nbsotllength, '\0');
  for (std::size_t i = 0; i < days.size(); ++i) {
    // Each float sits at the start of an nbsotllength-byte slot, and any rest of the slot stays
    // zero.
    basin::putle<float>(bytes.data(), i * yf::nbsotllength, days[i]);
  }
  writefile(p, bytes);
}

// Narrows the calendar date of a day number to 16-bit fields.
yf::Date yeardate(int32_t seq) {
  const Dmy t = dmyof(seq);
  return {static_cast<int16_t>(t.day), static_cast<int16_t>(t.month), static_cast<int16_t>(t.year)};
}

// ---- Lake-level files -----------------------------------------------------------

std::vector<std::string> lftlines(int32_t first, int32_t last, std::span<const LftDay> days) {
  // The start and end lines give year, month, day in that order after a 5-character label.
  static const basin::ff::Format date("(A5, I5, 2I3)");
  static const basin::ff::Format day("(F8.2, 3F9.0)");
  std::vector<std::string> lines{"Lake level forecast", "Daily levels and flows"};
  const Dmy a = dmyof(first);
  const Dmy b = dmyof(last);
  lines.push_back(date.write("Start", a.year, a.month, a.day));
  lines.push_back(date.write("End  ", b.year, b.month, b.day));
  lines.push_back("   Level   Inflow  Outflow   Supply");
  for (const LftDay& d : days) lines.push_back(day.write(d.level, d.inflow, d.outflow, d.fourth));
  return lines;
}

void writelftfile(const fs::path& p, int32_t first, int32_t last, std::span<const LftDay> days) {
  writefile(p, crlf(lftlines(first, last, days)));
}

// ---- Outlook weights ----------------------------------------------------------------

std::vector<std::string> otlkwgtslines(std::span<const OutlookWeight> weights,
                                       std::string_view title) {
  // Writes one line per weight: the year in I6 and the weight with six decimals.
  static const basin::ff::Format line("(I6, F10.6)");
  std::vector<std::string> lines{std::string(title), "  Year    Weight"};
  for (const OutlookWeight& w : weights) lines.push_back(line.write(w.year, w.weight));
  return lines;
}

void writeotlkwgts(const fs::path& p, std::span<const OutlookWeight> weights,
                   std::string_view title) {
  writefile(p, crlf(otlkwgtslines(weights, title)));
}

// ---- A lake tree for an outlook run ------------------------------------------------

OutlookLakeSpec defaultoutlooklake() {
  OutlookLakeSpec s;
  // Column c is (c+1)*100 plus the last digit of the day number, so column 2 on day 12345 gives
  // 305.
  s.sumvalue = [](int32_t seq, int c) { return static_cast<int16_t>((c + 1) * 100 + seq % 10); };
  s.metvalue = [](int32_t sub, int32_t seq, int c) {
    switch (c) {
      // For sub 2 on day 10, the columns give -200+20+3 = -177, 800+20+0 = 820 and 100+10+50 =
      // 160.
      case 0: return static_cast<int16_t>(-200 + sub * 10 + seq % 7);
      case 1: return static_cast<int16_t>(800 + sub * 10 + seq % 5);
      default: return static_cast<int16_t>(100 + sub * 5 + (seq % 3) * 50);
    }
  };
  s.evapvalue = [](int32_t seq, int c) {
    switch (c) {
      case 5: return 0.5f;                               // cloud cover (fraction)
      case 13: return seq % 2 == 0 ? 0.0f : 0.25f;        // ice cover (fraction)
      case 15: return 2.5e18f;                            // heat storage (cal)
      // Columns other than 5, 13 and 15 are c + 1 plus a quarter step for each unit of seq % 7.
      default: return static_cast<float>(c + 1) + 0.25f * static_cast<float>(seq % 7);
    }
  };
  s.lfthistory = [](int32_t seq) {
    return LftDay{183.0f + 0.25f * static_cast<float>(seq % 4), 5000.0f + static_cast<float>(seq % 100),
                  5100.0f, 12300.0f + 100.0f * static_cast<float>(seq % 50)};
  };
  s.dlytbl = [](int32_t year, int32_t d) {
    yf::DlytblRecord r;
    r.mintemp = -2.0f + static_cast<float>(d % 5);
    r.maxtemp = 8.0f + static_cast<float>(d % 5);
    r.runoff = static_cast<float>(year % 100) + 0.25f * static_cast<float>(d % 4);
    r.precip = 2.0f + 0.5f * static_cast<float>(d % 3);
    r.evap = 1.0f + 0.25f * static_cast<float>(year % 4);
    // nbs is derived from the other fields: year 2001 with d 3 gives runoff 1.75, precip 2.0 and
    // evap 1.25, so nbs is 2.5.
    r.nbs = r.runoff + r.precip - r.evap;
    return r;
  };
  s.estotl = [](int32_t year, int32_t d) {
    std::array<float, 16> v{};
    for (int c = 0; c < 16; ++c) {
      v[static_cast<std::size_t>(c)] =
          static_cast<float>(year % 100) + static_cast<float>(c) + 0.0625f * static_cast<float>(d % 16);
    }
    v[5] = 0.25f;                        // cloud cover (fraction)
    v[13] = d % 3 == 0 ? 0.0f : 0.5f;    // ice cover (fraction)
    v[15] = 3.0e18f + static_cast<float>(year % 100) * 1.0e16f;  // heat storage (cal)
    return v;
  };
  s.stootl = [](int32_t year, int32_t d) {
    yf::StootlRecord r;
    r.soil = 10.0f + static_cast<float>(year % 100) * 0.5f;
    r.groundwater = 20.0f + 0.25f * static_cast<float>(d % 8);
    r.surface = 0.5f;
    r.snow = static_cast<float>(d % 2);
    // The total is the sum of the four stores, so the record adds up.
    r.total = r.soil + r.groundwater + r.surface + r.snow;
    return r;
  };
  s.lftyear = [](int32_t year, int32_t d) {
    return LftDay{183.0f + 0.25f * static_cast<float>((year + d) % 4), 4000.0f + static_cast<float>(year % 100),
                  4100.0f + static_cast<float>(d % 10), 10000.0f + 100.0f * static_cast<float>(d % 20)};
  };
  return s;
}

int32_t outlookfirst(const OutlookLakeSpec& spec) {
  return seq(spec.fcststart.day, spec.fcststart.month, spec.fcststart.year);
}

int32_t outlooklast(const OutlookLakeSpec& spec) {
  // Counts fcstmonths months from the start month, plus one when the start is not the 1st. A start
  // of 15 Mar with 3 months gives m = 6, while 1 Mar gives m = 5.
  int32_t m = spec.fcststart.month + spec.fcstmonths - 1 + (spec.fcststart.day != 1 ? 1 : 0);
  int32_t y = spec.fcststart.year;
  // Months past December roll into the next year, so November with 4 months gives m = 2 of the
  // following year.
  while (m > 12) {
    m -= 12;
    ++y;
  }
  // Starts from the 28th, a day every month has, before vorneutil::adjusttoendofmonth sets end.
  int32_t end = seq(28, m, y);
  vorneutil::adjusttoendofmonth(end);
  return end;
}

namespace {

int32_t lakenumber(const std::string& lake) {
  for (int32_t k = 1; k <= 8; ++k) {
    // Returns the index in 1..8 where lakename3 matches; any other name throws.
    if (fcstutil::lakename3[static_cast<std::size_t>(k)] == lake) return k;
  }
  throw std::invalid_argument("outlook lake must be one of lakes 1..8: " + lake);
}

std::string tag(int32_t year) {
  static const basin::ff::Format i4("(I4)");
  // Year tags are I4 text, so year 1960 names files like DLYTBL1960.INT.
  return i4.write(year);
}

// Fills the empty functions of a spec with the defaults.
OutlookLakeSpec complete(const OutlookLakeSpec& spec) {
  // Copies the spec and fills only the unset functions, so a test can override any subset of them.
  OutlookLakeSpec s = spec;
  const OutlookLakeSpec d = defaultoutlooklake();
  if (!s.sumvalue) s.sumvalue = d.sumvalue;
  if (!s.metvalue) s.metvalue = d.metvalue;
  if (!s.evapvalue) s.evapvalue = d.evapvalue;
  if (!s.lfthistory) s.lfthistory = d.lfthistory;
  if (!s.dlytbl) s.dlytbl = d.dlytbl;
  if (!s.estotl) s.estotl = d.estotl;
  if (!s.stootl) s.stootl = d.stootl;
  if (!s.lftyear) s.lftyear = d.lftyear;
  return s;
}

void writeyear(const fs::path& dir, const OutlookLakeSpec& s, int32_t year) {
  const int32_t f0 = outlookfirst(s);
  const int32_t f1 = outlooklast(s);
  // Every scenario year covers the same forecast days f0..f1. The value functions get the day
  // index d from 1, not a date; ESTOTL and STOOTL records also carry the calendar date.
  const int32_t nd = f1 - f0 + 1;
  std::vector<yf::DlytblRecord> dly;
  std::vector<yf::EstotlRecord> est;
  std::vector<yf::StootlRecord> sto;
  std::vector<float> nbs;
  std::vector<LftDay> lft;
  for (int32_t d = 1; d <= nd; ++d) {
    const yf::Date date = yeardate(f0 + d - 1);
    dly.push_back(s.dlytbl(year, d));
    // NBSOTL holds the DLYTBL nbs divided by ten.
    nbs.push_back(dly.back().nbs / 10.0f);
    yf::EstotlRecord e;
    e.date = date;
    e.values = s.estotl(year, d);
    est.push_back(e);
    yf::StootlRecord r = s.stootl(year, d);
    r.date = date;
    sto.push_back(r);
    // Per-year level files are made only when levelfiles is set.
    if (s.levelfiles) lft.push_back(s.lftyear(year, d));
  }
  const std::string t = tag(year);
  writedlytbl(dir / ("DLYTBL" + t + ".INT"), f0, f1, dly);
  writeestotl(dir / ("ESTOTL" + t + ".INT"), est);
  writestootl(dir / ("STOOTL" + t + ".INT"), sto);
  writenbsotl(dir / ("NBSOTL" + t + ".INT"), nbs);
  if (s.levelfiles) writelftfile(dir / fcstutil::lftyearfile(s.lake, t), f0, f1, lft);
}

}  // namespace

void writeoutlookyear(const fs::path& lakedir, const OutlookLakeSpec& spec, int32_t year) {
  writeyear(lakedir, complete(spec), year);
}

void writeoutlooklake(const fs::path& top, const OutlookLakeSpec& spec) {
  namespace df = basin::datafiles;
  const OutlookLakeSpec s = complete(spec);
  // A lake name outside lakename3's eight entries throws before any file is written.
  const int32_t lake = lakenumber(s.lake);
  const int32_t nsub = fcstutil::numsubbasins[static_cast<std::size_t>(lake)];
  const fs::path dir = top / s.lake;
  fs::create_directories(dir);
  // FORECAST.CFG at top points only this lake's number at its directory, written with a trailing
  // slash.
  writeforecastcfg(top / "FORECAST.CFG", std::map<int32_t, std::string>{{lake, dir.string() + "/"}});

  const int32_t f0 = outlookfirst(s);
  const int32_t f1 = outlooklast(s);
  const Dmy start = s.fcststart;
  const Dmy end = dmyof(f1);

  BasinHeader h;
  h.lakename = s.lake;
  h.numsubbasins = nsub;
  h.precipoption = s.precipoption;
  // The provisional period, newmet and newlump all end the day before the forecast start, and
  // plotting starts on 1 January of the start year.
  h.provend = dmyof(f0 - 1);
  h.fcststart = start;
  h.fcstend = end;
  h.plotstart = Dmy{1, 1, start.year};
  h.newmet = h.provend;
  h.newlump = h.provend;
  h.lumpdate = start;
  writebsnnm(dir / "BSNNM", h);
  writeebsnnm(dir / "EBSNNM", h);

  Simulate sim;
  sim.lakename = s.lake;
  sim.fcststart = start;
  sim.phsday = start.day;
  sim.phsmonth = start.month;
  sim.fcstdate = dmyof(f0 - 1);
  // Unlike in fcstlake, the forecast length in months is set here from the spec.
  sim.fcstlength = s.fcstmonths;
  sim.years = s.years;
  writesimulate(dir / "SIMULATE", sim);

  // Each subbasin gets an area of 2.0e9, and one more entry at the end holds the lake's
  // digitlakearea.
  std::vector<float> areas(static_cast<std::size_t>(nsub), 2.0e9f);
  areas.push_back(fcstutil::digitlakearea[static_cast<std::size_t>(lake)]);
  writeareafile(dir / ("AREA." + s.lake), areas);

  std::vector<OutlookWeight> weights;
  for (std::size_t i = 0; i < s.years.size(); ++i) {
    // A year with no weight given defaults to 1.
    weights.push_back({s.years[i], i < s.weights.size() ? s.weights[i] : 1.0f});
  }
  writeotlkwgts(dir / ("OTLKWGTS." + s.lake), weights);
  // The same weights go to OTLKWGTS.<lake> and to OTLKWGTS.MXD.
  writeotlkwgts(dir / "OTLKWGTS.MXD", weights);

  // History: the long-term files up to the end of the year before the
  // forecast start's year, the provisional ones from then on.
  const int32_t hfirst = s.histfirst != 0 ? s.histfirst : seq(1, 1, start.year - 1);
  const int32_t split = seq(1, 1, start.year);
  const int32_t hlast = f0 - 1;
  // days gives 0 for an empty range, for example days(10, 9), so a history starting at the
  // forecast start writes empty series.
  const auto days = [](int32_t a, int32_t b) { return std::max(0, b - a + 1); };

  writeintfile(dir / (s.lake + "ALL.SUM"), df::Kind::sum, hfirst,
               rawseries(days(hfirst, hlast), 6, [&](int32_t d, int c) { return s.sumvalue(hfirst + d, c); }));
  for (int32_t sub = 0; sub <= nsub; ++sub) {
    // Stems run from subbasin 0 to nsub, zero-padded to two digits, so nsub + 1 files of each kind
    // are made.
    const std::string stem = s.lake + (sub < 10 ? "0" : "") + std::to_string(sub);
    // CLM stops at 31 December of the year before the start year, and PRV picks up on 1 January of
    // the start year, both clipped to hfirst..hlast. A start of 15 Mar 2024 with the default
    // history gives CLM for 2023 and PRV from 1 Jan to 14 Mar 2024.
    const int32_t clmlast = std::min(hlast, split - 1);
    writeintfile(dir / (stem + ".CLM"), df::Kind::nnclm, hfirst,
                 rawseries(days(hfirst, clmlast), 3,
                           [&](int32_t d, int c) { return s.metvalue(sub, hfirst + d, c); }));
    const int32_t pfirst = std::max(hfirst, split);
    writeintfile(dir / (stem + ".PRV"), df::Kind::nnprv, pfirst,
                 rawseries(days(pfirst, hlast), 3,
                           [&](int32_t d, int c) { return s.metvalue(sub, pfirst + d, c); }));
  }
  // Evaporation splits at the same day: ZSEVAP before the start year, ZSEVAPPR from its first day.
  const int32_t elast = std::min(hlast, split - 1);
  writeevapfile(dir / ("ZSEVAP." + s.lake), hfirst,
                realseries(days(hfirst, elast), 16, [&](int32_t d, int c) { return s.evapvalue(hfirst + d, c); }));
  const int32_t pfirst = std::max(hfirst, split);
  writeevapfile(dir / ("ZSEVAPPR." + s.lake), pfirst,
                realseries(days(pfirst, hlast), 16, [&](int32_t d, int c) { return s.evapvalue(pfirst + d, c); }));

  if (s.levelfiles) {
    std::vector<LftDay> lft;
    // The level history has one entry per day from hfirst to hlast.
    for (int32_t q = hfirst; q <= hlast; ++q) lft.push_back(s.lfthistory(q));
    writelftfile(dir / fcstutil::lfthistoryfile(s.lake), hfirst, hlast, lft);
  }

  // Each scenario year gets its own set of DLYTBL, ESTOTL, STOOTL and NBSOTL files, plus a level
  // file when levelfiles is set.
  for (int32_t year : s.years) writeyear(dir, s, year);
}

}  // namespace testsupport
