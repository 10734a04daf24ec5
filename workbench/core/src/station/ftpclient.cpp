/*
 * Adapts the ftp library's client to the FtpClient interface, reachable from outside this file
 * only through NewFtpClient. SetLogin turns the host text into a host and port with splithost and
 * hands the server, user and password to the library; Get then gives the library the byte and time
 * budget left for this one file and the stop check, fetches, and maps the library's status onto
 * FtpResult. The message of the last failure is kept for LastError and cleared by each success.
 */
#include "tarv/station/ftpclient.h"

#include <charconv>
#include <string_view>

#include "ftp/ftp.h"

namespace tarv {

namespace {

// Splits "host:port" and "[v6]:port"; a bare host or IPv6 address keeps the
// default port. False when a port is given but is no number 1..65535.
bool splithost(std::string_view text, std::string& host, std::uint16_t& port) {
  // Set before any return, so a host without a port, and a refused text, leave the FTP default 21.
  port = 21;
  std::string_view rest;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return false;
    // The brackets stay in the host: "[::1]:2121" gives host "[::1]" and the rest "2121"; "[::1]"
    // alone keeps port 21.
    host = std::string(text.substr(0, close + 1));
    rest = text.substr(close + 1);
    if (rest.empty()) return true;
    if (rest.front() != ':') return false;
    rest.remove_prefix(1);
  } else {
    const auto colon = text.find(':');
    // Two or more colons without brackets are taken as a bare IPv6 address, so "::1" keeps port 21
    // rather than being cut at its first colon.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
      host = std::string(text);  // no port, or a bare IPv6 address
      return true;
    }
    host = std::string(text.substr(0, colon));
    rest = text.substr(colon + 1);
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // The whole rest must be digits: "host:21x", "host:" and "host:0" are refused, "host:2121" gives
  // port 2121.
  if (ec != std::errc() || end != rest.data() + rest.size() || value == 0 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

class CurlFtpClient final : public FtpClient {
 public:
  bool SetLogin(const std::string& Host, const std::string& User, const std::string& Password) override {
    ftp::Server server;
    // On a refused port the library's server is not set again, and the message names the host text
    // as given.
    if (!splithost(Host, server.host, server.port)) {
      error_ = "FTP host \"" + Host + "\": the port is not a number from 1 to 65535";
      return false;
    }
    server.user = User;
    server.password = Password;
    if (!client_.setserver(server)) {
      error_ = client_.message();
      return false;
    }
    error_.clear();
    return true;
  }

  // The layer transfers in ASCII mode only.
  bool SetAscii() override { return true; }

  FtpResult Get(const std::string& RemoteName, const std::filesystem::path& Local,
                const StopRequested& Stop, const FtpLimits& Left) override {
    // An empty Stop becomes a default-constructed StopCheck rather than wrapping an empty
    // function.
    const ftp::StopCheck stop = Stop ? ftp::StopCheck(Stop) : ftp::StopCheck();
    client_.setlimits({.bytes = Left.Bytes, .time = Left.Time});
    if (client_.fetch(RemoteName, Local, stop)) {
      error_.clear();
      return FtpResult::Ok;
    }
    error_ = client_.message();
    // Statuses not listed here, including any the library adds, all count as FetchFailed.
    switch (client_.status()) {
      case ftp::Status::connectfailed: return FtpResult::ConnectFailed;
      case ftp::Status::loginfailed: return FtpResult::LoginFailed;
      case ftp::Status::cancelled: return FtpResult::Stopped;
      case ftp::Status::toolarge: return FtpResult::TooLarge;
      case ftp::Status::toolong: return FtpResult::TooLong;
      default: return FtpResult::FetchFailed;
    }
  }

  std::string LastError() const override { return error_; }

 private:
  ftp::Client client_;
  std::string error_;
};

}  // namespace

FtpLimits DefaultFtpLimits() {
  return {ftp::maxdownloadbytes, std::chrono::duration_cast<std::chrono::milliseconds>(ftp::maxdownloadtime)};
}

std::unique_ptr<FtpClient> NewFtpClient() { return std::make_unique<CurlFtpClient>(); }

}  // namespace tarv
