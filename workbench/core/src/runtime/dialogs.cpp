/*
 * Writes dialogs as text lines when nobody is there to answer them, and logs the dialogs that are
 * shown. LoggedDialogs answers each dialog itself, with OK, the given default or the proposed
 * path, and prints every line on standard error and to the log. LoggingDialogs hands each dialog
 * to the Dialogs it owns, logging the text before it is shown and the answer after. Both build
 * their lines with dialogtext, one per line of the dialog's text, and end them with a "Dialog
 * answer:" line.
 */
#include "tarv/runtime/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <type_traits>

namespace tarv {

bool noninteractive() {
  // Only the exact value "1" counts; "true" or "01" leave the program interactive.
  const char* v = std::getenv("TARV_NONINTERACTIVE");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

std::string_view answertext(Answer a) {
  switch (a) {
    case Answer::ok: return "OK";
    case Answer::yes: return "Yes";
    case Answer::no: return "No";
    case Answer::cancel: return "Cancel";
  }
  return "OK";
}

std::string proposedpath(const FileRequest& request, bool isfolder) {
  // For a folder the directory is the answer, even when it is empty. For a file, an empty name
  // gives an empty path, which pick treats as a cancel.
  if (isfolder || request.filename.empty()) return isfolder ? request.directory : std::string();
  // A name starting with '/' is taken as absolute and used as given.
  if (request.directory.empty() || request.filename.front() == '/') return request.filename;
  return (std::filesystem::path(request.directory) / request.filename).string();
}

namespace {

// The lines that tell a dialog: one per line of its text, so that a two-line
// message reads as it would on the screen, then (dialoglines) the answer.
template <class Line>
void dialogtext(std::string_view kind, std::string_view text, Line&& line) {
  const std::string head = "Dialog (" + std::string(kind) + "): ";
  std::size_t from = 0;
  for (;;) {
    // Example: "a\r\nb" gives two lines, ending in "a" and "b". An empty text still gives one line
    // holding just the head, and a trailing newline gives a last line with nothing after the head.
    const std::size_t end = text.find('\n', from);
    std::string_view part = text.substr(from, end == std::string_view::npos ? end : end - from);
    if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
    line(head + std::string(part));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
}

template <class Line>
void dialoglines(std::string_view kind, std::string_view text, std::string_view answer, Line&& line) {
  dialogtext(kind, text, line);
  line("Dialog answer: " + std::string(answer));
}

std::string pickanswer(const std::optional<std::string>& picked) {
  return picked ? *picked : std::string(answertext(Answer::cancel));
}

// The word for a dialog in the log.
std::string_view dialogword(Notice kind) { return kind == Notice::message ? "message" : "error"; }
std::string_view dialogword(Picker kind) {
  switch (kind) {
    case Picker::openfile: return "open file";
    case Picker::savefile: return "save file";
    case Picker::folder: return "folder";
  }
  return "folder";
}
constexpr std::string_view questionword = "question";

// A dialog's line where nobody answers: on standard error and in the log.
void unansweredline(const std::string& s, const LoggedDialogs::Log& log) {
  // The flush puts each line out at once, ahead of any later output of the program.
  std::fprintf(stderr, "%s\n", s.c_str());
  std::fflush(stderr);
  if (log) log(s);
}

}  // namespace

bool UnansweredWindow(std::string_view Title, std::string_view Text, std::string_view Answer,
                      const LoggedDialogs::Log& Log) {
  // Returns false and writes nothing unless noninteractive() holds.
  if (!noninteractive()) return false;
  dialoglines(Title, Text, Answer, [&Log](const std::string& s) { unansweredline(s, Log); });
  return true;
}

LoggedDialogs::LoggedDialogs(Log log) : log_(std::move(log)) {}

void LoggedDialogs::write(std::string_view kind, std::string_view text, std::string_view answer) {
  dialoglines(kind, text, answer, [this](const std::string& s) { unansweredline(s, log_); });
}

void LoggedDialogs::tell(Notice kind, std::string_view text) {
  write(dialogword(kind), text, answertext(Answer::ok));
}

// The default is logged as the answer and returned unchanged; the question's kind is not used.
Answer LoggedDialogs::ask(Question, std::string_view text, Answer dflt) {
  write(questionword, text, answertext(dflt));
  return dflt;
}

std::optional<std::string> LoggedDialogs::pick(Picker kind, const FileRequest& request) {
  const std::string path = proposedpath(request, kind == Picker::folder);
  // An empty proposed path is logged as "Cancel" and returned as no path.
  write(dialogword(kind), request.title, path.empty() ? answertext(Answer::cancel) : std::string_view(path));
  if (path.empty()) return std::nullopt;
  return path;
}

// The shown dialogs are owned here, and every call is passed on to them.
LoggingDialogs::LoggingDialogs(std::unique_ptr<Dialogs> shown, LoggedDialogs::Log log)
    : shown_(std::move(shown)), log_(std::move(log)) {}

namespace {

// Logs the dialog's text, shows it, logs the answer: the text is in the log
// while the dialog waits for its answer.
template <class Log, class Show>
auto logged(const Log& log, std::string_view kind, std::string_view text, Show&& show) {
  // These lines go only to the log, not to standard error as with LoggedDialogs, and nothing is
  // logged when the log is empty.
  const auto line = [&log](const std::string& s) {
    if (log) log(s);
  };
  dialogtext(kind, text, line);
  auto answer = show();
  // A notice or question gives an Answer, which is logged by its text. A picker gives an optional
  // path, which is logged as the path or as "Cancel".
  if constexpr (std::is_same_v<decltype(answer), Answer>) {
    line("Dialog answer: " + std::string(answertext(answer)));
  } else {
    line("Dialog answer: " + pickanswer(answer));
  }
  return answer;
}

}  // namespace

void LoggingDialogs::tell(Notice kind, std::string_view text) {
  logged(log_, dialogword(kind), text, [&] {
    shown_->tell(kind, text);
    return Answer::ok;
  });
}

Answer LoggingDialogs::ask(Question kind, std::string_view text, Answer dflt) {
  return logged(log_, questionword, text, [&] { return shown_->ask(kind, text, dflt); });
}

std::optional<std::string> LoggingDialogs::pick(Picker kind, const FileRequest& request) {
  return logged(log_, dialogword(kind), request.title, [&] { return shown_->pick(kind, request); });
}

}  // namespace tarv
