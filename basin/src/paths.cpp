#include "basin/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

#include "basin/vorneutil_text.h"

namespace basin::paths {

namespace fs = std::filesystem;

std::string posix(std::string_view p) {
  std::string s(p);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

std::string join(std::string_view dir, std::string_view name) {
  dir = vorneutil::trimmed(dir);
  name = vorneutil::trimmed(name);
  std::string s(dir);
  if (!s.empty() && !isseparator(s.back())) s += '/';
  s += name;
  return s;
}

namespace {

EntryKind kindof(unsigned char type) {
  switch (type) {
    case DT_REG: return EntryKind::regular;
    case DT_DIR: return EntryKind::directory;
    case DT_LNK: return EntryKind::symlink;
    case DT_UNKNOWN: return EntryKind::unknown;
    default: return EntryKind::other;
  }
}

// The directory stream, closed however its reading ends.
struct OpenDir {
  DIR* d;
  explicit OpenDir(const fs::path& dir) : d(::opendir(dir.c_str())) {}
  ~OpenDir() {
    if (d) ::closedir(d);
  }
  OpenDir(const OpenDir&) = delete;
  OpenDir& operator=(const OpenDir&) = delete;
};

}  // namespace

bool readentries(const fs::path& dir, std::vector<DirEntry>& entries, struct stat* st) {
  entries.clear();
  // The stream's buffer is an allocation too: its failure is told as one,
  // not as a folder that cannot be read.
  const OpenDir d(dir);
  if (!d.d && errno == ENOMEM) throw std::bad_alloc();
  if (!d.d) return false;
  if (st && ::fstat(::dirfd(d.d), st) != 0) return false;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d.d);
    if (!e && errno == ENOMEM) throw std::bad_alloc();
    if (!e) return errno == 0;
    const std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    entries.push_back(DirEntry{std::string(n), kindof(e->d_type)});
  }
}

namespace {

// The names of one directory, known by its device and inode.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  // Upper-cased name -> the names that match it without regard to case, in
  // directory order, then in the order they came; in the order of the
  // upper-cased names, so that the names with one beginning are together.
  std::map<std::string, std::vector<std::string>, std::less<>> byupper;

  bool is(const struct stat& st) const { return dev == st.st_dev && ino == st.st_ino; }
  void add(const std::string& name) {
    std::vector<std::string>& same = byupper[vorneutil::capsof(name)];
    if (std::find(same.begin(), same.end(), name) == same.end()) same.push_back(name);
  }
  void remove(const std::string& name) {
    const auto it = byupper.find(vorneutil::capsof(name));
    if (it == byupper.end()) return;
    std::erase(it->second, name);
    if (it->second.empty()) byupper.erase(it);
  }
  // Reads the entries of dir, which must be this listing's directory; false
  // when it cannot be read or dir names another directory by now.
  bool read(const fs::path& dir) {
    std::vector<DirEntry> entries;
    struct stat st {};
    if (!readentries(dir, entries, &st) || !is(st)) return false;
    for (const DirEntry& e : entries) add(e.name);
    return true;
  }
};

}  // namespace

// The listings of the directories looked up through one KeptListings: an
// inotify watch on each directory read tells every entry made, removed or
// renamed there since, by anyone, and is read before each use; a directory
// that is removed or moved, or a queue that overflows, drops its listings.
class KeptListings::Watches {
 public:
  ~Watches() {
    if (fd_ >= 0) ::close(fd_);
  }

  // The candidates for name in dir (spelled as given), the names that match
  // it without regard to case; false when dir cannot be watched or read.
  bool candidates(const fs::path& dir, const std::string& name, std::vector<std::string>& out) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const Listing* l = listing(dir);
    if (!l) return false;
    out.clear();
    const auto it = l->byupper.find(vorneutil::capsof(name));
    if (it != l->byupper.end()) out = it->second;
    return true;
  }

  // The names in dir whose capitals begin with lead and that keep takes, by
  // name without regard to case, ties by the exact bytes (the order of
  // listfiles); false when dir cannot be watched or read.
  template <typename Keep>
  bool beginning(const fs::path& dir, const std::string& lead, Keep keep, std::vector<std::string>& out) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const Listing* l = listing(dir);
    if (!l) return false;
    out.clear();
    for (auto it = l->byupper.lower_bound(lead); it != l->byupper.end() && it->first.starts_with(lead); ++it) {
      const std::size_t from = out.size();
      for (const std::string& name : it->second) {
        if (keep(name)) out.push_back(name);
      }
      std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    }
    return true;
  }

  // A listing whose name was not found where it said: read again next time.
  void forget(const fs::path& dir) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto known = paths_.find(dir.native());
    if (known != paths_.end()) drop(known->second);
  }

 private:
  static constexpr std::size_t maxdirs = 32;
  static constexpr uint32_t events =
      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

  // The listing of the directory dir (spelled as given) names now, every
  // event applied; nullptr when it cannot be watched or read. Under mutex_.
  const Listing* listing(const fs::path& dir) {
    if (!started_) {
      fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      started_ = true;
    }
    if (fd_ < 0) return nullptr;
    drain();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    const auto known = paths_.find(dir.native());
    if (known != paths_.end()) {
      const auto it = listings_.find(known->second);
      if (it != listings_.end() && it->second.is(st)) return &it->second;
    }
    const int wd = watch(dir, st);
    if (wd < 0) return nullptr;
    paths_[dir.native()] = wd;
    return &listings_.at(wd);
  }

  // The watch of dir, the directory st describes, with its listing, made and
  // read when needed; -1 when it cannot be watched or read, or dir names
  // another directory meanwhile.
  int watch(const fs::path& dir, const struct stat& st) {
    const int wd = ::inotify_add_watch(fd_, dir.c_str(), events);
    if (wd < 0) return -1;
    const auto it = listings_.find(wd);
    if (it != listings_.end() && it->second.is(st)) return wd;  // known under another spelling
    unlist(wd);
    // Read after the watch is set: a change meanwhile is in both, and
    // applying its event again leaves the listing as the directory is.
    Listing l;
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    if (!l.read(dir)) {
      ::inotify_rm_watch(fd_, wd);
      return -1;
    }
    listings_.emplace(wd, std::move(l));
    order_.push_back(wd);
    if (order_.size() > maxdirs) drop(order_.front());
    return wd;
  }

  // The listing of a watch forgotten; the watch stays.
  void unlist(int wd) {
    listings_.erase(wd);
    std::erase(order_, wd);
    std::erase_if(paths_, [wd](const auto& known) { return known.second == wd; });
  }
  // The listing and its watch gone.
  void drop(int wd) {
    if (listings_.contains(wd)) ::inotify_rm_watch(fd_, wd);
    unlist(wd);
  }

  // Applies every event queued so far.
  void drain() {
    alignas(inotify_event) char buf[16384];
    // A read returns as many whole events as fit: one that left room for
    // the largest event emptied the queue, and no second read is needed.
    constexpr std::size_t largest = sizeof(inotify_event) + NAME_MAX + 1;
    for (bool more = true; more;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      more = static_cast<std::size_t>(n) > sizeof buf - largest;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->mask & IN_Q_OVERFLOW) {
          for (const auto& [wd, l] : listings_) ::inotify_rm_watch(fd_, wd);
          listings_.clear();
          order_.clear();
          paths_.clear();
          continue;
        }
        const auto it = listings_.find(e->wd);
        if (it == listings_.end()) continue;
        if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
          drop(e->wd);
        } else if (e->len > 0) {
          const std::string name(e->name);
          if (e->mask & (IN_CREATE | IN_MOVED_TO)) it->second.add(name);
          if (e->mask & (IN_DELETE | IN_MOVED_FROM)) it->second.remove(name);
        }
      }
    }
  }

  bool started_ = false;  // the inotify instance made (on first use)
  int fd_ = -1;
  std::mutex mutex_;
  std::unordered_map<int, Listing> listings_;   // by watch
  std::vector<int> order_;                      // the watches, oldest first
  std::unordered_map<std::string, int> paths_;  // the directories as spelled -> their watches
};

KeptListings::KeptListings() : watches_(std::make_unique<Watches>()) {}
KeptListings::~KeptListings() = default;

namespace {

// The first entry of dir whose name matches name without regard to case,
// read from the directory itself.
std::optional<std::string> search(const fs::path& dir, const std::string& name) {
  std::vector<DirEntry> entries;
  readentries(dir, entries);
  for (DirEntry& e : entries) {
    if (vorneutil::sametextnocase(e.name, name)) return std::move(e.name);
  }
  return std::nullopt;
}

fs::path resolvein(std::string_view p, KeptListings* kept) {
  const fs::path spelled(posix(vorneutil::trimmed(p)));
  std::error_code ec;
  if (spelled.empty() || fs::exists(spelled, ec)) return spelled;
  const std::string name = spelled.filename().string();
  if (name.empty()) return spelled;
  const fs::path parent = spelled.has_parent_path() ? spelled.parent_path() : fs::path(".");
  auto found = [&](const std::string& candidate) {
    return spelled.has_parent_path() ? spelled.parent_path() / candidate : fs::path(candidate);
  };
  if (kept) {
    KeptListings::Watches& watches = kept->watches();
    std::vector<std::string> candidates;
    if (watches.candidates(parent, name, candidates)) {
      if (candidates.empty()) return spelled;
      for (const std::string& candidate : candidates) {
        if (fs::exists(parent / candidate, ec)) return found(candidate);
      }
      // Gone meanwhile (the event not read yet): read the directory itself.
      watches.forget(parent);
    }
  }
  const std::optional<std::string> candidate = search(parent, name);
  return candidate ? found(*candidate) : spelled;
}

bool openin(File& f, std::string_view p, OpenMode mode, std::size_t reclen, KeptListings* kept) {
  if (mode == OpenMode::read || mode == OpenMode::update) {
    const fs::path spelled(posix(vorneutil::trimmed(p)));
    if (!spelled.empty() && f.open(spelled, mode, reclen)) return true;
  }
  return f.open(resolvein(p, kept), mode, reclen);
}

bool isfilein(std::string_view p, KeptListings* kept) {
  std::error_code ec;
  return fs::is_regular_file(resolvein(p, kept), ec);
}

}  // namespace

fs::path resolve(std::string_view p) { return resolvein(p, nullptr); }
fs::path resolve(std::string_view p, KeptListings& kept) { return resolvein(p, &kept); }

bool openresolved(File& f, std::string_view p, OpenMode mode, std::size_t reclen) {
  return openin(f, p, mode, reclen, nullptr);
}
bool openresolved(File& f, std::string_view p, OpenMode mode, std::size_t reclen, KeptListings& kept) {
  return openin(f, p, mode, reclen, &kept);
}

bool isfile(std::string_view p) { return isfilein(p, nullptr); }
bool isfile(std::string_view p, KeptListings& kept) { return isfilein(p, &kept); }

bool samefile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const bool same = fs::equivalent(a, b, ec);
  return !ec && same;
}

int createunique(int dirfd, const std::string& stem, std::string& made, unsigned mode) {
  static constexpr std::string_view letters =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  static std::atomic<std::uint64_t> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t r = 0;
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
      r = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
          (static_cast<std::uint64_t>(::getpid()) << 40);
    }
    r ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    std::string name = stem;
    for (int i = 0; i < 8; ++i) {
      name += letters[r % letters.size()];
      r /= letters.size();
    }
    const int fd = ::openat(dirfd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<mode_t>(mode));
    if (fd >= 0) {
      made = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

namespace {
bool alnums(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The process id of a new file of a target (its name after the target's
// and ".new-"), or 0 when the rest is not digits, "-" and eight letters or
// digits, optionally followed by "." and six letters or digits (the
// temporary that the archive layer's library makes beside a new file).
long newfileprocess(std::string_view rest) {
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 10) return 0;
  if (rest.size() == dash + 16 && rest[dash + 9] == '.' && alnums(rest.substr(dash + 10))) {
    rest = rest.substr(0, dash + 9);
  }
  if (rest.size() != dash + 9) return 0;
  long pid = 0;
  for (std::size_t i = 0; i < dash; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return 0;
    pid = pid * 10 + (rest[i] - '0');
  }
  return alnums(rest.substr(dash + 1)) && pid <= INT32_MAX ? pid : 0;
}
}  // namespace

std::string newfilestem(const fs::path& target, long pid) {
  return target.string() + ".new-" + std::to_string(pid) + "-";
}

namespace {
// Whether name in dir, whose part from offset on follows ".new-", is a new
// file that a replacement left when its process ended (or, with self, one
// of this process's own): its process no longer runs and it is a regular
// file, not reached through a link.
bool leftover(const fs::path& dir, std::string_view name, std::size_t offset, long self) {
  if (name.size() <= offset) return false;
  const long pid = newfileprocess(name.substr(offset));
  // Only a writer that no longer runs has certainly left its file.
  if (pid <= 0 || (pid != self && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))) return false;
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(dir / name, ec));
}

void leftoversin(const fs::path& target, LeftoverOwners owners, KeptListings* kept) {
  const long self = owners == LeftoverOwners::alsothisprocess ? ::getpid() : 0;
  const std::string stem = target.filename().string() + ".new-";
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // The names beginning with the stem: from the kept listing (one reading
  // of the directory for every file a step writes there), else from the
  // directory itself.
  std::vector<std::string> names;
  std::error_code ec;
  const auto stemmed = [&](const std::string& n) { return n.starts_with(stem); };
  if (!kept || !kept->watches().beginning(dir, vorneutil::capsof(stem), stemmed, names)) {
    names.clear();
    std::vector<DirEntry> entries;
    readentries(dir, entries);
    for (DirEntry& e : entries) {
      if (e.name.starts_with(stem)) names.push_back(std::move(e.name));
    }
  }
  std::vector<fs::path> stale;
  for (const std::string& name : names) {
    if (leftover(dir, name, stem.size(), self)) stale.push_back(dir / name);
  }
  for (const fs::path& p : stale) fs::remove(p, ec);
}
}  // namespace

void removeleftoversin(const fs::path& dir) {
  if (dir.empty()) return;
  std::vector<DirEntry> entries;
  readentries(dir, entries);
  std::vector<fs::path> stale;
  constexpr std::string_view mark = ".new-";
  for (const DirEntry& e : entries) {
    const std::size_t at = e.name.rfind(mark);
    if (at == std::string::npos || at == 0) continue;
    if (leftover(dir, e.name, at + mark.size(), 0)) stale.push_back(dir / e.name);
  }
  std::error_code ec;
  for (const fs::path& p : stale) fs::remove(p, ec);
}

void removeleftovers(const fs::path& target, LeftoverOwners owners) { leftoversin(target, owners, nullptr); }
void removeleftovers(const fs::path& target, LeftoverOwners owners, KeptListings& kept) {
  leftoversin(target, owners, &kept);
}

bool writeprotected(const fs::path& target) {
  std::error_code ec;
  const fs::file_status st = fs::status(target, ec);
  return !ec && fs::exists(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

namespace {
// Whatever stands under a new file's given name (a stale file, or a link
// planted there) is removed, never followed; a directory stays and makes the
// creation fail.
void clearname(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(p, ec);
  if (!ec && fs::exists(st) && !fs::is_directory(st)) fs::remove(p, ec);
}

// The new file for target, made exclusively: under a name of its own beside
// the target, or under named. It gets exactly the bits *exact when given,
// otherwise those of the file it replaces (the umask's default when there is
// none) within most, before its first byte. The descriptor, or -1; made
// names the file.
int makenew(const fs::path& target, const fs::path& named, fs::path& made, const mode_t* exact,
            Atmost most = {}) {
  int fd = -1;
  if (named.empty()) {
    std::string name;
    fd = createunique(AT_FDCWD, newfilestem(target, ::getpid()), name);
    if (fd >= 0) made = name;
  } else {
    clearname(named);
    fd = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) made = named;
  }
  if (fd < 0) return -1;
  struct stat old {};
  const bool replaces = !exact && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // Within the bound: the bits it got (the umask's or the old file's) less
  // those the bound lacks.
  const auto bound = static_cast<mode_t>(most.perms & fs::perms::mask) & 0777;
  const auto within = [&] {
    struct stat now {};
    if (exact || bound == 0777) return true;
    if (::fstat(fd, &now) != 0) return false;
    return (now.st_mode & 0777 & ~bound) == 0 || ::fchmod(fd, now.st_mode & 0777 & bound) == 0;
  };
  if ((exact && ::fchmod(fd, *exact) != 0) || (replaces && ::fchmod(fd, old.st_mode & 0777) != 0) || !within()) {
    ::close(fd);
    ::unlink(made.c_str());
    return -1;
  }
  return fd;
}

bool replacewith(const fs::path& target, std::string_view bytes, const mode_t* exact, bool sync = true,
                 Atmost most = {}, Sweep sweep = Sweep::writer) {
  if (writeprotected(target)) return false;
  if (sweep == Sweep::writer) removeleftovers(target);
  fs::path tmp;
  const int fd = makenew(target, {}, tmp, exact, most);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ok && sync && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    std::error_code ec;
    fs::remove(tmp, ec);
  }
  return ok;
}
}  // namespace

bool replacefile(const fs::path& target, std::string_view bytes) {
  return replacewith(target, bytes, nullptr);
}

bool replacefile(const fs::path& target, std::string_view bytes, Sweep sweep) {
  return replacewith(target, bytes, nullptr, true, {}, sweep);
}

bool replaceworkfile(const fs::path& target, std::string_view bytes) {
  return replacewith(target, bytes, nullptr, false, {}, Sweep::caller);
}

bool replacefile(const fs::path& target, std::string_view bytes, fs::perms perms) {
  const auto mode = static_cast<mode_t>(perms & fs::perms::mask);
  return replacewith(target, bytes, &mode);
}

bool replacefile(const fs::path& target, std::string_view bytes, Atmost most) {
  return replacewith(target, bytes, nullptr, true, most);
}

fs::perms permsof(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  return ec || !fs::exists(st) ? fs::perms::none : st.permissions();
}

Replacement::Replacement(fs::path target, fs::path temp, Leftover leftover, Atmost most, Sweep sweep)
    : target_(std::move(target)), temp_(std::move(temp)), leftover_(leftover) {
  if (temp_.empty() && sweep == Sweep::writer) removeleftovers(target_);
  create(nullptr, most);
}

Replacement::Replacement(fs::path target, fs::perms perms, Sweep sweep)
    : target_(std::move(target)), leftover_(Leftover::remove) {
  if (sweep == Sweep::writer) removeleftovers(target_);
  const auto mode = static_cast<unsigned>(perms & fs::perms::mask);
  create(&mode);
}

void Replacement::create(const unsigned* exact, Atmost most) {
  fs::path made;
  const mode_t mode = exact ? static_cast<mode_t>(*exact) : 0;
  const int fd = makenew(target_, temp_, made, exact ? &mode : nullptr, most);
  if (fd < 0) return;
  temp_ = made;
  created_ = file_.adopt(fd, temp_);
  if (!created_) {
    std::error_code ec;
    fs::remove(temp_, ec);
  }
}

Replacement::~Replacement() {
  if (done_ || !created_) return;
  if (leftover_ == Leftover::keep) {
    file_.close();
  } else {
    discard();
  }
}

bool Replacement::close() {
  if (file_.isopen()) written_ = file_.close() && written_;
  return created_ && written_;
}

bool Replacement::replaceable() const { return !writeprotected(target_); }

bool Replacement::commit() {
  if (!close() || done_) return false;
  if (writeprotected(target_)) {
    discard();
    return false;
  }
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) {
    if (leftover_ == Leftover::remove) fs::remove(temp_, ec);
    done_ = true;
    return false;
  }
  done_ = true;
  return true;
}

void Replacement::discard() {
  if (file_.isopen()) file_.close();
  if (created_ && !done_) {
    std::error_code ec;
    fs::remove(temp_, ec);
  }
  done_ = true;
}

bool haswildcard(std::string_view spec) {
  return spec.find_first_of("*?") != std::string_view::npos;
}

bool wildmatch(std::string_view pattern, std::string_view name) {
  // Greedy match that falls back to the last "*" on a mismatch.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || vorneutil::capchar(pattern[p]) == vorneutil::capchar(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {
// The names of dir that match pattern, sorted by name without regard to
// case (ties by the exact bytes): those whose entries pass keep, the others
// into others when given.
template <typename Keep>
std::vector<std::string> listmatching(const fs::path& dir, std::string_view pattern, Keep keep,
                                      std::vector<std::string>* others) {
  std::vector<std::string> names;
  if (others) others->clear();
  std::vector<DirEntry> entries;
  readentries(dir, entries);
  for (DirEntry& e : entries) {
    if (!wildmatch(pattern, e.name)) continue;
    if (keep(dir, e)) {
      names.push_back(std::move(e.name));
    } else if (others) {
      others->push_back(std::move(e.name));
    }
  }
  const auto byname = [](const std::string& a, const std::string& b) {
    const std::string ua = vorneutil::capsof(a);
    const std::string ub = vorneutil::capsof(b);
    return ua != ub ? ua < ub : a < b;
  };
  std::sort(names.begin(), names.end(), byname);
  if (others) std::sort(others->begin(), others->end(), byname);
  return names;
}
}  // namespace

std::vector<std::string> listfiles(const fs::path& dir, std::string_view pattern) {
  return listmatching(
      dir, pattern,
      [](const fs::path& in, const DirEntry& e) {
        if (e.kind == EntryKind::regular) return true;
        if (e.kind != EntryKind::symlink && e.kind != EntryKind::unknown) return false;
        std::error_code ec;
        return fs::is_regular_file(in / e.name, ec);
      },
      nullptr);
}

std::vector<std::string> listfiles(const fs::path& dir, std::string_view pattern, KeptListings& kept) {
  // The names kept for the directory, each one that matches looked at to be
  // a regular file. Only names that begin with the pattern's letters before
  // its first wildcard can match.
  std::vector<std::string> names;
  const std::string lead = vorneutil::capsof(pattern.substr(0, std::min(pattern.find_first_of("*?"), pattern.size())));
  const auto match = [&](const std::string& n) { return wildmatch(pattern, n); };
  if (!kept.watches().beginning(dir, lead, match, names)) return listfiles(dir, pattern);
  std::erase_if(names, [&](const std::string& name) {
    std::error_code ec;
    return !fs::is_regular_file(dir / name, ec);
  });
  return names;
}

std::vector<std::string> listregularfiles(const fs::path& dir, std::string_view pattern,
                                          std::vector<std::string>* others) {
  return listmatching(
      dir, pattern,
      [](const fs::path& in, const DirEntry& e) {
        if (e.kind != EntryKind::unknown) return e.kind == EntryKind::regular;
        std::error_code ec;
        return fs::is_regular_file(fs::symlink_status(in / e.name, ec));
      },
      others);
}

}  // namespace basin::paths
