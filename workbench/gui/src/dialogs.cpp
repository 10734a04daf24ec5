#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include "qtext.h"

namespace tarv {

namespace {

// A message box's text: the line breaks the system writes as carriage
// returns shown as line breaks.
QString boxtext(std::string_view s) {
  QString q = qs(s);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return q;
}

QMessageBox::StandardButton button(Answer a) {
  switch (a) {
    case Answer::yes: return QMessageBox::Yes;
    case Answer::no: return QMessageBox::No;
    case Answer::cancel: return QMessageBox::Cancel;
    case Answer::ok: return QMessageBox::Ok;
  }
  return QMessageBox::Ok;
}

Answer answer(int b) {
  switch (b) {
    case QMessageBox::Yes: return Answer::yes;
    case QMessageBox::No: return Answer::no;
    case QMessageBox::Ok: return Answer::ok;
    default: return Answer::cancel;
  }
}

// Where a file dialog opens: the proposed path, else the directory.
QString startpath(const FileRequest& request) {
  const std::string proposed = proposedpath(request, false);
  return qs(proposed.empty() ? request.directory : proposed);
}

std::optional<std::string> chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

void QtDialogs::message(std::string_view text) {
  QMessageBox::information(parent_, QStringLiteral("Vorne Tarv"), boxtext(text));
}

void QtDialogs::error(std::string_view text) {
  QMessageBox::critical(parent_, QStringLiteral("Error"), boxtext(text));
}

Answer QtDialogs::yesno(std::string_view text, Answer dflt) {
  const Answer d = dflt == Answer::no ? Answer::no : Answer::yes;
  const int b = QMessageBox::question(parent_, QStringLiteral("Confirm"), boxtext(text),
                                      QMessageBox::Yes | QMessageBox::No, button(d));
  // Closing the box without a button is the default's answer.
  return b == QMessageBox::Yes || b == QMessageBox::No ? answer(b) : d;
}

Answer QtDialogs::yesnocancel(std::string_view text, Answer dflt) {
  const Answer d = dflt == Answer::ok ? Answer::yes : dflt;
  const int b = QMessageBox::question(parent_, QStringLiteral("Confirm"), boxtext(text),
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                      button(d));
  return answer(b);
}

std::optional<std::string> QtDialogs::openfile(const FileRequest& request) {
  return chosen(QFileDialog::getOpenFileName(parent_, qs(request.title), startpath(request), qs(request.filter)));
}

std::optional<std::string> QtDialogs::savefile(const FileRequest& request) {
  return chosen(QFileDialog::getSaveFileName(parent_, qs(request.title), startpath(request), qs(request.filter)));
}

std::optional<std::string> QtDialogs::folder(const FileRequest& request) {
  return chosen(QFileDialog::getExistingDirectory(parent_, qs(request.title),
                                                  qs(proposedpath(request, true))));
}

std::unique_ptr<Dialogs> makedialogs(QWidget* parent, LoggedDialogs::Log log) {
  if (noninteractive()) return std::make_unique<LoggedDialogs>(std::move(log));
  return std::make_unique<LoggingDialogs>(std::make_unique<QtDialogs>(parent), std::move(log));
}

}  // namespace tarv
