/*
 * Hands out handles from one process-wide atomic counter and keeps a map from each handle to its
 * message handler, through which SendMessage delivers a message to a window by its handle.
 */
#include "tarv/runtime/windowmessages.h"

#include <atomic>
#include <utility>

#include "tarv/common/mytypes.h"

namespace tarv {

std::int32_t newwindowhandle() {
  static std::atomic<std::int32_t> last{0};
  // The counter is pre-incremented from 0, so the first handle is 1 and 0 is never issued, which
  // lets a slot holding 0 mean no page.
  return ++last;
}

std::int32_t WindowMessages::add(Handler handler) {
  const std::int32_t h = newwindowhandle();
  windows_[h] = std::move(handler);
  return h;
}

void WindowMessages::remove(std::int32_t handle) { windows_.erase(handle); }

std::int32_t WindowMessages::addpage(std::atomic<std::int32_t>& slot, std::function<void()> newcfg) {
  const std::int32_t h = add([newcfg = std::move(newcfg)](int Msg, std::intptr_t, std::intptr_t) {
    if (Msg == WM_NEWCFGFILE) newcfg();
  });
  slot = h;
  return h;
}

void WindowMessages::removepage(std::atomic<std::int32_t>& slot, std::int32_t handle) {
  remove(handle);
  // The slot is cleared only while it still holds this handle, so removing an older page leaves a
  // newer page's slot alone.
  if (slot == handle) slot = 0;
}

bool WindowMessages::SendMessage(std::int32_t handle, int Msg, std::intptr_t wParam,
                                 std::intptr_t lParam) const {
  const auto it = windows_.find(handle);
  // Gives false only for an unknown handle; a found handle gives true even when its handler is
  // empty.
  if (it == windows_.end()) return false;
  // A copy: the handler may close its own window.
  const Handler h = it->second;
  if (h) h(Msg, wParam, lParam);
  return true;
}

}  // namespace tarv
