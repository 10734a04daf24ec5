/*
 * Runs work in a forked child under an alarm and an optional address-space bound, then reports how
 * the child ended along with the text it sent back through a pipe. heldspace and boundfor set the
 * bound relative to what the process already holds, and unboundable checks ahead whether such a
 * bound can be set. TakenThreads starts threads until creation fails and holds them until release,
 * which also raises the address-space soft limit to its hard limit.
 */
#include "testsupport/inchild.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>
#include <system_error>

namespace testsupport {

// Takes the first field of /proc/self/statm, the program size in pages, and scales it by the page
// size; it gives 0 when that cannot be read.
std::size_t heldspace() {
  long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

namespace {

// The bound of a child's address space: room bytes more than held, as a
// soft limit under the hard limit it has; why not, when that leaves less.
std::string boundfor(std::size_t held, std::size_t room, rlimit& bound) {
  if (::getrlimit(RLIMIT_AS, &bound) != 0) return "its address space limit cannot be read";
  const auto wanted = static_cast<rlim_t>(held + room);
  if (bound.rlim_max != RLIM_INFINITY && bound.rlim_max < wanted) {
    return "a child cannot be given " + std::to_string(room >> 20) + " MB of address space more than the " +
           std::to_string(held >> 20) + " MB it holds: the hard limit is " + std::to_string(bound.rlim_max >> 20) +
           " MB";
  }
  // Only the soft limit changes: 300 MB held with 256 MB of room sets it to 556 MB.
  bound.rlim_cur = wanted;
  return {};
}

// The exit code of a child that could not be bounded (its reason sent).
constexpr int unboundedexit = 97;

void tell(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A failed write ends the child with code 1, which the parent reports as an exit failure.
    if (n <= 0) ::_exit(1);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

// The parent reads the pipe until the child closes its end, so the text is complete before
// waitpid. A child ended by the alarm shows up as a signal outcome with SIGALRM.
ChildOutcome inchild(const std::function<std::string()>& work, std::size_t room, unsigned seconds) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return {false, 0, false, "no pipe"};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return {false, 0, false, "no child"};
  }
  if (child == 0) {
    ::close(pipefd[0]);
    ::alarm(seconds);
    // A room of 0 leaves the child unbounded; the held size is measured before any work runs.
    if (const std::size_t held = heldspace(); room > 0) {
      rlimit bound{};
      std::string why = held > 0 ? boundfor(held, room, bound) : "the address space it holds cannot be read";
      if (why.empty() && ::setrlimit(RLIMIT_AS, &bound) != 0) {
        why = "the bound of its address space was refused: " + std::generic_category().message(errno);
      }
      if (!why.empty()) {
        tell(pipefd[1], why);
        ::_exit(unboundedexit);
      }
    }
    std::string text;
    try {
      text = work();
    } catch (...) {
      // An exception escaping work is reported as the text "threw" with success, not as a failure.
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
    return {false, WTERMSIG(status), false, "the child ended by signal " + std::to_string(WTERMSIG(status))};
  }
  // Exit code 97 marks a child that could not be bounded; its text is then the reason, and the
  // third field is true.
  if (WIFEXITED(status) && WEXITSTATUS(status) == unboundedexit) return {false, 0, true, text};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {false, 0, false, "the child exited with " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1)};
  }
  return {true, 0, false, text};
}

// Gives an empty string when a child could be bounded with room bytes more than held, and the
// reason otherwise.
std::string unboundable(std::size_t room) {
  rlimit bound{};
  return boundfor(heldspace(), room, bound);
}

// Returns false when built with AddressSanitizer or ThreadSanitizer, detected through GCC's macros
// or Clang's __has_feature, and true otherwise.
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

// Keeps adding threads until creation throws system_error or bad_alloc; each thread polls release_
// every millisecond.
TakenThreads::TakenThreads() {
  try {
    for (;;) {
      waiting_.emplace_back([this] {
        while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

TakenThreads::~TakenThreads() { release(); }

void TakenThreads::release() {
  // The flag is set before joining so the polling threads can end; otherwise join would wait
  // forever.
  release_ = true;
  for (std::thread& t : waiting_) {
    if (t.joinable()) t.join();
  }
  waiting_.clear();
  rlimit r{};
  if (::getrlimit(RLIMIT_AS, &r) == 0) {
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_AS, &r);
  }
}

}  // namespace testsupport
