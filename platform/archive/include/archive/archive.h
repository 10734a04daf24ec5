// Zip archives of the system: flat archives whose entries carry base names
// only (no directories), as the archivers and the workbench's station
// archives use them.
//
//   archive::Archive a;
//   if (!a.open("../Archives/2009_03_01-PRN.ZIP", archive::Mode::openorcreate) ||
//       !a.add("OTLKMNTH.PRN", "OTLKMNTH_SUP.PRN") || !a.close()) {
//     std::cout << a.message() << "\n";
//   }
//
// Changes are recorded and only written by close(). An archive opened for
// writing works on a work file of its own beside the archive, named as the
// replacing writer names its new files (basin::paths::newfilestem: the
// archive's name, ".new-", the process id, "-" and eight letters or digits;
// a copy of the archive when it is updated); libzip writes the whole new
// archive to its temporary beside that ("<work file>.XXXXXX") and renames it
// over the work file, which is then renamed over the archive, only when
// everything was written. A close that fails removes both and leaves the
// archive on disk as it was before open() (or absent, when it did not
// exist). What a killed write left (a work file, libzip's temporary beside
// it) goes at the next open() for writing of that archive, once its process
// has ended (basin::paths::removeleftovers). An archive left with no entries
// is removed by close(); one never written is not created. Destroying an
// Archive that was not closed discards its changes. An archive whose folder
// does not exist cannot be opened for writing (writefailed).
//
// The files added are read when close() writes the archive: they must still
// be there then.
//
// An archive is no more open than its members: it gets the permission bits
// it would get otherwise (those of the archive it replaces, or the umask's
// default) less those that a file added lacks, from before its first byte.
// Extracted files are no more open than the archive (rw-r--r-- at most).
//
// Entry names are checked both ways: add() takes only a base name, and
// extraction refuses the whole archive, before writing anything, when an
// entry name is empty, ".", absolute (a leading "/" or "\" or a drive letter
// and colon), or holds "..", "/" or "\". Extracted files are written beside
// their final name and renamed into place, so a symbolic link already
// standing under an entry's name is replaced, never followed.
//
// Nothing here throws (except std::bad_alloc).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct zip;  // libzip's archive handle

namespace archive {

enum class Mode {
  openorcreate,  // an existing archive is updated, a missing one created
  truncate,      // a new, empty archive replaces any existing one at close
  readonly,      // an existing archive, for listing and extraction
};

enum class Status {
  ok,
  notopen,       // no archive is open
  openfailed,    // the archive cannot be opened (missing, unreadable, a directory)
  notazip,       // the file is not a zip archive, or a damaged one
  badsource,     // a file to add is missing or not a regular file
  unsafename,    // an entry name is not a plain base name
  noentry,       // no entry of that name
  readfailed,    // an entry cannot be read (damaged, encrypted, bad checksum)
  writefailed,   // the archive or an extracted file cannot be written
  readonly,      // a change asked of an archive opened read-only
  duplicatename, // two entries of one name: which one is meant cannot be told
  toolarge,      // the entries would expand beyond the extraction limits
};

// Extraction limits, against archives that expand without end: the bytes
// one extractall (or extract) may write, and how many times the archive's
// size on disk they may reach once they pass expansionfloor bytes. They are
// generous for station archives; a caller may lower them (setlimits).
inline constexpr std::uint64_t maxextractbytes = std::uint64_t{2} << 30;  // 2 GiB
inline constexpr std::uint64_t maxexpansion = 200;
inline constexpr std::uint64_t expansionfloor = std::uint64_t{16} << 20;  // 16 MiB

struct Limits {
  std::uint64_t bytes = maxextractbytes;
  std::uint64_t ratio = maxexpansion;
  std::uint64_t floor = expansionfloor;
};

// True when name can name an entry of a flat archive: not empty, not ".",
// no "..", no "/" or "\", no drive letter and colon in front, and no
// control character (C0, DEL, C1) or bidirectional control (U+061C,
// U+200E, U+200F, U+202A..U+202E, U+2066..U+2069) that would make the name
// show as another.
bool isbasename(std::string_view name);

class Archive {
 public:
  Archive() = default;
  ~Archive();
  Archive(Archive&& other) noexcept;
  Archive& operator=(Archive&& other) noexcept;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Opens the archive at p; an archive already open is discarded first.
  bool open(const std::filesystem::path& p, Mode mode);
  bool isopen() const { return za_ != nullptr; }
  const std::filesystem::path& path() const { return path_; }

  // Adds the regular file (symbolic links followed) under its base name, or
  // under entryname, which must be a base name; every entry of the same
  // name is replaced (the first in its place, the others removed).
  bool add(const std::filesystem::path& file);
  bool add(const std::filesystem::path& file, std::string_view entryname);

  // The entry names, in archive order (changes not yet written included).
  std::vector<std::string> list() const;

  // Lowers the extraction limits of this object (a value above its default
  // stays at the default).
  void setlimits(const Limits& l);

  // Extracts every entry into the existing directory dir, replacing files of
  // the same names. Nothing is written when any entry name is unsafe or
  // found twice, or when the sizes the entries declare pass the limits;
  // writing stops when the bytes written pass them.
  // Entries extracted before a failure stay.
  bool extractall(const std::filesystem::path& dir);
  // Extracts one entry into dir.
  bool extract(std::string_view entryname, const std::filesystem::path& dir);

  // Writes the changes (see above) and closes. On failure the archive is
  // closed all the same and the file on disk left as it was.
  bool close();
  // Closes without writing anything.
  void discard();

  // Outcome of the last call that can fail, and a line that names it.
  Status status() const { return status_; }
  const std::string& message() const { return message_; }

 private:
  bool fail(Status s, std::string text);
  bool ready(bool changing);
  bool extractindex(std::int64_t index, const std::string& name, int dirfd,
                    const std::filesystem::path& dir, std::uint64_t& left);
  // Makes the work file of an archive opened for writing (a copy of the
  // archive when it is updated: existing then tells whether there was one),
  // after removing what killed writes of it left; false after the failure.
  bool beginwrite(bool& existing);
  // Removes the work file, if any.
  void dropwork();
  // The named entries checked before extraction; left = the bytes they may
  // write. False after the failure.
  bool checkentries(std::vector<std::pair<std::int64_t, std::string>>& entries, std::uint64_t& left);
  Limits limits_;

  zip* za_ = nullptr;
  std::filesystem::path path_;
  std::filesystem::path full_;  // path_ made absolute when opened
  std::filesystem::path work_;  // the work file libzip writes, until it takes the archive's name
  unsigned bits_ = 0;           // the archive's permission bits when opened (0: none there)
  unsigned most_ = 0777;        // the bits every file added has
  bool readonly_ = false;
  bool truncate_ = false;
  bool changed_ = false;        // an entry was added since open
  Status status_ = Status::ok;
  std::string message_;
};

// The text of a status ("not a zip archive", ...).
std::string_view describe(Status s);

}  // namespace archive
