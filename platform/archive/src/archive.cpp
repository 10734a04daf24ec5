/*
 * Builds, updates and extracts zip archives through libzip, allowing only entries whose names are
 * plain base names. A writing open copies the existing archive to a uniquely named work file
 * beside it, and libzip edits that copy. close has libzip rewrite the work file and then renames
 * it over the archive, so the archive itself changes only at that rename. Extraction first checks
 * every entry's name, uniqueness and declared size against the limits in checkentries. It then
 * streams each entry into an exclusively created temporary in the target directory and renames it
 * into place. Every public call records its outcome in status_ and message_ through ready or fail.
 */
#include "archive/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "basin/fileio.h"
#include "basin/paths.h"

namespace archive {

namespace fs = std::filesystem;

namespace {

// Length argument of zip_source_file_create that reads the file to its end.
#ifdef ZIP_LENGTH_TO_END
constexpr zip_int64_t wholefile = ZIP_LENGTH_TO_END;
#else
constexpr zip_int64_t wholefile = -1;
#endif

// The text of a libzip error code.
std::string zipcodetext(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  // The text is copied into the string before zip_error_fini, which releases what the error holds.
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// The text of the archive's last error.
std::string ziptext(zip_t* za) { return zip_error_strerror(zip_get_error(za)); }

// Writes all bytes; false on a write error.
bool writeall(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    // An interrupted write is retried. A zero-byte write also counts as failure, so the loop
    // cannot spin forever, and errno is left for the caller to report.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

std::string_view describe(Status s) {
  switch (s) {
    case Status::ok: return "ok";
    case Status::notopen: return "no archive open";
    case Status::openfailed: return "cannot be opened";
    case Status::notazip: return "not a zip archive";
    case Status::badsource: return "cannot be read";
    case Status::unsafename: return "entry name not allowed";
    case Status::noentry: return "no such entry";
    case Status::readfailed: return "entry cannot be read";
    case Status::writefailed: return "cannot be written";
    case Status::readonly: return "archive opened read-only";
    case Status::duplicatename: return "entry name found twice";
    case Status::toolarge: return "expands beyond the extraction limits";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

bool isbasename(std::string_view name) {
  if (name.empty() || name == ".") return false;
  // Any ".." anywhere is refused, so "a..b" fails as well as "..".
  if (name.find("..") != std::string_view::npos) return false;
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  // A drive letter and colon ("C:NAME") is an absolute name where these
  // archives come from.
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return false;
  // The name is scanned as UTF-8 bytes. Besides ASCII controls and DEL, it refuses the encodings
  // of C1 controls and of the marks that reorder how text is shown.
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f) return false;
    // Past the end next yields 0, which matches no continuation range, so a sequence cut off at
    // the end of the name is not refused.
    const auto next = [&](std::size_t k) {
      return i + k < name.size() ? static_cast<unsigned char>(name[i + k]) : 0u;
    };
    if (c == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) return false;  // C1
    if (c == 0xd8 && next(1) == 0x9c) return false;                      // U+061C
    if (c == 0xe2 && next(1) == 0x80 &&
        ((next(2) >= 0x8e && next(2) <= 0x8f) || (next(2) >= 0xaa && next(2) <= 0xae)))
      return false;  // U+200E, U+200F, U+202A..U+202E
    if (c == 0xe2 && next(1) == 0x81 && next(2) >= 0xa6 && next(2) <= 0xa9) return false;  // U+2066..U+2069
  }
  return true;
}

Archive::~Archive() { discard(); }

// The source is left with no archive and an empty work path, so its destructor discards nothing.
Archive::Archive(Archive&& other) noexcept
    : za_(std::exchange(other.za_, nullptr)),
      path_(std::move(other.path_)),
      full_(std::move(other.full_)),
      work_(std::exchange(other.work_, {})),
      bits_(other.bits_),
      most_(other.most_),
      readonly_(other.readonly_),
      truncate_(other.truncate_),
      changed_(other.changed_),
      status_(other.status_),
      message_(std::move(other.message_)) {}

Archive& Archive::operator=(Archive&& other) noexcept {
  if (this != &other) {
    // This object's own open archive and work file are dropped before it takes over the other's.
    discard();
    za_ = std::exchange(other.za_, nullptr);
    path_ = std::move(other.path_);
    full_ = std::move(other.full_);
    work_ = std::exchange(other.work_, {});
    bits_ = other.bits_;
    most_ = other.most_;
    readonly_ = other.readonly_;
    truncate_ = other.truncate_;
    changed_ = other.changed_;
    status_ = other.status_;
    message_ = std::move(other.message_);
  }
  return *this;
}

// Always returns false, so callers can write return fail(...).
bool Archive::fail(Status s, std::string text) {
  status_ = s;
  message_ = std::move(text);
  return false;
}

bool Archive::ready(bool changing) {
  if (!za_) return fail(Status::notopen, std::string(describe(Status::notopen)));
  if (changing && readonly_) {
    return fail(Status::readonly, path_.string() + ": " + std::string(describe(Status::readonly)));
  }
  // A successful check clears the previous call's error, so status() always describes the latest
  // call.
  status_ = Status::ok;
  message_.clear();
  return true;
}

bool Archive::open(const fs::path& p, Mode mode) {
  // Any archive still open is discarded unwritten, along with its work file.
  discard();
  path_ = p;
  readonly_ = mode == Mode::readonly;
  truncate_ = mode == Mode::truncate;
  changed_ = false;
  int flags = 0;
  switch (mode) {
    case Mode::openorcreate: flags = ZIP_CREATE; break;
    case Mode::truncate: flags = ZIP_CREATE | ZIP_TRUNCATE; break;
    case Mode::readonly: flags = ZIP_RDONLY; break;
  }
  // libzip keeps the name and builds its temporary file from it at close:
  // an absolute name keeps that beside the archive whatever the current
  // directory is by then.
  std::error_code ec;
  const fs::path full = fs::absolute(p, ec);
  // If the absolute path cannot be built, the name as given is used.
  full_ = ec ? p : full;
  struct stat st {};
  // These are the existing archive's permission bits, or 0 when nothing is there. extractindex
  // masks extracted files with them.
  bits_ = ::stat(full_.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
  // Starts with every bit set; each add narrows it to the bits its file shares.
  most_ = 0777;
  bool existing = false;
  if (!readonly_ && !beginwrite(existing)) return false;
  // (libzip takes an empty file for an empty archive only when it truncates.)
  if (!readonly_ && !existing) flags |= ZIP_TRUNCATE;
  int code = 0;
  // A read-only open reads the archive itself; the other modes edit the work file.
  za_ = zip_open(readonly_ ? full_.c_str() : work_.c_str(), flags, &code);
  if (!za_) {
    dropwork();
    const Status s =
        (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS) ? Status::notazip : Status::openfailed;
    return fail(s, p.string() + ": " + std::string(describe(s)) + " (" + zipcodetext(code) + ")");
  }
  status_ = Status::ok;
  message_.clear();
  return true;
}

bool Archive::beginwrite(bool& existing) {
  // What killed writes of this archive left beside it goes first: their
  // work files and libzip's temporaries beside those, whose process has
  // ended.
  basin::paths::removeleftovers(full_);
  std::string made;
  // The stem carries this process's id, so a later writer can tell a running writer's leftovers
  // from those of one that has ended.
  const int fd = basin::paths::createunique(AT_FDCWD, basin::paths::newfilestem(full_, ::getpid()), made);
  if (fd < 0) {
    return fail(Status::writefailed, path_.string() + ": " + std::string(describe(Status::writefailed)) + " (" +
                                         std::strerror(errno) + ")");
  }
  work_ = made;
  // An archive that is updated: its entries go to the work file first.
  int error = 0;
  // Truncate mode copies nothing: the work file starts empty.
  if (!truncate_) {
    struct stat st {};
    const int in = basin::openregular(full_, O_RDONLY, st);
    // A missing archive is not an error, since it is about to be created.
    if (in < 0 && errno != ENOENT) error = errno;
    existing = in >= 0;
    if (in >= 0) {
      std::array<char, 65536> buf;
      for (;;) {
        const ssize_t got = ::read(in, buf.data(), buf.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          if (got < 0) error = errno;
          break;
        }
        if (!writeall(fd, buf.data(), static_cast<std::size_t>(got))) {
          error = errno;
          break;
        }
      }
      ::close(in);
    }
  }
  // An error from close is kept only if nothing failed earlier, so the first errno is the one
  // reported.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    // The partly copied work file is removed, and za_ stays null.
    dropwork();
    return fail(Status::openfailed, path_.string() + ": " + std::string(describe(Status::openfailed)) + " (" +
                                        std::strerror(error) + ")");
  }
  return true;
}

void Archive::dropwork() {
  // Safe to call repeatedly: the path is cleared after the unlink.
  if (!work_.empty()) ::unlink(work_.c_str());
  work_.clear();
}

// The entry takes the file's last path component, so "sub/X.TXT" is stored as "X.TXT".
bool Archive::add(const fs::path& file) { return add(file, file.filename().string()); }

bool Archive::add(const fs::path& file, std::string_view entryname) {
  if (!ready(true)) return false;
  const std::string name(entryname);
  if (!isbasename(name)) {
    return fail(Status::unsafename, std::string(describe(Status::unsafename)) + ": \"" + name + "\"");
  }
  std::error_code ec;
  const fs::path full = fs::absolute(file, ec);
  struct stat st {};
  // Only regular files are accepted; a directory or a missing path gives badsource.
  if (ec || ::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return fail(Status::badsource, file.string() + ": " + std::string(describe(Status::badsource)));
  }
  zip_error_t err;
  zip_error_init(&err);
  // libzip reads the file only when the archive is written at close, so a source removed in
  // between makes close fail.
  zip_source_t* src = zip_source_file_create(full.c_str(), 0, wholefile, &err);
  if (!src) {
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return fail(Status::badsource,
                file.string() + ": " + std::string(describe(Status::badsource)) + " (" + text + ")");
  }
  zip_error_fini(&err);
  // Every copy of the name: the first is replaced in place, the others go
  // (libzip's own lookup finds only one of them).
  std::vector<zip_uint64_t> copies;
  const zip_int64_t n = zip_get_num_entries(za_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* other = zip_get_name(za_, static_cast<zip_uint64_t>(i), 0);
    if (other && name == other) copies.push_back(static_cast<zip_uint64_t>(i));
  }
  if (!copies.empty()) {
    if (zip_file_replace(za_, copies.front(), src, 0) < 0) {
      // The source was not taken over by libzip, so it is freed here.
      zip_source_free(src);
      return fail(Status::writefailed, path_.string() + ": cannot add \"" + name + "\" (" +
                                           ziptext(za_) + ")");
    }
    // The first copy keeps its position in the archive and the later copies go. Afterwards exactly
    // one entry has the name.
    for (std::size_t k = 1; k < copies.size(); ++k) zip_delete(za_, copies[k]);
    // For example, an archive with a 0644 member and a 0600 member ends with most_ at 0600.
    most_ &= st.st_mode & 0777;
    changed_ = true;
    return true;
  }
  if (zip_file_add(za_, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
    zip_source_free(src);
    return fail(Status::writefailed, path_.string() + ": cannot add \"" + name + "\" (" +
                                         ziptext(za_) + ")");
  }
  most_ &= st.st_mode & 0777;
  changed_ = true;
  return true;
}

std::vector<std::string> Archive::list() const {
  std::vector<std::string> names;
  if (!za_) return names;
  const zip_int64_t n = zip_get_num_entries(za_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(za_, static_cast<zip_uint64_t>(i), 0);
    if (name) names.emplace_back(name);  // deleted entries have no name
  }
  return names;
}

void Archive::setlimits(const Limits& l) {
  // Each limit is clamped to its built-in maximum, so a caller can only lower the limits.
  limits_.bytes = std::min(l.bytes, maxextractbytes);
  limits_.ratio = std::min(l.ratio, maxexpansion);
  limits_.floor = std::min(l.floor, expansionfloor);
}

bool Archive::checkentries(std::vector<std::pair<std::int64_t, std::string>>& entries,
                           std::uint64_t& left) {
  entries.clear();
  std::set<std::string> seen;
  std::uint64_t declared = 0;
  std::uint64_t packed = 0;
  const zip_int64_t n = zip_get_num_entries(za_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(za_, static_cast<zip_uint64_t>(i), 0);
    // Entries deleted in this session have no name and are skipped.
    if (!name) continue;
    // The name as stored counts too: libzip shows stored control bytes as
    // the graphic characters of code page 437.
    const char* raw = zip_get_name(za_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // The raw name is checked as well, because the decoded name may show control bytes as
    // printable characters.
    if (!isbasename(name) || !raw || !isbasename(raw)) {
      return fail(Status::unsafename, path_.string() + ": " +
                                          std::string(describe(Status::unsafename)) + ": \"" +
                                          name + "\"");
    }
    if (!seen.insert(name).second) {
      return fail(Status::duplicatename, path_.string() + ": " +
                                             std::string(describe(Status::duplicatename)) + ": \"" +
                                             name + "\"");
    }
    zip_stat_t st;
    if (zip_stat_index(za_, static_cast<zip_uint64_t>(i), 0, &st) == 0) {
      if (st.valid & ZIP_STAT_SIZE) declared += st.size;
      if (st.valid & ZIP_STAT_COMP_SIZE) packed += st.comp_size;
    }
    entries.emplace_back(i, name);
  }
  std::error_code ec;
  // The size of the archive on disk is the base for the ratio. If it cannot be read, the sum of
  // the compressed sizes is used instead.
  const std::uintmax_t ondisk = fs::file_size(path_, ec);
  const std::uint64_t base = ec ? packed : static_cast<std::uint64_t>(ondisk);
  // Guards base * ratio against overflow. The max with 1 avoids dividing by zero when ratio is 0.
  const std::uint64_t ratiocap =
      base > std::numeric_limits<std::uint64_t>::max() / std::max<std::uint64_t>(limits_.ratio, 1)
          ? std::numeric_limits<std::uint64_t>::max()
          : base * limits_.ratio;
  // Worked example: bytes 1000, the largest ratio, floor 0 and three entries declaring 400 each.
  // left becomes min(1000, ratiocap) = 1000, and 1200 declared exceeds it, giving toolarge. left
  // is also the byte budget that extraction spends.
  left = std::min(limits_.bytes, std::max(limits_.floor, ratiocap));
  if (declared > left) {
    return fail(Status::toolarge, path_.string() + ": " + std::string(describe(Status::toolarge)));
  }
  return true;
}

bool Archive::extractall(const fs::path& dir) {
  if (!ready(false)) return false;
  // Every name is checked before anything is written.
  std::vector<std::pair<zip_int64_t, std::string>> entries;
  std::uint64_t left = 0;
  if (!checkentries(entries, left)) return false;
  // Writing relative to one directory descriptor keeps every temporary and rename in the same
  // directory.
  const int dirfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) {
    return fail(Status::writefailed, dir.string() + ": " + std::string(describe(Status::writefailed)) +
                                         " (" + std::strerror(errno) + ")");
  }
  bool ok = true;
  for (const auto& [index, name] : entries) {
    // Stops at the first failure. Files already extracted by then stay in place.
    if (!extractindex(index, name, dirfd, dir, left)) {
      ok = false;
      break;
    }
  }
  ::close(dirfd);
  return ok;
}

bool Archive::extract(std::string_view entryname, const fs::path& dir) {
  if (!ready(false)) return false;
  const std::string name(entryname);
  if (!isbasename(name)) {
    return fail(Status::unsafename, std::string(describe(Status::unsafename)) + ": \"" + name + "\"");
  }
  std::vector<std::pair<zip_int64_t, std::string>> entries;
  std::uint64_t left = 0;
  // The whole archive is checked even for one entry, so one bad name or duplicate refuses every
  // single extraction.
  if (!checkentries(entries, left)) return false;
  // checkentries has already proved the names unique, so this lookup cannot pick between copies.
  const zip_int64_t index = zip_name_locate(za_, name.c_str(), 0);
  if (index < 0) {
    return fail(Status::noentry, path_.string() + ": " + std::string(describe(Status::noentry)) +
                                     " \"" + name + "\"");
  }
  const int dirfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) {
    return fail(Status::writefailed, dir.string() + ": " + std::string(describe(Status::writefailed)) +
                                         " (" + std::strerror(errno) + ")");
  }
  const bool ok = extractindex(index, name, dirfd, dir, left);
  ::close(dirfd);
  return ok;
}

bool Archive::extractindex(std::int64_t index, const std::string& name, int dirfd,
                           const fs::path& dir, std::uint64_t& left) {
  const auto idx = static_cast<zip_uint64_t>(index);
  zip_file_t* zf = zip_fopen_index(za_, idx, 0);
  if (!zf) {
    return fail(Status::readfailed, path_.string() + ": " + std::string(describe(Status::readfailed)) +
                                        " \"" + name + "\" (" + ziptext(za_) + ")");
  }

  // A new file of our own beside the final name, made exclusively: nothing
  // that already stands there (a link in particular) is opened.
  std::string tmp;
  // The new file's mode is 0644 narrowed by the archive's own bits. With an archive at 0600, the
  // file is created 0600.
  const int fd = basin::paths::createunique(dirfd, ".extract-", tmp, 0644 & bits_);
  if (fd < 0) {
    const std::string reason = std::strerror(errno);
    zip_fclose(zf);
    return fail(Status::writefailed, (dir / name).string() + ": " +
                                         std::string(describe(Status::writefailed)) + " (" +
                                         reason + ")");
  }

  std::array<char, 65536> buf;
  bool readok = true;
  bool writeok = true;
  bool toolarge = false;
  for (;;) {
    const zip_int64_t got = zip_fread(zf, buf.data(), buf.size());
    if (got < 0) {
      readok = false;  // includes a checksum that does not match at the end
      break;
    }
    if (got == 0) break;
    // The streamed bytes are counted, not the declared size. An entry that declares 10 bytes but
    // holds more stops once the shared budget is spent.
    if (static_cast<std::uint64_t>(got) > left) {
      toolarge = true;
      break;
    }
    left -= static_cast<std::uint64_t>(got);
    if (!writeall(fd, buf.data(), static_cast<std::size_t>(got))) {
      writeok = false;
      break;
    }
  }
  // The read error text is taken before zip_fclose frees the file handle.
  std::string readerror = readok ? std::string() : zip_error_strerror(zip_file_get_error(zf));
  // A checksum mismatch can surface only at close. In that case the data read so far is rejected.
  if (zip_fclose(zf) != 0 && readok) {
    readok = false;
    readerror = "bad checksum or damaged data";
  }
  zip_stat_t st;
  // The entry's modification time is applied only to a complete, successfully written file.
  if (readok && writeok && zip_stat_index(za_, idx, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)) {
    const struct timespec times[2] = {{st.mtime, 0}, {st.mtime, 0}};
    ::futimens(fd, times);
  }
  if (::close(fd) != 0) writeok = false;
  if (toolarge) {
    ::unlinkat(dirfd, tmp.c_str(), 0);
    return fail(Status::toolarge, path_.string() + ": " + std::string(describe(Status::toolarge)));
  }
  // renameat replaces whatever stands under the name, including a symbolic link, without following
  // it.
  if (readok && writeok && ::renameat(dirfd, tmp.c_str(), dirfd, name.c_str()) != 0) {
    writeok = false;
  }
  if (!readok || !writeok) {
    const std::string reason = std::strerror(errno);
    ::unlinkat(dirfd, tmp.c_str(), 0);
    if (!readok) {
      return fail(Status::readfailed, path_.string() + ": " +
                                          std::string(describe(Status::readfailed)) + " \"" + name +
                                          "\" (" + readerror + ")");
    }
    return fail(Status::writefailed, (dir / name).string() + ": " +
                                         std::string(describe(Status::writefailed)) + " (" +
                                         reason + ")");
  }
  return true;
}

bool Archive::close() {
  if (!za_) return fail(Status::notopen, std::string(describe(Status::notopen)));
  if (readonly_) {
    discard();
    status_ = Status::ok;
    message_.clear();
    return true;
  }
  // On failure the archive is discarded before the error is recorded, so the object is left closed
  // and the work file removed.
  const auto failed = [this](const std::string& reason) {
    discard();
    return fail(Status::writefailed,
                path_.string() + ": " + std::string(describe(Status::writefailed)) + " (" + reason + ")");
  };
  // The work file is dropped, leaving an existing archive byte-for-byte unchanged and creating no
  // new one.
  if (!changed_ && !truncate_) {
    // Nothing added: the archive stays as it is (or absent).
    discard();
    status_ = Status::ok;
    message_.clear();
    return true;
  }
  zip_int64_t entries = 0;
  const zip_int64_t n = zip_get_num_entries(za_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    if (zip_get_name(za_, static_cast<zip_uint64_t>(i), 0)) ++entries;  // deleted entries have no name
  }
  if (entries == 0) {
    // No archive: a truncated one goes, a new one is not made.
    discard();
    // A truncated archive left with no entries is removed from disk; one that is already gone is
    // not an error.
    if (truncate_ && ::unlink(full_.c_str()) != 0 && errno != ENOENT) return failed(std::strerror(errno));
    status_ = Status::ok;
    message_.clear();
    return true;
  }
  // The work file's bits, which libzip gives its temporary: those of the
  // archive it replaces (a link there lends none: a new file's then), within
  // the bound of the members.
  struct stat st {};
  // lstat is used so that a symbolic link under the name lends none of its target's bits; the work
  // file's own bits apply instead.
  const bool replaces = ::lstat(full_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  struct stat work {};
  if (::stat(work_.c_str(), &work) == 0) {
    ::chmod(work_.c_str(), static_cast<mode_t>((replaces ? st.st_mode : work.st_mode) & 0777 & most_));
  }
  // libzip writes the archive to its temporary beside the work file and
  // renames that over it (and has removed it after a failure); the work
  // file then takes the archive's name.
  if (zip_close(za_) != 0) return failed(ziptext(za_));
  // A successful zip_close has freed the archive handle.
  za_ = nullptr;
  // This rename is the only step that changes the archive's name. If it fails, the work file is
  // removed and the old archive stays.
  if (::rename(work_.c_str(), full_.c_str()) != 0) return failed(std::strerror(errno));
  work_.clear();
  status_ = Status::ok;
  message_.clear();
  return true;
}

void Archive::discard() {
  // The archive is freed without writing anything.
  if (za_) zip_discard(za_);
  za_ = nullptr;
  dropwork();
}

}  // namespace archive
