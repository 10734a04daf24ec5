// How the workbench's routines send a status message: to the page's status
// window in the GUI thread, or through the status channel from a worker.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarv {

// Receives each status message (the page's status window).
using StatusSender = std::function<void(const std::string&)>;

// Today's date as a day sequence number (the system clock, or a fixed day in tests).
using TodayClock = std::function<std::int32_t()>;

}  // namespace tarv
