#include "testsupport/ftpserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace testsupport {

namespace {

constexpr const char* python = "/usr/bin/python3";

// Prints "port N" once it listens, or "missing ..." and ends with 77 when
// pyftpdlib cannot be imported.
constexpr const char* script = R"PY(
import sys
try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
except ImportError as e:
    sys.stdout.write('missing pyftpdlib (%s)\n' % e)
    sys.stdout.flush()
    sys.exit(77)
import logging, os, time
from pyftpdlib.filesystems import AbstractedFS
logging.disable(logging.WARNING)
root, user, password = sys.argv[1:4]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm='elr')
LINE = b'  1  1 2000   1   2   3\r\n'
class MadeUp(object):
    """A file that is not on disk: served as the test asks."""
    def __init__(self, path):
        self.name = path
        self.kind = os.path.basename(path)
        self.sent = 0
        self.closed = False
    def read(self, n):
        if self.kind == 'DRIP.MCC':
            time.sleep(0.5)
            return b'x'
        if self.kind == 'HANG.MCC':
            time.sleep(3600)
        if self.kind == 'LOST.MCC' and self.sent >= 65536:
            os._exit(0)
        chunk = (LINE * (n // len(LINE) + 1))[:n]
        self.sent += len(chunk)
        return chunk
    def close(self):
        self.closed = True
MADEUP = ('ENDLESS.MCC', 'DRIP.MCC', 'LOST.MCC', 'HANG.MCC')
class FS(AbstractedFS):
    def open(self, filename, mode):
        if os.path.basename(filename) in MADEUP:
            return MadeUp(filename)
        return AbstractedFS.open(self, filename, mode)
class Handler(FTPHandler):
    pass
Handler.abstracted_fs = FS
Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0
server = FTPServer(('127.0.0.1', 0), Handler)
sys.stdout.write('port %d\n' % server.address[1])
sys.stdout.flush()
server.serve_forever()
)PY";

// Reads one line from fd, waiting at most about 30 seconds for it.
std::string readline(int fd) {
  std::string line;
  for (int waited = 0; waited < 300;) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, 100);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) {
      ++waited;
      continue;
    }
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  return line;
}

}  // namespace

FtpServer::FtpServer(const std::filesystem::path& root, const std::string& user,
                     const std::string& password) {
  if (::access(python, X_OK) != 0) {
    missing_ = true;
    why_ = std::string("pyftpdlib is missing: no ") + python;
    return;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    why_ = "cannot make a pipe for the FTP server";
    return;
  }
  const std::string rootdir = root.string();
  // argv[0] is the interpreter's own path: given a bare name, Python looks
  // it up in PATH to find its library, and another python3 first in PATH
  // (a pyenv one) would hand it a library without pyftpdlib.
  std::vector<const char*> argv{python, "-I", "-c", script, rootdir.c_str(), user.c_str(),
                                password.c_str(), nullptr};
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // The server ends with the test process, whatever becomes of it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::dup2(fds[1], 1);
    ::execv(python, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    why_ = "cannot start the FTP server";
    return;
  }
  const std::string line = readline(fds[0]);
  ::close(fds[0]);
  if (line.rfind("port ", 0) == 0) {
    port_ = static_cast<std::uint16_t>(std::atoi(line.c_str() + 5));
    if (port_ != 0) return;
  }
  int status = 0;
  // A server that has said pyftpdlib is missing ends by itself, with 77;
  // stopped before that, it would read as one that failed to start.
  if (line.rfind("missing ", 0) != 0) ::kill(pid_, SIGTERM);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    missing_ = true;
    why_ = "pyftpdlib is missing: " + line;
  } else {
    why_ = "the FTP server did not start (" + line + ")";
  }
}

FtpServer::~FtpServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace testsupport
