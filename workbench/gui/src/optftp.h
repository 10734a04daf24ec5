// The FTP settings dialog ("Set FTP Options"): the view of TFormFTP. The
// configuration list (or, while a new one is named, the name box), New and
// Delete (or Save and the small Cancel), the five boxes with the password
// masked, and OK / Cancel. Every event copies the boxes into the model, runs
// the model's handler and shows the model again. The station page closes the
// model (FormClose) after the dialog has ended.
#pragma once

#include <QDialog>

#include "pageview.h"
#include "tarv/station/optftp.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tarv {

class FormFTPView final : public QDialog, private ModelView<FormFTPView> {
 public:
  FormFTPView(TFormFTP& form, QWidget* parent = nullptr);

  TFormFTP& model() { return form_; }
  // Cancel and Escape; nothing while a new configuration is being named.
  void reject() override;

 private:
  friend class ModelView<FormFTPView>;
  void build();
  void pull();
  void push();

  TFormFTP& form_;
  bool wasnaming_ = false;
  QComboBox* cfgname_ = nullptr;
  QLineEdit* newname_ = nullptr;
  QPushButton* newcfg_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* can2_ = nullptr;
  QLineEdit* host_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* files_ = nullptr;
  QLineEdit* saveas_ = nullptr;
  QPushButton* saveasbtn_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace tarv
