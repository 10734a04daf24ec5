// The room a run needs, looked at as the program starts, before anything
// of a tree is locked or written: the address space its limit leaves
// (shell/addressspace) and the threads Qt paints with.
#pragma once

namespace tarv {

// Qt's raster painting hands its larger fills to the global thread pool and
// waits for them: a pool thread that the system refused to make would keep
// it waiting for ever. The pool's threads (at most MaxPaintingThreads) are
// made here, at the start, and kept for the life of the process (they never
// expire), so that painting never needs a new one. False when they could
// not all be made within a few seconds.
inline constexpr int MaxPaintingThreads = 4;
bool StartPaintingThreads();

// Whether the process has the room a run needs: under an address-space
// limit the allocator kept to one arena (KeepToOneArena), the painting
// threads made, and the limit (if any) no lower than the least a run needs.
// Otherwise the reason goes to standard error and, where a person can see
// it (a display, not TARV_NONINTERACTIVE=1), to an error dialog, and the
// program is to end at once with 1 (std::_Exit: a pool thread that never
// started would keep the pool's destruction waiting for ever).
bool RoomToRun();

}  // namespace tarv
