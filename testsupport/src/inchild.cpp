#include "testsupport/inchild.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace testsupport {

namespace {

// The address space the process holds now, in bytes (0 when unknown).
std::size_t heldspace() {
  long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

void tell(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) ::_exit(1);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

ChildOutcome inchild(const std::function<std::string()>& work, std::size_t room, unsigned seconds) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return {false, 0, "no pipe"};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return {false, 0, "no child"};
  }
  if (child == 0) {
    ::close(pipefd[0]);
    ::alarm(seconds);
    if (const std::size_t held = heldspace(); room > 0 && held > 0) {
      const rlimit bound{static_cast<rlim_t>(held + room), RLIM_INFINITY};
      ::setrlimit(RLIMIT_AS, &bound);
    }
    std::string text;
    try {
      text = work();
    } catch (...) {
      text = "threw";
    }
    tell(pipefd[1], text);
    ::_exit(0);
  }
  ::close(pipefd[1]);
  std::string text;
  char buf[512];
  ssize_t n = 0;
  while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    return {false, WTERMSIG(status), "the child ended by signal " + std::to_string(WTERMSIG(status))};
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {false, 0, "the child exited with " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1)};
  }
  return {true, 0, text};
}

bool allocationfailurethrows() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

}  // namespace testsupport
