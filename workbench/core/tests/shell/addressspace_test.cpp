// The room a run needs: a limit on the address space below the least a run
// needs refuses the run, naming the limit and the least; none, or one high
// enough, lets it run. The limit in force is the process's soft limit.
#include "tarv/shell/addressspace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>

#include "testsupport/inchild.h"

namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

TEST(AddressSpace, ALimitBelowTheLeastARunNeedsIsRefusedNamingBoth) {
  static_assert(tarv::LeastAddressSpaceMiB == 384);
  struct Case {
    std::optional<std::uint64_t> limit;
    std::optional<std::string> refusal;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {384 * MiB, std::nullopt},
      {std::uint64_t{64} << 30, std::nullopt},
      {384 * MiB - 1,
       "Tarv cannot run with its address space limited to 383 MB (ulimit -v 393215): a run needs at least 384 MB "
       "(ulimit -v 393216)."},
      {300000 * std::uint64_t{1024},
       "Tarv cannot run with its address space limited to 292 MB (ulimit -v 300000): a run needs at least 384 MB "
       "(ulimit -v 393216)."},
      {0, "Tarv cannot run with its address space limited to 0 MB (ulimit -v 0): a run needs at least 384 MB "
          "(ulimit -v 393216)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tarv::AddressSpaceRefusal(c.limit), c.refusal) << (c.limit ? std::to_string(*c.limit) : "none");
  }
}

TEST(AddressSpace, TheLimitIsTheProcesssSoftLimit) {
  // In a child, which sets its soft limit and then lifts it again.
  const testsupport::ChildOutcome o = testsupport::inchild(
      [] {
        const auto seen = [] {
          const std::optional<std::uint64_t> limit = tarv::AddressSpaceLimit();
          return limit ? std::to_string(*limit / 1024) + " KiB" : std::string("none");
        };
        rlimit r{};
        ::getrlimit(RLIMIT_AS, &r);
        r.rlim_cur = rlim_t{300000} * 1024;
        ::setrlimit(RLIMIT_AS, &r);
        std::string text = seen();
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_AS, &r);
        return text + ", " + seen();
      },
      0);
  // Lifted as far as the hard limit goes (a shell's ulimit -v sets one).
  rlimit hard{};
  ::getrlimit(RLIMIT_AS, &hard);
  EXPECT_EQ(o.text, "300000 KiB, " + (hard.rlim_max == RLIM_INFINITY ? std::string("none")
                                                                     : std::to_string(hard.rlim_max / 1024) + " KiB"));
}

}  // namespace
