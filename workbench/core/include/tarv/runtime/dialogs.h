// The one way in which the workbench asks or tells the user something: every
// page, dialog model and worker goes through Dialogs. The program shows Qt
// dialogs; with TARV_NONINTERACTIVE=1 in the environment (tests, unattended
// runs) LoggedDialogs writes each dialog to the log and to standard error and
// answers it with its default, so that nothing waits for a person and a run
// that ends before it has a log still says why.
//
// Dialogs belong to the GUI thread: a worker reaches them through
// GuiThread::invoke.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarv {

enum class Answer { ok, yes, no, cancel };

// What a file or folder picker proposes. Its default answer is filename in
// directory (filename alone when it is absolute, directory alone for a
// folder picker); with nothing proposed the default is to cancel.
struct FileRequest {
  std::string title;
  std::string directory;
  std::string filename;
  // Patterns offered, as "Description (*.ext *.EXT)" entries separated by
  // ";;"; empty offers every file.
  std::string filter;
};

// What a dialog is: a notice (one OK button), a question, or a picker.
enum class Notice { message, error };
enum class Question { yesno, yesnocancel };
enum class Picker { openfile, savefile, folder };

// A way to show dialogs implements the three kinds; pages and workers ask
// through the named calls.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // An information message with one OK button.
  void message(std::string_view text) { tell(Notice::message, text); }
  // An error message with one OK button.
  void error(std::string_view text) { tell(Notice::error, text); }
  // A question; the answer is yes or no (the default button is no when dflt
  // is no, else yes).
  Answer yesno(std::string_view text, Answer dflt) {
    return ask(Question::yesno, text, dflt == Answer::no ? Answer::no : Answer::yes);
  }
  // A question; the answer is yes, no or cancel (the default button is dflt,
  // yes for ok).
  Answer yesnocancel(std::string_view text, Answer dflt) {
    return ask(Question::yesnocancel, text, dflt == Answer::ok ? Answer::yes : dflt);
  }
  // The chosen path, or nothing when the user cancelled.
  std::optional<std::string> openfile(const FileRequest& request) { return pick(Picker::openfile, request); }
  std::optional<std::string> savefile(const FileRequest& request) { return pick(Picker::savefile, request); }
  std::optional<std::string> folder(const FileRequest& request) { return pick(Picker::folder, request); }

  virtual void tell(Notice kind, std::string_view text) = 0;
  // dflt is one of the question's answers.
  virtual Answer ask(Question kind, std::string_view text, Answer dflt) = 0;
  virtual std::optional<std::string> pick(Picker kind, const FileRequest& request) = 0;
};

// TARV_NONINTERACTIVE is "1".
bool noninteractive();

// A window of the program's own (the configuration dialog, the about box,
// the FTP options, the chart's windows) titled Title, where nobody answers
// it (noninteractive()): written as a dialog is, to standard error and
// through Log ("Dialog (Title): " and Text, what it shows, then "Dialog
// answer: " and Answer, its default), and true: the window is not shown
// and takes that answer. False where a person answers it.
bool UnansweredWindow(std::string_view Title, std::string_view Text, std::string_view Answer,
                      const std::function<void(std::string_view)>& Log);

// The path a request proposes (see FileRequest); empty when none.
std::string proposedpath(const FileRequest& request, bool isfolder);

// Dialogs that nobody sees: each is written, line by line, to the log and to
// standard error, followed by the answer given, which is the default.
class LoggedDialogs final : public Dialogs {
 public:
  using Log = std::function<void(std::string_view line)>;
  // log may be empty while there is no log yet: standard error still gets
  // every line.
  explicit LoggedDialogs(Log log);

  void tell(Notice kind, std::string_view text) override;
  Answer ask(Question kind, std::string_view text, Answer dflt) override;
  std::optional<std::string> pick(Picker kind, const FileRequest& request) override;

 private:
  void write(std::string_view kind, std::string_view text, std::string_view answer);

  Log log_;
};

// Dialogs that a person answers, each also written to the log, line by line
// as LoggedDialogs writes it, with the answer given: errors shown only in a
// dialog still reach the log (and Print Log, and logfile.txt).
class LoggingDialogs final : public Dialogs {
 public:
  LoggingDialogs(std::unique_ptr<Dialogs> shown, LoggedDialogs::Log log);

  void tell(Notice kind, std::string_view text) override;
  Answer ask(Question kind, std::string_view text, Answer dflt) override;
  std::optional<std::string> pick(Picker kind, const FileRequest& request) override;

 private:
  std::unique_ptr<Dialogs> shown_;
  LoggedDialogs::Log log_;
};

// The text of an answer: "OK", "Yes", "No", "Cancel".
std::string_view answertext(Answer a);

}  // namespace tarv
