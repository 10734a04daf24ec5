#include "vesko/vesko.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>
#include <utility>

#include "basin/calendar.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"

namespace vesko {

namespace fs = std::filesystem;
using basin::ff::Format;

namespace {

// The console's "Converting" line gives a name at least 12 columns; a longer
// name is written whole.
constexpr std::size_t namewidth = 12;

// One more line every 1461 days (four years) of progress marks.
constexpr int64_t progressstep = 1461;

// The record formats, compiled once at their first use.
struct Formats {
  // Station file.
  Format headerin{"(1X, A10, 2F10.3, 1X, A40)"};
  Format datein{"(2I3, I5)"};
  Format mdayin{"(2I3, I5, 3I4)"};
  Format edayin{"(2I3, I5, 4I4)"};
  // Daily data file.
  Format headerout{"(1X, A7, 2F10.3, 1X, A40)"};
  Format dateout{"(A4, I5, 2I3, 2X, 'YR MO DY')"};
  Format countout{"(I9)"};
  Format mvaluesout{"(3I4)"};
  Format evaluesout{"(4I4)"};
  // Console.
  Format summary{"(' Successful conversion of', I5, ' out of', I5, ' files!')"};
};
const Formats& formats() {
  static const Formats f;
  return f;
}

enum class Outcome { converted, invalid, notfound, baseyear, writefailed };

using Date = basin::calendar::Dmy;

// The daily data file being written: a new file beside the target, renamed
// over it when the conversion succeeds, so that no half-written file stays.
class DailyFile {
 public:
  explicit DailyFile(fs::path target) : replacement_(std::move(target)), ok_(replacement_.isopen()) {}

  bool ok() const { return ok_; }
  void line(std::string_view text) {
    if (ok_ && !replacement_.file().writeline(text)) ok_ = false;
  }
  // Puts the new file in place of the target.
  bool commit() {
    if (!replacement_.isopen()) return false;
    if (!ok_) {
      replacement_.discard();
      return false;
    }
    ok_ = replacement_.commit();
    return ok_;
  }
  // Drops the new file and an earlier file of the target's name: a station
  // file that cannot be converted leaves no daily data file.
  void discard() {
    replacement_.discard();
    std::error_code ec;
    if (fs::is_regular_file(replacement_.target(), ec)) fs::remove(replacement_.target(), ec);
  }

 private:
  basin::paths::Replacement replacement_;
  bool ok_ = false;
};

void invalidformat(std::ostream& out, const std::string& name) {
  out << "\n Invalid file format - " << name << "\n\n\n";
}

std::optional<int64_t> sequenceof(const Date& d) {
  return vesko::daysequence(d.day, d.month, d.year);
}

Outcome convert(const fs::path& dir, const std::string& name, std::ostream& out) {
  const fs::path inpath = basin::paths::resolve((dir / name).string());
  std::string bytes;
  {
    std::error_code ec;
    basin::File in;
    if (!fs::is_regular_file(inpath, ec) || !in.open(inpath, basin::OpenMode::read) ||
        !in.readall(bytes)) {
      out << " File not found - " << name << "\n\n";
      return Outcome::notfound;
    }
  }

  const std::string spelled = basin::paths::posix(name);
  const std::size_t slash = spelled.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : spelled.substr(0, slash + 1);
  const std::string base = spelled.substr(folder.size());
  const std::string outname = folder + outputname(base);
  const fs::path outpath = basin::paths::resolve((dir / outname).string());
  // A name whose daily data file would be the station file itself (a .DAT
  // name, or a pattern like *.*) is refused before anything is deleted.
  if (base.empty() || basin::paths::samefile(inpath, outpath)) {
    invalidformat(out, name);
    return Outcome::invalid;
  }

  DailyFile o(outpath);
  if (!o.ok()) {
    out << " Error writing " << outname << "\n";
    return Outcome::writefailed;
  }
  const auto invalid = [&] {
    o.discard();
    invalidformat(out, name);
    return Outcome::invalid;
  };
  const auto baseyear = [&] {
    o.discard();
    out << " Year .LE. BaseYear\n";
    return Outcome::baseyear;
  };

  // Header pass: the header, the first and last dates, the number of days.
  const std::vector<std::string_view> lines = basin::splitlines(bytes);
  std::string id;
  std::string station;
  float lat = 0;
  float lon = 0;
  if (lines.empty() || !formats().headerin.read(lines[0], &id, &lat, &lon, &station)) return invalid();
  id.resize(10, ' ');
  for (std::size_t i = 0; i < 2; ++i) {
    if (id[i] == ' ') id[i] = '0';
  }
  o.line(formats().headerout.write(id, lat, lon, station));

  // A station file without data lines has no dates to give.
  if (lines.size() < 2) return invalid();
  Date first;
  if (!formats().datein.read(lines[1], &first.day, &first.month, &first.year)) return invalid();
  o.line(formats().dateout.write("From", first.year, first.month, first.day));
  Date last = first;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (!formats().datein.read(lines[i], &last.day, &last.month, &last.year)) return invalid();
  }
  o.line(formats().dateout.write("To  ", last.year, last.month, last.day));
  const std::optional<int64_t> firstseq = sequenceof(first);
  if (!firstseq) return baseyear();
  const std::optional<int64_t> lastseq = sequenceof(last);
  if (!lastseq) return baseyear();
  if (!basin::calendar::isdate(first) || !basin::calendar::isdate(last)) return invalid();
  o.line(formats().countout.write(*lastseq - *firstseq + 1));

  // Data pass: one line per day from the first date to the last, a
  // missing-value line for each day the station file lacks.
  out << " Converting " << name << std::string(namewidth - std::min(namewidth, name.size()), ' ')
      << " to Vorne format\n";
  const bool runoff = base[0] == 'M' || base[0] == 'm';
  const Format& dayin = runoff ? formats().mdayin : formats().edayin;
  const Format& valuesout = runoff ? formats().mvaluesout : formats().evaluesout;
  const std::string missing = runoff ? "-999-999-999" : "-999-999-999-999";

  int64_t expected = *firstseq;
  int64_t written = 0;
  std::size_t next = 1;
  bool held = false;  // lines[next] has been read and waits for its day
  Date d;
  std::array<int16_t, 4> v{};
  int64_t seq = 0;
  while (next < lines.size() && o.ok()) {
    if (!held) {
      const bool read =
          runoff ? dayin.read(lines[next], &d.day, &d.month, &d.year, &v[0], &v[1], &v[2])
                 : dayin.read(lines[next], &d.day, &d.month, &d.year, &v[0], &v[1], &v[2], &v[3]);
      if (!read) return invalid();
      const std::optional<int64_t> s = sequenceof(d);
      if (!s) return baseyear();
      if (!basin::calendar::isdate(d)) return invalid();
      seq = *s;
      held = true;
    }
    if (seq == expected) {
      o.line(runoff ? valuesout.write(v[0], v[1], v[2]) : valuesout.write(v[0], v[1], v[2], v[3]));
      held = false;
      ++next;
    } else if (seq > expected) {
      o.line(missing);
    } else {
      // A repeated or out-of-order date.
      return invalid();
    }
    ++expected;
    if (written++ % progressstep == 0) out << "&.";
  }

  if (!o.commit()) {
    out << " Error writing " << outname << "\n";
    return Outcome::writefailed;
  }
  return Outcome::converted;
}

}  // namespace

std::string filespec(const std::vector<std::string>& args) {
  std::string tail;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += args[i];
  }
  const std::size_t start = tail.find_first_not_of(' ');
  if (start == std::string::npos) return std::string();
  const std::size_t end = tail.find_last_not_of(' ');
  return tail.substr(start, end - start + 1);
}

std::string outputname(std::string_view name) {
  const std::size_t dot = name.find('.');
  return std::string(name.substr(0, dot == std::string_view::npos ? 0 : dot + 1)) + "DAT";
}

std::optional<int64_t> daysequence(int64_t day, int64_t month, int64_t year) {
  return basin::calendar::daynumber64(day, month, year);
}

int run(const std::vector<std::string>& args, std::ostream& out, const fs::path& dir) {
  const std::string spec = filespec(args);
  if (spec.empty()) {
    out << " Command-line syntax: Vesko <file-spec>\n\n";
    out.flush();
    return 1;
  }

  std::vector<std::string> names;
  if (basin::paths::haswildcard(spec)) {
    // The pattern applies to the names; a folder before it is taken as given.
    const std::string spelled = basin::paths::posix(spec);
    const std::size_t slash = spelled.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : spelled.substr(0, slash + 1);
    for (std::string& n :
         basin::paths::listfiles(dir / (folder.empty() ? "." : folder), spelled.substr(folder.size())))
      names.push_back(folder + n);
  } else {
    names.push_back(spec);
  }

  int64_t converted = 0;
  for (const std::string& name : names) {
    switch (convert(dir, name, out)) {
      case Outcome::converted:
        ++converted;
        break;
      case Outcome::notfound:
      case Outcome::baseyear:
        out.flush();
        return 1;
      case Outcome::invalid:
      case Outcome::writefailed:
        break;
    }
  }
  out << '\n' << formats().summary.write(converted, static_cast<int64_t>(names.size())) << "\n\n";
  out.flush();
  return 0;
}

}  // namespace vesko
