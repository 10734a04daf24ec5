// Work that may hang, run out of memory or end the process, run in a child
// process so that it ends the child, not the test.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace testsupport {

// What became of a child: the text its work returned, or how it ended
// otherwise ("the child ended by signal N", "the child exited with N").
struct ChildOutcome {
  bool returned = false;  // the work returned: text is what it gave
  int signal = 0;         // the signal that ended the child, else 0
  std::string text;
};

// Runs work in a child process that may take at most seconds and room bytes
// of address space more than it holds at its start (room 0: no bound), and
// returns its outcome. Anything the work throws is its outcome "threw".
// The bound makes an allocation fail where the sanitizers' runtimes end the
// process instead (their operator new never throws): tests of an
// allocation failure look at allocationfailurethrows() first.
ChildOutcome inchild(const std::function<std::string()>& work, std::size_t room, unsigned seconds = 5);

// Whether a failed allocation in this build throws std::bad_alloc, as it
// does without AddressSanitizer and ThreadSanitizer.
bool allocationfailurethrows();

}  // namespace testsupport
