// FTP downloads on libcurl: one file at a time, ASCII transfer type, over a
// connection of its own for each file (connect, log in, fetch, disconnect).
//
//   ftp::Client c;
//   if (!c.setserver({"ftp.example.org", 21, "user", password}) ||
//       !c.fetch("pub/DATA.TXT", "/tmp/data/DATA.TXT", stop)) {
//     log(c.message());   // never holds the password
//   }
//
// The user name and the password go to libcurl's own options, never into a
// URL; libcurl's verbose output stays off and no .netrc is read. The remote
// name is sent as it stands (RETR <name>, relative to the login directory
// unless it begins with "/"): every byte but the unreserved ones is
// percent-encoded in the URL, and a name that holds a control character
// (below 0x20, or 0x7F) is refused before any connection is made.
//
// In ASCII mode the lines cross the wire with CRLF and arrive with the local
// line end (LF), as the FTP standard wants of a text transfer.
//
// The local file is written beside its final name, as it arrives (nothing is
// held in memory), and renamed into place only when the whole file has
// arrived: a failed or cancelled fetch leaves an existing file as it was. A
// new file that an earlier fetch into the same local file left behind (its
// process killed) is removed first.
//
// A fetch is bounded: the time-outs bound the connect and every wait for the
// server (a reply, or data during the transfer); the limits bound the bytes
// it writes (Status::toolarge: an endless file) and its whole time
// (Status::toolong: a server that drips). The stop check is called while the
// transfer runs (at least about once a second); when it returns true the
// transfer ends with Status::cancelled.
//
// Nothing here throws (except std::bad_alloc). A Client is used by one thread
// at a time; several clients may run in different threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace ftp {

struct Server {
  std::string host;           // host name, IPv4 address or IPv6 address (bare or in [])
  std::uint16_t port = 21;
  std::string user;           // empty: anonymous login
  std::string password;
};

struct Timeouts {
  std::chrono::seconds connect{30};   // to open the control connection
  std::chrono::seconds transfer{60};  // longest wait for a reply or for data
};

// The most one download may write and last. Station data for every day
// since the last forecast and thousands of stations make a few megabytes.
inline constexpr std::uint64_t maxdownloadbytes = std::uint64_t{256} << 20;  // 256 MB
inline constexpr std::chrono::minutes maxdownloadtime{30};

struct Limits {
  std::uint64_t bytes = maxdownloadbytes;
  std::chrono::milliseconds time = maxdownloadtime;
};

// A size or a time as the messages give it: "256 MB" (whole megabytes) or
// "1000 bytes"; "30 minutes" (whole minutes), "2 seconds" or "1500 ms".
std::string bytestext(std::uint64_t bytes);
std::string timetext(std::chrono::milliseconds time);

enum class Status {
  ok,
  badserver,      // host, port, user or password refused (nothing was sent)
  badname,        // remote name empty or holding a control character
  connectfailed,  // host not found, connection refused, or connect timed out
  loginfailed,    // the server refused the user name or password
  fetchfailed,    // the server could not send the file (missing, no access, ...)
  timedout,       // the server stopped answering during the transfer
  toolarge,       // the file passed the size limit
  toolong,        // the fetch passed the time limit
  writefailed,    // the local file cannot be written
  cancelled,      // the stop check asked to stop
  failed,         // any other failure of the transfer
};

// The text of a status ("login refused", ...).
std::string_view describe(Status s);

// True when name can be sent as a remote file name: not empty, no control
// character.
bool isremotename(std::string_view name);

// The name with every byte other than A-Z a-z 0-9 - . _ ~ written as %XX
// (upper-case hexadecimal).
std::string percentencode(std::string_view name);

// Called while a transfer runs: true asks it to stop.
using StopCheck = std::function<bool()>;
// Called while a transfer runs with the bytes received so far on the wire and
// the size the server announced (0 when unknown).
using Progress = std::function<void(std::uint64_t received, std::uint64_t total)>;

class Client {
 public:
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sets the server and login. False (Status::badserver) when the host is
  // empty or not a plain host name or address, the port is 0, or the user
  // or password holds a control character; the client keeps no server then.
  bool setserver(const Server& server);
  void settimeouts(const Timeouts& t) { timeouts_ = t; }
  const Timeouts& timeouts() const { return timeouts_; }
  // Lowers the limits of the fetches to come (a value above its default
  // stays at the default).
  void setlimits(const Limits& l);
  const Limits& limits() const { return limits_; }

  // Downloads the remote file into local (see above).
  bool fetch(std::string_view remotename, const std::filesystem::path& local,
             const StopCheck& stop = {}, const Progress& progress = {});

  // Outcome of the last call that can fail, and a line that names it (host,
  // port, remote name; never the password).
  Status status() const { return status_; }
  const std::string& message() const { return message_; }

 private:
  bool fail(Status s, std::string text);
  void forget();

  Server server_;
  bool hasserver_ = false;
  Timeouts timeouts_;
  Limits limits_;
  Status status_ = Status::ok;
  std::string message_;
};

}  // namespace ftp
