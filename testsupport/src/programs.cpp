/*
 * Starts test programs as child processes and waits for them. Each child gets an adjusted copy of
 * the test's environment, its own working directory, one file that takes both stdout and stderr,
 * and default signal handling. startexecutable returns a pid or -1, and waitprogram accepts that
 * value directly, so runexecutable can chain the two calls without checking in between.
 * endedprocess supplies the pid of a process that has already exited.
 */
#include "testsupport/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "testsupport/tempdir.h"

extern char** environ;

namespace testsupport {

namespace {

// The test's environment changed as start.environment says.
std::vector<std::string> environmentfor(const Start& start) {
  // Changes apply in order to a copy of the current environment: "NAME=value" replaces NAME,
  // "NAME" only removes it, and "LC_*" removes every variable whose name starts with LC_.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : start.environment) {
    const std::size_t eq = change.find('=');
    const bool prefix = eq == std::string::npos && change.ends_with('*');
    const std::string_view name =
        std::string_view(change).substr(0, prefix ? change.size() - 1 : std::min(eq, change.size()));
    std::erase_if(env, [&](const std::string& v) {
      // An exact name must be followed by '=', so removing "TZ" leaves "TZX=1" in place.
      return v.starts_with(name) && (prefix || (v.size() > name.size() && v[name.size()] == '='));
    });
    if (eq != std::string::npos) env.push_back(change);
  }
  return env;
}

}  // namespace

int runprogram(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& dir, const std::filesystem::path& console, const Start& start) {
  return runexecutable(bindir() + "/" + program, args, dir, console, start);
}

int runexecutable(const std::filesystem::path& program, const std::vector<std::string>& args,
                  const std::filesystem::path& dir, const std::filesystem::path& console, const Start& start) {
  // A failed spawn returns -1, which waitprogram passes straight through as -1.
  return waitprogram(startexecutable(program, args, dir, console, start));
}

int startexecutable(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& dir, const std::filesystem::path& console, const Start& start) {
  const std::string path = program.string();
  const std::string argzero = start.argzero.empty() ? path : start.argzero;
  // posix_spawn takes non-const char pointers. The strings stay owned by argzero, args and env
  // until the spawn returns.
  std::vector<char*> argv{const_cast<char*>(argzero.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = environmentfor(start);
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  // The console path is made absolute, so it names the same file however the open and chdir
  // actions are ordered.
  const std::string out = std::filesystem::absolute(console).string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Both stdout and stderr go to one truncated file, so output from earlier runs never carries
  // over.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  // addchdir_np is a glibc extension; the child changes directory without affecting the test
  // process.
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  // The program starts as from a shell: every signal at its default, even
  // one the test ignores (DiskFull ignores SIGXFSZ), and none blocked.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  // posix_spawn reports errors through its return value rather than errno, so only rc is checked.
  const int rc = posix_spawn(&pid, path.c_str(), &fa, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return rc != 0 ? -1 : static_cast<int>(pid);
}

int waitprogram(int pid, long* maxrss) {
  // A pid of zero or less comes from a failed start and is reported as -1.
  if (pid <= 0) return -1;
  int status = 0;
  rusage usage{};
  pid_t waited = -1;
  // wait4 is retried when a signal interrupts it, so a handler in the test cannot cut the wait
  // short.
  do {
    waited = ::wait4(static_cast<pid_t>(pid), &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return -1;
  if (maxrss != nullptr) *maxrss = usage.ru_maxrss;
  // A child killed by a signal gives -1. Otherwise the result is its exit code, between 0 and 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Forks a child that exits at once and reaps it, returning a pid whose process no longer exists,
// or -1 if fork fails.
long endedprocess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return child;
}

}  // namespace testsupport
