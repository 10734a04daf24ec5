#include "chainfiles.h"

#include <cstring>

#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"

namespace outside::detail {

namespace df = basin::datafiles;

namespace {

constexpr std::size_t headerreclen = 12;

bool readbytes(const fs::path& p, std::string& bytes) {
  basin::File f;
  return f.open(p, basin::OpenMode::read) && f.readall(bytes);
}

}  // namespace

fs::path lakefile(const fs::path& dir, std::string_view name) {
  return basin::paths::resolve((dir / std::string(name)).string());
}

Result fail(std::string_view step, std::string_view what, const fs::path& p) {
  return {1, std::string(step) + ": " + std::string(what) + p.string()};
}

Result failtext(std::string_view step, std::string_view text) {
  return {1, std::string(step) + ": " + std::string(text)};
}

bool seqof(int32_t day, int32_t month, int32_t year, int32_t& seq) {
  if (year < 1) return false;
  vorneutil::datesequence(day, month, year, seq);
  return true;
}

int32_t seqof(int32_t day, int32_t month, int32_t year) {
  int32_t seq = 0;
  return seqof(day, month, year, seq) ? seq : 0;
}

std::array<int32_t, 3> dmyof(int32_t seq) {
  std::array<int32_t, 3> d{1, 1, 1};
  if (seq >= 0) vorneutil::sequencedate(d[0], d[1], d[2], seq);
  return d;
}

std::string datetext(int32_t seq) {
  static const basin::ff::Format f("(I2.2, '/', I2.2, '/', I4.4)");
  const auto d = dmyof(seq);
  return f.write(d[1], d[0], d[2]);
}

bool readrecord(const fs::path& p, int32_t k, std::string& text) {
  basin::File f;
  char rec[headerreclen];
  if (k < 1 || !f.open(p, basin::OpenMode::read, headerreclen) || !f.readrec(k, rec)) return false;
  text.assign(rec, headerreclen - 1);
  return true;
}

bool writerecords(const fs::path& p, const std::vector<std::pair<int32_t, std::string>>& records) {
  std::string bytes;
  if (!readbytes(p, bytes)) return false;
  for (const auto& [k, text] : records) {
    if (k < 1) return false;
    const std::size_t at = static_cast<std::size_t>(k - 1) * headerreclen;
    if (bytes.size() < at + headerreclen) bytes.resize(at + headerreclen, '\0');
    std::string rec(text.substr(0, std::min(text.size(), headerreclen - 1)));
    rec.resize(headerreclen - 1, ' ');
    rec += '\n';
    bytes.replace(at, headerreclen, rec);
  }
  return replace(p, bytes);
}

bool readdate(const fs::path& p, int32_t k, int32_t& seq) {
  static const basin::ff::Format date("(2I3, I5)");
  std::string text;
  int32_t d = 0, m = 0, y = 0;
  return readrecord(p, k, text) && date.read(text, &d, &m, &y) && seqof(d, m, y, seq);
}

std::string daterecord(int32_t seq) {
  static const basin::ff::Format date("(2I3, I5)");
  const auto d = dmyof(seq);
  return date.write(d[0], d[1], d[2]);
}

bool readdescriptor(const fs::path& p, int32_t& d) {
  static const basin::ff::Format i3("(3X, I3)");
  std::string text;
  return readrecord(p, 2, text) && i3.read(text, &d);
}

std::string descriptorrecord(const fs::path& p, int32_t d) {
  static const basin::ff::Format i3("(I3)");
  std::string text;
  if (!readrecord(p, 2, text)) text.assign(headerreclen - 1, ' ');
  text.replace(3, 3, i3.write(d));
  return text;
}

bool writedescriptor(const fs::path& p, int32_t d) { return writerecords(p, {{2, descriptorrecord(p, d)}}); }

bool readintfile(const fs::path& p, df::Kind kind, IntSeries& s) {
  std::string b;
  const std::size_t L = df::reclen(kind);
  if (!readbytes(p, b) || b.size() < 2 * L) return false;
  s.h = basin::getle<int16_t>(b.data(), df::hoff_h);
  s.first = basin::getle<int32_t>(b.data(), df::hoff_first);
  s.factor = kind == df::Kind::sum ? basin::getle<int16_t>(b.data(), df::hoff_factor) : int16_t{1};
  s.last = basin::getle<int32_t>(b.data() + L, df::hoff_last);
  s.ncols = df::nvalues(kind);
  if (s.last < s.first) {
    s.last = s.first - 1;
    s.values.clear();
    return true;
  }
  const auto days = static_cast<std::size_t>(s.last - s.first + 1);
  if (days > 100000 || b.size() < (days + 2) * L) return false;
  s.values.resize(days * static_cast<std::size_t>(s.ncols));
  for (std::size_t i = 0; i < days; ++i) {
    for (int c = 0; c < s.ncols; ++c) {
      s.values[i * static_cast<std::size_t>(s.ncols) + static_cast<std::size_t>(c)] =
          basin::getle<int16_t>(b.data() + (i + 2) * L, df::valueoffset(kind, c));
    }
  }
  return true;
}

bool readevapfile(const fs::path& p, EvapSeries& s) {
  std::string b;
  constexpr std::size_t L = 64;
  if (!readbytes(p, b) || b.size() < L) return false;
  s.first = basin::getle<int32_t>(b.data(), df::eoff_first);
  s.last = basin::getle<int32_t>(b.data(), df::eoff_last);
  s.days.clear();
  if (s.last < s.first) {
    s.last = s.first - 1;
    return true;
  }
  const auto days = static_cast<std::size_t>(s.last - s.first + 1);
  if (days > 100000 || b.size() < (days + 1) * L) return false;
  s.days.resize(days);
  for (std::size_t i = 0; i < days; ++i) {
    for (int c = 0; c < 16; ++c) {
      s.days[i][static_cast<std::size_t>(c)] =
          basin::getle<float>(b.data() + (i + 1) * L, df::valueoffset(df::Kind::zsevap, c));
    }
  }
  return true;
}

bool replace(const fs::path& p, std::string_view bytes) { return basin::paths::replacefile(p, bytes); }

bool writetext(const fs::path& p, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  return replace(p, text);
}

}  // namespace outside::detail

namespace outside {

namespace df = basin::datafiles;

std::string evapbytes(int32_t first, const std::vector<std::array<float, 16>>& days) {
  constexpr std::size_t L = 64;
  std::string bytes((1 + days.size()) * L, '\0');
  basin::putle<int32_t>(bytes.data(), df::eoff_first, first);
  basin::putle<int32_t>(bytes.data(), df::eoff_last, first + static_cast<int32_t>(days.size()) - 1);
  for (std::size_t i = 0; i < days.size(); ++i) {
    for (int c = 0; c < 16; ++c) {
      basin::putle<float>(bytes.data() + (1 + i) * L, df::valueoffset(df::Kind::zsevap, c),
                          days[i][static_cast<std::size_t>(c)]);
    }
  }
  return bytes;
}

std::string sumbytes(int32_t first, const std::vector<std::array<int16_t, 6>>& days, int16_t h,
                     int16_t factor) {
  constexpr std::size_t L = 12;
  std::string bytes((2 + days.size()) * L, '\0');
  basin::putle<int16_t>(bytes.data(), df::hoff_h, h);
  basin::putle<int32_t>(bytes.data(), df::hoff_first, first);
  basin::putle<int16_t>(bytes.data(), df::hoff_factor, factor);
  basin::putle<int32_t>(bytes.data() + L, df::hoff_last, first + static_cast<int32_t>(days.size()) - 1);
  for (std::size_t i = 0; i < days.size(); ++i) {
    for (int c = 0; c < 6; ++c) {
      basin::putle<int16_t>(bytes.data() + (2 + i) * L, df::valueoffset(df::Kind::sum, c),
                            days[i][static_cast<std::size_t>(c)]);
    }
  }
  return bytes;
}

}  // namespace outside
