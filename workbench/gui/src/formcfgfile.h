// The configuration dialog: the view of TFormCFGFile. The opener shows it
// modally; on Accepted the configuration was handed to GlobalCfgInfo and the
// open station and forecast pages are told (WM_NEWCFGFILE). An OK that the
// model refuses leaves it open with the focus on the box the model names.
#pragma once

#include <QDialog>
#include <array>

#include "tarv/config/formcfgfile.h"

class QLineEdit;
class QPushButton;

namespace tarv {

class CfgFileDialog final : public QDialog {
 public:
  // Opens over parent (20 pixels right of and below its top left corner)
  // with a copy of GlobalCfgInfo in its boxes. HoldFolder: the lock of the
  // folder a file is saved into.
  CfgFileDialog(TMyGlobal& Global, Dialogs& Dlgs, TCfgFile& CfgFile, TreeHolder HoldFolder = {},
                QWidget* parent = nullptr);

  TFormCFGFile& model() { return model_; }

  // Cancel, Escape and the window's close button: the model may keep the
  // dialog open.
  void reject() override;

 private:
  void refresh();
  // The directory box the model names after OK, if any, takes the focus.
  void focusdir();
  template <class F>
  void run(F&& action);

  TFormCFGFile model_;
  QLineEdit* cfgfile_ = nullptr;
  QLineEdit* cfgname_ = nullptr;
  // Indexed by the order of CfgDirBoxes.
  std::array<QLineEdit*, 10> dirs_{};
};

}  // namespace tarv
