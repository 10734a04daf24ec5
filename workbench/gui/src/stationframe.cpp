/*
 * Builds the station page's widgets, ties each control's signal to a handler of the model, and
 * moves state between the two. The model is made first, and it may call back into the view through
 * its host methods before any widget exists. pull copies the widgets into the model's Controls and
 * push copies Controls back: checks, texts, enabled states, the current sub-page, the navigation
 * labels' look and the Go button. Handlers go through run, which ModelView can pair with the
 * private pull and push because it is a friend. eventFilter restyles hovered navigation labels and
 * turns clicks on summary rows into page changes; the host methods forward to window_ only when it
 * is set.
 */
#include "stationframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>
#include <initializer_list>
#include <utility>

#include "optftp.h"
#include "namedwidgets.h"
#include "qtext.h"
#include "tarv/shell/pagemodels.h"

namespace tarv {

namespace {

// Parallel to LakeBoxTexts and to lakes_: index i is the model's LakeChB[i + 1] in pull and push.
constexpr std::array<const char*, 7> LakeBoxNames{"SuperiorChB", "MichiganChB", "HuronChB", "GeorgianChB",
                                                  "StClairChB",  "ErieChB",     "OntarioChB"};
constexpr std::array<const char*, 7> LakeBoxTexts{"Superior", "Michigan", "Huron",  "Georgian Bay",
                                                  "St. Clair", "Erie",   "Ontario"};
// Indexed by TStnPage.
constexpr std::array<const char*, 5> NavNames{"LabelSummary", "LabelDataSource", "LabelStations",
                                              "LabelDestinations", "LabelActions"};
// The access keys keep clear of the main menu's (A, S, O, F, V, H).
constexpr std::array<const char*, 5> NavTexts{"Su&mmary", "&Data Source", "&Which Stations", "Des&tinations",
                                              "A&ctions"};
// The order must match TStnPage: pages_ gets the sub-pages in this order, and push picks the stack
// index by casting Controls().Page.
constexpr std::array<const char*, 5> PageNames{"TSSummary", "TSDataSource", "TSWhichStations",
                                               "TSDestinations", "TSActions"};
// The sub-pages' contents, inside their scroll areas.
constexpr std::array<const char*, 5> ContentNames{"SummaryRows", "DataSources", "StationChoices",
                                                  "DestinationChoices", "ActionChoices"};

// A group box holding the widgets one below the other.
QGroupBox* columnbox(const char* title, std::initializer_list<QWidget*> widgets, QWidget* parent) {
  // Widgets passed without a parent are reparented into the box by addWidget, so radio buttons
  // placed here form their own exclusive group.
  auto* box = new QGroupBox(QLatin1String(title), parent);
  auto* column = new QVBoxLayout(box);
  for (QWidget* w : widgets) column->addWidget(w);
  return box;
}

// The text is set only when it differs. push follows every textEdited on destdir_, and setText
// would move the cursor to the end of the line being typed.
void settext(QLineEdit* e, const std::string& s) {
  const QString q = qs(s);
  if (e->text() != q) e->setText(q);
}

}  // namespace

StnFrameView::StnFrameView(const PageContext& Ctx, TStnFrameSteps Steps, QWidget* parent,
                           std::filesystem::path CredentialsFile)
    : QWidget(parent), window_(Ctx.Window) {
  // The model as the program makes it, this view its host: loaded from the
  // configuration before the controls exist (built_ keeps them out of it).
  model_ = MakeStationPage(Ctx, *this, std::move(Steps), CredentialsFile);
  // The name is set before the view joins the parent's layout and builds its children.
  setObjectName(QStringLiteral("StnFrame"));
  // The view joins the layout only if the parent has one; a parentless view or a parent without a
  // layout is left as it is.
  if (QLayout* l = parent != nullptr ? parent->layout() : nullptr) l->addWidget(this);
  build();
  // built_ must be true before this first push. Any push the model triggered during
  // MakeStationPage returned at once, because there were no widgets yet.
  built_ = true;
  push();
  // The connection is kept so the destructor can cut it before the view's members go away.
  focusconnection_ = onfocusleaving(this, [this] { SyncGlobalCfgInfoWithVisible(); });
}

StnFrameView::~StnFrameView() {
  // After this, focus leaving during teardown no longer calls SyncGlobalCfgInfoWithVisible on a
  // half-destroyed view.
  disconnect(focusconnection_);
  // model_ is destroyed after this body; any Changed it makes then reaches push, which returns at
  // once.
  built_ = false;
}

void StnFrameView::build() {
  auto* outer = new QHBoxLayout(this);

  // Left: the navigation box and Go.
  auto* left = new QVBoxLayout();
  // As wide as its widest label in bold (the active label's look), at least
  // 120 pixels.
  navbox_ = named(new QGroupBox(this), "GroupBox1");
  navbox_->setMinimumWidth(120);
  navbox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* navlayout = new QVBoxLayout(navbox_);
  // The labels are laid out with Summary last, but each is stored at its TStnPage index.
  // navlabels_ therefore follows the enum, not the screen order.
  for (const TStnPage p : {TStnPage::DataSource, TStnPage::WhichStations, TStnPage::Destinations,
                           TStnPage::Actions, TStnPage::Summary}) {
    const auto i = static_cast<std::size_t>(p);
    auto* l = named(new NavLabel(QLatin1String(NavTexts[i]), navbox_,
                                 [this, p] { run([this, p] { model_->PageLabelClick(p); }); }),
                    NavNames[i]);
    // The filter sees Enter and Leave on the labels and restyles the labels for hovering.
    l->installEventFilter(this);
    navlayout->addWidget(l);
    navlabels_[i] = l;
  }
  left->addWidget(navbox_);
  go_ = named(new QPushButton(QStringLiteral("Go"), this), "GoBtn");
  left->addWidget(go_);
  left->addStretch(1);
  outer->addLayout(left);

  pages_ = named(new QStackedWidget(this), "PageControl1");
  // A narrow window takes its width from the sub-pages, never from the
  // navigation box.
  pages_->setMinimumWidth(1);
  // Stretch 1 gives all spare width to the sub-pages; the navigation box keeps its fixed width.
  outer->addWidget(pages_, 1);
  // Each sub-page scrolls, across and down, when the page is smaller than
  // it (the window at its least size): its texts and controls stay whole.
  std::array<QWidget*, 5> page{};
  // The pages are made without a parent and handed to scrolling at the end of build, in the order
  // of PageNames.
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = named(new QWidget, ContentNames[i]);

  // Summary.
  {
    auto* grid = new QGridLayout(page[0]);
    // Each caption and value label carries the "stnpage" property, which eventFilter reads to
    // learn which sub-page a click opens.
    auto caption = [&](const char* text, int row, TStnPage opens) {
      auto* l = new QLabel(QLatin1String(text), page[0]);
      l->setProperty("stnpage", static_cast<int>(opens));
      l->installEventFilter(this);
      grid->addWidget(l, row, 0, Qt::AlignTop);
    };
    auto value = [&](const char* name, TStnPage opens) {
      auto* l = named(new QLabel(page[0]), name);
      l->setProperty("stnpage", static_cast<int>(opens));
      l->installEventFilter(this);
      return l;
    };
    caption("Data Source:", 0, TStnPage::DataSource);
    srctext1_ = value("SumDataSrcText1", TStnPage::DataSource);
    srctext2_ = value("SumDataSrcText2", TStnPage::DataSource);
    grid->addWidget(srctext1_, 0, 1, 1, 2);
    grid->addWidget(srctext2_, 1, 1, 1, 2);
    caption("Data Type(s):", 2, TStnPage::WhichStations);
    typetext_ = value("SumDataTypeText", TStnPage::WhichStations);
    grid->addWidget(typetext_, 2, 1, 1, 2);
    caption("Lake Basins:", 3, TStnPage::WhichStations);
    // The eight lake labels fill two columns of four starting at row 3. For example, i = 5 gives
    // row 3 + 1 = 4, column 1 + 1 = 2.
    for (std::size_t i = 0; i < sumlakes_.size(); ++i) {
      const std::string name = "SumLake" + std::to_string(i + 1);
      sumlakes_[i] = value(name.c_str(), TStnPage::WhichStations);
      grid->addWidget(sumlakes_[i], 3 + static_cast<int>(i % 4), 1 + static_cast<int>(i / 4));
    }
    caption("Destinations:", 7, TStnPage::Destinations);
    // The destination rows are 7 to 9 and the action rows are 10 and 11. Row 12's stretch keeps
    // the rows packed at the top.
    for (std::size_t i = 0; i < desttexts_.size(); ++i) {
      const std::string name = "SumDestText" + std::to_string(i + 1);
      desttexts_[i] = value(name.c_str(), TStnPage::Destinations);
      grid->addWidget(desttexts_[i], 7 + static_cast<int>(i), 1, 1, 2);
    }
    caption("Actions:", 10, TStnPage::Actions);
    for (std::size_t i = 0; i < actiontexts_.size(); ++i) {
      const std::string name = "SumActionText" + std::to_string(i + 1);
      actiontexts_[i] = value(name.c_str(), TStnPage::Actions);
      grid->addWidget(actiontexts_[i], 10 + static_cast<int>(i), 1, 1, 2);
    }
    grid->setRowStretch(12, 1);
    grid->setColumnStretch(2, 1);
  }

  // Data Source.
  {
    auto* grid = new QGridLayout(page[1]);
    // All three source radio buttons have page[1] as their parent, so they are exclusive with each
    // other but not with the destination pair.
    usestn_ = named(new QRadioButton(QStringLiteral("Use existing station files in directory"), page[1]), "RBUseStn");
    stndir_ = named(new QLineEdit(page[1]), "EBStnDir");
    stndirbtn_ = named(new QPushButton(QStringLiteral("..."), page[1]), "StnDirBtn");
    usefile_ = named(new QRadioButton(QStringLiteral("Create new station files from this MCC-format file: "), page[1]),
                     "RBUseFile");
    file_ = named(new QLineEdit(page[1]), "EBFile");
    filebtn_ = named(new QPushButton(QStringLiteral("..."), page[1]), "FileBtn");
    useftp_ = named(new QRadioButton(QStringLiteral("Retrieve MCC-format file via FTP"), page[1]), "RBUseFtp");
    ftpopt_ = named(new QPushButton(QStringLiteral("FTP Options"), page[1]), "BtnFtpOpt");
    ftpcfg_ = named(new QLabel(page[1]), "LblFtpCfg");
    grid->addWidget(usestn_, 0, 0, 1, 2);
    grid->addWidget(stndir_, 1, 0);
    grid->addWidget(stndirbtn_, 1, 1);
    grid->addWidget(usefile_, 2, 0, 1, 2);
    grid->addWidget(file_, 3, 0);
    grid->addWidget(filebtn_, 3, 1);
    grid->addWidget(useftp_, 4, 0, 1, 2);
    auto* ftprow = new QHBoxLayout();
    ftprow->addWidget(ftpopt_);
    ftprow->addWidget(ftpcfg_, 1);
    grid->addLayout(ftprow, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(0, 1);
  }

  // Which Stations.
  {
    auto* layout = new QVBoxLayout(page[2]);
    runoff_ = named(new QCheckBox(QStringLiteral("Runoff Model")), "RnOffChB");
    evap_ = named(new QCheckBox(QStringLiteral("Evaporation Model")), "EvapChB");
    layout->addWidget(columnbox("Process station files for input to:", {runoff_, evap_}, page[2]));
    auto* lakes = new QGroupBox(QStringLiteral("Process stations for these lakes:"), page[2]);
    auto* lakeslayout = new QGridLayout(lakes);
    // The seven lakes use the same i % 4, i / 4 placement: four in the first column, three in the
    // second.
    for (std::size_t i = 0; i < lakes_.size(); ++i) {
      lakes_[i] = named(new QCheckBox(QLatin1String(LakeBoxTexts[i]), lakes), LakeBoxNames[i]);
      lakeslayout->addWidget(lakes_[i], static_cast<int>(i % 4), static_cast<int>(i / 4));
    }
    layout->addWidget(lakes);
    layout->addStretch(1);
  }

  // Destinations.
  {
    auto* layout = new QGridLayout(page[3]);
    auto* label = new QLabel(QStringLiteral("Directory for temporary storage of station files:"), page[3]);
    label->setToolTip(QStringLiteral("Where to create new files"));
    destdir_ = named(new QLineEdit(page[3]), "EBDestDir");
    destdirbtn_ = named(new QPushButton(QStringLiteral("..."), page[3]), "DestDirBtn");
    cleardest_ = named(new QCheckBox(QStringLiteral("Clear existing station files before adding new"), page[3]),
                       "CBClearDestDir");
    // These are created without a parent so that columnbox can reparent them. This keeps them
    // exclusive only with each other.
    stationdir_ = named(new QRadioButton(QStringLiteral("In directory with station files")), "RBStationDir");
    lakedir_ = named(new QRadioButton(QStringLiteral("In lake directories")), "RBLakeDir");
    QGroupBox* zip = columnbox("Put sorted collection files (*.ZIP)", {stationdir_, lakedir_}, page[3]);
    layout->addWidget(label, 0, 0, 1, 2);
    layout->addWidget(destdir_, 1, 0);
    layout->addWidget(destdirbtn_, 1, 1);
    layout->addWidget(cleardest_, 2, 0, 1, 2);
    layout->addWidget(zip, 3, 0, 1, 2);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(0, 1);
  }

  // Actions.
  {
    auto* layout = new QVBoxLayout(page[4]);
    delstn_ = named(new QCheckBox(QStringLiteral("Delete station files after creating archives"), page[4]), "CBDelStn");
    delstn_->setToolTip(QStringLiteral("After archives are created, delete the station files"));
    process_ = named(new QCheckBox(QStringLiteral("Add Station Data to the Tarv data sets"), page[4]), "CBProcess");
    process_->setToolTip(QStringLiteral("Add station data to provisional databases in forecast package"));
    layout->addWidget(delstn_);
    layout->addWidget(process_);
    layout->addStretch(1);
  }
  // The stack index of each sub-page equals its TStnPage value, which push relies on.
  for (std::size_t i = 0; i < page.size(); ++i) pages_->addWidget(scrolling(page[i], PageNames[i], pages_));

  // Events.
  connect(usestn_, &QRadioButton::clicked, this,
          [this] { run([this] { model_->RB_DataSource_Click(TStationFileSrc::FSExistingFiles); }); });
  connect(usefile_, &QRadioButton::clicked, this,
          [this] { run([this] { model_->RB_DataSource_Click(TStationFileSrc::FSMCCFile); }); });
  connect(useftp_, &QRadioButton::clicked, this,
          [this] { run([this] { model_->RB_DataSource_Click(TStationFileSrc::FSFTP); }); });
  connect(stndirbtn_, &QPushButton::clicked, this, [this] { run([this] { model_->StnDirBtnClick(); }); });
  connect(filebtn_, &QPushButton::clicked, this, [this] { run([this] { model_->FileBtnClick(); }); });
  // editingFinished also fires when focus leaves the field. The exit handler runs only while the
  // page is visible, so losing focus while hidden does not run it.
  connect(file_, &QLineEdit::editingFinished, this, [this] {
    if (isVisible()) run([this] { model_->EBFileExit(); });
  });
  connect(ftpopt_, &QPushButton::clicked, this, [this] { run([this] { model_->BtnFtpOptClick(); }); });
  // textEdited fires only on user edits, not on push's setText, so the round trip does not feed
  // itself.
  connect(destdir_, &QLineEdit::textEdited, this,
          [this](const QString& t) { run([this, t] { model_->EBDestDirChange(str(t)); }); });
  connect(destdir_, &QLineEdit::editingFinished, this, [this] {
    if (isVisible()) run([this] { model_->EBDestDirExit(); });
  });
  connect(destdirbtn_, &QPushButton::clicked, this, [this] { run([this] { model_->DestDirBtnClick(); }); });
  connect(go_, &QPushButton::clicked, this, [this] { run([this] { model_->GoBtnClick(); }); });
  // Boxes without a handler of their own reach the model at once.
  for (QCheckBox* cb : {runoff_, evap_, cleardest_, delstn_, process_}) {
    connect(cb, &QCheckBox::clicked, this, [this] { run([] {}); });
  }
  for (QCheckBox* cb : lakes_) connect(cb, &QCheckBox::clicked, this, [this] { run([] {}); });
  for (QRadioButton* rb : {stationdir_, lakedir_}) {
    connect(rb, &QRadioButton::clicked, this, [this] { run([] {}); });
  }
}

// Only the user-settable values are read. Enabled states, labels and summary texts come from the
// model one way, in push.
void StnFrameView::pull() {
  TStnFrameControls& c = model_->Controls();
  c.RBUseStn = usestn_->isChecked();
  c.RBUseFile = usefile_->isChecked();
  c.RBUseFtp = useftp_->isChecked();
  c.EBStnDir = str(stndir_->text());
  c.EBFile = str(file_->text());
  c.RnOffChB = runoff_->isChecked();
  c.EvapChB = evap_->isChecked();
  // lakes_ is zero-based and LakeChB is one-based: Erie, lakes_[5], is stored in LakeChB[6].
  for (int i = 1; i <= 7; ++i) c.LakeChB[i] = lakes_[static_cast<std::size_t>(i - 1)]->isChecked();
  c.EBDestDir = str(destdir_->text());
  c.CBClearDestDir = cleardest_->isChecked();
  c.RBStationDir = stationdir_->isChecked();
  c.RBLakeDir = lakedir_->isChecked();
  c.CBDelStn = delstn_->isChecked();
  c.CBProcess = process_->isChecked();
}

void StnFrameView::push() {
  if (!built_) return;
  // pushing_ is set while widgets are half-set. A SyncGlobalCfgInfoWithVisible reached meanwhile
  // returns without pulling; one way this can happen is focus moving off a widget that
  // setEnabled(false) disables.
  pushing_ = true;
  const TStnFrameControls& c = model_->Controls();
  usestn_->setChecked(c.RBUseStn);
  usefile_->setChecked(c.RBUseFile);
  useftp_->setChecked(c.RBUseFtp);
  settext(stndir_, c.EBStnDir);
  settext(file_, c.EBFile);
  ftpcfg_->setText(qs(c.LblFtpCfg));
  stndir_->setEnabled(c.EBStnDirEnabled);
  stndirbtn_->setEnabled(c.StnDirBtnEnabled);
  file_->setEnabled(c.EBFileEnabled);
  filebtn_->setEnabled(c.FileBtnEnabled);
  ftpopt_->setEnabled(c.BtnFtpOptEnabled);
  ftpcfg_->setEnabled(c.LblFtpCfgEnabled);
  runoff_->setChecked(c.RnOffChB);
  evap_->setChecked(c.EvapChB);
  // This uses the same one-based mapping as pull, and also applies the model's enabled state for
  // each lake.
  for (int i = 1; i <= 7; ++i) {
    QCheckBox* cb = lakes_[static_cast<std::size_t>(i - 1)];
    cb->setChecked(c.LakeChB[i]);
    cb->setEnabled(c.LakeChBEnabled[i]);
  }
  settext(destdir_, c.EBDestDir);
  cleardest_->setChecked(c.CBClearDestDir);
  stationdir_->setChecked(c.RBStationDir);
  lakedir_->setChecked(c.RBLakeDir);
  delstn_->setChecked(c.CBDelStn);
  process_->setChecked(c.CBProcess);
  srctext1_->setText(qs(c.SumDataSrcText1));
  srctext2_->setText(qs(c.SumDataSrcText2));
  typetext_->setText(qs(c.SumDataTypeText));
  // SumLake[1..8] go to sumlakes_[0..7].
  for (int i = 1; i <= 8; ++i) sumlakes_[static_cast<std::size_t>(i - 1)]->setText(qs(c.SumLake[i]));
  desttexts_[0]->setText(qs(c.SumDestText1));
  desttexts_[1]->setText(qs(c.SumDestText2));
  desttexts_[2]->setText(qs(c.SumDestText3));
  actiontexts_[0]->setText(qs(c.SumActionText1));
  actiontexts_[1]->setText(qs(c.SumActionText2));
  // A line wider than the page (a long path) shows whole in its hint too.
  for (QLabel* l : summarylines()) l->setToolTip(l->text());
  pages_->setCurrentIndex(static_cast<int>(c.Page));
  // No label counts as hovered right after a push; only the model's active label is styled.
  stylelabels(nullptr);
  go_->setText(qs(c.GoBtnCaption));
  go_->setEnabled(c.GoBtnEnabled);
  // The glyph "STOPBTN" selects the stop icon; any other value selects the play icon.
  go_->setIcon(style()->standardIcon(c.GoBtnGlyph == "STOPBTN" ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
  pushing_ = false;
}

void StnFrameView::stylelabels(const QLabel* hovered) {
  // ActiveLabel is used as a TStnPage index into navlabels_. Each label gets active and hovered
  // flags separately, so one label can be both.
  const auto active = static_cast<std::size_t>(model_->Controls().ActiveLabel);
  for (std::size_t i = 0; i < navlabels_.size(); ++i) navlabels_[i]->setlook(i == active, navlabels_[i] == hovered);
}

bool StnFrameView::eventFilter(QObject* watched, QEvent* event) {
  for (std::size_t i = 0; i < navlabels_.size(); ++i) {
    if (watched != navlabels_[i]) continue;
    switch (event->type()) {
      case QEvent::Enter:
        stylelabels(navlabels_[i]);
        break;
      case QEvent::Leave:
        stylelabels(nullptr);
        break;
      default:
        break;
    }
    // The event is passed on, not consumed, so the NavLabel still gets its own click and starts
    // its PageLabelClick.
    return QWidget::eventFilter(watched, event);
  }
  // The summary's rows open the sub-page that sets them.
  if (const std::optional<int> page = clickedpage(watched, event, "stnpage")) {
    run([this, p = static_cast<TStnPage>(*page)] { model_->PageLabelClick(p); });
    // Returning true consumes the click on the summary row.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool StnFrameView::AutoStep() {
  bool started = false;
  // started is captured by reference, so the model's answer is read after run returns. It stays
  // false if the handler never runs.
  run([this, &started] { started = model_->AutoStep({}); });
  return started;
}

void StnFrameView::SyncGlobalCfgInfoWithVisible() {
  // A sync during push would read widgets that are only partly updated, so it is skipped.
  if (pushing_) return;
  pull();
  model_->SyncGlobalCfgInfoWithVisible();
}

void StnFrameView::SetCaption(std::string_view caption) {
  // window_ comes from Ctx.Window and may be null; then captions, status texts and log clears are
  // dropped.
  if (window_ != nullptr) window_->SetCaption(caption);
}

void StnFrameView::SetStatusText(std::string_view text) {
  if (window_ != nullptr) window_->SetStatusText(text);
}

void StnFrameView::ClearLog() {
  if (window_ != nullptr) window_->ClearLog();
}

bool StnFrameView::ShowFtpDialog(TFormFTP& dialog) {
  // Nobody to ask: the dialog is logged and ends as Cancel, its default.
  const auto log = [this](std::string_view line) {
    if (window_ != nullptr) window_->AppendLogLine(line);
  };
  if (UnansweredWindow("Set FTP Options", "shown", "Cancel", log)) return false;
  FormFTPView view(dialog, this);
  // The dialog opens 20 pixels right of and below the page's top-left corner, in screen
  // coordinates.
  view.move(mapToGlobal(QPoint(20, 20)));
  // The result is true only for Accepted; closing or rejecting the dialog gives false.
  return view.exec() == QDialog::Accepted;
}

// The model reports changed controls through this; before build or during teardown, push returns
// without touching widgets.
void StnFrameView::Changed() { push(); }

}  // namespace tarv
