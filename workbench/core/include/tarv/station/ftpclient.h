// The FTP client of the station-file thread: an interface, so that tests can
// hand the thread a client of their own, and its implementation on the
// platform's FTP layer (libcurl).
//
// The host text may carry a port: "host:port", "[IPv6 address]:port"; a bare
// host or IPv6 address uses port 21.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "tarv/station/stationfiles.h"

namespace tarv {

// Outcome of one download.
enum class FtpResult {
  Ok,
  ConnectFailed,  // the server cannot be reached
  LoginFailed,    // the server refused the user name or password
  FetchFailed,    // the file cannot be fetched or written locally
  TooLarge,       // the file passed the bytes left to the download
  TooLong,        // the fetch passed the time left to the download
  Stopped,        // the stop check asked to stop
};

// The bounds of a download: the bytes it may write and the time it may last.
struct FtpLimits {
  std::uint64_t Bytes = 0;
  std::chrono::milliseconds Time{0};
};
// The FTP layer's caps of one download: 256 MB, 30 minutes.
FtpLimits DefaultFtpLimits();

class FtpClient {
 public:
  virtual ~FtpClient() = default;
  // Sets host, user name and password; false when they cannot be used.
  virtual bool SetLogin(const std::string& Host, const std::string& User,
                        const std::string& Password) = 0;
  // Sets the ASCII transfer type; false when it cannot be set.
  virtual bool SetAscii() = 0;
  // Connects and logs in, fetches the remote file into Local (an existing
  // file is replaced only by a whole download) and disconnects, also after
  // a failure. Stop is polled while the transfer runs; the fetch writes
  // and lasts no more than Left allows.
  virtual FtpResult Get(const std::string& RemoteName, const std::filesystem::path& Local,
                        const StopRequested& Stop, const FtpLimits& Left) = 0;
  // A line on the last failure for the log; never holds the password.
  virtual std::string LastError() const = 0;
};

// The client on the platform's FTP layer.
std::unique_ptr<FtpClient> NewFtpClient();

}  // namespace tarv
