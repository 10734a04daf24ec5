/*
 * Turns status texts, as parsed by basin::status, into changes to a StatusView and calls on
 * Dialogs, and scales or filters them on their way there. EBHiddenChange runs each text through
 * execute, which picks the view action by message kind, and then pump lets queued GUI events run,
 * at most once per PumpInterval. ProgressSpan and ProgressPart map one step's 0 to 100 progress
 * into a sub-range of the whole and drop positions that do not move forward. forecaststatus sends
 * lake marks to their own handler and passes other texts on in trimmed form.
 */
#include "tarv/runtime/statuschannel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "basin/vorneutil_text.h"
#include "tarv/common/runcosts.h"

namespace tarv {

namespace status = basin::status;

std::string captionfor(std::string_view argument) {
  if (argument.empty()) return "Vorne Tarv";
  return "Vorne Tarv - " + std::string(argument);
}

// Skips leading blanks and one '+', and then needs a whole decimal number with nothing after it: "
// +42" gives 42, while "42%", "" and numbers beyond int32 are refused and leave position
// unchanged. Values in range but outside 0 to 100 are clamped, so "150" gives 100 and "-3" gives
// 0.
bool progressposition(std::string_view argument, int& position) {
  while (!argument.empty() && argument.front() == ' ') argument.remove_prefix(1);
  if (!argument.empty() && argument.front() == '+') argument.remove_prefix(1);
  if (argument.empty()) return false;
  std::int32_t n = 0;
  const char* end = argument.data() + argument.size();
  const auto [p, ec] = std::from_chars(argument.data(), end, n);
  if (ec != std::errc() || p != end) return false;
  position = n < 0 ? 0 : (n > 100 ? 100 : static_cast<int>(n));
  return true;
}

StatusDispatcher::StatusDispatcher(StatusView& view, Dialogs& dialogs, GuiThread* gui)
    : view_(view), dialogs_(dialogs), gui_(gui) {}

void StatusDispatcher::EBHiddenChange(std::string_view TheText) {
  const runcosts::Charge charge(runcosts::Part::Log);
  try {
    execute(TheText);
    pump();
  } catch (...) {
    try {
      dialogs_.message("Exception in EBHiddenChange routine");
    } catch (...) {
    }
  }
}

void StatusDispatcher::pump() {
  if (gui_ == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  // pumped_ starts unset, so the first call always pumps.
  if (pumped_ && now - *pumped_ < PumpInterval) return;
  // Marked first: the texts that the pending events deliver do not hand the
  // events over again from inside this one.
  pumped_ = now;
  gui_->processevents();
  // Measured again after the events have run, so a long pump does not let the very next text pump
  // at once.
  pumped_ = std::chrono::steady_clock::now();
}

void StatusDispatcher::setlastline(std::string_view line) {
  // An empty log has no last line to replace, so the text becomes its first line.
  if (view_.loglinecount() == 0) {
    view_.appendlogline(line);
  } else {
    view_.replacelastlogline(line);
  }
}

void StatusDispatcher::execute(std::string_view text) {
  const status::Message m = status::parse(text);
  // Every kind except plain uses only the first maxstatusargument characters; plain appends the
  // whole original text.
  const std::string_view arg = m.rest.substr(0, maxstatusargument);
  switch (m.kind) {
    case status::Kind::plain:
      view_.appendlogline(text);
      break;
    case status::Kind::replaceline:
      setlastline(arg);
      break;
    case status::Kind::dropline:
      // The last line is removed only when another line remains, and that line is then
      // overwritten: with one line it is simply replaced, and with none the text is appended.
      if (view_.loglinecount() >= 2) view_.deletelastlogline();
      setlastline(arg);
      break;
    case status::Kind::progress: {
      int position = 0;
      if (progressposition(arg, position)) view_.setprogress(position);
      break;
    }
    case status::Kind::errordialog:
      dialogs_.error(arg);
      break;
    case status::Kind::caption:
      view_.setcaption(captionfor(arg));
      break;
    case status::Kind::statusbar:
      view_.setstatustext(arg);
      break;
    // Lake marks and the other kinds change nothing here; forecaststatus routes lake marks to
    // their own handler.
    case status::Kind::lakeprocessing:
    case status::Kind::lakedone:
    case status::Kind::lakefailed:
    case status::Kind::inert:
    case status::Kind::unknown:
      break;
  }
}

std::string_view trimmedstatus(std::string_view text) {
  // Blank and every control character before it.
  static constexpr std::array<char, 33> uptoblank = [] {
    std::array<char, 33> a{};
    for (std::size_t c = 0; c < a.size(); ++c) a[c] = static_cast<char>(c);
    return a;
  }();
  return vorneutil::stripped(text, std::string_view(uptoblank.data(), uptoblank.size()));
}

// lo_ is clamped to 0..100 and hi_ to lo_..100, so a reversed pair such as (60, 40) becomes the
// empty span 60..60. at_ starts at -1, so the first position, even 0, passes.
ProgressSpan::ProgressSpan(int Lo, int Hi)
    : lo_(std::clamp(Lo, 0, 100)), hi_(std::clamp(Hi, lo_, 100)), at_(-1) {}

std::optional<std::string> ProgressSpan::Scaled(std::string_view text) {
  const status::Message m = status::parse(trimmedstatus(text));
  int n = 0;
  if (m.kind != status::Kind::progress || !progressposition(m.rest.substr(0, maxstatusargument), n)) {
    // Texts that are not progress, and progress texts whose number cannot be read, go on unchanged
    // and untrimmed.
    return std::string(text);
  }
  // Example: with a span of 20..60 and n = 50, the position is 20 + 50*40/100 = 40; the integer
  // division rounds down.
  const int position = lo_ + n * (hi_ - lo_) / 100;
  // A position not past the last one sent is dropped, so the bar never moves back and a repeated
  // value is not sent again.
  if (position <= at_) return std::nullopt;
  at_ = position;
  return status::compose(status::Kind::progress, std::to_string(position));
}

// Every copy of the returned function shares one span and so one last position. Texts that Scaled
// drops, and all texts when to is empty, go nowhere.
std::function<void(const std::string&)> ProgressPart(std::function<void(const std::string&)> to, int Lo, int Hi) {
  auto span = std::make_shared<ProgressSpan>(Lo, Hi);
  return [to = std::move(to), span](const std::string& text) {
    if (const std::optional<std::string> t = span->Scaled(text); t && to) to(*t);
  };
}

void forecaststatus(std::string_view text, const LakeMarkHandler& onlake, const StatusSender& send) {
  const std::string_view trimmed = trimmedstatus(text);
  const status::Message m = status::parse(trimmed);
  switch (m.kind) {
    case status::Kind::lakeprocessing:
    case status::Kind::lakedone:
    case status::Kind::lakefailed:
      // Lake marks reach only onlake, with their argument cut to maxstatusargument; without onlake
      // they are dropped.
      if (onlake) onlake(m.kind, m.rest.substr(0, maxstatusargument));
      return;
    default:
      if (send) send(std::string(trimmed));
  }
}

}  // namespace tarv
