/*
 * Builds the configuration dialog's widgets and binds each to the TFormCFGFile model it owns.
 * Typed text goes straight to the model's edit handlers, while button clicks go through run, which
 * calls the handler and then refresh, which copies the model's box texts back into the edits. The
 * directory rows come from the CfgDirBoxes table, each tied to the model by its lake-directory
 * index. The model loads only after the widgets exist, and OK and Cancel close the dialog only
 * when the model agrees.
 */
#include "formcfgfile.h"

#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>
#include "namedwidgets.h"
#include "qtext.h"

namespace tarv {

CfgFileDialog::CfgFileDialog(TMyGlobal& Global, Dialogs& Dlgs, TCfgFile& CfgFile, TreeHolder HoldFolder,
                             QWidget* parent)
    : QDialog(parent), model_(Global, Dlgs, CfgFile, std::move(HoldFolder)) {
  setObjectName(QStringLiteral("FormCFGFile"));
  setWindowTitle(QStringLiteral("Configuration File"));
  setModal(true);
  // The background colour 13684944 (blue, green, red from the high byte
  // down): a light grey.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xD0, 0xD0, 0xD0));
  setPalette(pal);
  setAutoFillBackground(true);

  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  outer->addLayout(grid);
  int row = 0;
  cfgfile_ = new QLineEdit(this);
  cfgfile_->setObjectName(QStringLiteral("EBCfgFile"));
  cfgfile_->setReadOnly(true);
  grid->addWidget(new QLabel(QStringLiteral("Configuration File: "), this), row, 0);
  // Read-only: its text changes only when refresh copies it from the model.
  grid->addWidget(cfgfile_, row++, 1, 1, 2);
  cfgname_ = new QLineEdit(this);
  cfgname_->setObjectName(QStringLiteral("EBCfgName"));
  grid->addWidget(new QLabel(QStringLiteral("Description (optional): "), this), row, 0);
  grid->addWidget(cfgname_, row++, 1, 1, 2);
  connect(cfgname_, &QLineEdit::textEdited, this,
          [this](const QString& t) { model_.EditCfgName(t.toStdString()); });

  auto* filebuttons = new QHBoxLayout();
  QPushButton* load = dialogbutton("Load", "BtnLoad", this);
  QPushButton* save = dialogbutton("Save", "BtnSave", this);
  QPushButton* saveas = dialogbutton("Save As", "BtnSaveAs", this);
  QPushButton* clear = dialogbutton("Clear", "BtnClear", this);
  for (QPushButton* b : {load, save, saveas, clear}) filebuttons->addWidget(b);
  filebuttons->addStretch(1);
  grid->addLayout(filebuttons, row++, 1, 1, 2);
  connect(load, &QPushButton::clicked, this, [this] { run([this] { model_.BtnLoadClick(); }); });
  connect(save, &QPushButton::clicked, this, [this] { run([this] { model_.BtnSaveClick(); }); });
  connect(saveas, &QPushButton::clicked, this, [this] { run([this] { model_.BtnSaveAsClick(); }); });
  connect(clear, &QPushButton::clicked, this, [this] { run([this] { model_.BtnClearClick(); }); });

  for (std::size_t i = 0; i < CfgDirBoxes.size(); ++i) {
    const TCfgDirBox& box = CfgDirBoxes[i];
    auto* edit = new QLineEdit(this);
    edit->setObjectName(qs(box.EditName));
    edit->setMinimumWidth(320);
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(qs(box.ButtonName));
    // Not auto-default, so pressing Enter in a box does not open a folder picker.
    pick->setAutoDefault(false);
    pick->setFixedWidth(30);
    grid->addWidget(new QLabel(qs(box.Label), this), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(pick, row++, 2);
    // dirs_ is indexed by position in CfgDirBoxes, while the model is addressed by LakeDirIndex;
    // refresh and focusdir map between the two.
    dirs_[i] = edit;
    const int index = box.LakeDirIndex;
    connect(edit, &QLineEdit::textEdited, this,
            [this, index](const QString& t) { model_.EditDir(index, t.toStdString()); });
    connect(pick, &QPushButton::clicked, this, [this, index] { run([this, index] { model_.BtnDirClick(index); }); });
  }

  auto* closebuttons = new QHBoxLayout();
  closebuttons->addStretch(1);
  QPushButton* ok = dialogbutton("OK", "BtnOK", this);
  QPushButton* cancel = dialogbutton("Cancel", "BtnCancel", this);
  closebuttons->addWidget(ok);
  closebuttons->addWidget(cancel);
  closebuttons->addStretch(1);
  outer->addLayout(closebuttons);
  connect(ok, &QPushButton::clicked, this, [this] {
    // Only an OK result closes the dialog; otherwise the model's texts are shown again and the
    // directory it names takes the focus.
    if (model_.BtnOKClick() == TCfgDialogClose::OK) {
      accept();
      return;
    }
    refresh();
    focusdir();
  });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

  // Fixed at its laid-out size, so the window cannot be resized.
  setFixedSize(sizeHint());
  if (parent != nullptr) move(parent->geometry().topLeft() + QPoint(20, 20));

  // Loads after the widgets are built, then refresh shows the result once.
  model_.InitialLoad();
  refresh();
}

template <class F>
void CfgFileDialog::run(F&& action) {
  action();
  refresh();
}

void CfgFileDialog::refresh() {
  cfgfile_->setText(qs(model_.EBCfgFile));
  cfgname_->setText(qs(model_.EBCfgName));
  for (std::size_t i = 0; i < CfgDirBoxes.size(); ++i) {
    dirs_[i]->setText(qs(model_.EBDirs[CfgDirBoxes[i].LakeDirIndex]));
  }
}

void CfgFileDialog::focusdir() {
  for (std::size_t i = 0; i < CfgDirBoxes.size(); ++i) {
    // Boxes are matched by lake-directory index; if DirToFocus matches none, the focus stays where
    // it was.
    if (CfgDirBoxes[i].LakeDirIndex != model_.DirToFocus) continue;
    dirs_[i]->setFocus();
    dirs_[i]->selectAll();
  }
}

void CfgFileDialog::reject() {
  // Every close path (the Cancel button, Escape, the close button) comes here, and StayOpen keeps
  // the dialog open with refreshed texts.
  if (model_.BtnCancelClick() == TCfgDialogClose::StayOpen) {
    refresh();
    return;
  }
  QDialog::reject();
}

}  // namespace tarv
