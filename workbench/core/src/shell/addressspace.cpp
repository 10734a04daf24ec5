/*
 * Reads the process's RLIMIT_AS limit in bytes, turns a limit below LeastAddressSpaceMiB into a
 * refusal text, and keeps malloc to one arena whenever any limit is set.
 */
#include "tarv/shell/addressspace.h"

#include <malloc.h>
#include <sys/resource.h>

namespace tarv {

std::optional<std::uint64_t> AddressSpaceLimit() {
  rlimit r{};
  // A failed getrlimit is treated like no limit at all.
  if (::getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(r.rlim_cur);
}

std::optional<std::string> AddressSpaceRefusal(std::optional<std::uint64_t> limit) {
  constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
  // In the message, a limit of 536870912 bytes reads as 512 MB and "ulimit -v 524288", because
  // ulimit -v counts kibibytes.
  if (!limit || *limit >= LeastAddressSpaceMiB * MiB) return std::nullopt;
  return "Tarv cannot run with its address space limited to " + std::to_string(*limit / MiB) + " MB (ulimit -v " +
         std::to_string(*limit / 1024) + "): a run needs at least " + std::to_string(LeastAddressSpaceMiB) +
         " MB (ulimit -v " + std::to_string(LeastAddressSpaceMiB * 1024) + ").";
}

void KeepToOneArena(std::optional<std::uint64_t> limit) {
  // With glibc, every further malloc arena reserves address space of its own, which a tight limit
  // soon runs out of.
  if (limit) ::mallopt(M_ARENA_MAX, 1);
}

std::string PaintingThreadsRefusal() {
  return "Tarv cannot run: the threads it draws with could not be started (too little memory, or a limit on "
         "threads or address space reached).";
}

}  // namespace tarv
