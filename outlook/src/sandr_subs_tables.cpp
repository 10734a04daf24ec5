// Module sandr_subs: the outlook weights, the sort, the weighted quantiles
// and the outlook tables.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "outlook/sandr_subs.h"
#include "orderedwork.h"
#include "sandr_subs_internal.h"

namespace sandr_subs {

// ---- Weights ----------------------------------------------------------------------

namespace {

constexpr std::string_view weightstrace = "GetOtlkWghts...";

bool weightsfail() {
  errorprocess::state.errorlevel = 1;
  traceback(weightstrace);
  return false;
}

}  // namespace

bool getotlkwghts(std::string_view ext, int32_t& count) {
  static const basin::ff::Format line("(I6, F10.6)");
  auto& s = state;
  const Profile& prof = *s.profile;
  count = 0;
  s.otlkyr.assign(static_cast<std::size_t>(prof.maxweights), 0);
  s.otlkwght.assign(static_cast<std::size_t>(prof.maxweights), 0.0f);

  const std::string path = detail::lakefile("OTLKWGTS." + std::string(ext));
  const int32_t unit = detail::openlakefile(path, 0, "SANDOR: ");
  if (unit < 0) return weightsfail();
  basin::File* f = vorneutil::unitfile(unit);

  std::string text;
  if (f->readline(text) != basin::ReadStatus::ok) {
    report("SANDOR: Error reading file " + path);
    return weightsfail();
  }
  if (prof.checkweights && text.substr(0, 99).find("Maximum)") != std::string::npos) {
    for (const std::string& m :
         {std::string("     Error!!! When the outlook weights file,"), "     " + path,
          std::string("     was created, the program was unable to find a minimum"),
          std::string("     solution to the problem.  It indicated this in the"),
          std::string("     header of the file by putting MAXIMUM at the end of the first line."),
          std::string("     The weights in the file are not valid."),
          std::string("     Please create a new OTLKWGTS.* file and rerun the forecast.")}) {
      errorprocess::setmessage(m);
      errorprocess::passmsg();
    }
    vorneutil::closefile(unit);
    return weightsfail();
  }
  if (f->readline(text) != basin::ReadStatus::ok) {
    report("SANDOR: Error reading file " + path);
    return weightsfail();
  }

  double sum = 0.0;
  while (f->readline(text) == basin::ReadStatus::ok) {
    int32_t year = 0;
    float weight = 0.0f;
    if (!line.read(text, &year, &weight)) break;
    if (count >= prof.maxweights) break;
    if (year < 1000 || year > 2999) continue;
    if (prof.checkweights && !(weight >= 0.0f && std::isfinite(weight))) continue;
    if (!std::isfinite(weight)) {
      report("SANDOR: Weight that is not a number in " + path + " for " + std::to_string(year));
      vorneutil::closefile(unit);
      return weightsfail();
    }
    sum += weight;
    s.otlkyr[static_cast<std::size_t>(count)] = year;
    s.otlkwght[static_cast<std::size_t>(count)] = weight;
    ++count;
  }
  vorneutil::closefile(unit);
  if (failed()) return weightsfail();
  // Weights that add up to nothing give no distribution.
  if (!prof.checkweights && count > 0 && !(sum > 0.0)) {
    report("SANDOR: The weights in " + path + " do not add up to more than zero!");
    return weightsfail();
  }
  s.numweights = count;
  return true;
}

int32_t readweights() {
  auto& s = state;
  const std::string ext = s.levelmode ? "MXD" : s.bsn;
  int32_t count = 0;
  if (!getotlkwghts(ext, count)) {
    if (!failed()) report(detail::prefixed("Error while reading outlook weights!"));
    return -1;
  }
  if (failed()) return -1;
  const std::string simpath = detail::lakefile("SIMULATE");
  const std::string wpath = detail::lakefile("OTLKWGTS." + ext);
  if (count != s.numsimyears) {
    report(detail::prefixed("Number of years in " + simpath + " and " + wpath + " do not agree! (" +
                            std::to_string(s.numsimyears) + "vs " + std::to_string(count) + ")"));
    return -1;
  }
  if (count == 0) {
    report(detail::prefixed("No scenario years in " + wpath + "!"));
    return -1;
  }
  return count;
}

// ---- Sort and quantiles ----------------------------------------------------------------

namespace {

// The order of a float as a signed integer: key(x) < key(y) exactly when
// x < y, for every x and y that are not NaN; 0 and -0 share their key.
int32_t sortkey(float x) {
  int32_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const int32_t magnitude = bits & 0x7fffffff;
  return bits < 0 ? -magnitude : magnitude;
}

constexpr int32_t nanabove = 0x7f800000;  // magnitudes above: NaN
constexpr int32_t quicklimit = 128;       // values the quick sorts take

template <int width>
struct LanesOf;
template <>
struct LanesOf<4> {
  typedef int32_t type __attribute__((vector_size(16)));
};
template <>
struct LanesOf<8> {
  typedef int32_t type __attribute__((vector_size(32)));
};

enum class Sorted { done, ties, not_quick };

// Sorts a[0..n-1] with b when no two of the values are equal, or when they
// are in order already, and none is NaN: every sort then leaves the one
// ascending order, the one that the gapped insertion sort leaves. Each value's place is the number of values
// below it, counted for width values at a time without a branch. With ties
// (a and b untouched) those counts are left in below, the rank of each
// value: equal values share theirs. not_quick, with nothing done, when a
// value is NaN or n is above quicklimit.
template <int width>
[[gnu::always_inline]] inline Sorted sortdistinctby(std::span<float> a, std::span<int32_t> b, int32_t n,
                                                    int32_t* below) {
  using Lanes = typename LanesOf<width>::type;
  if (n > quicklimit) return Sorted::not_quick;
  alignas(32) int32_t key[quicklimit];
  int32_t nan = 0;
  for (int32_t i = 0; i < n; ++i) {
    key[i] = sortkey(a[static_cast<std::size_t>(i)]);
    nan |= static_cast<int32_t>((key[i] < 0 ? -key[i] : key[i]) > nanabove);
  }
  if (nan != 0) return Sorted::not_quick;
  // Values in order already (all equal, for one) are left where they are:
  // no pass finds one larger than the one g places after it.
  int32_t descents = 0;
  for (int32_t i = 1; i < n; ++i) descents |= static_cast<int32_t>(key[i - 1] > key[i]);
  if (descents == 0) return Sorted::done;
  // Below each value, 4 * width values at a time: every key compared with
  // theirs in turn. (Padding lanes, whose counts go unused, up to a whole
  // group.)
  constexpr int32_t group = 4 * width;
  static_assert(quicklimit % group == 0);
  const int32_t padded = (n + group - 1) / group * group;
  for (int32_t i = n; i < padded; ++i) key[i] = INT32_MAX;
  for (int32_t ig = 0; ig < padded; ig += group) {
    Lanes k0, k1, k2, k3;
    std::memcpy(&k0, key + ig, sizeof k0);
    std::memcpy(&k1, key + ig + width, sizeof k1);
    std::memcpy(&k2, key + ig + 2 * width, sizeof k2);
    std::memcpy(&k3, key + ig + 3 * width, sizeof k3);
    Lanes c0{}, c1{}, c2{}, c3{};
    for (int32_t j = 0; j < n; ++j) {
      const Lanes kj = Lanes{} + key[j];
      c0 -= kj < k0;  // -1 where below
      c1 -= kj < k1;
      c2 -= kj < k2;
      c3 -= kj < k3;
    }
    std::memcpy(below + ig, &c0, sizeof c0);
    std::memcpy(below + ig + width, &c1, sizeof c1);
    std::memcpy(below + ig + 2 * width, &c2, sizeof c2);
    std::memcpy(below + ig + 3 * width, &c3, sizeof c3);
  }
  std::array<float, quicklimit> sa;
  std::array<int32_t, quicklimit> sb;
  std::array<uint8_t, quicklimit> taken{};
  for (int32_t i = 0; i < n; ++i) {
    const auto place = static_cast<std::size_t>(below[i]);
    // Equal values share a place.
    if (taken[place] != 0) return Sorted::ties;
    taken[place] = 1;
    sa[place] = a[static_cast<std::size_t>(i)];
    sb[place] = b[static_cast<std::size_t>(i)];
  }
  std::copy_n(sa.begin(), n, a.begin());
  std::copy_n(sb.begin(), n, b.begin());
  return Sorted::done;
}

// The gapped insertion sort of values with ties, from their ranks (below).
// The pass with gap g moves each element down past the larger ones g places
// before it, never past an equal one: it sorts every chain of places c,
// c + g, c + 2g, ... by value, equal values keeping their order, and nothing
// else. So the elements, taken by rank and equal ranks by place, go to the
// places of their chains in turn. They are taken so without a comparison:
// the elements of rank r take the r-th place on, as their ranks count the
// values below them.
[[gnu::always_inline]] inline void sortties(std::span<float> a, std::span<int32_t> b, int32_t n,
                                            const int32_t* below) {
  // item[p]: the index in a and b of the element now at place p.
  std::array<uint8_t, quicklimit> item;
  std::array<uint8_t, quicklimit> moved;
  std::array<uint8_t, quicklimit> byrank;  // places, by rank and place
  std::array<uint8_t, quicklimit> taken;   // per rank, then per chain
  for (int32_t p = 0; p < n; ++p) item[static_cast<std::size_t>(p)] = static_cast<uint8_t>(p);
  const auto un = static_cast<std::size_t>(n);
  for (int32_t g = n / 2; g > 0; g /= 2) {
    std::fill_n(taken.begin(), un, uint8_t{0});
    for (std::size_t p = 0; p < un; ++p) {
      const auto r = static_cast<std::size_t>(below[item[p]]);
      byrank[r + taken[r]++] = static_cast<uint8_t>(p);
    }
    if (g == 1) {
      // One chain: the elements in that order.
      for (std::size_t k = 0; k < un; ++k) moved[k] = item[byrank[k]];
    } else if (g == 2) {
      // Two chains, their counts kept apart from memory.
      std::size_t next[2] = {0, 1};
      for (std::size_t k = 0; k < un; ++k) {
        const std::size_t p = byrank[k];
        const std::size_t c = p & 1;
        moved[next[c]] = item[p];
        next[c] += 2;
      }
    } else {
      // p / g as (p * inverse) >> 16, exact for every place below 2^16 / g.
      const auto ug = static_cast<uint32_t>(g);
      const uint32_t inverse = (uint32_t{1} << 16) / ug + 1;
      std::fill_n(taken.begin(), static_cast<std::size_t>(g), uint8_t{0});
      for (std::size_t k = 0; k < un; ++k) {
        const uint32_t p = byrank[k];
        const uint32_t c = p - ug * ((p * inverse) >> 16);
        moved[c + ug * taken[c]++] = item[p];
      }
    }
    item = moved;
  }
  std::array<float, quicklimit> sa;
  std::array<int32_t, quicklimit> sb;
  for (std::size_t p = 0; p < un; ++p) {
    sa[p] = a[item[p]];
    sb[p] = b[item[p]];
  }
  std::copy_n(sa.begin(), n, a.begin());
  std::copy_n(sb.begin(), n, b.begin());
}

template <int width>
[[gnu::always_inline]] inline bool sortquickby(std::span<float> a, std::span<int32_t> b, int32_t n) {
  alignas(32) int32_t below[quicklimit];
  switch (sortdistinctby<width>(a, b, n, below)) {
    case Sorted::done: return true;
    case Sorted::ties: sortties(a, b, n, below); return true;
    case Sorted::not_quick: return false;
  }
  return false;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight at a time where the processor has AVX2.
[[gnu::target("avx2")]] bool sortquickwide(std::span<float> a, std::span<int32_t> b, int32_t n) {
  return sortquickby<8>(a, b, n);
}
const bool haswide = [] {
  __builtin_cpu_init();  // static initializers may run before the library's own
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// The sort of up to quicklimit values without NaN; false, nothing done, for
// any others.
bool sortquick(std::span<float> a, std::span<int32_t> b, int32_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (haswide) return sortquickwide(a, b, n);
#endif
  return sortquickby<4>(a, b, n);
}

}  // namespace

void sorttwo(std::span<float> a, std::span<int32_t> b, int32_t n) {
  if (n > 1 && sortquick(a, b, n)) return;
  // Each step moves the element at i + g down past the larger ones g apart,
  // as one exchange after the other would, but writes it once, in its last
  // place.
  float* const x = a.data();
  int32_t* const y = b.data();
  for (int32_t g = n / 2; g > 0; g /= 2) {
    for (int32_t i = 0; i < n - g; ++i) {
      const float t = x[i + g];
      if (!(x[i] > t)) continue;
      const int32_t u = y[i + g];
      int32_t j = i;
      do {
        x[j + g] = x[j];
        y[j + g] = y[j];
        j -= g;
      } while (j >= 0 && x[j] > t);
      x[j + g] = t;
      y[j + g] = u;
    }
  }
}

namespace {

// A year counts in the cumulative probabilities.
bool counts(float weight, float weightfloor) { return weightfloor <= 0.0f || weight >= weightfloor; }

}  // namespace

void cumulativeprobabilities(std::span<const float> w, int32_t n, float weightfloor,
                             std::span<float> c) {
  float sum = 0.0f;
  const float fn = static_cast<float>(n);
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    if (!counts(w[i], weightfloor)) {
      c[i] = 0.0f;
      continue;
    }
    sum = sum + w[i];
    c[i] = sum / fn;
  }
}

int32_t presentyears(std::span<const float> values, int32_t n, std::span<float> x,
                     std::span<int32_t> order) {
  int32_t k = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const float v = values[static_cast<std::size_t>(i - 1)];
    if (!(v > presentabove)) continue;
    x[static_cast<std::size_t>(k)] = v;
    order[static_cast<std::size_t>(k)] = i;
    ++k;
  }
  return k;
}

std::array<float, numquantiles> weightedquantiles(std::span<const float> x,
                                                  std::span<const float> w, int32_t n,
                                                  bool keepnegative, float weightfloor) {
  std::array<float, numquantiles> out{};
  if (n <= 0) {
    // No year has a value: neither has the outlook.
    out.fill(missingvalue);
    return out;
  }
  // The nodes of the interpolation, 1-based like the search below (on the
  // stack for the usual numbers of years): the values of the years that
  // count and their cumulative probabilities. A year below the weight floor
  // is no node: its probability adds nothing, and as a node with 0 in the
  // middle of the sorted values it would bend the curve back to 0.
  constexpr std::size_t onstack = 128;
  std::array<float, onstack> smallc{};
  std::array<float, onstack> smallx{};
  std::vector<float> largec;
  std::vector<float> largex;
  if (static_cast<std::size_t>(n) >= onstack) {
    largec.assign(static_cast<std::size_t>(n) + 1, 0.0f);
    largex.assign(static_cast<std::size_t>(n) + 1, 0.0f);
  }
  float* c = largec.empty() ? smallc.data() : largec.data();
  float* nx = largex.empty() ? smallx.data() : largex.data();
  int32_t k = 0;
  float sum = 0.0f;
  const float fn = static_cast<float>(n);
  for (int32_t i = 1; i <= n; ++i) {
    const float wi = w[static_cast<std::size_t>(i - 1)];
    if (!counts(wi, weightfloor)) continue;
    sum = sum + wi;
    ++k;
    c[k] = sum / fn;
    nx[k] = x[static_cast<std::size_t>(i - 1)];
  }
  auto X = [&](int32_t i) { return nx[i]; };
  auto C = [&](int32_t i) { return c[i]; };

  int32_t m = 1;
  for (std::size_t iq = 0; iq < qntlprcnt.size(); ++iq) {
    const float q = qntlprcnt[iq];
    float value;
    if (k == 0) {
      // No year counts: as when every probability lies above them all.
      value = x[static_cast<std::size_t>(n - 1)];
      if (!keepnegative && value < 0.0f) value = 0.0f;
      out[iq] = value;
      continue;
    }
    while (m <= k && q > C(m)) ++m;
    m = m - 1;
    if (m >= k) {
      // Above the last cumulative probability: the last node's value.
      value = X(k);
    } else if (m >= 1) {
      value = ((X(m + 1) - X(m)) / (C(m + 1) - C(m))) * (q - C(m)) + X(m);
    } else {
      // Not above the first: the line through the first node continued down,
      // or the only node's value.
      value = k == 1 ? X(1) : ((X(1) + X(1)) + q * ((X(2) - X(1)) / C(1))) - X(2);
      m = 1;
    }
    if (!keepnegative && value < 0.0f) value = 0.0f;
    out[iq] = value;
  }
  return out;
}

// ---- Outlook tables --------------------------------------------------------------------

std::string_view tablename(int32_t interval) {
  switch (interval) {
    case annual: return "OTLKYEAR";
    case monthly: return "OTLKMNTH";
    case qtrmonthly: return "OTLKQMON";
    case weekly: return "OTLKWKLY";
    case daily: return "OTLKDALY";
    case octnovdec: return "OTLK_OND";
    default: return "";
  }
}

std::string periodlabel(int32_t interval, int32_t seq) {
  static const basin::ff::Format year("(I4)");
  static const basin::ff::Format month("(I4, A1, I2)");
  static const basin::ff::Format qtr("(I4, A1, I2, A1, I2)");
  const basin::calendar::Dmy t = vorneutil::sequencedate(seq);
  switch (interval) {
    case annual:
    case octnovdec: return year.write(t.year);
    case monthly: return month.write(t.year, '/', t.month);
    case qtrmonthly: return qtr.write(t.year, '/', t.month, '-', vorneutil::qtrmonnumber(t.day, t.month, t.year));
    default: return qtr.write(t.year, '/', t.month, '/', t.day);
  }
}

namespace detail {

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;

bool OutputFile::create(std::string path, bool tell, basin::paths::KeptListings* kept) {
  path_ = std::move(path);
  const std::filesystem::path target = kept ? basin::paths::resolve(path_, *kept) : basin::paths::resolve(path_);
  // A directory standing under the name can never become the file; a
  // symbolic link there is not the file either, nor is it replaced: the
  // output cannot be made.
  std::error_code ec;
  const std::filesystem::file_status there = std::filesystem::symlink_status(target, ec);
  if (!std::filesystem::is_directory(there) && !std::filesystem::is_symlink(there)) {
    // What a killed run of this file's writer left beside it goes first:
    // looked up in the kept listing when there is one, else by the writer.
    if (kept) basin::paths::removeleftovers(target, basin::paths::LeftoverOwners::ended, *kept);
    out_ = std::make_unique<basin::paths::Replacement>(
        target, std::filesystem::path(), basin::paths::Replacement::Leftover::remove, basin::paths::Atmost{},
        kept ? basin::paths::Sweep::caller : basin::paths::Sweep::writer);
  }
  if (!out_ || !out_->isopen()) {
    out_.reset();
    return tell && failopen();
  }
  buffer_.reserve(chunk + 1024);
  return true;
}

bool OutputFile::failopen() const {
  report(prefixed("Error opening file " + path_));
  return false;
}

bool OutputFile::writefailure() {
  out_.reset();
  report(prefixed("Error writing file " + path_));
  return false;
}

bool OutputFile::flush(bool force) {
  if (buffer_.size() < chunk && !force) return true;
  if (!out_) return false;
  const bool ok = out_->file().write(buffer_);
  buffer_.clear();
  return ok || writefailure();
}

bool OutputFile::append(std::string_view bytes) {
  constexpr std::size_t most = std::size_t{128} << 10;
  constexpr std::size_t large = std::size_t{32} << 10;
  if (buffer_.size() + bytes.size() > most && !buffer_.empty() && !flush(true)) return false;
  if (bytes.size() < large) {
    buffer_ += bytes;
    return true;
  }
  // A large piece goes to the file as it stands, after what was gathered.
  if (!buffer_.empty() && !flush(true)) return false;
  if (!out_) return false;
  return out_->file().write(bytes) || writefailure();
}

bool OutputFile::failwrite() {
  givenup_ = true;
  report(prefixed("Error writing file " + path_));
  return false;
}

bool OutputFile::writeat(int64_t offset, std::string_view bytes) {
  return out_ && out_->file().writeat(offset, bytes.data(), bytes.size());
}

bool OutputFile::close() {
  if (givenup_ || !flush(true)) return false;
  return out_->close() || writefailure();
}

bool OutputFile::replaceable() { return (out_ && out_->replaceable()) || writefailure(); }

bool OutputFile::commit() {
  if (givenup_ || !out_ || (out_->isopen() && !close())) return false;
  return out_->commit() || writefailure();
}

void line(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

}  // namespace detail

namespace {

using detail::line;

template <class T>
void record(std::string& out, T v) {
  char b[4];
  basin::putle<T>(b, 0, v);
  out.append(b, 4);
}

struct RowLabels {
  std::string_view tothdr, avehdr, endhdr;
};

RowLabels rowlabels(int32_t interval) {
  switch (interval) {
    case daily: return {"Daily", "Daily", "Daily"};
    case weekly: return {"Total", "Average", "End-of-Week"};
    case qtrmonthly: return {"Total", "Average", "End-of-QtrMonth"};
    case monthly: return {"Total", "Average", "End-of-Month"};
    case octnovdec: return {"Total", "Mean", "End-Of-Year"};
    default: return {"Total", "Average", "End-of-Year"};
  }
}

// Whether the forecast starts on the first day of an output period.
bool startsperiod(int32_t interval, int32_t seq) {
  const basin::calendar::Dmy t = vorneutil::sequencedate(seq);
  switch (interval) {
    case daily: return true;
    case qtrmonthly: return vorneutil::isfirstdayofqtrmon(t.day, t.month, t.year);
    case monthly: return t.day == 1;
    case annual: return t.day == 1 && t.month == 1;
    default: return false;
  }
}

}  // namespace

namespace detail {

namespace {

const basin::ff::Format& decimalsformat() {
  static const basin::ff::Format f("(9F8.2)");
  return f;
}
const basin::ff::Format& wholeformat() {
  static const basin::ff::Format f("(9F8.0)");
  return f;
}

}  // namespace

bool OutlookTables::open() {
  static const basin::ff::Format title("('Forecast quantiles of ', A, ' hydrology variables for ', A)");
  static const basin::ff::Format start("('Outlooks start on ', A3, I3, ',', I5)");
  static const basin::ff::Format percents("(A, 9(5X, I2, '%'))");
  static const basin::ff::Format cdfhead("('Bsn = ', A3, '   TimeInterval=', A)");
  static constexpr std::array<std::string_view, 7> timestepstring{
      "", "daily", "weekly", "quarter-monthly", "monthly", "annual", "OctNovDec"};
  static constexpr std::array<std::string_view, 7> labelheads{
      "", "YYYY/MM/DD", "YYYY/MM/DD", "YYYY/MM-QQ", "YYYY/MM", "YYYY", "YYYY"};
  const auto& s = state;
  interval_ = s.interval;
  ond_ = interval_ == octnovdec;
  n_ = s.numweights;
  periods_ = s.numperiods;
  nvars_ = s.levelmode ? numvars : numvarsplain;
  const std::string ext = s.levelmode ? ".MXD" : ".PRN";
  const std::string base = lakefile(tablename(interval_));

  if (!prn.create(base + ext)) return false;
  std::string& text = prn.buffer();
  const basin::calendar::Dmy t = vorneutil::sequencedate(s.FcStrt);
  if (failed()) return false;
  line(text, title.write(timestepstring[static_cast<std::size_t>(interval_)],
                         fcstutil::fulllakename(s.lakenumber)));
  line(text, start.write(fcstutil::monthname3[static_cast<std::size_t>(t.month)], t.day, t.year));
  if (interval_ == weekly) {
    line(text, " Weeks begin on the date shown ");
  } else if (!ond_) {
    line(text, startsperiod(interval_, s.FcStrt)
                   ? "  "
                   : "Actual or modeled data used for days prior to outlook start.");
  }
  std::array<int32_t, numquantiles> pct{};
  for (std::size_t i = 0; i < pct.size(); ++i) {
    pct[i] = static_cast<int32_t>(100.0f * qntlprcnt[i] + 0.5f);
  }
  line(text, percents.write(labelheads[static_cast<std::size_t>(interval_)], pct[0], pct[1], pct[2],
                            pct[3], pct[4], pct[5], pct[6], pct[7], pct[8]));

  if (!bin.create(base + ".INT")) return false;
  std::string& block = bin.buffer();
  record<int32_t>(block, nvars_);
  record<int32_t>(block, periods_);
  record<int32_t>(block, n_);

  // The distribution table of the October-December outlooks.
  if (ond_) {
    if (!cdf.create(lakefile("CDF_OND" + ext))) return false;
    line(cdf.buffer(), cdfhead.write(s.bsn, "Oct-Dec"));
  }

  // Period labels are the same for every variable.
  labels_.clear();
  labels_.reserve(static_cast<std::size_t>(periods_));
  for (int32_t p = 1, seq = s.OutStart; p <= periods_; ++p) {
    labels_.push_back(periodlabel(interval_, seq));
    seq = nextperiodstart(interval_, seq);
    if (failed()) return false;
  }
  return true;
}

std::string OutlookTables::label(int32_t v) const {
  const auto& s = state;
  const RowLabels heads = rowlabels(interval_);
  const bool cms = s.docms && v <= 4;
  const int32_t type = s.profile->outputtype[static_cast<std::size_t>(v)];
  const std::string_view head = cms ? heads.avehdr
                                : type == 1 ? heads.tothdr
                                : type == 2 ? heads.avehdr
                                            : heads.endhdr;
  std::string text(head);
  text += ' ';
  text += cms ? cmshdrlines[static_cast<std::size_t>(v)] : headerlines[static_cast<std::size_t>(v)];
  return text;
}

void OutlookTables::make(int32_t v, int32_t first, int32_t k, const float* data, std::size_t stride,
                         Run& run) const {
  static const basin::ff::Format cdfrow("(I5, F7.3, F8.2, F8.5)");
  const auto& s = state;
  const int32_t n = n_;
  const auto un = static_cast<std::size_t>(n);
  const float* const weight = s.otlkwght.data();
  const int32_t* const yearof = s.otlkyr.data();
  const float weightfloor = s.profile->weightfloor;
  run.text.clear();
  run.block.clear();
  run.cdf.clear();
  run.column.resize(un);
  run.x.resize(un);
  run.w.resize(un);
  run.c.resize(ond_ ? un : 0);
  run.order.resize(un);
  run.absent.resize(un);
  const basin::ff::Format& values = v > 26 || (s.docms && v <= 4) ? wholeformat() : decimalsformat();
  std::vector<float>& column = run.column;
  std::vector<float>& x = run.x;
  std::vector<float>& w = run.w;
  std::vector<int32_t>& order = run.order;
  std::string& bytes = run.block;
  bytes.resize(8 * un * static_cast<std::size_t>(std::max(k, 0)));
  for (int32_t col = 0; col < k; ++col) {
    const int32_t p = first + col;
    for (std::size_t i = 0; i < un; ++i) column[i] = data[i * stride + static_cast<std::size_t>(col)];
    auto year = [&](int32_t i) { return column[static_cast<std::size_t>(i - 1)]; };
    const int32_t np = presentyears(column, n, x, order);
    int32_t nm = 0;
    for (int32_t i = 1; i <= n; ++i) {
      if (!(year(i) > presentabove)) run.absent[static_cast<std::size_t>(nm++)] = i;
    }
    sorttwo(x, order, np);
    for (int32_t i = 0; i < np; ++i) {
      w[static_cast<std::size_t>(i)] = weight[static_cast<std::size_t>(order[static_cast<std::size_t>(i)] - 1)];
    }
    // The block holds every year: those without a value first (in file
    // order, so the values still ascend), then the sorted ones.
    const std::size_t at = 8 * un * static_cast<std::size_t>(col);
    for (std::size_t j = 0; j < static_cast<std::size_t>(nm); ++j) {
      const int32_t i = run.absent[j];
      basin::putle<float>(bytes.data(), at + 4 * j, year(i));
      basin::putle<float>(bytes.data(), at + 4 * (un + j), weight[static_cast<std::size_t>(i - 1)]);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(np); ++i) {
      const std::size_t r = static_cast<std::size_t>(nm) + i;
      basin::putle<float>(bytes.data(), at + 4 * r, x[i]);
      basin::putle<float>(bytes.data(), at + 4 * (un + r), w[i]);
    }
    std::array<float, numquantiles> q =
        weightedquantiles(x, w, np, allowneg[static_cast<std::size_t>(v)] == 1, weightfloor);
    if (v == 29 && np > 0) {
      for (float& qi : q) qi = qi * 100.0f;
    }
    run.text += labels_[static_cast<std::size_t>(p - 1)];
    values.append(run.text, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8]);
    run.text += "\r\n";
    if (ond_) {
      // The years with a value and a weight, by value, with their
      // cumulative probabilities (0 for a year that does not count).
      std::string& out = run.cdf;
      cumulativeprobabilities(w, np, weightfloor, run.c);
      line(out, "OctNovDec");
      line(out, " Year Weight   Value     CDF");
      for (std::size_t i = 0; i < static_cast<std::size_t>(np); ++i) {
        if (!(w[i] > 0.0f)) continue;
        cdfrow.append(out, yearof[static_cast<std::size_t>(order[i] - 1)], w[i], x[i], run.c[i]);
        out += "\r\n";
      }
    }
  }
}

bool OutlookTables::finish() {
  // The tables take the places of the old ones only when all are written.
  if (!prn.close() || !bin.close() || (ond_ && !cdf.close())) return false;
  // None is put in place while one of them may not be.
  if (!prn.replaceable() || !bin.replaceable() || (ond_ && !cdf.replaceable())) return false;
  return prn.commit() && bin.commit() && (!ond_ || cdf.commit());
}

}  // namespace detail

void writeoutlooks() {
  const auto& s = state;
  detail::OutlookTables tables;
  if (!tables.open()) return;
  const int32_t n = s.numweights;
  const int32_t periods = s.numperiods;
  const int32_t nvars = tables.variables();
  const bool ond = s.interval == octnovdec;

  // Each variable's periods in runs that are computed apart, on several
  // threads, and written in order on this one (one writer: several threads
  // writing into one file wait for each other in the system). A run's block
  // of the binary file stays near 128 KiB: made in a few hundred
  // microseconds, far more than handing it from thread to thread costs.
  const int32_t run = std::clamp<int32_t>(131072 / std::max<int32_t>(8 * n, 1), 16, 1024);
  const int32_t runs = (periods + run - 1) / run;  // per variable
  // Year i's values of a run lie together: the lines of a few periods serve
  // the run's periods one after the other.
  const std::size_t stride = static_cast<std::size_t>(numvars) * static_cast<std::size_t>(periods);
  const auto make = [&](int32_t item, detail::OutlookTables::Run& piece) {
    const int32_t v = item / runs + 1;
    const int32_t first = (item % runs) * run + 1;
    const int32_t k = std::min(run, periods - first + 1);
    tables.make(v, first, k, &state.data(v, first, 1), stride, piece);
  };
  // The label line of variable v, before its periods.
  const auto labelline = [&](int32_t v) {
    const std::string label = tables.label(v);
    if (ond) line(tables.cdf.buffer(), label);
    line(tables.prn.buffer(), label);
  };
  // The pieces go out in order, each variable's label line before its first.
  const auto take = [&](int32_t item, detail::OutlookTables::Run& piece) {
    if (item % runs == 0) labelline(item / runs + 1);
    if (ond && !tables.cdf.append(piece.cdf)) return false;
    return tables.prn.append(piece.text) && tables.bin.append(piece.block);
  };
  if (runs == 0) {
    for (int32_t v = 1; v <= nvars; ++v) labelline(v);
  } else if (!detail::inorder<detail::OutlookTables::Run>(nvars * runs, threadcount(), make, take)) {
    return;
  }
  line(tables.prn.buffer(), "  ");
  tables.finish();
}

}  // namespace sandr_subs
