/*
 * Checks how one status text from a run reaches the main window. StatusDispatcher reads a marker
 * such as ~%~42 at the head of a message and updates the log, progress bar, status text or caption
 * of a StatusView, or shows an error through Dialogs. It hands the GUI thread's pending events
 * over at most about once per PumpInterval. forecaststatus sits in front of it on the forecast
 * page: it trims each message and takes the lake markers P, D and E for itself before the rest
 * reaches the dispatcher. FakeView and RecordingDialogs keep what would reach the screen as plain
 * values so each case can compare them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tarv/runtime/statuschannel.h"

namespace {

using Lines = std::vector<std::string>;

// The main window's controls as plain values.
struct FakeView : tarv::StatusView {
  Lines log;
  // -1 marks a progress bar never set; DispatchCase uses the same value to mean unchanged.
  int progress = -1;
  std::string statustext = "Status Message";
  std::string caption = "Vorne Tarv";
  // When set, appendlogline throws, which drives the dispatcher's failure path.
  bool failing = false;

  std::size_t loglinecount() const override { return log.size(); }
  void appendlogline(std::string_view line) override {
    if (failing) throw std::runtime_error("log gone");
    log.emplace_back(line);
  }
  // back() and pop_back() need a non-empty log, yet the replace and drop cases on an empty log
  // still expect the argument as the only line.
  void replacelastlogline(std::string_view line) override { log.back() = std::string(line); }
  void deletelastlogline() override { log.pop_back(); }
  void setprogress(int position) override { progress = position; }
  void setstatustext(std::string_view text) override { statustext = text; }
  void setcaption(std::string_view c) override { caption = c; }
};

struct RecordingDialogs : tarv::Dialogs {
  Lines shown;  // "kind:text"
  void tell(tarv::Notice kind, std::string_view text) override {
    // Records the kind and the text as one string, "message:..." or "error:...", so cases compare
    // a plain list.
    shown.push_back((kind == tarv::Notice::message ? "message:" : "error:") + std::string(text));
  }
  // Questions get their default answer and pickers cancel, so no case can block on input.
  tarv::Answer ask(tarv::Question, std::string_view, tarv::Answer d) override { return d; }
  std::optional<std::string> pick(tarv::Picker, const tarv::FileRequest&) override { return {}; }
};

struct DispatchCase {
  const char* name;
  Lines before;
  std::string message;
  Lines after;
  int progress = -1;  // -1: unchanged
  std::string statustext = "Status Message";
  std::string caption = "Vorne Tarv";
  Lines dialogs = {};
};

// 1200 characters, longer than the 999 a marker argument is cut to, while a plain line keeps all
// 1200.
const std::string longarg(1200, 'a');

// A message is a plain line unless it has at least three characters with a tilde first and third;
// then the second character picks the action and the rest is the argument. For example, ~-~x on a,
// b, c removes c and replaces b, giving a, x, and with one or two lines only x is left. Progress
// is clamped to 0..100 and ignores arguments that are not whole integers. T and B (either case)
// set the caption suffix and the status text. Unknown letters, ampersand, star and lake letters
// change nothing.
const std::vector<DispatchCase> dispatchcases = {
    {"plain line appended", {"a"}, "next line", {"a", "next line"}},
    {"empty message is an empty line", {"a"}, "", {"a", ""}},
    {"blanks kept by the dispatcher", {}, "  padded  ", {"  padded  "}},
    {"one character is plain", {}, "~", {"~"}},
    {"two characters are plain", {}, "~^", {"~^"}},
    {"third character not a tilde is plain", {}, "~^x rest", {"~^x rest"}},
    {"replace last line", {"a", "b"}, "~^~c", {"a", "c"}},
    {"replace on empty log", {}, "~^~only", {"only"}},
    {"replace with empty argument", {"a"}, "~^~", {""}},
    {"drop on one line replaces it", {"a"}, "~-~x", {"x"}},
    {"drop on two lines leaves one", {"a", "b"}, "~-~x", {"x"}},
    {"drop on three lines", {"a", "b", "c"}, "~-~x", {"a", "x"}},
    {"drop on empty log", {}, "~-~x", {"x"}},
    {"progress", {}, "~%~42", {}, 42},
    {"progress zero", {}, "~%~0", {}, 0},
    {"progress above 100 is full", {}, "~%~250", {}, 100},
    {"progress below 0 is empty", {}, "~%~-5", {}, 0},
    {"progress without integer ignored", {}, "~%~4x", {}, -1},
    {"progress without argument ignored", {}, "~%~", {}, -1},
    {"progress out of integer range ignored", {}, "~%~99999999999", {}, -1},
    {"error dialog", {"a"}, "~!~It failed.", {"a"}, -1, "Status Message", "Vorne Tarv",
     {"error:It failed."}},
    {"caption upper case", {}, "~T~Processing Lake Erie", {}, -1, "Status Message",
     "Vorne Tarv - Processing Lake Erie"},
    {"caption lower case", {}, "~t~word", {}, -1, "Status Message", "Vorne Tarv - word"},
    {"caption empty argument", {}, "~T~", {}, -1, "Status Message", "Vorne Tarv"},
    {"status bar", {}, "~B~Running selected forecasts...", {}, -1,
     "Running selected forecasts..."},
    {"status bar lower case", {}, "~b~x", {}, -1, "x"},
    {"status bar blank", {}, "~B~ ", {}, -1, " "},
    {"ampersand has no effect", {"a"}, "~&~x", {"a"}},
    {"star has no effect", {"a"}, "~*~x", {"a"}},
    {"unknown letter dropped", {"a"}, "~x~text", {"a"}},
    {"third tilde dropped", {"a"}, "~~~text", {"a"}},
    {"lake marker P dropped", {"a"}, "~P~Lake Erie", {"a"}},
    {"lake marker d dropped", {"a"}, "~d~Lake Erie", {"a"}},
    {"lake marker E dropped", {"a"}, "~E~Lake Erie", {"a"}},
    {"argument cut to 999 characters", {}, "~^~" + longarg, {std::string(999, 'a')}},
    {"plain line kept whole", {}, longarg, {longarg}},
};

TEST(StatusDispatcher, EveryMarkerAndPlainLine) {
  for (const DispatchCase& c : dispatchcases) {
    SCOPED_TRACE(c.name);
    FakeView view;
    view.log = c.before;
    RecordingDialogs dialogs;
    // No GUI thread is given, so these cases check the dispatch alone without any event handover.
    tarv::StatusDispatcher d(view, dialogs, nullptr);
    d.EBHiddenChange(c.message);
    EXPECT_EQ(view.log, c.after);
    EXPECT_EQ(view.progress, c.progress);
    EXPECT_EQ(view.statustext, c.statustext);
    EXPECT_EQ(view.caption, c.caption);
    EXPECT_EQ(dialogs.shown, c.dialogs);
  }
}

TEST(StatusDispatcher, FailureShowsItsMessageAndTheNextMessageGoesThrough) {
  FakeView view;
  RecordingDialogs dialogs;
  tarv::StatusDispatcher d(view, dialogs, nullptr);
  view.failing = true;
  d.EBHiddenChange("lost");
  // The view's exception is caught inside EBHiddenChange and shown as a plain message with a fixed
  // text; the dispatcher stays usable for the next message.
  EXPECT_EQ(dialogs.shown, Lines{"message:Exception in EBHiddenChange routine"});
  view.failing = false;
  d.EBHiddenChange("kept");
  EXPECT_EQ(view.log, Lines{"kept"});
}

// A GUI thread that counts how often its pending events are handled.
struct CountingGui : tarv::GuiThread {
  int pumps = 0;
  // post runs each call at once, so only processevents calls are counted as handovers.
  void post(std::function<void()> fn) override { fn(); }
  void processevents() override { ++pumps; }
};

// The GUI thread's events are handled while messages come, but not once per
// message: a run sends thousands.
TEST(StatusDispatcher, HandsTheGuiThreadsEventsOverNowAndThenNotPerMessage) {
  FakeView view;
  RecordingDialogs dialogs;
  CountingGui gui;
  tarv::StatusDispatcher d(view, dialogs, &gui);
  d.EBHiddenChange("first");
  // The first message hands the pending events over at once.
  EXPECT_EQ(gui.pumps, 1);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2000; ++i) d.EBHiddenChange("~%~" + std::to_string(i % 101));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // At most one handover per PumpInterval of elapsed time plus two for the first message and an
  // interval boundary, so 2000 quick messages give only a few.
  EXPECT_LE(gui.pumps, 2 + elapsed / tarv::StatusDispatcher::PumpInterval);
  // 1999 % 101 is 80: the last progress value is applied even though no handover followed it.
  EXPECT_EQ(view.progress, 1999 % 101);
  // A message after a pause is handed over with the events at once.
  const int before = gui.pumps;
  // Waiting longer than PumpInterval makes the next message due for a handover.
  std::this_thread::sleep_for(tarv::StatusDispatcher::PumpInterval + std::chrono::milliseconds(5));
  d.EBHiddenChange("after a pause");
  EXPECT_EQ(gui.pumps, before + 1);
}

TEST(StatusDispatcher, ProgressArgumentParsing) {
  const struct {
    const char* arg;
    bool ok;
    int position;
  } cases[] = {{"0", true, 0},     {"100", true, 100}, {"101", true, 100}, {" 7", true, 7},
               {"+7", true, 7},    {"-1", true, 0},    {"7 ", false, 0},   {"", false, 0},
               {"0x10", false, 0}, {"1.5", false, 0},  {"-", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    int p = 0;
    // Leading blanks and a plus sign are accepted. Trailing blanks, hex, decimals, a lone minus
    // and empty text are refused. Accepted values are clamped, so 101 gives 100 and -1 gives 0.
    EXPECT_EQ(tarv::progressposition(c.arg, p), c.ok);
    if (c.ok) {
      EXPECT_EQ(p, c.position);
    }
  }
}

struct ForecastCase {
  const char* name;
  std::string message;
  Lines log;
  Lines lakes;  // "P:lake"
  std::string statustext = "Status Message";
};

TEST(ForecastStatus, TrimsAndConsumesLakeMarkers) {
  const std::vector<ForecastCase> cases = {
      {"plain line loses its blanks", "  Running Lake Erie  ", {"Running Lake Erie"}, {}},
      {"tabs and line ends trimmed too", "\tline\r\n", {"line"}, {}},
      {"P marker consumed", "~P~Lake Erie", {}, {"P:Lake Erie"}},
      {"D marker consumed", "~D~Lake Erie", {}, {"D:Lake Erie"}},
      {"E marker consumed", "~E~Lake Erie", {}, {"E:Lake Erie"}},
      {"lower-case marker consumed", "~e~Lake Erie", {}, {"E:Lake Erie"}},
      {"marker after blanks consumed", "   ~P~Lake Huron  ", {}, {"P:Lake Huron"}},
      {"status bar cleared by a blank argument", "~B~ ", {}, {}, ""},
      {"other markers reach the dispatcher", "~^~x", {"x"}, {}},
      {"empty message logs an empty line", "   ", {""}, {}},
  };
  // Trimming comes before dispatch: "~B~ " becomes "~B~" and clears the status text, whereas the
  // dispatcher alone keeps that blank. Three blanks trim to an empty log line.
  for (const ForecastCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeView view;
    RecordingDialogs dialogs;
    tarv::StatusDispatcher d(view, dialogs, nullptr);
    Lines lakes;
    // Lake markers in either case go to the second callback with the kind and the lake name; every
    // other trimmed message goes to the third, here the dispatcher.
    tarv::forecaststatus(
        c.message,
        [&](basin::status::Kind k, std::string_view lake) {
          // Maps each kind back to its marker letter, so a lower-case ~e~ is still recorded as E.
          const char* tag = k == basin::status::Kind::lakeprocessing ? "P"
                            : k == basin::status::Kind::lakedone     ? "D"
                                                                      : "E";
          lakes.push_back(std::string(tag) + ":" + std::string(lake));
        },
        [&d](const std::string& t) { d.EBHiddenChange(t); });
    EXPECT_EQ(view.log, c.log);
    EXPECT_EQ(lakes, c.lakes);
    EXPECT_EQ(view.statustext, c.statustext);
  }
}

TEST(ForecastStatus, StationPageHandsMessagesUnchanged) {
  // The station page calls the dispatcher directly: blanks stay, lake
  // markers are dropped there.
  FakeView view;
  RecordingDialogs dialogs;
  tarv::StatusDispatcher d(view, dialogs, nullptr);
  d.EBHiddenChange("  padded ");
  d.EBHiddenChange("~P~Lake Erie");
  EXPECT_EQ(view.log, Lines{"  padded "});
}

}  // namespace
