// The FTP passwords of the workbench, kept apart from every configuration
// file in a per-user file that only its owner may read.
//
// The file is Vorne/Tarv.credentials under $XDG_CONFIG_HOME (by default
// ~/.config); the environment variable TARV_CREDENTIALS_FILE names another
// file. Each password is filed under the name of its FTP entry; names are
// compared without regard to (ASCII) case, as the FTP entries' names are
// unique regardless of case.
//
// File form: text lines "<name>=<password>"; in both parts "\" is written
// "\\", "=" "\=", a line feed "\n" and a carriage return "\r", and a "#"
// that begins a name "\#". Lines that begin with "#" and blank lines are
// comments. The file is always replaced as a whole, with mode 0600.
//
// A file that others may read or write (group or other read or write bits,
// or another owner), that is a symbolic link or no regular file at all (a
// FIFO, a device), or that is larger than MaxCredentialsFileBytes, is
// refused: its passwords are not used and Problem() says how to mend it.
// Nothing at the name makes the reading wait or read without end. Once a password is held,
// the process writes no core dump (which would hold it too).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarv {

// The largest credentials file read (a real one holds a few lines).
inline constexpr long long MaxCredentialsFileBytes = 1 << 20;

// The credentials file's own name (without its folder).
inline constexpr std::string_view CredentialsFileLeaf = "Tarv.credentials";

// The credentials file this process uses: $TARV_CREDENTIALS_FILE when set and
// not empty; otherwise Vorne/Tarv.credentials under $XDG_CONFIG_HOME when that
// is an absolute path, else under $HOME/.config.
std::filesystem::path CredentialsFileName();

class TCredentialStore {
 public:
  explicit TCredentialStore(std::filesystem::path fileName = CredentialsFileName());

  const std::filesystem::path& FileName() const { return file_; }

  // Reads the file into the store (replacing what it held). A missing file
  // is an empty store. False when the file exists but cannot be read or is
  // refused; the store is then empty and must not be saved over the file.
  bool Load();
  // Why the last Load failed, for the user (empty when it did not, or when
  // the file could not be read for another reason).
  const std::string& Problem() const { return problem_; }

  // The password filed under the entry name, if any.
  std::optional<std::string> Password(std::string_view entryName) const;
  // Files the password under the name (the name's spelling is taken over);
  // an empty password removes the name.
  void SetPassword(std::string_view entryName, std::string_view password);
  // Forgets the password of the name (an FTP entry that was deleted).
  void Remove(std::string_view entryName);
  std::size_t Size() const { return entries_.size(); }

  // Writes the whole store over the file (a new file renamed over the old
  // one, mode 0600 from its first byte), creating the file's folder when
  // needed. False on any failure; the old file is then left whole.
  bool Save() const;

 private:
  std::vector<std::pair<std::string, std::string>>::iterator find(std::string_view name);

  std::filesystem::path file_;
  std::vector<std::pair<std::string, std::string>> entries_;  // name, password
  std::string problem_;
};

// Why the store's last Load failed, as lines for the log: the refusal's
// reason and its mend (Problem(), one line each), or, for a file that could
// not be read, "Error reading the FTP password file " and its path. Asked
// only after a Load that returned false.
std::vector<std::string> CredentialsLoadFailure(const TCredentialStore& Store);

// The process writes no core dump from now on (its memory holds a
// password): its core size limit becomes 0 and it is no longer dumpable.
void KeepPasswordsOutOfCoreDumps();

}  // namespace tarv
