/*
 * Keeps a table of numbered units, each owning an open basin::File, and builds file chores on it:
 * opening and closing by unit, deleting, copying, renaming, and a cancel check that looks for a
 * CANCEL.INT file. Two records live in the shared units object. connected maps a unit to its file
 * and alone decides whether a unit is in use. openedfileunits with openedfiles is a separate list
 * of units opened through openfile or copyfile; filewasopened and filewasclosed maintain it and
 * closeallfiles walks it, so openfile and closefile must be paired for the two records to agree.
 * Float rounding to significant digits and comparison at float precision sit alongside.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"

namespace vorneutil {

namespace fs = std::filesystem;
using errorprocess::report;

// The shared unit table that the unit and file functions below read and change.
Units units;

// Empty slots of the open-file list hold -1.
Units::Units() { openedfileunits.fill(-1); }

// Drops both records at once, destroying the connected files and forgetting the open-file list, so
// afterwards no unit is in use.
void Units::reset() {
  connected.clear();  // closes every file
  openedfileunits.fill(-1);
  openedfiles = 0;
}

// Gives the lowest unit from firstfreeunit to lastfreeunit that has no connected file. When all
// are taken it reports an error and gives -1, so callers test errorprocess::failed() before using
// the result.
int32_t getfreeunitnumber() {
  for (int32_t u = firstfreeunit; u <= lastfreeunit; ++u) {
    if (!unitisinuse(u)) return u;
  }
  report("Unable to get available unit number");
  return -1;
}

// A unit is in use exactly when connected holds a file for it; the next two functions are its
// negations under other names.
bool unitisinuse(int32_t unit) { return units.connected.count(unit) != 0; }
bool unitisavailable(int32_t unit) { return !unitisinuse(unit); }
bool fileisopen(int32_t unit) { return !unitisavailable(unit); }

// Adds unit to the open-file list. A unit already listed is reported and not added twice; with
// maxopenfiles entries already present the unit is reported and left out of the list.
void filewasopened(int32_t unit) {
  for (int32_t i = 0; i < units.openedfiles; ++i) {
    if (units.openedfileunits[static_cast<std::size_t>(i)] == unit) {
      report("Unit " + std::to_string(unit).substr(0, 6) + " was already OPEN!");
      return;
    }
  }
  if (units.openedfiles >= maxopenfiles) {
    report("Programmed limit on number of open files was exceeded!");
    return;
  }
  units.openedfileunits[static_cast<std::size_t>(units.openedfiles)] = unit;
  ++units.openedfiles;
}

// Removes unit by moving the last entry into its slot, so the list's order is not kept. If the
// unit appears more than once, the last match is removed; an unlisted unit changes nothing.
void filewasclosed(int32_t unit) {
  int32_t slot = -1;
  for (int32_t i = 0; i < units.openedfiles; ++i) {
    if (units.openedfileunits[static_cast<std::size_t>(i)] == unit) slot = i;
  }
  if (slot < 0) return;
  const auto last = static_cast<std::size_t>(units.openedfiles - 1);
  units.openedfileunits[static_cast<std::size_t>(slot)] = units.openedfileunits[last];
  units.openedfileunits[last] = -1;
  --units.openedfiles;
}

// Closes listed units from the end of the list back to the start. Units connected through openunit
// alone, without filewasopened, are not listed and stay open.
void closeallfiles() {
  while (units.openedfiles > 0) {
    const auto last = static_cast<std::size_t>(units.openedfiles - 1);
    closeunit(units.openedfileunits[last]);
    units.openedfileunits[last] = -1;
    --units.openedfiles;
  }
}

// Forgets the open-file list without closing anything: the files stay connected and their units
// stay in use.
void clearfilesopen() {
  units.openedfiles = 0;
  units.openedfileunits.fill(-1);
}

// Connects unit to the file at path opened in mode with record length reclen. It gives false
// without a message when the unit is already connected or the open fails, and it records nothing
// in the open-file list.
bool openunit(int32_t unit, std::string_view path, basin::OpenMode mode, std::size_t reclen,
              basin::paths::KeptListings* kept) {
  if (unitisinuse(unit)) return false;
  auto f = std::make_unique<basin::File>();
  if (kept ? !basin::paths::openresolved(*f, path, mode, reclen, *kept)
           : !basin::paths::openresolved(*f, path, mode, reclen)) {
    return false;
  }
  // The table takes ownership; the file is destroyed when its entry is erased.
  units.connected.emplace(unit, std::move(f));
  return true;
}

// The file connected to unit, or null; the pointer is valid only until that unit is closed, since
// closing erases and destroys the file.
basin::File* unitfile(int32_t unit) {
  const auto it = units.connected.find(unit);
  return it == units.connected.end() ? nullptr : it->second.get();
}

namespace {

// Closes the unit's file by close (File::close or File::closedelete) and
// frees the unit; absent when the unit is not connected.
bool closeby(int32_t unit, bool (basin::File::*close)(), bool absent) {
  const auto it = units.connected.find(unit);
  if (it == units.connected.end()) return absent;
  const bool ok = (*it->second.*close)();
  // The entry is erased even when close failed, so the unit is free either way and the failure
  // shows only in the result.
  units.connected.erase(it);
  return ok;
}

}  // namespace

// An unconnected unit counts as closed for closeunit but as a failure for closeunitdelete, whose
// caller in deletefile then reports an error.
bool closeunit(int32_t unit) { return closeby(unit, &basin::File::close, true); }

bool closeunitdelete(int32_t unit) { return closeby(unit, &basin::File::closedelete, false); }

// Opens path on a new unit and lists it, giving the unit or -1. A failure flagged in errorprocess,
// such as having no free unit, stops before the open; a full open-file list stops after it.
int32_t openfile(std::string_view path, basin::OpenMode mode, std::size_t reclen,
                 basin::paths::KeptListings* kept) {
  const int32_t unit = getfreeunitnumber();
  if (errorprocess::failed()) return -1;
  if (!openunit(unit, path, mode, reclen, kept)) return -1;
  filewasopened(unit);
  if (errorprocess::failed()) return -1;
  return unit;
}

// Both steps run even when one finds nothing, so an unconnected or unlisted unit passes without a
// message.
void closefile(int32_t unit) {
  closeunit(unit);
  filewasclosed(unit);
}

// Only the existence of CANCEL.INT at its resolved path is checked, and an error while checking
// counts as absent. The next function differs only in its message and error code.
bool userwantstocancel() {
  std::error_code ec;
  if (!fs::exists(basin::paths::resolve("CANCEL.INT"), ec)) return false;
  report("User has requested that the procedure be cancelled.", errorprocess::cancelrequested);
  return true;
}

bool userrequestedtermination() {
  std::error_code ec;
  if (!fs::exists(basin::paths::resolve("CANCEL.INT"), ec)) return false;
  report("User canceled the process.", errorprocess::runterminated);
  return true;
}

// Deletes by opening the file for reading on a free unit and closing it with closeunitdelete. The
// unit is not listed, since it is freed again at once. A name with no file behind it is skipped
// silently.
void deletefile(std::string_view name) {
  const std::string n = std::string(trimmed(name));
  if (!basin::paths::isfile(n)) return;
  const int32_t unit = getfreeunitnumber();
  if (errorprocess::failed()) return;
  // A file that cannot be opened (held elsewhere) is left without a message.
  if (!openunit(unit, n, basin::OpenMode::read)) return;
  if (!closeunitdelete(unit)) report("Error deleting " + n);
}

// Copies source onto destination, which is opened in create mode. Both sides use listed units, and
// on success both are closed with their list entries removed.
void copyfile(std::string_view source, std::string_view destination) {
  const std::string src = std::string(trimmed(source));
  const std::string dst = std::string(trimmed(destination));
  if (!basin::paths::isfile(src)) {
    report("Error copying file.  " + src + " does not exist.");
    return;
  }
  // Copying a file onto itself (under another spelling) must not empty it.
  if (basin::paths::samefile(basin::paths::resolve(src), basin::paths::resolve(dst))) return;

  // A free unit opened on one side of the copy; nullopt after a failure.
  const auto opened = [](const std::string& path, basin::OpenMode mode) -> std::optional<int32_t> {
    const int32_t unit = getfreeunitnumber();
    if (errorprocess::failed()) return std::nullopt;
    if (!openunit(unit, path, mode)) {
      report("Error opening " + path + " for copy.");
      return std::nullopt;
    }
    filewasopened(unit);
    if (errorprocess::failed()) return std::nullopt;
    return unit;
  };
  // The destination is opened only after the source, so a source that fails to open never creates
  // it.
  const std::optional<int32_t> openin = opened(src, basin::OpenMode::read);
  if (!openin) return;
  const std::optional<int32_t> openout = opened(dst, basin::OpenMode::create);
  if (!openout) return;
  const int32_t in = *openin;
  const int32_t out = *openout;

  basin::File* fin = unitfile(in);
  basin::File* fout = unitfile(out);
  // A 64 KiB buffer. With a record length of 1 each record is one byte, so records count bytes,
  // and the first has number 1.
  std::vector<char> buffer(1 << 16);
  fin->setreclen(1);
  int64_t next = 1;
  const int64_t total = fin->size();
  // A negative size means the size could not be found.
  if (total < 0) {
    report("Error reading " + src + " for copy.");
    return;
  }
  while (next <= total) {
    // Each pass reads the smaller of a full buffer and what is left. For a 100000-byte file:
    // records 1 to 65536, then n = 100000 - 65537 + 1 = 34464.
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(buffer.size()), total - next + 1);
    if (!fin->readrecs(next, n, buffer.data())) {
      report("Error reading " + src + " for copy.");
      return;
    }
    if (!fout->write(buffer.data(), static_cast<std::size_t>(n))) {
      report("Error writing to " + dst + " for copy.");
      return;
    }
    next += n;
  }
  // The input's close result is not checked. The output's is, and a failed output close is
  // reported as a write error after its list entry is removed.
  closeunit(in);
  filewasclosed(in);
  if (!closeunit(out)) {
    filewasclosed(out);
    report("Error writing to " + dst + " for copy.");
    return;
  }
  filewasclosed(out);
}

// Renames by copying and then deleting. ok becomes true once the copy flagged no failure; a failed
// delete is reported by deletefile but leaves ok true.
void renamefile(std::string_view oldname, std::string_view newname, bool& ok) {
  ok = false;
  const fs::path from = basin::paths::resolve(std::string(trimmed(oldname)));
  const fs::path to = basin::paths::resolve(std::string(trimmed(newname)));
  if (basin::paths::samefile(from, to)) {
    // One file under two spellings: copying and deleting would lose it.
    ok = true;
    return;
  }
  copyfile(oldname, newname);
  if (errorprocess::failed()) return;
  deletefile(oldname);
  ok = true;
}

// Renames through the file system. A different file already at the new name is removed first; when
// both names lead to one file nothing is removed, since that would remove the source. ok reflects
// only the rename, because its error code replaces any set by the check or removal.
void rename_system(std::string_view oldname, std::string_view newname, bool& ok) {
  const fs::path from = basin::paths::resolve(std::string(trimmed(oldname)));
  const fs::path to = basin::paths::resolve(std::string(trimmed(newname)));
  std::error_code ec;
  if (!basin::paths::samefile(from, to)) {
    if (fs::exists(to, ec)) fs::remove(to, ec);
  }
  fs::rename(from, to, ec);
  ok = !ec;
}

// Keeps what follows the last slash or backslash: "a/b\c.txt" gives "c.txt", and a name ending in
// a separator gives an empty string.
std::string filenamenopath(std::string_view fullname) {
  const auto p = fullname.find_last_of("\\/");
  return std::string(p == std::string_view::npos ? fullname : fullname.substr(p + 1));
}

// Rounds the magnitude of x half up to n significant digits; values under 1e-30 in size are
// reported and left unchanged. scale gives the place value of the n-th digit. For x = 1234.5 and n
// = 2: e = 3 and p = 100, adding p/2 gives 1284.5, and q = 12.845 is cut to 12, giving 1200.
void round(float& x, int32_t n) {
  if (std::fabs(x) < 1.0E-30f) {
    report("Cannot ROUND zero argument");
    return;
  }
  // The rule is defined on the magnitude; a negative value keeps its sign.
  const double sign = x < 0 ? -1.0 : 1.0;
  double v = std::fabs(static_cast<double>(x));
  auto scale = [n](double value) {
    // The cast cuts toward zero, so for values below 1 e is one too high (log10 of 0.0456 is
    // -1.34, which gives -1); the division by 10 below makes up for it.
    const int e = static_cast<int>(std::log10(value * 0.999999999999999));
    double p = std::pow(10.0, e + 1 - n);
    if (value <= 1) p /= 10;
    return p;
  };
  double p = scale(v);
  v += p / 2;
  // The place value is found again after the half unit is added, because the sum may have crossed
  // a power of ten.
  p = scale(v);
  // The factor slightly above 1 keeps a quotient that should be whole but lands just below it from
  // being cut down by a unit.
  const double q = v * 1.00000000000001 / p;
  x = static_cast<float>(sign * std::trunc(q) * p);
}

namespace {
// The gap from y to the next float away from zero. frexp gives y = m * 2^k, and a float's 24-bit
// significand makes the gap 2^(k-24): for y = 1, m = 0.5 and k = 1, giving 2^-23. Zero and tiny
// values get 2^-126, the smallest normal float.
double spacing(float y) {
  const double tiny = std::ldexp(1.0, -126);
  if (y == 0.0f) return tiny;
  int k;
  std::frexp(static_cast<double>(y), &k);  // y = m * 2^k, 0.5 <= |m| < 1
  const double s = std::ldexp(1.0, k - 24);
  return s < tiny ? tiny : s;
}
}  // namespace

// Equal when the values differ by less than the smaller of their two gaps; the difference is taken
// in double, away from float rounding.
bool requal(float a, float b) {
  const double d = std::fabs(static_cast<double>(a) - static_cast<double>(b));
  return d < std::min(spacing(a), spacing(b));
}

// Matches -9.9E19 through requal, at float precision.
bool ismissing(float x) { return requal(x, -9.9E19f); }

}  // namespace vorneutil
