// The receiving end of the status channel: the dispatcher that turns each
// status message into a log line or into its marker's effect on the main
// window's log, status bar, progress bar and caption (StatusView), and the
// forecast page's filter in front of it.
//
//   message        effect
//   plain text     appended to the log as its new last line (also "")
//   "~^~x"         the log's last line becomes x
//   "~-~x"         with two lines or more the last line is deleted; then the
//                  last line becomes x
//   "~%~n"         progress position n (held to 0..100); no integer: ignored
//   "~!~x"         modal error dialog x
//   "~T~x", "~t~"  caption "Vorne Tarv - x", or "Vorne Tarv" for an empty x
//   "~B~x", "~b~"  status bar text x
//   "~&~", "~*~"   no effect
//   any other "~c~", lake markers included: dropped
//
// On an empty log "^" and "-" make their argument the only line.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "basin/status.h"
#include "tarv/common/statussender.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/runtime/guithread.h"

namespace tarv {

// The main window's controls as the dispatcher writes them.
class StatusView {
 public:
  virtual ~StatusView() = default;
  virtual std::size_t loglinecount() const = 0;
  virtual void appendlogline(std::string_view line) = 0;
  // Replaces the last line of a log that has one.
  virtual void replacelastlogline(std::string_view line) = 0;
  // Deletes the last line of a log that has one.
  virtual void deletelastlogline() = 0;
  // 0 to 100.
  virtual void setprogress(int position) = 0;
  virtual void setstatustext(std::string_view text) = 0;
  virtual void setcaption(std::string_view caption) = 0;
};

// The caption for a "~T~" argument.
std::string captionfor(std::string_view argument);

// The progress position a "~%~" argument asks for: a decimal integer
// (blanks before it and a sign allowed) held to 0..100; false when the
// argument is no integer.
bool progressposition(std::string_view argument, int& position);

class StatusDispatcher {
 public:
  // After a message the dispatcher hands the GUI thread's pending events
  // over (so that the window stays alive while a routine on the GUI thread
  // sends), once every PumpInterval at most: a long run sends thousands of
  // messages a minute. gui may be null: the dispatcher then hands nothing
  // over.
  static constexpr std::chrono::milliseconds PumpInterval{20};
  StatusDispatcher(StatusView& view, Dialogs& dialogs, GuiThread* gui);

  // Dispatches one status message (GUI thread only). Never throws: a failure
  // shows "Exception in EBHiddenChange routine" and the next message is
  // dispatched normally.
  void EBHiddenChange(std::string_view TheText);

 private:
  void execute(std::string_view text);
  void setlastline(std::string_view line);
  void pump();

  StatusView& view_;
  Dialogs& dialogs_;
  GuiThread* gui_;
  std::optional<std::chrono::steady_clock::time_point> pumped_;
};

// The longest argument a marker message carries.
inline constexpr std::size_t maxstatusargument = 999;

// The forecast page's side: the message without the characters up to blank
// at either end; the lake markers "~P~", "~D~" and "~E~" (either case) go to
// onlake with their argument, everything else to send (the dispatcher).
using LakeMarkHandler = std::function<void(basin::status::Kind kind, std::string_view lake)>;
void forecaststatus(std::string_view text, const LakeMarkHandler& onlake, const StatusSender& send);

// Leading and trailing characters up to blank (control characters too)
// removed.
std::string_view trimmedstatus(std::string_view text);

// One part, Lo..Hi, of a run's progress bar. The part's own progress texts
// ("~%~n", n from 0 to 100 of the part) become the run's positions
// Lo + n (Hi - Lo) / 100, and only while they move the bar on: a routine
// that counts again from 0 within the part (each of its passes, or a reset
// when it ends) leaves the bar where it is, and the bar never runs back
// nor jumps to full and then to empty.
class ProgressSpan {
 public:
  ProgressSpan(int Lo = 0, int Hi = 100);
  // The text to pass on for a text of the part: the text itself when it is
  // no progress text, the run's position as a progress text when the bar
  // moves on, nothing when it would not.
  std::optional<std::string> Scaled(std::string_view text);
  // The run's position at the start and at the end of the part.
  int Lo() const { return lo_; }
  int Hi() const { return hi_; }

 private:
  int lo_;
  int hi_;
  int at_;
};

// A sender for one part of a run: its texts go to to, progress texts
// scaled by a ProgressSpan of its own.
std::function<void(const std::string&)> ProgressPart(std::function<void(const std::string&)> to, int Lo, int Hi);

}  // namespace tarv
