// The station-data page: the view of TStnFrame. On the left the navigation
// box with its five labels (the active one blue and bold, the one under the
// mouse bold) and the Go / Stop button; on the right the five sub-pages
// without tabs (Summary, Data Source, Which Stations, Destinations,
// Actions). Every event copies the controls into the model, runs the
// model's handler and shows the model's controls again; the model's status
// texts go to the context's status sender, its captions, status text and
// log to the context's window, and its FTP options to FormFTPView.
#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>

#include "tarv/config/credentials.h"
#include "navlabel.h"
#include "pageview.h"
#include "tarv/station/stationframe.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace tarv {

class StnFrameView final : public QWidget, public TStnFrameHost, private ModelView<StnFrameView> {
 public:
  // The page over the model as the program makes it (with the program's
  // context), in parent and its layout (the main window's page area).
  StnFrameView(const PageContext& Ctx, TStnFrameSteps Steps, QWidget* parent = nullptr,
               std::filesystem::path CredentialsFile = CredentialsFileName());
  ~StnFrameView() override;

  TStnFrame& model() { return *model_; }
  // The automatic mode's Go: the page reads its controls first.
  bool AutoStep();
  // Stores the page into GlobalCfgInfo.
  void SyncGlobalCfgInfoWithVisible();

  // TStnFrameHost
  void SetCaption(std::string_view caption) override;
  void SetStatusText(std::string_view text) override;
  void ClearLog() override;
  bool ShowFtpDialog(TFormFTP& dialog) override;
  void Changed() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ModelView<StnFrameView>;
  void build();
  void pull();
  void push();
  void stylelabels(const QLabel* hovered);
  // The summary's lines that span its width (source, types, destinations,
  // actions).
  std::array<QLabel*, 8> summarylines() const {
    return {srctext1_, srctext2_, typetext_, desttexts_[0], desttexts_[1], desttexts_[2], actiontexts_[0],
            actiontexts_[1]};
  }

  PageWindow* window_;
  bool built_ = false;
  std::unique_ptr<TStnFrame> model_;

  QGroupBox* navbox_ = nullptr;
  std::array<NavLabel*, 5> navlabels_{};  // indexed by TStnPage
  QPushButton* go_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QRadioButton* usestn_ = nullptr;
  QRadioButton* usefile_ = nullptr;
  QRadioButton* useftp_ = nullptr;
  QLineEdit* stndir_ = nullptr;
  QPushButton* stndirbtn_ = nullptr;
  QLineEdit* file_ = nullptr;
  QPushButton* filebtn_ = nullptr;
  QPushButton* ftpopt_ = nullptr;
  QLabel* ftpcfg_ = nullptr;
  QCheckBox* runoff_ = nullptr;
  QCheckBox* evap_ = nullptr;
  std::array<QCheckBox*, 7> lakes_{};
  QLineEdit* destdir_ = nullptr;
  QPushButton* destdirbtn_ = nullptr;
  QCheckBox* cleardest_ = nullptr;
  QRadioButton* stationdir_ = nullptr;
  QRadioButton* lakedir_ = nullptr;
  QCheckBox* delstn_ = nullptr;
  QCheckBox* process_ = nullptr;
  QLabel* srctext1_ = nullptr;
  QLabel* srctext2_ = nullptr;
  QLabel* typetext_ = nullptr;
  std::array<QLabel*, 8> sumlakes_{};
  std::array<QLabel*, 3> desttexts_{};
  std::array<QLabel*, 2> actiontexts_{};
  QMetaObject::Connection focusconnection_;
};

}  // namespace tarv
