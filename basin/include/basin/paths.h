// Paths as the system spells them, on a POSIX file system.
//
// Configuration directories are absolute POSIX paths; "\" is accepted as a
// separator in anything read, so "..\FORECAST.CFG" is ../FORECAST.CFG.
// File names that the system builds (SUP01.CLM, BSNNM, OTLKMNTH.PRN) are used
// as spelled and, when no file of exactly that name exists, looked up without
// regard to case inside their directory. Directories are used as given.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "basin/fileio.h"

namespace basin::paths {

// The text with every "\" turned into "/".
std::string posix(std::string_view p);

// True for "/" and "\".
inline bool isseparator(char c) { return c == '/' || c == '\\'; }

// dir followed by name, with one separator between them when dir is not
// blank and does not already end in one. Trailing blanks of both are removed.
std::string join(std::string_view dir, std::string_view name);

// What an entry of a directory is, as the directory tells it (a symbolic
// link is not followed); unknown where the file system does not tell.
enum class EntryKind { regular, directory, symlink, other, unknown };

struct DirEntry {
  std::string name;
  EntryKind kind = EntryKind::unknown;
};

// The one reading of a folder behind every listing of this library and of
// the workbench: the entries of dir but "." and "..", in the directory's
// order. False when dir cannot be opened or read to its end (entries then
// holds what was read). The names are made here, outside the standard
// library's iterators, so that an allocation failure (the stream's own
// included) leaves by std::bad_alloc, the directory closed, and reaches the
// step's handler.
// With st, the status of the directory as it was opened.
bool readentries(const std::filesystem::path& dir, std::vector<DirEntry>& entries, struct stat* st = nullptr);

// The names of the directories a step searches in rounds (a lake directory
// where a name absent in its exact spelling is looked for again and again, a
// folder listed at every round), held by that step and passed to the lookups
// it serves; the lookups given none read the directory as it is. Each
// directory is read once and then kept in step with it by the kernel's
// notices (inotify) of every entry made, removed or renamed there since, by
// anyone; a name found that way is checked to exist (to be a regular file,
// for a listing) before it is used. At each use the path is checked to name
// still the directory that was read (its device and inode as the path stands
// now): a path that names another one (a link switched to another folder, a
// mount over it) is read and watched anew. A few dozen directories are kept
// at most. Where a directory cannot be watched, every lookup reads it. Any
// thread may use one.
//
//   basin::paths::KeptListings lake;
//   for (...) {  // a round
//     const auto years = basin::paths::listfiles(dir, "DAT1????.INT", lake);
//     const auto debug = basin::paths::resolve(dir + "/Ovek_DBG.TXT", lake);
//   }
class KeptListings {
 public:
  KeptListings();
  ~KeptListings();
  KeptListings(const KeptListings&) = delete;
  KeptListings& operator=(const KeptListings&) = delete;

  // The listings and their watches (paths.cpp).
  class Watches;
  Watches& watches() { return *watches_; }

 private:
  std::unique_ptr<Watches> watches_;
};

// The file to use for a path the system built: the path as spelled when that
// exists (or when its directory holds no name that differs from it only in
// case), otherwise the existing entry of the directory whose name matches the
// last component without regard to case. With kept, a directory to search
// is searched in its kept listing.
std::filesystem::path resolve(std::string_view p);
std::filesystem::path resolve(std::string_view p, KeptListings& kept);

// resolve(p) names an existing file (not a directory).
bool isfile(std::string_view p);
bool isfile(std::string_view p, KeptListings& kept);

// Opens on f the file resolve(p) names. A file to be read or updated is
// opened by its spelling first, where resolve() would find it: only a name
// absent as spelled is looked up.
bool openresolved(File& f, std::string_view p, OpenMode mode, std::size_t reclen = 0);
bool openresolved(File& f, std::string_view p, OpenMode mode, std::size_t reclen, KeptListings& kept);

// The two paths name the same existing file (hard links, case spellings,
// "." and ".." all seen through).
bool samefile(const std::filesystem::path& a, const std::filesystem::path& b);

// Makes a new file exclusively under a name of its own: stem followed by
// eight random letters and digits, another tried while a name is taken. The
// name is relative to the directory open as dirfd (AT_FDCWD for the current
// directory; an absolute stem needs none). Nothing that already stands under
// a name is opened, a symbolic link in particular. Returns the descriptor,
// open for reading and writing and closed on exec, with the permission bits
// mode less the umask, and sets made to the name; -1 (errno set) when no
// file could be made.
int createunique(int dirfd, const std::string& stem, std::string& made, unsigned mode = 0666);

// The file exists and the user made it read-only (no owner write bit): the
// file's writers do not replace it and its deleters leave it.
bool writeprotected(const std::filesystem::path& target);

// A bound on the permission bits of a new file: it gets the bits it would
// get otherwise (those of the file it replaces, or the umask's default)
// less those that perms lacks. A file made from another one takes that
// one's bits as its bound: it is no more open than its source.
struct Atmost {
  std::filesystem::perms perms = std::filesystem::perms::mask;
};

// The permission bits of the file at p (symbolic links followed); none when
// it cannot be looked at, so that a bound taken from it is the tightest.
std::filesystem::perms permsof(const std::filesystem::path& p);

// Who removes what killed runs left beside a target (the new files of
// replacements whose process has ended, see removeleftovers): the writer,
// just before it makes its own new file (one reading of the directory), or
// its caller, which sweeps for many targets at once. A step that replaces
// many files of one folder sweeps the folder at its start
// (removeleftoversin) and has its writers leave it to the caller.
enum class Sweep { writer, caller };

// Writes bytes to a new file beside target and renames it over target, so a
// failure leaves the old file whole. Returns false on any failure (the
// new file is then removed). The new file is made as createunique makes it,
// under the target's name, ".new-", the writer's process id, "-" and a
// random suffix, and carries the permission bits of the file it replaces
// (the umask's default for a new target).
// A target the user made read-only (no owner write bit) is not replaced.
// What killed runs left beside target goes first (Sweep::writer).
bool replacefile(const std::filesystem::path& target, std::string_view bytes);
bool replacefile(const std::filesystem::path& target, std::string_view bytes, Sweep sweep);
// The same, the new file carrying exactly the permission bits perms (no
// umask) from before its first byte: for files that hold secrets.
bool replacefile(const std::filesystem::path& target, std::string_view bytes,
                 std::filesystem::perms perms);
// The same, the new file's bits within the bound most from before its
// first byte.
bool replacefile(const std::filesystem::path& target, std::string_view bytes, Atmost most);
// The same for a work file that every run writes anew (a list of the run's
// own files): not synced to the disk before its rename, which readers still
// see whole or not at all. Its step sweeps the folder (Sweep::caller).
bool replaceworkfile(const std::filesystem::path& target, std::string_view bytes);

// A file the user keeps, replaced by one written as a stream: the new
// content goes to a new file beside the target, and commit puts it in place
// of the target with one rename. Until then the target is untouched.
// The new file is made exclusively, never through a link: by default under
// a name of its own (as replacefile makes it); under a name the caller
// gives, whatever stood there (a stale file, a planted link) is removed
// first, and a directory there makes the creation fail. It carries the
// permission bits of the target it replaces. A new file that is not
// committed is removed when the object dies, unless it was made with
// Leftover::keep (a step that leaves its partly written file for
// inspection). A target the user made read-only (no owner write bit) is
// not replaced: commit fails and the target keeps its content and mode.
class Replacement {
 public:
  enum class Leftover { remove, keep };

  // The new file's bits stay within most from before its first byte. Made
  // under a name of its own, what killed runs left beside the target goes
  // first unless the caller sweeps (sweep).
  explicit Replacement(std::filesystem::path target, std::filesystem::path temp = {},
                       Leftover leftover = Leftover::remove, Atmost most = {}, Sweep sweep = Sweep::writer);
  // The new file, under a name of its own, carrying exactly the permission
  // bits perms (no umask) from before its first byte.
  Replacement(std::filesystem::path target, std::filesystem::perms perms, Sweep sweep = Sweep::writer);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // The new file could be created; its text and record writes go to file().
  bool isopen() const { return file_.isopen(); }
  File& file() { return file_; }
  const std::filesystem::path& target() const { return target_; }
  // The new file's name (empty when it could not be made under a name of
  // its own).
  const std::filesystem::path& temp() const { return temp_; }

  // Writes out and closes the new file; false when that failed.
  bool close();
  // False when commit would refuse the target (the user made it read-only),
  // so that a caller putting several files in place can look first.
  bool replaceable() const;
  // close (when still open), then the rename over the target; false when
  // either failed or the new file was never created.
  bool commit();
  // Closes and removes the new file; the target stays as it was.
  void discard();

 private:
  // Makes the new file: with exactly the bits *exact when given, else
  // within most.
  void create(const unsigned* exact, Atmost most = {});

  std::filesystem::path target_;
  std::filesystem::path temp_;
  Leftover leftover_;
  File file_;
  bool created_ = false;
  bool written_ = true;
  bool done_ = false;
};

// The stem of the new files that process pid makes for target (replacefile,
// Replacement): target, ".new-", pid and "-", then eight letters or digits.
std::string newfilestem(const std::filesystem::path& target, long pid);

// Removes what replacements of target left behind when their process was
// killed: the new files beside target named as replacefile and Replacement
// name them (and the temporaries that the archive layer's library makes
// beside such a file: its name, "." and six letters or digits), whose
// process no longer runs. A new file of a process that
// still runs (a second program writing beside this one, or this one) stays;
// only regular files are removed, never anything through a link. At the
// start of a step that writes target. A writer that is the only one of its
// target in this process (its earlier attempts have all ended) takes this
// process's own new files too (LeftoverOwners::alsothisprocess). With kept,
// the names come from the directory's kept listing: one reading of the
// directory for all the targets a step writes there.
enum class LeftoverOwners { ended, alsothisprocess };
void removeleftovers(const std::filesystem::path& target, LeftoverOwners owners = LeftoverOwners::ended);
void removeleftovers(const std::filesystem::path& target, LeftoverOwners owners, KeptListings& kept);
// The same for every target of the directory at once: each new file named
// "<name>.new-<pid>-<eight letters or digits>" (or that followed by "." and
// six letters or digits) whose process has ended. At
// the start of a step that replaces many files of the directory (an empty
// name sweeps nothing).
void removeleftoversin(const std::filesystem::path& dir);

// Wildcard listing in place of DIR/B/ON: "*" stands for any run of
// characters, "?" for exactly one; letters compare without regard to case.
bool haswildcard(std::string_view spec);
bool wildmatch(std::string_view pattern, std::string_view name);
// The names of the regular files in dir (symbolic links followed) that match
// pattern, sorted by name without regard to case (ties by the exact bytes).
// A directory that cannot be read gives an empty list. With kept, the names
// come from the directory's kept listing.
std::vector<std::string> listfiles(const std::filesystem::path& dir, std::string_view pattern);
std::vector<std::string> listfiles(const std::filesystem::path& dir, std::string_view pattern, KeptListings& kept);
// The same for the entries that are regular files themselves (a symbolic
// link is not followed); the names of the other entries that match
// (links, folders, devices) go to others when it is given.
std::vector<std::string> listregularfiles(const std::filesystem::path& dir, std::string_view pattern,
                                          std::vector<std::string>* others = nullptr);

}  // namespace basin::paths
