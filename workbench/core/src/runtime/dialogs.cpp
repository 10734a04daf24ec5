#include "tarv/runtime/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tarv {

bool noninteractive() {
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
  if (isfolder || request.filename.empty()) return isfolder ? request.directory : std::string();
  if (request.directory.empty() || request.filename.front() == '/') return request.filename;
  return (std::filesystem::path(request.directory) / request.filename).string();
}

LoggedDialogs::LoggedDialogs(Log log) : log_(std::move(log)) {}

void LoggedDialogs::write(std::string_view kind, std::string_view text, std::string_view answer) {
  auto line = [this](const std::string& s) {
    std::fprintf(stderr, "%s\n", s.c_str());
    std::fflush(stderr);
    if (log_) log_(s);
  };
  // One log line per line of the dialog's text, so that a two-line message
  // reads as it would on the screen.
  const std::string head = "Dialog (" + std::string(kind) + "): ";
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find('\n', from);
    std::string_view part = text.substr(from, end == std::string_view::npos ? end : end - from);
    if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
    line(head + std::string(part));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  line("Dialog answer: " + std::string(answer));
}

void LoggedDialogs::message(std::string_view text) { write("message", text, answertext(Answer::ok)); }

void LoggedDialogs::error(std::string_view text) { write("error", text, answertext(Answer::ok)); }

Answer LoggedDialogs::yesno(std::string_view text, Answer dflt) {
  const Answer a = dflt == Answer::no ? Answer::no : Answer::yes;
  write("question", text, answertext(a));
  return a;
}

Answer LoggedDialogs::yesnocancel(std::string_view text, Answer dflt) {
  const Answer a = dflt == Answer::ok ? Answer::yes : dflt;
  write("question", text, answertext(a));
  return a;
}

std::optional<std::string> LoggedDialogs::pick(std::string_view kind, const FileRequest& request,
                                               bool isfolder) {
  const std::string path = proposedpath(request, isfolder);
  write(kind, request.title, path.empty() ? answertext(Answer::cancel) : std::string_view(path));
  if (path.empty()) return std::nullopt;
  return path;
}

std::optional<std::string> LoggedDialogs::openfile(const FileRequest& request) {
  return pick("open file", request, false);
}

std::optional<std::string> LoggedDialogs::savefile(const FileRequest& request) {
  return pick("save file", request, false);
}

std::optional<std::string> LoggedDialogs::folder(const FileRequest& request) {
  return pick("folder", request, true);
}

}  // namespace tarv
