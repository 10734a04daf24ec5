/*
 * Puts the chain's file helpers on top of the basin library: lookup of lake-directory paths,
 * step-named failure results, access to basin header records and dates, and reading and writing of
 * model data files. Reading goes through readdays, which loads a file's header and all its day
 * records into one buffer; readintfile and readevapfile then split that buffer into values per
 * day. Writing builds a whole file's bytes with df::filebytes and passes them to replace, so a
 * data file is only ever swapped whole, while header dates are patched in place.
 */
#include "chainfiles.h"

#include <cstring>

#include "basin/basinheader.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"

namespace outside::detail {

namespace df = basin::datafiles;


fs::path lakefile(const fs::path& dir, std::string_view name) {
  return basin::paths::resolve((dir / std::string(name)).string());
}

// The text in what is joined directly to the path, so callers end it with a space, as in "Error
// reading file ".
Result fail(std::string_view step, std::string_view what, const fs::path& p) {
  return {1, std::string(step) + ": " + std::string(what) + p.string()};
}

Result failtext(std::string_view step, std::string_view text) {
  return {1, std::string(step) + ": " + std::string(text)};
}

std::string subname(std::string_view code, int32_t sub) {
  static const basin::ff::Format nn("(I2.2)");
  return std::string(code) + nn.write(sub);
}

// A number the calendar refuses becomes 1/1/1 instead of failing, so callers that write dates
// never stop on it.
basin::calendar::Dmy dmyof(int32_t seq) { return basin::calendar::dateof(seq).value_or(basin::calendar::Dmy{1, 1, 1}); }

std::string datetext(int32_t seq) {
  // The month comes before the day, each padded to two digits, then the four-digit year.
  static const basin::ff::Format f("(I2.2, '/', I2.2, '/', I4.4)");
  const auto d = dmyof(seq);
  return f.write(d.month, d.day, d.year);
}

const basin::ff::Format& i4() {
  static const basin::ff::Format f("(I4)");
  return f;
}

bool readrecord(const fs::path& p, int64_t k, std::string& text) {
  basin::File f;
  // Opens the file with the header record length on each call. It is false when the file is absent
  // or record k cannot be read.
  return f.open(p, basin::OpenMode::read, basin::basinheader::reclen) && basin::basinheader::readtext(f, k, text);
}

bool readdate(const fs::path& p, int64_t k, int32_t& seq) {
  namespace bh = basin::basinheader;
  basin::File f;
  basin::calendar::Dmy d;
  if (!f.open(p, basin::OpenMode::read, bh::reclen) || !bh::readdate(f, k, d)) return false;
  const auto s = basin::calendar::daynumber(d);
  // A date record that the calendar gives no number for counts as a failed read, and seq is left
  // as it was.
  if (!s) return false;
  seq = *s;
  return true;
}

bool writedates(const fs::path& p, const std::vector<std::pair<int64_t, int32_t>>& dates) {
  namespace bh = basin::basinheader;
  basin::File f;
  // Update mode leaves the other records of the file as they are.
  if (!f.open(p, basin::OpenMode::update, bh::reclen)) return false;
  bool ok = true;
  // After the first failed write, the remaining dates are not attempted because of the
  // short-circuit. The file is still closed, and the result is false if either step failed.
  for (const auto& [k, seq] : dates) ok = ok && bh::writedate(f, k, dmyof(seq));
  return f.close() && ok;
}

bool readprogram(const fs::path& bsnnm, basin::basinheader::Program& program) {
  namespace bh = basin::basinheader;
  std::string rec2;
  return readrecord(bsnnm, bh::program, rec2) && bh::parseprogram(rec2, bh::Form::runoff, program);
}

bool readareas(const fs::path& p, int32_t n, std::vector<double>& areas) {
  static const basin::ff::Format e(df::areaformat);
  basin::File f;
  if (!f.open(p, basin::OpenMode::read)) return false;
  // The areas are cleared only after the open succeeds. If a line is short or unreadable, the
  // result is false and the areas read so far stay in the vector.
  areas.clear();
  std::string line;
  for (int32_t k = 0; k < n; ++k) {
    float a = 0.0f;
    if (f.readline(line) != basin::ReadStatus::ok || !e.read(line, &a)) return false;
    areas.push_back(a);
  }
  return true;
}

namespace {

// The header and the day records of a model data file.
bool readdays(const fs::path& p, df::Kind kind, df::Header& h, std::string& days) {
  basin::File f;
  const std::size_t L = df::reclen(kind);
  if (!f.open(p, basin::OpenMode::read, L) || !df::readheader(f, kind, h)) return false;
  // A header whose last day lies before its first is read as an empty file. Setting last to first
  // - 1 makes has() false for every day.
  if (h.last < h.first) {
    h.last = h.first - 1;
    days.clear();
    return true;
  }
  const int64_t n = static_cast<int64_t>(h.last) - h.first + 1;
  // A header claiming more than 100000 days is refused instead of allocating for it.
  if (n > 100000) return false;
  days.resize(static_cast<std::size_t>(n) * L);
  // The first day record follows the header's records, and all n day records are read into the
  // buffer in one call.
  return f.readrecs(df::headerrecords(kind) + 1, n, days.data());
}

}  // namespace

bool readintfile(const fs::path& p, df::Kind kind, IntSeries& s) {
  df::Header h;
  std::string b;
  if (!readdays(p, kind, h, b)) return false;
  const std::size_t L = df::reclen(kind);
  s.h = h.h;
  s.first = h.first;
  s.last = h.last;
  // Only the runoff summary takes its scale factor from the header; every other kind reads with
  // factor 1.
  s.factor = kind == df::Kind::sum ? h.factor : int16_t{1};
  s.ncols = df::nvalues(kind);
  const std::size_t days = b.size() / L;
  s.values.resize(days * static_cast<std::size_t>(s.ncols));
  for (std::size_t i = 0; i < days; ++i) {
    for (int c = 0; c < s.ncols; ++c) {
      s.values[i * static_cast<std::size_t>(s.ncols) + static_cast<std::size_t>(c)] =
          basin::getle<int16_t>(b.data() + i * L, df::valueoffset(kind, c));
    }
  }
  return true;
}

bool readevapfile(const fs::path& p, EvapSeries& s) {
  df::Header h;
  std::string b;
  if (!readdays(p, df::Kind::zsevap, h, b)) return false;
  // Each day record is taken as 64 bytes, which holds the 16 floats of the evaporation layout; the
  // value offsets within a record come from df::valueoffset.
  constexpr std::size_t L = 64;
  s.first = h.first;
  s.last = h.last;
  s.days.resize(b.size() / L);
  for (std::size_t i = 0; i < s.days.size(); ++i) {
    for (int c = 0; c < 16; ++c) {
      s.days[i][static_cast<std::size_t>(c)] =
          basin::getle<float>(b.data() + i * L, df::valueoffset(df::Kind::zsevap, c));
    }
  }
  return true;
}

// The chain replaces thousands of files of a lake directory in a forecast
// run: the workbench's step sweeps the directory of what killed runs left
// once, at its start, rather than each writer.
bool replace(const fs::path& p, std::string_view bytes) {
  return basin::paths::replacefile(p, bytes, basin::paths::Sweep::caller);
}

bool writetext(const fs::path& p, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    // Every line ends in CRLF, the last one included.
    text += "\r\n";
  }
  return replace(p, text);
}

std::string evapbytes(int32_t first, const std::vector<std::array<float, 16>>& days) {
  std::vector<float> flat;
  flat.reserve(days.size() * 16);
  for (const auto& d : days) flat.insert(flat.end(), d.begin(), d.end());
  df::Header h;
  h.first = first;
  // The last day comes from the count of days. An empty vector gives first - 1, which readdays
  // reads back as an empty file.
  h.last = first + static_cast<int32_t>(days.size()) - 1;
  std::string bytes;
  df::filebytes(df::Kind::zsevap, h, flat, bytes);
  return bytes;
}

std::string intbytes(df::Kind kind, int32_t first, const std::vector<int16_t>& values, int16_t hvalue,
                     int16_t factor) {
  df::Header h;
  h.h = hvalue;
  h.first = first;
  h.factor = factor;
  // A trailing partial day of values does not count toward last; for example, 13 values of a
  // 6-value kind give first + 1.
  h.last = first + static_cast<int32_t>(values.size() / static_cast<std::size_t>(df::nvalues(kind))) - 1;
  std::string bytes;
  df::filebytes(kind, h, values, bytes);
  return bytes;
}

std::string sumbytes(int32_t first, const std::vector<std::array<int16_t, 6>>& days, int16_t hvalue, int16_t factor) {
  std::vector<int16_t> flat;
  flat.reserve(days.size() * 6);
  for (const auto& d : days) flat.insert(flat.end(), d.begin(), d.end());
  return intbytes(df::Kind::sum, first, flat, hvalue, factor);
}

}  // namespace outside::detail
