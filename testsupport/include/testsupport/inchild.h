// Work that may hang, run out of memory or end the process, run in a child
// process so that it ends the child, not the test.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

// What became of a child: the text its work returned, or how it ended
// otherwise ("the child ended by signal N", "the child exited with N"), or
// why its work did not run (unbounded).
struct ChildOutcome {
  bool returned = false;   // the work returned: text is what it gave
  int signal = 0;          // the signal that ended the child, else 0
  bool unbounded = false;  // the child could not be bounded as asked: the work did not run
  std::string text;
};

// Runs work in a child process that may take at most seconds and room bytes
// of address space more than it holds at its start (room 0: no bound), and
// returns its outcome. Anything the work throws is its outcome "threw".
// The bound is a soft limit under the hard limit the process was given,
// which stays (a shell's "ulimit -v" may set one that the process has no
// right to raise); where that hard limit leaves less room than asked, or
// the bound is refused, the work does not run (unbounded, text saying why).
// The bound makes an allocation fail where the sanitizers' runtimes end the
// process instead (their operator new never throws): tests of an
// allocation failure look at allocationfailurethrows() first.
ChildOutcome inchild(const std::function<std::string()>& work, std::size_t room, unsigned seconds = 5);

// The address space this process holds now, in bytes (0 when unknown).
std::size_t heldspace();

// Why a child of this process cannot be given room bytes of address space
// more than the process holds now (the hard limit leaves less), or empty
// when it can. A test that bounds its child skips with it:
//   if (const std::string why = testsupport::unboundable(room); !why.empty()) GTEST_SKIP() << why;
std::string unboundable(std::size_t room);

// Whether a failed allocation in this build throws std::bad_alloc, as it
// does without AddressSanitizer and ThreadSanitizer.
bool allocationfailurethrows();

// Every thread the system gives, taken by threads that wait until release
// (or the end of this object): in a child that inchild bounds, the next
// thread cannot be made (the stacks of ended threads, which the system
// keeps for new ones, are taken too).
class TakenThreads {
 public:
  TakenThreads();
  ~TakenThreads();
  TakenThreads(const TakenThreads&) = delete;
  TakenThreads& operator=(const TakenThreads&) = delete;
  // Lets the waiting threads end, joins them, and lifts the child's bound
  // as far as the hard limit allows: threads can be made again.
  void release();

 private:
  std::atomic<bool> release_{false};
  std::deque<std::thread> waiting_;
};

}  // namespace testsupport
