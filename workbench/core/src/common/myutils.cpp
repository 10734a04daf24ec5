/*
 * File and path helpers for the workbench. They cover copying by writing a replacement beside the
 * target, renaming, deleting files by pattern while sparing read-only ones, trailing-separator
 * handling, a check on configured tree folders, refusal texts and the plot line type names.
 * DoFileWork is the shared driver: MyDeleteFiles hands it the writable names, and its copy branch
 * goes through copyreplacing, which MyCopyFile also calls directly. TOwnedFd closes the descriptor
 * it holds whenever it takes another.
 */
#include "tarv/common/myutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/vorneutil_text.h"

namespace fs = std::filesystem;

namespace tarv {

using vorneutil::sametextnocase;

namespace {

// Copies src to a new file beside dest, as it reads it, and renames it over
// dest. The copy carries the source's permission bits (the owner's reading
// and writing added): nobody else gets more access to it than to the source.
// why, when given, receives why the copy was not made: the file that could
// not be read or written and the reason.
bool copyreplacing(const fs::path& src, const fs::path& dest, std::string* why = nullptr) {
  // Fills why when one was given and returns false, so each failure path can return its result.
  const auto failed = [why](std::string_view what, const fs::path& p, const std::string& reason) {
    if (why) *why = std::string(what) + " " + p.string() + ": " + reason;
    return false;
  };
  const auto system = [](int error) { return std::generic_category().message(error); };
  std::error_code ec;
  if (!fs::is_regular_file(src, ec)) return failed("cannot read", src, ec ? ec.message() : "not a regular file");
  // Copying a file onto itself succeeds without touching it.
  if (fs::exists(dest, ec) && fs::equivalent(src, dest, ec)) return true;
  struct stat sb {};
  const int in = basin::openregular(src, O_RDONLY, sb);
  // openregular signals a path that is not a regular file with EINVAL.
  if (in < 0) return failed("cannot read", src, errno == EINVAL ? "not a regular file" : system(errno));
  // st_mode & 0777 keeps only the permission bits, and 0600 adds the owner's reading and writing.
  basin::paths::Replacement out(dest, static_cast<fs::perms>((sb.st_mode & 0777) | 0600), basin::paths::Sweep::caller);
  if (!out.isopen()) {
    // errno is saved before close can change it; the same holds on each failure path below.
    const int error = errno;
    ::close(in);
    return failed("cannot write", dest, system(error));
  }
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t got = ::read(in, buf.data(), buf.size());
    // A read interrupted by a signal is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(in);
      return failed("cannot read", src, system(error));
    }
    if (got == 0) break;
    if (!out.file().write(buf.data(), static_cast<std::size_t>(got))) {
      const int error = errno;
      ::close(in);
      return failed("cannot write", dest, system(error));
    }
  }
  ::close(in);
  // dest is replaced only after the whole source has been written and dest is found replaceable.
  if (!out.replaceable()) return failed("cannot write", dest, "the file is read-only");
  if (!out.commit()) return failed("cannot write", dest, system(errno));
  return true;
}

bool renamefile(const fs::path& src, const fs::path& dest) {
  std::error_code ec;
  fs::rename(src, dest, ec);
  return !ec;
}

constexpr std::array<std::pair<TMyPlotLineType, std::string_view>, 8> linetypes{{
    {TMyPlotLineType::LT_Thin, "Thin"},
    {TMyPlotLineType::LT_Medium, "Medium"},
    {TMyPlotLineType::LT_Thick, "Thick"},
    {TMyPlotLineType::LT_MedThick, "MedThick"},
    {TMyPlotLineType::LT_Dash, "Dash"},
    {TMyPlotLineType::LT_Dot, "Dot"},
    {TMyPlotLineType::LT_DashDot, "DashDot"},
    {TMyPlotLineType::LT_DashDotDot, "DashDotDot"},
}};

}  // namespace

std::string StripTrailingSlash(std::string_view DirName) {
  // Only one separator is removed: "a//" gives "a/".
  if (!DirName.empty() && basin::paths::isseparator(DirName.back())) DirName.remove_suffix(1);
  return std::string(DirName);
}

std::string WithTrailingSeparator(std::string_view Dir) {
  // An empty name stays empty instead of becoming the root.
  if (Dir.empty()) return {};
  while (!Dir.empty() && basin::paths::isseparator(Dir.back())) Dir.remove_suffix(1);
  // All trailing separators collapse into one slash: "a//" gives "a/", and "/" stays "/" because
  // the emptied name gets just the slash.
  return basin::paths::posix(Dir) + "/";
}

std::string WithoutTrailingSeparators(std::string_view Dir) {
  std::string name = WithTrailingSeparator(Dir);
  // The root's lone slash is kept: "/" stays "/", while "a/" becomes "a".
  if (name.size() > 1) name.pop_back();
  return name;
}

std::string_view TreeDirFault(const CfgPath& Dir) {
  const std::string text = basin::paths::posix(Dir.Text());
  if (text.empty() || text.front() != '/') return DirNotAbsolute;
  // The root as the system reaches it ("/..", "/LNK/.." where LNK leads
  // to a folder of the root): what is written above it has no tree.
  struct stat dir {}, root {};
  // Matching the device and inode of "/" marks the root however the text reaches it; a failed stat
  // counts as not the root.
  if (::stat(Dir.Path().c_str(), &dir) == 0 && ::stat("/", &root) == 0 && dir.st_dev == root.st_dev &&
      dir.st_ino == root.st_ino) {
    return DirIsRoot;
  }
  // An empty view means no fault.
  return {};
}

fs::path FileInDir(std::string_view Dir, std::string_view Name) {
  return basin::paths::resolve(basin::paths::posix(basin::paths::join(Dir, Name)));
}

void RemoveIfFile(const fs::path& P) {
  std::error_code ec;
  // Only a regular file is removed, and errors are ignored.
  if (fs::is_regular_file(P, ec)) fs::remove(P, ec);
}

int DoFileWork(int aOperation, const std::vector<std::string>& aFrom, const std::vector<std::string>* aTo,
               int aFlags) {
  try {
    const bool needsdest = aOperation == FO_COPY || aOperation == FO_MOVE || aOperation == FO_RENAME;
    // Results are -1 for bad arguments or a thrown exception, 1 when a file fails (the files
    // before it have already been handled), and 0 when all succeed.
    if (aOperation < FO_MOVE || aOperation > FO_RENAME) return -1;
    if (needsdest) {
      if (aTo == nullptr || aTo->empty()) return -1;
      if ((aFlags & FOF_MULTIDESTFILES) != 0 && aTo->size() != aFrom.size()) return -1;
    }
    for (std::size_t i = 0; i < aFrom.size(); ++i) {
      const fs::path src = basin::paths::resolve(basin::paths::posix(aFrom[i]));
      if (aOperation == FO_DELETE) {
        std::error_code ec;
        // Delete touches only regular files; anything else counts as a failure.
        if (!fs::is_regular_file(src, ec) || !fs::remove(src, ec)) return 1;
        continue;
      }
      fs::path dest;
      // With FOF_MULTIDESTFILES each source has its own destination; otherwise the first
      // destination is a folder that receives each file under its own name.
      if ((aFlags & FOF_MULTIDESTFILES) != 0) {
        dest = basin::paths::posix((*aTo)[i]);
      } else {
        dest = fs::path(basin::paths::posix((*aTo)[0])) / src.filename();
      }
      // Move and rename both go through rename.
      const bool ok = aOperation == FO_COPY ? copyreplacing(src, dest) : renamefile(src, dest);
      if (!ok) return 1;
    }
    return 0;
  } catch (...) {
    return -1;
  }
}

bool MyDeleteFiles(std::string_view FSpec, std::vector<std::string>* ReadOnly) {
  const std::string spec = basin::paths::posix(FSpec);
  const std::size_t slash = spec.rfind('/');
  // dir keeps its slash so that dir + n is a full path; with no slash, the names are listed from
  // the current folder.
  const std::string dir = slash == std::string::npos ? std::string() : spec.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
  const std::vector<std::string> names = basin::paths::listfiles(dir.empty() ? fs::path(".") : fs::path(dir), pattern);
  // No matching file counts as success.
  if (names.empty()) return true;
  // A file the user made read-only is left, as the platform's deletion
  // leaves it.
  std::vector<std::string> writable;
  bool left = false;
  for (const std::string& n : names) {
    std::string path = dir + n;
    if (basin::paths::writeprotected(path)) {
      left = true;
      if (ReadOnly != nullptr) ReadOnly->push_back(std::move(path));
    } else {
      writable.push_back(std::move(path));
    }
  }
  const bool deleted = writable.empty() || DoFileWork(FO_DELETE, writable, nullptr, FOF_SILENT | FOF_NOCONFIRMATION) == 0;
  // True only when every matching file was deleted; a read-only file makes it false even though
  // the rest were deleted.
  return deleted && !left;
}

std::string ReadOnlyLeftMessage(std::string_view Path) {
  return std::string(Path) + " is read-only and was not deleted.";
}

bool MyCopyFile(std::string_view Src, std::string_view Dest, std::string* Why) {
  try {
    // Only the source is resolved; dest goes through posix alone.
    return copyreplacing(basin::paths::resolve(basin::paths::posix(Src)), basin::paths::posix(Dest), Why);
  } catch (const std::exception& e) {
    if (Why) *Why = "cannot copy " + std::string(Src) + ": " + e.what();
    return false;
  }
}

std::string KeptFileRefusal(const TKeptFileWords& Words, const fs::path& File, basin::WholeFile Why) {
  std::string text = std::string(Words.Title) + " " + File.string();
  switch (Why) {
    case basin::WholeFile::notregular: {
      std::error_code ec;
      if (fs::is_directory(File, ec)) {
        return text + " is a folder, not a " + std::string(Words.Kind) + std::string(Words.NotRegular);
      }
      return text + " is not a regular file" + std::string(Words.NotRegular);
    }
    case basin::WholeFile::toolarge:
      // Most >> 20 gives whole mebibytes: 8388608 bytes reads as 8 MB.
      return text + " is larger than " + std::to_string(Words.Most >> 20) + " MB, which no " +
             std::string(Words.Kind) + " is" + std::string(Words.TooLarge);
    default: return text + " cannot be read" + std::string(Words.Unreadable);
  }
}

std::string PlotLineTypeToString(TMyPlotLineType LineType) {
  for (const auto& [t, s] : linetypes) {
    // A type missing from the table reads "undefined".
    if (t == LineType) return std::string(s);
  }
  return "undefined";
}

TMyPlotLineType StringToPlotLineType(std::string_view S) {
  for (const auto& [t, s] : linetypes) {
    // Case does not matter: "dashdot" gives LT_DashDot.
    if (sametextnocase(S, s)) return t;
  }
  return TMyPlotLineType::LT_Undefined;
}

void TOwnedFd::Reset(int Fd) {
  // A negative value means no descriptor is held.
  if (fd_ >= 0) ::close(fd_);
  fd_ = Fd;
}

}  // namespace tarv
