// MCC-format conversion (CreateStationFiles) and the station-file format.
#include "tarv/station/stationfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/status.h"
#include "basin/vorneutil_text.h"
#include "tarv/runtime/statuschannel.h"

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

// A line that ends the input: junk that editors and transfers leave after
// the last line (an end-of-file byte 0x1A, a line of tabs). It is no station
// data.
bool isendofinput(std::string_view line) {
  const std::size_t k = line.find_first_not_of(" \t");
  if (k == std::string_view::npos) return line.find('\t') != std::string_view::npos;
  return line[k] == '\x1A';
}

// The lines of the pre-processed copy as the parse reads them, checked byte
// by byte as they are copied: none may be longer than MaxMCCLineLength or
// hold a NUL byte, up to the line that ends the input (see isendofinput),
// whose junk is never read.
class LineCheck {
 public:
  enum class Refusal { none, toolong, nul };

  // The next byte of the copy; false when it makes its line one that is
  // refused.
  bool add(char c) {
    if (ended_) return true;
    if (c == '\n') return lineend();
    if (blank_) {
      if (crlast_ || (c != ' ' && c != '\t' && c != '\r' && c != '\x1A')) {
        blank_ = false;  // a carriage return inside, or another character
      } else if (c == '\x1A') {
        ended_ = true;  // what follows is junk
        return true;
      }
      tab_ = tab_ || c == '\t';
    }
    if (c == '\0') return refuse(Refusal::nul);
    ++length_;
    crlast_ = c == '\r';
    // A carriage return may still turn out to be the line's end.
    if (length_ > MaxMCCLineLength + (crlast_ ? 1 : 0)) return refuse(Refusal::toolong);
    return true;
  }
  // The end of the copy: its last line, without a line end, is over.
  bool end() { return ended_ || lineend(); }
  Refusal refusal() const { return refusal_; }

 private:
  bool lineend() {
    if (length_ - (crlast_ ? 1 : 0) > MaxMCCLineLength) return refuse(Refusal::toolong);
    if (blank_ && tab_) ended_ = true;  // a line of blanks and tabs
    length_ = 0;
    crlast_ = false;
    blank_ = true;
    tab_ = false;
    return true;
  }
  bool refuse(Refusal r) {
    refusal_ = r;
    return false;
  }

  std::size_t length_ = 0;  // the line's bytes so far
  bool crlast_ = false;     // its last byte is a carriage return
  bool blank_ = true;       // blanks and tabs only so far (and a carriage return last)
  bool tab_ = false;
  bool ended_ = false;
  Refusal refusal_ = Refusal::none;
};

// Why a file was not written: the system's text of the error, or that the
// user made the file it would replace read-only (which its writer leaves).
std::string notwritten(int error, const basin::paths::Replacement& out) {
  return out.replaceable() ? std::generic_category().message(error) : "the file is read-only";
}

// The id as a message shows it: trimmed, a byte that is not printable ASCII
// shown as "?" (a direction mark would turn the line around).
std::string shownid(std::string_view id) {
  std::string shown;
  for (char c : vorneutil::trimmed(id)) {
    const auto b = static_cast<unsigned char>(c);
    shown += (b < 0x20 || b >= 0x7f) ? '?' : c;
  }
  return shown;
}

// The pre-pass: the input copied into the working file as it is read, with
// a line break put in front of every "$" that does not follow a line feed.
// The working file is a new file of its own beside workname, never a file
// that stands there (the input, a planted link); it stays after a failure.
// numlines receives the number of lines of the copy, most the input's
// permission bits: what is made from the input is no more open than it.
// Failed: the input could not be used; Broken: the working file could not
// be made or written (named with the reason): the input is not to blame.
ConversionResult Preprocess(const fs::path& input, const fs::path& workname,
                std::optional<basin::paths::Replacement>& work, std::int64_t& numlines,
                basin::paths::Atmost& most, const StatusSender& send) {
  // Not waiting for a writer: a FIFO at the name is no input file.
  struct stat sb {};
  const int in = basin::openregular(input, O_RDONLY, sb);
  if (in < 0) {
    send(
        st::compose(st::Kind::errordialog, "Error opening input file for creating station files."));
    return ConversionResult::Failed;
  }
  const std::int64_t n = sb.st_size;
  const std::int64_t step = n / 100 > 0 ? n / 100 : 1;
  most.perms = static_cast<fs::perms>(sb.st_mode & 0777);

  send("Pre-processing the input file. This could take a while.");
  send(st::compose(st::Kind::statusbar, "Pre-processing input file."));
  work.emplace(workname, fs::path(), basin::paths::Replacement::Leftover::keep, most);
  if (!work->isopen()) {
    // Made beside the input: its folder may be read-only, or full.
    const int why = errno;
    ::close(in);
    send("Error creating the work file " + workname.string() + " beside the input file: " +
         std::generic_category().message(why));
    send(st::compose(st::Kind::errordialog,
                     "Error opening temporary output file for creating station files."));
    return ConversionResult::Broken;
  }

  std::int64_t b = 0;  // the byte being copied
  bool ok = n > 0;
  int writeerror = 0;  // why the copy could not be written (0: it could)
  std::int64_t linefeeds = 0;
  std::int64_t inputline = 1;  // the input's line of byte b
  LineCheck check;
  char prev = 0;
  std::vector<char> chunk(1 << 16);
  std::string out;
  out.reserve(chunk.size() + chunk.size() / 2);
  while (ok && b < n) {
    const ssize_t got = ::read(in, chunk.data(), chunk.size());
    if (got <= 0) {
      ok = false;
      break;
    }
    out.clear();
    const std::int64_t first = b;
    for (ssize_t k = 0; k < got && b < n; ++k, ++b) {
      const char c = chunk[static_cast<std::size_t>(k)];
      if (b > 0) {
        if (b % step == 0) send(st::compose(st::Kind::progress, std::to_string(b * 100 / n)));
        if (c == '$' && prev != '\n') {
          out += "\r\n";
          ++linefeeds;
          if (!check.add('\r') || !check.add('\n')) break;
        }
      }
      if (!check.add(c)) break;
      out += c;
      if (c == '\n') {
        ++linefeeds;
        ++inputline;
      }
      prev = c;
    }
    if (check.refusal() != LineCheck::Refusal::none) break;
    if (!work->file().write(out)) {
      writeerror = errno;
      ok = false;
      b = first;
    }
  }
  if (ok && b == n) check.end();
  if (check.refusal() != LineCheck::Refusal::none) {
    // No line of station data is like it: nothing of the input is used.
    ::close(in);
    work->close();
    send("Error while pre-processing station data input file.");
    send("Line " + std::to_string(inputline) + " of the input file " +
         (check.refusal() == LineCheck::Refusal::nul
              ? std::string("holds a NUL byte.")
              : "is longer than " + std::to_string(MaxMCCLineLength) + " characters."));
    send(st::compose(st::Kind::errordialog, "Error while pre-processing station data input file."));
    return ConversionResult::Failed;
  }
  if (ok) send(st::compose(st::Kind::progress, "100"));
  ::close(in);
  if (!work->close() && ok) {
    writeerror = errno;
    ok = false;
  }
  if (!ok) {
    // A copy that could not be written names itself; the input is blamed
    // only for a byte that could not be read.
    send("Error while pre-processing station data input file.");
    send(writeerror != 0 ? "Error writing file " + work->temp().string() + ": " +
                               std::generic_category().message(writeerror)
                         : "Error occurred at byte " + std::to_string(b));
    send(st::compose(st::Kind::errordialog, "Error while pre-processing station data input file."));
    return writeerror != 0 ? ConversionResult::Broken : ConversionResult::Failed;
  }
  numlines = linefeeds + (prev != '\n' ? 1 : 0);
  send(st::compose(st::Kind::progress, "000"));
  return ConversionResult::Done;
}

// The lines of the working file, read one at a time; a line that ends the
// input (or a read error) ends them.
class Lines {
 public:
  explicit Lines(basin::File& f) : f_(f) {}
  bool next(std::string& line) {
    if (ended_) return false;
    // No line is held beyond the longest the pre-pass lets through; only
    // the junk that ends the input may be longer.
    bool cutoff = false;
    const basin::ReadStatus r = f_.readline(line, MaxMCCLineLength, cutoff);
    if (r != basin::ReadStatus::ok || (cutoff && !isendofinput(line))) {
      ended_ = true;
      failed_ = r != basin::ReadStatus::eof;
      return false;
    }
    ++count_;
    if (isendofinput(line)) ended_ = true;
    return !ended_;
  }
  // Reads up to the next line that begins with "$"; false when the input
  // ends first.
  bool skiptodollar() {
    std::string line;
    while (next(line)) {
      if (startswithdollar(line)) return true;
    }
    return false;
  }
  std::int64_t count() const { return count_; }  // lines read so far
  bool failed() const { return failed_; }

 private:
  basin::File& f_;
  std::int64_t count_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// One station block after its valid header: the station file written
// from its data lines as they are read, its name looked up in the
// destination folder through dest. The lines are read up to the next "$"
// line (atdollar) or the end of the input.
struct Block {
  ConversionResult result = ConversionResult::Done;
  bool atdollar = false;
};

Block ConvertStation(const std::string& hdr, Lines& lines, const StationFileJob& job,
                     basin::paths::Atmost most, const StatusSender& send,
                     basin::paths::KeptListings& dest) {
  Block blk;
  auto skip = [&] {
    blk.atdollar = lines.skiptodollar();
    return blk;
  };
  // The first data line decides the model (blank lines are no data).
  std::string line;
  bool data = false;
  while (lines.next(line)) {
    if (startswithdollar(line)) {
      blk.atdollar = true;
      break;
    }
    if (!isblankfield(line)) {
      data = true;
      break;
    }
  }
  const char prefix = data && line.size() >= 27 && !isblankfield(cols(line, 24, 4)) ? 'E' : 'M';
  if ((prefix == 'E' && !job.DoEvapStns) || (prefix == 'M' && !job.DoRunStns)) {
    return data ? skip() : blk;
  }

  const std::string_view firstchar = cols(hdr, 1, 1);
  const std::string_view stnid = cols(hdr, 2, 10);
  const std::string_view lat = cols(hdr, 12, 7);
  const std::string_view gap1 = cols(hdr, 19, 3);
  const std::string_view lon = cols(hdr, 22, 7);
  const std::string_view gap2 = cols(hdr, 29, 3);
  const std::string_view stnname = hdr.size() > 31 ? std::string_view(hdr).substr(31) : std::string_view{};

  // Stations whose file could not be archived or read back are refused
  // here, before any file is made.
  const std::string name = StationFileName(prefix, stnid);
  if (!IsSafeStationId(stnid)) {
    send("Station " + shownid(stnid) + " skipped: its id cannot name a station file.");
    return data ? skip() : blk;
  }
  const char stype = StationTypeLetter(stnid);
  if (stype != 'N' && stype != 'S' && stnid.size() == 10 && stnid.back() != ' ') {
    send("Station " + shownid(stnid) +
         " skipped: an id of ten characters leaves no room for the position in its station file.");
    return data ? skip() : blk;
  }
  const auto latv = ReadFieldNumber(lat, true);
  const auto lonv = ReadFieldNumber(lon, true);
  if (!latv || !lonv) {
    send("Error reading the position of station " + std::string(vorneutil::trimmed(stnid)));
    blk.result = ConversionResult::Broken;
    return blk;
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

  const std::string target = basin::paths::resolve(basin::paths::join(job.DestDir, name), dest).string();
  basin::paths::Replacement out(target, {}, basin::paths::Replacement::Leftover::remove, most,
                                basin::paths::Sweep::caller);
  int error = 0;  // why the station file could not be written
  const auto put = [&](std::string_view l) {
    if (out.file().writeline(l)) return true;
    error = errno;
    return false;
  };
  if (!out.isopen()) error = errno;
  bool written = out.isopen() && put(text);
  // The data lines up to the next "$" line or the end of the input.
  for (bool have = data; have && written; have = lines.next(line)) {
    if (startswithdollar(line)) {
      blk.atdollar = true;
      break;
    }
    if (isblankfield(line)) continue;  // blank lines are no station data
    if (stype == 'S') {
      const auto v = ReadFieldNumber(cols(line, 41, 7), true);
      if (!v) {
        send("Error reading the longitude of station " + std::string(vorneutil::trimmed(stnid)) +
             " in line " + std::to_string(lines.count()));
        blk.result = ConversionResult::Broken;
        return blk;
      }
      text.assign(line, 0, std::min<std::size_t>(line.size(), 40));
      text += fixed(0.0 - *v, 7);
      written = put(text);
    } else {
      written = put(line);
    }
  }
  if (written && !out.commit()) {
    error = errno;
    written = false;
  }
  if (!written) {
    send("Error while writing station file " + target + ": " + notwritten(error, out));
    blk.result = ConversionResult::Broken;
  }
  return blk;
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

bool IsSafeStationId(std::string_view id) { return archive::isbasename(StationFileName('M', id)); }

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
  // A working file that an earlier run left goes first, this process's own
  // too: it converts one file at a time.
  const fs::path workname = job.FileToProcess.parent_path() / std::string(PreprocessedInputName);
  basin::paths::removeleftovers(workname, basin::paths::LeftoverOwners::alsothisprocess);
  // And what a killed run left beside the station files it writes, once for
  // the folder rather than for each of them.
  basin::paths::removeleftoversin(basin::paths::posix(job.DestDir));
  std::optional<basin::paths::Replacement> work;
  std::int64_t numlines = 0;
  basin::paths::Atmost most;
  // The pre-pass fills the first fifth of the bar, the parse the rest.
  const ConversionResult pre =
      Preprocess(job.FileToProcess, workname, work, numlines, most, ProgressPart(send, 0, 20));
  if (pre != ConversionResult::Done) return pre;
  const StatusSender parsed = ProgressPart(send, 20, 100);

  basin::File f;
  if (!f.open(work->temp(), basin::OpenMode::read)) {
    send(
        st::compose(st::Kind::errordialog, "Error opening input file for creating station files."));
    return ConversionResult::Failed;
  }
  // The work file, not the input, could not be read.
  const auto unread = [&] {
    send(st::compose(st::Kind::errordialog,
                     "Error reading the pre-processed input file " + work->temp().string()));
    return ConversionResult::Broken;
  };

  parsed(st::compose(st::Kind::progress, "000"));
  send(st::compose(st::Kind::statusbar, "Processing input file..."));
  send("Now processing the input file into station files.");

  // The station files are looked for in one folder, again and again: it is
  // read once and then kept in step with its changes.
  basin::paths::KeptListings dest;
  Lines lines(f);
  // Lines before the first "$" line are no station data.
  if (!lines.skiptodollar()) return lines.failed() ? unread() : ConversionResult::Failed;

  // At a "$" line: the next line is a header, its block ends at the next
  // "$" line (a header that itself begins with "$" is an invalid header, and
  // the search for the next block starts after it). Progress goes out when
  // its percentage changes: a status message waits for the window.
  int shown = -1;
  std::string header;
  while (lines.next(header)) {
    if (stop && stop()) return ConversionResult::Failed;
    const auto percent = static_cast<int>(lines.count() * 100 / numlines);
    if (percent != shown) {
      parsed(st::compose(st::Kind::progress, std::to_string(percent)));
      shown = percent;
    }
    if (!IsAHeader(header)) {
      if (!lines.skiptodollar()) break;
      continue;
    }
    const Block blk = ConvertStation(header, lines, job, most, send, dest);
    if (blk.result != ConversionResult::Done) return blk.result;
    if (!blk.atdollar) break;
  }
  if (lines.failed()) return unread();

  parsed(st::compose(st::Kind::progress, "100"));
  f.close();
  work->discard();
  return ConversionResult::Done;
}

}  // namespace tarv
