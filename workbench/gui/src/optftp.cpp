/*
 * Shows the FTP settings dialog over TFormFTP and keeps the widgets and the model in step. Each
 * combo or button event runs through ModelView::run: pull copies the boxes into the model, the
 * handler runs, and push shows the model again. Push switches between two modes: choosing a saved
 * configuration (the list, New, Delete) and naming a new one (the name box, Save, the small
 * Cancel). OK pulls and accepts without a push. Reject refuses while the model reports OK as
 * disabled. The constructor builds before it pushes, because push fills widgets that build
 * creates.
 */
#include "optftp.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "namedwidgets.h"
#include "qtext.h"

namespace tarv {

namespace {

// A line edit carrying the given object name.
QLineEdit* box(const char* name, QWidget* parent) { return named(new QLineEdit(parent), name); }

}  // namespace

FormFTPView::FormFTPView(TFormFTP& form, QWidget* parent) : QDialog(parent), form_(form) {
  setObjectName(QStringLiteral("FormFTP"));
  setWindowTitle(qs(TFormFTP::Caption));
  build();
  push();
  // Set after push, so OK holds the focus when the dialog opens, even if push has just focused the
  // name box.
  ok_->setFocus();
}

void FormFTPView::build() {
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  outer->addLayout(grid);

  grid->addWidget(new QLabel(QStringLiteral("Configuration:"), this), 0, 0);
  cfgname_ = new QComboBox(this);
  cfgname_->setObjectName(QStringLiteral("CBCfgName"));
  cfgname_->setEditable(false);
  // Its width does not follow the names it lists: a long name saved must
  // not widen the dialog.
  cfgname_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The width is set by 20 characters, whatever the list contains.
  cfgname_->setMinimumContentsLength(20);
  newname_ = box("EBCfgName", this);
  auto* namecell = new QHBoxLayout();
  namecell->addWidget(cfgname_, 1);
  namecell->addWidget(newname_, 1);
  grid->addLayout(namecell, 0, 1);
  auto* namebuttons = new QHBoxLayout();
  newcfg_ = dialogbutton("New", "BtnNewCfg", this);
  delete_ = dialogbutton("Delete", "BtnDelete", this);
  save_ = dialogbutton("Save", "BtnSave", this);
  can2_ = dialogbutton("Cancel", "BtnCan2", this);
  // All four buttons share one cell; push shows only two of them at a time.
  for (QPushButton* b : {newcfg_, delete_, save_, can2_}) namebuttons->addWidget(b);
  grid->addLayout(namebuttons, 0, 2);

  host_ = box("EBHostName", this);
  user_ = box("EBUserName", this);
  password_ = box("EBPassword", this);
  password_->setEchoMode(QLineEdit::Password);
  files_ = box("EBFiles", this);
  saveas_ = box("EBSaveAs", this);
  saveasbtn_ = dialogbutton("...", "SaveAsBtn", this);
  grid->addWidget(new QLabel(QStringLiteral("Hostname: "), this), 1, 0);
  grid->addWidget(host_, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Username: "), this), 2, 0);
  grid->addWidget(user_, 2, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Password:  "), this), 3, 0);
  grid->addWidget(password_, 3, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Files to download:  "), this), 4, 0);
  grid->addWidget(files_, 4, 1, 1, 2);
  // The save-as box takes the row; its "..." button only what its caption
  // needs.
  grid->addWidget(new QLabel(QStringLiteral("Save as:"), this), 5, 0);
  auto* saveasrow = new QHBoxLayout();
  saveasrow->addWidget(saveas_, 1);
  // The width is the pixel advance of "..." plus 20. The row's stretch therefore goes to the box
  // alone.
  saveasbtn_->setFixedWidth(saveasbtn_->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 20);
  saveasrow->addWidget(saveasbtn_);
  grid->addLayout(saveasrow, 5, 1, 1, 2);
  outer->addWidget(new QLabel(QStringLiteral("Enter download file names separated by semi-colons."), this));
  outer->addWidget(new QLabel(QStringLiteral("They will be concatenated in that order then processed."), this));

  auto* closing = new QHBoxLayout();
  closing->addStretch(1);
  ok_ = dialogbutton("OK", "BtnOK", this);
  ok_->setDefault(true);
  cancel_ = dialogbutton("Cancel", "BtnCancel", this);
  closing->addWidget(ok_);
  closing->addWidget(cancel_);
  outer->addLayout(closing);

  // activated fires only on a user's choice, not on push's setCurrentIndex. The index passed on is
  // the combo's row, in the order the model listed its names.
  connect(cfgname_, &QComboBox::activated, this, [this](int i) { run([this, i] { form_.CBCfgNameChange(i); }); });
  connect(newcfg_, &QPushButton::clicked, this, [this] { run([this] { form_.BtnNewCfgClick(); }); });
  connect(save_, &QPushButton::clicked, this, [this] { run([this] { form_.BtnSaveClick(); }); });
  connect(can2_, &QPushButton::clicked, this, [this] { run([this] { form_.BtnCan2Click(); }); });
  connect(delete_, &QPushButton::clicked, this, [this] { run([this] { form_.BtnDeleteClick(); }); });
  connect(saveasbtn_, &QPushButton::clicked, this, [this] { run([this] { form_.SaveAsBtnClick(); }); });
  // No round trip: the boxes are copied into the model and the dialog closes without a push.
  connect(ok_, &QPushButton::clicked, this, [this] {
    pull();
    accept();
  });
  // Escape rejects the dialog as the Cancel button does.
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

void FormFTPView::reject() {
  // Cancel and Escape do nothing while the model's OK is disabled.
  if (!form_.BtnOKEnabled()) return;
  QDialog::reject();
}

void FormFTPView::pull() {
  form_.EBHostName = str(host_->text());
  form_.EBUserName = str(user_->text());
  form_.EBPassword = str(password_->text());
  form_.EBFiles = str(files_->text());
  form_.EBSaveAs = str(saveas_->text());
  // Read from the name box, even when the box is hidden.
  form_.EBCfgName = str(newname_->text());
}

void FormFTPView::push() {
  // While this is set, signals emitted by clear, addItem and setText reach run, which ignores
  // them.
  pushing_ = true;
  cfgname_->clear();
  for (const std::string& n : form_.CBCfgNameItems()) cfgname_->addItem(qs(n));
  cfgname_->setCurrentIndex(form_.CBCfgNameItemIndex());
  host_->setText(qs(form_.EBHostName));
  user_->setText(qs(form_.EBUserName));
  password_->setText(qs(form_.EBPassword));
  files_->setText(qs(form_.EBFiles));
  saveas_->setText(qs(form_.EBSaveAs));
  const bool naming = form_.Naming();
  // Filled only when naming begins. Later pushes while naming keep what the user has typed, and
  // selectAll lets the first keystroke replace the suggested name.
  if (naming && !wasnaming_) {
    newname_->setText(qs(form_.EBCfgName));
    newname_->selectAll();
  }
  cfgname_->setVisible(!naming);
  newname_->setVisible(naming);
  newcfg_->setVisible(!naming);
  delete_->setVisible(!naming);
  save_->setVisible(naming);
  can2_->setVisible(naming);
  delete_->setEnabled(form_.BtnDeleteEnabled());
  ok_->setEnabled(form_.BtnOKEnabled());
  // Follows OK's state, as reject does, so the button and Escape agree.
  cancel_->setEnabled(form_.BtnOKEnabled());
  if (naming && !wasnaming_) newname_->setFocus();
  // Remembers the mode so that the next push can detect the switch into naming.
  wasnaming_ = naming;
  pushing_ = false;
}

}  // namespace tarv
