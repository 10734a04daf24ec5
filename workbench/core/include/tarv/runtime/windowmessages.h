// Window handles and the window messages the workbench exchanges by them:
// WM_NEWCFGFILE from the main window to the open station and forecast pages,
// WM_DISABLEMENU to WM_ENABLETOOLBAR from a page that runs a worker to the
// main window (numbers in mytypes.h). A message is handled at once, on the
// GUI thread, by the window that holds the handle; a handle of 0 (a page
// that is closed) or one that no window holds takes nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

namespace tarv {

// A handle no window of this process has had before (never 0). Status
// windows and message windows draw from the same numbers.
std::int32_t newwindowhandle();

class WindowMessages {
 public:
  using Handler = std::function<void(int Msg, std::intptr_t wParam, std::intptr_t lParam)>;

  // A new handle whose messages go to handler.
  std::int32_t add(Handler handler);
  void remove(std::int32_t handle);

  // The window of a page that takes WM_NEWCFGFILE (newcfg runs on it),
  // published in slot (StnFrameHandle, FcstFrameHandle), where the main
  // window finds it.
  std::int32_t addpage(std::atomic<std::int32_t>& slot, std::function<void()> newcfg);
  // Removes a page's window; slot becomes 0 unless another window holds it now.
  void removepage(std::atomic<std::int32_t>& slot, std::int32_t handle);

  // Hands the message to the window of the handle and returns after it was
  // handled; false when no window holds the handle. The workbench sends
  // wParam 0 and lParam 1.
  bool SendMessage(std::int32_t handle, int Msg, std::intptr_t wParam = 0,
                   std::intptr_t lParam = 1) const;

 private:
  std::map<std::int32_t, Handler> windows_;
};

}  // namespace tarv
