// A real FTP server on loopback for the tests of the FTP layer and of its
// users: Debian's pyftpdlib run by /usr/bin/python3 (never another python3
// on PATH), serving one directory read-only to one user, on a free port of
// 127.0.0.1 that the server picks itself. The server stops when the object
// dies (and with the test process).
//
// Besides the files of the directory it serves four made-up files, whatever
// the directory holds: ENDLESS.MCC never ends (data lines as fast as the
// server can send them); DRIP.MCC sends two bytes a second for ever;
// LOST.MCC sends 64 KB, then the server dies (a server lost in the middle of
// a transfer); at HANG.MCC the server stops answering anything as the
// transfer begins, its connections open.
//
//   testsupport::FtpServer srv(root, "forecast", "s3cret");
//   if (srv.missing()) GTEST_SKIP() << srv.why();
//   ASSERT_TRUE(srv.running()) << srv.why();
//   ... connect to 127.0.0.1:srv.port()
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

class FtpServer {
 public:
  FtpServer(const std::filesystem::path& root, const std::string& user, const std::string& password);
  ~FtpServer();
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  bool running() const { return port_ != 0; }
  // pyftpdlib (or /usr/bin/python3) is not installed: the test skips.
  bool missing() const { return missing_; }
  // Why the server is not running.
  const std::string& why() const { return why_; }
  std::uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  bool missing_ = false;
  std::string why_;
};

}  // namespace testsupport
