// What the two stand-in libraries share around each exported routine: the
// window-text messages, the fault injection of STANDIN.CFG and the lake
// directory named by ../FORECAST.CFG.
//
// STANDIN.CFG (in the current directory, which is the lake directory of every
// call) holds lines "FAIL=<routine>" or "FAIL=<routine>:<status>"; the named
// routine (as exported, "newfrcst_") then sends
// "<ROUTINE>: failure requested by STANDIN.CFG" and returns that status
// (1 when none is given) without doing anything else. A failure's status is
// never 0: the line "FAIL=<routine>:0" is refused with the message
// "STANDIN.CFG: FAIL=<routine>:0 refused: a failure's status is never 0"
// and the routine ends with status 1, again without doing anything else.
// Other lines, blanks around the parts and the case of the routine's name do
// not matter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "basin/errorprocess.h"
#include "basin/vorneutil_text.h"
#include "outside/forecastchain.h"

namespace outside::standin {

// Sets text (trailing blanks removed, at most 254 characters) as the window
// text of handle.
void send(int32_t handle, std::string_view text);

// The status STANDIN.CFG of the current directory asks of routine, if any
// (0 for a refused line).
std::optional<int32_t> injected(std::string_view routine);

// One call of an exported routine: the core's messages go to the caller's
// window while it lives.
class Call {
 public:
  Call(std::string_view routine, int32_t handle);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // The injected status (after its message), or nothing.
  std::optional<int32_t> injected();
  // The lake directory of the code (first three characters, upper-cased)
  // from ../FORECAST.CFG; on failure the message is sent and false returned.
  bool lakedir(const char* lake, int32_t lakelen, std::filesystem::path& dir);
  // Sends a failed step's message; returns its status.
  int32_t finish(const Result& r);
  void message(std::string_view text) { send(handle_, text); }

 private:
  std::string routine_;
  int32_t handle_;
};

// The value behind an argument passed by address (0 for a null address).
inline int32_t valueof(const int32_t* p) { return p ? *p : 0; }

// Runs body(status) with anything thrown turned into status 1, since nothing
// crosses the C boundary, and told as "<ROUTINE>: " and what was thrown
// ("Out of memory" for an allocation failure, errorprocess::exceptiontext).
template <typename Body>
void guarded(int32_t* status, int32_t handle, std::string_view routine, Body&& body) noexcept {
  int32_t dummy = 0;
  int32_t& st = status ? *status : dummy;
  try {
    body(st);
  } catch (...) {
    try {
      std::string name(routine);
      name = vorneutil::capsof(name);
      if (!name.empty() && name.back() == '_') name.pop_back();
      send(handle, name + ": " + errorprocess::exceptiontext());
    } catch (...) {
    }
    st = 1;
  }
}

// The frame of every exported routine: nothing thrown crosses it, the core's
// messages go to the caller's window, and a failure STANDIN.CFG asks for is
// reported and returned before anything else; otherwise body(call) gives
// the status.
template <typename Body>
void frame(std::string_view routine, int32_t* status, int32_t* handle, Body&& body) noexcept {
  const int32_t h = handle ? *handle : 0;
  guarded(status, h, routine, [&](int32_t& st) {
    Call call(routine, h);
    if (const auto injected = call.injected()) {
      st = *injected;
      return;
    }
    st = body(call);
  });
}

// The frame of a routine of one lake: body(lake directory) is run once the
// lake code is found in ../FORECAST.CFG and returns the step's Result, whose
// message goes to the caller's window.
template <typename Body>
void lakeframe(std::string_view routine, int32_t* status, int32_t* handle, const char* lake, int32_t lakelen,
               Body&& body) noexcept {
  frame(routine, status, handle, [&](Call& call) -> int32_t {
    std::filesystem::path dir;
    if (!call.lakedir(lake, lakelen, dir)) return 1;
    return call.finish(body(dir));
  });
}

}  // namespace outside::standin
