#include "stovel/stovel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <system_error>

#include "archive/archive.h"
#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "stovel/stovel_subs.h"
#include "basin/fileio.h"
#include "basin/paths.h"

namespace stovel {

namespace fs = std::filesystem;

namespace {

namespace bh = basin::basinheader;

// What Stovel reads of a basin header file.
struct Header {
  std::string code;  // record 1, (A3)
  int32_t day = 0;   // record 4, (2I3, I5): end of the provisional data
  int32_t month = 0;
  int32_t year = 0;
};

// Reads record 1 and record 4 of the basin header file name in the current
// directory; false after the console line.
bool readheader(std::string_view name, Header& h, std::ostream& out) {
  basin::File f;
  if (!f.open(basin::paths::resolve(name), basin::OpenMode::read, bh::reclen)) {
    out << " Error opening " << name << "\n";
    return false;
  }
  std::string rec1;
  basin::calendar::Dmy provend;
  if (!bh::readtext(f, bh::lakename, rec1) || !bh::readdate(f, bh::provend, provend)) {
    out << " Error reading " << name << "\n";
    return false;
  }
  h.day = provend.day;
  h.month = provend.month;
  h.year = provend.year;
  h.code = bh::lakecode(rec1);
  return true;
}

// The lake code goes into file names: only three letters will do.
bool isthreeletters(std::string_view code) {
  return code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
         });
}

void usage(std::ostream& out) {
  out << " USAGE: Stovel [GIF] [MONTHLY]\n"
      << "      If GIF is specified, any GIF files present will be saved.\n"
      << "      If MONTHLY is specified, only the monthly results will be saved.\n";
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out) {
  // The command line as one text of at most linelength characters, the
  // program name as word 1; words from the second on count upper-cased.
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    line += args[i];
  }
  if (line.size() > linelength) line.resize(linelength);
  std::array<std::string, maxwords> words;
  int32_t n = 0;
  stovel_subs::parsecmdline(line, words, linelength, n);
  const auto nwords = static_cast<std::size_t>(std::clamp<int32_t>(n, 0, maxwords));
  for (std::size_t k = 1; k < nwords; ++k) stovel_subs::caps(words[k]);
  const auto has = [&](std::string_view word, std::size_t from) {
    return std::any_of(words.begin() + static_cast<std::ptrdiff_t>(std::min(from, nwords)),
                       words.begin() + static_cast<std::ptrdiff_t>(nwords),
                       [&](const std::string& w) { return w == word; });
  };
  if (has("HELP", 1)) {
    usage(out);
    return 0;
  }
  const bool gif = has("GIF", 0);
  const bool monthly = has("MONTHLY", 0);

  Header bsn;
  Header ebsn;
  if (!readheader("BSNNM", bsn, out)) return 1;
  if (!isthreeletters(bsn.code)) {
    out << " Invalid lake code in BSNNM\n";
    return 1;
  }
  if (!readheader("EBSNNM", ebsn, out)) return 1;
  // The two chains are not in step: nothing to archive.
  if (bsn.day != ebsn.day || bsn.month != ebsn.month || bsn.year != ebsn.year) return 1;

  // The stamp: the day after the end of the provisional data.
  int32_t seq = 0;
  int32_t d = 0, m = 0, y = 0;
  if (!stovel_subs::datesequence(bsn.day, bsn.month, bsn.year, seq, out)) return 1;
  if (!stovel_subs::sequencedate(d, m, y, seq + 1, out)) return 1;
  // A header date that is no day of the calendar (or whose next day has a
  // year of more than four digits) names no archive.
  if (!basin::calendar::isdate(bsn.day, bsn.month, bsn.year) || !basin::calendar::isdate(d, m, y)) {
    out << " Invalid date in BSNNM\n";
    return 1;
  }
  static const basin::ff::Format stampfmt("(I4.4, '_', I2.2, '_', I2.2)");
  const std::string stamp = stampfmt.write(y, m, d);
  const fs::path archivedir = basin::paths::resolve("../Archives");
  const fs::path target = basin::paths::resolve((archivedir / (stamp + "-PRN.ZIP")).string());

  archive::Archive zip;
  if (!zip.open(target, archive::Mode::openorcreate)) {
    out << " " << zip.message() << "\n";
    return 1;
  }
  const auto add = [&](const fs::path& file, const std::string& entry) {
    if (zip.add(file, entry)) return true;
    out << " " << zip.message() << "\n";
    return false;
  };

  // The tables, each under a name that carries the lake code.
  std::vector<std::string_view> tables{"OTLKMNTH"};
  if (!monthly) tables.insert(tables.end(), {"OTLKYEAR", "OTLKQMON", "OTLKWKLY"});
  for (std::string_view table : tables) {
    const std::string name = std::string(table) + ".PRN";
    const fs::path file = basin::paths::resolve(name);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
      out << " Cannot find " << name << "\n";
      continue;
    }
    if (!add(file, std::string(table) + "_" + bsn.code + ".PRN")) return 1;
  }

  if (gif) {
    const fs::path gifdir = basin::paths::resolve("../GIF");
    const std::string pattern = bsn.code + "_*.GIF";
    const std::vector<std::string> graphs = basin::paths::listfiles(gifdir, pattern);
    if (graphs.empty()) out << " Cannot find " << (gifdir / pattern).string() << "\n";
    for (const std::string& g : graphs) {
      if (!add(gifdir / g, g)) return 1;
    }
  }

  if (!zip.close()) {
    out << " " << zip.message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace stovel
