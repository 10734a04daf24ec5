#include "testsupport/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/tempdir.h"

extern char** environ;

namespace testsupport {

int runprogram(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& dir, const std::filesystem::path& console) {
  return runexecutable(bindir() + "/" + program, args, dir, console);
}

int runexecutable(const std::filesystem::path& program, const std::vector<std::string>& args,
                  const std::filesystem::path& dir, const std::filesystem::path& console) {
  return waitprogram(startexecutable(program, args, dir, console));
}

int startexecutable(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& dir, const std::filesystem::path& console) {
  const std::string path = program.string();
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string out = std::filesystem::absolute(console).string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  // The program starts as from a shell, every signal at its default, even
  // one the test ignores (DiskFull ignores SIGXFSZ).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return rc != 0 ? -1 : static_cast<int>(pid);
}

int waitprogram(int pid) {
  if (pid <= 0) return -1;
  int status = 0;
  if (waitpid(static_cast<pid_t>(pid), &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

long endedprocess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return child;
}

}  // namespace testsupport
