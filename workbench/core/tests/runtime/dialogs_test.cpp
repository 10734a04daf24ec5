/*
 * Checks the dialog layer used when no one can answer. The TARV_NONINTERACTIVE switch is tested
 * first. LoggedDialogs answers each dialog with its default and reports the question and the
 * answer both to a log callback and to standard error. proposedpath builds the path a file or
 * folder dialog proposes. Each case makes a fresh LoggedDialogs and captures standard error around
 * its one call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tarv/runtime/dialogs.h"
#include "testsupport/envvar.h"

namespace {

using Lines = std::vector<std::string>;
using tarv::Answer;

// Only the exact text "1" turns non-interactive mode on; an unset variable, an empty value, "yes"
// and "1" with a trailing blank all leave it off.
TEST(Dialogs, NonInteractiveOnlyForOne) {
  const struct {
    std::optional<std::string> value;
    bool expected;
  } cases[] = {{std::nullopt, false}, {"1", true}, {"0", false}, {"", false}, {"yes", false},
               {"1 ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    testsupport::EnvVar v("TARV_NONINTERACTIVE", c.value);
    EXPECT_EQ(tarv::noninteractive(), c.expected);
  }
}

// One dialog call with the text it must return and the lines it must log; ask turns each kind of
// result into a string so every case compares alike.
struct DialogCase {
  const char* name;
  std::function<std::string(tarv::Dialogs&)> ask;  // the answer as text
  std::string answer;
  Lines logged;
};

std::string text(Answer a) { return std::string(tarv::answertext(a)); }
// A file dialog's result is an optional path; an empty optional means the dialog was cancelled and
// reads as "(cancelled)".
std::string text(const std::optional<std::string>& p) { return p ? *p : "(cancelled)"; }

TEST(Dialogs, LoggedDialogsAnswerWithTheirDefaultAndSaySo) {
  const tarv::FileRequest cfg{"Select configuration file", "/tmp/x", "Tarv.CFG",
                              "Configuration files (*.CFG)"};
  // No file name and no filter: with nothing to propose, an open-file dialog is cancelled and logs
  // Cancel, while a folder dialog still answers with the directory /tmp/x.
  const tarv::FileRequest none{"Select MCC file", "/tmp/x", "", ""};
  const std::vector<DialogCase> cases = {
      {"message",
       [](tarv::Dialogs& d) {
         d.message("Done.");
         return std::string("OK");
       }, "OK",
       {"Dialog (message): Done.", "Dialog answer: OK"}},
      {"error over two lines",
       [](tarv::Dialogs& d) {
         // Each line of a multi-line text is logged on its own with the kind prefix, and a single
         // answer line follows both.
         d.error("Error attempting to run Tarv.\nNo valid configuration file specified.");
         return std::string("OK");
       }, "OK",
       {"Dialog (error): Error attempting to run Tarv.",
        "Dialog (error): No valid configuration file specified.", "Dialog answer: OK"}},
      {"yes/no default yes", [](tarv::Dialogs& d) { return text(d.yesno("Go on?", Answer::yes)); }, "Yes",
       {"Dialog (question): Go on?", "Dialog answer: Yes"}},
      {"yes/no default no", [](tarv::Dialogs& d) { return text(d.yesno("Go on?", Answer::no)); }, "No",
       {"Dialog (question): Go on?", "Dialog answer: No"}},
      {"yes/no/cancel default cancel",
       [](tarv::Dialogs& d) { return text(d.yesnocancel("Save?", Answer::cancel)); }, "Cancel",
       {"Dialog (question): Save?", "Dialog answer: Cancel"}},
      {"open file proposes its default",
       [&](tarv::Dialogs& d) { return text(d.openfile(cfg)); }, "/tmp/x/Tarv.CFG",
       {"Dialog (open file): Select configuration file", "Dialog answer: /tmp/x/Tarv.CFG"}},
      {"save file proposes its default",
       [&](tarv::Dialogs& d) { return text(d.savefile(cfg)); }, "/tmp/x/Tarv.CFG",
       {"Dialog (save file): Select configuration file", "Dialog answer: /tmp/x/Tarv.CFG"}},
      {"open file without a proposal is cancelled",
       [&](tarv::Dialogs& d) { return text(d.openfile(none)); }, "(cancelled)",
       {"Dialog (open file): Select MCC file", "Dialog answer: Cancel"}},
      {"folder answers its folder",
       [&](tarv::Dialogs& d) { return text(d.folder(none)); }, "/tmp/x",
       {"Dialog (folder): Select MCC file", "Dialog answer: /tmp/x"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Lines log;
    tarv::LoggedDialogs d([&](std::string_view line) { log.emplace_back(line); });
    testing::internal::CaptureStderr();
    const std::string answer = cases[i].ask(d);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, cases[i].answer);
    EXPECT_EQ(log, cases[i].logged);
    std::string expectederr;
    // Standard error must receive exactly the logged lines, each followed by a newline.
    for (const std::string& l : cases[i].logged) expectederr += l + "\n";
    EXPECT_EQ(err, expectederr);
  }
}

TEST(Dialogs, WithoutALogStandardErrorStillSaysWhy) {
  // A null log callback still leaves the lines on standard error.
  tarv::LoggedDialogs d(nullptr);
  testing::internal::CaptureStderr();
  d.error("No valid configuration file specified.");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Dialog (error): No valid configuration file specified.\nDialog answer: OK\n");
}

TEST(Dialogs, ProposedPath) {
  // Directory and name are joined with a slash. An absolute name such as /c/b.txt ignores the
  // directory, and with no directory the name stands alone. An empty name proposes nothing, and
  // for a folder (true) only the directory is proposed.
  EXPECT_EQ(tarv::proposedpath({"t", "/a", "b.txt", ""}, false), "/a/b.txt");
  EXPECT_EQ(tarv::proposedpath({"t", "/a", "/c/b.txt", ""}, false), "/c/b.txt");
  EXPECT_EQ(tarv::proposedpath({"t", "", "b.txt", ""}, false), "b.txt");
  EXPECT_EQ(tarv::proposedpath({"t", "/a", "", ""}, false), "");
  EXPECT_EQ(tarv::proposedpath({"t", "/a", "b", ""}, true), "/a");
}

}  // namespace
