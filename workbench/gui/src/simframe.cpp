#include "simframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "namedwidgets.h"
#include "tarv/common/mydates.h"
#include "qtext.h"
#include "tarv/shell/pagemodels.h"

namespace tarv {

namespace {

constexpr std::array<const char*, 4> NavNames{"LblLakes", "LblDates", "LblYears", "LblSummary"};
// The access keys keep clear of the main menu's (A, S, O, F, V, H).
constexpr std::array<const char*, 4> NavTexts{"&Lakes", "&Dates", "Scenario &Years", "Su&mmary"};
constexpr std::array<const char*, 7> LakeBoxNames{"CBSup", "CBMic", "CBHur", "CBGeo", "CBStc", "CBEri", "CBOnt"};
constexpr std::array<const char*, 7> LakeBoxTexts{"Superior", "Michigan", "Huron",  "Georgian Bay",
                                                  "St. Clair", "Erie",   "Ontario"};
const QString DateFormat = QStringLiteral("MM/dd/yyyy");

QDate qdate(std::int32_t seq) {
  std::int32_t d = 0, m = 0, y = 0;
  if (!SequenceDate(d, m, y, seq)) return {};
  return QDate(y, m, d);
}

std::int32_t dayseqof(const QDate& date) {
  std::int32_t s = 0;
  if (!date.isValid() || !DateSequence(date.day(), date.month(), date.year(), s)) return 0;
  return s;
}

QLabel* valuelabel(const char* name, QWidget* parent) { return named(new QLabel(parent), name); }

// A group box of two choices: the first on a row of its own, the second
// followed by the controls it enables.
QGroupBox* choicebox(const char* title, QRadioButton* first, QRadioButton* second,
                     std::initializer_list<QWidget*> controls, QWidget* parent) {
  auto* box = new QGroupBox(QLatin1String(title), parent);
  auto* grid = new QGridLayout(box);
  grid->addWidget(first, 0, 0, 1, 1 + static_cast<int>(controls.size()));
  grid->addWidget(second, 1, 0);
  int column = 1;
  for (QWidget* w : controls) grid->addWidget(w, 1, column++);
  return box;
}

}  // namespace

SimFileFrameView::SimFileFrameView(const PageContext& Ctx, TodayClock Today, QWidget* parent)
    : QWidget(parent), model_(MakeSimulatePage(Ctx, std::move(Today))) {
  setObjectName(QStringLiteral("SimFileFrame"));
  build();
  push();
  focusconnection_ = onfocusleaving(this, [this] { SyncGlobalCfgInfoWithVisible(); });
}

SimFileFrameView::~SimFileFrameView() { disconnect(focusconnection_); }

void SimFileFrameView::build() {
  auto* outer = new QHBoxLayout(this);

  // Left: the navigation labels and "Create".
  auto* left = named(new QFrame(this), "NavBox");
  left->setFrameShape(QFrame::StyledPanel);
  // As wide as its widest label in bold (the active label's look), at least
  // 115 pixels.
  left->setMinimumWidth(115);
  left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* leftlayout = new QVBoxLayout(left);
  for (std::size_t i = 0; i < navlabels_.size(); ++i) {
    const auto page = static_cast<TSimPage>(i);
    auto* l = new NavLabel(QLatin1String(NavTexts[i]), left,
                           [this, page] { run([this, page] { model_->PageLabelClick(page); }); });
    l->setObjectName(QLatin1String(NavNames[i]));
    leftlayout->addWidget(l);
    navlabels_[i] = l;
  }
  leftlayout->addSpacing(12);
  create_ = named(new QPushButton(QStringLiteral("Create"), left), "BtnCreateFile");
  create_->setToolTip(QStringLiteral("Create selected SIMULATE file(s)"));
  leftlayout->addWidget(create_);
  leftlayout->addStretch(1);
  outer->addWidget(left);

  // Right: the sub-pages without tabs.
  pages_ = named(new QStackedWidget(this), "PageControl1");
  // A narrow window takes its width from the sub-pages, never from the
  // navigation box.
  pages_->setMinimumWidth(1);
  outer->addWidget(pages_, 1);

  // Lakes.
  auto* lakes = named(new QWidget, "LakeBoxes");
  auto* lakeslayout = new QVBoxLayout(lakes);
  lakeslayout->addWidget(new QLabel(QStringLiteral("Generate SIMULATE file(s) for:"), lakes));
  for (std::size_t i = 0; i < lakeboxes_.size(); ++i) {
    auto* cb = new QCheckBox(QLatin1String(LakeBoxTexts[i]), lakes);
    cb->setObjectName(QLatin1String(LakeBoxNames[i]));
    lakeslayout->addWidget(cb);
    lakeboxes_[i] = cb;
    connect(cb, &QCheckBox::clicked, this, [this] { run([this] { model_->CBLakeClick(); }); });
  }
  lakeslayout->addStretch(1);
  pages_->addWidget(scrolling(lakes, "TSLakes", pages_));

  // Dates.
  auto* dates = named(new QWidget, "DateChoices");
  auto* dateslayout = new QVBoxLayout(dates);
  provend_ = named(new QRadioButton(QStringLiteral("At End of Provisional Data")), "RBFcstStartProvEnd");
  custom_ = named(new QRadioButton(QStringLiteral("Set to a Specific Date")), "RBFcstStartCustom");
  picker_ = named(new QDateEdit(), "DTP_FStart");
  picker_->setDisplayFormat(DateFormat);
  picker_->setCalendarPopup(true);
  // A click into the date selects the part clicked (month, day or year), so
  // that digits typed next replace it.
  pickertext_ = picker_->findChild<QLineEdit*>();
  if (pickertext_ != nullptr) pickertext_->installEventFilter(this);
  dateslayout->addWidget(choicebox("Forecast Start Date", provend_, custom_, {picker_}, dates));
  // Why the date shown is not the stored one, when it is not.
  fcststartnotice_ = valuelabel("FcstStartNotice", dates);
  fcststartnotice_->setWordWrap(true);
  fcststartnotice_->hide();
  dateslayout->addWidget(fcststartnotice_);
  otlkmatch_ = named(new QRadioButton(QStringLiteral("Match Forecast Start")), "RBOtlkStartMatch");
  otlkcustom_ = named(new QRadioButton(QStringLiteral("Set to a Specific Month/Day")), "RBOtlkStartCustom");
  omon_ = named(new QSpinBox(), "SE_OMon");
  omon_->setRange(1, 12);
  oday_ = named(new QSpinBox(), "SE_ODay");
  oday_->setRange(1, 31);
  dateslayout->addWidget(choicebox("Outlook Data Start", otlkmatch_, otlkcustom_, {omon_, oday_}, dates));
  auto* lenrow = new QHBoxLayout();
  lenrow->addWidget(new QLabel(QStringLiteral("Forecast Length (months):"), dates));
  flen_ = named(new QSpinBox(dates), "SE_FLen");
  flen_->setRange(1, 999);
  lenrow->addWidget(flen_);
  lenrow->addStretch(1);
  dateslayout->addLayout(lenrow);
  dateslayout->addStretch(1);
  pages_->addWidget(scrolling(dates, "TSDates", pages_));

  connect(provend_, &QRadioButton::clicked, this, [this] { run([this] { model_->RBFcstStartProvEndClick(); }); });
  connect(custom_, &QRadioButton::clicked, this, [this] { run([this] { model_->RBFcstStartCustomClick(); }); });
  connect(otlkmatch_, &QRadioButton::clicked, this, [this] { run([this] { model_->RBOtlkStartMatchClick(); }); });
  connect(otlkcustom_, &QRadioButton::clicked, this, [this] { run([this] { model_->RBOtlkStartCustomClick(); }); });
  connect(picker_, &QDateEdit::dateChanged, this, [this] {
    if (pushing_) return;
    const std::string text = picker_->date().toString(DateFormat).toStdString();
    run([this, text] {
      model_->EBFcstDateChange(text);
      model_->DTP_FStartCloseUp();
    });
  });
  connect(flen_, &QSpinBox::editingFinished, this, [this] { run([this] { model_->SE_FLenExit(); }); });
  // The day box keeps to the days of the month chosen.
  connect(omon_, &QSpinBox::valueChanged, this, [this] { run([this] { model_->SE_OMonChange(); }); });

  // Scenario years: boxes placed by the model's layout in columns as tall
  // as the page shows, placed again when its height changes; the columns
  // the page's width cannot hold scroll into view.
  yearspage_ = named(new QWidget, "YearBoxes");
  yearsscroll_ = scrolling(yearspage_, "TSYears", pages_);
  yearsscroll_->viewport()->installEventFilter(this);
  pages_->addWidget(yearsscroll_);

  // Summary. Its rows scroll when they are taller than the page (seven
  // lakes' weights lines in a small window), rather than being squeezed;
  // its lake codes wrap and its weights lines break to the page's width.
  auto* summary = named(new QWidget, "SummaryRows");
  auto* grid = new QGridLayout(summary);
  grid->addWidget(new QLabel(QStringLiteral("Lakes :"), summary), 0, 0, Qt::AlignTop);
  // The lake codes take as many columns as their width holds (the captions'
  // column leaves them little in the window's least width) and wrap onto
  // further rows, so that no code is squeezed.
  lakebox_ = named(new QWidget(summary), "LakeCodes");
  lakebox_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lakegrid_ = new QGridLayout(lakebox_);
  lakegrid_->setContentsMargins(0, 0, 0, 0);
  for (std::size_t i = 0; i < lakelabels_.size(); ++i) {
    lakelabels_[i] = valuelabel(("Lake" + std::to_string(i + 1)).c_str(), lakebox_);
  }
  placelakecodes(static_cast<int>(lakelabels_.size()));
  lakebox_->installEventFilter(this);
  grid->addWidget(lakebox_, 0, 1);
  auto* fstartcaption = new QLabel(QStringLiteral("Forecast Start Date:"), summary);
  auto* histcaption = new QLabel(QStringLiteral("Outlook Data Start:"), summary);
  histcaption->setToolTip(QStringLiteral("Date upon which the outlook meteorology sequences will start"));
  auto* lencaption = new QLabel(QStringLiteral("Forecast Length:"), summary);
  auto* scencaption = new QLabel(QStringLiteral("Scenarios Used:"), summary);
  fcststart_ = valuelabel("FcstStartDateText", summary);
  histstart_ = valuelabel("HistStartDateText", summary);
  fcstlength_ = valuelabel("FcstLengthText", summary);
  scenyears_ = valuelabel("ScenYearsText", summary);
  auto* weightscaption = new QLabel(QStringLiteral("Weights Files:"), summary);
  weightscaption->setToolTip(QStringLiteral("The scenario years each lake's outlook weights file holds"));
  weights_ = valuelabel("WeightsText", summary);
  weights_->setWordWrap(true);
  struct Row {
    QLabel* caption;
    QLabel* value;
    TSimPage opens;
  };
  const std::array<Row, 5> rows{{{fstartcaption, fcststart_, TSimPage::Summary},
                                 {histcaption, histstart_, TSimPage::Dates},
                                 {lencaption, fcstlength_, TSimPage::Dates},
                                 {scencaption, scenyears_, TSimPage::Years},
                                 {weightscaption, weights_, TSimPage::Years}}};
  int r = 1;
  for (const Row& row : rows) {
    grid->addWidget(row.caption, r, 0, Qt::AlignTop);
    grid->addWidget(row.value, r, 1);
    for (QLabel* l : {row.caption, row.value}) {
      l->setProperty("simpage", static_cast<int>(row.opens));
      l->installEventFilter(this);
    }
    ++r;
  }
  grid->setRowStretch(r, 1);
  grid->setColumnStretch(1, 1);
  pages_->addWidget(scrolling(summary, "TSSummary", pages_));

  connect(create_, &QPushButton::clicked, this, [this] { run([this] { model_->BtnCreateFileClick(); }); });
}

void SimFileFrameView::pull() {
  TSimFileControls& c = model_->Controls;
  for (int i = 1; i <= 7; ++i) c.LakeBoxes[i] = lakeboxes_[static_cast<std::size_t>(i - 1)]->isChecked();
  c.FcstStartCustom = custom_->isChecked();
  if (const std::int32_t s = dayseqof(picker_->date()); s > 0) c.PickerDate = s;
  c.OtlkStartCustom = otlkcustom_->isChecked();
  c.OMon = omon_->value();
  c.ODay = oday_->value();
  c.FLen = flen_->value();
  for (std::size_t i = 0; i < yearboxes_.size() && i < c.YearBoxes.size(); ++i) {
    c.YearBoxes[i].Checked = yearboxes_[i]->isChecked();
  }
}

void SimFileFrameView::push() {
  pushing_ = true;
  const TSimFileControls& c = model_->Controls;
  for (int i = 1; i <= 7; ++i) lakeboxes_[static_cast<std::size_t>(i - 1)]->setChecked(c.LakeBoxes[i]);
  provend_->setText(qs(c.ProvEndCaption));
  provend_->setChecked(!c.FcstStartCustom);
  custom_->setChecked(c.FcstStartCustom);
  if (c.PickerMax > 0) {
    picker_->setMaximumDate(qdate(c.PickerMax));
  } else {
    picker_->clearMaximumDate();
  }
  if (const QDate d = qdate(c.PickerDate); d.isValid()) picker_->setDate(d);
  picker_->setEnabled(c.PickerEnabled);
  fcststartnotice_->setText(qs(c.FcstStartNotice));
  fcststartnotice_->setVisible(!c.FcstStartNotice.empty());
  otlkmatch_->setChecked(!c.OtlkStartCustom);
  otlkcustom_->setChecked(c.OtlkStartCustom);
  omon_->setValue(c.OMon);
  oday_->setMaximum(c.ODayMax);
  oday_->setValue(c.ODay);
  omon_->setEnabled(c.OtlkSpinsEnabled);
  oday_->setEnabled(c.OtlkSpinsEnabled);
  flen_->setValue(c.FLen);
  rebuildyearboxes();
  for (std::size_t i = 0; i < lakelabels_.size(); ++i) {
    lakelabels_[i]->setText(qs(c.LakeLabels[i]));
    // An empty one takes no room, nor a row of its own.
    lakelabels_[i]->setVisible(!c.LakeLabels[i].empty());
  }
  fcststart_->setText(qs(c.FcstStartDateText));
  histstart_->setText(qs(c.HistStartDateText));
  fcstlength_->setText(qs(c.FcstLengthText));
  scenyears_->setText(qs(c.ScenYearsText));
  weights_->setText(qs(c.WeightsText));
  const int page = static_cast<int>(c.Page);
  pages_->setCurrentIndex(page);
  for (std::size_t i = 0; i < navlabels_.size(); ++i) navlabels_[i]->setlook(static_cast<int>(i) == page, false);
  pushing_ = false;
}

void SimFileFrameView::rebuildyearboxes() {
  const std::vector<TSimYearBox>& boxes = model_->Controls.YearBoxes;
  bool same = boxes.size() == yearboxes_.size();
  for (std::size_t i = 0; same && i < boxes.size(); ++i) {
    same = yearboxes_[i]->text() == QString::number(boxes[i].Year);
  }
  if (!same) {
    for (QCheckBox* cb : yearboxes_) delete cb;
    yearboxes_.clear();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      auto* cb = new QCheckBox(QString::number(boxes[i].Year), yearspage_);
      cb->setObjectName(QStringLiteral("CBYear%1").arg(boxes[i].Year));
      cb->show();
      connect(cb, &QCheckBox::clicked, this, [this] { run([this] { model_->CheckBox1MouseUp(); }); });
      yearboxes_.push_back(cb);
    }
    yearsheight_ = -1;
    placeyearboxes();
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) yearboxes_[i]->setChecked(boxes[i].Checked);
}

void SimFileFrameView::placeyearboxes() {
  // The height the page shows (its viewport's, a scroll bar across taken
  // off); columns no shorter than ten boxes (a lower page scrolls down).
  const int height = std::max(yearsscroll_->viewport()->height(), 200);
  if (height == yearsheight_) return;
  yearsheight_ = height;
  const std::vector<TSimBoxPos> pos = YearBoxLayout(yearboxes_.size(), height);
  QRect used;
  for (std::size_t i = 0; i < yearboxes_.size(); ++i) {
    yearboxes_[i]->setGeometry(pos[i].Left, pos[i].Top, 55, 17);
    used |= yearboxes_[i]->geometry();
  }
  // The boxes' extent, with the margin of their first column on the far
  // sides too: what the page scrolls over when it is smaller.
  yearspage_->setMinimumSize(used.isEmpty() ? QSize() : QSize(used.right() + 1 + 8, used.bottom() + 1 + 8));
}

void SimFileFrameView::placelakecodes(int columns) {
  if (columns == lakecolumns_) return;
  lakecolumns_ = columns;
  for (QLabel* l : lakelabels_) lakegrid_->removeWidget(l);
  for (int i = 0; i < static_cast<int>(lakelabels_.size()); ++i) {
    lakegrid_->addWidget(lakelabels_[static_cast<std::size_t>(i)], i / columns, i % columns);
  }
  // The codes close together at the left, the room to spare after them.
  for (int c = 0; c <= static_cast<int>(lakelabels_.size()); ++c) lakegrid_->setColumnStretch(c, c == columns ? 1 : 0);
}

bool SimFileFrameView::eventFilter(QObject* watched, QEvent* event) {
  if (yearsscroll_ != nullptr && watched == yearsscroll_->viewport() && event->type() == QEvent::Resize) {
    placeyearboxes();
    return false;
  }
  if (watched == lakebox_ && event->type() == QEvent::Resize) {
    const int spacing = std::max(0, lakegrid_->horizontalSpacing());
    const int cell = lakebox_->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + spacing;
    const int fit = (lakebox_->width() + spacing) / std::max(1, cell);
    placelakecodes(std::clamp(fit, 1, static_cast<int>(lakelabels_.size())));
    return false;
  }
  if (watched == pickertext_ && event->type() == QEvent::MouseButtonRelease) {
    // Once the click has placed the cursor; a selection dragged stays.
    QTimer::singleShot(0, picker_, [this] {
      if (!pickertext_->hasSelectedText()) picker_->setSelectedSection(picker_->currentSection());
    });
    return false;
  }
  // The summary lines open the sub-page that sets them.
  if (const std::optional<int> page = clickedpage(watched, event, "simpage")) {
    run([this, p = static_cast<TSimPage>(*page)] { model_->PageLabelClick(p); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void SimFileFrameView::UpdateWithNewCfgInfo() {
  pushing_ = true;
  model_->UpdateWithNewCfgInfo();
  pushing_ = false;
  push();
}

void SimFileFrameView::SyncGlobalCfgInfoWithVisible() {
  run([this] { model_->SyncGlobalCfgInfoWithVisible(); });
}

}  // namespace tarv
