// inchild's bound on a child's address space where the test runs under a
// hard limit already (a shell's "ulimit -v", as some hosts set for their
// builds), which the process may have no right to raise.
#include "testsupport/inchild.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace {

// The child's limit of its address space: "soft hard" in MB, "unlimited"
// for none.
std::string limits() {
  rlimit r{};
  if (::getrlimit(RLIMIT_AS, &r) != 0) return "unknown";
  const auto mb = [](rlim_t v) { return v == RLIM_INFINITY ? std::string("unlimited") : std::to_string(v >> 20); };
  return mb(r.rlim_cur) + " " + mb(r.rlim_max);
}

}  // namespace

// Under a hard limit that leaves room, the child gets its room as a soft
// limit and keeps the hard limit; under one that leaves too little, the
// work does not run and the outcome says why, as unboundable does first.
TEST(InChild, ABoundStaysUnderTheHardLimitTheProcessWasGiven) {
  constexpr std::size_t mb = std::size_t{1} << 20;
  // In a child of its own, so that the hard limit set here (always
  // allowed: it only lowers it) ends with it.
  const testsupport::ChildOutcome o = testsupport::inchild(
      [] {
        const std::size_t hard = testsupport::heldspace() + 1024 * mb;
        const rlimit given{hard, hard};
        if (::setrlimit(RLIMIT_AS, &given) != 0) return std::string("no hard limit set");
        std::string seen;
        if (!testsupport::unboundable(64 * mb).empty()) seen += "64 MB unboundable; ";
        const testsupport::ChildOutcome in = testsupport::inchild(limits, 64 * mb);
        const std::string hardmb = std::to_string(hard >> 20);
        unsigned long soft = 0;
        char rest[32] = {};
        const bool read = std::sscanf(in.text.c_str(), "%lu %31s", &soft, rest) == 2;
        if (!in.returned || !read || rest != hardmb || soft == 0 || soft >= (hard >> 20)) {
          seen += "bounded with 64 MB: " + in.text + " under " + hardmb + "; ";
        }
        const std::string why = testsupport::unboundable(2048 * mb);
        if (why.find("the hard limit is " + hardmb + " MB") == std::string::npos) seen += "2 GB: " + why + "; ";
        const testsupport::ChildOutcome over = testsupport::inchild([] { return std::string("ran"); }, 2048 * mb);
        if (!over.unbounded || over.returned || over.text.find("the hard limit is") == std::string::npos) {
          seen += "bounded with 2 GB: " + over.text + "; ";
        }
        return seen.empty() ? std::string("bounded as asked") : seen;
      },
      0, 20);
  EXPECT_EQ(o.text, "bounded as asked");
}
