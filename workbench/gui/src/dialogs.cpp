/*
 * Puts the program's dialog interface on Qt. QtDialogs turns each tell, ask and pick into a modal
 * message box or file dialog over its parent, and the helpers here map answers to and from Qt's
 * standard buttons and turn an empty file-dialog result into no choice. makedialogs picks the
 * implementation once: in noninteractive mode, logged dialogs that answer by default; otherwise
 * Qt's dialogs wrapped so that each one is also logged.
 */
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
  // Windows line breaks go first, so "a\r\nb" becomes "a\nb" rather than two breaks; then any lone
  // carriage return also becomes "\n".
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
  // Used when an Answer outside the four cases is passed in, so Ok becomes the default button.
  return QMessageBox::Ok;
}

Answer answer(int b) {
  switch (b) {
    case QMessageBox::Yes: return Answer::yes;
    case QMessageBox::No: return Answer::no;
    case QMessageBox::Ok: return Answer::ok;
    // Cancel, Escape or any other button maps to cancel; ask overrides this for yes/no boxes.
    default: return Answer::cancel;
  }
}

// Where a file dialog opens: the proposed path, else the directory.
QString startpath(const FileRequest& request) {
  const std::string proposed = proposedpath(request, false);
  return qs(proposed.empty() ? request.directory : proposed);
}

std::optional<std::string> chosen(const QString& path) {
  // Qt's file dialogs return an empty path when the user cancels, so an empty path means nothing
  // was chosen.
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

void QtDialogs::tell(Notice kind, std::string_view text) {
  if (kind == Notice::error) {
    QMessageBox::critical(parent_, QStringLiteral("Error"), boxtext(text));
  } else {
    QMessageBox::information(parent_, QStringLiteral("Vorne Tarv"), boxtext(text));
  }
}

Answer QtDialogs::ask(Question kind, std::string_view text, Answer dflt) {
  QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
  if (kind == Question::yesnocancel) buttons |= QMessageBox::Cancel;
  const int b = QMessageBox::question(parent_, QStringLiteral("Confirm"), boxtext(text), buttons, button(dflt));
  // Closing a yes/no box without a button is the default's answer.
  if (kind == Question::yesno && b != QMessageBox::Yes && b != QMessageBox::No) return dflt;
  return answer(b);
}

std::optional<std::string> QtDialogs::pick(Picker kind, const FileRequest& request) {
  const QString title = qs(request.title);
  switch (kind) {
    case Picker::openfile:
      return chosen(QFileDialog::getOpenFileName(parent_, title, startpath(request), qs(request.filter)));
    case Picker::savefile:
      return chosen(QFileDialog::getSaveFileName(parent_, title, startpath(request), qs(request.filter)));
    case Picker::folder:
      break;
  }
  // Folder pickers, and any kind the switch does not return from, open on proposedpath with its
  // second argument true, with no filter and no fallback to request.directory.
  return chosen(QFileDialog::getExistingDirectory(parent_, title, qs(proposedpath(request, true))));
}

std::unique_ptr<Dialogs> makedialogs(QWidget* parent, LoggedDialogs::Log log) {
  if (noninteractive()) return std::make_unique<LoggedDialogs>(std::move(log));
  return std::make_unique<LoggingDialogs>(std::make_unique<QtDialogs>(parent), std::move(log));
}

}  // namespace tarv
