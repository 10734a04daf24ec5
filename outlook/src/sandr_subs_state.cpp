// Module sandr_subs: module state, progress texts, the helpers its source
// units share and the options of a run.
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "basin/basinheader.h"
#include "basin/status.h"
#include "basin/datafiles.h"
#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"
#include "basin/yearfiles.h"
#include "outlook/sandr_subs.h"
#include "orderedwork.h"
#include "sandr_subs_internal.h"

namespace sandr_subs {

State state;

namespace {
constexpr Profile sandor{
    .prefix = "SANDOR: ",
    .drivertrace = "DO_SANDOR...",
    .maxweights = 90,
    .checkweights = false,
    .weightfloor = 0.0f,
    .outputtype = sandoroutputtype,
    .callname = "SANDOR",
};
// Brevik: up to 117 weights, its reader's checks, years with weights below
// 1e-6 left out of the cumulative probabilities, totals and means only.
constexpr Profile brevik{
    .prefix = "Brevik: ",
    .drivertrace = "DO_Brevik...",
    .maxweights = 117,
    .checkweights = true,
    .weightfloor = 1.0e-6f,
    .outputtype = brevikoutputtype,
    .callname = "Brevik",
};
}  // namespace

const Profile& sandorprofile() { return sandor; }
const Profile& brevikprofile() { return brevik; }

// The arrays are made by reset(), with which every run begins: a program
// that starts does not fill tables it may never use.
State::State() : profile(&sandor) {}

namespace {
// Each array missing throughout, in its own memory once it has been made.
void blank(std::vector<float>& v, std::size_t n) { v.assign(n, missingvalue); }
}  // namespace

void State::reset() {
  const std::array<std::pair<std::vector<float> State::*, std::size_t>, 7> arrays{{
      {&State::dlyhist, static_cast<std::size_t>(numvars) * maxhistdays},
      {&State::dlyotlk, static_cast<std::size_t>(numvars) * maxotlkdays},
      {&State::hdlyrun, static_cast<std::size_t>(maxhistdays) * 6},
      {&State::hdlytpc, static_cast<std::size_t>(maxhistdays) * 3},
      {&State::hdlyevp, static_cast<std::size_t>(maxhistdays) * 16},
      {&State::hdlyldair, static_cast<std::size_t>(maxhistdays)},
      {&State::hdlylft, static_cast<std::size_t>(maxhistdays) * 4},
  }};
  std::array<std::vector<float>, arrays.size()> kept;
  for (std::size_t i = 0; i < arrays.size(); ++i) kept[i] = std::move(this->*arrays[i].first);
  *this = State(Blank{});
  profile = &sandor;
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    this->*arrays[i].first = std::move(kept[i]);
    blank(this->*arrays[i].first, arrays[i].second);
  }
}

namespace {

// The pages of a new large table touched on several threads at once: the
// system clears each page at its first touch, so they are cleared side by
// side instead of one after the other during the aggregation. (Nothing is
// read before the aggregation stores it.)
void touchpages(float* cells, std::size_t count) {
  constexpr std::size_t slice = (std::size_t{4} << 20) / sizeof(float);
  constexpr std::size_t page = 4096 / sizeof(float);
  const auto threads = static_cast<int32_t>(std::min<std::size_t>(static_cast<std::size_t>(threadcount()), count / slice));
  if (threads <= 1) return;
  std::atomic<std::size_t> next{0};
  const auto job = [&] {
    for (;;) {
      const std::size_t at = next.fetch_add(slice);
      if (at >= count) return;
      const std::size_t end = std::min(at + slice, count);
      for (std::size_t k = at; k < end; k += page) cells[k] = 0.0f;
    }
  };
  detail::Workers workers(threads - 1);
  std::vector<std::packaged_task<void()>> tasks;
  std::vector<std::future<void>> done;
  for (int32_t k = 0; k < workers.size(); ++k) {
    tasks.emplace_back(job);
    done.push_back(tasks.back().get_future());
  }
  workers.submit(tasks);
  job();
  for (std::future<void>& d : done) d.get();
}

constexpr std::size_t hugepage = std::size_t{2} << 20;

}  // namespace

void FreeFloats::operator()(float* p) const { std::free(p); }

LargeArray largearray(std::size_t cells) {
  const std::size_t bytes = std::max<std::size_t>(cells, 1) * sizeof(float);
  LargeArray a;
  if (bytes < hugepage) {
    a.reset(static_cast<float*>(std::malloc(bytes)));
  } else {
    const std::size_t whole = (bytes + hugepage - 1) / hugepage * hugepage;
    void* p = std::aligned_alloc(hugepage, whole);
    if (p) ::madvise(p, whole, MADV_HUGEPAGE);
    a.reset(static_cast<float*>(p));
  }
  if (a) touchpages(a.get(), cells);
  return a;
}

bool State::allocate(int32_t years) {
  release();
  const auto periods = static_cast<std::size_t>(std::max(numperiods, 0));
  const std::size_t cells = static_cast<std::size_t>(numvars) * periods * static_cast<std::size_t>(std::max(years, 0));
  // Every cell is stored by the aggregation before it is read.
  otlkdata = largearray(cells);
  if (!otlkdata) return false;
  otlkyears = years;
  return true;
}

void State::release() {
  otlkdata.reset();
  otlkyears = 0;
}

// ---- Threads ------------------------------------------------------------------

namespace {

// Tasks that run or wait for a processor at this moment, this thread
// included (the fourth field of /proc/loadavg, "running/total"); 0 when
// that cannot be read.
unsigned runnabletasks() {
  std::FILE* f = std::fopen("/proc/loadavg", "re");
  if (!f) return 0;
  char text[128] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  const std::string_view t(text, n);
  std::size_t at = 0;
  for (int field = 0; field < 3 && at != std::string_view::npos; ++field) {
    at = t.find(' ', at);
    if (at != std::string_view::npos) ++at;
  }
  if (at == std::string_view::npos) return 0;
  unsigned running = 0;
  const auto [end, ec] = std::from_chars(t.data() + at, t.data() + t.size(), running);
  return ec == std::errc() && end < t.data() + t.size() && *end == '/' ? running : 0;
}

}  // namespace

int32_t threadcount(const char* text, unsigned machine, unsigned runnable) {
  constexpr int32_t most = 64;
  // Each thread keeps a few pieces of a table in memory.
  constexpr unsigned machinemost = 8;
  if (text) {
    const std::string_view t(text);
    int32_t n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec == std::errc() && end == t.data() + t.size() && n >= 1 && n <= most) return n;
  }
  if (machine == 0) return 1;
  // Processors that other work keeps busy would only be shared: threads
  // beyond the idle ones add their waits and hand-overs and make nothing
  // sooner.
  const unsigned others = runnable > 0 ? runnable - 1 : 0;
  const unsigned idle = others < machine ? machine - others : 1;
  return static_cast<int32_t>(std::min({machine, machinemost, idle}));
}

int32_t threadcount() {
  return threadcount(std::getenv(std::string(threadsvariable).c_str()), std::thread::hardware_concurrency(),
                     runnabletasks());
}

// ---- Messages ------------------------------------------------------------------

void progress(int32_t percent) {
  static const basin::ff::Format fmt("(I3.3)");
  if (fcstutil::state.quietmode) return;
  errorprocess::setmessage(basin::status::compose(basin::status::Kind::progress, fmt.write(percent)));
  errorprocess::passmsg();
}

int32_t yearprogress(int32_t iy, int32_t count) {
  const float pct = 30.0f + 0.6f * (static_cast<float>(iy) * 100.0f / static_cast<float>(count));
  return static_cast<int32_t>(pct);
}

void status(std::string_view text) {
  if (fcstutil::state.quietmode) return;
  errorprocess::setmessage(text);
  errorprocess::passmsg();
}

namespace detail {

std::string lakefile(std::string_view name) { return *fcstutil::lakefilepath(name); }

std::string prefixed(std::string_view text) {
  std::string m(state.profile->prefix);
  m += text;
  return m;
}

int32_t openlakefile(const std::string& path, std::size_t reclen, std::string_view prefix,
                     bool quietmissing) {
  const int32_t unit = vorneutil::openfile(path, OpenMode::read, reclen);
  if (unit >= 0 || failed()) return unit;
  if (!quietmissing) report(std::string(prefix) + "Error opening file " + path);
  return -1;
}

bool textlines(int32_t unit, std::vector<std::string_view>& lines, std::string& bytes) {
  lines.clear();
  if (!vorneutil::unitfile(unit)->readall(bytes)) return false;
  splitlines(bytes, lines);
  return true;
}

void splitlines(std::string_view bytes, std::vector<std::string_view>& lines) {
  lines.clear();
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
}

std::string yeartag(int32_t year) {
  static const basin::ff::Format i4("(I4)");
  return i4.write(year);
}

}  // namespace detail

using detail::lakefile;
using detail::prefixed;

namespace {

// A field of plain digits: blanks, an optional sign, digits with at most
// one point among them, blanks; at least one digit not zero (a zero field
// and blanks read as the general reader reads them). Its value, the float
// nearest to the decimal text, with d implied decimals when there is no
// point, as (Fw.d) reads it.
bool plainreal(std::string_view f, int d, float& out) {
  std::size_t i = 0;
  const std::size_t n = f.size();
  while (i < n && f[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (f[i] == '-' || f[i] == '+')) negative = f[i++] == '-';
  char text[48];
  std::size_t t = 0;
  if (negative) text[t++] = '-';
  bool point = false;
  bool nonzero = false;
  std::size_t digits = 0;
  int decimals = 0;
  uint64_t mantissa = 0;
  for (; i < n && f[i] != ' '; ++i) {
    const char c = f[i];
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (c >= '0' && c <= '9') {
      nonzero = nonzero || c != '0';
      ++digits;
      if (digits <= 19) mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      if (point) ++decimals;
    } else {
      return false;
    }
    if (t + 4 >= sizeof text) return false;
    text[t++] = c;
  }
  for (; i < n; ++i) {
    if (f[i] != ' ') return false;
  }
  if (!nonzero || digits > 19) return false;
  if (!point) decimals = d;
  // Both exact in a float: their quotient is the float nearest to the text.
  static constexpr float tens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  if (mantissa < (uint64_t{1} << 24) && decimals >= 0 && decimals <= 10) {
    const float x = static_cast<float>(mantissa) / tens[decimals];
    out = negative ? -x : x;
    return true;
  }
  if (!point && d > 0) {
    text[t++] = 'e';
    text[t++] = '-';
    text[t++] = static_cast<char>('0' + d);
  }
  const auto [end, ec] = std::from_chars(text, text + t, out);
  return ec == std::errc() && end == text + t;
}

}  // namespace

bool readlftday(std::string_view line, float (&v)[4]) {
  constexpr std::size_t width[4] = {8, 9, 9, 9};
  constexpr int decimals[4] = {2, 0, 0, 0};
  if (line.size() >= 35) {
    std::size_t at = 0;
    bool quick = true;
    for (int k = 0; k < 4 && quick; ++k) {
      quick = plainreal(line.substr(at, width[k]), decimals[k], v[k]);
      at += width[k];
    }
    if (quick) return true;
  }
  return detail::LftFile::dayfmt().read(line, &v[0], &v[1], &v[2], &v[3]);
}

// ---- Options ---------------------------------------------------------------------

namespace {
bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}
}  // namespace

std::vector<std::string> optiontexts(std::span<const std::string> options) {
  constexpr std::size_t worklength = 280;
  std::vector<std::string> work;
  work.reserve(options.size());
  for (const std::string& e : options) {
    std::string w(vorneutil::trimmed(std::string_view(e).substr(0, std::min(e.size(), worklength))));
    vorneutil::caps(w);
    work.push_back(std::move(w));
  }
  return work;
}

void optionmodes(const std::vector<std::string>& work) {
  auto& s = state;
  s.levelmode = std::any_of(work.begin(), work.end(), [](const std::string& w) {
    return contains(w, "MIXED") || contains(w, "LEVEL");
  });
  s.docms = std::any_of(work.begin(), work.end(),
                        [](const std::string& w) { return contains(w, "CMS"); });
}

void optionlake(const std::vector<std::string>& work) {
  fcstutil::readcfgfile("..\\FORECAST.CFG");
  if (failed()) return;
  int32_t lake = 0;
  for (const std::string& w : work) {
    for (int32_t k = 1; k <= 8; ++k) {
      if (std::string_view(w).substr(0, 3) == fcstutil::lakename3[static_cast<std::size_t>(k)]) {
        lake = k;
      }
    }
  }
  if (lake == 0) {
    report(" No lake specified when calling " + std::string(state.profile->callname) + ".");
    return;
  }
  const std::string& dir = fcstutil::state.cfgdirs[static_cast<std::size_t>(lake - 1)];
  if (vorneutil::trimlen(dir) == 0) {
    std::string code(fcstutil::lakename3[static_cast<std::size_t>(lake)]);
    code.resize(20, ' ');
    report(" No entry in FORECAST.CFG for " + code + "!");
    return;
  }
  fcstutil::state.thislakedir = dir;
}

void optionquiet(std::span<const std::string> options) {
  fcstutil::state.quietmode = false;
  for (const std::string& e : options) {
    std::string w(vorneutil::stripped(e));
    vorneutil::caps(w);
    if (w == "QUIET") fcstutil::state.quietmode = true;
  }
}

void failureend(std::string_view name) {
  errorprocess::state.errorlevel = 1;
  fcstutil::makeerrorint();
  errorprocess::traceback(name);
}

void exceptionfailure() noexcept {
  errorprocess::reportexception(state.profile ? state.profile->prefix : std::string_view());
}

}  // namespace sandr_subs
