// MCC-format conversion (CreateStationFiles) and the station-file format.
#include "tarv/station/stationfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/status.h"
#include "basin/vorneutil_text.h"

namespace tarv {

namespace fs = std::filesystem;
namespace st = basin::status;

namespace {

bool isblankfield(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Columns from..from+len-1 (1-based) of a line, cut short at its end.
std::string_view cols(std::string_view line, std::size_t from, std::size_t len) {
  if (from - 1 >= line.size()) return {};
  return line.substr(from - 1, len);
}

bool startswithdollar(std::string_view line) { return !line.empty() && line.front() == '$'; }

std::string fixed(double v, int width) {
  static const basin::ff::Format f62("(F6.2)");
  static const basin::ff::Format f72("(F7.2)");
  return (width == 6 ? f62 : f72).write(v);
}

// The pre-pass: the input copied byte for byte into the working file, with a
// line break put in front of every "$" that does not follow a line feed.
bool Preprocess(const fs::path& input, const fs::path& work, const StatusSender& send) {
  const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat sb {};
  if (in < 0 || ::fstat(in, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    if (in >= 0) ::close(in);
    send(
        st::compose(st::Kind::errordialog, "Error opening input file for creating station files."));
    return false;
  }
  const std::int64_t n = sb.st_size;
  const std::int64_t step = n / 100 > 0 ? n / 100 : 1;

  send("Pre-processing the input file. This could take a while.");
  send(st::compose(st::Kind::statusbar, "Pre-processing input file."));
  std::FILE* out = std::fopen(work.c_str(), "wb");
  if (!out) {
    ::close(in);
    send(st::compose(st::Kind::errordialog,
                     "Error opening temporary output file for creating station files."));
    return false;
  }

  std::int64_t b = 0;  // the byte being copied
  bool ok = n > 0;
  std::vector<char> chunk(1 << 16);
  char prev = 0;
  while (ok && b < n) {
    const ssize_t got = ::read(in, chunk.data(), chunk.size());
    if (got <= 0) {
      ok = false;
      break;
    }
    for (ssize_t k = 0; k < got && b < n; ++k, ++b) {
      const char c = chunk[static_cast<std::size_t>(k)];
      if (b > 0) {
        if (b % step == 0) send(st::compose(st::Kind::progress, std::to_string(b * 100 / n)));
        if (c == '$' && prev != '\n' && std::fputs("\r\n", out) == EOF) {
          ok = false;
          break;
        }
      }
      if (std::fputc(c, out) == EOF) {
        ok = false;
        break;
      }
      prev = c;
    }
  }
  if (ok) send(st::compose(st::Kind::progress, "100"));
  ::close(in);
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    b = n;
  }
  if (!ok) {
    send("Error while pre-processing station data input file.");
    send("Error occurred at byte " + std::to_string(b));
    send(st::compose(st::Kind::errordialog, "Error while pre-processing station data input file."));
    return false;
  }
  send(st::compose(st::Kind::progress, "000"));
  return true;
}

// One station block of the pre-processed input: its header line and the
// lines up to the next "$" line.
struct Block {
  std::size_t header;  // index of the header line
  std::size_t end;     // index of the next "$" line, or the number of lines
};

// The station file of one valid header and its data lines; Broken when a
// position does not read or the file cannot be written.
ConversionResult WriteStation(const std::vector<std::string_view>& lines, const Block& blk,
                              char prefix, const std::string& destdir, const StatusSender& send) {
  const std::string_view hdr = lines[blk.header];
  const std::string_view firstchar = cols(hdr, 1, 1);
  const std::string_view stnid = cols(hdr, 2, 10);
  const std::string_view lat = cols(hdr, 12, 7);
  const std::string_view gap1 = cols(hdr, 19, 3);
  const std::string_view lon = cols(hdr, 22, 7);
  const std::string_view gap2 = cols(hdr, 29, 3);
  const std::string_view stnname = hdr.size() > 31 ? hdr.substr(31) : std::string_view{};

  if (!IsSafeStationId(stnid)) {
    std::string shown;
    for (char c : vorneutil::trimmed(stnid))
      shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    send("Station " + shown + " skipped: its id cannot name a station file.");
    return ConversionResult::Done;
  }
  const char stype = StationTypeLetter(stnid);
  const auto latv = ReadFieldNumber(lat, true);
  const auto lonv = ReadFieldNumber(lon, true);
  if (!latv || !lonv) {
    send("Error reading the position of station " + std::string(vorneutil::trimmed(stnid)));
    return ConversionResult::Broken;
  }

  std::string text;
  text += firstchar;
  if (stype == 'N' || stype == 'S') {
    text += stnid;
    text += "    ";
  } else {
    text += stype;
    text += stnid;
    text += gap1;
  }
  text += fixed(*latv, 6);
  text += gap1;
  text += fixed(0.0 - *lonv, 7);
  text += gap2;
  text += stnname;
  text += "\r\n";

  for (std::size_t i = blk.header + 1; i < blk.end; ++i) {
    const std::string_view line = lines[i];
    if (isblankfield(line)) continue;  // blank lines are no station data
    if (stype == 'S') {
      const auto v = ReadFieldNumber(cols(line, 41, 7), true);
      if (!v) {
        send("Error reading the longitude of station " + std::string(vorneutil::trimmed(stnid)) +
             " in line " + std::to_string(i + 1));
        return ConversionResult::Broken;
      }
      text += line.substr(0, 40);
      text += fixed(0.0 - *v, 7);
    } else {
      text += line;
    }
    text += "\r\n";
  }

  const std::string target =
      basin::paths::resolve(basin::paths::join(destdir, StationFileName(prefix, stnid))).string();
  if (!basin::paths::replacefile(target, text)) {
    send("Error while writing station file " + target);
    return ConversionResult::Broken;
  }
  return ConversionResult::Done;
}

}  // namespace

bool IsAHeader(std::string_view line) {
  if (line.empty() || line[0] != ' ') return false;
  const std::string_view id = cols(line, 2, 10);
  for (std::size_t i = 1; i < id.size(); ++i) {
    if (id[i - 1] == ' ' && id[i] != ' ') return false;
  }
  if (line.size() < 25 || line[14] != '.' || line[24] != '.') return false;
  return isblankfield(cols(line, 19, 3)) && isblankfield(cols(line, 29, 3));
}

char StationTypeLetter(std::string_view id) {
  if (id.starts_with('0')) return 'U';
  if (id.starts_with('6') || id.starts_with("17")) return 'C';
  if (id.starts_with('N')) return 'N';
  if (id.starts_with('S')) return 'S';
  return 'X';
}

std::string StationFileName(char prefix, std::string_view id) {
  std::string compact;
  for (char c : id) {
    if (c != ' ') compact += c;
  }
  std::string name(1, prefix);
  const char stype = StationTypeLetter(id);
  if (stype != 'N' && stype != 'S') name += stype;
  return name + compact + ".STN";
}

bool IsSafeStationId(std::string_view id) {
  std::string compact;
  for (char c : id) {
    if (c == ' ') continue;
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    compact += c;
  }
  return compact.find("..") == std::string::npos;
}

std::optional<double> ReadFieldNumber(std::string_view field, bool trailingblanks) {
  std::size_t a = field.find_first_not_of(' ');
  if (a == std::string_view::npos) return std::nullopt;
  std::size_t e = field.size();
  if (trailingblanks) e = field.find_last_not_of(' ') + 1;
  std::string_view s = field.substr(a, e - a);
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Digits or a point first: no second sign, no "inf" or "nan".
  if (s.empty() || !(s.front() == '.' || (s.front() >= '0' && s.front() <= '9'))) {
    return std::nullopt;
  }
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return negative ? -v : v;
}

std::optional<StationPosition> ReadStationPosition(std::string_view headerline) {
  const auto lat = ReadFieldNumber(cols(headerline, 12, 10), false);
  const auto lon = ReadFieldNumber(cols(headerline, 22, 10), false);
  if (!lat || !lon) return std::nullopt;
  return StationPosition{*lat, *lon};
}

ConversionResult CreateStationFiles(const StationFileJob& job, const StatusSender& send,
                                    const StopRequested& stop) {
  const fs::path work = job.FileToProcess.parent_path() / std::string(PreprocessedInputName);
  if (!Preprocess(job.FileToProcess, work, send)) return ConversionResult::Failed;

  basin::File f;
  std::string all;
  if (!f.open(work, basin::OpenMode::read) || !f.readall(all)) {
    send(
        st::compose(st::Kind::errordialog, "Error opening input file for creating station files."));
    return ConversionResult::Failed;
  }
  f.close();
  const std::vector<std::string_view> lines = basin::splitlines(all);
  const std::size_t numlines = lines.size();
  if (numlines == 0) return ConversionResult::Failed;

  send(st::compose(st::Kind::progress, "000"));
  send(st::compose(st::Kind::statusbar, "Processing input file..."));
  send("Now processing the input file into station files.");

  auto nextdollar = [&](std::size_t from) {
    while (from < numlines && !startswithdollar(lines[from])) ++from;
    return from;
  };
  std::size_t at = nextdollar(0);
  if (at == numlines) return ConversionResult::Failed;

  // Each "$" line is followed by a header; the block ends at the next "$"
  // line (a header that itself begins with "$" is an invalid header, and the
  // search for the next block starts after it).
  while (at + 1 < numlines) {
    if (stop && stop()) return ConversionResult::Failed;
    Block blk{at + 1, nextdollar(at + 2)};
    send(st::compose(st::Kind::progress, std::to_string((blk.header + 1) * 100 / numlines)));
    at = blk.end;
    if (!IsAHeader(lines[blk.header])) continue;

    char prefix = 'M';
    for (std::size_t i = blk.header + 1; i < blk.end; ++i) {
      const std::string_view line = lines[i];
      if (isblankfield(line)) continue;
      if (line.size() >= 27 && !isblankfield(cols(line, 24, 4))) prefix = 'E';
      break;
    }
    if ((prefix == 'E' && !job.DoEvapStns) || (prefix == 'M' && !job.DoRunStns)) continue;

    const ConversionResult r = WriteStation(lines, blk, prefix, job.DestDir, send);
    if (r != ConversionResult::Done) return r;
  }

  send(st::compose(st::Kind::progress, "100"));
  std::error_code ec;
  fs::remove(work, ec);
  return ConversionResult::Done;
}

}  // namespace tarv
