// The room a run needs: the least address space (RLIMIT_AS) a run of the
// workbench holds at its peak, with a margin, and the refusal of a run
// whose limit is below it, made at the start before any tree is locked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarv {

// The least address space a run needs, in MiB. A whole demo run (tarv
// AUTOSTN AUTOFCST AUTOPLOT ALL on the seven lakes, sixty scenario years)
// holds 157 to 190 MiB at its peak (VmPeak, more with more outlook
// threads) under a limit, where the allocator keeps to one arena
// (KeepToOneArena); without a limit the arenas of its threads reserve up to
// a gigabyte they never use. 384 MiB leaves a clear margin, for larger
// trees and other builds of the libraries.
inline constexpr std::uint64_t LeastAddressSpaceMiB = 384;

// The soft limit on this process's address space, in bytes; none when it
// is unlimited.
std::optional<std::uint64_t> AddressSpaceLimit();

// Why a run cannot start under the limit (bytes, none for unlimited): the
// limit named, in MiB and as ulimit -v takes it (KiB), and the least a run
// needs; none when the limit leaves enough.
std::optional<std::string> AddressSpaceRefusal(std::optional<std::uint64_t> limit);

// Under a limit (bytes; none: nothing is done), the allocator keeps every
// thread's allocations in one arena: the arena it would otherwise reserve
// for each thread that allocates (64 MiB of address space each, mostly
// unused) would leave too little of the limit for the run's own memory.
// At the start, before any thread but the main one allocates.
void KeepToOneArena(std::optional<std::uint64_t> limit);

// Why a run cannot start when the threads it paints with could not be made.
std::string PaintingThreadsRefusal();

}  // namespace tarv
